#pragma once

#include "ui/common/ThemeValues.h"

namespace testing {

/// A theme whose colours differ from every default and from each other, so
/// a test sees which value a dialog or frame took.
inline ui::ThemeValues testTheme(int dpi = 96)
{
    ui::ThemeValues t;
    t.ColorButton = ui::WinColor::fromHex("#404337");
    t.ColorButtonHot = ui::WinColor::fromHex("#F0B400");
    t.ColorButtonText = ui::WinColor::fromHex("#FFFFFF");
    t.ColorButtonHotText = ui::WinColor::fromHex("#374340");
    t.ColorGradientStart = ui::WinColor::fromHex("#101010");
    t.ColorGradientStop = ui::WinColor::fromHex("#202020");
    t.ColorWarningGradientStart = ui::WinColor::fromHex("#800000");
    t.ColorWarningGradientStop = ui::WinColor::fromHex("#FF0000");
    t.Even.color = ui::WinColor::fromHex("#EEEEEE");
    t.Odd.color = ui::WinColor::fromHex("#DDEEFF");
    t.ShopFont = QStringLiteral("Arial");
    t.DPISize = dpi;
    return t;
}

} // namespace testing
