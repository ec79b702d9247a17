#pragma once

#include "app/EditionSettings.h"
#include "data/Connection.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace app {

/// The connection columns of the edition's settings row, as the start-up
/// hands them to the connection step (gaps already filled from the default
/// row, the passwords already unscrambled).
struct ConnectionChoice {
    QString dbServer;
    QString dbServerInternal;
    QString dbServerExternal;
    QString officeNetworkPrefix;  ///< empty: always dbServer
    int dbPort = 3306;
    QString dbName;
    QString dbUser;
    QString dbPassword;
    bool debug = false;           ///< first argument "DEBUG" (lDebug)
    QString debugDbServer;        ///< empty: the edition has no debug connection
    QString debugDbUser;
    QString debugDbPassword;
    bool demoDatabase = false;
    QString fallbackDbServer;     ///< FallbackDbServer
    QString socket;               ///< DbSocket: a local socket for host "localhost" (private servers)
    /// The local adapter's IP address; unset: read from the machine.
    std::optional<QString> adapterAddress;
    /// The two ports of the failover rule; tests point them at local servers.
    int securePort = 443;
    int standardPort = 3306;

    /// The choice of an edition's row as loadEditionSettings() gives it, with
    /// the [general] fallback server and the debug flag lDebug.
    static ConnectionChoice from(const EditionSettings &row, const EditionGeneral &general, bool debug);
};

/// Where the first attempt goes, and whether the main window turns red.
struct ChosenConnection {
    data::ConnectionParams params;
    bool redWindow = false;
};

/// How the connection step ended.
struct ConnectionOutcome {
    bool open = false;
    /// The failure was reported: the main window's caption becomes "exit",
    /// the session set-up is skipped and the first activation ends the program.
    bool aborted = false;
    bool redWindow = false;
    QString statusText;   ///< for the login form's cxLabel2
    QStringList attempts; ///< "host:port" of each connect attempt, in order
    QString errorText;
};

/// Texts of the login form's status label cxLabel2.
QString statusAttempting();
QString statusConnected();
QString statusDemoConnected();
/// The plain message shown when no connection can be made.
QString connectionFailureText();
/// The main window's caption that marks an aborted start.
QString abortCaption();

/// The first IPv4 address of a running, non-loopback network adapter; empty
/// when there is none.
QString localAdapterAddress();

/// Host, port and credentials of the first attempt: DbServer, or the internal
/// or external host by the adapter address, or the debug connection.
ChosenConnection chooseConnection(const ConnectionChoice &choice);

/// Opens MyConnection for the session: the first attempt, one failover, the
/// keep-alive timer and the connection's temporary table userselection. Lives
/// as long as the session, since it also keeps userselection alive across
/// silent reconnects.
class ConnectionStep : public QObject
{
    Q_OBJECT

public:
    static constexpr int KeepAliveInterval = 30000;

    explicit ConnectionStep(data::Connection &connection, QObject *parent = nullptr);

    /// Connects, fails over once, starts the keep-alive and prepares
    /// userselection; on failure reports it (message box) and marks the abort.
    ConnectionOutcome run(const ConnectionChoice &choice);

    /// The connection failure handling, also for errors of the later start-up
    /// steps: keep-alive off, the message, the abort mark.
    void reportFailure(ConnectionOutcome &outcome);

    /// What the main window's first activation does after an aborted start:
    /// disconnect and end the program with exit code 0.
    [[noreturn]] void finishAbortedStart();

    /// MYSQLCreateSelection, MYSQLFillSelection, MySQLZeroSelection; from
    /// then on made again on every new session of the connection.
    bool prepareUserSelection();

    QTimer *TimerKeepAlive() { return &m_keepAlive; }

public slots:
    void TimerKeepAliveTimer();

signals:
    /// The connection is made; the rest of the step (userselection) follows.
    void opened();

private:
    bool attempt(const data::ConnectionParams &params, ConnectionOutcome &outcome);

    data::Connection &m_connection;
    QTimer m_keepAlive;
};

} // namespace app
