// The gain passes against what a hostile run does to them: case twins sharing mp3gain's
// temporary copy, Stop at the worst moment, symbolic links, a full disk, result lines that
// name other files, and a quiet track with one loud peak. Real tools on audio made here.

#include "audiofixtures.h"
#include "enginerun.h"
#include "gain/gainrules.h"
#include "gain/gaintools.h"
#include "journal/undorun.h"
#include "run/sonvelrun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using AudioFixtures::fake;
using AudioFixtures::runTool;
using GainRules::Verdict;

namespace {

/// Every entry below root: relative path -> "link -> target" for a symbolic link, else the
/// SHA-1 of the contents.
QMap<QString, QString> snapshot(const QString& root) {
    QMap<QString, QString> entries;
    const QDir base(root);
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        if (info.isSymLink()) {
            entries.insert(base.relativeFilePath(path), "link -> " + info.symLinkTarget());
            continue;
        }
        QFile file(path);
        QCryptographicHash hash(QCryptographicHash::Sha1);
        if (file.open(QIODevice::ReadOnly))
            hash.addData(&file);
        entries.insert(base.relativeFilePath(path), hash.result().toHex());
    }
    return entries;
}

QString sha1Of(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (file.open(QIODevice::ReadOnly))
        hash.addData(&file);
    return hash.result().toHex();
}

/// A tone of its own for each index (frequency and level), so that files that swapped their
/// audio are told apart; encoded once, copied after.
bool makeTone(const QString& path, int index, const QString& seconds = QStringLiteral("1")) {
    static QTemporaryDir cache;
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QString made = cache.filePath(QStringLiteral("%1-%2.%3").arg(index).arg(seconds, suffix));
    if (!QFile::exists(made)) {
        const QString wav = cache.filePath(QStringLiteral("%1-%2.wav").arg(index).arg(seconds));
        int code = -1;
        runTool("sox",
                {"-n", "-r", "8000", "-c", "1", "-b", "16", wav, "synth", seconds, "sine",
                 QString::number(300 + 110 * index), "vol", QString::number(0.2 + 0.15 * index)},
                &code);
        if (code != 0)
            return false;
        if (suffix == QLatin1String("mp3"))
            runTool("lame", {"--quiet", "-b", "32", wav, made}, &code);
        else if (suffix == QLatin1String("ogg"))
            runTool("oggenc", {"-Q", wav, "-o", made}, &code);
        else
            runTool("flac", {"-s", "-f", wav, "-o", made}, &code);
        if (code != 0)
            return false;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    return QFile::copy(made, path) &&
           QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                           QFile::ReadOther);
}

/// What the real tool makes of a private copy of path, run alone: the hash a run must leave.
QString gainedAlone(const QString& path, const QStringList& leading) {
    QTemporaryDir alone;
    const QString copy = alone.filePath(QFileInfo(path).fileName());
    QFile::copy(path, copy);
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    int code = -1;
    runTool(GainTools::kindOf(path) == GainTools::Kind::Ogg    ? "vorbisgain"
            : GainTools::kindOf(path) == GainTools::Kind::Flac ? "metaflac"
                                                               : "mp3gain",
            leading + QStringList{copy}, &code);
    // The run has metaflac take its reference level out again, as players misread it.
    if (code == 0 && GainTools::kindOf(path) == GainTools::Kind::Flac)
        runTool("metaflac",
                {"--remove-tag=REPLAYGAIN_REFERENCE_LOUDNESS", "--preserve-modtime", copy}, &code);
    return code == 0 ? sha1Of(copy) : QString();
}

QStringList trackLeading(const QString& path) {
    QStringList arguments = GainTools::trackArguments(GainTools::kindOf(path), 89, path);
    arguments.removeLast();
    return arguments;
}

/// Samples of the decoded file at full scale.
int clippedSamples(const QString& path) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-nostdin", "-i", path, "-f", "s16le", "-ac", "1", "-"});
    ffmpeg.waitForFinished(60000);
    const QByteArray pcm = ffmpeg.readAllStandardOutput();
    int clipped = 0;
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    for (qsizetype i = 0; i < pcm.size() / 2; ++i)
        clipped += samples[i] == 32767 || samples[i] == -32768 ? 1 : 0;
    return pcm.isEmpty() ? -1 : clipped;
}

QString verdictName(Verdict verdict) {
    static const char* const names[] = {"Gained",      "Skipped", "NotValid",   "CannotRead",
                                        "CannotWrite", "Crashed", "ExitStatus", "NoResult"};
    return QLatin1String(names[int(verdict)]);
}

QStringList verdictNames(const QList<GainRules::FileResult>& results) {
    QStringList list;
    for (const GainRules::FileResult& result : results)
        list << verdictName(result.verdict);
    return list;
}

} // namespace

class TestGainSafety : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resultLinesCountForTheFileTheyName_data();
    void resultLinesCountForTheFileTheyName();
    void albumOutputOfManyFiles();
    void trackGainDoesNotClip();
    void caseTwinsNeverShareTheTemporaryCopy_data();
    void caseTwinsNeverShareTheTemporaryCopy();
    void albumsWithTheSameTemporaryCopyWait();
    void stopLeavesEveryFile_data();
    void stopLeavesEveryFile();
    void fullDiskInAlbumMode();
    void fullDiskStopsOggAndFlacAlbums_data();
    void fullDiskStopsOggAndFlacAlbums();
    void brokenFileBesideGoodOnes_data();
    void brokenFileBesideGoodOnes();
    void readOnlyFilesAreRefused_data();
    void readOnlyFilesAreRefused();
    void linksAreGainedThroughTheirFiles_data();
    void linksAreGainedThroughTheirFiles();
    void scannerCountsAFileOnceInItsAlbum();
    void hardLinksAreLeftWhole_data();
    void hardLinksAreLeftWhole();
};

void TestGainSafety::resultLinesCountForTheFileTheyName_data() {
    QTest::addColumn<bool>("album");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("verdicts");

    QTest::newRow("track, another file needs no change")
        << false << QStringList{"/m/a.mp3"}
        << "/m/a.mp3\nNo changes to /elsewhere/x.mp3 are necessary\n"
        << 0 << QStringList{"NoResult"};
    QTest::newRow("track, another file was changed")
        << false << QStringList{"/m/a.mp3"}
        << "/m/a.mp3\nApplying mp3 gain change of -2 to /elsewhere/x.mp3...\n"
        << 0 << QStringList{"NoResult"};
    QTest::newRow("track, its own line")
        << false << QStringList{"/m/a.mp3"} << "/m/a.mp3\nNo changes to /m/a.mp3 are necessary\n"
        << 0 << QStringList{"Skipped"};
    QTest::newRow("track, changed, then exit 1")
        << false << QStringList{"/m/a.mp3"} << "Applying mp3 gain change of -2 to /m/a.mp3...\n"
        << 1 << QStringList{"ExitStatus"};
    // The full disk as mp3gain tells it: it goes on with the next file and ends with 1.
    QTest::newRow("album, full disk")
        << true << QStringList{"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"}
        << "/m/c.mp3\n/m/b.mp3\n/m/a.mp3\nApplying mp3 gain change of -6 to /m/c.mp3...\n"
           "Applying mp3 gain change of -6 to /m/b.mp3...\n"
           "Not enough temp space on disk to modify /m/b.mp3\n"
           "Either free some space, or switch off \"temp file\" option with -T\n"
           "Applying mp3 gain change of -6 to /m/a.mp3...\n"
        << 1 << QStringList{"Gained", "CannotWrite", "Gained"};
    QTest::newRow("album, exit 1 that no file explains")
        << true << QStringList{"/m/a.mp3", "/m/b.mp3"}
        << "Applying mp3 gain change of -6 to /m/b.mp3...\n"
           "Applying mp3 gain change of -6 to /m/a.mp3...\nsomething went wrong\n"
        << 1 << QStringList{"ExitStatus", "Gained"};
    QTest::newRow("album, another file's line") << true << QStringList{"/m/a.mp3", "/m/b.mp3"}
                                                << "No changes to /elsewhere/a.mp3 are necessary\n"
                                                   "Applying mp3 gain change of -6 to /m/b.mp3...\n"
                                                << 0 << QStringList{"NoResult", "Gained"};
}

void TestGainSafety::resultLinesCountForTheFileTheyName() {
    QFETCH(bool, album);
    QFETCH(QStringList, files);
    QFETCH(QString, text);
    QFETCH(int, exitCode);
    QFETCH(QStringList, verdicts);
    const GainTools::ToolEnd end{false, exitCode};
    QList<GainRules::FileResult> results;
    if (album)
        results = GainRules::albumResults({GainTools::Kind::Mp3, "/m", files}, text, end);
    else
        results << GainRules::trackResult(GainTools::Kind::Mp3, files.first(), text, end);
    QCOMPARE(verdictNames(results), verdicts);
}

void TestGainSafety::albumOutputOfManyFiles() {
    // mp3gain's album output for many files, every fifth one broken and every seventh one
    // done already: each file gets its own result, whatever stands around it.
    constexpr int count = 6000;
    GainRules::AlbumGroup group{GainTools::Kind::Mp3, "/m", {}};
    QStringList expected;
    QString analysed;
    QString applied;
    for (int i = 0; i < count; ++i) {
        const QString file = QStringLiteral("/m/%1 No changes to %1.mp3").arg(i);
        group.files << file;
        analysed += file + "\n [" + QString::number(i + 1) + "/6000] 95% of 1234 bytes analyzed\r";
        if (i % 5 == 0) {
            analysed += "Can't find any valid MP3 frames in file " + file + "\n";
            expected << "NotValid";
        } else if (i % 7 == 0) {
            applied += "No changes to " + file + " are necessary\n";
            expected << "Skipped";
        } else {
            applied += "Applying mp3 gain change of -3 to " + file + "...\n";
            expected << "Gained";
        }
    }
    const QList<GainRules::FileResult> results =
        GainRules::albumResults(group, analysed + applied, {false, 0});
    QCOMPARE(verdictNames(results), expected);
}

void TestGainSafety::trackGainDoesNotClip() {
    // 20 s of a quiet sine with a 0.05 s burst near full scale: the quiet part asks for a
    // large gain, which the burst cannot take.
    QTemporaryDir dir;
    const QString quiet = dir.filePath("quiet.wav");
    const QString burst = dir.filePath("burst.wav");
    const QString probe = dir.filePath("probe.wav");
    const QString mp3 = dir.filePath("music/probe.mp3");
    QDir().mkpath(dir.filePath("music"));
    int code = -1;
    runTool("sox",
            {"-n", "-r", "44100", "-c", "1", "-b", "16", quiet, "synth", "10", "sine", "440", "vol",
             "0.02"},
            &code);
    QCOMPARE(code, 0);
    runTool("sox",
            {"-n", "-r", "44100", "-c", "1", "-b", "16", burst, "synth", "0.05", "sine", "1000",
             "vol", "0.9"},
            &code);
    QCOMPARE(code, 0);
    runTool("sox", {quiet, burst, quiet, probe}, &code);
    QCOMPARE(code, 0);
    runTool("lame", {"--quiet", probe, mp3}, &code);
    QCOMPARE(code, 0);
    QCOMPARE(clippedSamples(mp3), 0);
    const QString gained = gainedAlone(mp3, trackLeading(mp3));

    SonvelRun run;
    EngineRun::Recording* recording =
        EngineRun::runToEnd(run, EngineRun::toolSettings(), {dir.filePath("music")});
    QVERIFY(recording->ended());
    QCOMPARE(recording->summary->gained + recording->summary->skipped, 1);
    QCOMPARE(snapshot(dir.filePath("music")), (QMap<QString, QString>{{"probe.mp3", gained}}));
    QCOMPARE(clippedSamples(mp3), 0);
}

void TestGainSafety::caseTwinsNeverShareTheTemporaryCopy_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<int>("rounds");
    // Each name's temporary copy is "a.TMP". The old fault showed in 2 of 12 runs with two
    // jobs and in 1 of 5 with eight; these rounds catch it nearly always.
    QTest::newRow("two twins, 2 jobs") << QStringList{"a.mp3", "a.MP3"} << 2 << 24;
    QTest::newRow("four twins, 8 jobs")
        << QStringList{"a.mp3", "a.MP3", "a.Mp3", "a.mP3", "b.mp3", "b.MP3"} << 8 << 12;
}

void TestGainSafety::caseTwinsNeverShareTheTemporaryCopy() {
    QFETCH(QStringList, names);
    QFETCH(int, jobs);
    QFETCH(int, rounds);
    QTemporaryDir dir;
    const QString music = dir.filePath("music");
    QMap<QString, QString> gained;
    for (int i = 0; i < names.size(); ++i) {
        QVERIFY(makeTone(music + "/" + names.at(i), i));
        gained.insert(names.at(i), gainedAlone(music + "/" + names.at(i),
                                               trackLeading(music + "/" + names.at(i))));
    }
    RunSettings settings = EngineRun::toolSettings();
    settings.parallelJobs = jobs;
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < names.size(); ++i)
            QVERIFY(makeTone(music + "/" + names.at(i), i));
        SonvelRun run;
        EngineRun::Recording* recording = EngineRun::runToEnd(run, settings, {music});
        QVERIFY(recording->ended());
        QCOMPARE(snapshot(music), gained);
        QCOMPARE(recording->summary->gained, int(names.size()));
    }
}

void TestGainSafety::albumsWithTheSameTemporaryCopyWait() {
    // A file dropped while the pass runs makes an album of its own, which may run beside the
    // first one: with "a.mp3" in one and "a.MP3" in the other, the second waits.
    QTemporaryDir dir;
    const QString music = dir.filePath("music");
    const QStringList names{"a.mp3", "a.MP3"};
    RunSettings settings = EngineRun::toolSettings();
    settings.trackGainMode = false;
    settings.parallelJobs = 2;
    QMap<QString, QString> gained;
    const QStringList album = GainTools::albumLeadingArguments(GainTools::Kind::Mp3);
    for (int i = 0; i < names.size(); ++i) {
        QVERIFY(makeTone(music + "/" + names.at(i), i, "30"));
        gained.insert(names.at(i), gainedAlone(music + "/" + names.at(i), album));
    }
    for (int round = 0; round < 8; ++round) {
        for (int i = 0; i < names.size(); ++i)
            QVERIFY(makeTone(music + "/" + names.at(i), i, "30"));
        SonvelRun run;
        EngineRun::Recording recording(run);
        run.setSettings(settings);
        run.start({music + "/a.mp3"});
        QVERIFY(EngineRun::waitForPhase(run, SonvelRun::Phase::Gaining));
        run.start({music + "/a.MP3"});
        QVERIFY(recording.waitForEnd());
        QCOMPARE(snapshot(music), gained);
        QCOMPARE(recording.summary->gained, 2);
    }
}

void TestGainSafety::stopLeavesEveryFile_data() {
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("album");
    // mp3gain writes X.TMP whole, removes X and renames X.TMP to X: Stop between the two
    // leaves only the copy, which is the gained file. Stop while the copy is being written
    // leaves X as it was.
    QTest::newRow("track, after the unlink") << "unlinker" << false;
    QTest::newRow("album, after the unlink") << "unlinker" << true;
    QTest::newRow("track, copy half written") << "tmpwriter" << false;
    QTest::newRow("album, copy half written") << "tmpwriter" << true;
}

void TestGainSafety::stopLeavesEveryFile() {
    QFETCH(QString, tool);
    QFETCH(bool, album);
    QTemporaryDir dir;
    const QString music = dir.filePath("music");
    QVERIFY(makeTone(music + "/a.mp3", 0));
    QVERIFY(makeTone(music + "/b.mp3", 1));
    const QMap<QString, QString> before = snapshot(music);
    QTemporaryDir ready;
    qputenv("SONVEL_FAKE_READY", QFile::encodeName(ready.path()));
    RunSettings settings = EngineRun::toolSettings();
    settings.tools.mp3gain = fake(tool);
    settings.trackGainMode = !album;
    settings.parallelJobs = 2;
    SonvelRun run;
    EngineRun::Recording recording(run);
    run.setSettings(settings);
    run.start({music});
    // Each of the stand-in's runs (one a file, or one for the album) says when it has written
    // its copies (and the unlinker removed its file).
    const int runs = album ? 1 : 2;
    QVERIFY(QTest::qWaitFor(
        [&] { return QDir(ready.path()).entryList(QDir::Files).size() == runs; }, 30000));
    QVERIFY(QFile::exists(music + "/a.TMP") && QFile::exists(music + "/b.TMP"));
    run.stop();
    qunsetenv("SONVEL_FAKE_READY");
    QVERIFY(recording.waitForEnd());
    QCOMPARE(snapshot(music), before);
}

void TestGainSafety::fullDiskInAlbumMode() {
    // 2 MB: one file of 1.6 MB leaves no room for its temporary copy, the small ones fit.
    QTemporaryDir dir;
    const QString disk = dir.filePath("disk");
    QDir().mkpath(disk);
    if (mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=2m") != 0)
        QSKIP("a tmpfs cannot be mounted here");
    struct Unmount {
        QByteArray path;
        ~Unmount() { umount2(path.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(disk)};

    const QString big = dir.filePath("big.wav");
    int code = -1;
    runTool("sox",
            {"-n", "-r", "44100", "-c", "2", "-b", "16", big, "synth", "40", "sine", "440", "vol",
             "0.5"},
            &code);
    QCOMPARE(code, 0);
    runTool("lame", {"--quiet", "-q", "9", "-b", "320", big, disk + "/b.mp3"}, &code);
    QCOMPARE(code, 0);
    QVERIFY(makeTone(disk + "/a.mp3", 0));
    QVERIFY(makeTone(disk + "/c.mp3", 1));
    const QMap<QString, QString> before = snapshot(disk);

    RunSettings settings = EngineRun::toolSettings();
    settings.trackGainMode = false;
    SonvelRun run;
    EngineRun::Recording* recording = EngineRun::runToEnd(run, settings, {disk});
    QVERIFY(recording->ended());
    QCOMPARE(recording->summary->gained, 2);
    const QList<LogEntry> failed = recording->entriesOf(LogEntry::CannotWrite);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().path, disk + "/b.mp3");
    const QMap<QString, QString> after = snapshot(disk);
    QCOMPARE(after.keys(), before.keys());
    QCOMPARE(after.value("b.mp3"), before.value("b.mp3"));
    QVERIFY(after.value("a.mp3") != before.value("a.mp3"));
    QVERIFY(after.value("c.mp3") != before.value("c.mp3"));
}

void TestGainSafety::fullDiskStopsOggAndFlacAlbums_data() {
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("pagesFree");
    QTest::addColumn<QList<LogEntry::Kind>>("kinds"); // of the entries that name a file
    // vorbisgain stops at the first file it cannot write and ends with 1.
    QTest::newRow("vorbisgain") << "ogg" << 0
                                << QList<LogEntry::Kind>{LogEntry::CannotWrite,
                                                         LogEntry::ToolFailed};
    // Without padding metaflac must write the file anew to add its tags. With a page free it
    // puts a cut-off copy in the file's place and ends with 0: the files are refused first.
    for (const int pages : {0, 1})
        QTest::addRow("metaflac, %d pages free", pages)
            << "flac" << pages
            << QList<LogEntry::Kind>{LogEntry::ScanCannotWrite, LogEntry::ScanCannotWrite};
}

void TestGainSafety::fullDiskStopsOggAndFlacAlbums() {
    QFETCH(QString, suffix);
    QFETCH(int, pagesFree);
    QFETCH(QList<LogEntry::Kind>, kinds);
    QTemporaryDir dir;
    const QString disk = dir.filePath("disk");
    QDir().mkpath(disk);
    if (mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=1m") != 0)
        QSKIP("a tmpfs cannot be mounted here");
    struct Unmount {
        QByteArray path;
        ~Unmount() { umount2(path.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(disk)};

    const QStringList files{disk + "/a." + suffix, disk + "/b." + suffix};
    for (int i = 0; i < files.size(); ++i) {
        if (suffix == QLatin1String("flac")) {
            const QString wav = dir.filePath(QStringLiteral("%1.wav").arg(i));
            int code = -1;
            runTool("sox",
                    {"-n", "-r", "8000", "-c", "1", "-b", "16", wav, "synth", "1", "sine",
                     QString::number(300 + 200 * i)},
                    &code);
            QCOMPARE(code, 0);
            runTool("flac", {"-s", "-f", "--no-padding", wav, "-o", files.at(i)}, &code);
            QCOMPARE(code, 0);
        } else {
            QVERIFY(makeTone(files.at(i), i));
        }
    }
    // The rest of the disk filled up to the last byte.
    {
        const int fd = ::open(QFile::encodeName(disk + "/fill").constData(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), block.size()) > 0) {
        }
        while (::write(fd, block.constData(), 1) > 0) {
        }
        QCOMPARE(errno, ENOSPC);
        const off_t size = ::lseek(fd, 0, SEEK_END);
        // As many whole pages as it holds, less those to be left free.
        const off_t pages = (size + 4095) / 4096;
        QCOMPARE(::ftruncate(fd, (pages - pagesFree) * 4096), 0);
        ::close(fd);
    }
    struct statvfs room = {};
    QCOMPARE(statvfs(QFile::encodeName(disk).constData(), &room), 0);
    QCOMPARE(quint64(room.f_bavail) * room.f_frsize, quint64(pagesFree) * 4096);
    const QMap<QString, QString> before = snapshot(disk);

    RunSettings settings = EngineRun::toolSettings();
    settings.trackGainMode = false;
    SonvelRun run;
    EngineRun::Recording* recording = EngineRun::runToEnd(run, settings, files);
    QVERIFY(recording->ended());
    // The tool stops at the first file it cannot write; the other one it never wrote.
    QCOMPARE(snapshot(disk), before);
    QCOMPARE(recording->summary->gained, 0);
    QCOMPARE(recording->summary->errors, 2);
    QList<LogEntry::Kind> said;
    for (const LogEntry& entry : std::as_const(recording->entries)) {
        if (!entry.path.isEmpty())
            said << entry.kind;
    }
    std::sort(said.begin(), said.end());
    QCOMPARE(said, kinds);
}

void TestGainSafety::brokenFileBesideGoodOnes_data() {
    QTest::addColumn<bool>("album");
    QTest::addColumn<bool>("broken"); // an MPEG Layer II file named .mp3 beside the good ones
    QTest::addColumn<QString>("tool");
    for (const bool album : {false, true}) {
        const QByteArray mode = album ? "album" : "track";
        // mp3gain names the Layer II file in a text of its own, gains the others and ends
        // with 1.
        QTest::newRow(mode + ", Layer II beside good") << album << true << "mp3gain";
        // The files were changed, and then the tool ends with a status nothing explains.
        QTest::newRow(mode + ", changed, then exit 1") << album << false << fake("endsbadly");
    }
}

void TestGainSafety::brokenFileBesideGoodOnes() {
    // A file the tool changed counts as gained, and undo takes it back.
    QFETCH(bool, album);
    QFETCH(bool, broken);
    QFETCH(QString, tool);
    QTemporaryDir dir;
    const QString music = dir.filePath("music");
    QVERIFY(makeTone(music + "/a.mp3", 0));
    QVERIFY(makeTone(music + "/c.mp3", 1));
    const QString bad = music + "/b.mp3";
    if (broken) {
        const QString wav = dir.filePath("layer2.wav");
        int code = -1;
        runTool("sox",
                {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "1", "sine", "440"},
                &code);
        QCOMPARE(code, 0);
        runTool("ffmpeg", {"-v", "error", "-nostdin", "-i", wav, "-c:a", "mp2", "-f", "mp2", bad},
                &code);
        QCOMPARE(code, 0);
    }
    const QMap<QString, QString> before = snapshot(music);

    RunSettings settings = EngineRun::toolSettings();
    settings.trackGainMode = !album;
    settings.tools.mp3gain = tool;
    SonvelRun run;
    EngineRun::Recording* recording = EngineRun::runToEnd(run, settings, {music});
    QVERIFY(recording->ended());
    QCOMPARE(recording->summary->gained, 2);
    QCOMPARE(recording->summary->errors, broken ? 1 : 0);
    QList<LogEntry> failures;
    for (const LogEntry& entry : std::as_const(recording->entries)) {
        // The album tool's exit status is a line of its own, about no file.
        if (entry.area == LogEntry::Area::Gain && entry.isFailure() && !entry.path.isEmpty())
            failures << entry;
    }
    QList<LogEntry> expected;
    if (broken)
        expected << LogEntry(LogEntry::NotValid, bad);
    QCOMPARE(failures, expected);
    const QMap<QString, QString> gained = snapshot(music);
    QVERIFY(gained.value("a.mp3") != before.value("a.mp3"));
    QVERIFY(gained.value("c.mp3") != before.value("c.mp3"));
    QCOMPARE(gained.value("b.mp3"), before.value("b.mp3"));

    const UndoRun::Result undone =
        UndoRun::undoLast(false, {QStringLiteral("mp3gain"), fake(QStringLiteral("aacgain")),
                                  QStringLiteral("vorbisgain"), QStringLiteral("metaflac")});
    QVERIFY(undone.found);
    QCOMPARE(undone.problems.size(), 0);
    QCOMPARE(snapshot(music), before);
}

void TestGainSafety::readOnlyFilesAreRefused_data() {
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("method");  // 0: tools, track; 1: tools, album; 2: the scanner
    QTest::addColumn<bool>("folder"); // the file's folder is read-only, not the file
    const char* const methods[] = {"tools, track", "tools, album", "scanner"};
    for (const char* suffix : {"mp3", "ogg", "flac"}) {
        for (int method = 0; method < 3; ++method) {
            for (const bool folder : {false, true}) {
                QTest::addRow("%s, %s, %s", suffix, methods[method],
                              folder ? "folder read-only" : "file read-only")
                    << suffix << method << folder;
            }
        }
    }
}

void TestGainSafety::readOnlyFilesAreRefused() {
    // Someone made it read-only: neither the tools nor the scanner change it, even for root,
    // and both say so in the same words.
    QFETCH(QString, suffix);
    QFETCH(int, method);
    QFETCH(bool, folder);
    QTemporaryDir dir;
    const QString music = dir.filePath("music");
    const QString file = music + "/a." + suffix;
    QVERIFY(makeTone(file, 0));
    const QFile::Permissions readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions searchable = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    QVERIFY(
        QFile::setPermissions(folder ? music : file, folder ? readable | searchable : readable));
    const QMap<QString, QString> before = snapshot(music);

    RunSettings settings = EngineRun::toolSettings();
    settings.trackGainMode = method == 0;
    if (method == 2)
        settings.gainMethod = RunSettings::GainMethod::Scanner;
    SonvelRun run;
    EngineRun::Recording* recording = EngineRun::runToEnd(run, settings, {file});
    QFile::setPermissions(music, readable | searchable | QFile::WriteOwner);
    QVERIFY(recording->ended());
    QCOMPARE(recording->summary->gained, 0);
    QCOMPARE(recording->summary->errors, 1);
    QCOMPARE(recording->entriesOf(LogEntry::ScanCannotWrite),
             QList<LogEntry>{LogEntry(LogEntry::ScanCannotWrite, file, QString(),
                                      QString::fromLocal8Bit(std::strerror(EACCES)))});
    QCOMPARE(snapshot(music), before);
}

void TestGainSafety::linksAreGainedThroughTheirFiles_data() {
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("album");
    // Where the file is: "elsewhere", "in the run" too, or in the run's folder when that is
    // walked through a link to it ("alias" -> "music"): the file's own name then keeps the
    // alias while its link resolves to the real folder, two strings for one file.
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("relative"); // the link names its file relative to its folder
    // mp3gain and vorbisgain write a copy and rename it over the name they are given;
    // metaflac rewrites the file when its padding is too small.
    for (const char* suffix : {"mp3", "ogg", "flac"}) {
        for (const bool album : {false, true}) {
            const QByteArray mode = album ? "album" : "track";
            QTest::newRow(mode + ", " + suffix + ", file elsewhere")
                << suffix << album << "elsewhere" << false;
            QTest::newRow(mode + ", " + suffix + ", file in the run too")
                << suffix << album << "in the run" << false;
            QTest::newRow(mode + ", " + suffix + ", folder walked through a link")
                << suffix << album << "alias" << false;
        }
    }
    for (const bool album : {false, true}) {
        QTest::newRow(album ? "album, mp3, folder walked through a link, relative link"
                            : "track, mp3, folder walked through a link, relative link")
            << "mp3" << album << "alias" << true;
    }
}

void TestGainSafety::linksAreGainedThroughTheirFiles() {
    QFETCH(QString, suffix);
    QFETCH(bool, album);
    QFETCH(QString, place);
    QFETCH(bool, relative);
    QTemporaryDir dir;
    const QString music = dir.filePath("music");
    const bool targetInRun = place != QLatin1String("elsewhere");
    const QString store = targetInRun ? music : dir.filePath("store");
    const QString target = store + "/song." + suffix;
    const QString link = music + "/link." + suffix;
    QVERIFY(makeTone(target, 2));
    QVERIFY(QDir().mkpath(music));
    const QString named = relative ? "song." + suffix : target;
    QCOMPARE(::symlink(QFile::encodeName(named).constData(), QFile::encodeName(link).constData()),
             0);
    QString walked = music;
    if (place == QLatin1String("alias")) {
        walked = dir.filePath("alias");
        QVERIFY(QFile::link(music, walked));
    }
    const QStringList leading =
        album ? GainTools::albumLeadingArguments(GainTools::kindOf(target)) : trackLeading(target);
    const QString gained = gainedAlone(target, leading);
    QVERIFY(!gained.isEmpty());

    // The real tool, each of its runs written down.
    RunSettings settings = EngineRun::toolSettings();
    const GainTools::Kind kind = GainTools::kindOf(target);
    QString& tool = kind == GainTools::Kind::Mp3   ? settings.tools.mp3gain
                    : kind == GainTools::Kind::Ogg ? settings.tools.vorbisgain
                                                   : settings.tools.metaflac;
    qputenv("SONVEL_FAKE_TOOL", QFile::encodeName(tool));
    tool = fake("held");
    const QString runs = dir.filePath("runs.log");
    qputenv("SONVEL_FAKE_LOG", QFile::encodeName(runs));
    settings.trackGainMode = !album;
    // Two jobs: the second name must be told from the identity the walk fixed while the
    // first name's tool replaces the file.
    settings.parallelJobs = 2;
    SonvelRun run;
    EngineRun::Recording* recording = EngineRun::runToEnd(run, settings, {walked});
    qunsetenv("SONVEL_FAKE_LOG");
    qunsetenv("SONVEL_FAKE_TOOL");
    QVERIFY(recording->ended());
    // Reached twice, the file is gained once, by one run of its tool that names it once;
    // its second name counts as done already.
    QFile log(runs);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QStringList told = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    // metaflac is run once more, to take its reference level out of the file it gained.
    told.removeIf([](const QString& line) { return line.startsWith("--remove-tag="); });
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().count("song." + suffix), 1);
    QCOMPARE(recording->summary->gained, 1);
    QCOMPARE(recording->summary->skipped, targetInRun ? 1 : 0);
    QCOMPARE(recording->summary->errors, 0);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    QCOMPARE(sha1Of(target), gained);
    QMap<QString, QString> expected{{"link." + suffix, "link -> " + target}};
    if (targetInRun)
        expected.insert("song." + suffix, gained);
    QCOMPARE(snapshot(music), expected);
}

void TestGainSafety::scannerCountsAFileOnceInItsAlbum() {
    // The scanner's album of a loud and a quiet file, walked through a link to its folder,
    // with a link beside the loud one: measured under two names it would weigh twice in the
    // album's loudness. The album gain must be the one of the two files alone.
    QTemporaryDir dir;
    const QString alone = dir.filePath("alone");
    const QString music = dir.filePath("music");
    for (const QString& folder : {alone, music}) {
        QVERIFY(makeTone(folder + "/loud.flac", 4));
        QVERIFY(makeTone(folder + "/quiet.flac", 0));
    }
    QCOMPARE(::symlink("loud.flac", QFile::encodeName(music + "/again.flac").constData()), 0);
    const QString alias = dir.filePath("alias");
    QVERIFY(QFile::link(music, alias));
    RunSettings settings = EngineRun::toolSettings();
    settings.gainMethod = RunSettings::GainMethod::Scanner;
    settings.trackGainMode = false;
    settings.parallelJobs = 2;
    const auto albumGain = [](const QString& file) {
        int code = -1;
        return runTool("metaflac", {"--show-tag=REPLAYGAIN_ALBUM_GAIN", file}, &code);
    };

    SonvelRun first;
    EngineRun::Recording* reference = EngineRun::runToEnd(first, settings, {alone});
    QVERIFY(reference->ended());
    QCOMPARE(reference->summary->gained, 2);
    SonvelRun second;
    EngineRun::Recording* recording = EngineRun::runToEnd(second, settings, {alias});
    QVERIFY(recording->ended());
    QCOMPARE(recording->summary->gained, 2);
    QCOMPARE(recording->summary->skipped, 1);
    QCOMPARE(recording->summary->errors, 0);
    QVERIFY(albumGain(alone + "/quiet.flac").startsWith("REPLAYGAIN_ALBUM_GAIN="));
    QCOMPARE(albumGain(music + "/quiet.flac"), albumGain(alone + "/quiet.flac"));
    QCOMPARE(albumGain(music + "/loud.flac"), albumGain(alone + "/loud.flac"));
    QVERIFY(QFileInfo(music + "/again.flac").isSymLink());
}

void TestGainSafety::hardLinksAreLeftWhole_data() {
    QTest::addColumn<bool>("album");
    QTest::newRow("track") << false;
    QTest::newRow("album") << true;
}

void TestGainSafety::hardLinksAreLeftWhole() {
    // Two hard links share an inode but are two names in their folder: mp3gain renames its
    // copy over the one it is given and so would part them, the other name keeping the old
    // audio. Neither goes to the tool; each name is told as a failure, and both keep the one
    // file they share.
    QFETCH(bool, album);
    QTemporaryDir dir;
    const QString music = dir.filePath("music");
    QVERIFY(makeTone(music + "/a.mp3", 1));
    QCOMPARE(::link(QFile::encodeName(music + "/a.mp3").constData(),
                    QFile::encodeName(music + "/b.mp3").constData()),
             0);
    const QMap<QString, QString> before = snapshot(music);
    RunSettings settings = EngineRun::toolSettings();
    settings.trackGainMode = !album;
    settings.parallelJobs = 2;
    SonvelRun run;
    EngineRun::Recording* recording = EngineRun::runToEnd(run, settings, {music});
    QVERIFY(recording->ended());
    QCOMPARE(recording->summary->gained, 0);
    QCOMPARE(recording->summary->errors, 2);
    QCOMPARE(recording->entriesOf(LogEntry::ScanCannotWrite).size(), 2);
    QCOMPARE(snapshot(music), before);
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(music + "/a.mp3").constData(), &info), 0);
    QCOMPARE(int(info.st_nlink), 2);
}

QTEST_GUILESS_MAIN(TestGainSafety)
#include "tst_engine_gainsafety.moc"
