#include "httptestserver.h"
#include "testclock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

namespace {

struct Got {
    // These defaults remain when the wait in get() gives up, so a timeout matches neither result
    // the test expects.
    QNetworkReply::NetworkError error = QNetworkReply::UnknownNetworkError;
    int status = 0;
    QByteArray body;
};

/// One GET with a manager of its own, so that no connection or TLS session is reused.
Got get(const QString& url) {
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(url)));
    Got got;
    if (handleEventsUntil([reply] { return reply->isFinished(); })) {
        got.error = reply->error();
        got.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        got.body = reply->readAll();
    }
    delete reply;
    return got;
}

} // namespace

class tst_HttpsLoopback : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void trustedOnlyWithTheHelper();
};

void tst_HttpsLoopback::trustedOnlyWithTheHelper() {
    HttpTestServer server;
    QVERIFY(server.listenTls());
    QVERIFY(server.url("/a").startsWith("https://127.0.0.1:"));
    server.serve("/a", "secret cover");

    const Got untrusted = get(server.url("/a"));
    QCOMPARE(untrusted.error, QNetworkReply::SslHandshakeFailedError);
    QVERIFY(server.requests().isEmpty());

    {
        TrustLoopbackCertificate trust;
        // The query must reach the list below still escaped, while the answer is found by the path
        // /a alone.
        const Got trusted = get(server.url("/a?x=%C3%84"));
        QCOMPARE(trusted.error, QNetworkReply::NoError);
        QCOMPARE(trusted.status, 200);
        QCOMPARE(trusted.body, QByteArray("secret cover"));
        QCOMPARE(server.requests(), QList<QByteArray>{"/a?x=%C3%84"});
        QCOMPARE(server.arrivalTimes().size(), 1);
    }

    // The trust ends with the helper: the process is back to the system's certificates.
    QCOMPARE(get(server.url("/a")).error, QNetworkReply::SslHandshakeFailedError);
    QCOMPARE(server.requests().size(), 1);
}

QTEST_GUILESS_MAIN(tst_HttpsLoopback)
#include "tst_httpsloopback.moc"
