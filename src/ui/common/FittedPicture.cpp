#include "ui/common/FittedPicture.h"

#include <QBuffer>
#include <QImageReader>

namespace ui {

QImage fittedPicture(const QByteArray &bytes, const QSize &box, PictureFit fit)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    const auto larger = [&box](const QSize &s) { return s.width() > box.width() || s.height() > box.height(); };
    if (size.isValid() && larger(size))
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return image;
    // The reader may land a pixel off the box, and a smaller picture is
    // enlarged only where the caller wants it.
    if (larger(image.size()) || (fit == PictureFit::Fit && image.size() != image.size().scaled(box, Qt::KeepAspectRatio)))
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace ui
