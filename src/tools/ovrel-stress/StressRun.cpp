/*
 * Coordinates one stress run. It makes a tenant database, starts shopper and staff workers as
 * copies of this executable, then loops while they work. The loop kills connections (some in the
 * middle of a COMMIT), pauses a second cluster node once and restarts the server from half-way on,
 * sampling live figures as it goes. Progress, counted from the first tries in the shopper
 * journals, decides when the pause and the restarts begin. When the shoppers are done, the
 * deadline passes or a restart fails, it writes the stop file, waits for the workers, checks their
 * journals against the database and compares table digests across nodes. It returns 0 when every
 * check holds, 1 when one fails and 2 when setup fails.
 */
#include "StressRun.h"

#include "StressBalancer.h"
#include "StressChecks.h"
#include "StressTenant.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <memory>

#include <sys/types.h>

namespace stress {

namespace {

// Flushed per line so the coordinator's messages appear at once even when stdout is a pipe.
void say(const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

/// The private server under the run: connections killed, the server itself
/// stopped and started again with the command line it was started with.
class Server
{
public:
    explicit Server(const Target &target) : m_target(target) {}

    /// Kills a random connection; `duringCommit`: only one whose COMMIT is on
    /// its way, the moment when the client cannot know what was stored.
    bool kill(data::Connection &admin, QRandomGenerator &random, bool duringCommit = false)
    {
        // Other connections to the run's database, leaving out this admin connection and daemon
        // threads; with duringCommit, only those whose current statement is exactly COMMIT.
        auto r = admin.run(QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = :db "
                                          "AND ID <> CONNECTION_ID() AND COMMAND <> 'Daemon'")
                               + (duringCommit ? QStringLiteral(" AND INFO = 'COMMIT'") : QString()),
                           {{QStringLiteral("db"), m_target.database}});
        QList<qint64> ids;
        while (r.ok && r.query.next())
            ids << r.query.value(0).toLongLong();
        // Finding nothing to kill returns false, so the caller counts no kill.
        if (ids.isEmpty())
            return false;
        // bounded(n) picks uniformly from 0 to n-1.
        const qint64 id = ids.at(int(random.bounded(ids.size())));
        // A server-given number, not user input.
        return admin.run(QStringLiteral("KILL CONNECTION %1").arg(id), {}, data::StatementKind::Write).ok;
    }

    // hard sends SIGKILL instead of SIGTERM; downMs is how long the server stays down before it is
    // started again. Every false return sets *error.
    bool restart(bool hard, int downMs, QString *error)
    {
        QFile pidFile(m_target.serverDir + QStringLiteral("/mysqld.pid"));
        if (!pidFile.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("no pid file");
            return false;
        }
        // A pid file that is not a number parses to 0, which the next check rejects.
        const pid_t pid = pid_t(QString::fromLatin1(pidFile.readAll()).trimmed().toLongLong());
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (pid <= 0 || !cmdline.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("the server's command line cannot be read");
            return false;
        }
        QStringList args;
        // /proc cmdline separates arguments with NUL bytes; the empty parts, such as after the
        // trailing NUL, are dropped.
        for (const QByteArray &part : cmdline.readAll().split('\0'))
            if (!part.isEmpty())
                args << QString::fromLocal8Bit(part);
        // Only a program whose path contains mariadbd or mysqld is signalled, so a pid file
        // pointing at some other process stops the restart.
        if (args.isEmpty()
            || (!args.first().contains(QLatin1String("mariadbd")) && !args.first().contains(QLatin1String("mysqld")))) {
            *error = QStringLiteral("pid %1 is not the server").arg(pid);
            return false;
        }
        ::kill(pid, hard ? SIGKILL : SIGTERM);
        QElapsedTimer waited;
        waited.start();
        // Signal 0 only tests whether the process still exists; the loop waits up to 120 s for it
        // to go.
        while (::kill(pid, 0) == 0) {
            if (waited.elapsed() > 120000) {
                *error = QStringLiteral("the server did not stop");
                return false;
            }
            pause(50);
        }
        pause(downMs);
        // With the old socket removed, the socket appearing again below shows that the new server
        // made it.
        QFile::remove(m_target.socket());
        QProcess start;
        // The new server is started with the very argv read from /proc, its first element as the
        // program.
        start.setProgram(args.takeFirst());
        start.setArguments(args);
        start.setStandardOutputFile(QProcess::nullDevice());
        start.setStandardErrorFile(QProcess::nullDevice());
        // Detached, so the server outlives this QProcess object and the coordinator.
        if (!start.startDetached()) {
            *error = QStringLiteral("the server could not be started again");
            return false;
        }
        waited.restart();
        while (waited.elapsed() < 120000) {
            if (QFile::exists(m_target.socket())) {
                data::Connection probe;
                probe.setParams(connectionParams(m_target));
                // The socket file alone is not enough: the probe must connect and, on a cluster,
                // report Synced.
                if (probe.open() && nodeServes(probe))
                    return true;
            }
            pause(100);
        }
        *error = QStringLiteral("the server did not come back");
        return false;
    }

private:
    /// A cluster node has caught up with the others (the next restart must
    /// not cut its copy short); a single server serves once it answers.
    static bool nodeServes(data::Connection &probe)
    {
        auto r = probe.run(QStringLiteral("SHOW STATUS LIKE 'wsrep_local_state_comment'"));
        // No row for the variable, as on a server outside a cluster, counts as serving; with a row
        // only "Synced" does, value(1) being the status value.
        return r.ok && (!r.query.next() || r.query.value(1).toString() == QLatin1String("Synced"));
    }

    Target m_target;
};

/// A node's server process, paused and resumed as a frozen machine or a
/// stalled virtual machine would be: its clients' statements wait, and the
/// cluster goes on without it and takes it back later.
class Pause
{
public:
    explicit Pause(QString serverDir) : m_serverDir(std::move(serverDir)) {}
    // A node still paused when the object is destroyed is sent SIGCONT.
    ~Pause() { resume(); }
    // Not copyable, so one object holds the pid and sends the resume.
    Pause(const Pause &) = delete;
    Pause &operator=(const Pause &) = delete;

    bool start()
    {
        QFile pidFile(m_serverDir + QStringLiteral("/mysqld.pid"));
        if (!pidFile.open(QIODevice::ReadOnly))
            return false;
        m_pid = pid_t(QString::fromLatin1(pidFile.readAll()).trimmed().toLongLong());
        // SIGSTOP freezes the process; on failure m_pid goes back to 0, so paused() stays false
        // and resume() sends nothing.
        if (m_pid <= 0 || ::kill(m_pid, SIGSTOP) != 0) {
            m_pid = 0;
            return false;
        }
        return true;
    }
    void resume()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGCONT);
        // Reset so a second resume, such as the destructor's after the loop's, sends no signal.
        m_pid = 0;
    }
    bool paused() const { return m_pid > 0; }

private:
    QString m_serverDir;
    pid_t m_pid = 0;
};

// The TCP port from the server folder's port file; a missing file or a value that is not a number
// gives 0.
int portOf(const QString &serverDir)
{
    QFile f(serverDir + QStringLiteral("/port"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed().toInt() : 0;
}

/// What a node holds of the run, table by table: rows and a sum of their
/// checksums, so that two nodes with the same rows give the same lines.
QStringList nodeDigest(data::Connection &c, QString *error)
{
    // Each table's digest sums CRC32 of its chosen columns joined with '|', so row order does not
    // matter: the same rows stored in a different order give the same sum.
    static const QList<std::pair<const char *, const char *>> tables = {
        {"jos_vm_orders", "order_id, order_status, customer_note, customerref, order_total, emailversturen"},
        {"jos_vm_order_item", "order_item_id, order_id, order_item_sku, product_quantity, order_status"},
        {"jos_vm_order_history", "order_status_history_id, order_id, order_status_code, comments"},
        {"jos_vm_order_user_info", "order_info_id, order_id, address_type"},
        {"jos_vm_product", "product_id, product_sku, product_in_stock, product_in_reservation"},
        {"jos_qel_shoppingcart", "user_id, sku, quantity"},
        {"jos_vm_user_info", "user_info_id, user_id, address_type"},
    };
    QStringList lines;
    for (const auto &[table, columns] : tables) {
        auto r = c.run(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(CRC32(CONCAT_WS('|', %1))), 0) FROM %2")
                           .arg(QLatin1String(columns), QLatin1String(table)));
        // A table that cannot be read ends the digest with an empty list, which the callers treat
        // as an unreadable node.
        if (!r.ok || !r.query.next()) {
            *error = QLatin1String(table) + QStringLiteral(": ") + r.error.text();
            return {};
        }
        lines << QStringLiteral("%1: %2 rows, sum %3")
                     .arg(QLatin1String(table), r.query.value(0).toString(), r.query.value(1).toString());
    }
    return lines;
}

struct Worker {
    QString name;
    std::unique_ptr<QProcess> process;
    bool shopper = false;
};

// Counts first tries by looking for the literal text "try":1, in the compact journal lines. A
// shopper that has started 7 orders adds 7.
int countAttempts(const QString &workDir)
{
    int n = 0;
    const QStringList files = QDir(workDir).entryList({QStringLiteral("shopper-*.jsonl")}, QDir::Files);
    for (const QString &f : files) {
        QFile file(workDir + QLatin1Char('/') + f);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        n += int(file.readAll().count("\"try\":1,"));
    }
    return n;
}

} // namespace

int runStress(const RunOptions &options)
{
    // Used only when no work folder is given; it is removed when this function returns unless
    // setAutoRemove(false) is called below.
    QTemporaryDir temporary;
    Target target;
    target.serverDir = QDir(options.serverDir).absolutePath();
    target.workDir = options.workDir.isEmpty() ? temporary.path() : QDir(options.workDir).absolutePath();
    QDir().mkpath(target.workDir);
    // A stop file left from an earlier run would make the new workers end at once.
    QFile::remove(stopFile(target));
    // Named from pid and seed, so two runs on one server get different databases.
    target.database = QStringLiteral("stress_%1_%2").arg(QCoreApplication::applicationPid()).arg(options.seed);
    // Installed before anything connects, so the coordinator's own reconnect prompts are answered.
    installHeadlessPerson();

    Tenant tenant;
    QString error;
    say(QStringLiteral("ovrel-stress: %1 shoppers x %2 order attempts, %3 staff, seed %4, database %5")
            .arg(options.shoppers).arg(options.orders).arg(options.staff).arg(options.seed).arg(target.database));
    if (!createTenant(target, options.sourceDir, options.shoppers, options.staff, tenant, &error)) {
        say(QStringLiteral("The tenant could not be made: ") + error);
        // Dropped even after a failed create, to remove whatever part of the tenant was made.
        dropTenant(target);
        return 2;
    }

    // Kill times, kill picks, worker seeds, restart kinds and downtimes all come from this seeded
    // generator.
    QRandomGenerator random(options.seed);
    std::vector<Worker> workers;
    Target other = target;
    if (!options.otherServerDir.isEmpty())
        other.serverDir = QDir(options.otherServerDir).absolutePath();
    // With no other server folder, other equals target and every two-node step below is skipped.
    const bool twoNodes = other.serverDir != target.serverDir;
    data::Connection admin;
    openConnection(admin, target);
    data::Connection otherAdmin;
    if (twoNodes)
        openConnection(otherAdmin, other);

    // Through the load balancer every connect reaches either node; its TCP
    // port wants a login with a password.
    std::unique_ptr<Balancer> balancer;
    Target workerTarget = target;
    if (options.balance && twoNodes) {
        workerTarget.user = QStringLiteral("stress%1").arg(QCoreApplication::applicationPid());
        // Shifted right by one to give a non-negative 63-bit number, as with the worker seeds.
        workerTarget.password = QStringLiteral("pw%1").arg(random.generate64() >> 1);
        // Names and password made here, not typed by anyone.
        const bool made =
            admin.run(QStringLiteral("CREATE USER IF NOT EXISTS '%1'@'127.0.0.1' IDENTIFIED BY '%2'")
                          .arg(workerTarget.user, workerTarget.password), {}, data::StatementKind::Write).ok
            && admin.run(QStringLiteral("GRANT ALL ON `%1`.* TO '%2'@'127.0.0.1'").arg(target.database, workerTarget.user),
                         {}, data::StatementKind::Write).ok
            // A causal read: the other node has the login too.
            && otherAdmin.run(QStringLiteral("SELECT COUNT(*) FROM mysql.user WHERE user = :u"),
                              {{QStringLiteral("u"), workerTarget.user}}).ok;
        // The balancer gets both nodes' TCP ports and a seed of its own; a port() of 0 means it
        // could not listen.
        balancer = std::make_unique<Balancer>(QList<int>{portOf(target.serverDir), portOf(other.serverDir)},
                                              random.generate64());
        // On failure the new login is dropped and the tenant removed before returning 2.
        if (!made || balancer->port() == 0) {
            say(QStringLiteral("The load balancer could not be set up: ") + admin.lastError().text());
            admin.run(QStringLiteral("DROP USER IF EXISTS '%1'@'127.0.0.1'").arg(workerTarget.user), {},
                      data::StatementKind::Write);
            dropTenant(target);
            return 2;
        }
        workerTarget.port = balancer->port();
        say(QStringLiteral("  workers connect through a load balancer on port %1 to either node")
                .arg(balancer->port()));
    }
    // Run at the end; does nothing when no balancer login was made.
    auto dropLogin = [&] {
        if (!workerTarget.user.isEmpty())
            admin.run(QStringLiteral("DROP USER IF EXISTS '%1'@'127.0.0.1'").arg(workerTarget.user), {},
                      data::StatementKind::Write);
    };

    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    // Workers get this absolute deadline; the coordinator asks them to stop 30 s after it.
    const qint64 deadline = started + qint64(options.maxSeconds) * 1000;
    auto spawn = [&](const QString &role, const QString &login, bool shopper) {
        Worker w{login, std::make_unique<QProcess>(), shopper};
        // Spread over the two nodes of a cluster, alternately.
        const QString &serverDir = workers.size() % 2 == 1 ? other.serverDir : target.serverDir;
        QStringList args{role,
                         QStringLiteral("--server"), serverDir,
                         QStringLiteral("--database"), target.database,
                         QStringLiteral("--work"), target.workDir,
                         QStringLiteral("--login"), login,
                         QStringLiteral("--orders"), QString::number(options.orders),
                         QStringLiteral("--seed"), QString::number(random.generate64() >> 1),
                         QStringLiteral("--deadline"), QString::number(deadline)};
        if (workerTarget.port > 0)
            args << QStringLiteral("--port") << QString::number(workerTarget.port) << QStringLiteral("--user")
                 << workerTarget.user << QStringLiteral("--password") << workerTarget.password;
        w.process->setProcessChannelMode(QProcess::MergedChannels);
        // Output and errors go together into one log per login in the work folder.
        w.process->setStandardOutputFile(target.workDir + QLatin1Char('/') + login + QStringLiteral(".log"));
        // Each worker is this same executable, given its role as the first argument.
        w.process->start(QCoreApplication::applicationFilePath(), args);
        workers.push_back(std::move(w));
    };
    // The shopper without stock checks runs as an ordinary shopper and counts in totalAttempts.
    QStringList shopperLogins = tenant.shoppers;
    if (!tenant.noStockShopper.isEmpty())
        shopperLogins << tenant.noStockShopper;
    for (const QString &login : std::as_const(shopperLogins))
        spawn(QStringLiteral("shopper"), login, true);
    for (const QString &login : std::as_const(tenant.staff))
        spawn(QStringLiteral("staff"), login, false);

    Server server(target);
    Server otherServer(other);
    // Only the other node is ever paused, and only when there are two nodes.
    Pause nodePause(other.serverDir);
    qint64 pauseEnds = 0;
    qint64 otherQuietUntil = 0;  // the paused node is left alone until it is back
    bool pausedOnce = false;
    RunFigures figures;
    // With 5 shopper logins and 50 orders each this is 250: the pause comes once 84 first tries
    // are counted (84 × 3 = 252) and the restarts from 125.
    const int totalAttempts = options.orders * int(shopperLogins.size());
    // bounded(min, max) gives a value from min up to max - 1.
    qint64 nextKill = started + random.bounded(options.killMinMs, options.killMaxMs);
    qint64 nextSample = started;
    qint64 nextProgress = started;
    qint64 nextRestart = 0;
    int attemptsSoFar = 0;
    bool stopping = false;
    qint64 stopAt = 0;
    for (;;) {
        // Lets QProcess notice children that have ended, so the state() checks below see them.
        QCoreApplication::processEvents();
        pause(15);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Before anything that may wait for the workers: those on the
        // paused node wait for it.
        if (nodePause.paused() && now >= pauseEnds) {
            nodePause.resume();
            say(QStringLiteral("  the other node goes on"));
        }
        bool shoppersRunning = false;
        bool anyRunning = false;
        for (const Worker &w : workers) {
            const bool running = w.process->state() != QProcess::NotRunning;
            anyRunning |= running;
            shoppersRunning |= running && w.shopper;
        }
        if (!anyRunning)
            break;
        // Once every shopper has ended, the stop file tells the staff to end too, and from then on
        // the loop only waits.
        if (!shoppersRunning && !stopping) {
            QFile stop(stopFile(target));
            stop.open(QIODevice::WriteOnly);
            stopping = true;
            stopAt = now;
        }
        // Workers get 60 s after the stop request; any still running is killed and listed as a
        // failure.
        if (stopping && now - stopAt > 60000) {
            for (Worker &w : workers)
                if (w.process->state() != QProcess::NotRunning) {
                    figures.processFailures << w.name + QStringLiteral(" did not stop and was ended");
                    w.process->kill();
                    w.process->waitForFinished(5000);
                }
            break;
        }
        // While stopping there are no more samples, kills, pauses or restarts.
        if (stopping)
            continue;
        // Read often: a short run on a fast machine is over in under a
        // second, and the restarts start at its half-way mark.
        if (now >= nextProgress) {
            attemptsSoFar = countAttempts(target.workDir);
            nextProgress = now + 20;
        }
        // Every 250 ms: the rows below zero outside School and the headers still unfinished. Only
        // the maxima are kept, for checkRun to judge.
        if (now >= nextSample) {
            auto r = admin.run(QStringLiteral("SELECT (SELECT COUNT(*) FROM jos_vm_product WHERE product_in_stock < 0 "
                                              "AND country_id <> :school), (SELECT COUNT(*) FROM jos_vm_orders "
                                              "WHERE order_status = 'N' OR order_status IS NULL)"),
                               {{QStringLiteral("school"), School}});
            if (r.ok && r.query.next()) {
                ++figures.samples;
                figures.negativeStockSeen = std::max(figures.negativeStockSeen, r.query.value(0).toInt());
                figures.unfinishedSeen = std::max(figures.unfinishedSeen, r.query.value(1).toInt());
            }
            nextSample = now + 250;
        }
        // A third of the way through, the other node stops for a while (its
        // clients wait on it, the cluster leaves it behind), then goes on.
        if (options.pauseOtherMs > 0 && twoNodes && !pausedOnce && attemptsSoFar * 3 >= totalAttempts) {
            // Set before the attempt, so a pause that fails is not tried again.
            pausedOnce = true;
            if (nodePause.start()) {
                say(QStringLiteral("  pausing the other node for %1 ms after %2 of %3 attempts")
                        .arg(options.pauseOtherMs).arg(attemptsSoFar).arg(totalAttempts));
                pauseEnds = now + options.pauseOtherMs;
                otherQuietUntil = pauseEnds + 15000;
                ++figures.pauses;
            } else {
                figures.processFailures << QStringLiteral("the other node could not be paused");
            }
        }
        // The other node takes no kills while paused and for 15 s after it goes on.
        const bool otherReachable = twoNodes && now >= otherQuietUntil;
        if (now >= nextKill) {
            // A scheduled kill goes to the other node half the time when it is reachable,
            // otherwise always to the first.
            const bool onOther = otherReachable && random.bounded(2) == 1;
            if (onOther ? otherServer.kill(otherAdmin, random) : server.kill(admin, random))
                ++figures.kills;
            nextKill = now + random.bounded(options.killMinMs, options.killMaxMs);
        } else {
            // Connections whose COMMIT is on its way, on every node.
            if (server.kill(admin, random, true)) {
                ++figures.kills;
                ++figures.commitKills;
            }
            if (otherReachable && otherServer.kill(otherAdmin, random, true)) {
                ++figures.kills;
                ++figures.commitKills;
            }
        }
        // Second phase: from half-way on, the server itself goes down now and then.
        if (options.restarts && attemptsSoFar * 2 >= totalAttempts) {
            // The first restart comes at once: on a fast machine the
            // second half of the attempts can be over within a second.
            if (nextRestart == 0)
                nextRestart = now;
            if (now >= nextRestart) {
                const bool hard = random.bounded(2) == 0;
                say(QStringLiteral("  restarting the server (%1) after %2 of %3 attempts")
                        .arg(hard ? QStringLiteral("killed") : QStringLiteral("shut down"))
                        .arg(attemptsSoFar).arg(totalAttempts));
                // Only the first node's server is restarted, staying down 200 to 1499 ms.
                if (!server.restart(hard, random.bounded(200, 1500), &error)) {
                    say(QStringLiteral("The server could not be restarted: ") + error);
                    // A failed restart ends the run: the stop file is written and the failure goes
                    // into the report.
                    figures.processFailures << QStringLiteral("server restart: ") + error;
                    QFile stop(stopFile(target));
                    stop.open(QIODevice::WriteOnly);
                    stopping = true;
                    stopAt = now;
                    continue;
                }
                ++figures.restarts;
                // Timed from after the restart finished, since a restart can take up to minutes.
                nextRestart = QDateTime::currentMSecsSinceEpoch()
                              + random.bounded(options.restartMinMs, options.restartMaxMs);
            }
        }
        // Thirty seconds past the workers' own deadline the coordinator asks them to stop.
        if (now > deadline + 30000) {
            QFile stop(stopFile(target));
            stop.open(QIODevice::WriteOnly);
            stopping = true;
            stopAt = now;
        }
    }
    // Resumed in case the loop ended with the node still paused, so its workers can finish.
    nodePause.resume();
    for (Worker &w : workers) {
        w.process->waitForFinished(10000);
        // A crash or a nonzero exit code is listed as a failure.
        if (w.process->exitStatus() != QProcess::NormalExit || w.process->exitCode() != 0)
            figures.processFailures << QStringLiteral("%1 ended with %2").arg(w.name).arg(w.process->exitCode());
    }

    const qint64 seconds = (QDateTime::currentMSecsSinceEpoch() - started) / 1000;
    QList<QJsonObject> shopperEvents;
    QList<QJsonObject> staffEvents;
    for (const QString &login : std::as_const(shopperLogins))
        shopperEvents += readJournal(target.workDir + QStringLiteral("/shopper-") + login + QStringLiteral(".jsonl"));
    for (const QString &login : std::as_const(tenant.staff))
        staffEvents += readJournal(target.workDir + QStringLiteral("/staff-") + login + QStringLiteral(".jsonl"));

    // The connections read causally on a cluster node: each sees what the
    // cluster stored, whichever node it is.
    openConnection(admin, target);
    // The admin connection is opened again first, since a server restart during the run drops it.
    Report report = checkRun(admin, tenant, shopperEvents, staffEvents, figures);
    report.counts.prepend({QStringLiteral("seconds"), seconds});
    if (balancer) {
        // value(i) gives 0 when the list is shorter.
        const QList<int> perNode = balancer->connectionsPerNode();
        report.counts.append({QStringLiteral("connects through the balancer to the first node"), perNode.value(0)});
        report.counts.append({QStringLiteral("connects through the balancer to the other node"), perNode.value(1)});
    }
    report.counts.append({QStringLiteral("node pauses"), figures.pauses});

    // Every node of the cluster holds the same: what the shoppers and staff
    // were told was checked on the first; the others must not differ.
    QStringList nodeDirs;
    if (twoNodes)
        nodeDirs << other.serverDir;
    for (const QString &dir : options.checkServerDirs)
        nodeDirs << QDir(dir).absolutePath();
    if (!nodeDirs.isEmpty()) {
        Check same(QStringLiteral("every node holds the same orders, lines, history, addresses, stock and carts"));
        QString digestError;
        // The first node's digest is the reference for every other node.
        const QStringList first = nodeDigest(admin, &digestError);
        if (first.isEmpty())
            same.fault(QStringLiteral("%1: %2").arg(target.serverDir, digestError));
        for (const QString &dir : std::as_const(nodeDirs)) {
            // checked counts the nodes compared.
            ++same.checked;
            Target node = target;
            node.serverDir = dir;
            data::Connection c;
            QStringList digest;
            if (openConnection(c, node))
                digest = nodeDigest(c, &digestError);
            else
                digestError = c.lastError().text();
            if (digest.isEmpty()) {
                same.fault(QStringLiteral("%1 cannot be read: %2").arg(dir, digestError));
                continue;
            }
            // Lines are compared by position; past the end of first, value(i) gives an empty
            // string, so an unreadable first node makes every line of the others a fault.
            for (int i = 0; i < digest.size(); ++i)
                if (digest.at(i) != first.value(i))
                    same.fault(QStringLiteral("%1 holds %2, %3 holds %4").arg(dir, digest.at(i), target.serverDir,
                                                                              first.value(i)));
        }
        report.checks << same;
    }
    say(report.text());
    const bool holds = report.allHold();
    dropLogin();
    // Database and journals are kept when asked for or when a check fails; otherwise the tenant is
    // dropped and the temporary folder removed on return.
    if (options.keep || !holds) {
        temporary.setAutoRemove(false);
        say(QStringLiteral("Kept for inspection: database %1, journals in %2").arg(target.database, target.workDir));
    } else {
        dropTenant(target);
    }
    return holds ? 0 : 1;
}

} // namespace stress
