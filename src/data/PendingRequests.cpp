#include "data/PendingRequests.h"

#include "data/MainData.h"

namespace data {

int pendingProductRequests(TMainData &mainData, const QVariant &userId)
{
    Dataset *check = mainData.CheckProductRequest;
    // Opened on first use and left open; each use counts again.
    check->setParamAndRequery(QStringLiteral("userid"), userId);
    return check->isEmpty() ? 0 : check->value(QStringLiteral("PENDING")).toInt();
}

} // namespace data
