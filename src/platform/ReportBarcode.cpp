#include "platform/ReportBarcode.h"

#include <zint.h>

#include <memory>
#include <utility>

namespace platform {

double code39Modules(int length, double ratio)
{
    // Each character: six narrow and three wide elements, then a narrow gap;
    // the stop character has no gap after it.
    const int characters = length + 2;
    return characters * (6 + 3 * ratio) + (characters - 1);
}

Code39Widths code39Fit(int length, double boxMm)
{
    constexpr double DotMm = 25.4 / 300;
    // Narrow and wide widths in dots, widest first; ratios stay at or above
    // the 2.2 that narrow Code 39 elements need.
    constexpr std::pair<int, int> Steps[] = {{3, 9}, {3, 8}, {3, 7}, {2, 6}, {2, 5}};
    for (const auto &[narrow, wide] : Steps) {
        const double ratio = double(wide) / narrow;
        if (code39Modules(length, ratio) * narrow * DotMm <= boxMm + 1e-9)
            return {narrow * DotMm, ratio};
    }
    constexpr double LeastRatio = 2.5;
    return {boxMm / code39Modules(length, LeastRatio), LeastRatio};
}

std::optional<QList<ReportBar>> code39Bars(const QString &text, double narrowMm, double ratio)
{
    if (text.isEmpty())
        return std::nullopt;
    const std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol)
        return std::nullopt;
    symbol->symbology = BARCODE_CODE39;
    symbol->show_hrt = 0;
    symbol->option_2 = 0;  // no check character
    const QByteArray data = text.toLatin1();
    if (text != QString::fromLatin1(data))
        return std::nullopt;
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()))
        >= ZINT_ERROR)
        return std::nullopt;

    // The library draws wide elements two modules wide; each run of one
    // module is a narrow element, each longer run a wide one.
    auto isBar = [&](int column) {
        return ((symbol->encoded_data[0][column >> 3] >> (column & 7)) & 1) != 0;
    };
    QList<ReportBar> bars;
    double x = 0;
    int column = 0;
    while (column < symbol->width) {
        const bool bar = isBar(column);
        int run = 1;
        while (column + run < symbol->width && isBar(column + run) == bar)
            ++run;
        const double width = (run == 1 ? 1.0 : ratio) * narrowMm;
        if (bar)
            bars.append({x, width});
        x += width;
        column += run;
    }
    return bars;
}

} // namespace platform
