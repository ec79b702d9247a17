#pragma once

#include <QString>

/// LIKE patterns made from text a user typed. Every such pattern is compared
/// with one escape character written in the statement, so a backslash is an
/// ordinary character whatever the server's sql_mode: without NO_BACKSLASH_ESCAPES
/// the backslash would be LIKE's escape, with it LIKE would have none.
namespace data::LikePattern {

/// Whether '%' and '_' typed by the user keep their pattern meaning or are
/// matched as characters.
enum class Wildcards { Kept, Literal };

/// "column LIKE :placeholder ESCAPE '|'"; the placeholder's value is one of
/// the patterns below.
QString condition(const QString &column, const QString &placeholder);

/// The typed text as pattern text: the escape character doubled, '%' and
/// '_' escaped when they are literal.
QString text(const QString &typed, Wildcards wildcards);

/// "%" + text + "%": the typed text anywhere.
QString contains(const QString &typed, Wildcards wildcards);

/// text + "%": the typed text at the start.
QString startsWith(const QString &typed, Wildcards wildcards);

} // namespace data::LikePattern
