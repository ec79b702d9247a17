#pragma once

#include <QString>

namespace data {
class Dataset;
}

namespace app {

/// What the selected entry of the region/customer selector is.
enum class SelectorEntry { Region, All, Multiple };

SelectorEntry classifySelectorEntry(const QString &text, bool customerMode);

/// The selected region for a pseudo entry. "All ..." is shown only to a user
/// who may see every region: 0. "Multiple ..." is shown only to a user whose
/// home region is -1 (several regions): -1 again, as at the session's start,
/// because later screens read 0 as "every region".
int pseudoEntryRegion(SelectorEntry entry);

/// The window caption after `text` was selected: the part from the first
/// "region :" (customer mode: "customer :") on is replaced; a caption
/// without it gets the part appended.
QString regionCaption(const QString &caption, const QString &text, bool customerMode);

/// The outcome of applying a selector entry to the region list.
struct RegionChangeResult {
    bool found = true;  ///< false: a region name no longer in jos_country
    int region = 0;
    QString caption;
};

/// Applies the selector's text: clears the filter of dbCountry, looks the
/// name up, and narrows dbCountry to the chosen region (to none for
/// "Multiple ..."). Throws data::DataError when the region list cannot be read.
RegionChangeResult applySelectorEntry(data::Dataset &dbCountry, const QString &text, bool customerMode,
                                      const QString &caption);

} // namespace app
