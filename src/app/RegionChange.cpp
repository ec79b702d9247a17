/*
 * Turns the text picked in the region or customer selector into a region id, a new window caption
 * and a filter on the region list. applySelectorEntry ties the helpers together: classify the
 * text, map pseudo entries to an id, rebuild the caption, then narrow dbCountry.
 */
#include "app/RegionChange.h"

#include "data/Dataset.h"

namespace app {

namespace {
const QString CountryId = QStringLiteral("country_id");

void narrowTo(data::Dataset &dbCountry, int id)
{
    dbCountry.setFilter(QStringLiteral("country_id = :selected_country"), {{QStringLiteral("selected_country"), id}});
}
} // namespace

SelectorEntry classifySelectorEntry(const QString &text, bool customerMode)
{
    // An exact, case-sensitive match against the pseudo entries; any other text is treated as a
    // region name.
    if (text == (customerMode ? u"All Customers" : u"All Regions"))
        return SelectorEntry::All;
    if (text == (customerMode ? u"Multiple Customers" : u"Multiple Regions"))
        return SelectorEntry::Multiple;
    return SelectorEntry::Region;
}

int pseudoEntryRegion(SelectorEntry entry)
{
    return entry == SelectorEntry::Multiple ? -1 : 0;
}

QString regionCaption(const QString &caption, const QString &text, bool customerMode)
{
    if (customerMode) {
        // The customer tail replaces everything from the first marker; with no marker it is
        // appended after six spaces.
        const int at = caption.indexOf(QStringLiteral("customer :"));
        const QString tail = QStringLiteral("customer : ") + text;
        return at < 0 ? caption + QStringLiteral("      ") + tail : caption.left(at) + tail;
    }
    const int at = caption.indexOf(QStringLiteral("region :"));
    if (at < 0)
        return caption + QStringLiteral("        region : ") + text;
    // left(at + 1) keeps the marker's leading "r", so "Shop region : A" with text B becomes "Shop
    // region : B".
    return caption.left(at + 1) + QStringLiteral("egion : ") + text;
}

RegionChangeResult applySelectorEntry(data::Dataset &dbCountry, const QString &text, bool customerMode,
                                      const QString &caption)
{
    RegionChangeResult r;
    // The filter is cleared first so that locate searches every region, not only the one an
    // earlier choice narrowed to.
    dbCountry.clearFilter();
    if (!dbCountry.isOpen())
        dbCountry.open();
    const SelectorEntry entry = classifySelectorEntry(text, customerMode);
    if (entry != SelectorEntry::Region) {
        r.region = pseudoEntryRegion(entry);
        // Both customer pseudo entries read as the entry chosen.
        r.caption = regionCaption(caption, text, customerMode);
        // "All ..." gives 0 and leaves the list unfiltered; "Multiple ..." gives -1 and filters to
        // id -1.
        if (r.region != 0)
            narrowTo(dbCountry, r.region);
        return r;
    }
    if (!dbCountry.locate(QStringLiteral("country_name"), text)) {
        r.found = false;
        r.caption = caption;
        return r;
    }
    r.region = dbCountry.value(CountryId).toInt();
    r.caption = regionCaption(caption, text, customerMode);
    narrowTo(dbCountry, r.region);
    return r;
}

} // namespace app
