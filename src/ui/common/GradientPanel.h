#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

namespace ui {

/// Which pair of theme colours a gradient panel takes, by the kind of window.
enum class GradientKind { Ordinary, Warning, Status, Login };

/// A panel painted with a vertical two-colour gradient: the background of
/// every frame and of most dialogs.
class GradientPanel : public QWidget
{
    Q_OBJECT

public:
    explicit GradientPanel(QWidget *parent = nullptr);

    void setColors(const QColor &start, const QColor &stop);
    QColor startColor() const { return m_start; }
    QColor stopColor() const { return m_stop; }
    /// Paints the panel's gradient as it shows in `area` (the panel's own
    /// coordinates) with the painter's origin at the area's top left: for a
    /// child that covers the panel and draws what shows through it itself.
    void paintGradient(QPainter &painter, const QRect &area) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_start;
    QColor m_stop;
};

} // namespace ui
