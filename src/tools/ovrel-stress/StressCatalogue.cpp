/*
 * Drives the catalogue staff processes of a stress run: product edits, category adds and deletes,
 * product-to-category assignments and typed stock moves between two regions, through the catalogue
 * logic classes. Each action first reads what would be shown. It then pauses through think so
 * another process can interleave, and saves with the reading passed along. Each action writes one
 * journal entry with the reading, the written value and the outcome, and the checks later compare
 * these entries with the database.
 */
#include "StressCatalogue.h"

#include "catalogue/CategoriesLogic.h"
#include "catalogue/ProductEditLogic.h"
#include "catalogue/StockReservationLogic.h"
#include "data/DataError.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace stress {

namespace {

// Done on success, Unknown only for the one text saying the outcome of the store is not known, and
// Refused for every other failure.
QString outcomeName(bool ok, const QString &message)
{
    if (ok)
        return QStringLiteral("Done");
    return message == admin::storingUnknownText() ? QStringLiteral("Unknown") : QStringLiteral("Refused");
}

QJsonArray toArray(const QList<int> &ids)
{
    QJsonArray out;
    for (const int id : ids)
        out.append(id);
    return out;
}

} // namespace

CatalogueStaff::CatalogueStaff(data::Connection &connection, Journal &journal, QRandomGenerator &random,
                               const QString &login)
    : m_connection(connection)
    , m_journal(journal)
    , m_random(random)
    , m_login(login)
{
    // staff1, staff3, ... edit the name; staff2, staff4, ... the location.
    const int number = login.right(1).toInt();
    // Only the last character of the login is read: "staff1" gives 1, which is odd, so the name;
    // "staff2" and "staff12" both give the location.
    m_ownColumn = number % 2 ? QStringLiteral("product_name") : QStringLiteral("location");
}

void CatalogueStaff::think()
{
    pause(int(m_random.bounded(50, 400)));
}

void CatalogueStaff::editProduct()
{
    // The first two articles of Belgium, so that the staff processes meet.
    auto r = m_connection.run(QStringLiteral("SELECT product_sku FROM jos_vm_product WHERE country_id = :belgium "
                                             "ORDER BY product_sku LIMIT 2"),
                              {{QStringLiteral("belgium"), Belgium}});
    QStringList skus;
    while (r.ok && r.query.next())
        skus << r.query.value(0).toString();
    if (skus.isEmpty())
        return;
    // The pick is from at most the two lowest SKUs of Belgium, so the processes keep landing on
    // the same rows.
    const QString sku = skus.at(int(m_random.bounded(skus.size())));
    const std::optional<catalogue::ProductFields> read = catalogue::loadProductFields(m_connection, sku);
    if (!read)
        return;
    // Mostly the own field; now and then the description, which every staff process edits.
    const QString column = m_random.bounded(100) < 50 ? m_ownColumn : QStringLiteral("product_s_desc");
    // The save counter makes each written value unique within a process, e.g. "staff1 #7".
    const QString value = QStringLiteral("%1 #%2").arg(m_login).arg(++m_saves);
    catalogue::ProductFields edited = *read;
    // `before` holds only the edited field's value, which is what the journal records as read.
    QString before;
    if (column == u"product_name") {
        before = read->name;
        edited.name = value;
    } else if (column == u"location") {
        before = read->location;
        edited.location = value;
    } else {
        before = read->shortDescription;
        edited.shortDescription = value;
    }
    think();
    // Both the fields read and the edited copy are passed, so the save can tell whether the row
    // changed since the read.
    const admin::ActionResult result = catalogue::saveProductFields(m_connection, *read, edited);
    // A refusal whose value is ProductChangedMeanwhile is told apart from other refusals.
    const QString status = !result.ok && result.value == catalogue::ProductChangedMeanwhile
                               ? QStringLiteral("ChangedMeanwhile")
                               : outcomeName(result.ok, result.message);
    m_journal.write({{QStringLiteral("kind"), QStringLiteral("edit")},
                     {QStringLiteral("article"), sku.section(QLatin1Char('.'), 0, 0)},
                     {QStringLiteral("column"), column},
                     {QStringLiteral("read"), before},
                     {QStringLiteral("value"), value},
                     {QStringLiteral("status"), status},
                     {QStringLiteral("message"), result.message}});
}

void CatalogueStaff::changeCategories()
{
    // What the categories tab shows of Belgium when the user starts.
    auto r = m_connection.run(QStringLiteral("SELECT category_id FROM jos_vm_category WHERE country_id = :belgium "
                                             "ORDER BY category_id"),
                              {{QStringLiteral("belgium"), Belgium}});
    if (!r.ok)
        return;
    QList<int> categories;
    while (r.query.next())
        categories << r.query.value(0).toInt();
    const int roll = int(m_random.bounded(100));
    // Fewer than three categories always leads to an add, so delete and assign always have at
    // least three to pick from. Otherwise rolls 0–19 add, 20–49 delete and 50–99 assign.
    if (categories.size() < 3 || roll < 20)
        addCategory(categories);
    else if (roll < 50)
        removeCategory(categories);
    else
        assign(categories);
}

void CatalogueStaff::assign(const QList<int> &categories)
{
    // The first three products, so that the two staff processes meet on them.
    auto r = m_connection.run(QStringLiteral("SELECT product_id FROM jos_vm_product WHERE country_id = :belgium "
                                             "ORDER BY product_id LIMIT 3"),
                              {{QStringLiteral("belgium"), Belgium}});
    QList<int> all;
    while (r.ok && r.query.next())
        all << r.query.value(0).toInt();
    if (all.isEmpty())
        return;
    QList<int> products;
    // One to three draws from the listed products with duplicates dropped, so the set holds one to
    // three distinct ids.
    for (int i = 1 + int(m_random.bounded(3)); i > 0; --i) {
        const int id = all.at(int(m_random.bounded(all.size())));
        if (!products.contains(id))
            products << id;
    }
    QList<int> chosen;
    // One or two draws, so one or two distinct categories are chosen.
    for (int i = 1 + int(m_random.bounded(2)); i > 0; --i) {
        const int id = categories.at(int(m_random.bounded(categories.size())));
        if (!chosen.contains(id))
            chosen << id;
    }
    // The links the tab shows when the products are selected.
    catalogue::CategoriesLogic logic(m_connection);
    QHash<int, QList<int>> read;
    try {
        // If the links cannot be read, nothing is assigned or journaled.
        read = logic.linksOf(products);
    } catch (const data::DataError &) {
        return;
    }
    QJsonObject readLinks;
    // Keyed by the product id as text, which is how the checks look up each product's reading.
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        readLinks.insert(QString::number(it.key()), toArray(it.value()));
    think();
    // The links read are passed so assign can refuse when another process changed them since.
    const admin::ActionResult result = logic.assign(products, chosen, read);
    m_journal.write({{QStringLiteral("kind"), QStringLiteral("assign")},
                     {QStringLiteral("products"), toArray(products)},
                     {QStringLiteral("categories"), toArray(chosen)},
                     {QStringLiteral("read"), readLinks},
                     {QStringLiteral("status"), result.ok ? QStringLiteral("Done")
                                                : result.message == catalogue::categoryGoneText()
                                                    ? QStringLiteral("Gone")
                                                : result.message == catalogue::linksChangedMeanwhileText()
                                                    ? QStringLiteral("ChangedMeanwhile")
                                                    : outcomeName(false, result.message)},
                     {QStringLiteral("message"), result.message}});
}

void CatalogueStaff::removeCategory(const QList<int> &categories)
{
    const int doomed = categories.at(int(m_random.bounded(categories.size())));
    int replacement = doomed;
    // At least three ids are listed here, so the loop ends as soon as a different one is drawn.
    while (replacement == doomed)
        replacement = categories.at(int(m_random.bounded(categories.size())));
    catalogue::CategoriesLogic logic(m_connection);
    think();
    // An empty refusal text means the delete may go ahead; otherwise the delete is journaled as
    // Refused without being tried.
    QString message = logic.deleteRefusal(doomed, replacement);
    QString status = QStringLiteral("Refused");
    if (message.isEmpty()) {
        think();  // the question is answered
        const catalogue::CategoryOutcome result = logic.remove(doomed, replacement);
        message = result.message;
        status = result.ok() ? QStringLiteral("Done") : outcomeName(false, result.message);
    }
    m_journal.write({{QStringLiteral("kind"), QStringLiteral("deleteCategory")},
                     {QStringLiteral("category"), doomed},
                     {QStringLiteral("replacement"), replacement},
                     {QStringLiteral("status"), status},
                     {QStringLiteral("message"), message}});
}

void CatalogueStaff::typeStock(int userId)
{
    const QString sku = QString::fromLatin1(TypedStockSku);
    catalogue::StockReservationLogic logic(m_connection);
    catalogue::StockRows rows;
    try {
        rows = logic.read(sku);
    } catch (const data::DataError &) {
        return;
    }
    catalogue::InternalStockRow *depot = nullptr;
    catalogue::InternalStockRow *reserve = nullptr;
    for (catalogue::InternalStockRow &row : rows.internal) {
        if (row.countryId == Depot)
            depot = &row;
        else if (row.countryId == Reserve)
            reserve = &row;
    }
    // Both internal rows must exist, otherwise nothing is typed.
    if (!depot || !reserve)
        return;
    // From the fuller region, as both users would on the same reading.
    auto *from = depot->oldStock >= reserve->oldStock ? depot : reserve;
    auto *to = from == depot ? reserve : depot;
    // One to three pieces, but no more than the source holds: with 2 in stock and a draw of 3, 2
    // are moved; with none, nothing happens.
    const int pieces = std::min(1 + int(m_random.bounded(3)), from->oldStock);
    if (pieces == 0)
        return;
    // Both new stocks are typed as text, computed from the stock read: 5 and 1 with 2 pieces moved
    // become 3 and 3.
    catalogue::applyStockEdit(*from, catalogue::StockEdit::NewStockTyped, QString::number(from->oldStock - pieces));
    catalogue::applyStockEdit(*to, catalogue::StockEdit::NewStockTyped, QString::number(to->oldStock + pieces));
    think();
    const admin::ActionResult result = logic.apply(sku, rows, userId, false);
    // `logged` is the result's value only on success, and `told` marks a success that still came
    // with a message.
    m_journal.write({{QStringLiteral("kind"), QStringLiteral("stock")},
                     {QStringLiteral("typed"), true},
                     {QStringLiteral("sku"), sku},
                     {QStringLiteral("status"), outcomeName(result.ok, result.message)},
                     {QStringLiteral("logged"), result.ok ? result.value : 0},
                     {QStringLiteral("told"), result.ok && !result.message.isEmpty()},
                     {QStringLiteral("message"), result.message}});
}

void CatalogueStaff::addCategory(const QList<int> &categories)
{
    // Without categories the current one is 0 and the add cannot be a subcategory; otherwise 30 in
    // 100 adds go under the chosen category.
    const int current = categories.isEmpty() ? 0 : categories.at(int(m_random.bounded(categories.size())));
    const bool asSubcategory = current > 0 && m_random.bounded(100) < 30;
    const QString name = QStringLiteral("Cat %1 #%2").arg(m_login).arg(++m_saves);
    think();
    const catalogue::CategoryOutcome result =
        catalogue::CategoriesLogic(m_connection).add(Belgium, current, name, asSubcategory);
    m_journal.write({{QStringLiteral("kind"), QStringLiteral("addCategory")},
                     {QStringLiteral("current"), current},
                     {QStringLiteral("subcategory"), asSubcategory},
                     {QStringLiteral("status"), result.ok() ? QStringLiteral("Done") : outcomeName(false, result.message)},
                     {QStringLiteral("message"), result.message}});
}

} // namespace stress
