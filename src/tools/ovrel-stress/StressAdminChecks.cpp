/*
 * Checks the journal entries the staff processes wrote against what the database holds after a
 * run. savesOf groups the entries of one kind by key and tallies their outcomes. checkColumn and
 * checkAssignments read the current value of each key and hand both sets to checkKept. checkKept
 * holds that a stored value may vanish only if a save that may also have been stored had read it
 * first. Each check and its counts are appended to the report.
 */
#include "StressAdminChecks.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <functional>

namespace stress {

namespace {

// One journaled save of one key, in the form checkKept compares.
struct Saved {
    QString read;   ///< the value when the screen read it
    QString value;  ///< what it wrote
    QString status; ///< Done, ChangedMeanwhile, Unknown or Refused
};

// Outcome counts; any status other than the three named ones, such as Gone, is counted as refused.
struct Tally {
    qint64 done = 0, meanwhile = 0, unknown = 0, refused = 0;
    void count(const QString &status)
    {
        if (status == QLatin1String("Done"))
            ++done;
        else if (status == QLatin1String("ChangedMeanwhile"))
            ++meanwhile;
        else if (status == QLatin1String("Unknown"))
            ++unknown;
        else
            ++refused;
    }
};

// A save of Unknown outcome may have been stored, so it counts like Done wherever a stored save
// could explain a later value.
bool mayBeStored(const Saved &s)
{
    return s.status == QLatin1String("Done") || s.status == QLatin1String("Unknown");
}

/// Per key: every stored save's value is the value now, or a save that may
/// be stored read it before writing over it; `replaced` exempts a value that
/// another kind of change (a category delete) took away.
void checkKept(Check &check, const QHash<QString, QList<Saved>> &saves, const QHash<QString, QString> &now,
               bool oneStoreperReading, const std::function<bool(const Saved &)> &replaced = {})
{
    for (auto it = saves.cbegin(); it != saves.cend(); ++it) {
        // A key that has saves but no current value is a fault in itself and is skipped for the
        // other rules.
        if (!now.contains(it.key())) {
            check.fault(QStringLiteral("%1: cannot be read").arg(it.key()));
            continue;
        }
        const QString final = now.value(it.key());
        // The readings of every save that may be stored: a value in this set was seen by some
        // writer before it was overwritten.
        QSet<QString> readByStored;
        for (const Saved &s : it.value())
            if (mayBeStored(s))
                readByStored.insert(s.read);
        QHash<QString, int> doneFromRead;
        for (const Saved &s : it.value()) {
            if (s.status != QLatin1String("Done"))
                continue;
            ++check.checked;
            // Two Done saves from the same reading mean one wrote over the other unseen, e.g. both
            // read "Be x #1", one stored "#2" and the other "#3". Saves that wrote back the value
            // they read are exempt.
            if (oneStoreperReading && s.read != s.value && ++doneFromRead[s.read] > 1)
                check.fault(QStringLiteral("%1: two saves stored from the same reading \"%2\"").arg(it.key(), s.read));
            // Example: A reads "X" and stores "Y", then B reads "Y" and stores "Z", and "Z" is now
            // stored. "Y" is gone, but B read it, so there is no fault; had B read "X", "Y" would
            // be a lost update.
            if (s.value != final && !readByStored.contains(s.value) && !(replaced && replaced(s)))
                check.fault(QStringLiteral("%1: \"%2\" was stored and is gone, yet no later save had read it")
                                .arg(it.key(), s.value));
        }
    }
}

QHash<QString, QList<Saved>> savesOf(const QList<QJsonObject> &staffEvents, const QString &kind, Tally &tally)
{
    QHash<QString, QList<Saved>> saves;
    for (const QJsonObject &e : staffEvents) {
        if (e.value(QStringLiteral("kind")).toString() != kind)
            continue;
        const Saved s{e.value(QStringLiteral("read")).toString(), e.value(QStringLiteral("value")).toString(),
                      e.value(QStringLiteral("status")).toString()};
        tally.count(s.status);
        // Within each key the saves keep journal order.
        saves[e.value(QStringLiteral("key")).toString()] << s;
    }
    return saves;
}

QString idList(QList<int> ids)
{
    // Sorting makes the text independent of order, so links read as [5,2] and written as [2,5]
    // both give "2,5"; an empty list gives "".
    std::sort(ids.begin(), ids.end());
    QStringList out;
    for (const int id : ids)
        out << QString::number(id);
    return out.join(u',');
}

QList<int> idsOf(const QJsonValue &value)
{
    QList<int> out;
    for (const QJsonValue &v : value.toArray())
        out << v.toInt();
    return out;
}

/// One column of one row kept: regions grid and users grid.
void checkColumn(data::Connection &c, const QList<QJsonObject> &staffEvents, Report &report, const QString &kind,
                 const QString &title, const QString &sql, const QString &what)
{
    Check kept(title);
    Tally tally;
    const QHash<QString, QList<Saved>> saves = savesOf(staffEvents, kind, tally);
    QHash<QString, QString> now;
    auto r = c.run(sql);
    // A failed read leaves `now` empty, so every key also faults as unreadable.
    if (!r.ok)
        kept.fault(QStringLiteral("cannot be read: ") + r.error.text());
    while (r.ok && r.query.next())
        now.insert(r.query.value(0).toString(), r.query.value(1).toString());
    checkKept(kept, saves, now, true);
    report.checks << kept;
    // The four counts match the four statuses Tally tells apart.
    report.counts << std::pair<QString, qint64>{what + QStringLiteral(" stored"), tally.done}
                  << std::pair<QString, qint64>{what + QStringLiteral(" refused: changed meanwhile"), tally.meanwhile}
                  << std::pair<QString, qint64>{what + QStringLiteral(" refused otherwise"), tally.refused}
                  << std::pair<QString, qint64>{what + QStringLiteral(" of unknown outcome"), tally.unknown};
}

/// A product's links, as one assignment read and wrote them.
void checkAssignments(data::Connection &c, const QList<QJsonObject> &staffEvents, Report &report)
{
    Check kept(QStringLiteral("every assignment's links are the product's links now, or a later assignment read "
                              "them, or a category delete moved them, or its user was told"));
    // Categories whose delete may have happened; links to them can vanish without any assignment
    // reading them.
    QSet<int> deleted;
    for (const QJsonObject &e : staffEvents) {
        const QString status = e.value(QStringLiteral("status")).toString();
        if (e.value(QStringLiteral("kind")).toString() == QLatin1String("deleteCategory")
            && (status == QLatin1String("Done") || status == QLatin1String("Unknown")))
            deleted.insert(e.value(QStringLiteral("category")).toInt());
    }
    QHash<QString, QList<Saved>> saves;
    qint64 meanwhile = 0;
    for (const QJsonObject &e : staffEvents) {
        if (e.value(QStringLiteral("kind")).toString() != QLatin1String("assign"))
            continue;
        const QString status = e.value(QStringLiteral("status")).toString();
        meanwhile += status == QLatin1String("ChangedMeanwhile");
        const QJsonObject read = e.value(QStringLiteral("read")).toObject();
        const QString written = idList(idsOf(e.value(QStringLiteral("categories"))));
        for (const QJsonValue &p : e.value(QStringLiteral("products")).toArray()) {
            const QString product = QString::number(p.toInt());
            // One assignment becomes one save per product: `read` is that product's links as
            // shown, and `value` is the chosen categories. So an assignment of two products yields
            // two saves.
            saves[product] << Saved{idList(idsOf(read.value(product))), written, status};
        }
    }
    QHash<QString, QList<int>> links;
    // Every product with saves starts with an empty list, so a product whose links are all gone
    // reads as "" instead of as unreadable.
    for (auto it = saves.cbegin(); it != saves.cend(); ++it)
        links.insert(it.key(), {});
    auto r = c.run(QStringLiteral("SELECT product_id, category_id FROM jos_vm_product_category_xref"));
    if (!r.ok)
        kept.fault(QStringLiteral("the links cannot be read: ") + r.error.text());
    while (r.ok && r.query.next()) {
        const QString product = r.query.value(0).toString();
        if (links.contains(product))
            links[product] << r.query.value(1).toInt();
    }
    QHash<QString, QString> now;
    for (auto it = links.cbegin(); it != links.cend(); ++it)
        now.insert(it.key(), idList(it.value()));
    // Random choices come back to earlier sets: one reading may rightly be
    // stored twice, so only the links' fate is checked.
    checkKept(kept, saves, now, false, [&](const Saved &s) {
        // A save is exempt when any category it wrote was deleted, since the delete may have moved
        // that link to its replacement.
        const QStringList ids = s.value.split(u',', Qt::SkipEmptyParts);
        return std::any_of(ids.cbegin(), ids.cend(), [&](const QString &id) { return deleted.contains(id.toInt()); });
    });
    report.checks << kept;
    report.counts << std::pair<QString, qint64>{QStringLiteral("category assignments refused: links changed meanwhile"),
                                                meanwhile};
}

} // namespace

void checkAdmin(data::Connection &connection, const QList<QJsonObject> &staffEvents, Report &report)
{
    // Assignments first, then the two grid columns, so the report lists its checks in that order.
    checkAssignments(connection, staffEvents, report);
    checkColumn(connection, staffEvents, report, QStringLiteral("regionName"),
                QStringLiteral("every region name saved in the regions grid equals the last saver's or its saver was "
                               "told (a change of letter case counts)"),
                QStringLiteral("SELECT country_id, country_name FROM jos_country WHERE country_id = %1").arg(Belgium),
                QStringLiteral("regions grid saves"));
    checkColumn(connection, staffEvents, report, QStringLiteral("userName"),
                QStringLiteral("every full name saved in the users grid equals the last saver's or its saver was told"),
                QStringLiteral("SELECT username, name FROM jos_users WHERE username = 'shopper1'"),
                QStringLiteral("users grid saves"));
}

} // namespace stress
