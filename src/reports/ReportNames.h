#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace reports {

/// The stamp of exported files and e-mail subjects: day, month and
/// four-digit year, a blank, then hours, minutes and seconds run together
/// ("17-12-2026 053412").
QString exportStamp(const QDateTime &moment = QDateTime::currentDateTime());

/// A date in the system's short date format (print titles of e-mails).
QString shortDate(const QDate &date = QDate::currentDate());

} // namespace reports
