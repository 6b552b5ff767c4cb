// The walk against paths longer than the system allows: such a file cannot be looked at, let
// alone gained, and must be counted and logged rather than left out without a word.

#include "audiofixtures.h"
#include "enginerun.h"
#include "run/sonvelrun.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// Opens (making them where asked) the folders of components below base, one at a time, so
/// that the path may grow past what the system takes whole. Returns the last folder's
/// descriptor, or -1.
int openChain(const QString& base, const QList<QByteArray>& components, bool make) {
    int fd = open(QFile::encodeName(base).constData(), O_DIRECTORY | O_RDONLY);
    for (const QByteArray& component : components) {
        if (fd < 0)
            return -1;
        if (make)
            mkdirat(fd, component.constData(), 0755);
        const int next = openat(fd, component.constData(), O_DIRECTORY | O_RDONLY);
        close(fd);
        fd = next;
    }
    return fd;
}

bool writeAt(int folder, const QByteArray& name, const QByteArray& bytes) {
    const int fd = openat(folder, name.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return close(fd) == 0 && written;
}

/// SHA-1 of the file name in the folder at the end of the chain; empty when it is not there.
QByteArray hashAt(const QString& base, const QList<QByteArray>& components,
                  const QByteArray& name) {
    const int folder = openChain(base, components, false);
    if (folder < 0)
        return QByteArray();
    const int fd = openat(folder, name.constData(), O_RDONLY);
    close(folder);
    if (fd < 0)
        return QByteArray();
    QFile file;
    file.open(fd, QIODevice::ReadOnly, QFile::AutoCloseHandle);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    return hash.result().toHex();
}

QByteArray sha1Of(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (file.open(QIODevice::ReadOnly))
        hash.addData(&file);
    return hash.result().toHex();
}

} // namespace

class TestIntakeSafety : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pathsTooLongAreCountedAndLogged_data();
    void pathsTooLongAreCountedAndLogged();
};

void TestIntakeSafety::pathsTooLongAreCountedAndLogged_data() {
    QTest::addColumn<bool>("folderTooLong");
    // The folder is still within the limit and only the file's name passes it; or the
    // folder's own path passes it, with a file inside.
    QTest::newRow("file") << false;
    QTest::newRow("folder") << true;
}

void TestIntakeSafety::pathsTooLongAreCountedAndLogged() {
    QFETCH(bool, folderTooLong);
    QTemporaryDir dir;
    const QString music = dir.filePath("music");
    QVERIFY(AudioFixtures::makeAudio(music + "/short.mp3"));
    QFile source(music + "/short.mp3");
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray audio = source.readAll();

    // Folders of 200 bytes until the next one would pass 4,000 bytes.
    QList<QByteArray> chain;
    QByteArray deep = QFile::encodeName(music);
    while (deep.size() + 201 < 4000) {
        chain.append(QByteArray(200, char('a' + chain.size() % 26)));
        deep += '/' + chain.last();
    }
    QByteArray name = QByteArray(250, 'x') + ".mp3";
    if (folderTooLong) {
        chain.append(QByteArray(250, 'z'));
        deep += '/' + chain.last();
        name = "song.mp3";
    }
    const int folder = openChain(music, chain, true);
    QVERIFY(folder >= 0);
    QVERIFY(writeAt(folder, name, audio));
    close(folder);
    const QByteArray longPath = deep + '/' + name;
    QVERIFY(longPath.size() > 4096);
    const QByteArray longHash = hashAt(music, chain, name);
    QVERIFY(!longHash.isEmpty());

    SonvelRun run;
    EngineRun::Recording* recording = EngineRun::runToEnd(run, EngineRun::toolSettings(), {music});
    QVERIFY(recording->ended());
    QCOMPARE(recording->summary->gained, 1);
    QCOMPARE(recording->summary->errors, 1);
    const QList<LogEntry> entries = recording->entriesOf(LogEntry::PathTooLong);
    QCOMPARE(entries.size(), 1);
    const QString expected = QFile::decodeName(folderTooLong ? deep : longPath);
    QCOMPARE(entries.first().path, expected);
    QVERIFY(LogFormat::plain(entries.first()).contains(expected));
    // The long file is as it was, where it was; the short one was gained.
    QCOMPARE(hashAt(music, chain, name), longHash);
    QVERIFY(sha1Of(music + "/short.mp3") !=
            QCryptographicHash::hash(audio, QCryptographicHash::Sha1).toHex());

    // QTemporaryDir cannot remove what it cannot name; rm walks by descriptors.
    QProcess::execute("rm", {"-rf", music});
}

QTEST_GUILESS_MAIN(TestIntakeSafety)
#include "tst_engine_intakesafety.moc"
