#pragma once

#include <QString>

namespace data {

/// The error of a post whose written columns another user changed since
/// the row was read: Dataset::post() writes only the changed columns, and
/// only while each still holds the value read.
QString rowChangedText();

} // namespace data
