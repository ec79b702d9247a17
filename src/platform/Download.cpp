/*
 * Fetches a URL through the "net" module's function, looked up once on first use; that function
 * fills the Download passed to it by reference.
 */
#include "platform/Download.h"

#include "platform/LateLibrary.h"

namespace platform {

Download Download::get(const QUrl &url, const QString &userAgent, int timeoutMs, qint64 maxBytes,
                       const Progress &progress)
{
    using Get = void (*)(const QUrl &, const QString &, int, qint64, const Progress &, Download &);
    static const auto f = lateModuleFunction<Get>("net", "ovrelNetGet");
    Download d;
    f(url, userAgent, timeoutMs, maxBytes, progress, d);
    return d;
}

} // namespace platform
