/*
 * Checks which paths count as media for a given set of tools, and how a list of paths stays free
 * of duplicates. The first part is table-driven: each row gives a path and two tool flags, and the
 * expected answer is compared with isMediaFile. The second passes one list and its set through
 * appendNew in sequence, so each step depends on the state left by the one before.
 */
#include "intake/mediarules.h"

#include <QTest>

using namespace MediaRules;

class TestMediaRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mediaFiles_data();
    void mediaFiles();
    void indexFollowsTheList();
};

void TestMediaRules::mediaFiles_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("allFound");
    QTest::addColumn<bool>("scanner");
    QTest::addColumn<bool>("media");

    QTest::newRow("MP3 in capitals") << "/m/SONG.MP3" << true << false << true;
    QTest::newRow("Flac") << "/m/a.Flac" << true << false << true;
    QTest::newRow("OGG") << "/m/a.OGG" << true << false << true;
    QTest::newRow("oga") << "/m/a.oga" << true << false << true;
    QTest::newRow("OGA, scanner") << "/m/a.OGA" << false << true << true;
    QTest::newRow("oga, tool missing") << "/m/a.oga" << false << false << false;
    QTest::newRow("M4A") << "/m/b.M4A" << true << false << true;
    QTest::newRow("mp4") << "/m/b.mp4" << true << false << true;
    // Only the last extension counts, so an inner .mp3 does not make a text file media.
    QTest::newRow("mp3.txt") << "/m/x.mp3.txt" << true << false << false;
    QTest::newRow("wav") << "/m/x.wav" << true << false << false;
    // No dot here: mp3 is the whole file name, not an extension.
    QTest::newRow("bare mp3") << "/m/mp3" << true << false << false;
    QTest::newRow("MP3, tool missing") << "/m/SONG.MP3" << false << false << false;
    QTest::newRow("m4a, tool missing") << "/m/b.m4a" << false << false << false;
    // The scanner takes every kind, whichever tools there are.
    QTest::newRow("m4a, scanner") << "/m/b.m4a" << false << true << true;
    QTest::newRow("Opus, scanner") << "/m/b.OPUS" << false << true << true;
    QTest::newRow("wav, scanner") << "/m/x.wav" << false << true << true;
    QTest::newRow("WavPack, scanner") << "/m/x.wv" << false << true << true;
    QTest::newRow("aif, scanner") << "/m/x.aif" << false << true << true;
    QTest::newRow("txt, scanner") << "/m/x.txt" << true << true << false;
    QTest::newRow("opus, no scanner") << "/m/b.opus" << true << false << false;
}

void TestMediaRules::mediaFiles() {
    QFETCH(QString, path);
    QFETCH(bool, allFound);
    QFETCH(bool, scanner);
    QFETCH(bool, media);
    ToolsFound found;
    // One flag sets all four tools together, so no row shows which tool a given extension depends
    // on.
    found.mp3gain = found.vorbisgain = found.metaflac = found.aacgain = allFound;
    found.scanner = scanner;
    QCOMPARE(isMediaFile(path, found), media);
}

void TestMediaRules::indexFollowsTheList() {
    QStringList list;
    QSet<QString> index;
    QVERIFY(appendNew(list, index, "/m/a.mp3"));
    QVERIFY(appendNew(list, index, "/m/b.mp3"));
    QVERIFY(!appendNew(list, index, "/m/a.mp3"));
    QVERIFY(appendNew(list, index, "/m/A.mp3")); // exact comparison
    QCOMPARE(list, QStringList({"/m/a.mp3", "/m/b.mp3", "/m/A.mp3"}));

    // Emptied elsewhere (the end of a run): the same paths are new again.
    list.clear();
    // The index still holds three paths while the list holds none; unless appendNew notices the
    // mismatch, b.mp3 would be refused as a duplicate.
    QVERIFY(appendNew(list, index, "/m/b.mp3"));
    QCOMPARE(list, QStringList({"/m/b.mp3"}));

    // Narrowed elsewhere (the album pass): what left the list may join again.
    list = QStringList({"/m/x.mp3", "/m/y.ogg"});
    // Needed because the index still holds only b.mp3: after removeLast both sizes would be one,
    // the mismatch would go unnoticed, and x.mp3 would be accepted twice.
    rebuildIndex(list, index);
    list.removeLast();
    QVERIFY(appendNew(list, index, "/m/y.ogg"));
    QVERIFY(!appendNew(list, index, "/m/x.mp3"));

    // Only the size tells staleness in syncIndex; rebuildIndex starts every intake afresh.
    list = QStringList({"/m/p.mp3"});
    // One entry each but different paths, so comparing sizes finds nothing wrong; without the
    // rebuild q.mp3 would be refused though the list lacks it.
    index = QSet<QString>({"/m/q.mp3"});
    rebuildIndex(list, index);
    QVERIFY(appendNew(list, index, "/m/q.mp3"));
}

QTEST_APPLESS_MAIN(TestMediaRules)
#include "tst_mediarules.moc"
