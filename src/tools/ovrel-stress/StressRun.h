#pragma once

#include "StressCommon.h"

namespace stress {

/// The whole run: tenant, workers, killer, server restarts, checks.
struct RunOptions {
    QString serverDir;   ///< a private server started by scripts/db, which this run may restart
    /// Another node of the same cluster (scripts/db cluster-start): every
    /// other worker works on it, and its connections are killed as well.
    QString otherServerDir;
    /// With otherServerDir: the workers connect through a load balancer
    /// that sends every new connection to either node at random.
    bool balance = false;
    /// With otherServerDir: that node is paused (SIGSTOP) once, a third of
    /// the way through, for this long, then resumed; 0: never.
    int pauseOtherMs = 0;
    /// Further nodes of the cluster: at the end every node must hold the
    /// same orders, history, stock and carts.
    QStringList checkServerDirs;
    QString sourceDir;   ///< the clone (db/schema.sql)
    QString workDir;     ///< journals; a temporary folder when empty
    int shoppers = 4;
    int orders = 250;    ///< order attempts per shopper
    int staff = 2;
    quint64 seed = 1;
    int maxSeconds = 900;
    bool restarts = true;
    int killMinMs = 150;
    int killMaxMs = 700;
    int restartMinMs = 1000;
    int restartMaxMs = 2500;
    bool keep = false;   ///< keep the database and journals
};

/// Runs it; prints the figures and the invariants. 0 when every invariant
/// holds, 1 when one is broken, 2 when the run could not be made.
int runStress(const RunOptions &options);

} // namespace stress
