#pragma once

#include "support/LoopbackHttpServer.h"

#include <QSslCertificate>

namespace testing {

/// The loopback server behind TLS, with a certificate of its own for
/// 127.0.0.1. trustInThisProcess() makes the program's downloads accept it.
class LoopbackHttpsServer : public LoopbackHttpServer
{
    Q_OBJECT

public:
    explicit LoopbackHttpsServer(QObject *parent = nullptr);

    /// "https://127.0.0.1:<port><path>".
    QUrl httpsUrl(const QString &path) const;

    /// Adds the server's certificate to the process's trusted authorities.
    static void trustInThisProcess();
    static QSslCertificate certificate();

protected:
    void incomingConnection(qintptr descriptor) override;
};

} // namespace testing
