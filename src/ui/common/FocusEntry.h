#pragma once

#include <Qt>

namespace ui {

/// Whether a focus came by the person's own move into a box (mouse, Tab,
/// shortcut), not given back by a closing list, menu or window; boxes that
/// act on being entered act on these only.
inline bool isOwnFocusMove(Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        return true;
    default:
        return false;
    }
}

} // namespace ui
