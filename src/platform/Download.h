#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

namespace platform {

/// One HTTP(S) download through the network module (ovrelshop-net), opened
/// on first use so the program starts without the network library.
struct Download {
    enum Result { Done, TooLarge, TimedOut, Failed };
    Result result = Failed;
    QByteArray content;  ///< Done: the body
    QString error;       ///< Failed: the network's reason

    using Progress = std::function<void(qint64 received, qint64 total)>;

    /// Fetches `url` with `userAgent`, giving up after `timeoutMs` without
    /// progress or when more than `maxBytes` come; `progress` (may be empty)
    /// hears of each part received. Waits in a local event loop.
    static Download get(const QUrl &url, const QString &userAgent, int timeoutMs, qint64 maxBytes,
                        const Progress &progress);
};

} // namespace platform
