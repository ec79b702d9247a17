/*
 * Finds a ScreenHost: hostOf checks the widget's own top-level window, and programHost checks the
 * top-level widgets in turn.
 */
#include "ui/common/ScreenHost.h"

#include <QApplication>
#include <QWidget>

namespace ui {

ScreenHost *hostOf(const QWidget *widget)
{
    return widget ? dynamic_cast<ScreenHost *>(widget->window()) : nullptr;
}

ScreenHost *programHost()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *host = dynamic_cast<ScreenHost *>(top))
            return host;
    }
    return nullptr;
}

} // namespace ui
