/*
 * Chooses where to connect from the edition settings and opens the shared database connection,
 * with one failover. chooseConnection picks host and credentials, either by testing the local
 * adapter address against the office network or by switching to the debug server. run calls
 * attempt for the first try and at most one failover, recording every host:port tried. On success
 * it starts the 30-second keep-alive, emits opened and builds the userselection table, registering
 * that build to run again on every new session. A failure in either phase goes through
 * reportFailure, which stops the timer, marks the outcome aborted and shows the fixed failure
 * text; finishAbortedStart later closes the connection and exits.
 */
#include "app/ConnectionStep.h"

#include "data/SessionState.h"
#include "platform/Prompt.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace app {

QString statusAttempting()
{
    return QStringLiteral("Attempting to make a connection to the database...");
}

QString statusConnected()
{
    return QStringLiteral("A live connection to the database has been succesfully established...");
}

QString statusDemoConnected()
{
    return QStringLiteral("A connection to the demonstration database has been succesfully established...");
}

// Lines are joined by a bare carriage return; the doubled one leaves a blank line before the
// closing sentence.
QString connectionFailureText()
{
    const QChar cr = QLatin1Char('\r');
    return QStringLiteral("Connection can NOT be made.") + cr
        + QStringLiteral("Please check if you have access to the internet first.") + cr
        + QStringLiteral("If you have internet access, outside access to port 3306 is probably closed.") + cr
        + QStringLiteral("Please ask your IT department for help.") + cr + cr
        + QStringLiteral("Application closing.");
}

QString abortCaption()
{
    return QStringLiteral("exit");
}

QString localAdapterAddress()
{
    // Asked of the C library, which keeps the network library out of the start.
    ifaddrs *all = nullptr;
    // A failing getifaddrs gives the same empty result as having no usable adapter.
    if (getifaddrs(&all) != 0)
        return QString();
    QString address;
    // The loop stops at the first match, so with two qualifying adapters the one the system lists
    // first wins.
    for (const ifaddrs *i = all; i && address.isEmpty(); i = i->ifa_next) {
        // Skips entries with no address, non-IPv4 entries, adapters that are down or not running,
        // and adapters flagged loopback.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)
            || !(i->ifa_flags & IFF_RUNNING) || (i->ifa_flags & IFF_LOOPBACK))
            continue;
        const in_addr ip = reinterpret_cast<const sockaddr_in *>(i->ifa_addr)->sin_addr;
        if ((ntohl(ip.s_addr) >> 24) == 127)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &ip, text, sizeof text))
            address = QString::fromLatin1(text);
    }
    // freeifaddrs releases the whole list, which is why the address text was copied into a QString
    // first.
    freeifaddrs(all);
    return address;
}

// adapterAddress stays unset and the ports keep their defaults of 443 and 3306, so a choice built
// here reads the machine's own adapter.
ConnectionChoice ConnectionChoice::from(const EditionSettings &row, const EditionGeneral &general, bool debug)
{
    ConnectionChoice c;
    c.dbServer = row.DbServer;
    c.dbServerInternal = row.DbServerInternal;
    c.dbServerExternal = row.DbServerExternal;
    c.officeNetworkPrefix = row.OfficeNetworkPrefix;
    c.dbPort = row.DbPort;
    c.dbName = row.DbName;
    c.dbUser = row.DbUser;
    c.dbPassword = row.DbPassword;
    c.debug = debug;
    c.debugDbServer = row.DebugDbServer;
    c.debugDbUser = row.DebugDbUser;
    c.debugDbPassword = row.DebugDbPassword;
    c.demoDatabase = row.DemoDatabase;
    c.fallbackDbServer = general.FallbackDbServer;
    c.socket = row.DbSocket;
    return c;
}

ChosenConnection chooseConnection(const ConnectionChoice &choice)
{
    ChosenConnection chosen;
    data::ConnectionParams &p = chosen.params;
    p.host = choice.dbServer;
    if (!choice.officeNetworkPrefix.isEmpty()) {
        const QString address = choice.adapterAddress ? *choice.adapterAddress : localAdapterAddress();
        p.host = address.contains(choice.officeNetworkPrefix) ? choice.dbServerInternal
                                                              : choice.dbServerExternal;
    }
    p.database = choice.dbName;
    p.user = choice.dbUser;
    p.password = choice.dbPassword;
    p.port = choice.dbPort;
    p.socket = choice.socket;
    // The debug server replaces host, user and password but keeps port, database and socket. With
    // no debugDbServer, the debug flag changes nothing.
    if (choice.debug && !choice.debugDbServer.isEmpty()) {
        p.host = choice.debugDbServer;
        p.user = choice.debugDbUser;
        p.password = choice.debugDbPassword;
        chosen.redWindow = true;
    }
    return chosen;
}

ConnectionStep::ConnectionStep(data::Connection &connection, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
{
    m_keepAlive.setObjectName(QStringLiteral("TimerKeepAlive"));
    m_keepAlive.setInterval(KeepAliveInterval);
    connect(&m_keepAlive, &QTimer::timeout, this, &ConnectionStep::TimerKeepAliveTimer);
}

bool ConnectionStep::attempt(const data::ConnectionParams &params, ConnectionOutcome &outcome)
{
    // Recorded before the try, so a failed attempt still shows up in attempts.
    outcome.attempts << QStringLiteral("%1:%2").arg(params.host).arg(params.port);
    // Closed first, so every try starts from a closed connection with fresh parameters.
    m_connection.close();
    m_connection.setParams(params);
    if (m_connection.open())
        return true;
    // Each failure overwrites errorText, so only the last failed attempt's error is kept.
    outcome.errorText = m_connection.lastError().text();
    return false;
}

ConnectionOutcome ConnectionStep::run(const ConnectionChoice &choice)
{
    ConnectionOutcome outcome;
    outcome.statusText = statusAttempting();
    const ChosenConnection chosen = chooseConnection(choice);
    outcome.redWindow = chosen.redWindow;

    data::ConnectionParams params = chosen.params;
    bool open = attempt(params, outcome);
    if (!open) {
        // One failover: the secure port falls back to the standard port on
        // the same host; any other port tries the fallback server.
        if (params.port == choice.securePort) {
            // A first try at db:443 that fails gives the attempts db:443 then db:3306. A failed
            // first try at db:3306 with a fallback set gives db:3306 then fallback:443. Any other
            // failure makes only one attempt.
            params.port = choice.standardPort;
            open = attempt(params, outcome);
        } else if (!choice.fallbackDbServer.isEmpty()) {
            params.port = choice.securePort;
            params.host = choice.fallbackDbServer;
            open = attempt(params, outcome);
        }
    }
    // On failure, statusText keeps the attempting text.
    if (!open) {
        reportFailure(outcome);
        return outcome;
    }
    outcome.open = true;
    // Cleared because a failed first attempt may have left its error before the failover
    // succeeded.
    outcome.errorText.clear();
    outcome.statusText = choice.demoDatabase ? statusDemoConnected() : statusConnected();

    m_keepAlive.start();
    emit opened();
    // Handles pending events, including any posted by receivers of opened, before the
    // userselection work begins.
    QCoreApplication::processEvents();
    // A failure here leaves open true but also sets aborted, and reports the connection's own
    // error.
    if (!prepareUserSelection()) {
        outcome.errorText = m_connection.lastError().text();
        reportFailure(outcome);
    }
    return outcome;
}

void ConnectionStep::reportFailure(ConnectionOutcome &outcome)
{
    // The connection itself is left as it is; finishAbortedStart closes it.
    m_keepAlive.stop();
    outcome.aborted = true;
    platform::plainMessage(connectionFailureText());
}

void ConnectionStep::finishAbortedStart()
{
    m_keepAlive.stop();
    m_connection.close();
    platform::exitProgram(0);
}

bool ConnectionStep::prepareUserSelection()
{
    // The set-up is registered only after the first build succeeds, so a failed first build is not
    // repeated on later sessions.
    if (!data::makeUserSelection(m_connection))
        return false;
    // The temporary table dies with its session; the shop needs it on every new one.
    m_connection.setSessionSetUp(data::makeUserSelection);
    return true;
}

void ConnectionStep::TimerKeepAliveTimer()
{
    // Runs every KeepAliveInterval (30000 ms) while the timer is active; the result of the
    // statement is not checked.
    m_connection.run(data::keepAliveSql());
}

} // namespace app
