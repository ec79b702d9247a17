#include "ui/common/GradientPanel.h"

#include <QLinearGradient>
#include <QPainter>

namespace ui {

GradientPanel::GradientPanel(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GradientPanel::setColors(const QColor &start, const QColor &stop)
{
    m_start = start;
    m_stop = stop;
    update();
}

void GradientPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor base = palette().color(QPalette::Window);
    const QColor start = m_start.isValid() ? m_start : base;
    const QColor stop = m_stop.isValid() ? m_stop : start;
    QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
    gradient.setColorAt(0, start);
    gradient.setColorAt(1, stop);
    painter.fillRect(rect(), gradient);
}

} // namespace ui
