#include "cover/requestpacer.h"
#include "httptestserver.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

class tst_RequestPacer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsInOrderAndApart();
    void clearDropsWhatIsQueuedButKeepsTheTurn();
    void requestsReachTheServerPacedApart();
    void burstWithinItsWindow();
};

void tst_RequestPacer::startsInOrderAndApart() {
    RequestPacer pacer(150);
    QElapsedTimer clock;
    clock.start();
    QList<QPair<int, qint64>> starts;
    for (int i = 0; i < 3; ++i)
        pacer.enqueue([&starts, &clock, i] { starts.append({i, clock.elapsed()}); });
    // Nothing runs from inside enqueue(): the caller may still be setting up.
    QVERIFY(starts.isEmpty());
    QCOMPARE(pacer.pending(), 3);

    QTRY_COMPARE_WITH_TIMEOUT(starts.size(), 3, 5000);
    QCOMPARE(pacer.pending(), 0);
    QCOMPARE(starts[0].first, 0);
    QCOMPARE(starts[1].first, 1);
    QCOMPARE(starts[2].first, 2);
    QVERIFY2(starts[0].second < 120, "the first start does not wait");
    QVERIFY(starts[1].second - starts[0].second >= 150);
    QVERIFY(starts[2].second - starts[1].second >= 150);

    // A start queued long after the last one runs at once; one queued by a start waits.
    QTest::qWait(200);
    const qint64 queuedAt = clock.elapsed();
    pacer.enqueue([&] {
        starts.append({3, clock.elapsed()});
        pacer.enqueue([&] { starts.append({4, clock.elapsed()}); });
    });
    QTRY_COMPARE_WITH_TIMEOUT(starts.size(), 5, 5000);
    QVERIFY(starts[3].second - queuedAt < 120);
    QVERIFY(starts[4].second - starts[3].second >= 150);
}

void tst_RequestPacer::clearDropsWhatIsQueuedButKeepsTheTurn() {
    RequestPacer pacer(200);
    QElapsedTimer clock;
    clock.start();
    QList<qint64> starts;
    for (int i = 0; i < 3; ++i)
        pacer.enqueue([&] { starts.append(clock.elapsed()); });
    QTRY_COMPARE_WITH_TIMEOUT(starts.size(), 1, 2000);
    pacer.clear();
    QCOMPARE(pacer.pending(), 0);
    QTest::qWait(300);
    QCOMPARE(starts.size(), 1);

    // 300 ms have gone by: the next start is due at once. The one after it waits again.
    pacer.enqueue([&] { starts.append(clock.elapsed()); });
    pacer.enqueue([&] { starts.append(clock.elapsed()); });
    QTRY_COMPARE_WITH_TIMEOUT(starts.size(), 3, 3000);
    QVERIFY(starts[1] - starts[0] >= 200);
    QVERIFY(starts[2] - starts[1] >= 200);

    pacer.enqueue([&] { starts.append(clock.elapsed()); });
    pacer.clear();
    QTest::qWait(300);
    QCOMPARE(starts.size(), 3);
}

void tst_RequestPacer::requestsReachTheServerPacedApart() {
    HttpTestServer server;
    QVERIFY(server.listenTls());
    TrustLoopbackCertificate trust;
    server.serve("/ws/2/release/", "{}");

    RequestPacer pacer(400);
    QNetworkAccessManager manager;
    int finished = 0;
    for (int i = 0; i < 3; ++i) {
        pacer.enqueue([&, i] {
            QNetworkReply* reply = manager.get(
                QNetworkRequest(QUrl(server.url("/ws/2/release/?query=" + QByteArray::number(i)))));
            connect(reply, &QNetworkReply::finished, reply, [&finished, reply] {
                finished += reply->error() == QNetworkReply::NoError;
                reply->deleteLater();
            });
        });
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished, 3, 10000);
    QCOMPARE(server.requests(),
             (QList<QByteArray>{"/ws/2/release/?query=0", "/ws/2/release/?query=1",
                                "/ws/2/release/?query=2"}));
    const QList<qint64> arrivals = server.arrivalTimes();
    // The starts are the interval apart; on arrival a later request may have had a quicker
    // handshake than the one before it, so allow a little jitter.
    QVERIFY2(arrivals[1] - arrivals[0] >= 350,
             qPrintable(QString::number(arrivals[1] - arrivals[0])));
    QVERIFY2(arrivals[2] - arrivals[1] >= 350,
             qPrintable(QString::number(arrivals[2] - arrivals[1])));
}

// Deezer's kind of limit: a number of requests within a window. The first ones go at once,
// the next one only when the oldest of the window has left it.
void tst_RequestPacer::burstWithinItsWindow() {
    RequestPacer pacer(3, 300);
    QElapsedTimer clock;
    clock.start();
    QList<qint64> starts;
    for (int i = 0; i < 5; ++i)
        pacer.enqueue([&] { starts.append(clock.elapsed()); });
    QTRY_COMPARE_WITH_TIMEOUT(starts.size(), 5, 3000);
    QVERIFY2(starts[2] < 120, qPrintable(QString::number(starts[2])));
    QVERIFY2(starts[3] - starts[0] >= 300, qPrintable(QString::number(starts[3] - starts[0])));
    QVERIFY2(starts[4] - starts[1] >= 300, qPrintable(QString::number(starts[4] - starts[1])));
    // No window holds more than three starts.
    for (int i = 3; i < starts.size(); ++i)
        QVERIFY(starts[i] - starts[i - 3] >= 300);
}

QTEST_GUILESS_MAIN(tst_RequestPacer)
#include "tst_requestpacer.moc"
