#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <functional>
#include <vector>

namespace ui {

enum class PictureFit {
    ShrinkOnly,  ///< a smaller picture keeps its size
    Fit,         ///< a smaller picture is enlarged to the box
};

/// The picture fitted into `box`, its shape kept; null when the bytes are no
/// picture. A larger JPEG is scaled while it is decoded, a fraction of the
/// work of decoding it whole and scaling after.
QImage fittedPicture(const QByteArray &bytes, const QSize &box, PictureFit fit);

/// Decodes several pictures side by side into `images` (as many as `bytes`):
/// the calling thread takes the next picture as the pool's threads do, so on
/// a busy machine, where a woken thread may wait long for a processor, the
/// batch takes no longer than decoding it alone would. `decode` runs on
/// several threads at once.
void decodeSideBySide(const std::vector<QByteArray> &bytes, std::vector<QImage> &images,
                      const std::function<QImage(const QByteArray &)> &decode);

} // namespace ui
