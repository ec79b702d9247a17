#pragma once

#include "StressChecks.h"

namespace stress {

/// The invariants of the grids and the category assignment under two
/// users: every value saved is the value now, or a later save had read it,
/// or its saver was told; no two saves stored from one reading. Appends its
/// checks and counts.
void checkAdmin(data::Connection &connection, const QList<QJsonObject> &staffEvents, Report &report);

} // namespace stress
