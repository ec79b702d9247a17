#pragma once

#include "orders/OrderWriting.h"
#include "ui/common/QelFrame.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace ui {
class ScreenHost;
}

namespace data {
class TMainData;
}

namespace orders {

/// What the checkout takes from its host.
struct CheckOutSession {
    int region = 0;             ///< the selected region
    QString regionText;         ///< the selector's text
    bool orderTypeRegions = false;  ///< the edition asks an order type in Belgium and School
    int shopRegion = 0;         ///< the region of the open shop tab; 0 without one
    bool lowScreen = false;     ///< screen lower than 720 pixels
};

/// The checkout tab: the chosen delivery address, the cart, the order's
/// texts, and "Ship order" / "Make Reservation", which hand everything to
/// the order writing.
class TfrmCheckOut : public ui::TfrmQelFrame
{
    Q_OBJECT

public:
    static QString key() { return QStringLiteral("Overview"); }
    static QString title() { return QStringLiteral("Overview"); }

    explicit TfrmCheckOut(QWidget *parent = nullptr);
    TfrmCheckOut(data::TMainData &md, QWidget *parent = nullptr);
    ~TfrmCheckOut() override;

    /// Set before Initialize where no host holds the frame.
    void setSession(const CheckOutSession &session) { m_session = session; m_sessionGiven = true; }

    void Initialize() override;

    /// The address the addresses screen handed over: shown here and written
    /// into the order. The proposed sender comment follows it unless the
    /// user has typed in that field.
    Q_INVOKABLE void setDeliveryAddress(const QString &userInfoId);
    QString deliveryAddress() const { return m_userInfoId; }

    /// Writes the order (Reservation false) or the reservation.
    void DoShip(bool Reservation, const QDateTime &ShipDate);

    QLabel *lblAddressee = nullptr;
    QLabel *lblAddressTypeName = nullptr;
    QLabel *lblCompany = nullptr;
    QLabel *lblContact = nullptr;
    QLabel *lblAddress1 = nullptr;
    QLabel *lblAddress2 = nullptr;
    QLabel *lblZipCity = nullptr;
    QLabel *lblCountry = nullptr;
    QLabel *lblProducts = nullptr;
    QTableWidget *CartView = nullptr;
    QLabel *lblValue = nullptr;
    QLabel *lblRef = nullptr;
    QLineEdit *RefEdit = nullptr;
    QLabel *lblNote = nullptr;
    QPlainTextEdit *customernote = nullptr;
    QLabel *lblDelivery = nullptr;
    QLineEdit *DeliveryEdit1 = nullptr;
    QLineEdit *DeliveryEdit2 = nullptr;
    QLineEdit *DeliveryEdit3 = nullptr;
    QLabel *lblSender = nullptr;
    QPlainTextEdit *SenderComment = nullptr;
    QLabel *lblPersonal = nullptr;
    QPlainTextEdit *PersonalMSG = nullptr;
    QLabel *lblOrderType = nullptr;
    QComboBox *OrdertypeEdit = nullptr;
    QPushButton *btnShip = nullptr;
    QPushButton *btnShipExtra = nullptr;
    QPushButton *btnCreateReservation = nullptr;
    QCheckBox *chkExpress = nullptr;

public slots:
    void btnShipClick();
    void btnCreateReservationClick();

protected:
    void focusInEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void readSession();
    void fillAddress();
    void fillContactLine();
    void fillCart();
    bool orderTypeMissing();
    OrderRequest request(bool reservation, const QDateTime &shipDate) const;
    int askInsufficientStock(const QList<ShortLine> &lines);
    void setShipButtonsEnabled(bool on);
    void closeOrderRoad();

    data::TMainData &m_md;
    CheckOutSession m_session;
    bool m_sessionGiven = false;
    QString m_userInfoId;
    QVariantMap m_address;
    QList<ShownCartLine> m_shownCart;  ///< the lines the cart view shows
    bool m_senderTyped = false;
    bool m_settingSender = false;
    bool m_busy = false;
};

/// Closes the tabs of the order road (checkout, addresses, shop), found by
/// their keys, after an order.
void closeOrderRoadTabs(ui::ScreenHost &host, QObject *sender);

/// The reservation date dialog.
class TdlgReservation : public QDialog
{
    Q_OBJECT

public:
    explicit TdlgReservation(QWidget *owner = nullptr);

    QLabel *lblQuestion = nullptr;
    QLabel *lblCancelled = nullptr;
    QDateTimeEdit *DatePicker = nullptr;
    QLabel *lblNoReservation = nullptr;
    QPushButton *btnReservation = nullptr;
    QPushButton *btnCancel = nullptr;

public slots:
    /// Accepts a date from today up to a year ahead; corrects the others.
    void btnReservationClick();
};

/// Asks until which date to reserve; nothing when the user cancelled.
std::optional<QDateTime> AskReservationDate(QWidget *owner);

} // namespace orders
