#include "cover/requestpacer.h"
#include "httptestserver.h"
#include "testclock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

class tst_RequestPacer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsOnTheirTurn_data();
    void startsOnTheirTurn();
    void startsFromTheEventLoop();
    void clearDropsWhatIsQueuedButKeepsTheTurn();
    void requestsReachTheServerPacedApart();
};

void tst_RequestPacer::startsOnTheirTurn_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("windowMs");
    QTest::addColumn<int>("queued");
    QTest::addColumn<QList<qint64>>("startedAt");
    QTest::newRow("one per interval") << 1 << 150 << 3 << QList<qint64>{0, 150, 300};
    // Deezer's kind of limit: the first ones go at once, the next one only when the oldest of
    // the window has left it, so that no window holds more than count starts.
    QTest::newRow("three within a window")
        << 3 << 300 << 7 << QList<qint64>{0, 0, 0, 300, 300, 300, 600};
    QTest::newRow("no window") << 1 << 0 << 3 << QList<qint64>{0, 0, 0};
}

// Each start runs at the first time its turn allows, in the order queued, and not a
// millisecond before.
void tst_RequestPacer::startsOnTheirTurn() {
    QFETCH(int, count);
    QFETCH(int, windowMs);
    QFETCH(int, queued);
    QFETCH(QList<qint64>, startedAt);
    TestClock clock;
    RequestPacer pacer(count, windowMs, &clock);
    QCOMPARE(pacer.count(), count);
    QCOMPARE(pacer.interval(), windowMs);
    QList<int> order;
    QList<qint64> times;
    for (int i = 0; i < queued; ++i) {
        pacer.enqueue([&, i] {
            order << i;
            times << clock.now();
        });
    }
    const auto startsBy = [&startedAt](qint64 time) {
        return int(std::count_if(startedAt.begin(), startedAt.end(),
                                 [time](qint64 t) { return t <= time; }));
    };
    QList<qint64> turns = startedAt;
    turns.erase(std::unique(turns.begin(), turns.end()), turns.end());
    for (const qint64 turn : std::as_const(turns)) {
        // Just short of a turn nothing more has started; at the turn everything due has.
        clock.advanceTo(turn - 1);
        QCOMPARE(times.size(), startsBy(turn - 1));
        clock.advanceTo(turn);
        QCOMPARE(times.size(), startsBy(turn));
    }
    QCOMPARE(times, startedAt);
    QCOMPARE(pacer.pending(), 0);
    QCOMPARE(clock.running(), 0);
    QList<int> inOrder;
    for (int i = 0; i < queued; ++i)
        inOrder << i;
    QCOMPARE(order, inOrder);
}

void tst_RequestPacer::startsFromTheEventLoop() {
    TestClock clock;
    RequestPacer pacer(150, nullptr);
    RequestPacer paced(1, 150, &clock);
    QList<qint64> starts;
    paced.enqueue([&] {
        starts << clock.now();
        // One queued by a start waits for its turn.
        paced.enqueue([&] { starts << clock.now(); });
    });
    // Nothing runs from inside enqueue(): the caller may still be setting up. The first start
    // is due at once and comes from the event loop, with the clock standing still.
    QVERIFY(starts.isEmpty());
    QCOMPARE(paced.pending(), 1);
    QVERIFY(handleEventsUntil([&] { return starts.size() == 1; }));
    QCOMPARE(starts.size(), 1);
    QCOMPARE(starts, QList<qint64>{0});
    QCOMPARE(clock.nextDue(), 150);

    // A start queued long after the last one is due at once again.
    clock.advanceTo(1000);
    QCOMPARE(starts, (QList<qint64>{0, 150}));
    paced.enqueue([&] { starts << clock.now(); });
    QCOMPARE(starts.size(), 2);
    QVERIFY(handleEventsUntil([&] { return starts.size() == 3; }));
    QCOMPARE(starts.size(), 3);
    QCOMPARE(starts.last(), 1000);

    // The machine's clock is the one taken when none is given.
    bool ran = false;
    pacer.enqueue([&] { ran = true; });
    QVERIFY(!ran);
    QVERIFY(handleEventsUntil([&] { return ran; }));
}

void tst_RequestPacer::clearDropsWhatIsQueuedButKeepsTheTurn() {
    TestClock clock;
    RequestPacer pacer(1, 200, &clock);
    QList<qint64> starts;
    const auto record = [&] { starts << clock.now(); };
    for (int i = 0; i < 3; ++i)
        pacer.enqueue(record);
    clock.advanceTo(0);
    QCOMPARE(starts, QList<qint64>{0});
    pacer.clear();
    QCOMPARE(pacer.pending(), 0);
    QCOMPARE(clock.running(), 0);
    clock.advanceTo(100);
    QCOMPARE(starts.size(), 1);

    // The start at 0 still holds the turn: one queued at 100 waits until 200.
    pacer.enqueue(record);
    pacer.enqueue(record);
    QCOMPARE(clock.nextDue(), 200);
    clock.advanceTo(1000);
    QCOMPARE(starts, (QList<qint64>{0, 200, 400}));

    pacer.enqueue(record);
    pacer.clear();
    QCOMPARE(clock.running(), 0);
    clock.advance(1000);
    QCOMPARE(starts.size(), 3);
}

// The starts of real requests reach a server in their order, each at its turn.
void tst_RequestPacer::requestsReachTheServerPacedApart() {
    HttpTestServer server;
    QVERIFY(server.listenTls());
    TrustLoopbackCertificate trust;
    server.serve("/ws/2/release/", "{}");
    TestClock clock;
    QList<qint64> arrivals;
    connect(&server, &HttpTestServer::requestReceived, this,
            [&](const QByteArray&) { arrivals << clock.now(); });

    RequestPacer pacer(1, 400, &clock);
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
    // The clock moves on only once the request before has arrived, so that each request is
    // stamped with the time of its start.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(handleEventsUntil([&] { return server.requests().size() == i + 1; }));
        QCOMPARE(server.requests().size(), i + 1);
        clock.advanceToNext();
    }
    QVERIFY(handleEventsUntil([&] { return finished == 3; }));
    QCOMPARE(finished, 3);
    QCOMPARE(server.requests(),
             (QList<QByteArray>{"/ws/2/release/?query=0", "/ws/2/release/?query=1",
                                "/ws/2/release/?query=2"}));
    QCOMPARE(arrivals, (QList<qint64>{0, 400, 800}));
}

QTEST_GUILESS_MAIN(tst_RequestPacer)
#include "tst_requestpacer.moc"
