#pragma once

#include <QVariant>

namespace data {

class TMainData;

/// How many of the user's own product requests are pending (status 'R' or
/// 'H', letter case counts), counted afresh with CheckProductRequest.
/// Throws DataError.
int pendingProductRequests(TMainData &mainData, const QVariant &userId);

} // namespace data
