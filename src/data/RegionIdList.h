#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace data {

/// A stored list of region ids: ids joined by commas, "0" (or nothing) for
/// the empty list. Only whole numbers ever come out of it, so a damaged list
/// can never reach SQL as text.
namespace RegionIdList {

/// The ids of a stored list; nothing when the text is not a list of whole
/// numbers (an empty item, a letter, a sign, an overflow).
std::optional<QList<int>> parse(const QString &text);

/// The stored form of a list: "0" when empty.
QString format(const QList<int> &ids);

/// True when the stored list names the region.
bool contains(const QString &text, int regionId);

} // namespace RegionIdList
} // namespace data
