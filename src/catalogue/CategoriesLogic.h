#pragma once

#include "admin/UserAccount.h"
#include "catalogue/ProductsLogic.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace data {
class Connection;
}

namespace catalogue {

/// One entry of the categories tab's region box: the selector's text and
/// the region it stands for (0 for a pseudo entry, -1 for a name that no
/// region has).
struct RegionBoxEntry {
    QString text;
    int regionId = -1;
};

/// True for "All Regions", "Multiple Regions", "All Customers" and "Multiple Customers".
bool isPseudoRegionEntry(const QString &text);

/// The selector's entries with their regions, found by name among the
/// regions (in name order); the n-th entry of a shared name is the n-th
/// region of that name.
QList<RegionBoxEntry> regionBoxEntries(const QStringList &selectorEntries, const QList<std::pair<int, QString>> &regionsByName);

/// The entry a choice shows: a pseudo entry gives way to the first real one.
int shownRegionEntry(const QList<RegionBoxEntry> &entries, int chosen);

QString selectedRegionNotFoundText();
QString assignNotAllowedText();
QString noCategorySelectedText();
QString selectCategoryFirstText();
QString oneCategoryAtATimeText();
QString categoryUniqueText();
QString emptyCategoryNameText();
QString categoryNeedsTextText();
QString categoryExistsText();
QString chooseReplacementText();
QString sameReplacementText();
QString deleteSubcategoriesFirstText();
QString deleteCategoryQuestion(const QString &name);
/// Refusal of an assignment or a delete whose category another user deleted.
QString categoryGoneText();
/// Refusal of a rename whose category no longer has the old name.
QString categoryRenamedMeanwhileText();
/// Refusal of an assignment to a product whose links another user changed
/// since the tab read them.
QString linksChangedMeanwhileText();

/// What decides whether categories may be assigned.
struct AssignRules {
    QString categorieEdit;  ///< the parameters row's 'J' / 'N'
    QString selectorText;   ///< the main window's selector text
    int selectorCount = 0;  ///< entries of the main window's selector
    bool perCustomerCatalogue = false;
};

/// The refusal of "Assign Category" before anything is written; empty when it may go on.
QString assignRefusal(const AssignRules &rules, int selectedCategories);

/// The product list's statement: every product row of the region, or
/// those linked to one category (`categoryId` > 0). Parameter `region`.
QString productListSql(int categoryId);
/// The product list's text filter (SKU or name contains the text as typed);
/// always the region condition.
ListFilter productTextFilter(const QString &text, int region);

/// The outcome of a dialog's action: done, or the message that keeps it open.
struct CategoryOutcome {
    enum class Kind { Done, Unchanged, Refused, Failed };
    Kind kind = Kind::Failed;
    QString message;
    int value = 0;  ///< the new category's id where one is made
    bool ok() const { return kind == Kind::Done; }
};

/// What the categories tab and its dialogs write.
class CategoriesLogic
{
public:
    explicit CategoriesLogic(data::Connection &connection);

    /// Replaces the links of every product by exactly the categories, all
    /// products or none; each product's links go as one insert. `readLinks`
    /// holds each product's categories as the tab read them. Refused,
    /// nothing written, when a category is gone or a product's links are no
    /// longer those read.
    admin::ActionResult assign(const QList<int> &productIds, const QList<int> &categoryIds,
                               const QHash<int, QList<int>> &readLinks);

    /// The categories each product is linked to now.
    QHash<int, QList<int>> linksOf(const QList<int> &productIds);

    /// Renames a category: across all regions, refused when any region has
    /// the new name; or in the region only, refused when the region has it.
    CategoryOutcome rename(const QString &oldName, const QString &newName, bool allRegions, int region);

    /// Adds a category of the region, a child of `currentId` or a sibling
    /// of it (its parent; top level without a current category), last in
    /// the region's order.
    CategoryOutcome add(int region, int currentId, const QString &name, bool asSubcategory);

    /// The refusal of deleting `categoryId` for `replacementId`; empty when
    /// only the question remains.
    QString deleteRefusal(int categoryId, int replacementId);

    /// Deletes a category and gives its products and the product requests
    /// naming it the replacement instead, one link per product. Refused when either category is gone or the
    /// category got a subcategory meanwhile.
    CategoryOutcome remove(int categoryId, int replacementId);

private:
    QString nameOf(int categoryId, bool *found = nullptr);

    data::Connection &m_connection;
};

} // namespace catalogue
