/*
 * Checks a run that has not been started, and the two static helpers that turn a path into a bare
 * name and seconds into a clock text. Qt Test calls each helper's test once for every row of its
 * _data table.
 */
#include "run/runclock.h"
#include "run/sonvelrun.h"

#include <QtTest>

class TestRunClock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void freshRun();
    void bareName_data();
    void bareName();
    void elapsedText_data();
    void elapsedText();
};

void TestRunClock::freshRun() {
    SonvelRun run;
    QCOMPARE(run.phase(), SonvelRun::Phase::Idle);
    QVERIFY(!run.isRunning());
    QVERIFY(run.acceptsDrops());
    QCOMPARE(run.elapsedMs(), 0);
    // Stop before any run changes nothing and tells nothing.
    QSignalSpy ended(&run, &SonvelRun::ended);
    // The spy is connected before this call, so a signal sent directly from stop() would be
    // counted.
    run.stop();
    QCOMPARE(ended.count(), 0);
    QCOMPARE(run.phase(), SonvelRun::Phase::Idle);
}

void TestRunClock::bareName_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("expected");
    QTest::newRow("inner dots") << "/music/Song.Name.mp3"
                                << "Song.Name";
    QTest::newRow("no dot") << "/music/README"
                            << "README";
    // The last dot is the first character, so cutting there leaves nothing.
    QTest::newRow("only leading dot") << "/music/.hidden"
                                      << "";
    // The only dot is in the folder, so the cut must look at the file name alone.
    QTest::newRow("dot in folder only") << "/mu.sic/track"
                                        << "track";
    QTest::newRow("no folder") << "a.mp3"
                               << "a";
    QTest::newRow("empty") << ""
                           << "";
}

void TestRunClock::bareName() {
    QFETCH(QString, entry);
    QFETCH(QString, expected);
    QCOMPARE(RunClock::bareName(entry), expected);
}

void TestRunClock::elapsedText_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("expected");
    QTest::newRow("start") << qint64(0) << "00:00:00";
    QTest::newRow("59 s") << qint64(59) << "00:00:59";
    QTest::newRow("3661 s") << qint64(3661) << "01:01:01";
    // 360000 / 3600 = 100: hours neither wrap at 24 nor stop at two digits.
    QTest::newRow("100 h") << qint64(360000) << "100:00:00";
    QTest::newRow("clock set back") << qint64(-5) << "00:00:-5";
    // C++ division truncates toward zero: -65 / 60 = -1 and -65 % 60 = -5, while -65 / 3600 = 0.
    QTest::newRow("clock set back a minute") << qint64(-65) << "00:-1:-5";
}

void TestRunClock::elapsedText() {
    QFETCH(qint64, seconds);
    QFETCH(QString, expected);
    QCOMPARE(RunClock::elapsedText(seconds), expected);
}

QTEST_GUILESS_MAIN(TestRunClock)
#include "tst_engine_runclock.moc"
