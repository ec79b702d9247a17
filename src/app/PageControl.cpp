#include "app/PageControl.h"

#include "ui/common/GradientPanel.h"

#include <QEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

namespace app {

PageControl::PageControl(ui::GradientPanel *panel)
    : QTabWidget(panel)
    , m_panel(panel)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool PageControl::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest && isVisible()) {
        // Qt's tabs answer every layout request by repainting themselves and
        // every page whole. Where the tab bar and the pages keep their places,
        // only the new size hints are passed on.
        QStyleOptionTabWidgetFrame option;
        initStyleOption(&option);
        const QRect bar = QStyle::visualRect(layoutDirection(), rect(),
                                             style()->subElementRect(QStyle::SE_TabWidgetTabBar, &option, this));
        const QRect pages = QStyle::visualRect(layoutDirection(), rect(),
                                               style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this));
        const auto *stack = findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly);
        if (stack && tabBar()->geometry() == bar && stack->geometry() == pages) {
            updateGeometry();
            return true;
        }
    }
    return QTabWidget::event(event);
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
