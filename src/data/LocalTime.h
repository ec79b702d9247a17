#pragma once

#include <QDateTime>

namespace data {

/// Time stamps of the tenant tables: the local wall-clock time counted in
/// whole seconds since 1970 as if it were UTC (no zone shift).
qint64 localUnixTime(const QDateTime &moment = QDateTime::currentDateTime());

/// The wall-clock date and time (local) that a local Unix time stands for.
QDateTime fromLocalUnixTime(qint64 seconds);

} // namespace data
