#pragma once

#include <QHash>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>

namespace app {

/// What the resize layout depends on besides the window's size.
struct LayoutInput {
    QSize window;
    int titleLength = 0;  ///< characters of the title label
    int titleShift = 0;   ///< the edition's TitleShift
    bool hidePrinterButton = false;
    /// Where the region label and selector stand in a wide window (their
    /// design places, or those of a narrow screen).
    QPoint regionLabel{980, 50};
    QPoint regionSelected{1035, 50};
    /// The left of the Users button; the Options button takes it when the
    /// printer button is hidden.
    int usersLeft = 1060;
    /// The left of the extra Exit button for low screens.
    int exitExtraLeft = 1100;
    /// The room the controls stand in (the window without menu and status
    /// bar); empty: the window's size.
    QSize area;
    int selectorWidth = 180;
};

/// Where the resize puts the controls: a rectangle per control by name (an
/// empty size keeps the control's own size), the controls it hides, and
/// the window's furniture.
struct LayoutResult {
    QHash<QString, QRect> geometry;
    QSet<QString> hidden;
    bool statusBar = true;
    bool menuBarAllowed = true;
    bool sizeableBorder = true;
    bool exitExtra = false;  ///< the small Exit button is needed to leave a narrow window
    int titleFontSize = 0;  ///< 0: the label keeps its size
};

/// The layout for one window size; a pure function so that it can be
/// checked as a table.
LayoutResult mainLayout(const LayoutInput &input);

} // namespace app
