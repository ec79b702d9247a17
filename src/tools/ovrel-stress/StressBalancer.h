#pragma once

#include <QList>

#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace stress {

/// A load balancer in front of a cluster, on a loopback port: every new
/// connection goes to one of the nodes, chosen at random, so a reconnect
/// may land on another node than the session it replaces. Bytes are passed
/// on unchanged, each connection on a thread of its own (a paused node holds
/// only its own connections).
class Balancer
{
public:
    /// `nodePorts`: the SQL ports of the nodes to spread over.
    Balancer(QList<int> nodePorts, quint64 seed);
    ~Balancer();
    Balancer(const Balancer &) = delete;
    Balancer &operator=(const Balancer &) = delete;

    /// The loopback port to connect to; 0 when it could not listen.
    int port() const { return m_port; }
    /// Connections passed on to each node so far, in the order of nodePorts.
    QList<int> connectionsPerNode() const;

private:
    void acceptLoop();
    void pump(int client, int server);

    QList<int> m_nodePorts;
    std::mt19937_64 m_random;
    int m_listener = -1;
    int m_port = 0;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::atomic<int> m_pumping{0};  ///< connections whose thread still runs
    std::vector<int> m_counts;
};

} // namespace stress
