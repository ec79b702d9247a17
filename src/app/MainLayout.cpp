#include "app/MainLayout.h"

namespace app {

namespace {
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
        g.insert(QStringLiteral("btnHelp"), at(60, H + 60));
        g.insert(QStringLiteral("btnOptions"), at(W + 102, H - 25, 96, 96));
        g.insert(QStringLiteral("btnPrinterSetup"), at(W + 102, H + 78, 96, 0));
    }

    if (in.window.width() >= 1000) {
        g.insert(QStringLiteral("RegionLabel"), at(in.regionLabel.x(), 50));
        g.insert(QStringLiteral("RegionSelected"), at(in.regionSelected.x(), 50));
    } else {
        g.insert(QStringLiteral("RegionLabel"), at(W - 110, H + 205));
        g.insert(QStringLiteral("RegionSelected"), at(W - 55, H + 205));
    }

    if (in.window.width() < 700) {
        titleLeft = W - 75;
        titleTop = 5;
        r.titleFontSize = 20;
        r.menuBarAllowed = false;
        r.sizeableBorder = false;
        r.statusBar = false;
    }
    g.insert(QStringLiteral("lblProgram"), at(titleLeft, titleTop));

    if (in.window.width() < 800) {
        r.hidden.insert(QStringLiteral("btnCategories"));
        r.hidden.insert(QStringLiteral("btnUsers"));
    }
    return r;
}

} // namespace app
