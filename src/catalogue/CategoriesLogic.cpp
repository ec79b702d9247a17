/*
 * Implements the categories tab's rules: it maps the region selector's entries to region ids,
 * builds the product list's SQL and text filter, supplies the user-facing texts, and stores
 * category changes. Each storing method (assign, rename, add, remove) opens a data::Transaction,
 * locks the rows it checks with FOR UPDATE or LOCK IN SHARE MODE, and returns early with a refusal
 * when a check fails. Only admin::finishChange, reached after every step has passed, commits the
 * unit. linksOf and assign work as a pair: the caller reads a set of products' links, keeps them,
 * and passes them back so that assign can see whether another user changed them since.
 */
#include "catalogue/CategoriesLogic.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/ErrorText.h"
#include "data/LikePattern.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace catalogue {

namespace {

// Prefix of every failure message from storing; %1 takes the plain error text. It is also handed
// to finishChange for a failed commit.
const QString notStoredText = QStringLiteral("The categories were not changed: %1");

// value carries the new category's id for add and 0 elsewhere; message is empty unless something
// is refused or failed.
CategoryOutcome outcome(CategoryOutcome::Kind kind, const QString &message = QString(), int value = 0)
{
    CategoryOutcome o;
    o.kind = kind;
    o.message = message;
    o.value = value;
    return o;
}

// Turns a failed statement into a Failed outcome whose message is notStoredText filled with the
// statement's plain error text.
CategoryOutcome failed(const data::StatementResult &r)
{
    return outcome(CategoryOutcome::Kind::Failed, notStoredText.arg(data::plainErrorText(r.error)));
}

// Commits through admin::finishChange; success becomes Done with the given value, failure becomes
// Failed with finishChange's message.
CategoryOutcome committed(data::Transaction &unit, const data::Connection &connection, int value = 0)
{
    const admin::ActionResult r = admin::finishChange(unit, connection, notStoredText, value);
    return r.ok ? outcome(CategoryOutcome::Kind::Done, QString(), value) : outcome(CategoryOutcome::Kind::Failed, r.message);
}

} // namespace

// The four selector entries that name no single region; the comparison is exact and
// case-sensitive.
bool isPseudoRegionEntry(const QString &text)
{
    return text == u"All Regions" || text == u"Multiple Regions" || text == u"All Customers"
           || text == u"Multiple Customers";
}

// Pairs each selector entry with a region id: a pseudo entry gets 0, a name found in regionsByName
// gets that region's id, and an unmatched name keeps -1. Repeated names are told apart by
// occurrence: the k-th entry with a given text takes the k-th region of that name in
// regionsByName's order. For example, entries "North","North","North" with regions (5,"North") and
// (9,"North") give 5, 9 and then -1.
QList<RegionBoxEntry> regionBoxEntries(const QStringList &selectorEntries,
                                       const QList<std::pair<int, QString>> &regionsByName)
{
    QList<RegionBoxEntry> entries;
    QHash<QString, int> seen;
    for (const QString &text : selectorEntries) {
        RegionBoxEntry e{text, -1};
        if (isPseudoRegionEntry(text)) {
            e.regionId = 0;
        } else {
            // seen.value returns 0 for a text not met before, so the first entry with a name looks
            // for the first region of that name.
            const int occurrence = seen.value(text);
            seen.insert(text, occurrence + 1);
            int n = 0;
            for (const auto &[id, name] : regionsByName) {
                // n counts the matching regions passed so far, so the break happens on the
                // occurrence-th match and no earlier.
                if (name == text && n++ == occurrence) {
                    e.regionId = id;
                    break;
                }
            }
        }
        entries.append(e);
    }
    return entries;
}

// A chosen pseudo entry is replaced by entry 1, but only when there is more than one entry; any
// other index, including one out of range, is returned unchanged. For example, with entries ["All
// Regions","North"], chosen 0 gives 1 and chosen 1 stays 1.
int shownRegionEntry(const QList<RegionBoxEntry> &entries, int chosen)
{
    if (chosen >= 0 && chosen < entries.size() && isPseudoRegionEntry(entries.at(chosen).text) && entries.size() > 1)
        return 1;
    return chosen;
}

QString selectedRegionNotFoundText()
{
    return QStringLiteral("Selected Region/Customer not found, please contact support");
}

QString assignNotAllowedText()
{
    return QStringLiteral("Sorry, assigning categories without selecting All Regions not allowed.");
}

QString noCategorySelectedText()
{
    return QStringLiteral("At least select one product to asign to a category....");
}

QString selectCategoryFirstText()
{
    return QStringLiteral("Please select a Category to edit first.");
}

QString oneCategoryAtATimeText()
{
    return QStringLiteral("Only one Category can be edited at a time. Click a sub-category again to select it by itself.");
}

QString categoryUniqueText()
{
    return QStringLiteral("That category already exists, categories must be unique");
}

QString emptyCategoryNameText()
{
    return QStringLiteral("Empty category name not allowed.");
}

QString categoryNeedsTextText()
{
    return QStringLiteral("A category must have some text....");
}

QString categoryExistsText()
{
    return QStringLiteral("That category already exists");
}

QString chooseReplacementText()
{
    return QStringLiteral("Please select a new category for the products with the deleted category");
}

QString sameReplacementText()
{
    return QStringLiteral("Delete and replace with the same category is not possible...");
}

QString deleteSubcategoriesFirstText()
{
    return QStringLiteral("Please delete all sub-categories first.");
}

QString categoryGoneText()
{
    return QStringLiteral("A category you chose was deleted by another user meanwhile; nothing was changed. "
                          "The categories are shown again as they are now.");
}

QString categoryRenamedMeanwhileText()
{
    return QStringLiteral("This category was renamed or deleted by another user meanwhile; nothing was changed. "
                          "The categories are shown again as they are now.");
}

QString linksChangedMeanwhileText()
{
    return QStringLiteral("Another user changed the categories of a product you selected meanwhile; nothing was "
                          "changed. Its categories are shown again as they are now.");
}

QString deleteCategoryQuestion(const QString &name)
{
    return QStringLiteral("Are you sure you want to delete category : ") + name + QStringLiteral(" ?");
}

// Two checks in order: with categorieEdit "N", a selector not on All Regions, no per-customer
// catalogue and more than one selector entry, assigning is refused; otherwise zero selected
// categories is refused. An empty string lets the assignment go ahead.
QString assignRefusal(const AssignRules &rules, int selectedCategories)
{
    if (rules.categorieEdit == u"N" && rules.selectorText != u"All Regions" && !rules.perCustomerCatalogue
        && rules.selectorCount > 1)
        return assignNotAllowedText();
    if (selectedCategories == 0)
        return noCategorySelectedText();
    return QString();
}

// An id of 0 or below lists every product of the region; a positive id joins the link table so
// only that category's products remain. Both forms bind :region, which the caller supplies.
QString productListSql(int categoryId)
{
    if (categoryId <= 0)
        return QStringLiteral("SELECT product_sku, product_name, product_id, active FROM jos_vm_product "
                              "WHERE country_id = :region ORDER BY product_sku");
    // The category's id is a whole number written into the statement.
    return QStringLiteral("SELECT p.product_sku, p.product_name, p.product_id, p.active FROM jos_vm_product p "
                          "JOIN jos_vm_product_category_xref x ON x.product_id = p.product_id "
                          "WHERE p.country_id = :region AND x.category_id = %1 ORDER BY p.product_sku")
        .arg(categoryId);
}

// Returns a WHERE fragment with its bound values. Blank or whitespace-only text restricts to the
// region alone; otherwise the sku or the name must match one shared contains-pattern from
// data::LikePattern, built from the text as given.
ListFilter productTextFilter(const QString &text, int region)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {QStringLiteral("country_id = :filterregion"), {{QStringLiteral("filterregion"), region}}};
    using namespace data::LikePattern;
    const QString pattern = contains(text, Wildcards::Kept);
    return {QStringLiteral("(%1 OR %2) AND country_id = :filterregion")
                .arg(condition(QStringLiteral("product_sku"), QStringLiteral("sku")),
                     condition(QStringLiteral("product_name"), QStringLiteral("name"))),
            {{QStringLiteral("sku"), pattern}, {QStringLiteral("name"), pattern}, {QStringLiteral("filterregion"), region}}};
}

// The connection is held by reference, so it must outlive this object.
CategoriesLogic::CategoriesLogic(data::Connection &connection)
    : m_connection(connection)
{
}

namespace {

/// ":p0, :p1, ..." for the ids, with their values.
QString idHolders(const QList<int> &ids, const QString &prefix, QVariantMap &values)
{
    // For example, ids {7,9} with prefix "p" give ":p0,:p1" and add p0=7 and p1=9 to values. Every
    // caller here checks first that the list is not empty, so the IN list is never empty.
    QStringList holders;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        holders << QStringLiteral(":%1%2").arg(prefix).arg(i);
        values.insert(QStringLiteral("%1%2").arg(prefix).arg(i), ids.at(i));
    }
    return holders.join(u',');
}

} // namespace

// Every requested product gets an entry, empty when it has no links, so the caller can tell "no
// links" from "not read". Because of the ORDER BY, each product's categories arrive in ascending
// order, which is the form assign compares against. A failed query throws a DataError tagged
// "QryCatRef" instead of returning.
QHash<int, QList<int>> CategoriesLogic::linksOf(const QList<int> &productIds)
{
    QHash<int, QList<int>> links;
    if (productIds.isEmpty())
        return links;
    for (const int product : productIds)
        links.insert(product, {});
    QVariantMap values;
    const QString holders = idHolders(productIds, QStringLiteral("p"), values);
    auto r = m_connection.run(QStringLiteral("SELECT product_id, category_id FROM jos_vm_product_category_xref "
                                             "WHERE product_id IN (%1) ORDER BY product_id, category_id")
                                  .arg(holders),
                              values);
    if (!r)
        throw data::DataError(QStringLiteral("QryCatRef"), r.error);
    while (r.query.next())
        links[r.query.value(0).toInt()] << r.query.value(1).toInt();
    return links;
}

// Replaces each product's links with exactly categoryIds; an empty categoryIds removes all of
// them. The order is fixed: share-lock the chosen categories and refuse if any is gone, lock the
// products' link rows and refuse if they differ from readLinks, then delete and reinsert per
// product, and finally commit. Any refusal returns before finishChange, so nothing is committed.
admin::ActionResult CategoriesLogic::assign(const QList<int> &productIds, const QList<int> &categoryIds,
                                            const QHash<int, QList<int>> &readLinks)
{
    // No products means no statement and no transaction; the result is done with a count of 0.
    if (productIds.isEmpty())
        return admin::ActionResult::done(0);
    data::Transaction unit(m_connection);
    // The categories are held until the links are stored: a delete waits
    // for them, and a category deleted before is seen as gone.
    if (!categoryIds.isEmpty()) {
        QVariantMap ids;
        const QString holders = idHolders(categoryIds, QStringLiteral("c"), ids);
        auto held = m_connection.run(QStringLiteral("SELECT category_id FROM jos_vm_category WHERE category_id IN (%1) "
                                                    "ORDER BY category_id LOCK IN SHARE MODE")
                                         .arg(holders),
                                     ids);
        if (!held)
            return admin::ActionResult::refused(notStoredText.arg(data::plainErrorText(held.error)));
        // The ids actually found; each chosen id must be among them, or the whole assignment is
        // refused as gone.
        QSet<int> there;
        while (held.query.next())
            there.insert(held.query.value(0).toInt());
        for (const int category : categoryIds) {
            if (!there.contains(category))
                return admin::ActionResult::refused(categoryGoneText());
        }
    }
    // The products' links are held too, and must still be those the tab
    // read: another user's assignment or a delete that moved them is not
    // undone unseen.
    {
        QVariantMap ids;
        const QString holders = idHolders(productIds, QStringLiteral("p"), ids);
        auto now = m_connection.run(QStringLiteral("SELECT product_id, category_id FROM jos_vm_product_category_xref "
                                                   "WHERE product_id IN (%1) ORDER BY product_id, category_id FOR UPDATE")
                                        .arg(holders),
                                    ids);
        if (!now)
            return admin::ActionResult::refused(notStoredText.arg(data::plainErrorText(now.error)));
        QHash<int, QList<int>> stored;
        while (now.query.next())
            stored[now.query.value(0).toInt()] << now.query.value(1).toInt();
        for (const int product : productIds) {
            // A product missing from readLinks reads as an empty list, so it passes only if it has
            // no stored links. Sorting matches the ascending order of the stored read: read {12,4}
            // and stored 4,12 compare equal.
            QList<int> read = readLinks.value(product);
            std::sort(read.begin(), read.end());
            if (stored.value(product) != read)
                return admin::ActionResult::refused(linksChangedMeanwhileText());
        }
    }
    for (const int product : productIds) {
        // Old links are removed before the new ones are inserted, so a category the product keeps
        // is not inserted twice.
        auto removed = m_connection.run(QStringLiteral("DELETE FROM jos_vm_product_category_xref WHERE product_id = :product"),
                                        {{QStringLiteral("product"), product}}, data::StatementKind::Write);
        if (!removed)
            return admin::ActionResult::refused(notStoredText.arg(data::plainErrorText(removed.error)));
        if (categoryIds.isEmpty())
            continue;
        QStringList rows;
        QVariantMap values{{QStringLiteral("product"), product}};
        // One multi-row INSERT per product: categories {3,8} give "(:product, :c0),(:product,
        // :c1)" with c0=3 and c1=8.
        for (qsizetype i = 0; i < categoryIds.size(); ++i) {
            const QString name = QStringLiteral("c%1").arg(i);
            rows << QStringLiteral("(:product, :%1)").arg(name);
            values.insert(name, categoryIds.at(i));
        }
        auto inserted = m_connection.run(
            QStringLiteral("INSERT INTO jos_vm_product_category_xref (product_id, category_id) VALUES ") + rows.join(u','),
            values, data::StatementKind::Write);
        if (!inserted)
            return admin::ActionResult::refused(notStoredText.arg(data::plainErrorText(inserted.error)));
    }
    // The value reported on success is the number of products whose links were replaced.
    return admin::finishChange(unit, m_connection, notStoredText, int(productIds.size()));
}

// Renames by name, not by id: with allRegions every category of exactly that name in any region is
// renamed; otherwise only those in region. A new name that, once trimmed, equals oldName gives
// Unchanged before any statement runs, so "Tools " against "Tools" changes nothing.
CategoryOutcome CategoriesLogic::rename(const QString &oldName, const QString &newName, bool allRegions, int region)
{
    const QString name = newName.trimmed();
    if (name == oldName)
        return outcome(CategoryOutcome::Kind::Unchanged);
    if (name.isEmpty())
        return outcome(CategoryOutcome::Kind::Refused, emptyCategoryNameText());

    data::Transaction unit(m_connection);
    if (!allRegions) {
        // The region's rows are locked, so that two renames (or an add) to
        // one name cannot both pass the test.
        auto names = m_connection.run(
            QStringLiteral("SELECT category_name FROM jos_vm_category WHERE country_id = :region FOR UPDATE"),
            {{QStringLiteral("region"), region}});
        if (!names)
            return failed(names);
        // The test is an exact string comparison, so a name differing only in case from an
        // existing one passes.
        while (names.query.next()) {
            if (names.query.value(0).toString() == name)
                return outcome(CategoryOutcome::Kind::Refused, categoryUniqueText());
        }
    } else {
        // A locking read: the rows it passes stay locked until the rename
        // commits, so a rename to the same name at once waits and then sees it.
        auto taken = m_connection.run(
            QStringLiteral("SELECT category_id FROM jos_vm_category WHERE category_name = BINARY :name LIMIT 1 "
                           "FOR UPDATE"),
            {{QStringLiteral("name"), name}});
        if (!taken)
            return failed(taken);
        if (taken.query.next())
            return outcome(CategoryOutcome::Kind::Refused, categoryUniqueText());
    }
    // BINARY makes the old name match byte for byte, case included, like the uniqueness test for
    // all regions.
    QString sql = QStringLiteral("UPDATE jos_vm_category SET category_name = :name WHERE category_name = BINARY :old");
    QVariantMap values{{QStringLiteral("name"), name}, {QStringLiteral("old"), oldName}};
    if (!allRegions) {
        sql += QStringLiteral(" AND country_id = :region");
        values.insert(QStringLiteral("region"), region);
    }
    auto update = m_connection.run(sql, values, data::StatementKind::Write);
    if (!update)
        return failed(update);
    // The old name is the condition: a category renamed or deleted since the
    // dialog read it is not touched, and the user is told.
    if (update.query.numRowsAffected() == 0)
        return outcome(CategoryOutcome::Kind::Refused, categoryRenamedMeanwhileText());
    // Reached only when the name is free and at least one row was renamed.
    return committed(unit, m_connection);
}

// found is false both when no row has the id and when the query fails, and the name is then empty;
// found may be null when the caller needs only the name.
QString CategoriesLogic::nameOf(int categoryId, bool *found)
{
    auto r = m_connection.run(QStringLiteral("SELECT category_name FROM jos_vm_category WHERE category_id = :id"),
                              {{QStringLiteral("id"), categoryId}});
    const bool there = r && r.query.next();
    if (found)
        *found = there;
    return there ? r.query.value(0).toString() : QString();
}

// The trimmed name must be non-empty and must not equal any name in the region exactly. The new
// row's list_order is one above the region's highest: orders 1, 4 and 2 give 5, and an empty
// region gives 1. On success the outcome's value is the new category's id.
CategoryOutcome CategoriesLogic::add(int region, int currentId, const QString &name, bool asSubcategory)
{
    const QString text = name.trimmed();
    if (text.isEmpty())
        return outcome(CategoryOutcome::Kind::Refused, categoryNeedsTextText());

    data::Transaction unit(m_connection);
    int parent = 0;
    if (currentId > 0) {
        // Held until the new row is stored, so a delete of it waits.
        auto current = m_connection.run(
            QStringLiteral("SELECT parent_id FROM jos_vm_category WHERE category_id = :id FOR UPDATE"),
            {{QStringLiteral("id"), currentId}});
        if (!current)
            return failed(current);
        // A subcategory takes the current category as parent; a sibling takes the current one's
        // parent. If the current category is gone, a sibling falls back to parent 0, and a
        // currentId of 0 or below does too.
        if (current.query.next())
            parent = asSubcategory ? currentId : current.query.value(0).toInt();
        else if (asSubcategory)
            return outcome(CategoryOutcome::Kind::Refused, categoryGoneText());
    }
    // The region's rows are locked, so two adds cannot take one position.
    auto existing = m_connection.run(
        QStringLiteral("SELECT category_name, list_order FROM jos_vm_category WHERE country_id = :region FOR UPDATE"),
        {{QStringLiteral("region"), region}});
    if (!existing)
        return failed(existing);
    int last = 0;
    while (existing.query.next()) {
        if (existing.query.value(0).toString() == text)
            return outcome(CategoryOutcome::Kind::Refused, categoryExistsText());
        // The highest list_order in the region; rows are scanned in full even after a name test
        // passes.
        last = std::max(last, existing.query.value(1).toInt());
    }
    auto insert = m_connection.run(
        QStringLiteral("INSERT INTO jos_vm_category (category_name, list_order, country_id, category_publish, "
                       "vendor_id, parent_id) VALUES (:name, :position, :region, 'Y', 1, :parent)"),
        {{QStringLiteral("name"), text},
         {QStringLiteral("position"), last + 1},
         {QStringLiteral("region"), region},
         {QStringLiteral("parent"), parent}},
        data::StatementKind::Write);
    if (!insert)
        return failed(insert);
    // lastInsertId is the new category's id, passed on as the outcome's value.
    return committed(unit, m_connection, insert.query.lastInsertId().toInt());
}

// A check made before asking the user, with no transaction or locks; remove checks again under
// locks. The order is: no replacement chosen, replacement not found, same id or same name, then
// existing subcategories. A failed subcategory query counts as none here.
QString CategoriesLogic::deleteRefusal(int categoryId, int replacementId)
{
    if (replacementId <= 0)
        return chooseReplacementText();
    bool currentFound = false;
    bool replacementFound = false;
    const QString current = nameOf(categoryId, &currentFound);
    const QString replacement = nameOf(replacementId, &replacementFound);
    if (!replacementFound)
        return chooseReplacementText();
    // Names are compared only when the current category was found, so a missing current category
    // is not refused here.
    if (replacementId == categoryId || (currentFound && replacement == current))
        return sameReplacementText();
    auto children = m_connection.run(QStringLiteral("SELECT category_id FROM jos_vm_category WHERE parent_id = :id LIMIT 1"),
                                     {{QStringLiteral("id"), categoryId}});
    if (children && children.query.next())
        return deleteSubcategoriesFirstText();
    return QString();
}

// Runs entirely in one unit: lock both rows, refuse unless both exist and differ and the old one
// has no subcategories, then rewrite the links, the product requests and finally the category row
// itself, and commit.
CategoryOutcome CategoriesLogic::remove(int categoryId, int replacementId)
{
    data::Transaction unit(m_connection);
    const QVariantMap ids{{QStringLiteral("old"), categoryId}, {QStringLiteral("new"), replacementId}};
    // Both rows are held until the links are moved: an assignment to either
    // waits, and one that came first is moved with the rest.
    auto held = m_connection.run(QStringLiteral("SELECT category_id FROM jos_vm_category "
                                                "WHERE category_id IN (:old, :new) ORDER BY category_id FOR UPDATE"),
                                 ids);
    if (!held)
        return failed(held);
    int there = 0;
    while (held.query.next())
        ++there;
    // Equal ids return only one row, so they are refused here as well.
    if (there != 2 || categoryId == replacementId)
        return outcome(CategoryOutcome::Kind::Refused, categoryGoneText());
    // A subcategory added meanwhile keeps its parent (adding one holds the
    // parent's row, so it is either seen here or waits and finds it gone).
    auto children = m_connection.run(
        QStringLiteral("SELECT category_id FROM jos_vm_category WHERE parent_id = :old LIMIT 1"),
        {{QStringLiteral("old"), categoryId}});
    if (!children)
        return failed(children);
    if (children.query.next())
        return outcome(CategoryOutcome::Kind::Refused, deleteSubcategoriesFirstText());
    // A product linked to both keeps the replacement's link only.
    auto doubles = m_connection.run(
        QStringLiteral("DELETE x FROM jos_vm_product_category_xref x "
                       "JOIN jos_vm_product_category_xref y ON y.product_id = x.product_id AND y.category_id = :new "
                       "WHERE x.category_id = :old"),
        ids, data::StatementKind::Write);
    if (!doubles)
        return failed(doubles);
    // Runs after the double links are deleted, so no product ends with two links to the
    // replacement.
    auto move = m_connection.run(
        QStringLiteral("UPDATE jos_vm_product_category_xref SET category_id = :new WHERE category_id = :old"), ids,
        data::StatementKind::Write);
    if (!move)
        return failed(move);
    // Product requests naming the category take the replacement too, so an
    // approval later finds the category the deleting user chose.
    auto requests = m_connection.run(
        QStringLiteral("UPDATE jos_qel_productrequests SET category_id = :new WHERE category_id = :old"), ids,
        data::StatementKind::Write);
    if (!requests)
        return failed(requests);
    // The row is deleted last, once no link or product request names it any more.
    auto removed = m_connection.run(QStringLiteral("DELETE FROM jos_vm_category WHERE category_id = :old"),
                                    {{QStringLiteral("old"), categoryId}}, data::StatementKind::Write);
    if (!removed)
        return failed(removed);
    return committed(unit, m_connection);
}

} // namespace catalogue
