/*
 * Answers HTTP requests on loopback from a path table. The constructor listens on a free port, and
 * serve() gives each accepted socket handlers that collect its bytes, reply once the headers end,
 * and close the socket.
 */
#include "support/LoopbackHttpServer.h"

#include <QTcpSocket>

namespace testing {

LoopbackHttpServer::LoopbackHttpServer(QObject *parent)
    : QTcpServer(parent)
{
    // Port 0 lets the system choose a free port, which url() reads back through serverPort().
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, &LoopbackHttpServer::serve);
}

QUrl LoopbackHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path));
}

void LoopbackHttpServer::serve()
{
    while (QTcpSocket *socket = nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            QByteArray &buffer = m_buffers[socket];
            buffer += socket->readAll();
            if (!buffer.contains("\r\n\r\n") || m_silent)
                return;
            // For "GET /a.bin HTTP/1.1" the path is "/a.bin". A request line with no space yields
            // an empty path, which is recorded and answered with 404 unless it is mapped.
            const QList<QByteArray> first = buffer.left(buffer.indexOf("\r\n")).split(' ');
            const QString path = first.size() > 1 ? QString::fromLatin1(first.at(1)) : QString();
            m_requested << path;
            QByteArray response;
            if (const auto it = m_bodies.constFind(path); it != m_bodies.cend()) {
                response = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                    + QByteArray::number(it->size()) + "\r\nConnection: close\r\n\r\n" + *it;
            } else {
                response = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            }
            socket->write(response);
            socket->disconnectFromHost();
        });
    }
}

} // namespace testing
