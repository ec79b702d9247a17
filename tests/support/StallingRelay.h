#pragma once

#include <QByteArray>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace testing {

/// A TCP relay on a thread of its own between the program's connection and
/// the test server's port. It passes everything on, except that the first
/// time the client sends a packet holding `marker` it steps in:
///  - BeforeForwarding: runs `beforeForwarding` (for example a KILL of the
///    server's session), then passes the packet on;
///  - DropReply: passes the packet on, waits for the server's reply and
///    closes both ends without handing the reply to the client;
///  - CutClient: passes the packet on and closes the client's end at once;
///    the server's end stays open, so the server goes on with the statement
///    as if its client were still waiting, and its reply is dropped.
/// `beforeForwarding` runs before the packet is passed on (not with
/// DropReply). Later connections (reconnects) are passed on untouched, to the
/// same server or to the one setLaterServerPort() names (another node of a
/// cluster, as a load balancer would choose). Without a marker it only
/// passes everything on.
///
/// It counts the client's requests: every time the client speaks after the
/// server did, which is a round trip however many commands the client packs
/// into its turn.
class StallingRelay
{
public:
    enum class Action { BeforeForwarding, DropReply, CutClient };

    explicit StallingRelay(int serverPort);
    StallingRelay(int serverPort, QByteArray marker, Action action,
                  std::function<void()> beforeForwarding = {});
    ~StallingRelay();
    StallingRelay(const StallingRelay &) = delete;
    StallingRelay &operator=(const StallingRelay &) = delete;

    /// Where the connections after the first one go; set before the first.
    void setLaterServerPort(int port) { m_laterServerPort = port; }

    /// The loopback port to connect to; 0 when the relay could not listen.
    int port() const { return m_port; }
    /// True once the marker was met and the action taken.
    bool triggered() const { return m_triggered; }
    /// Requests the clients made so far (their turns after the server's).
    qint64 requests() const { return m_requests; }

private:
    void acceptLoop();
    void pump(int client, int serverPort);
    void drainServer(int server);

    int m_serverPort;
    std::atomic<int> m_laterServerPort{0};
    int m_accepted = 0;
    QByteArray m_marker;
    Action m_action;
    std::function<void()> m_beforeForwarding;
    int m_listener = -1;
    int m_port = 0;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_triggered{false};
    std::atomic<qint64> m_requests{0};
    std::thread m_acceptor;
    std::vector<std::thread> m_pumps;
};

} // namespace testing
