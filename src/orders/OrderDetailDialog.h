#pragma once

#include "orders/CarrierTracking.h"
#include "orders/OrderActions.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace data {
class Connection;
}

namespace ui {
class GradientPanel;
}

namespace orders {

/// The texts of one order, its status history and, once shipped, the carrier
/// with a link to its tracking page. Staff add comments to the history here.
class TdlgOrderDetail : public QDialog
{
    Q_OBJECT

public:
    static constexpr int DesignWidth = 1259;
    static constexpr int DesignHeight = 625;

    TdlgOrderDetail(data::Connection &connection, const OrderDetail &detail, const QString &role,
                    const CarrierAddresses &carriers, QWidget *owner = nullptr);

    /// The roles that may add comments.
    static bool mayComment(const QString &role);

    ui::GradientPanel *Panel = nullptr;
    QLabel *lblTitle = nullptr;
    QLineEdit *cxDBMaskEdit1 = nullptr;   ///< customerref
    QPlainTextEdit *cxDBMemo1 = nullptr;  ///< customer_note
    QPlainTextEdit *cxDBMemo2 = nullptr;  ///< deliveryinstr
    QPlainTextEdit *cxDBMemo3 = nullptr;  ///< personalmsg
    QPlainTextEdit *cxDBMemo4 = nullptr;  ///< sendercomment
    QTableWidget *HistoryView = nullptr;
    QLabel *lblShipped = nullptr;
    QLabel *URLLabel = nullptr;
    QLabel *cxLabel7 = nullptr;
    QPlainTextEdit *cxMemo1 = nullptr;
    QPushButton *btnComment = nullptr;
    QPushButton *RzButton1 = nullptr;

    /// The tracking page the link opens; empty when there is none.
    QString trackingLink() const { return m_link; }

    /// Opens links (the desktop's browser); tests put their own in.
    static void setLinkOpener(std::function<void(const QString &)> opener);

public slots:
    /// "Add comment".
    void btnCommentClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showHistory();
    void showCarrier(const CarrierAddresses &carriers);

    data::Connection &m_connection;
    OrderDetail m_detail;
    QWidget *m_owner;
    QString m_link;
};

/// Reads the order and shows its details modally; nothing when the order is
/// not found, a message when it cannot be read.
void ShowOrderDetail(QWidget *owner, data::Connection &connection, int orderId, const QString &role,
                     const CarrierAddresses &carriers);

} // namespace orders
