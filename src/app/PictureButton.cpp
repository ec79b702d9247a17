/*
 * Draws a button from picture bytes. Pixels of one chosen colour are made transparent, and a hot
 * picture shows while the mouse is over the enabled button. setPicture and setHotPicture decode
 * through pixmapFrom and repaint. Enter and leave events set m_over, which paintEvent reads to
 * choose the picture. Without a normal picture, the button falls back to a styled push button with
 * its caption.
 */
#include "app/PictureButton.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QStyleOptionButton>

namespace app {

PictureButton::PictureButton(const QString &name, const QString &caption, const QSize &size, QWidget *parent,
                             const QColor &transparent)
    : QAbstractButton(parent)
    , m_transparent(transparent)
{
    setObjectName(name);
    setText(caption);
    resize(size);
    setCursor(Qt::PointingHandCursor);
    // NoFocus means the button cannot take keyboard focus.
    setFocusPolicy(Qt::NoFocus);
}

QPixmap PictureButton::pixmapFrom(const QByteArray &bytes, const QColor &transparent)
{
    QImage image;
    // Empty or undecodable bytes give a null pixmap. A null normal picture makes paintEvent draw
    // the styled button instead.
    if (bytes.isEmpty() || !image.loadFromData(bytes))
        return {};
    image = image.convertToFormat(QImage::Format_ARGB32);
    // Only the RGB bits are compared, so alpha is ignored. Each matching pixel becomes 0, which is
    // fully transparent.
    const QRgb clear = transparent.rgb() & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == clear)
                line[x] = 0;
    }
    return QPixmap::fromImage(image);
}

void PictureButton::setPicture(const QByteArray &bytes)
{
    m_normal = pixmapFrom(bytes, m_transparent);
    update();
}

void PictureButton::setHotPicture(const QByteArray &bytes)
{
    m_hot = pixmapFrom(bytes, m_transparent);
    update();
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The hot picture shows only when the mouse is over the button, a hot picture is loaded, and
    // the button is enabled.
    const QPixmap &shown = (m_over && !m_hot.isNull() && isEnabled()) ? m_hot : m_normal;
    if (!shown.isNull()) {
        // A button that cannot be used is drawn faded.
        if (!isEnabled())
            p.setOpacity(0.35);
        // Example: a 200x100 picture in a 96x96 button scales to 96x48 and is drawn 24 pixels
        // down, centred.
        const QPixmap scaled = shown.size() == size() ? shown : shown.scaled(size(), Qt::KeepAspectRatio,
                                                                             Qt::SmoothTransformation);
        p.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
    } else {
        QStyleOptionButton option;
        option.initFrom(this);
        option.text = text();
        if (m_over)
            option.state |= QStyle::State_MouseOver;
        if (isDown())
            option.state |= QStyle::State_Sunken;
        style()->drawControl(QStyle::CE_PushButton, &option, &p, this);
        return;
    }
    // The caption is drawn over the bottom of the picture only in picture mode; the styled
    // fallback returned above with the text drawn by the style.
    if (!text().isEmpty())
        p.drawText(rect(), Qt::AlignHCenter | Qt::AlignBottom, text());
}

void PictureButton::enterEvent(QEnterEvent *event)
{
    m_over = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent *event)
{
    m_over = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace app
