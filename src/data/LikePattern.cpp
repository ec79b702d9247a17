#include "data/LikePattern.h"

namespace data::LikePattern {

namespace {

// Not the backslash: written in quotes it reads differently with and without
// the NO_BACKSLASH_ESCAPES sql_mode; '|' reads the same under both.
constexpr char16_t Escape = u'|';

} // namespace

QString condition(const QString &column, const QString &placeholder)
{
    return QStringLiteral("%1 LIKE :%2 ESCAPE '|'").arg(column, placeholder);
}

QString text(const QString &typed, Wildcards wildcards)
{
    QString out;
    out.reserve(typed.size() + 8);
    for (const QChar c : typed) {
        if (c == Escape || (wildcards == Wildcards::Literal && (c == u'%' || c == u'_')))
            out += Escape;
        out += c;
    }
    return out;
}

QString contains(const QString &typed, Wildcards wildcards)
{
    return u'%' + text(typed, wildcards) + u'%';
}

QString startsWith(const QString &typed, Wildcards wildcards)
{
    return text(typed, wildcards) + u'%';
}

} // namespace data::LikePattern
