/*
 * Turns a stored status letter into its display text, with one table for each kind of record:
 * orders, order lines, history entries and product requests. Each public function keeps its own
 * function-local static table, builds it on the first call and passes it to lookUp. The same
 * letter can mean different things in different tables. For example, 'D' is a sent digital order
 * in order() but Denied in request(), and 'P' is Pending everywhere except request().
 */
#include "data/StatusTexts.h"

#include <QHash>

namespace data::StatusTexts {

namespace {
// QHash::value returns an empty QString for a key it does not hold, so an unknown, empty or
// multi-letter input gives "" and never fails.
QString lookUp(const QHash<QString, QString> &texts, const QString &letter)
{
    return texts.value(letter);
}
} // namespace

QString order(const QString &letter)
{
    // Built once, on the first call, and shared by every later call. Upper- and lower-case letters
    // are separate keys, so "s" and "S" give different texts.
    static const QHash<QString, QString> texts{
        {QStringLiteral("P"), QStringLiteral("Pending")},
        {QStringLiteral("S"), QStringLiteral("Shipped")},
        {QStringLiteral("X"), QStringLiteral("Canceled")},
        {QStringLiteral("C"), QStringLiteral("Confirmed")},
        {QStringLiteral("s"), QStringLiteral("shipped, emailing")},
        {QStringLiteral("R"), QStringLiteral("Reservation")},
        {QStringLiteral("D"), QStringLiteral("Digital order, Send")},
        {QStringLiteral("d"), QStringLiteral("Digital order, Pending")},
        {QStringLiteral("E"), QStringLiteral("External order, Send")},
        {QStringLiteral("e"), QStringLiteral("External order, Pending")},
    };
    return lookUp(texts, letter);
}

QString line(const QString &letter)
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("P"), QStringLiteral("Pending")},
        {QStringLiteral("C"), QStringLiteral("Confirmed")},
        {QStringLiteral("S"), QStringLiteral("Shipped")},
        {QStringLiteral("X"), QStringLiteral("Cancelled")},
        {QStringLiteral("E"), QStringLiteral("External data, Send")},
        {QStringLiteral("e"), QStringLiteral("External data, Pending.")},
        {QStringLiteral("D"), QStringLiteral("Digital item, Send")},
        {QStringLiteral("G"), QStringLiteral("Digital item, Pending")},
        {QStringLiteral("F"), QStringLiteral("External Data, Pendiing")},
    };
    return lookUp(texts, letter);
}

QString history(const QString &letter)
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("P"), QStringLiteral("Pending")},
        {QStringLiteral("X"), QStringLiteral("Cancelled")},
        {QStringLiteral("C"), QStringLiteral("Confirmed")},
        {QStringLiteral("S"), QStringLiteral("Shipped")},
    };
    return lookUp(texts, letter);
}

QString request(const QString &letter)
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("R"), QStringLiteral("Pending")},
        {QStringLiteral("H"), QStringLiteral("On Hold, more info requested")},
        {QStringLiteral("A"), QStringLiteral("Approved")},
        {QStringLiteral("D"), QStringLiteral("Denied")},
        {QStringLiteral("C"), QStringLiteral("Cancelled")},
        {QStringLiteral("P"), QStringLiteral("Product Activated")},
    };
    return lookUp(texts, letter);
}

} // namespace data::StatusTexts
