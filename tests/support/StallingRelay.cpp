/*
 * Relays loopback TCP between clients and a server port, using POSIX sockets, threads and a
 * wake-up pipe. The constructor binds a listener on a free port and starts acceptLoop(), which
 * gives each accepted client a pump() thread of its own; pump() forwards both directions and
 * applies the one-shot marker action. The destructor sets m_stopping and writes a byte that is
 * never read into the pipe, so every poll() here wakes. It then joins the acceptor before the
 * pumps, since only the acceptor adds pumps.
 */
#include "support/StallingRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

namespace testing {

namespace {

// Shared by all relays; serializes additions to a relay's pump list.
std::mutex g_pumpsMutex;

// send() may take only part of the buffer, so it loops until everything is sent. MSG_NOSIGNAL
// turns a closed peer into an error return instead of a SIGPIPE.
bool sendAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

int connectToServer(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

} // namespace

// Reads and discards whatever the server sends until it closes, fails, or the relay stops. This
// keeps the server's end open while it finishes its statement.
void StallingRelay::drainServer(int server)
{
    char buffer[4096];
    while (!m_stopping) {
        pollfd fds[2] = {{server, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
            return;
        if (::recv(server, buffer, sizeof buffer, 0) <= 0)
            return;
    }
}

StallingRelay::StallingRelay(int serverPort)
    : StallingRelay(serverPort, QByteArray(), Action::BeforeForwarding)
{
}

StallingRelay::StallingRelay(int serverPort, QByteArray marker, Action action,
                             std::function<void()> beforeForwarding)
    : m_serverPort(serverPort)
    , m_marker(std::move(marker))
    , m_action(action)
    , m_beforeForwarding(std::move(beforeForwarding))
{
    int pipeFds[2];
    // If the pipe, bind, listen or getsockname fails, m_port stays 0 and no thread starts, which
    // port() reports.
    if (::pipe(pipeFds) != 0)
        return;
    m_wakeRead = pipeFds[0];
    m_wakeWrite = pipeFds[1];
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = 0;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::listen(m_listener, 8) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        return;
    m_port = ntohs(addr.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

StallingRelay::~StallingRelay()
{
    m_stopping = true;
    if (m_wakeWrite >= 0) {
        const char c = 0;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeWrite, &c, 1);
    }
    if (m_acceptor.joinable())
        m_acceptor.join();
    for (std::thread &t : m_pumps)
        t.join();
    for (int fd : {m_listener, m_wakeRead, m_wakeWrite})
        if (fd >= 0)
            ::close(fd);
}

void StallingRelay::acceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || m_stopping)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            continue;
        // The first accepted connection goes to m_serverPort. Later ones go to m_laterServerPort
        // once it is above 0: with 3307 set, connections two onward reach 3307.
        const int serverPort = m_accepted++ > 0 && m_laterServerPort > 0 ? int(m_laterServerPort) : m_serverPort;
        std::lock_guard<std::mutex> lock(g_pumpsMutex);
        m_pumps.emplace_back([this, client, serverPort] { pump(client, serverPort); });
    }
}

void StallingRelay::pump(int client, int serverPort)
{
    const int server = connectToServer(serverPort);
    if (server < 0) {
        ::close(client);
        return;
    }
    const int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    char buffer[65536];
    bool done = false;
    bool serverSpoke = true;  // the greeting
    while (!done && !m_stopping) {
        pollfd fds[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0)
            break;
        if (fds[2].revents & POLLIN)
            break;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            const QByteArray chunk(buffer, n);
            // A request is counted when the client speaks after the server did. If the client
            // sends A, gets a reply, then sends B and C in one turn, that counts two.
            if (serverSpoke)
                ++m_requests;
            serverSpoke = false;
            bool expected = false;
            // compare_exchange_strong lets exactly one pump, across all connections, take the
            // action, even when several see the marker at once.
            if (!m_marker.isEmpty() && chunk.contains(m_marker)
                && m_triggered.compare_exchange_strong(expected, true)) {
                if (m_beforeForwarding && m_action != Action::DropReply)
                    m_beforeForwarding();
                if (m_action == Action::DropReply) {
                    // Pass the statement on, let the server finish it, and
                    // lose its reply on the way back.
                    sendAll(server, chunk.constData(), size_t(chunk.size()));
                    // Readability on the server socket means the reply has arrived; this waits up
                    // to 10 seconds for it. The reply is never read, and the break closes both
                    // ends.
                    pollfd reply{server, POLLIN, 0};
                    ::poll(&reply, 1, 10000);
                    break;
                }
                if (m_action == Action::CutClient) {
                    // The client hears nothing more; the server finishes
                    // the statement in its own time.
                    sendAll(server, chunk.constData(), size_t(chunk.size()));
                    ::shutdown(client, SHUT_RDWR);
                    // Blocks this pump until the server closes or the relay stops.
                    drainServer(server);
                    break;
                }
            }
            if (!sendAll(server, chunk.constData(), size_t(chunk.size())))
                break;
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
            serverSpoke = true;
            // A server close or a failed write to the client ends the loop, and both ends are
            // closed below.
            if (n <= 0 || !sendAll(client, buffer, size_t(n)))
                done = true;
        }
    }
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
    ::close(server);
}

} // namespace testing
