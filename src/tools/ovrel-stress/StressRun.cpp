#include "StressRun.h"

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
        auto r = admin.run(QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = :db "
                                          "AND ID <> CONNECTION_ID() AND COMMAND <> 'Daemon'")
                               + (duringCommit ? QStringLiteral(" AND INFO = 'COMMIT'") : QString()),
                           {{QStringLiteral("db"), m_target.database}});
        QList<qint64> ids;
        while (r.ok && r.query.next())
            ids << r.query.value(0).toLongLong();
        if (ids.isEmpty())
            return false;
        const qint64 id = ids.at(int(random.bounded(ids.size())));
        // A server-given number, not user input.
        return admin.run(QStringLiteral("KILL CONNECTION %1").arg(id), {}, data::StatementKind::Write).ok;
    }

    bool restart(bool hard, int downMs, QString *error)
    {
        QFile pidFile(m_target.serverDir + QStringLiteral("/mysqld.pid"));
        if (!pidFile.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("no pid file");
            return false;
        }
        const pid_t pid = pid_t(QString::fromLatin1(pidFile.readAll()).trimmed().toLongLong());
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (pid <= 0 || !cmdline.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("the server's command line cannot be read");
            return false;
        }
        QStringList args;
        for (const QByteArray &part : cmdline.readAll().split('\0'))
            if (!part.isEmpty())
                args << QString::fromLocal8Bit(part);
        if (args.isEmpty()
            || (!args.first().contains(QLatin1String("mariadbd")) && !args.first().contains(QLatin1String("mysqld")))) {
            *error = QStringLiteral("pid %1 is not the server").arg(pid);
            return false;
        }
        ::kill(pid, hard ? SIGKILL : SIGTERM);
        QElapsedTimer waited;
        waited.start();
        while (::kill(pid, 0) == 0) {
            if (waited.elapsed() > 120000) {
                *error = QStringLiteral("the server did not stop");
                return false;
            }
            pause(50);
        }
        pause(downMs);
        QFile::remove(m_target.socket());
        QProcess start;
        start.setProgram(args.takeFirst());
        start.setArguments(args);
        start.setStandardOutputFile(QProcess::nullDevice());
        start.setStandardErrorFile(QProcess::nullDevice());
        if (!start.startDetached()) {
            *error = QStringLiteral("the server could not be started again");
            return false;
        }
        waited.restart();
        while (waited.elapsed() < 120000) {
            if (QFile::exists(m_target.socket())) {
                data::Connection probe;
                probe.setParams(connectionParams(m_target));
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
        return r.ok && (!r.query.next() || r.query.value(1).toString() == QLatin1String("Synced"));
    }

    Target m_target;
};

struct Worker {
    QString name;
    std::unique_ptr<QProcess> process;
    bool shopper = false;
};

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
    QTemporaryDir temporary;
    Target target;
    target.serverDir = QDir(options.serverDir).absolutePath();
    target.workDir = options.workDir.isEmpty() ? temporary.path() : QDir(options.workDir).absolutePath();
    QDir().mkpath(target.workDir);
    QFile::remove(stopFile(target));
    target.database = QStringLiteral("stress_%1_%2").arg(QCoreApplication::applicationPid()).arg(options.seed);
    installHeadlessPerson();

    Tenant tenant;
    QString error;
    say(QStringLiteral("ovrel-stress: %1 shoppers x %2 order attempts, %3 staff, seed %4, database %5")
            .arg(options.shoppers).arg(options.orders).arg(options.staff).arg(options.seed).arg(target.database));
    if (!createTenant(target, options.sourceDir, options.shoppers, options.staff, tenant, &error)) {
        say(QStringLiteral("The tenant could not be made: ") + error);
        dropTenant(target);
        return 2;
    }

    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    const qint64 deadline = started + qint64(options.maxSeconds) * 1000;
    QRandomGenerator random(options.seed);
    std::vector<Worker> workers;
    Target other = target;
    if (!options.otherServerDir.isEmpty())
        other.serverDir = QDir(options.otherServerDir).absolutePath();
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
        w.process->setProcessChannelMode(QProcess::MergedChannels);
        w.process->setStandardOutputFile(target.workDir + QLatin1Char('/') + login + QStringLiteral(".log"));
        w.process->start(QCoreApplication::applicationFilePath(), args);
        workers.push_back(std::move(w));
    };
    QStringList shopperLogins = tenant.shoppers;
    if (!tenant.noStockShopper.isEmpty())
        shopperLogins << tenant.noStockShopper;
    for (const QString &login : std::as_const(shopperLogins))
        spawn(QStringLiteral("shopper"), login, true);
    for (const QString &login : std::as_const(tenant.staff))
        spawn(QStringLiteral("staff"), login, false);

    data::Connection admin;
    openConnection(admin, target);
    Server server(target);
    data::Connection otherAdmin;
    Server otherServer(other);
    const bool twoNodes = other.serverDir != target.serverDir;
    if (twoNodes)
        openConnection(otherAdmin, other);
    RunFigures figures;
    const int totalAttempts = options.orders * int(shopperLogins.size());
    qint64 nextKill = started + random.bounded(options.killMinMs, options.killMaxMs);
    qint64 nextSample = started;
    qint64 nextProgress = started;
    qint64 nextRestart = 0;
    int attemptsSoFar = 0;
    bool stopping = false;
    qint64 stopAt = 0;
    for (;;) {
        QCoreApplication::processEvents();
        pause(15);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        bool shoppersRunning = false;
        bool anyRunning = false;
        for (const Worker &w : workers) {
            const bool running = w.process->state() != QProcess::NotRunning;
            anyRunning |= running;
            shoppersRunning |= running && w.shopper;
        }
        if (!anyRunning)
            break;
        if (!shoppersRunning && !stopping) {
            QFile stop(stopFile(target));
            stop.open(QIODevice::WriteOnly);
            stopping = true;
            stopAt = now;
        }
        if (stopping && now - stopAt > 60000) {
            for (Worker &w : workers)
                if (w.process->state() != QProcess::NotRunning) {
                    figures.processFailures << w.name + QStringLiteral(" did not stop and was ended");
                    w.process->kill();
                    w.process->waitForFinished(5000);
                }
            break;
        }
        if (stopping)
            continue;
        // Read often: a short run on a fast machine is over in under a
        // second, and the restarts start at its half-way mark.
        if (now >= nextProgress) {
            attemptsSoFar = countAttempts(target.workDir);
            nextProgress = now + 20;
        }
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
        if (now >= nextKill) {
            const bool onOther = twoNodes && random.bounded(2) == 1;
            if (onOther ? otherServer.kill(otherAdmin, random) : server.kill(admin, random))
                ++figures.kills;
            nextKill = now + random.bounded(options.killMinMs, options.killMaxMs);
        } else if (server.kill(admin, random, true)) {
            ++figures.kills;
            ++figures.commitKills;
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
                if (!server.restart(hard, random.bounded(200, 1500), &error)) {
                    say(QStringLiteral("The server could not be restarted: ") + error);
                    figures.processFailures << QStringLiteral("server restart: ") + error;
                    QFile stop(stopFile(target));
                    stop.open(QIODevice::WriteOnly);
                    stopping = true;
                    stopAt = now;
                    continue;
                }
                ++figures.restarts;
                nextRestart = QDateTime::currentMSecsSinceEpoch()
                              + random.bounded(options.restartMinMs, options.restartMaxMs);
            }
        }
        if (now > deadline + 30000) {
            QFile stop(stopFile(target));
            stop.open(QIODevice::WriteOnly);
            stopping = true;
            stopAt = now;
        }
    }
    for (Worker &w : workers) {
        w.process->waitForFinished(10000);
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

    openConnection(admin, target);
    // On a cluster node, reads wait until the node has applied what the
    // others stored (no such setting on a single server).
    admin.run(QStringLiteral("SET SESSION wsrep_sync_wait = 1"), {}, data::StatementKind::Write);
    Report report = checkRun(admin, tenant, shopperEvents, staffEvents, figures);
    report.counts.prepend({QStringLiteral("seconds"), seconds});
    say(report.text());
    const bool holds = report.allHold();
    if (options.keep || !holds) {
        temporary.setAutoRemove(false);
        say(QStringLiteral("Kept for inspection: database %1, journals in %2").arg(target.database, target.workDir));
    } else {
        dropTenant(target);
    }
    return holds ? 0 : 1;
}

} // namespace stress
