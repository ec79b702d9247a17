#pragma once

namespace data {
class TMainData;
}

namespace app {

/// Rebuilds every address's contact name from its name parts and gives
/// every product without a price a price row of 0, as one unit of work.
/// Returns the number of price rows added. Throws data::DataError (nothing
/// is kept then).
int repairPricesAndContacts(data::TMainData &md);

/// The maintenance command with its messages.
void RepopulateContacts(data::TMainData &md);

} // namespace app
