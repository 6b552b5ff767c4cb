#include "httptestserver.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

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
    case 500:
        return "Internal Server Error";
    default:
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
}

HttpTestServer::~HttpTestServer() = default;

bool HttpTestServer::listen() {
    return server->listen(QHostAddress::LocalHost, 0);
}

quint16 HttpTestServer::port() const {
    return server->serverPort();
}

QString HttpTestServer::host() const {
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

QString HttpTestServer::url(const QByteArray& target) const {
    return QStringLiteral("http://") + host() + QString::fromLatin1(target);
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

void HttpTestServer::onNewConnection() {
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void HttpTestServer::onReadyRead(QTcpSocket* socket) {
    if (!buffers.contains(socket))
        return;
    QByteArray& buffer = buffers[socket];
    buffer += socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    // "GET /target HTTP/1.1": only GET without a body is ever sent here.
    const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
    const QByteArray target = requestLine.value(1);
    buffers.remove(socket);
    received.append(target);
    Q_EMIT requestReceived(target);

    Answer chosen;
    if (answers.contains(target)) {
        chosen = answers.value(target);
    } else if (answers.contains(target.left(target.indexOf('?')))) {
        chosen = answers.value(target.left(target.indexOf('?')));
    } else {
        chosen.status = 404;
        chosen.body = "<html>nothing here</html>";
    }

    if (chosen.delayMs > 0) {
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(chosen.delayMs, this, [this, guarded, chosen] {
            if (guarded && guarded->state() == QAbstractSocket::ConnectedState)
                answer(guarded, chosen);
        });
    } else {
        answer(socket, chosen);
    }
}

void HttpTestServer::answer(QTcpSocket* socket, const Answer& a) {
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
    if (a.contentLength == -1)
        response += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
    else if (a.contentLength >= 0)
        response += "Content-Length: " + QByteArray::number(a.contentLength) + "\r\n";
    for (const auto& header : a.headers)
        response += header.first + ": " + header.second + "\r\n";
    response += "\r\n" + a.body;
    socket->write(response);
    socket->disconnectFromHost();
}

quint16 unusedLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
