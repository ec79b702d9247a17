#pragma once

#include <QString>

namespace data {

class Connection;

/// The keep-alive statement, run every 30 seconds.
QString keepAliveSql();
/// The connection's temporary table of the shop's picks: created, filled
/// with one row per published active SKU (however many regions publish it)
/// and set to quantity 0.
QString createSelectionSql();
QString fillSelectionSql();
QString zeroSelectionSql();

/// Makes userselection on the connection's current session and checks that
/// it is there with every quantity at 0. False with
/// the connection's lastError() when any step fails.
bool makeUserSelection(Connection &connection);

} // namespace data
