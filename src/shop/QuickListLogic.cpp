/*
 * Carries out the quicklist actions against the database, each one inside a data::Transaction so
 * that its reads, locks and writes are committed together by finish or not at all. The anonymous
 * helpers turn what happened into an OrderActionResult. Done is a commit. Refused is a failed name
 * or cart test. Gone means the target row no longer matched. NotStored and Unknown come from the
 * connection's errors and the commit outcome. namesOf and ownsList read with FOR UPDATE inside a
 * unit, so the writes that follow act on the rows they tested. The QuickListTexts strings are also
 * used by the screens for their questions.
 */
#include "shop/QuickListLogic.h"

#include "data/Connection.h"
#include "data/ErrorText.h"
#include "data/RowWrites.h"

#include <QSqlQuery>

namespace orders {

namespace {

// Bind names are passed without a colon; the colon appears only in the statement text.
QString key(const char *name) { return QString::fromLatin1(name); }

// value carries the new quicklist id for moveCartToQuickList and stays 0 for every other action.
OrderActionResult done(int value = 0) { return {ActionStatus::Done, QString(), value}; }

OrderActionResult refused(const QString &text) { return {ActionStatus::Refused, text, 0}; }

// Used when the targeted row does not exist for this user, so no write counted; callers re-read
// the lists after it.
OrderActionResult gone() { return {ActionStatus::ChangedMeanwhile, QuickListTexts::goneMeanwhile(), 0}; }

OrderActionResult notStored(const data::Connection &connection)
{
    // The transaction's own error is used when it is valid; otherwise the error of the last
    // statement run.
    const QSqlError error =
        connection.transactionError().isValid() ? connection.transactionError() : connection.lastError();
    // A lost connection gets its own text with the error code note instead of the driver's
    // wording.
    if (data::Connection::isConnectionLoss(error))
        return {ActionStatus::NotStored,
                QStringLiteral("The connection to the database was lost%1; the quicklists were not changed.")
                    .arg(data::errorCodeNote(error)),
                0};
    return {ActionStatus::NotStored, QStringLiteral("The quicklists were not changed: %1").arg(data::plainErrorText(error)), 0};
}

// Commits the unit and maps its three outcomes. Unknown means the connection broke during the
// commit, so the caller cannot tell whether the rows exist and must re-read.
OrderActionResult finish(data::Connection &connection, data::Transaction &unit, int value = 0)
{
    switch (unit.commit()) {
    case data::CommitOutcome::Stored:
        return done(value);
    case data::CommitOutcome::Unknown:
        return {ActionStatus::Unknown,
                QStringLiteral("The connection to the database was lost while the quicklist was being stored; "
                               "whether it was stored is not known. The lists are shown as they are stored now."),
                0};
    case data::CommitOutcome::NotStored:
        // NotStored falls through to the connection's error text below.
        break;
    }
    return notStored(connection);
}

/// The user's quicklist names; inside a unit their rows stay locked, so two
/// saves of one name cannot both pass the test.
bool namesOf(data::Connection &connection, int userId, QStringList &names)
{
    // FOR UPDATE and the Write kind are used only when a unit is open; checkQuickListName opens
    // none itself, so its read locks nothing unless its caller holds one.
    const QString lock = connection.inTransaction() ? QStringLiteral(" FOR UPDATE") : QString();
    auto r = connection.run(QStringLiteral("SELECT description FROM jos_qel_quicklists WHERE user_id = :user ORDER BY id")
                                + lock,
                            {{key("user"), userId}},
                            connection.inTransaction() ? data::StatementKind::Write : data::StatementKind::Read);
    // On failure the caller gets false and treats it as not stored; names may hold a partial list.
    if (!r.ok)
        return false;
    while (r.query.next())
        names << r.query.value(0).toString();
    return true;
}

// Both sides are trimmed but letter case counts. With "Weekly" stored, " Weekly " is Taken and
// "weekly" is Valid; "   " is Missing.
QuickListName nameAgainst(const QStringList &names, const QString &name)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return QuickListName::Missing;
    for (const QString &existing : names)
        if (existing.trimmed() == wanted)
            return QuickListName::Taken;
    return QuickListName::Valid;
}

/// The user owns the quicklist (its row read and locked); false with the
/// unit failed when the statement failed.
bool ownsList(data::Connection &connection, int userId, int quickListId, bool *failed)
{
    auto r = connection.run(QStringLiteral("SELECT id FROM jos_qel_quicklists WHERE id = :id AND user_id = :user "
                                           "FOR UPDATE"),
                            {{key("id"), quickListId}, {key("user"), userId}}, data::StatementKind::Write);
    *failed = !r.ok;
    return r.ok && r.query.next();
}

} // namespace

namespace QuickListTexts {
QString nameMissing() { return QStringLiteral("Please fill in a description for the Quicklist first."); }
QString nameTaken() { return QStringLiteral("Description already exists, please use a different description."); }
QString cartEmpty() { return QStringLiteral("There is nothing in the cart to move to a quicklist."); }
QString deleteListQuestion() { return QStringLiteral("Are you sure you want to delete this Quicklist ?"); }
QString deleteLineQuestion(const QString &sku)
{
    return QStringLiteral("Are you sure you want to delete ") + sku + QStringLiteral(" from this Quicklist ?");
}
QString goneMeanwhile()
{
    return QStringLiteral("This quicklist was changed in the meantime; nothing was done. The lists have been read again.");
}
} // namespace QuickListTexts

QuickListName checkQuickListName(data::Connection &connection, int userId, const QString &name, bool *ok)
{
    QStringList names;
    // An empty name needs no read, because it is Missing anyway, and ok stays true. After a failed
    // read the list is empty, so any non-empty name tests Valid; callers must look at ok.
    const bool read = name.trimmed().isEmpty() || namesOf(connection, userId, names);
    if (ok)
        *ok = read;
    return nameAgainst(names, name);
}

OrderActionResult moveCartToQuickList(data::Connection &connection, int userId, const QString &name, bool permanent,
                                      QuickListMode mode)
{
    // The unit covers the name test, the cart read and all writes. Each early return leaves
    // without reaching finish, so nothing of it is committed here.
    data::Transaction unit(connection);
    QStringList names;
    if (!namesOf(connection, userId, names))
        return notStored(connection);
    switch (nameAgainst(names, name)) {
    case QuickListName::Missing:
        return refused(QuickListTexts::nameMissing());
    case QuickListName::Taken:
        return refused(QuickListTexts::nameTaken());
    case QuickListName::Valid:
        break;
    }

    // The cart in its order (by SKU, as the cart shows it); locked, so the
    // lines saved are the lines emptied.
    auto cart = connection.run(QStringLiteral("SELECT sku, description, quantity FROM jos_qel_shoppingcart "
                                              "WHERE user_id = :user ORDER BY sku FOR UPDATE"),
                               {{key("user"), userId}}, data::StatementKind::Write);
    if (!cart.ok)
        return notStored(connection);
    // Each line follows the insertRows column order id, line, sku, description, quantity. id stays
    // 0 until the list row exists, and line numbers run 1, 2, 3 in SKU order. With
    // SaveWithoutQuantities a cart quantity of 5 is stored as 0.
    QList<QVariantList> lines;
    while (cart.query.next())
        lines.append({0, int(lines.size()) + 1, cart.query.value(0), cart.query.value(1),
                      mode == SaveWithoutQuantities ? QVariant(0) : cart.query.value(2)});
    // Tested after the name, so a missing name is reported first; an empty cart writes nothing.
    if (lines.isEmpty())
        return refused(QuickListTexts::cartEmpty());

    auto list = connection.run(QStringLiteral("INSERT INTO jos_qel_quicklists (user_id, description, permanent) "
                                              "VALUES (:user, :description, :permanent)"),
                               {{key("user"), userId},
                                {key("description"), name.left(QuickListNameWidth)},
                                {key("permanent"), permanent ? QStringLiteral("Y") : QStringLiteral("N")}},
                               data::StatementKind::Write);
    if (!list.ok)
        return notStored(connection);
    // The id from this insert is written into slot 0 of every prepared line before they are
    // inserted.
    const int id = list.query.lastInsertId().toInt();
    for (QVariantList &line : lines)
        line[0] = id;
    const data::InsertedRows items = data::insertRows(
        connection, QStringLiteral("jos_qel_quicklists_items"),
        {key("id"), key("line"), key("sku"), key("description"), key("quantity")}, lines);
    if (!items)
        return notStored(connection);

    // Only the move empties the cart, after the lines are written and in the same unit, so the
    // list and the emptied cart are committed together.
    if (mode == MoveWithQuantities
        && !connection
                .run(QStringLiteral("DELETE FROM jos_qel_shoppingcart WHERE user_id = :user"), {{key("user"), userId}},
                     data::StatementKind::Write)
                .ok)
        return notStored(connection);
    return finish(connection, unit, id);
}

OrderActionResult renameQuickList(data::Connection &connection, int userId, int quickListId, const QString &name)
{
    data::Transaction unit(connection);
    // The user_id condition keeps other users' lists out: such an id matches no row and ends as
    // gone.
    auto r = connection.run(QStringLiteral("UPDATE jos_qel_quicklists SET description = :description "
                                           "WHERE id = :id AND user_id = :user"),
                            {{key("description"), name.left(QuickListNameWidth)},
                             {key("id"), quickListId},
                             {key("user"), userId}},
                            data::StatementKind::Write);
    if (!r.ok)
        return notStored(connection);
    // Rows matched, not changed: an unchanged name still counts.
    if (r.query.numRowsAffected() != 1)
        return gone();
    return finish(connection, unit);
}

OrderActionResult deleteQuickListLine(data::Connection &connection, int userId, int quickListId, int line,
                                      const QString &sku)
{
    data::Transaction unit(connection);
    bool failed = false;
    if (!ownsList(connection, userId, quickListId, &failed))
        return failed ? notStored(connection) : gone();
    // Lines have no key of their own: one row of that number and SKU goes.
    auto r = connection.run(QStringLiteral("DELETE FROM jos_qel_quicklists_items "
                                           "WHERE id = :id AND line = :line AND sku = :sku LIMIT 1"),
                            {{key("id"), quickListId}, {key("line"), line}, {key("sku"), sku}},
                            data::StatementKind::Write);
    if (!r.ok)
        return notStored(connection);
    // Zero rows means the line is gone, or its number or SKU no longer match; LIMIT 1 keeps it to
    // one row.
    if (r.query.numRowsAffected() != 1)
        return gone();
    return finish(connection, unit);
}

OrderActionResult deleteQuickList(data::Connection &connection, int userId, int quickListId)
{
    data::Transaction unit(connection);
    bool failed = false;
    if (!ownsList(connection, userId, quickListId, &failed))
        return failed ? notStored(connection) : gone();
    // Its lines first, then the list.
    if (!connection
             .run(QStringLiteral("DELETE FROM jos_qel_quicklists_items WHERE id = :id"), {{key("id"), quickListId}},
                  data::StatementKind::Write)
             .ok)
        return notStored(connection);
    // The row count of either delete is not tested; ownsList has already found and locked the list
    // row.
    if (!connection
             .run(QStringLiteral("DELETE FROM jos_qel_quicklists WHERE id = :id AND user_id = :user"),
                  {{key("id"), quickListId}, {key("user"), userId}}, data::StatementKind::Write)
             .ok)
        return notStored(connection);
    return finish(connection, unit);
}

} // namespace orders
