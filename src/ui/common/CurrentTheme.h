#pragma once

#include "ui/common/ThemeValues.h"

namespace ui {

/// The theme of this session, as the main window holds it; dialogs and
/// frames read it when they open.
const ThemeValues &currentTheme();
void setCurrentTheme(const ThemeValues &theme);

} // namespace ui
