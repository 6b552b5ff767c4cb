#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

class QTcpServer;
class QTcpSocket;

/// A throwaway HTTP/1.0-style server on 127.0.0.1 (a free port) that serves canned answers by
/// request target. Every answer closes its connection. Targets without an answer get a 404.
/// With listenTls() it speaks HTTPS with the loopback certificate (see TrustLoopbackCertificate).
class HttpTestServer : public QObject {
    Q_OBJECT
public:
    struct Answer {
        enum Kind {
            Normal,      ///< status line, headers and body
            Never,       ///< read the request and keep the connection open, silent
            CloseAtOnce, ///< drop the connection without a byte
        };
        Kind kind = Normal;
        int status = 200;
        QByteArray body;
        /// -1: the body's size; -2: no Content-Length header (the close ends the body);
        /// anything else is sent as it stands.
        qint64 contentLength = -1;
        /// Kept back until release() lets it go, so that a test knows the request is pending
        /// for as long as it likes: an answer that comes late, on any machine.
        bool held = false;
        QList<QPair<QByteArray, QByteArray>> headers;
    };

    explicit HttpTestServer(QObject* parent = nullptr);
    ~HttpTestServer() override;

    /// Listens on 127.0.0.1 with a port the system picks.
    bool listen();
    /// Like listen(), but every connection is TLS with loopbackTlsCertificate(); false when no
    /// certificate could be made or TLS is not available.
    bool listenTls();
    bool isTls() const { return tls; }
    quint16 port() const;
    /// "127.0.0.1:<port>", the form the cover hosts take.
    QString host() const;
    /// "http://127.0.0.1:<port>" (https after listenTls()) followed by target.
    QString url(const QByteArray& target) const;

    /// Answers the exact request target (path and query as sent); a target with a query also
    /// finds an answer set for its path alone.
    void serve(const QByteArray& target, const Answer& answer);
    void serve(const QByteArray& target, const QByteArray& body, int status = 200);

    /// Request targets in the order the requests came in.
    QList<QByteArray> requests() const { return received; }
    /// When each of requests() came in, in milliseconds of the machine's clock since the server
    /// was made: a record, too uneven from machine to machine to check a pace against.
    QList<qint64> arrivalTimes() const { return arrivals; }
    /// The header lines of each of requests() ("User-Agent: ..."), as they came.
    QList<QByteArray> requestHeaders() const { return heads; }
    int count(const QByteArray& target) const { return received.count(target); }
    void clearRequests() {
        received.clear();
        arrivals.clear();
        heads.clear();
    }

    static Answer closeAtOnce();
    static Answer never();
    /// answer, held until released.
    static Answer heldBack(Answer answer);

    /// Sends the held answers of the requests for target that came so far, in their order;
    /// answerSent() follows for each. Returns how many there were.
    int release(const QByteArray& target);
    /// Requests whose answer is held now.
    int holding() const { return int(heldAnswers.size()); }

Q_SIGNALS:
    void requestReceived(QByteArray target);
    /// The answer to a request for target has gone out whole and its connection is closed, or
    /// the client had closed the connection before it could go.
    void answerSent(QByteArray target);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Answer& answer, const QByteArray& target);

    struct Held {
        QByteArray target;
        QPointer<QTcpSocket> socket;
        Answer answer;
    };

    QTcpServer* server = nullptr;
    bool tls = false;
    QElapsedTimer clock;
    QHash<QByteArray, Answer> answers;
    QHash<QTcpSocket*, QByteArray> buffers;
    QList<Held> heldAnswers;
    /// Connections with an answer on its way, and the target it answers.
    QHash<QTcpSocket*, QByteArray> sending;
    QList<QByteArray> received;
    QList<qint64> arrivals;
    QList<QByteArray> heads;
};

/// A key and a self-signed certificate for IP 127.0.0.1 (subjectAltName), made once per test
/// process with the openssl command line; both null when that failed.
struct LoopbackTls {
    QSslCertificate certificate;
    QSslKey key;
};
const LoopbackTls& loopbackTls();

/// While it lives, this test process trusts the loopback certificate on top of the system's
/// certificates (the default TLS configuration gets it as one more CA); the old default comes
/// back when it goes. The program never does this: it trusts the system's certificates only.
class TrustLoopbackCertificate {
public:
    TrustLoopbackCertificate();
    ~TrustLoopbackCertificate();
    TrustLoopbackCertificate(const TrustLoopbackCertificate&) = delete;
    TrustLoopbackCertificate& operator=(const TrustLoopbackCertificate&) = delete;

private:
    QSslConfiguration previous;
};

/// A closed port on 127.0.0.1: connecting to it is refused.
quint16 unusedLoopbackPort();
