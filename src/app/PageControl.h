#pragma once

#include <QTabWidget>

namespace ui {
class GradientPanel;
}

namespace app {

/// The main window's tabs. They cover the home screen whole, so they draw
/// what shows beside their tab headers (the home panel's gradient)
/// themselves and count as opaque: the home screen's controls underneath
/// are not drawn again each time a tab is shown or changed.
/// A change of layout inside a page (a label's new text, a picture shown)
/// reaches the tabs as a layout request; they lay themselves out again, and
/// so repaint whole, only when their tab bar or pages would move.
class PageControl : public QTabWidget
{
    Q_OBJECT

public:
    explicit PageControl(ui::GradientPanel *panel);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ui::GradientPanel *m_panel;
};

} // namespace app
