#pragma once

#include <QString>

/// LIKE patterns made from text a user typed. Every such pattern names its
/// escape character, so a typed backslash (LIKE's default escape) is an
/// ordinary character.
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
