#pragma once

#include "orders/ShipReservationLogic.h"
#include "ui/common/QelFrame.h"

#include <QListView>
#include <QString>
#include <QStyledItemDelegate>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;

namespace data {
class TMainData;
}

namespace orders {

/// The reservation's lines as read-only cards: a caption with the SKU over
/// the rows "Description", "Quantity" and (unless hidden) "Price".
class ReservationCardView : public QListView
{
    Q_OBJECT

public:
    /// Each card's rows as "caption" / "value" pairs, captions at even
    /// positions; the card caption is the item's display text.
    static constexpr int RowsRole = Qt::UserRole + 1;

    explicit ReservationCardView(QWidget *parent = nullptr);
};

/// The ship-reservation tab: the focused reservation of the order list with
/// its texts and delivery address to check and edit, its lines as cards,
/// "Save changes and ship Order" and "Keep as Reservation" (Back), which
/// leaves the reservation as it is stored.
class TfrmShipReservation : public ui::TfrmQelFrame
{
    Q_OBJECT

public:
    static QString key() { return QStringLiteral("Overview"); }
    static QString title() { return QStringLiteral("Overview"); }

    explicit TfrmShipReservation(QWidget *parent = nullptr);
    TfrmShipReservation(data::TMainData &md, QWidget *parent = nullptr);
    ~TfrmShipReservation() override;

    /// Reads the focused order of the order list and shows it.
    void Initialize() override;

    /// The reservation as it was read when the tab opened.
    const Reservation &reservation() const { return m_reservation; }
    QStandardItemModel *cardModel() const { return m_cards; }

    QLabel *lblAddressee = nullptr;
    QLineEdit *cxDBTextEdit1 = nullptr;  ///< company
    QLineEdit *cxDBTextEdit2 = nullptr;  ///< first_name
    QLineEdit *cxDBTextEdit3 = nullptr;  ///< middle_name
    QLineEdit *cxDBTextEdit4 = nullptr;  ///< last_name
    QLineEdit *cxDBTextEdit5 = nullptr;  ///< address_1
    QLineEdit *cxDBTextEdit6 = nullptr;  ///< address_2
    QLineEdit *cxDBTextEdit7 = nullptr;  ///< zip
    QLineEdit *cxDBTextEdit8 = nullptr;  ///< city
    QComboBox *cxDBLookupComboBox1 = nullptr;  ///< country (3-letter code as item data)
    QLabel *lblRef = nullptr;
    QLineEdit *RefEdit = nullptr;
    QLabel *lblCustomerNote = nullptr;
    QPlainTextEdit *CustomerNote = nullptr;
    QLabel *lblDelivery = nullptr;
    QPlainTextEdit *DeliveryEdit1 = nullptr;
    QLabel *lblSender = nullptr;
    QPlainTextEdit *SenderComment = nullptr;
    QLabel *lblPersonal = nullptr;
    QPlainTextEdit *PersonalMSG = nullptr;
    QLabel *lblProducts = nullptr;
    ReservationCardView *CartView = nullptr;
    QPushButton *btnShip = nullptr;

public slots:
    void btnShipClick();

private:
    void build();
    void showReservation(const Reservation &reservation);
    void fillCards(bool hidePrices);
    /// The texts and address fields whose shown value differs from the one read.
    QVariantMap changedTexts() const;
    QVariantMap changedAddress() const;
    QList<QPair<QString, QWidget *>> textEditors() const;
    QList<QPair<QString, QLineEdit *>> addressEditors() const;
    Actor actor() const;
    /// Re-reads the order list and its lines.
    void rereadList();

    data::TMainData &m_md;
    Reservation m_reservation;
    QStandardItemModel *m_cards = nullptr;
    QVariantMap m_shown;  ///< what each editor showed when the tab opened, by column
    bool m_busy = false;
};

} // namespace orders
