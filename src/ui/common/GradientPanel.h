#pragma once

#include <QColor>
#include <QWidget>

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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_start;
    QColor m_stop;
};

} // namespace ui
