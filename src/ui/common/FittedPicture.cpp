#include "ui/common/FittedPicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <memory>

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

void decodeSideBySide(const std::vector<QByteArray> &bytes, std::vector<QImage> &images,
                      const std::function<QImage(const QByteArray &)> &decode)
{
    struct Batch {
        std::atomic<size_t> next{0};
        QSemaphore done;
    };
    // Shared: a thread that starts after every picture was taken only looks
    // at the counter, which must outlive this call.
    const auto batch = std::make_shared<Batch>();
    const size_t count = bytes.size();
    const QByteArray *in = bytes.data();
    QImage *out = images.data();
    const std::function<QImage(const QByteArray &)> *take = &decode;
    auto work = [batch, in, out, count, take] {
        for (size_t i = batch->next++; i < count; i = batch->next++) {
            out[i] = (*take)(in[i]);
            batch->done.release();
        }
    };
    static QThreadPool pool;
    for (size_t helper = 1; helper < count && int(helper) < pool.maxThreadCount(); ++helper)
        pool.start(work);
    work();
    batch->done.acquire(int(count));
}

} // namespace ui
