#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace ui {

enum class PictureFit {
    ShrinkOnly,  ///< a smaller picture keeps its size
    Fit,         ///< a smaller picture is enlarged to the box
};

/// The picture fitted into `box`, its shape kept; null when the bytes are no
/// picture. A larger JPEG is scaled while it is decoded, a fraction of the
/// work of decoding it whole and scaling after.
QImage fittedPicture(const QByteArray &bytes, const QSize &box, PictureFit fit);

} // namespace ui
