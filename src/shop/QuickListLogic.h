#pragma once

#include "orders/OrderActions.h"

#include <QString>

namespace data {
class Connection;
}

namespace orders {

/// How the cart goes into a new quicklist: the save buttons' modal results.
enum QuickListMode {
    MoveWithQuantities = 1,     ///< "Move with selected Quantities (Shoppingcart emptied)"
    SaveWithoutQuantities = 4,  ///< "Save without Quantities (Shoppingcart kept)"
    SaveWithQuantities = 6,     ///< "Save with selected Quantities (Shoppingcart kept)"
};

/// Characters a quicklist's name holds.
constexpr int QuickListNameWidth = 100;

/// The name test of the save buttons.
enum class QuickListName { Valid, Missing, Taken };

/// Missing when the trimmed name is empty; Taken when one of the user's
/// quicklists has that name, both sides trimmed and letter case counting.
QuickListName checkQuickListName(data::Connection &connection, int userId, const QString &name, bool *ok = nullptr);

namespace QuickListTexts {
QString nameMissing();
QString nameTaken();
QString cartEmpty();
QString deleteListQuestion();
QString deleteLineQuestion(const QString &sku);
QString goneMeanwhile();
} // namespace QuickListTexts

/// Saves the user's cart as a new quicklist, as one unit: the list row
/// (the name as typed, `permanent` 'Y' or 'N'), one line per cart line in
/// the cart's order (by SKU) numbered from 1, with the cart line's
/// quantity or 0 (SaveWithoutQuantities), and for MoveWithQuantities the
/// cart emptied. The name is tested again inside the unit. value: the new
/// quicklist's id.
OrderActionResult moveCartToQuickList(data::Connection &connection, int userId, const QString &name, bool permanent,
                                      QuickListMode mode);

/// Writes a quicklist's name as given (no test for an empty or repeated name).
OrderActionResult renameQuickList(data::Connection &connection, int userId, int quickListId, const QString &name);

/// Deletes one line of one of the user's quicklists.
OrderActionResult deleteQuickListLine(data::Connection &connection, int userId, int quickListId, int line,
                                      const QString &sku);

/// Deletes one of the user's quicklists with its lines, as one unit.
OrderActionResult deleteQuickList(data::Connection &connection, int userId, int quickListId);

} // namespace orders
