#pragma once

#include "catalogue/SkuWidth.h"

#include "catalogue/RegionListFilter.h"

#include <QList>
#include <QString>

namespace data {
class Connection;
}

namespace catalogue {


/// What the rename dialog asks for.
struct SkuRename {
    QString currentSku;
    QString newSku;        ///< as typed; blanks at both ends are dropped
    int regionId = 0;      ///< the chosen region or customer; 0 for none
    bool allRegions = true;
};

/// How a rename ended.
struct SkuRenameOutcome {
    enum class Kind {
        Renamed,   ///< stored; `message` holds the picture notice, if any
        Refused,   ///< a check did not hold; nothing written
        Failed,    ///< the unit failed; nothing written
    };
    Kind kind = Kind::Refused;
    QString newSku;         ///< the trimmed code, also when refused
    QString message;        ///< refusal or failure text (themed message)
    QString pictureNotice;  ///< plain message after a rename whose picture stayed
    bool chooseRegion = false;  ///< the refusal wants a region chosen first

    bool renamed() const { return kind == Kind::Renamed; }
};

/// A region the rename may be narrowed to, by id: two regions may share a name.
struct RenameRegion {
    int id = 0;
    QString name;
};

/// The plain message when the new code has its own picture already.
QString pictureKeptText();

/// Gives a SKU a new code in its product rows, its order lines and its
/// picture row, in all regions or in one.
class SkuRenameLogic
{
public:
    explicit SkuRenameLogic(data::Connection &connection);

    /// The regions of the drop-down by name: those of the user's region
    /// list. Throws DataError.
    QList<RenameRegion> regions(const RegionListFilter &userRegions);

    /// Checks the request in the dialog's order and renames, all or nothing.
    SkuRenameOutcome rename(const SkuRename &request);

private:
    data::Connection &m_connection;
};

} // namespace catalogue
