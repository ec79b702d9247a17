#pragma once

#include "platform/ReportPainter.h"

#include <QList>
#include <QString>

#include <optional>

namespace platform {

/// The bars of a Code 39 symbol of `text` (start and stop characters
/// included, no check character, letters printed as capitals): narrow
/// elements `narrowMm` wide, wide ones `ratio` times as wide, one narrow gap
/// between characters. Nothing when the text is empty or holds a character
/// that Code 39 cannot carry.
std::optional<QList<ReportBar>> code39Bars(const QString &text, double narrowMm, double ratio);

/// Narrow and wide elements of a Code 39 symbol of `length` characters,
/// start and stop included, counted in narrow widths at `ratio`.
double code39Modules(int length, double ratio);

struct Code39Widths {
    double narrowMm = 0;
    double ratio = 0;
};

/// The widest elements with which a Code 39 symbol of `length` characters
/// fits in `boxMm`: from 0.254 mm narrow and three times wide down to two
/// and five dots of a 300 dpi printer, the least a scanner reads there.
/// Every width is a whole number of such dots, so bars keep their widths
/// on that printer. Longer symbols are squeezed into the box.
Code39Widths code39Fit(int length, double boxMm);

} // namespace platform
