/*
 * Computes where each main-window control goes for one window size and returns a rectangle per
 * control name, the names to hide, and switches for the title font, menu bar, border, status bar
 * and extra Exit button. The big buttons sit in a grid around the point (W, H), which is half the
 * window's width and height. The controls on the right are clamped so they stay inside the area.
 * Widths below 1000, 800 and 700 each change the result: the selector moves, two buttons are
 * hidden, and the title shrinks. The function keeps no state.
 */
#include "app/MainLayout.h"

#include <algorithm>

namespace app {

namespace {
constexpr int Margin = 8;

QRect at(int left, int top, int width = 0, int height = 0)
{
    return QRect(left, top, width, height);
}
} // namespace

LayoutResult mainLayout(const LayoutInput &in)
{
    LayoutResult r;
    const int W = in.window.width() / 2;
    const int H = in.window.height() / 2;
    auto &g = r.geometry;

    // Example: a 1200-wide window gives W 600, and a 10-character title with no shift gives 600 -
    // 50 - 100 = 450.
    int titleLeft = W - 50 - 10 * in.titleLength + in.titleShift;
    int titleTop = 20;
    g.insert(QStringLiteral("btnShop"), at(W - 205, H - 231, 200, 200));
    g.insert(QStringLiteral("btnProducts"), at(W, H - 231, 200, 200));
    g.insert(QStringLiteral("btnOrders"), at(W - 205, H - 25, 200, 200));
    g.insert(QStringLiteral("btnQuicklists"), at(W, H - 25, 96, 96));
    g.insert(QStringLiteral("btnAddresses"), at(W, H + 78, 96, 96));
    if (in.hidePrinterButton) {
        g.insert(QStringLiteral("btnExit"), at(W + 102, H + 78, 96, 96));
        r.hidden.insert(QStringLiteral("btnPrinterSetup"));
        g.insert(QStringLiteral("btnHelp"), at(W + 102, H - 25, 96, 96));
        g.insert(QStringLiteral("btnOptions"), at(in.usersLeft, H + 78, 96, 96));
    } else {
        // The zero size keeps Help's own size; only its position changes.
        g.insert(QStringLiteral("btnHelp"), at(60, H + 60));
        g.insert(QStringLiteral("btnOptions"), at(W + 102, H - 25, 96, 96));
        g.insert(QStringLiteral("btnPrinterSetup"), at(W + 102, H + 78, 96, 0));
    }

    // The controls on the right keep their places while they fit and move
    // in from the right edge where the window is narrower (or lower).
    const QSize area = in.area.isEmpty() ? in.window : in.area;
    // Example: with usersLeft 1060 and an area 900 wide, min(1060, 792) gives 792. In an area
    // under 108 wide the result goes negative, and the outer max holds it at 0.
    const int rightColumn = std::max(0, std::min(in.usersLeft, area.width() - 100 - Margin));
    const int bottom = area.height() - Margin;
    // Users keeps top 120 while it fits. In an area 200 high, bottom is 192 and the top becomes
    // 92.
    g.insert(QStringLiteral("btnUsers"), at(rightColumn, std::max(0, std::min(120, bottom - 100))));
    g.insert(QStringLiteral("btnCategories"), at(rightColumn, std::max(0, std::min(230, bottom - 100))));
    if (in.hidePrinterButton)
        g[QStringLiteral("btnOptions")].moveLeft(std::max(0, std::min(in.usersLeft, area.width() - 96 - Margin)));
    else
        g.insert(QStringLiteral("btnExit"), at(rightColumn, std::max(0, std::min(560, bottom - 100))));
    g.insert(QStringLiteral("btnExitExtra"), at(std::max(0, std::min(in.exitExtraLeft, area.width() - 75 - Margin)), 10));

    // In a wide window the label keeps its design distance to the selector. If the selector would
    // run past the right edge, both shift left together.
    if (in.window.width() >= 1000) {
        const int selectorLeft = std::min(in.regionSelected.x(), area.width() - in.selectorWidth - Margin);
        g.insert(QStringLiteral("RegionLabel"), at(selectorLeft - (in.regionSelected.x() - in.regionLabel.x()), 50));
        g.insert(QStringLiteral("RegionSelected"), at(selectorLeft, 50));
    } else {
        g.insert(QStringLiteral("RegionLabel"), at(W - 110, H + 205));
        g.insert(QStringLiteral("RegionSelected"), at(W - 55, H + 205));
    }

    // This replaces the title place computed above, so it must come before lblProgram is inserted
    // below.
    if (in.window.width() < 700) {
        titleLeft = W - 75;
        titleTop = 5;
        r.titleFontSize = 20;
        r.menuBarAllowed = false;
        r.sizeableBorder = false;
        r.statusBar = false;
        // The menu with its Exit is gone; the small Exit button stays in reach.
        r.exitExtra = true;
    }
    g.insert(QStringLiteral("lblProgram"), at(titleLeft, titleTop));

    // Users and Categories get rectangles above and are still hidden here, so the hidden set wins
    // over the geometry.
    if (in.window.width() < 800) {
        r.hidden.insert(QStringLiteral("btnCategories"));
        r.hidden.insert(QStringLiteral("btnUsers"));
    }
    return r;
}

} // namespace app
