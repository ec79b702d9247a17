#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>

namespace platform {

/// The display formats of the printed documents, each with the separators
/// of `locale`; a null or empty value prints as an empty text.
namespace reportformat {

/// A whole number with thousands separators: "1,234", "-1,234".
QString whole(const QVariant &value, const QLocale &locale);
/// Day, month and four-digit year with the locale's date separator:
/// "05/03/2026" ("05.03.2026" where the dates are written with points).
QString date(const QVariant &value, const QLocale &locale);
/// A date and time as the locale writes them short (the date) and long (the
/// time, without a time zone); only the date when the time is midnight.
QString dateTime(const QVariant &value, const QLocale &locale);
/// The separator between day, month and year in the locale's short dates;
/// "/" where they have none.
QChar dateSeparator(const QLocale &locale);

} // namespace reportformat

} // namespace platform
