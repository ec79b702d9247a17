// The order road under load, lost connections and hostile input.
//
//   ovrel-stress run --server DIR [--short] [--shoppers N] [--orders N] ...
//       makes a small tenant with little stock on the private server in DIR,
//       starts shopper and staff processes (this program again), kills their
//       connections and, from half-way on, restarts the server; then checks
//       the invariants and prints them with their counts.
//       On a cluster: --also-server DIR (a second node; every other worker on
//       it, or with --balance every connect to either node through a load
//       balancer), --pause-other MS (that node paused once, then resumed),
//       --check-server DIR (a further node that must hold the same at the end).
//   ovrel-stress hostile --server DIR [--count N]
//       types generated hostile text into the real widgets, headless.
//   ovrel-stress shopper|staff ...   one worker of a run (started by run).

#include "app/Application.h"
#include "ovrel-stress/HostileInput.h"
#include "ovrel-stress/StressRun.h"
#include "ovrel-stress/StressShopper.h"
#include "ovrel-stress/StressStaff.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

// Runs one program in four modes chosen by the first argument. The "run" and "hostile" modes are
// the top-level tests, while "shopper" and "staff" are the worker processes that a run starts from
// this same program. Options are parsed into a stress::Target, stress::RunOptions or
// stress::HostileOptions, and the return value of the matching stress entry point becomes the exit
// code. --server is checked before the mode is looked at, so every mode needs it, workers
// included. An unknown or missing mode ends in the help text with exit code 2.
int main(int argc, char *argv[])
{
    // The mode is read straight from argv rather than through the parser. An absent first argument
    // gives an empty string, which matches no mode and falls through to the help text.
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // Every mode runs under the program's application object, headless, so
    // an error escaping a slot is told as the program tells it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object is built only after the platform variable is set, because Qt picks
    // its platform when the application starts. A QT_QPA_PLATFORM value already in the environment
    // is kept.
    app::Application application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ovrel-stress"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stress run of the order road: run, hostile, shopper, staff."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("mode"), QStringLiteral("run, hostile, shopper or staff"));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("private server folder (scripts/db)"),
                                    QStringLiteral("dir"));
    const QCommandLineOption source(QStringLiteral("source"), QStringLiteral("the clone, for db/schema.sql"),
                                    QStringLiteral("dir"), QStringLiteral(OVREL_SOURCE_DIR));
    const QCommandLineOption work(QStringLiteral("work"), QStringLiteral("folder for journals"), QStringLiteral("dir"));
    const QCommandLineOption shortMode(QStringLiteral("short"), QStringLiteral("the short mode (well under a minute)"));
    const QCommandLineOption shoppers(QStringLiteral("shoppers"), QStringLiteral("shopper processes (4)"),
                                      QStringLiteral("n"));
    const QCommandLineOption orders(QStringLiteral("orders"), QStringLiteral("order attempts per shopper (250)"),
                                    QStringLiteral("n"));
    const QCommandLineOption staff(QStringLiteral("staff"), QStringLiteral("staff processes (2)"), QStringLiteral("n"));
    // The seed defaults to 1, so runs without --seed repeat the same generated sequence. Workers
    // and the hostile mode read this same option.
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("random seed"), QStringLiteral("n"),
                                  QStringLiteral("1"));
    const QCommandLineOption maxSeconds(QStringLiteral("max-seconds"), QStringLiteral("time bound"),
                                        QStringLiteral("n"));
    const QCommandLineOption noRestart(QStringLiteral("no-restart"), QStringLiteral("never restart the server"));
    const QCommandLineOption alsoServer(QStringLiteral("also-server"),
                                        QStringLiteral("another node of the same cluster: every other process works on it"),
                                        QStringLiteral("dir"));
    const QCommandLineOption balance(QStringLiteral("balance"),
                                     QStringLiteral("with --also-server: every connect goes to either node, "
                                                    "through a load balancer of the run's own"));
    const QCommandLineOption pauseOther(QStringLiteral("pause-other"),
                                        QStringLiteral("with --also-server: pause that node (SIGSTOP) once for "
                                                       "this long, then resume it"),
                                        QStringLiteral("ms"));
    const QCommandLineOption checkServer(QStringLiteral("check-server"),
                                         QStringLiteral("a further node of the cluster whose data the checks compare "
                                                        "(repeatable)"),
                                         QStringLiteral("dir"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("worker: loopback TCP port"),
                                  QStringLiteral("n"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("worker: login for the TCP port"),
                                  QStringLiteral("name"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("worker: its password"),
                                      QStringLiteral("text"));
    const QCommandLineOption keep(QStringLiteral("keep"), QStringLiteral("keep database and journals"));
    const QCommandLineOption count(QStringLiteral("count"), QStringLiteral("hostile inputs (10000)"),
                                   QStringLiteral("n"));
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("worker: database"),
                                      QStringLiteral("name"));
    const QCommandLineOption login(QStringLiteral("login"), QStringLiteral("worker: login"), QStringLiteral("name"));
    const QCommandLineOption deadline(QStringLiteral("deadline"), QStringLiteral("worker: end (ms since epoch)"),
                                      QStringLiteral("ms"));
    // Every option is registered for every mode. A mode ignores the options it does not read, so a
    // worker's options passed to run are accepted without complaint.
    parser.addOptions({server, source, work, shortMode, shoppers, orders, staff, seed, maxSeconds, noRestart, keep,
                       count, database, login, deadline, alsoServer, balance, pauseOther, checkServer, port, user,
                       password});
    // process() ends the program on --help or on an unknown option, before any mode is chosen.
    parser.process(application);
    // This check runs ahead of the mode check. An unknown mode given without --server therefore
    // gets this message and exit code 2, not the help text.
    if (!parser.isSet(server)) {
        std::fputs("ovrel-stress: --server DIR is required (a server started by scripts/db)\n", stderr);
        return 2;
    }

    if (mode == QLatin1String("shopper") || mode == QLatin1String("staff")) {
        stress::Target target;
        target.serverDir = parser.value(server);
        target.database = parser.value(database);
        target.workDir = parser.value(work);
        // toInt gives 0 when --port is absent or not a number.
        target.port = parser.value(port).toInt();
        target.user = parser.value(user);
        target.password = parser.value(password);
        // Shoppers take login, order count, seed and deadline. The deadline is in ms since the
        // epoch, and an absent value reads as 0.
        if (mode == QLatin1String("shopper"))
            return stress::runShopper({target, parser.value(login), parser.value(orders).toInt(),
                                       parser.value(seed).toULongLong(), parser.value(deadline).toLongLong()});
        // Staff workers take no order count; login, seed and deadline are passed as for a shopper.
        return stress::runStaff({target, parser.value(login), parser.value(seed).toULongLong(),
                                 parser.value(deadline).toLongLong()});
    }
    if (mode == QLatin1String("run")) {
        stress::RunOptions o;
        o.serverDir = parser.value(server);
        o.sourceDir = parser.value(source);
        o.workDir = parser.value(work);
        o.seed = parser.value(seed).toULongLong();
        o.keep = parser.isSet(keep);
        // Restarts are on unless --no-restart is given.
        o.restarts = !parser.isSet(noRestart);
        o.otherServerDir = parser.value(alsoServer);
        o.balance = parser.isSet(balance);
        // This is 0 when --pause-other is absent.
        o.pauseOtherMs = parser.value(pauseOther).toInt();
        // values() keeps every repeat of --check-server, in the order given.
        o.checkServerDirs = parser.values(checkServer);
        // Short mode only replaces the starting values. Explicit options below are applied
        // afterwards and win, so "--short --orders 100" gives 100 orders with the short kill and
        // restart timings.
        if (parser.isSet(shortMode)) {
            o.orders = 30;
            o.maxSeconds = 30;
            o.killMinMs = 40;
            o.killMaxMs = 250;
            o.restartMinMs = 700;
            o.restartMaxMs = 1800;
        }
        // When an option is not given, whatever RunOptions starts with stays in place.
        if (parser.isSet(shoppers))
            o.shoppers = parser.value(shoppers).toInt();
        if (parser.isSet(orders))
            o.orders = parser.value(orders).toInt();
        if (parser.isSet(staff))
            o.staff = parser.value(staff).toInt();
        if (parser.isSet(maxSeconds))
            o.maxSeconds = parser.value(maxSeconds).toInt();
        return stress::runStress(o);
    }
    if (mode == QLatin1String("hostile")) {
        stress::HostileOptions o;
        o.serverDir = parser.value(server);
        o.sourceDir = parser.value(source);
        o.seed = parser.value(seed).toULongLong();
        // An explicit --count wins; otherwise --short gives 400 and a full run gives 10000. For
        // example, "hostile --short" types 400 inputs.
        o.count = parser.isSet(count) ? parser.value(count).toInt() : parser.isSet(shortMode) ? 400 : 10000;
        o.keep = parser.isSet(keep);
        return stress::runHostile(o);
    }
    // showHelp prints the help and exits the process with code 2, so an unknown mode never falls
    // off the end of main.
    parser.showHelp(2);
}
