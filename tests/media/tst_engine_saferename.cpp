#include "media/saferename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>

namespace {

bool writeFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestSafeRename : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Neither way of renaming ever replaces what is at the target, and a taken name says
    // EEXIST (the cover save tells a taken cover.jpg from a failure by it).
    void noReplace_data() {
        QTest::addColumn<bool>("fallback");
        QTest::newRow("renameat2") << false;
        QTest::newRow("link or check first") << true;
    }
    void noReplace() {
        QFETCH(bool, fallback);
        auto rename = [fallback](const QString& from, const QString& to) {
            return fallback ? renameNoReplaceFallback(from, to) : renameNoReplace(from, to);
        };
        // The errno of a refused rename; 0 when it was done.
        auto refusal = [&rename](const QString& from, const QString& to) {
            errno = 0;
            return rename(from, to) ? 0 : errno;
        };
        QTemporaryDir dir;
        QDir d(dir.path());
        QVERIFY(writeFile(d.filePath("a"), "A"));
        QVERIFY(writeFile(d.filePath("b"), "B"));
        QCOMPARE(refusal(d.filePath("a"), d.filePath("b")), EEXIST);
        QCOMPARE(readFile(d.filePath("a")), QByteArray("A"));
        QCOMPARE(readFile(d.filePath("b")), QByteArray("B"));

        QVERIFY(rename(d.filePath("a"), d.filePath("c")));
        QCOMPARE(readFile(d.filePath("c")), QByteArray("A"));
        QVERIFY(!QFile::exists(d.filePath("a")));

        // rename(2) would put a folder in the place of an empty one.
        QVERIFY(d.mkpath("album/sub"));
        QVERIFY(writeFile(d.filePath("album/sub/x"), "X"));
        QVERIFY(d.mkdir("empty"));
        QCOMPARE(refusal(d.filePath("album"), d.filePath("empty")), EEXIST);
        QCOMPARE(refusal(d.filePath("album"), d.filePath("c")), EEXIST);
        QCOMPARE(refusal(d.filePath("c"), d.filePath("empty")), EEXIST);
        QCOMPARE(readFile(d.filePath("album/sub/x")), QByteArray("X"));
        QVERIFY(QFileInfo(d.filePath("empty")).isDir());

        QVERIFY(rename(d.filePath("album"), d.filePath("renamed")));
        QCOMPARE(readFile(d.filePath("renamed/sub/x")), QByteArray("X"));
        QCOMPARE(refusal(d.filePath("gone"), d.filePath("other")), ENOENT);
        QVERIFY(!rename(d.filePath("renamed"), d.filePath("renamed/sub/inside")));
        QCOMPARE(readFile(d.filePath("renamed/sub/x")), QByteArray("X"));
    }
    // A new file gets its content and the mode the umask leaves; a name taken first is kept
    // as it is, and nothing hidden is left beside it either way.
    void createNoReplace_data() {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("mode");
        QTest::newRow("umask 022") << 022 << 0644;
        QTest::newRow("umask 077") << 077 << 0600;
    }
    void createNoReplace() {
        QFETCH(int, mask);
        QFETCH(int, mode);
        QTemporaryDir dir;
        QDir d(dir.path());
        const mode_t was = ::umask(mode_t(mask));
        const int made = ::createNoReplace(d.filePath("cover.jpg"), "JPEG", ".cover.jpg.XXXXXX");
        const int taken = ::createNoReplace(d.filePath("cover.jpg"), "other", ".cover.jpg.XXXXXX");
        const int nowhere =
            ::createNoReplace(d.filePath("gone/cover.jpg"), "JPEG", ".cover.jpg.XXXXXX");
        ::umask(was);
        QCOMPARE(made, 0);
        QCOMPARE(taken, EEXIST);
        QCOMPARE(nowhere, ENOENT);
        QCOMPARE(readFile(d.filePath("cover.jpg")), QByteArray("JPEG"));
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(d.filePath("cover.jpg")).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), mode);
        QCOMPARE(d.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"cover.jpg"});
    }
};

QTEST_GUILESS_MAIN(TestSafeRename)
#include "tst_engine_saferename.moc"
