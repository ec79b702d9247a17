// The module that holds the network library for the update check; the
// program opens it on first use (platform/Download.cpp).

#include "platform/Download.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

// Downloads synchronously: a local event loop that ignores user input runs until the reply
// finishes, and the outcome is written into out.
extern "C" __attribute__((visibility("default"))) void
ovrelNetGet(const QUrl &url, const QString &userAgent, int timeoutMs, qint64 maxBytes,
            const platform::Download::Progress &progress, platform::Download &out)
{
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    QNetworkReply *reply = network.get(request);
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, maxBytes, &tooLarge, &progress](qint64 received, qint64 total) {
                         // Aborts as soon as the bytes received or the announced total exceed
                         // maxBytes. An unknown total, reported as -1, does not trip the check by
                         // itself.
                         if (received > maxBytes || total > maxBytes) {
                             tooLarge = true;
                             reply->abort();
                             return;
                         }
                         if (progress)
                             progress(received, total);
                     });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished would never emit finished to this loop, so the loop runs
    // only while the reply is still pending.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Takes ownership here so the reply is deleted on return, after its content has been read
    // below.
    const std::unique_ptr<QNetworkReply> owner(reply);
    if (tooLarge)
        out.result = platform::Download::TooLarge;
    else if (reply->error() == QNetworkReply::OperationCanceledError)
        out.result = platform::Download::TimedOut;
    else if (reply->error() != QNetworkReply::NoError) {
        out.result = platform::Download::Failed;
        out.error = reply->errorString();
    } else {
        out.result = platform::Download::Done;
        out.content = reply->readAll();
    }
}
