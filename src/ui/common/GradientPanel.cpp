/*
 * Paints a widget with a vertical gradient between two colours. An invalid start colour falls back
 * to the palette's window colour, and an invalid stop colour to the start. paintGradient lets a
 * covering child paint its own slice of the same gradient.
 */
#include "ui/common/GradientPanel.h"

#include <QLinearGradient>
#include <QPainter>

namespace ui {

GradientPanel::GradientPanel(QWidget *parent)
    : QWidget(parent)
{
    // The gradient fills every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GradientPanel::setColors(const QColor &start, const QColor &stop)
{
    m_start = start;
    m_stop = stop;
    update();
}

void GradientPanel::paintGradient(QPainter &painter, const QRect &area) const
{
    const QColor base = palette().color(QPalette::Window);
    const QColor start = m_start.isValid() ? m_start : base;
    const QColor stop = m_stop.isValid() ? m_stop : start;
    // Shifting the whole rect by the area's top left keeps the gradient's ends where they are on
    // the panel: an area at y 40 starts the gradient at y -40.
    const QRect whole = rect().translated(-area.topLeft());
    QLinearGradient gradient(whole.topLeft(), whole.bottomLeft());
    gradient.setColorAt(0, start);
    gradient.setColorAt(1, stop);
    painter.fillRect(QRect(QPoint(0, 0), area.size()), gradient);
}

void GradientPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintGradient(painter, rect());
}

} // namespace ui
