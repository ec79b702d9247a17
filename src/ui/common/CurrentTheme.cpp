/*
 * Keeps one theme in a function-local static built on first use; setCurrentTheme overwrites it in
 * place, so held references see new values.
 */
#include "ui/common/CurrentTheme.h"

namespace ui {

namespace {
ThemeValues &theme()
{
    static ThemeValues t;
    return t;
}
} // namespace

const ThemeValues &currentTheme()
{
    return theme();
}

void setCurrentTheme(const ThemeValues &t)
{
    theme() = t;
}

} // namespace ui
