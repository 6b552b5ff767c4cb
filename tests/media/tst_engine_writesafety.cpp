// What a write into a media file keeps safe: one writer at a time (a second run over the same
// tree is told so), a file renamed or written to meanwhile is left as it is, a write that grows
// a file far beyond its tags is refused, and the new copy keeps the owner, mode, extended
// attributes, ACLs and hard links of the file it replaces. Real files, real tools.

#include "../scan/scanfixtures.h"
#include "clirun.h"
#include "enginerun.h"
#include "media/tagwrite.h"
#include "scan/scantags.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray hashOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

ScanTags::Values someGain() {
    ScanTags::Values values;
    values.trackGain = -3.25;
    values.trackPeak = 0.5;
    return values;
}

QString run(const QString& program, const QStringList& arguments, int* code = nullptr) {
    return ScanFixtures::run(program, arguments, code);
}

// Whether a process waits in flock(2) for the lock on the file at path, as /proc/locks shows
// it ("-> FLOCK ... pid maj:min:inode ...").
bool lockAwaited(const QString& path, qint64 pid = 0) {
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QString inode = QStringLiteral(":%1 ").arg(quint64(info.st_ino));
    for (const QString& line : QString::fromLatin1(locks.readAll()).split('\n')) {
        if (line.contains(QLatin1String("-> FLOCK")) && line.contains(inode) &&
            (pid == 0 || line.contains(QStringLiteral(" %1 ").arg(pid))))
            return true;
    }
    return false;
}

// A lock on the file as another Sonvel writer holds it, until released.
struct HeldLock {
    int fd = -1;
    explicit HeldLock(const QString& path) {
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0 && ::flock(fd, LOCK_EX) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    void release() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    ~HeldLock() { release(); }
};

bool decodes(const QString& path) {
    int code = -1;
    const QString said = run(QStringLiteral("ffmpeg"),
                             {QStringLiteral("-v"), QStringLiteral("error"),
                              QStringLiteral("-nostdin"), QStringLiteral("-i"), path,
                              QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
                             &code);
    return code == 0 && said.trimmed().isEmpty();
}

QStringList flacTag(const QString& path, const QString& name) {
    const QString said =
        run(QStringLiteral("metaflac"), {QStringLiteral("--show-tag=") + name, path});
    return said.split('\n', Qt::SkipEmptyParts);
}

bool isRoot() {
    return ::geteuid() == 0;
}

} // namespace

class TestWriteSafety : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void writeWaitsForTheLock();
    void changedBeforeRename_data();
    void changedBeforeRename();
    void growthBeyondTheTagsRefused();
    void copyKeepsWhatTheFileHas_data();
    void copyKeepsWhatTheFileHas();
    void ownerThatCannotBeKeptRefused();
    void secondRunOverTheTreeSaysSo();
    void busyTreeInTheSameProcess();
    void toolsLeaveHardLinksWhole_data();
    void toolsLeaveHardLinksWhole();
    void toolsKeepWhatTheFileHas_data();
    void toolsKeepWhatTheFileHas();

private:
    QTemporaryDir work;
    QString wav;
    QTemporaryDir config;
    // A fresh copy of the encoded kind in a folder of its own.
    QString fresh(const QString& name, const QString& folder);
};

void TestWriteSafety::initTestCase() {
    QVERIFY(work.isValid() && config.isValid());
    useSettingsFolder(config.path());
    wav = work.filePath(QStringLiteral("tone.wav"));
    QVERIFY(ScanFixtures::makeWav(wav, 44100, 2, 16, QStringLiteral("synth 1 pinknoise vol 0.3")));
    for (const char* kind : {"flac", "ogg", "mp3", "m4a"})
        QVERIFY(ScanFixtures::encode(wav, work.filePath(QStringLiteral("made.") + kind)));
}

void TestWriteSafety::cleanup() {
    TagWrite::setBeforeRenameHook(nullptr);
}

QString TestWriteSafety::fresh(const QString& name, const QString& folder) {
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    QFile::copy(work.filePath(QStringLiteral("made.") + QFileInfo(name).suffix()), path);
    return path;
}

// The write reads the file only once it holds the lock: what another writer changed while it
// waited is in the file it writes, not overwritten by an older head.
void TestWriteSafety::writeWaitsForTheLock() {
    QTemporaryDir dir;
    const QString path = fresh(QStringLiteral("a.flac"), dir.path());
    HeldLock other(path);
    QVERIFY(other.fd >= 0);
    ScanTags::WriteResult result;
    std::thread writer([&] { result = ScanTags::write(path, someGain()); });
    struct Join {
        HeldLock& lock;
        std::thread& thread;
        ~Join() {
            lock.release();
            if (thread.joinable())
                thread.join();
        }
    } join{other, writer};
    QTRY_VERIFY_WITH_TIMEOUT(lockAwaited(path), 20000);
    // The other writer's change, in place, while the write waits.
    QVERIFY(ScanFixtures::ran(QStringLiteral("metaflac"),
                              {QStringLiteral("--set-tag=ARTIST=Other"), path}));
    other.release();
    writer.join();
    QVERIFY2(result.written, qPrintable(result.why));
    QCOMPARE(flacTag(path, QStringLiteral("ARTIST")), QStringList{QStringLiteral("ARTIST=Other")});
    QCOMPARE(flacTag(path, QStringLiteral("REPLAYGAIN_TRACK_GAIN")).size(), 1);
    QVERIFY(decodes(path));
}

void TestWriteSafety::changedBeforeRename_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("change");
    // The kinds written as a copy renamed over the file.
    for (const char* name : {"a.ogg", "a.mp3", "a.m4a"}) {
        QTest::addRow("%s renamed", name) << name << "rename";
        QTest::addRow("%s appended to", name) << name << "append";
        QTest::addRow("%s replaced", name) << name << "replace";
    }
}

// Between the written copy and its rename, the file is renamed, appended to or replaced by
// another program: the write fails, the copy goes, and what the other program left stays.
void TestWriteSafety::changedBeforeRename() {
    QFETCH(QString, name);
    QFETCH(QString, change);
    QTemporaryDir dir;
    const QString path = fresh(name, dir.path());
    const QString moved = dir.filePath(QStringLiteral("moved.") + QFileInfo(name).suffix());
    bool called = false;
    TagWrite::setBeforeRenameHook([&](const QString& at) {
        called = true;
        QCOMPARE(at, path);
        if (change == QLatin1String("rename")) {
            QVERIFY(QFile::rename(path, moved));
        } else if (change == QLatin1String("append")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            file.write(QByteArray(4096, 'x'));
        } else {
            QFile file(moved);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("another file");
            file.close();
            QVERIFY(::rename(QFile::encodeName(moved).constData(),
                             QFile::encodeName(path).constData()) == 0);
        }
    });
    const QString left = change == QLatin1String("rename") ? moved : path;
    const ScanTags::WriteResult result = ScanTags::write(path, someGain());
    QVERIFY(called);
    QVERIFY(!result.written);
    QVERIFY2(result.why.contains(QLatin1String("renamed, replaced or written to")),
             qPrintable(result.why));
    TagWrite::setBeforeRenameHook(nullptr);
    QCOMPARE(entries(dir.path()), QStringList{QFileInfo(left).fileName()});
    if (change == QLatin1String("append"))
        QVERIFY(QFile(path).size() ==
                QFile(work.filePath(QStringLiteral("made.") + QFileInfo(name).suffix())).size() +
                    4096);
    else if (change == QLatin1String("rename"))
        QCOMPARE(hashOf(moved),
                 hashOf(work.filePath(QStringLiteral("made.") + QFileInfo(name).suffix())));
    else
        QCOMPARE(hashOf(path),
                 QCryptographicHash::hash("another file", QCryptographicHash::Sha256).toHex());
}

// An M4A whose "free" atom beside the tags claims 2 GiB of a file of some kilobytes: TagLib
// would take it as padding and write gigabytes. The file is refused and left as it was.
void TestWriteSafety::growthBeyondTheTagsRefused() {
    QTemporaryDir dir;
    const QString path = fresh(QStringLiteral("a.m4a"), dir.path());
    // Inside moov/udta/meta, after the tags: an 8-byte "free" header that claims 2 GiB; the
    // atoms around it grow by those 8 bytes (moov is last, so no sample offset moves).
    const QString craft = QStringLiteral(R"(
import struct, sys
p = sys.argv[1]
d = bytearray(open(p, 'rb').read())
def atoms(at, end):
    while at + 8 <= end:
        size, kind = struct.unpack('>I4s', d[at:at + 8])
        yield at, size, kind
        at += size
path = []
for at, size, kind in atoms(0, len(d)):
    if kind == b'moov':
        path.append(at)
        for a2, s2, k2 in atoms(at + 8, at + size):
            if k2 == b'udta':
                path.append(a2)
                for a3, s3, k3 in atoms(a2 + 8, a2 + s2):
                    if k3 == b'meta':
                        path.append(a3)
                        end = a3 + s3
assert len(path) == 3 and end == len(d)
d[end:end] = struct.pack('>I4s', 0x80000000, b'free')
for at in path:
    d[at:at + 4] = struct.pack('>I', struct.unpack('>I', d[at:at + 4])[0] + 8)
open(p, 'wb').write(d)
)");
    int code = -1;
    const QString said = run(QStringLiteral("python3"), {QStringLiteral("-c"), craft, path}, &code);
    QVERIFY2(code == 0, qPrintable(said));
    const QByteArray before = hashOf(path);
    const ScanTags::WriteResult result = ScanTags::write(path, someGain());
    QVERIFY(!result.written);
    QVERIFY2(!result.why.isEmpty(), "a refusal says why");
    QCOMPARE(hashOf(path), before);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("a.m4a")});
}

void TestWriteSafety::copyKeepsWhatTheFileHas_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("written");
    for (const char* name : {"a.ogg", "a.mp3"}) {
        QTest::addRow("%s of nobody, set-user-ID", name) << name << "owner" << true;
        QTest::addRow("%s with user.* attribute", name) << name << "xattr" << true;
        QTest::addRow("%s with an ACL", name) << name << "acl" << true;
        // A copy would part the two names: refused.
        QTest::addRow("%s hard-linked", name) << name << "link" << false;
    }
    // FLAC blocks that keep their size go in place: both names see the new tags.
    QTest::addRow("a.flac hard-linked") << "a.flac"
                                        << "link" << true;
}

// The write as a copy, and undo's way back (the old bytes written anew), keep the file's
// owner, group, mode, extended attributes and ACL; a hard link is never split.
void TestWriteSafety::copyKeepsWhatTheFileHas() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, written);
    if (kind == QLatin1String("owner") && !isRoot())
        QSKIP("giving a file to another owner needs root");
    QTemporaryDir dir;
    const QString path = fresh(name, dir.path());
    const QString other = dir.filePath(QStringLiteral("other-name"));
    const QByteArray oldBytes = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const QByteArray encoded = QFile::encodeName(path);
    if (kind == QLatin1String("owner")) {
        const struct passwd* nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        QVERIFY(::chown(encoded.constData(), nobody->pw_uid, nobody->pw_gid) == 0);
        QVERIFY(::chmod(encoded.constData(), 04755) == 0);
    } else if (kind == QLatin1String("xattr")) {
        QVERIFY(ScanFixtures::ran(QStringLiteral("setfattr"),
                                  {QStringLiteral("-n"), QStringLiteral("user.origin"),
                                   QStringLiteral("-v"), QStringLiteral("kept"), path}));
    } else if (kind == QLatin1String("acl")) {
        QVERIFY(ScanFixtures::ran(QStringLiteral("setfacl"),
                                  {QStringLiteral("-m"), QStringLiteral("u:nobody:rw"), path}));
    } else {
        QVERIFY(::link(encoded.constData(), QFile::encodeName(other).constData()) == 0);
    }
    struct stat before = {};
    QVERIFY(::stat(encoded.constData(), &before) == 0);
    const auto attributes = [&] {
        return run(QStringLiteral("getfattr"),
                   {QStringLiteral("-d"), QStringLiteral("-m"), QStringLiteral("-"),
                    QStringLiteral("--absolute-names"), path})
            .remove(path);
    };
    const QString attributesBefore = attributes();
    const QString aclBefore =
        run(QStringLiteral("getfacl"), {QStringLiteral("-c"), QStringLiteral("-p"), path});

    const auto kept = [&](const char* step) {
        struct stat now = {};
        QVERIFY2(::stat(encoded.constData(), &now) == 0, step);
        QVERIFY2(now.st_uid == before.st_uid && now.st_gid == before.st_gid, step);
        QVERIFY2((now.st_mode & 07777) == (before.st_mode & 07777), step);
        QVERIFY2(attributes() == attributesBefore, step);
        QVERIFY2(run(QStringLiteral("getfacl"),
                     {QStringLiteral("-c"), QStringLiteral("-p"), path}) == aclBefore,
                 step);
        if (kind == QLatin1String("link")) {
            QVERIFY2(now.st_nlink == 2, step);
            QVERIFY2(hashOf(other) == hashOf(path), step);
        }
        QVERIFY2(entries(dir.path()).size() == (kind == QLatin1String("link") ? 2 : 1), step);
    };

    const ScanTags::WriteResult result = ScanTags::write(path, someGain());
    QCOMPARE(result.written, written);
    if (!written) {
        QVERIFY2(result.why.contains(QLatin1String("hard links")), qPrintable(result.why));
        QCOMPARE(hashOf(path),
                 QCryptographicHash::hash(oldBytes, QCryptographicHash::Sha256).toHex());
    } else {
        QVERIFY(hashOf(path) !=
                QCryptographicHash::hash(oldBytes, QCryptographicHash::Sha256).toHex());
    }
    kept("the write");
    if (!written)
        return;
    const TagWrite::Result back = TagWrite::replaceContent(path, oldBytes);
    QVERIFY2(back.written, qPrintable(back.why));
    QCOMPARE(hashOf(path), QCryptographicHash::hash(oldBytes, QCryptographicHash::Sha256).toHex());
    kept("the way back");
}

// A user who may write a file of a group of which they are no member cannot give a new copy
// that group: the file is refused with its line and left as it was, group and all.
void TestWriteSafety::ownerThatCannotBeKeptRefused() {
    if (!isRoot())
        QSKIP("making a file of a group the writer is not in needs root");
    QString whyNot;
    QTemporaryDir dir(othersReachableTemplate(&whyNot));
    if (!whyNot.isEmpty())
        QSKIP(qPrintable(whyNot));
    const struct passwd* nobody = ::getpwnam("nobody");
    QVERIFY(nobody);
    const QString path = fresh(QStringLiteral("a.ogg"), dir.filePath(QStringLiteral("tree")));
    for (const QString& owned : {dir.path(), dir.filePath(QStringLiteral("tree")), path})
        QVERIFY(::chown(QFile::encodeName(owned).constData(), nobody->pw_uid, 0) == 0);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0664) == 0);
    const QByteArray before = hashOf(path);
    QProcessEnvironment environment = cliEnvironment(dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("HOME"), dir.path());
    // The settings as the user nobody has them: their own copy of this test's file.
    writeProgramSettings({{"isReplayGain", true}});
    const QString settingsFile = dir.filePath(QStringLiteral("config/Tavlin/Sonvel.conf"));
    QVERIFY(QDir().mkpath(QFileInfo(settingsFile).path()));
    QVERIFY(QFile::copy(config.filePath(QStringLiteral("Tavlin/Sonvel.conf")), settingsFile));
    for (const QString& owned : {dir.filePath(QStringLiteral("config")),
                                 dir.filePath(QStringLiteral("config/Tavlin")), settingsFile})
        QVERIFY(::chown(QFile::encodeName(owned).constData(), nobody->pw_uid, 0) == 0);
    QProcess cli;
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral("setpriv"),
              {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
               QStringLiteral("--clear-groups"), QStringLiteral(SONVEL_CLI),
               QStringLiteral("--method"), QStringLiteral("scan"), QStringLiteral("--track"),
               QStringLiteral("--no-rename-files"), QStringLiteral("--no-rename-folders"),
               QStringLiteral("--no-covers"), dir.filePath(QStringLiteral("tree"))});
    QVERIFY(cli.waitForFinished(60000));
    CliResult result;
    result.exitCode = cli.exitCode();
    result.out = QString::fromUtf8(cli.readAllStandardOutput());
    result.err = QString::fromUtf8(cli.readAllStandardError());
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(QLatin1String("cannot give the new file the owner")),
             qPrintable(result.err + result.out));
    QCOMPARE(hashOf(path), before);
    struct stat info = {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &info) == 0);
    QCOMPARE(info.st_gid, gid_t(0));
    QCOMPARE(entries(dir.filePath(QStringLiteral("tree"))), QStringList{QStringLiteral("a.ogg")});
}

// Two sonvel-cli runs over one tree of FLACs: the first is held at one file's lock (taken
// here, as another writer would), the second starts meanwhile, says the tree is another run's
// and stops. Afterwards every FLAC decodes and carries its gain once.
void TestWriteSafety::secondRunOverTheTreeSaysSo() {
    QTemporaryDir tree;
    QStringList files;
    for (const char* name : {"a/1.flac", "a/2.flac", "b/3.flac", "b/4.flac"})
        files << fresh(QFileInfo(QString::fromLatin1(name)).fileName(),
                       tree.filePath(QFileInfo(QString::fromLatin1(name)).path()));
    writeProgramSettings({{"isReplayGain", true}});
    const QStringList arguments{QStringLiteral("--method"),
                                QStringLiteral("scan"),
                                QStringLiteral("--track"),
                                QStringLiteral("--no-rename-files"),
                                QStringLiteral("--no-rename-folders"),
                                QStringLiteral("--no-covers"),
                                tree.path()};
    HeldLock held(files.at(2));
    QVERIFY(held.fd >= 0);
    QProcess first;
    first.setProcessEnvironment(cliEnvironment(config.path()));
    first.setProgram(QStringLiteral(SONVEL_CLI));
    first.setArguments(arguments);
    first.start();
    QVERIFY(first.waitForStarted(20000));
    QTRY_VERIFY_WITH_TIMEOUT(lockAwaited(files.at(2), first.processId()), 20000);

    const CliResult second = runCli(
        QStringList(arguments).replaceInStrings(tree.path(), tree.filePath(QStringLiteral("a"))),
        cliEnvironment(config.path()));
    QVERIFY2(second.exitCode != 0, qPrintable(second.err));
    QVERIFY2(second.err.contains(QLatin1String("Another run is working on this -> skipped :: ") +
                                 tree.filePath(QStringLiteral("a"))),
             qPrintable(second.err));
    QVERIFY2(second.out.contains(QLatin1String("Gained: 0")), qPrintable(second.out));

    held.release();
    QVERIFY(first.waitForFinished(60000));
    const QString out = QString::fromUtf8(first.readAllStandardOutput());
    QVERIFY2(first.exitCode() == 0, qPrintable(out + first.readAllStandardError()));
    QVERIFY2(out.contains(QLatin1String("Gained: 4")), qPrintable(out));
    for (const QString& file : std::as_const(files)) {
        QVERIFY2(decodes(file), qPrintable(file));
        QCOMPARE(flacTag(file, QStringLiteral("REPLAYGAIN_TRACK_GAIN")).size(), 1);
    }

    // Once the first has ended, its tree is free again.
    const CliResult again = runCli(arguments, cliEnvironment(config.path()));
    QVERIFY2(!again.err.contains(QLatin1String("Another run")), qPrintable(again.err));
}

// The window's way: two runs of one process. The second is over a folder inside the first's
// tree and a file beside it; the folder is refused with its line, the file outside is gained.
void TestWriteSafety::busyTreeInTheSameProcess() {
    QTemporaryDir tree;
    const QString held = fresh(QStringLiteral("1.flac"), tree.filePath(QStringLiteral("a")));
    fresh(QStringLiteral("2.flac"), tree.filePath(QStringLiteral("a")));
    QTemporaryDir elsewhere;
    const QString outside = fresh(QStringLiteral("3.flac"), elsewhere.path());
    RunSettings settings = EngineRun::toolSettings();
    settings.gainMethod = RunSettings::GainMethod::Scanner;
    HeldLock lock(held);
    QVERIFY(lock.fd >= 0);
    SonvelRun first;
    EngineRun::Recording firstRecord(first);
    first.setSettings(settings);
    first.start({tree.path()});
    QTRY_VERIFY_WITH_TIMEOUT(lockAwaited(held), 20000);

    SonvelRun second;
    EngineRun::Recording* secondRecord =
        EngineRun::runToEnd(second, settings, {tree.filePath(QStringLiteral("a")), outside});
    QVERIFY(secondRecord->ended());
    QCOMPARE(secondRecord->entriesOf(LogEntry::RunTreeBusy),
             QList<LogEntry>{LogEntry(LogEntry::RunTreeBusy, tree.filePath(QStringLiteral("a")),
                                      QFileInfo(tree.path()).canonicalFilePath())});
    QCOMPARE(secondRecord->summary->gained, 1);
    QVERIFY(secondRecord->summary->failures > 0);

    lock.release();
    QVERIFY(firstRecord.waitForEnd());
    QCOMPARE(firstRecord.summary->gained, 2);
    QVERIFY(firstRecord.entriesOf(LogEntry::RunTreeBusy).isEmpty());
}

void TestWriteSafety::toolsLeaveHardLinksWhole_data() {
    QTest::addColumn<QString>("name");
    // Each tool writes a copy renamed over the file: metaflac when the padding is short.
    QTest::newRow("vorbisgain") << "a.ogg";
    QTest::newRow("mp3gain") << "a.mp3";
    QTest::newRow("metaflac") << "a.flac";
}

// A file with a second name outside the run's tree goes to no tool, which would part the two.
void TestWriteSafety::toolsLeaveHardLinksWhole() {
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString path = fresh(name, dir.filePath(QStringLiteral("tree")));
    if (name.endsWith(QLatin1String(".flac")))
        QVERIFY(
            ScanFixtures::ran(QStringLiteral("metaflac"),
                              {QStringLiteral("--remove"), QStringLiteral("--block-type=PADDING"),
                               QStringLiteral("--dont-use-padding"), path}));
    const QString other = dir.filePath(QStringLiteral("second-name"));
    QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) == 0);
    const QByteArray before = hashOf(path);
    writeProgramSettings({{"isReplayGain", true}});
    const CliResult result =
        runCli({QStringLiteral("--method"), QStringLiteral("tools"), QStringLiteral("--track"),
                QStringLiteral("--no-rename-files"), QStringLiteral("--no-rename-folders"),
                QStringLiteral("--no-covers"), dir.filePath(QStringLiteral("tree"))},
               cliEnvironment(config.path()));
    QVERIFY2(result.err.contains(QLatin1String("hard links")), qPrintable(result.err));
    QVERIFY2(result.out.contains(QLatin1String("Gained: 0")), qPrintable(result.out));
    struct stat info = {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &info) == 0);
    QCOMPARE(int(info.st_nlink), 2);
    QCOMPARE(hashOf(path), before);
}

void TestWriteSafety::toolsKeepWhatTheFileHas_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mode");
    for (const char* mode : {"--track", "--album"}) {
        QTest::addRow("mp3gain %s", mode) << "a.mp3" << mode;
        QTest::addRow("vorbisgain %s", mode) << "a.ogg" << mode;
    }
}

// mp3gain and vorbisgain write a copy renamed over the file, and so does undo's mp3gain -u:
// the file keeps its owner, group, mode, extended attributes and ACL through the run and the
// undo.
void TestWriteSafety::toolsKeepWhatTheFileHas() {
    QFETCH(QString, name);
    QFETCH(QString, mode);
    if (!isRoot())
        QSKIP("giving a file to another owner needs root");
    QTemporaryDir dir;
    const QString path = fresh(name, dir.filePath(QStringLiteral("tree")));
    const QByteArray encoded = QFile::encodeName(path);
    const struct passwd* nobody = ::getpwnam("nobody");
    QVERIFY(nobody);
    QVERIFY(::chown(encoded.constData(), nobody->pw_uid, nobody->pw_gid) == 0);
    QVERIFY(::chmod(encoded.constData(), 0640) == 0);
    QVERIFY(ScanFixtures::ran(QStringLiteral("setfattr"),
                              {QStringLiteral("-n"), QStringLiteral("user.origin"),
                               QStringLiteral("-v"), QStringLiteral("kept"), path}));
    QVERIFY(ScanFixtures::ran(QStringLiteral("setfacl"),
                              {QStringLiteral("-m"), QStringLiteral("u:daemon:r"), path}));
    const auto what = [&] {
        struct stat info = {};
        ::stat(encoded.constData(), &info);
        return QStringLiteral("%1:%2 %3\n")
                   .arg(info.st_uid)
                   .arg(info.st_gid)
                   .arg(info.st_mode & 07777, 0, 8) +
               run(QStringLiteral("getfattr"),
                   {QStringLiteral("-d"), QStringLiteral("-m"), QStringLiteral("-"),
                    QStringLiteral("--absolute-names"), path})
                   .remove(path) +
               run(QStringLiteral("getfacl"), {QStringLiteral("-c"), QStringLiteral("-p"), path});
    };
    const QString before = what();
    const QByteArray bytes = hashOf(path);
    writeProgramSettings({{"isReplayGain", true}});
    const CliResult gained =
        runCli({QStringLiteral("--method"), QStringLiteral("tools"), mode,
                QStringLiteral("--no-rename-files"), QStringLiteral("--no-rename-folders"),
                QStringLiteral("--no-covers"), dir.filePath(QStringLiteral("tree"))},
               cliEnvironment(config.path()));
    QVERIFY2(gained.out.contains(QLatin1String("Gained: 1")), qPrintable(gained.out + gained.err));
    QVERIFY(hashOf(path) != bytes);
    QCOMPARE(what(), before);
    const CliResult undone = runCli({QStringLiteral("--undo")}, cliEnvironment(config.path()));
    QVERIFY2(undone.out.contains(QLatin1String("Not undone: 0")),
             qPrintable(undone.out + undone.err));
    QCOMPARE(what(), before);
    QCOMPARE(hashOf(path), bytes);
}

QTEST_GUILESS_MAIN(TestWriteSafety)
#include "tst_engine_writesafety.moc"
