#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

namespace testing {

/// A tiny HTTP server on 127.0.0.1 that answers GET requests from a map of
/// paths to bodies (404 for anything else) and records what was asked.
class LoopbackHttpServer : public QTcpServer
{
    Q_OBJECT

public:
    explicit LoopbackHttpServer(QObject *parent = nullptr);

    void setBody(const QString &path, const QByteArray &body) { m_bodies.insert(path, body); }
    void removeBody(const QString &path) { m_bodies.remove(path); }
    /// Accept connections but never answer (time-out tests).
    void setSilent(bool silent) { m_silent = silent; }

    QUrl url(const QString &path) const;
    QStringList requestedPaths() const { return m_requested; }

private:
    void serve();

    QMap<QString, QByteArray> m_bodies;
    QStringList m_requested;
    QHash<QObject *, QByteArray> m_buffers;
    bool m_silent = false;
};

} // namespace testing
