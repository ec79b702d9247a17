#pragma once

#include <QString>

namespace data {

/// Display texts of the stored status letters. Letters are case-sensitive:
/// 's' and 'S' are different statuses. A letter without a text gives "".
namespace StatusTexts {

QString order(const QString &letter);    ///< jos_vm_orders.order_status
QString line(const QString &letter);     ///< jos_vm_order_item.order_status
QString history(const QString &letter);  ///< jos_vm_order_history.order_status_code
QString request(const QString &letter);  ///< jos_qel_productrequests.request_status

} // namespace StatusTexts
} // namespace data
