#pragma once

#include "StressChecks.h"

namespace stress {

/// The invariants of the administration screens under two users: no
/// product field saved and then lost unseen, no category link or
/// subcategory without its category. Appends its checks and counts.
void checkCatalogue(data::Connection &connection, const QList<QJsonObject> &staffEvents, Report &report);

} // namespace stress
