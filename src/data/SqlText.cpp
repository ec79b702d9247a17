/*
 * Rewrites SQL text without parsing it fully. maskQuoted blanks literals, quoted names and
 * comments so that searches for keywords and placeholders see only code, and topLevel also blanks
 * what is inside parentheses. andCondition uses both to splice an extra condition into a
 * statement's top-level WHERE. forEachPlaceholder walks the ":name" placeholders for listing or
 * renaming. The identifier and id-list helpers build conditions only from checked names and whole
 * numbers.
 */
#include "data/SqlText.h"

#include "data/DataError.h"

#include <QRegularExpression>

namespace data::SqlText {

namespace {

/// The statement with string literals, quoted names and comments blanked
/// out (same length), so that keywords and placeholders can be searched.
QString maskQuoted(const QString &sql)
{
    QString out = sql;
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"' || c == u'`') {
            int j = i + 1;
            while (j < n) {
                // A backslash skips the next character inside single or double quotes, but not
                // inside backticks.
                if (sql.at(j) == u'\\' && c != u'`') {
                    j += 2;
                    continue;
                }
                if (sql.at(j) == c) {
                    // Two quotes in a row stand for one quote character and keep the item open, so
                    // 'it''s' stays one literal.
                    if (j + 1 < n && sql.at(j + 1) == c) {  // doubled quote
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unclosed quote runs to the end of the text and is blanked up to there.
            const int end = qMin(j, n - 1);
            for (int k = i; k <= end; ++k)
                out[k] = u' ';
            // The first character becomes '_' so the quoted item still counts as a token: "a'x'b"
            // masks to "a_  b".
            out[i] = u'_';  // a quoted item stays a token
            i = end + 1;
        } else if (c == u'#' || (c == u'-' && i + 2 < n && sql.at(i + 1) == u'-' && sql.at(i + 2).isSpace())) {
            int j = i;
            while (j < n && sql.at(j) != u'\n')
                out[j++] = u' ';
            i = j;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            int j = sql.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            for (int k = i; k < j; ++k)
                out[k] = u' ';
            i = j;
        } else {
            ++i;
        }
    }
    return out;
}

/// `masked` with everything inside parentheses blanked: what is left is the
/// top level of the statement.
QString topLevel(const QString &masked)
{
    QString out = masked;
    int depth = 0;
    for (int i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            // Depth never drops below zero, so a stray ')' does not blank what follows it.
            depth = qMax(0, depth - 1);
            // Each '(' and the ')' that closes an outer group are kept, so "f(a, b)" becomes "f(
            // )".
            if (depth == 0)
                continue;
        }
        if (depth > 0 && c != u'(')
            out[i] = u' ';
    }
    return out;
}

int findWord(const QString &text, const QRegularExpression &re, int from = 0)
{
    const QRegularExpressionMatch m = re.match(text, from);
    return m.hasMatch() ? int(m.capturedStart()) : -1;
}

} // namespace

QString andCondition(const QString &sqlIn, const QString &condition)
{
    QString sql = sqlIn.trimmed();
    // Trailing semicolons are removed because text is appended after the body.
    while (sql.endsWith(u';'))
        sql.chop(1);
    if (condition.trimmed().isEmpty())
        return sql;
    // Masking keeps the length, so positions found in top index straight into sql.
    const QString top = topLevel(maskQuoted(sql));

    static const QRegularExpression unionRe(QStringLiteral("\\bUNION\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    // A top-level UNION has no single WHERE to extend, so the whole statement is wrapped as SELECT
    // * FROM (...) AS filtered WHERE (condition).
    if (findWord(top, unionRe) >= 0)
        return QStringLiteral("SELECT * FROM (%1) AS filtered WHERE (%2)").arg(sql, condition);

    static const QRegularExpression whereRe(QStringLiteral("\\bWHERE\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tailRe(
        QStringLiteral("\\b(GROUP\\s+BY|HAVING|ORDER\\s+BY|LIMIT|WINDOW|FOR\\s+UPDATE|LOCK\\s+IN)\\b"),
        QRegularExpression::CaseInsensitiveOption);

    const int where = findWord(top, whereRe);
    // The tail is searched from the WHERE on, so the condition ends at GROUP BY, ORDER BY, LIMIT
    // and the like; without a WHERE the search starts at the beginning.
    const int tailFrom = where >= 0 ? where : 0;
    int tail = findWord(top, tailRe, tailFrom);
    if (tail < 0)
        tail = int(sql.size());
    const QString head = sql.left(where >= 0 ? where : tail).trimmed();
    const QString rest = sql.mid(tail).trimmed();
    QString result;
    if (where >= 0) {
        // Skips the five letters of WHERE and takes the old condition up to the tail: "SELECT *
        // FROM t WHERE a = 1 ORDER BY b" with "c = 2" gives "SELECT * FROM t WHERE (a = 1) AND (c
        // = 2) ORDER BY b".
        const QString original = sql.mid(where + 5, tail - where - 5).trimmed();
        result = QStringLiteral("%1 WHERE (%2) AND (%3)").arg(head, original, condition);
    } else {
        result = QStringLiteral("%1 WHERE (%2)").arg(head, condition);
    }
    if (!rest.isEmpty())
        result += u' ' + rest;
    return result;
}

namespace {
template<typename F>
void forEachPlaceholder(const QString &sql, F f)
{
    const QString masked = maskQuoted(sql);
    const int n = int(masked.size());
    for (int i = 0; i < n; ++i) {
        if (masked.at(i) != u':' || i + 1 >= n)
            continue;
        // A colon after another colon, a letter or a digit is not a placeholder, so "x::y" and
        // "10:30" are left alone.
        if (i > 0 && (masked.at(i - 1) == u':' || masked.at(i - 1).isLetterOrNumber()))
            continue;
        const QChar first = masked.at(i + 1);
        // A name must start with a letter or an underscore, so ":1" is skipped.
        if (!(first.isLetter() || first == u'_'))
            continue;
        int j = i + 1;
        while (j < n && (masked.at(j).isLetterOrNumber() || masked.at(j) == u'_'))
            ++j;
        f(i, j);  // [i, j) is ":name"
        // Scanning continues after the name, because the loop's ++i lands on j.
        i = j - 1;
    }
}
} // namespace

QStringList placeholderNames(const QString &sql)
{
    QStringList names;
    forEachPlaceholder(sql, [&](int from, int to) {
        const QString name = sql.mid(from + 1, to - from - 1);
        if (!names.contains(name))
            names << name;
    });
    return names;
}

QString prefixPlaceholders(const QString &sql, const QString &prefix)
{
    QString out;
    int last = 0;
    forEachPlaceholder(sql, [&](int from, int to) {
        // Copies up to and including the colon, then the prefix, then the name: ":id" with prefix
        // "p_" becomes ":p_id".
        out += sql.mid(last, from + 1 - last);
        out += prefix;
        out += sql.mid(from + 1, to - from - 1);
        last = to;
    });
    out += sql.mid(last);
    return out;
}

bool isIdentifier(const QString &name)
{
    // At most one qualifier is allowed: "t.col" passes, while "db.t.col", "a-b" and an empty name
    // do not.
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return re.match(name).hasMatch();
}

QString idListCondition(const QString &column, const QList<qint64> &ids)
{
    if (!isIdentifier(column))
        throw DataError(QString(), QStringLiteral("not a column name: ") + column);
    // No ids gives a condition that is always false, because "IN ()" is not valid SQL.
    if (ids.isEmpty())
        return QStringLiteral("1 = 0");
    QStringList parts;
    parts.reserve(ids.size());
    for (qint64 id : ids)
        parts << QString::number(id);
    return QStringLiteral("%1 IN (%2)").arg(column, parts.join(u','));
}

QString idListCondition(const QString &column, const QList<int> &ids)
{
    return idListCondition(column, QList<qint64>(ids.cbegin(), ids.cend()));
}

} // namespace data::SqlText
