/*
 * Compares the staff processes' journal of product-editor saves, category changes and typed stock
 * moves with what the database holds after the run. checkCatalogue runs three independent passes
 * in a fixed order. Each pass reads the journal events, queries the product, category, link or
 * stock-log tables, and appends one Check and its counts to the shared Report. A save or delete
 * whose outcome is Unknown is treated as possibly stored: it can excuse what the database shows,
 * but nothing requires it to be there.
 */
#include "StressCatalogueChecks.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>

#include <algorithm>

namespace stress {

namespace {

// One journaled product-editor save of one field. Of the status words, Done, ChangedMeanwhile and
// Unknown are told apart, and checkSaves counts every other word as refused.
struct Save {
    QString read;   ///< the field's value when the editor read the product
    QString value;  ///< what it wrote
    QString status;
};

// Keeps the text before the first dot, so "ABC.1" and "ABC" are one article. Case is kept, so
// callers decide how to compare it.
QString articleOf(const QString &sku) { return sku.section(QLatin1Char('.'), 0, 0); }

/// Every save of a field is either the field's value now, or was read by a
/// save stored after it: nobody overwrote it without having seen it.
void checkSaves(data::Connection &c, const QList<QJsonObject> &staffEvents, Report &report)
{
    // kept.checked grows once per field with saves and once per Done save of it, not once per
    // event.
    Check kept(QStringLiteral("every saved product field equals the last saver's value or its saver was told "
                              "(no save lost unseen, every region row alike)"));
    // Keyed "article/column", for example "ABC/location", the same form the stored values below
    // are keyed by. Each list keeps the journal's order, and only "edit" events enter it.
    QHash<QString, QList<Save>> saves;  // article/column -> its saves in journal order
    qint64 done = 0, meanwhile = 0, refused = 0, unknown = 0;
    for (const QJsonObject &e : staffEvents) {
        if (e.value(QStringLiteral("kind")).toString() != QLatin1String("edit"))
            continue;
        const Save s{e.value(QStringLiteral("read")).toString(), e.value(QStringLiteral("value")).toString(),
                     e.value(QStringLiteral("status")).toString()};
        saves[e.value(QStringLiteral("article")).toString() + QLatin1Char('/') + e.value(QStringLiteral("column")).toString()]
            << s;
        if (s.status == QLatin1String("Done"))
            ++done;
        else if (s.status == QLatin1String("ChangedMeanwhile"))
            ++meanwhile;
        else if (s.status == QLatin1String("Unknown"))
            ++unknown;
        else
            ++refused;
    }

    // The fields as stored, per article and column, over all its rows.
    QHash<QString, QSet<QString>> stored;
    // Reads every row, and an article may have several rows, one per region. A save must have
    // reached all of them, so the values of one article's rows are gathered into one set per
    // column.
    auto r = c.run(QStringLiteral("SELECT product_sku, product_name, location, product_s_desc FROM jos_vm_product"));
    if (!r.ok)
        kept.fault(QStringLiteral("the products cannot be read: ") + r.error.text());
    // If the query failed, the fault is recorded and this loop is skipped. Every field with saves
    // then finds an empty set and fails as holding 0 values.
    while (r.ok && r.query.next()) {
        const QString article = articleOf(r.query.value(0).toString());
        stored[article + QStringLiteral("/product_name")].insert(r.query.value(1).toString());
        stored[article + QStringLiteral("/location")].insert(r.query.value(2).toString());
        stored[article + QStringLiteral("/product_s_desc")].insert(r.query.value(3).toString());
    }

    // Only fields that some save touched are checked. If the rows disagree, or the article has no
    // rows at all (0 values), the field is reported once and its saves are not judged further.
    for (auto it = saves.cbegin(); it != saves.cend(); ++it) {
        const QSet<QString> now = stored.value(it.key());
        ++kept.checked;
        if (now.size() != 1) {
            kept.fault(QStringLiteral("%1: the rows hold %2 values").arg(it.key()).arg(now.size()));
            continue;
        }
        const QString final = *now.cbegin();
        // Counts, per value read, the saves that may have been stored (Done or Unknown). A stored
        // value that is gone is excused only when such a save had read it, that is, when it was
        // overwritten by someone who saw it.
        QHash<QString, int> readByStored;  // a value -> saves that read it and may be stored
        QSet<QString> storedValues;
        QSet<QString> readValues;
        for (const Save &s : it.value()) {
            // readValues takes refused saves too. Whatever they read was in the database at that
            // moment, so a starting value that no save changed is still found here.
            readValues.insert(s.read);
            if (s.status == QLatin1String("Done") || s.status == QLatin1String("Unknown")) {
                storedValues.insert(s.value);
                ++readByStored[s.read];
            }
        }
        QHash<QString, int> doneFromRead;
        for (const Save &s : it.value()) {
            if (s.status != QLatin1String("Done"))
                continue;
            ++kept.checked;
            // Two Done saves from one reading means the second overwrote the first without having
            // seen it.
            if (++doneFromRead[s.read] > 1)
                kept.fault(QStringLiteral("%1: two saves stored from the same reading \"%2\"").arg(it.key(), s.read));
            // Worked case: the field starts "A". Save 1 reads A and writes B, Done. Save 2 reads B
            // and writes C, Done. The final value is C. B is gone, but readByStored["B"] is 1, so
            // it passes. Had save 2 read A instead, reading A would count twice at the check
            // above, and B would also fail here.
            if (s.value != final && readByStored.value(s.value) == 0)
                kept.fault(QStringLiteral("%1: \"%2\" was stored and is gone, yet no later save had read it")
                               .arg(it.key(), s.value));
        }
        // The value left must have been written by a possibly-stored save or at least seen by some
        // save. If every save was refused, the untouched starting value passes through readValues.
        if (!storedValues.contains(final) && !readValues.contains(final))
            kept.fault(QStringLiteral("%1: holds \"%2\", which no save wrote").arg(it.key(), final));
    }
    report.checks << kept;
    report.counts << std::pair<QString, qint64>{QStringLiteral("product editor saves stored"), done}
                  << std::pair<QString, qint64>{QStringLiteral("product editor saves refused: changed meanwhile"), meanwhile}
                  << std::pair<QString, qint64>{QStringLiteral("product editor saves refused otherwise"), refused}
                  << std::pair<QString, qint64>{QStringLiteral("product editor saves of unknown outcome"), unknown};
}

/// No link or subcategory points to a category that is gone; an assignment
/// refused for a gone category named one that a delete removed, and every
/// product an assignment linked keeps a link.
void checkCategories(data::Connection &c, const QList<QJsonObject> &staffEvents, Report &report)
{
    Check whole(QStringLiteral("no category link lacks its category, no subcategory its parent; every refused "
                               "assignment named a deleted category"));
    // Holds the categories of deletes that are Done or Unknown. Filling it before the assignments
    // are judged lets a delete anywhere in the journal, even one of unknown outcome, justify a
    // refusal for a gone category.
    QSet<int> deleted;
    QSet<int> assigned;
    qint64 assignsDone = 0, assignsGone = 0, assignsFailed = 0, deletesDone = 0, deletesRefused = 0, adds = 0;
    for (const QJsonObject &e : staffEvents) {
        const QString kind = e.value(QStringLiteral("kind")).toString();
        const QString status = e.value(QStringLiteral("status")).toString();
        if (kind == QLatin1String("deleteCategory")) {
            if (status == QLatin1String("Done") || status == QLatin1String("Unknown")) {
                deleted.insert(e.value(QStringLiteral("category")).toInt());
                // The bool adds 1 only for Done. An Unknown delete enters the set but neither this
                // count nor the refused one.
                deletesDone += status == QLatin1String("Done");
            } else {
                ++deletesRefused;
            }
        } else if (kind == QLatin1String("addCategory") && status == QLatin1String("Done")) {
            ++adds;
        }
    }
    for (const QJsonObject &e : staffEvents) {
        if (e.value(QStringLiteral("kind")).toString() != QLatin1String("assign"))
            continue;
        const QString status = e.value(QStringLiteral("status")).toString();
        const QJsonArray categories = e.value(QStringLiteral("categories")).toArray();
        // Products of every Done assignment are collected. At the end each must still have at
        // least one link, whichever category it points to.
        if (status == QLatin1String("Done")) {
            ++assignsDone;
            for (const QJsonValue &p : e.value(QStringLiteral("products")).toArray())
                assigned.insert(p.toInt());
        } else if (status == QLatin1String("Gone")) {
            ++assignsGone;
            ++whole.checked;
            // A Gone refusal passes when any one of its categories is in the deleted set.
            bool named = false;
            for (const QJsonValue &id : categories)
                named |= deleted.contains(id.toInt());
            if (!named)
                whole.fault(QStringLiteral("an assignment was refused for a gone category, yet none of its "
                                           "categories was deleted"));
        } else if (status != QLatin1String("ChangedMeanwhile")) {  // counted with the admin checks
            ++assignsFailed;
        }
    }

    // The LEFT JOIN makes the third column true (nonzero) exactly when the link's category row no
    // longer exists. Each link row adds one to checked.
    auto links = c.run(QStringLiteral("SELECT x.product_id, x.category_id, c.category_id IS NULL "
                                      "FROM jos_vm_product_category_xref x "
                                      "LEFT JOIN jos_vm_category c ON c.category_id = x.category_id"));
    if (!links.ok)
        whole.fault(QStringLiteral("the links cannot be read: ") + links.error.text());
    QSet<int> linked;
    while (links.ok && links.query.next()) {
        ++whole.checked;
        // Every product with any link is recorded, even one whose only link points to a gone
        // category.
        linked.insert(links.query.value(0).toInt());
        if (links.query.value(2).toInt() != 0)
            whole.fault(QStringLiteral("product %1 is linked to category %2, which is gone")
                            .arg(links.query.value(0).toInt()).arg(links.query.value(1).toInt()));
    }
    for (const int product : std::as_const(assigned)) {
        ++whole.checked;
        if (!linked.contains(product))
            whole.fault(QStringLiteral("product %1 was assigned categories and has no link left").arg(product));
    }
    // Same join on the category table itself. A parent_id of 0 is skipped below as a top-level
    // category. Any other parent must still exist.
    auto children = c.run(QStringLiteral("SELECT k.category_id, k.parent_id, p.category_id IS NULL FROM jos_vm_category k "
                                         "LEFT JOIN jos_vm_category p ON p.category_id = k.parent_id"));
    while (children.ok && children.query.next()) {
        ++whole.checked;
        if (children.query.value(1).toInt() != 0 && children.query.value(2).toInt() != 0)
            whole.fault(QStringLiteral("category %1 has the parent %2, which is gone")
                            .arg(children.query.value(0).toInt()).arg(children.query.value(1).toInt()));
    }
    report.checks << whole;
    report.counts << std::pair<QString, qint64>{QStringLiteral("category assignments stored"), assignsDone}
                  << std::pair<QString, qint64>{QStringLiteral("category assignments refused: category gone"), assignsGone}
                  << std::pair<QString, qint64>{QStringLiteral("category assignments failed"), assignsFailed}
                  << std::pair<QString, qint64>{QStringLiteral("categories deleted"), deletesDone}
                  << std::pair<QString, qint64>{QStringLiteral("category deletes refused or failed"), deletesRefused}
                  << std::pair<QString, qint64>{QStringLiteral("categories added"), adds};
}

/// Every log row's before and after are the stock it moved: the after is
/// the before moved by the quantity, and the rows of the article only the
/// staff move chain, per region, from its first stock to its stock now.
void checkStockLog(data::Connection &c, const QList<QJsonObject> &staffEvents, Report &report)
{
    Check moved(QStringLiteral("every stock-log row's before and after equal the stock it moved (each row old + "
                               "quantity = new; the staff-only article's rows chain from its start to its stock now)"));
    qint64 typedDone = 0, typedTold = 0;
    // Only events flagged "typed" count. typedTold adds 1 per event whose "told" flag is true,
    // whatever its status.
    for (const QJsonObject &e : staffEvents) {
        if (e.value(QStringLiteral("kind")).toString() != QLatin1String("stock") || !e.value(QStringLiteral("typed")).toBool())
            continue;
        typedDone += e.value(QStringLiteral("status")).toString() == QLatin1String("Done");
        typedTold += e.value(QStringLiteral("told")).toBool();
    }
    const QString article = QString::fromLatin1(TypedStockSku);
    QHash<int, QList<qint64>> olds, news;  // region -> the article's log rows
    // Region 0 rows are left out here. Every other row, of any article, must balance: old 10 and
    // quantity -3 must give new 7.
    auto r = c.run(QStringLiteral("SELECT product_sku, country_id, quantity, oldstock, newstock FROM jos_qel_reservations "
                                  "WHERE country_id <> 0"));
    if (!r.ok)
        moved.fault(QStringLiteral("the log cannot be read: ") + r.error.text());
    while (r.ok && r.query.next()) {
        ++moved.checked;
        const QString sku = r.query.value(0).toString();
        const int region = r.query.value(1).toInt();
        const qint64 quantity = r.query.value(2).toLongLong(), old = r.query.value(3).toLongLong(),
                     now = r.query.value(4).toLongLong();
        if (old + quantity != now)
            moved.fault(QStringLiteral("%1 in region %2: logged %3 + %4 as %5").arg(sku).arg(region).arg(old).arg(quantity).arg(now));
        // Compared without case and by article, so log rows written under a renamed code such as
        // "X.1" still join the chain.
        if (articleOf(sku).compare(article, Qt::CaseInsensitive) == 0) {
            olds[region] << old;
            news[region] << now;
        }
    }
    for (const int region : {Depot, Reserve}) {
        // The current stock is read by the exact code in each of the two regions. A missing row
        // records a fault and skips that region's chain.
        auto s = c.run(QStringLiteral("SELECT product_in_stock FROM jos_vm_product WHERE product_sku = :sku "
                                      "AND country_id = :region"),
                       {{QStringLiteral("sku"), article}, {QStringLiteral("region"), region}});
        if (!s.ok || !s.query.next()) {
            moved.fault(QStringLiteral("%1 in region %2 cannot be read").arg(article).arg(region));
            continue;
        }
        ++moved.checked;
        // A chain start -> ... -> now: its befores and the stock now are its
        // afters and the start, as many of each.
        QList<qint64> from = olds.value(region), to = news.value(region);
        // Worked case: the start is 10, the rows are 10→7 and 7→9, and the stock now is 9. from is
        // {10,7,9} and to is {7,9,10}, equal once sorted. Lose the row 7→9 and from becomes {10,9}
        // while to becomes {7,10}, which fails. The sorted compare checks values and counts, not
        // the order of the rows.
        from << s.query.value(0).toLongLong();
        to << TypedStockStart;
        std::sort(from.begin(), from.end());
        std::sort(to.begin(), to.end());
        if (from != to)
            moved.fault(QStringLiteral("%1 in region %2: %3 log rows do not lead from %4 to its stock %5")
                            .arg(article).arg(region).arg(olds.value(region).size()).arg(TypedStockStart)
                            .arg(s.query.value(0).toLongLong()));
    }
    report.checks << moved;
    report.counts << std::pair<QString, qint64>{QStringLiteral("typed stock saves stored"), typedDone}
                  << std::pair<QString, qint64>{QStringLiteral("typed stock saves told the stock moved meanwhile"),
                                                typedTold};
}

} // namespace

// Runs the passes in the order saves, categories, stock log. Each appends its own check and
// counts, so the report lists them in that order after whatever is already in it.
void checkCatalogue(data::Connection &connection, const QList<QJsonObject> &staffEvents, Report &report)
{
    checkSaves(connection, staffEvents, report);
    checkCategories(connection, staffEvents, report);
    checkStockLog(connection, staffEvents, report);
}

} // namespace stress
