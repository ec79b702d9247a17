/*
 * Turns the stored 32-bit Windows colour values into Qt colours: hex text is parsed by QColor and
 * repacked into a WinColor, and a system colour is read from the application palette at the moment
 * of the call.
 */
#include "ui/common/ThemeValues.h"

#include <QGuiApplication>
#include <QPalette>

namespace ui {

WinColor WinColor::fromHex(const char *hashRrggbb)
{
    const QColor c(QString::fromLatin1(hashRrggbb));
    return rgb(c.red(), c.green(), c.blue());
}

QColor WinColor::toQColor() const
{
    if (isDefault())
        return QColor();
    if (isSystem()) {
        const QPalette pal = QGuiApplication::palette();
        switch (value & 0xFFu) {
        case 0x05: return pal.color(QPalette::Base);      // window background
        case 0x16: return pal.color(QPalette::Midlight);  // light 3-D
        default: return pal.color(QPalette::Window);
        }
    }
    return QColor(int(value & 0xFFu), int((value >> 8) & 0xFFu), int((value >> 16) & 0xFFu));
}

} // namespace ui
