/*
 * Runs a TCP relay on a loopback port. An acceptor thread takes each client, connects it to a node
 * port chosen at random, and starts a detached thread that copies bytes both ways until a side
 * closes. A pipe is the stop signal: the destructor writes one byte that is never read, so every
 * poll on the pipe's read end wakes and stays woken, in the acceptor and in each relay thread.
 * m_mutex guards the generator and the per-node counts. m_pumping counts live relay threads so the
 * destructor can wait for them.
 */
#include "StressBalancer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace stress {

namespace {

bool sendAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error instead of a SIGPIPE; after a
        // short send the loop sends the rest.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        // The caller drops the client when this is -1.
        return -1;
    }
    // TCP_NODELAY sends small protocol packets at once instead of holding them back.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

} // namespace

Balancer::Balancer(QList<int> nodePorts, quint64 seed)
    : m_nodePorts(std::move(nodePorts))
    , m_random(seed)
    , m_counts(size_t(m_nodePorts.size()), 0)
{
    int pipeFds[2];
    // With no nodes or no pipe the constructor returns before starting the acceptor, and port()
    // stays 0.
    if (m_nodePorts.isEmpty() || ::pipe(pipeFds) != 0)
        return;
    m_wakeRead = pipeFds[0];
    m_wakeWrite = pipeFds[1];
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Port 0 lets the system choose a free port, and getsockname reads back which one.
    addr.sin_port = 0;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::listen(m_listener, 64) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        return;
    m_port = ntohs(addr.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

Balancer::~Balancer()
{
    m_stopping = true;
    if (m_wakeWrite >= 0) {
        const char c = 0;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeWrite, &c, 1);
    }
    if (m_acceptor.joinable())
        m_acceptor.join();
    // The connections' threads see the wake-up too and end.
    while (m_pumping > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The pipe is closed only after the acceptor is joined and every relay thread has ended,
    // because they all poll its read end.
    for (int fd : {m_listener, m_wakeRead, m_wakeWrite})
        if (fd >= 0)
            ::close(fd);
}

QList<int> Balancer::connectionsPerNode() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return QList<int>(m_counts.cbegin(), m_counts.cend());
}

void Balancer::acceptLoop()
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
        std::lock_guard<std::mutex> lock(m_mutex);
        // The lock is held while choosing and connecting, so no two threads use the generator or
        // the counts at once.
        const size_t node = size_t(m_random() % quint64(m_nodePorts.size()));
        const int server = connectTo(m_nodePorts.at(qsizetype(node)));
        if (server < 0) {
            ::close(client);  // as a balancer whose node is down: the client tries again
            continue;
        }
        ++m_counts[node];
        // The count goes up before the thread starts, so the destructor cannot see zero while a
        // relay is being created.
        ++m_pumping;
        std::thread([this, client, server] {
            pump(client, server);
            --m_pumping;
        }).detach();
    }
}

void Balancer::pump(int client, int server)
{
    const int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    char buffer[65536];
    while (!m_stopping) {
        pollfd fds[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0 || (fds[2].revents & POLLIN))
            break;
        // A hang-up or error is passed to recv, which returns 0 or less and ends the relay.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0 || !sendAll(server, buffer, size_t(n)))
                break;
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
            if (n <= 0 || !sendAll(client, buffer, size_t(n)))
                break;
        }
    }
    ::shutdown(client, SHUT_RDWR);
    ::shutdown(server, SHUT_RDWR);
    ::close(client);
    ::close(server);
}

} // namespace stress
