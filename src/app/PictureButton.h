#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

namespace app {

/// A large navigation button of the main window: a picture, another one
/// while the mouse is over it, and its caption only while it has no picture.
/// One colour of the pictures is drawn transparent.
class PictureButton : public QAbstractButton
{
    Q_OBJECT

public:
    PictureButton(const QString &name, const QString &caption, const QSize &size, QWidget *parent = nullptr,
                  const QColor &transparent = QColor(0x80, 0x80, 0x00));

    /// Loads a stored picture (BMP or any format Qt reads); empty or
    /// unreadable bytes give an empty picture.
    void setPicture(const QByteArray &bytes);
    void setHotPicture(const QByteArray &bytes);
    QPixmap picture() const { return m_normal; }
    QPixmap hotPicture() const { return m_hot; }
    QColor transparentColor() const { return m_transparent; }

    QSize sizeHint() const override { return size(); }

    /// A picture with every pixel of `transparent` made clear.
    static QPixmap pixmapFrom(const QByteArray &bytes, const QColor &transparent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QPixmap m_normal;
    QPixmap m_hot;
    QColor m_transparent;
    bool m_over = false;
};

} // namespace app
