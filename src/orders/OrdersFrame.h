#pragma once

#include "orders/CarrierTracking.h"
#include "orders/OrderActionFlow.h"
#include "orders/OrderList.h"
#include "ui/common/FormatSettings.h"
#include "ui/common/QelFrame.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace data {
class TMainData;
}

namespace orders {

class OrderGridModel;
enum class DocumentKind;

/// What the order list reads of the main window: the region choice, the
/// edition's switches, the external-stock look-up, the clock and the money
/// format. The program fills it from the main window; tests set their own.
struct OrdersSession {
    std::function<RegionChoice()> region;
    bool externalPendingOrders = false;  ///< edition shows "Titel", "Ref" and "External Pending"
    bool externalStockShipping = false;  ///< edition ships from outside warehouses
    /// CheckExternalStock: a region's external_stock.
    std::function<int(int)> checkExternalStock;
    std::function<QDateTime()> now;
    std::function<QString(double)> money;
    /// The carriers' tracking pages of the edition (order details).
    CarrierAddresses carriers;
    /// Number and money format of the printed documents.
    ui::FormatSettings format;
    /// Opens the ship-reservation tab for the focused order (the main
    /// window's hidden menu item).
    std::function<void()> openShipReservation;
};

/// The orders tab: the orders and reservations the user may see, the lines
/// of the focused order, the filters and views, the export, and the buttons
/// of the order actions, details and documents, shown by role, edition and
/// the focused order's status.
class TfrmOrders : public ui::TfrmQelFrame
{
    Q_OBJECT

public:
    /// The main window's tab key and tab title.
    static QString key() { return QStringLiteral("Orders"); }
    static QString title() { return QStringLiteral("Orders"); }

    explicit TfrmOrders(QWidget *parent = nullptr);
    TfrmOrders(data::TMainData &md, QWidget *parent = nullptr);
    ~TfrmOrders() override;

    /// Set before Initialize.
    void setSession(OrdersSession session);
    /// Where Initialize takes the session from, when it is known only then.
    void setSessionSource(std::function<OrdersSession()> source) { m_sessionSource = std::move(source); }
    const OrdersSession &session() const { return m_session; }

    void Initialize() override;

    data::TMainData &mainData() const { return m_md; }
    /// The list's logic; null before Initialize.
    OrderList *orderList() const { return m_list.get(); }
    OrderGridModel *orderModel() const { return m_orderModel; }
    OrderGridModel *lineModel() const { return m_lineModel; }

    QTableView *Orderview = nullptr;
    QTableView *OrderLinesView = nullptr;
    QLabel *lblOrderDetailFilter = nullptr;
    QLineEdit *OrderDetailFilter = nullptr;
    QLabel *lblAddressFilter = nullptr;
    QLineEdit *AddressFilter = nullptr;
    QLabel *lblOrderdate = nullptr;
    QLabel *lblFrom = nullptr;
    QDateEdit *FromFilter = nullptr;
    QLabel *lblUntil = nullptr;
    QDateEdit *UntilFilter = nullptr;
    QPushButton *btnExternalPending = nullptr;
    QPushButton *btnPending = nullptr;
    QPushButton *btnThisWeek = nullptr;
    QPushButton *btnLastWeek = nullptr;
    QPushButton *btnThisMonth = nullptr;
    QPushButton *btnLastMonth = nullptr;
    QPushButton *btnReservations = nullptr;
    QPushButton *cxButton1 = nullptr;
    QPushButton *cxButton2 = nullptr;
    QPushButton *btnClearFilters = nullptr;
    QPushButton *btnOrderDetails = nullptr;
    QPushButton *btnOrderConfirmation = nullptr;
    QPushButton *btnDeliveryNote = nullptr;
    QPushButton *btnPalletNote = nullptr;
    QPushButton *btnShipReservation = nullptr;
    QPushButton *btnCancelReservation = nullptr;
    QLabel *lblReservation = nullptr;
    QPushButton *btnShip = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnExcel = nullptr;
    QPushButton *btnResendExtern = nullptr;
    QPushButton *btnXML = nullptr;
    QPushButton *btnXMLresend = nullptr;
    QPushButton *btnOnHold = nullptr;
    /// The kept status condition (hidden).
    QLabel *PendingFilter = nullptr;
    QTimer *TimerSlowSearch = nullptr;

    /// A date box's value; null when empty.
    static QDate boxDate(const QDateEdit *box);
    /// Empties a date box.
    static void clearBox(QDateEdit *box);

public slots:
    void AddressFilterChange();
    void FromFilterPropertiesEditValueChanged();
    void UntilFilterPropertiesEditValueChanged();
    void OrderDetailFilterChange();
    /// The button rules for the focused order; also for whoever changed it.
    void OrderviewFocusedRecordChanged();
    void btnPendingClick();
    void btnReservationsClick();
    void btnExternalPendingClick();
    void btnClearFiltersClick();
    void btnThisWeekClick();
    void btnLastWeekClick();
    void btnThisMonthClick();
    void btnLastMonthClick();
    void cxButton1Click();
    void cxButton2Click();
    void btnExcelClick();
    void btnXMLClick();
    void btnOrderDetailsClick();
    void btnShipClick();
    void btnCancelClick();
    void btnCancelReservationClick();
    void btnShipReservationClick();
    void btnResendExternClick();
    void btnXMLresendClick();
    void btnOnHoldClick();
    void btnOrderConfirmationClick();
    void btnDeliveryNoteClick();
    void btnPalletNoteClick();

private:
    void build();
    void layOut();
    void emptyFilterBoxes();
    void showViewCaptions();
    void fillPeriod(const Period &period);
    void syncGridToDataset();
    void tellUnreadableRegionList();
    QDateTime now() const;
    /// The focused order as the list last read it.
    FocusedOrder focusedOrder() const;
    Actor actor() const;
    /// Re-reads the list and its lines after an action, keeping the focus.
    void rereadAfterAction();
    /// Runs a handler, showing a data error instead of letting it escape.
    void guarded(const std::function<void()> &handler);
    /// Reads the focused order, lays out one of its documents behind the
    /// wait notice and shows it in the print preview.
    void printDocument(DocumentKind kind);

    data::TMainData &m_md;
    OrdersSession m_session;
    std::function<OrdersSession()> m_sessionSource;
    std::unique_ptr<OrderList> m_list;
    OrderGridModel *m_orderModel = nullptr;
    OrderGridModel *m_lineModel = nullptr;
    bool m_resendExternShown = false;
    bool m_unreadableTold = false;
};

} // namespace orders
