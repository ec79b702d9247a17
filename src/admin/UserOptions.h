#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace data {
class Connection;
}

namespace admin {

/// The user option flags `opties`: one '0'/'1' character per position.
namespace UserOptions {

/// The value of a user that has none stored.
inline constexpr char DefaultFlags[] = "0100000000";
inline constexpr int FlagCount = 10;

/// Positions of the flags that have a meaning.
enum Position {
    HideMenuBar = 1,
    HideTabs = 2,
    HideEmptyStock = 3,
    WarnOnExitWithCart = 4,
    NoSingleItemWarning = 5,
    HidePricing = 6,
    IncludeInactive = 7,
    HidePictures = 8,
};

/// One check box of the options dialog.
struct Box {
    int position;
    QString objectName;
    QString caption;
};

/// The check boxes in the dialog's order, top to bottom.
QList<Box> boxes();

/// Whether a user of this role sees the box for a position.
bool isVisible(int position, const QString &role);

/// The positions a role sees, in the dialog's order.
QList<int> visiblePositions(const QString &role);

/// Ten flags: NULL gives the default; a short value is completed from the
/// default, a long one cut.
QString normalized(const QString &stored);

/// Whether the flag at a position (1..10) is on: anything but '0'.
bool isOn(const QString &stored, int position);

/// Sets one position of a user's stored flags in a single statement, leaving
/// the others as stored (another program of the same user may have changed
/// them). Returns the flags now stored, or nothing when the position cannot
/// be changed by this role or the write failed.
std::optional<QString> setFlag(data::Connection &connection, int userId, const QString &role,
                               int position, bool on);

} // namespace UserOptions
} // namespace admin
