#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace data::SqlText {

/// The statement with `condition` AND-ed into its top-level WHERE: the
/// original condition is wrapped in parentheses, and the new one goes before
/// GROUP BY / HAVING / ORDER BY / LIMIT. A statement with a top-level UNION
/// is filtered as a whole through a derived table.
QString andCondition(const QString &sql, const QString &condition);

/// Names of the ":name" placeholders outside quotes and comments, in order
/// of first appearance, without the colon.
QStringList placeholderNames(const QString &sql);

/// The text with every ":name" placeholder renamed to ":<prefix>name".
QString prefixPlaceholders(const QString &sql, const QString &prefix);

/// True for a plain or table-qualified column name (`a_b`, `t.col`).
bool isIdentifier(const QString &name);

/// "column IN (1,5,7)" written from whole numbers only; "1 = 0" for none.
/// Throws DataError when `column` is not an identifier.
QString idListCondition(const QString &column, const QList<qint64> &ids);
QString idListCondition(const QString &column, const QList<int> &ids);

} // namespace data::SqlText
