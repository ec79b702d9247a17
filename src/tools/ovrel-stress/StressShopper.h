#pragma once

#include "StressCommon.h"

namespace stress {

/// What one shopper process is asked to do.
struct ShopperPlan {
    Target target;
    QString login;
    int orders = 250;      ///< order attempts
    quint64 seed = 1;
    qint64 deadline = 0;   ///< ms since the epoch; stop starting attempts after it
};

/// One shopper: the program's data module, shop, cart and order writing,
/// headless, on a connection of its own. Fills carts and sends orders and
/// reservations; writes every attempt to its journal. Returns the exit code.
int runShopper(const ShopperPlan &plan);

} // namespace stress
