/*
 * Runs a small HTTP or HTTPS server on the loopback with canned answers keyed by request target,
 * and makes the throwaway certificate that TLS needs. The bytes of a connection gather in buffers
 * until the request head is complete; the request is then recorded and looked up, and answer()
 * replies, or the socket is parked in heldAnswers until release(). A connection serves one
 * request, and sending remembers the target of its reply so that the disconnect can emit
 * answerSent. listenTls() replaces the server object, so port() and url() are to be read after it.
 */
#include "httptestserver.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QPointer>
#include <QProcess>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        // Clients go by the number, so a status not listed above works with this filler word.
        return "Status";
    }
}

} // namespace

HttpTestServer::HttpTestServer(QObject* parent)
    : QObject(parent) {
    // Traffic of the tests stays on the loopback, whatever the environment says about proxies.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    server = new QTcpServer(this);
    connect(server, &QTcpServer::newConnection, this, &HttpTestServer::onNewConnection);
    clock.start();
}

HttpTestServer::~HttpTestServer() = default;

bool HttpTestServer::listen() {
    // Port 0 lets the system pick a free port, so test programs running side by side do not
    // collide; port() tells which one it was.
    return server->listen(QHostAddress::LocalHost, 0);
}

bool HttpTestServer::listenTls() {
    const LoopbackTls& credentials = loopbackTls();
    // On this failure the plain server made in the constructor stays in place, not listening.
    if (credentials.certificate.isNull() || credentials.key.isNull() || !QSslSocket::supportsSsl())
        return false;
    // Deleting the plain server also drops its signal connection, so onNewConnection is driven by
    // the TLS server alone.
    delete server;
    auto* sslServer = new QSslServer(this);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(credentials.certificate);
    configuration.setPrivateKey(credentials.key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    sslServer->setSslConfiguration(configuration);
    // A TLS connection is handed out once its handshake is done, which is after newConnection.
    connect(sslServer, &QTcpServer::pendingConnectionAvailable, this,
            &HttpTestServer::onNewConnection);
    server = sslServer;
    tls = true;
    return server->listen(QHostAddress::LocalHost, 0);
}

quint16 HttpTestServer::port() const {
    return server->serverPort();
}

QString HttpTestServer::host() const {
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

QString HttpTestServer::url(const QByteArray& target) const {
    return (tls ? QStringLiteral("https://") : QStringLiteral("http://")) + host() +
           QString::fromLatin1(target);
}

void HttpTestServer::serve(const QByteArray& target, const Answer& answer) {
    answers.insert(target, answer);
}

void HttpTestServer::serve(const QByteArray& target, const QByteArray& body, int status) {
    Answer a;
    a.status = status;
    a.body = body;
    serve(target, a);
}

HttpTestServer::Answer HttpTestServer::closeAtOnce() {
    Answer a;
    a.kind = Answer::CloseAtOnce;
    return a;
}

HttpTestServer::Answer HttpTestServer::never() {
    Answer a;
    a.kind = Answer::Never;
    return a;
}

HttpTestServer::Answer HttpTestServer::heldBack(Answer answer) {
    answer.held = true;
    return answer;
}

int HttpTestServer::release(const QByteArray& target) {
    int released = 0;
    // takeAt() moves the next entry to index i, so i advances only past entries that stay.
    // Requests for the same target are thus released in the order they came.
    for (qsizetype i = 0; i < heldAnswers.size();) {
        if (heldAnswers[i].target != target) {
            ++i;
            continue;
        }
        const Held held = heldAnswers.takeAt(i);
        ++released;
        // A client that gave up while it was held gets no reply, but it is counted and answerSent
        // is emitted, so a test waiting for that signal goes on.
        if (held.socket && held.socket->state() == QAbstractSocket::ConnectedState)
            answer(held.socket, held.answer, held.target);
        else
            Q_EMIT answerSent(held.target);
    }
    return released;
}

void HttpTestServer::onNewConnection() {
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            buffers.remove(socket);
            // Only a socket that was given a reply is in sending; the end of any other connection
            // emits nothing here.
            const auto answered = sending.find(socket);
            if (answered != sending.end()) {
                const QByteArray target = answered.value();
                sending.erase(answered);
                Q_EMIT answerSent(target);
            }
            socket->deleteLater();
        });
        // A TLS client may have sent its request together with the end of the handshake.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void HttpTestServer::onReadyRead(QTcpSocket* socket) {
    // The buffer is removed once the request is parsed, so later bytes on the same connection are
    // ignored instead of starting a second request.
    if (!buffers.contains(socket))
        return;
    QByteArray& buffer = buffers[socket];
    buffer += socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    // A head may arrive in pieces; what has come so far stays in buffers until a later readyRead
    // completes it.
    if (headEnd < 0)
        return;
    // "GET /target HTTP/1.1": only GET without a body is ever sent here.
    const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
    const QByteArray target = requestLine.value(1);
    const qsizetype lineEnd = buffer.indexOf("\r\n") + 2;
    const QByteArray head = buffer.mid(lineEnd, headEnd - lineEnd);
    // This destroys what buffer refers to, so target and head are copied out before it and buffer
    // must not be used below.
    buffers.remove(socket);
    received.append(target);
    arrivals.append(clock.elapsed());
    heads.append(head);
    // The request is already recorded here and its answer not yet looked up, so a directly
    // connected slot can read the record and still call serve() for this request.
    Q_EMIT requestReceived(target);

    Answer chosen;
    // The full target wins over the path alone: /images?q=a takes an answer served for exactly
    // that, then one served for /images, and otherwise the 404.
    if (answers.contains(target)) {
        chosen = answers.value(target);
    } else if (answers.contains(target.left(target.indexOf('?')))) {
        chosen = answers.value(target.left(target.indexOf('?')));
    } else {
        chosen.status = 404;
        chosen.body = "<html>nothing here</html>";
    }

    if (chosen.held) {
        heldAnswers.append({target, socket, chosen});
    } else {
        answer(socket, chosen, target);
    }
}

void HttpTestServer::answer(QTcpSocket* socket, const Answer& a, const QByteArray& target) {
    switch (a.kind) {
    case Answer::Never:
        return;
    case Answer::CloseAtOnce:
        socket->abort();
        return;
    case Answer::Normal:
        break;
    }
    QByteArray response = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' +
                          reasonPhrase(a.status) + "\r\nConnection: close\r\n";
    // With -1 the true body size is announced. Zero or more is sent as given, so a test can
    // promise 500 bytes and deliver 100. Below -1 no length is sent, and the body ends where the
    // connection closes.
    if (a.contentLength == -1)
        response += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
    else if (a.contentLength >= 0)
        response += "Content-Length: " + QByteArray::number(a.contentLength) + "\r\n";
    for (const auto& header : a.headers)
        response += header.first + ": " + header.second + "\r\n";
    response += "\r\n" + a.body;
    // Entered before the close, because the disconnected handler looks here for the target to
    // report.
    sending.insert(socket, target);
    socket->write(response);
    // Closed once everything is written: the disconnect tells that the answer went out.
    socket->disconnectFromHost();
}

const LoopbackTls& loopbackTls() {
    // The static makes openssl run once per process, at the first call. A failed result is kept
    // too, so later calls return the same null key and certificate without another try.
    static const LoopbackTls made = [] {
        LoopbackTls result;
        // The folder is deleted when the lambda returns, so both files are read into memory before
        // that.
        QTemporaryDir dir;
        if (!dir.isValid())
            return result;
        const QString keyFile = dir.filePath(QStringLiteral("key.pem"));
        const QString certificateFile = dir.filePath(QStringLiteral("certificate.pem"));
        QProcess openssl;
        // openssl chats on stderr even when all goes well; its words are shown on failure only.
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                       "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                       "subjectAltName=IP:127.0.0.1", "-keyout", keyFile, "-out", certificateFile});
        if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
            openssl.exitCode() != 0) {
            qWarning("openssl made no certificate: %s", openssl.readAll().constData());
            return result;
        }
        QFile key(keyFile);
        QFile certificate(certificateFile);
        if (!key.open(QIODevice::ReadOnly) || !certificate.open(QIODevice::ReadOnly))
            return result;
        // The algorithm has to match the ec key requested from openssl above, or the key would be
        // null and listenTls() would return false.
        result.key = QSslKey(key.readAll(), QSsl::Ec, QSsl::Pem);
        result.certificate = QSslCertificate(certificate.readAll(), QSsl::Pem);
        return result;
    }();
    return made;
}

TrustLoopbackCertificate::TrustLoopbackCertificate()
    : previous(QSslConfiguration::defaultConfiguration()) {
    QSslConfiguration trusting = previous;
    trusting.addCaCertificate(loopbackTls().certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
}

// Nested objects must go in reverse order of creation, as locals do, since each puts back the
// configuration it found.
TrustLoopbackCertificate::~TrustLoopbackCertificate() {
    QSslConfiguration::setDefaultConfiguration(previous);
}

quint16 unusedLoopbackPort() {
    QTcpServer probe;
    // The system picks a free port, and closing the probe gives it up again, so a connection there
    // is refused as long as no other program takes it.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
