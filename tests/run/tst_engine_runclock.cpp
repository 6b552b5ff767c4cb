#include "run/core.h"

#include <QtTest>

class TestCore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void freshCore();
    void bareName_data();
    void bareName();
    void elapsedText_data();
    void elapsedText();
    void timeUpdateStringMeasuresFromRunStart();
    void resetKeepsCancelAndFile();
};

void TestCore::freshCore() {
    Core core;
    QVERIFY(core.dropsAllowed);
    QVERIFY(!core.cancelRequested);
    QVERIFY(core.fileList.isEmpty());
    QCOMPARE(core.currentIndex, 0);
    QVERIFY(core.runStartTime.isNull());
    QVERIFY(!core.installDate.isValid());
}

void TestCore::bareName_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");
    QTest::newRow("inner dots") << "/music/Song.Name.mp3" << 0 << "Song.Name";
    QTest::newRow("no dot") << "/music/README" << 0 << "README";
    QTest::newRow("only leading dot") << "/music/.hidden" << 0 << "";
    QTest::newRow("dot in folder only") << "/mu.sic/track" << 0 << "track";
    QTest::newRow("index equal to size") << "/music/a.mp3" << 1 << "";
    QTest::newRow("negative index") << "/music/a.mp3" << -1 << "";
}

void TestCore::bareName() {
    QFETCH(QString, entry);
    QFETCH(int, index);
    QFETCH(QString, expected);
    Core core;
    core.fileList << entry;
    QCOMPARE(core.FilenameWithoutPath(index), expected);
}

void TestCore::elapsedText_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("expected");
    QTest::newRow("start") << qint64(0) << "00:00:00";
    QTest::newRow("59 s") << qint64(59) << "00:00:59";
    QTest::newRow("3661 s") << qint64(3661) << "01:01:01";
    QTest::newRow("100 h") << qint64(360000) << "100:00:00";
    QTest::newRow("clock set back") << qint64(-5) << "00:00:-5";
    QTest::newRow("clock set back a minute") << qint64(-65) << "00:-1:-5";
}

void TestCore::elapsedText() {
    QFETCH(qint64, seconds);
    QFETCH(QString, expected);
    QCOMPARE(CoreRules::elapsedText(seconds), expected);
}

void TestCore::timeUpdateStringMeasuresFromRunStart() {
    Core core;
    core.runStartTime = QDateTime::currentDateTime().addSecs(-3661);
    // A second may tick over between the two readings of the clock.
    const QString text = core.TimeUpdateString();
    QVERIFY2(text == "01:01:01" || text == "01:01:02", qPrintable(text));
}

void TestCore::resetKeepsCancelAndFile() {
    Core core;
    core.fileList << "/a.mp3"
                  << "/b.mp3";
    core.currentIndex = 2;
    core.errorCount = 1;
    core.skippedCount = 1;
    core.dropsAllowed = false;
    core.cancelRequested = true;
    core.currentFile = "/b.mp3";
    core.resetVariables();
    QVERIFY(core.fileList.isEmpty());
    QCOMPARE(core.currentIndex, 0);
    QCOMPARE(core.errorCount, 0);
    QCOMPARE(core.skippedCount, 0);
    QVERIFY(core.dropsAllowed);
    QVERIFY(core.cancelRequested);
    QCOMPARE(core.currentFile, QString("/b.mp3"));
}

QTEST_GUILESS_MAIN(TestCore)
#include "tst_engine_core.moc"
