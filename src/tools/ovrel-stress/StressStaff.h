#pragma once

#include "StressCommon.h"

namespace stress {

/// What one staff process is asked to do.
struct StaffPlan {
    Target target;
    QString login;
    quint64 seed = 1;
    qint64 deadline = 0;  ///< ms since the epoch
};

/// One member of staff: the program's data module and order actions,
/// headless, on a connection of its own. Ships, cancels and handles
/// reservations of the orders as they appear, also orders another process
/// is handling at the same moment, and stands in for the outside process
/// that clears `emailversturen`. Runs until the stop file appears.
int runStaff(const StaffPlan &plan);

} // namespace stress
