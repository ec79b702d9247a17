#include "app/PageControl.h"

#include "ui/common/GradientPanel.h"

#include <QPainter>

namespace app {

PageControl::PageControl(ui::GradientPanel *panel)
    : QTabWidget(panel)
    , m_panel(panel)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PageControl::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        m_panel->paintGradient(painter, geometry());
    }
    QTabWidget::paintEvent(event);
}

} // namespace app
