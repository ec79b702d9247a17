/*
 * Builds and drives the tab that ships a reservation. build() lays out the delivery-address
 * editors, the five text editors, the card view of order lines and the ship button. Initialize()
 * reads the focused order through loadReservation, fills the editors with showReservation and then
 * the cards with fillCards, and records in m_shown what every editor held. On "Save changes and
 * ship Order", btnShipClick compares the editors with m_shown and passes only the differing texts
 * and address fields to shipReservation. It then closes the tab, rereads the order list, or keeps
 * the edits for another try, depending on the outcome.
 */
#include "orders/ShipReservationFrame.h"

#include "data/Connection.h"
#include "data/ErrorText.h"
#include "data/MainData.h"
#include "data/Money.h"
#include "ui/common/LimitedEditors.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/Dialogs.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/ScreenHost.h"
#include "ui/common/ThemeRule.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace orders {

namespace {

QLabel *label(const QString &text, QWidget *parent, const QString &name)
{
    return ui::wrappedLabel(text, parent, name);
}

QLineEdit *line(QWidget *parent, const QString &name, int width)
{
    return ui::limitedLine(parent, name, width);
}

QPlainTextEdit *memo(QWidget *parent, const QString &name, int width)
{
    return ui::limitedMemo(parent, name, width, 64);
}

constexpr int CardWidth = 280;
constexpr int CardRows = 4;  // caption and at most three rows

// Looks up a column's maximum length by field name; a name missing from the list gives 0.
int widthOf(const QList<AddressField> &fields, const QString &name)
{
    for (const AddressField &f : fields)
        if (f.name == name)
            return f.maxLength;
    return 0;
}

/// The delivery instruction keeps its lines apart with carriage returns;
/// the memo shows them as lines.
QString linesShown(const QString &stored)
{
    // Example: stored "a\r\nb\rc" becomes "a\nb\nc". CRLF is replaced first so that a pair does
    // not turn into two line breaks.
    QString s = stored;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

QString linesStored(const QString &shown)
{
    // This is the inverse used when saving. A stored "a\r\nb" shown as "a\nb" comes back as
    // "a\rb", so an edited instruction is written with bare carriage returns.
    QString s = shown;
    s.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return s;
}

// Reads both editor kinds the tab uses; any other widget yields an empty string, so it never
// counts as changed.
QString editorText(const QWidget *editor)
{
    if (const auto *e = qobject_cast<const QLineEdit *>(editor))
        return e->text();
    if (const auto *m = qobject_cast<const QPlainTextEdit *>(editor))
        return m->toPlainText();
    return QString();
}

// Writes the matching property for a line or memo editor; other widget types are left untouched.
void setEditorText(QWidget *editor, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(editor))
        e->setText(text);
    else if (auto *m = qobject_cast<QPlainTextEdit *>(editor))
        m->setPlainText(text);
}

// A theme colour that does not convert to a valid QColor is replaced by the palette colour passed
// in, so an unset theme entry still paints.
QColor orDefault(const ui::WinColor &c, const QColor &fallback)
{
    const QColor q = c.toQColor();
    return q.isValid() ? q : fallback;
}

/// Paints one card: the caption in the header style, the rows in the even
/// or odd style by the card's position, a selected card in the selection style.
class CardDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Every card gets the same size: CardRows rows of font height plus 6, plus a 6-pixel
        // margin. With a 14-pixel font that is 4 × 20 + 6 = 86 pixels high and CardWidth wide.
        return {CardWidth, CardRows * (option.fontMetrics.height() + 6) + 6};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ui::ThemeValues &theme = ui::currentTheme();
        const bool selected = option.state & QStyle::State_Selected;
        // The row index picks the Even or Odd style, so cards alternate in model order; selection
        // overrides both.
        const ui::ThemeStyle &body = selected ? theme.Selectie : (index.row() % 2 == 0 ? theme.Even : theme.Odd);
        // A 3-pixel inset on each side leaves a gap between neighbouring cards inside the fixed
        // size hint.
        const QRect card = option.rect.adjusted(3, 3, -3, -3);
        const int rowHeight = option.fontMetrics.height() + 6;
        // The painter state is saved because pen and font are changed below; restore() at the end
        // hands the painter back unchanged.
        painter->save();
        painter->fillRect(card, orDefault(body.color, option.palette.base().color()));
        const QRect caption(card.left(), card.top(), card.width(), rowHeight);
        painter->fillRect(caption, orDefault(theme.Header.color, option.palette.button().color()));
        painter->setPen(orDefault(theme.Header.textColor, option.palette.buttonText().color()));
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->drawText(caption.adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
        painter->setFont(option.font);
        painter->setPen(orDefault(body.textColor, option.palette.text().color()));
        // Rows are read as caption/value pairs from RowsRole; an unpaired last entry is not drawn.
        const QStringList rows = index.data(ReservationCardView::RowsRole).toStringList();
        // Captions take the left third of the card, and values take the rest with right elision so
        // long names end in an ellipsis.
        const int captionWidth = card.width() / 3;
        // Pair i is drawn on text row 1 + i/2 under the caption. Six entries (Description,
        // Quantity, Price) fill rows 1 to 3, which is exactly what CardRows allows.
        for (int i = 0; i + 1 < rows.size(); i += 2) {
            const QRect r(card.left() + 6, card.top() + rowHeight * (1 + i / 2), card.width() - 12, rowHeight);
            painter->drawText(QRect(r.left(), r.top(), captionWidth, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              rows.at(i));
            painter->drawText(QRect(r.left() + captionWidth, r.top(), r.width() - captionWidth, r.height()),
                              Qt::AlignLeft | Qt::AlignVCenter,
                              option.fontMetrics.elidedText(rows.at(i + 1), Qt::ElideRight, r.width() - captionWidth));
        }
        // The border uses the theme's Focus colour on every card; it is drawn inset by one pixel
        // so its right and bottom edges stay inside the card.
        painter->setPen(orDefault(theme.Focus.color, option.palette.mid().color()));
        painter->drawRect(card.adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

} // namespace

ReservationCardView::ReservationCardView(QWidget *parent)
    : QListView(parent)
{
    setObjectName(QStringLiteral("CartView"));
    // Icon mode with left-to-right flow, wrapping and Adjust reflows the cards into as many
    // columns as the width allows whenever the view is resized.
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    // Uniform item sizes match the delegate, whose size hint ignores the index.
    setUniformItemSizes(true);
    setSpacing(2);
    // The cards are display-only; editing is switched off and at most one card can be selected.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new CardDelegate(this));
}

// The delegating constructor binds the frame to data::MainData().
TfrmShipReservation::TfrmShipReservation(QWidget *parent)
    : TfrmShipReservation(data::MainData(), parent)
{
}

TfrmShipReservation::TfrmShipReservation(data::TMainData &md, QWidget *parent)
    : ui::TfrmQelFrame(parent)
    , m_md(md)
{
    setObjectName(QStringLiteral("frmShipReservation"));
    // The widgets are created here, but nothing is read until Initialize() is called.
    build();
}

TfrmShipReservation::~TfrmShipReservation() = default;

void TfrmShipReservation::build()
{
    // The gradient panel fills the whole frame through a margin-free layout, and every other
    // widget is placed on it.
    auto *panel = new ui::GradientPanel(this);
    panel->setObjectName(QStringLiteral("Panel"));
    auto *fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(panel);
    auto *outer = new QHBoxLayout(panel);
    outer->setContentsMargins(12, 12, 12, 44);  // the Back button sits below

    // Editor limits come from the same field lists the ship logic uses to cut values, so an editor
    // never holds more than its column takes.
    const QList<AddressField> &address = reservationAddressFields();
    auto *left = new QVBoxLayout;
    lblAddressee = label(QStringLiteral("Addressee :"), panel, QStringLiteral("lblAddressee"));
    QFont bold = lblAddressee->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    lblAddressee->setFont(bold);
    left->addWidget(lblAddressee);
    // Each line editor is limited to its column width, for example 64 for company and 32 for
    // first_name.
    cxDBTextEdit1 = line(panel, QStringLiteral("cxDBTextEdit1"), widthOf(address, QStringLiteral("company")));
    cxDBTextEdit2 = line(panel, QStringLiteral("cxDBTextEdit2"), widthOf(address, QStringLiteral("first_name")));
    cxDBTextEdit3 = line(panel, QStringLiteral("cxDBTextEdit3"), widthOf(address, QStringLiteral("middle_name")));
    cxDBTextEdit4 = line(panel, QStringLiteral("cxDBTextEdit4"), widthOf(address, QStringLiteral("last_name")));
    cxDBTextEdit5 = line(panel, QStringLiteral("cxDBTextEdit5"), widthOf(address, QStringLiteral("address_1")));
    cxDBTextEdit6 = line(panel, QStringLiteral("cxDBTextEdit6"), widthOf(address, QStringLiteral("address_2")));
    cxDBTextEdit7 = line(panel, QStringLiteral("cxDBTextEdit7"), widthOf(address, QStringLiteral("zip")));
    cxDBTextEdit8 = line(panel, QStringLiteral("cxDBTextEdit8"), widthOf(address, QStringLiteral("city")));
    cxDBLookupComboBox1 = new QComboBox(panel);
    cxDBLookupComboBox1->setObjectName(QStringLiteral("cxDBLookupComboBox1"));
    cxDBLookupComboBox1->setAccessibleName(QStringLiteral("Country"));
    cxDBLookupComboBox1->setPlaceholderText(QStringLiteral("Country"));
    // First, middle and last name share one row; zip and city share another at 1:2 stretch.
    auto *names = new QHBoxLayout;
    names->addWidget(cxDBTextEdit2);
    names->addWidget(cxDBTextEdit3);
    names->addWidget(cxDBTextEdit4);
    auto *town = new QHBoxLayout;
    town->addWidget(cxDBTextEdit7, 1);
    town->addWidget(cxDBTextEdit8, 2);
    left->addWidget(cxDBTextEdit1);
    left->addLayout(names);
    left->addWidget(cxDBTextEdit5);
    left->addWidget(cxDBTextEdit6);
    left->addLayout(town);
    left->addWidget(cxDBLookupComboBox1);
    lblProducts = label(QStringLiteral("Products to be shipped :"), panel, QStringLiteral("lblProducts"));
    lblProducts->setFont(bold);
    left->addWidget(lblProducts);
    CartView = new ReservationCardView(panel);
    // The model is owned by the frame, not by the view; fillCards clears and refills it.
    m_cards = new QStandardItemModel(this);
    m_cards->setObjectName(QStringLiteral("dsOrderLines"));
    CartView->setModel(m_cards);
    // Stretch 1 lets the card view take the height the address editors leave free.
    left->addWidget(CartView, 1);
    outer->addLayout(left, 1);

    const QList<AddressField> &texts = reservationTextFields();
    auto *right = new QVBoxLayout;
    lblRef = label(QStringLiteral("Ref / Documentnr Client (code MUST be unique, leave empty for automatic number)"),
                   panel, QStringLiteral("lblRef"));
    RefEdit = line(panel, QStringLiteral("RefEdit"), widthOf(texts, QStringLiteral("customerref")));
    lblCustomerNote = label(QStringLiteral("Comment to Warehouse Kesto (specific picking instruction / transport) :"),
                            panel, QStringLiteral("lblCustomerNote"));
    CustomerNote = memo(panel, QStringLiteral("CustomerNote"), widthOf(texts, QStringLiteral("customer_note")));
    lblDelivery = label(QStringLiteral("Delivery Instruction (to add on pallet label) :"), panel,
                        QStringLiteral("lblDelivery"));
    DeliveryEdit1 = memo(panel, QStringLiteral("DeliveryEdit1"), widthOf(texts, QStringLiteral("deliveryinstr")));
    lblSender = label(QStringLiteral("Comment from sender to end customer (printed on delivery note ) :"), panel,
                      QStringLiteral("lblSender"));
    SenderComment = memo(panel, QStringLiteral("SenderComment"), widthOf(texts, QStringLiteral("sendercomment")));
    lblPersonal = label(QStringLiteral("Content Compliments card (printed on special card) :"), panel,
                        QStringLiteral("lblPersonal"));
    PersonalMSG = memo(panel, QStringLiteral("PersonalMSG"), widthOf(texts, QStringLiteral("personalmsg")));
    // Buddies let each label's mnemonic move focus to its editor.
    lblRef->setBuddy(RefEdit);
    lblCustomerNote->setBuddy(CustomerNote);
    lblDelivery->setBuddy(DeliveryEdit1);
    lblSender->setBuddy(SenderComment);
    lblPersonal->setBuddy(PersonalMSG);
    for (QWidget *w : std::initializer_list<QWidget *>{lblRef, RefEdit, lblCustomerNote, CustomerNote, lblDelivery,
                                                       DeliveryEdit1, lblSender, SenderComment, lblPersonal,
                                                       PersonalMSG})
        right->addWidget(w);
    // The stretch pushes the ship button to the bottom of the right column.
    right->addStretch(1);
    btnShip = new QPushButton(QStringLiteral("Save changes and ship Order"), panel);
    btnShip->setObjectName(QStringLiteral("btnShip"));
    btnShip->setMinimumSize(220, 50);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnShip);
    right->addLayout(buttons);
    outer->addLayout(right, 1);

    // btnSluiten acts as "Keep as Reservation". It is raised so it stays above the panel added
    // after it, which the panel's bottom margin of 44 leaves room for.
    btnSluiten->setText(QStringLiteral("Keep as Reservation"));
    btnSluiten->setFixedSize(150, 25);
    btnSluiten->raise();
    connect(btnShip, &QPushButton::clicked, this, &TfrmShipReservation::btnShipClick);
}

// Pairs each stored text column with its editor. showReservation and changedTexts both walk this
// list, so the keys in m_shown and the keys of the changes match.
QList<QPair<QString, QWidget *>> TfrmShipReservation::textEditors() const
{
    return {{QStringLiteral("customerref"), RefEdit},
            {QStringLiteral("customer_note"), CustomerNote},
            {QStringLiteral("deliveryinstr"), DeliveryEdit1},
            {QStringLiteral("sendercomment"), SenderComment},
            {QStringLiteral("personalmsg"), PersonalMSG}};
}

// Address column/editor pairs. Country is kept apart because its editor is a combo box holding the
// code as item data.
QList<QPair<QString, QLineEdit *>> TfrmShipReservation::addressEditors() const
{
    return {{QStringLiteral("company"), cxDBTextEdit1},   {QStringLiteral("first_name"), cxDBTextEdit2},
            {QStringLiteral("middle_name"), cxDBTextEdit3}, {QStringLiteral("last_name"), cxDBTextEdit4},
            {QStringLiteral("address_1"), cxDBTextEdit5},   {QStringLiteral("address_2"), cxDBTextEdit6},
            {QStringLiteral("zip"), cxDBTextEdit7},         {QStringLiteral("city"), cxDBTextEdit8}};
}

void TfrmShipReservation::Initialize()
{
    // orderId stays 0 when the order list is closed or has no current record.
    int orderId = 0;
    data::Dataset *orders = m_md.qryOrders;
    if (orders->isOpen() && orders->recNo() >= 0)
        orderId = orders->value(QStringLiteral("order_id")).toInt();
    bool ok = false;
    const Reservation reservation = loadReservation(*m_md.MyConnection, orderId, &ok);
    // A failed read and a reservation that is gone or no longer 'R' both disable shipping, but the
    // tab still opens.
    if (!ok) {
        ui::ShowMessageDialog(this, QStringLiteral("The reservation could not be read: %1.")
                                        .arg(data::plainErrorText(m_md.MyConnection->lastError())));
        btnShip->setEnabled(false);
    } else if (!reservation.found || reservation.status != QLatin1String("R")) {
        ui::ShowMessageDialog(this, reservationGoneText());
        btnShip->setEnabled(false);
    }
    // The editors are filled even after a failure, from whatever loadReservation returned, so the
    // baseline in m_shown always matches what is shown.
    showReservation(reservation);

    QString showRef;
    data::Dataset *parameters = m_md.dbParameters;
    if (parameters->isOpen() && parameters->recNo() >= 0)
        showRef = parameters->value(QStringLiteral("ToonCustomerRef")).toString();
    // Any value other than "N", including the empty string when the parameters are not open, shows
    // the reference field.
    const bool refShown = showRef != QLatin1String("N");
    lblRef->setVisible(refShown);
    RefEdit->setVisible(refShown);
    if (refShown)
        RefEdit->setFocus();
    else
        CustomerNote->setFocus();

    ui::applyTheme(this, ui::currentTheme());

    QString options;
    if (m_md.qryUsers->isOpen() && m_md.qryUsers->recNo() >= 0 && m_md.qryUsers->hasField(QStringLiteral("opties")))
        options = m_md.qryUsers->value(QStringLiteral("opties")).toString();
    // fillCards must follow showReservation because it draws from m_reservation.lines. Prices are
    // hidden only when the user's opties value has at least six characters and its sixth character
    // is '1'.
    fillCards(options.size() >= 6 && options.at(5) == QLatin1Char('1'));
}

void TfrmShipReservation::showReservation(const Reservation &reservation)
{
    // m_reservation is replaced and m_shown is rebuilt from scratch, so stale entries from an
    // earlier reservation cannot survive.
    m_reservation = reservation;
    m_shown.clear();
    // The sender comment starts from the reservation's own text, like the others.
    for (const auto &[field, editor] : textEditors()) {
        QString text = reservation.texts.value(field).toString();
        if (editor == DeliveryEdit1)
            text = linesShown(text);
        setEditorText(editor, text);
        // The baseline is read back from the editor after setting it, so an untouched editor
        // compares equal even if the editor changed the text on the way in.
        m_shown.insert(field, editorText(editor));
    }
    // Without a delivery address row the address editors are disabled, and changedAddress sends
    // nothing for them.
    const bool hasAddress = reservation.addressId > 0;
    for (const auto &[field, editor] : addressEditors()) {
        editor->setText(reservation.address.value(field).toString());
        editor->setEnabled(hasAddress);
        m_shown.insert(field, editor->text());
    }

    cxDBLookupComboBox1->clear();
    bool ok = true;
    // The country list is loaded even if the query fails; the ok flag is not checked, and a
    // failure leaves only the order's own code.
    for (const auto &[code, name] : shipCountries(*m_md.MyConnection, &ok))
        cxDBLookupComboBox1->addItem(name, code);
    const QString country = reservation.address.value(QStringLiteral("country")).toString();
    // findData matches the 3-letter code stored as item data, not the shown name.
    int at = cxDBLookupComboBox1->findData(country);
    if (at < 0 && !country.isEmpty()) {
        // A code the list does not know is still the order's country.
        cxDBLookupComboBox1->addItem(country, country);
        at = cxDBLookupComboBox1->count() - 1;
    }
    // An empty country leaves at -1, so nothing is selected and changedAddress ignores the combo.
    cxDBLookupComboBox1->setCurrentIndex(at);
    cxDBLookupComboBox1->setEnabled(hasAddress);
    // The country baseline is the stored code, even when the list lacked it and it was added as
    // its own name.
    m_shown.insert(QStringLiteral("country"), country);
}

void TfrmShipReservation::fillCards(bool hidePrices)
{
    m_cards->clear();
    // Amounts in the program's money format where a main window holds the tab.
    const ui::ScreenHost *host = ui::hostOf(this);
    auto money = [host](double value) {
        return host ? host->currencyText(value) : data::moneyText(value);
    };
    for (const ReservationLine &l : std::as_const(m_reservation.lines)) {
        // The SKU is the card caption (display text); the rows go into RowsRole for the delegate.
        auto *item = new QStandardItem(l.sku);
        QStringList rows{QStringLiteral("Description"), l.name, QStringLiteral("Quantity"), QString::number(l.quantity)};
        if (!hidePrices)
            rows << QStringLiteral("Price")
                 << (l.finalPrice.isNull() ? QString() : money(l.finalPrice.toDouble()));
        item->setData(rows, ReservationCardView::RowsRole);
        item->setToolTip(l.sku + QLatin1Char(' ') + l.name);
        item->setEditable(false);
        m_cards->appendRow(item);
    }
}

QVariantMap TfrmShipReservation::changedTexts() const
{
    // Each text column whose editor differs from its m_shown value is returned; unchanged columns
    // are left out, so they are not written.
    QVariantMap changed;
    for (const auto &[field, editor] : textEditors()) {
        const QString now = editorText(editor);
        if (now != m_shown.value(field).toString())
            changed.insert(field, editor == DeliveryEdit1 ? linesStored(now) : now);
    }
    return changed;
}

QVariantMap TfrmShipReservation::changedAddress() const
{
    QVariantMap changed;
    // No address row means no address changes, whatever the disabled editors hold.
    if (m_reservation.addressId <= 0)
        return changed;
    for (const auto &[field, editor] : addressEditors())
        if (editor->text() != m_shown.value(field).toString())
            changed.insert(field, editor->text());
    const QString country = cxDBLookupComboBox1->currentData().toString();
    // The country counts only when an entry is selected and its code differs from the code read,
    // for example switching a stored "NLD" to "BEL".
    if (cxDBLookupComboBox1->currentIndex() >= 0 && country != m_shown.value(QStringLiteral("country")).toString())
        changed.insert(QStringLiteral("country"), country);
    return changed;
}

Actor TfrmShipReservation::actor() const
{
    return actorOf(*m_md.qryUsers);
}

// Runs through guarded; the orders dataset is refreshed and its lines requeried only while it is
// open.
void TfrmShipReservation::rereadList()
{
    guarded([this] {
        if (m_md.qryOrders->isOpen()) {
            m_md.qryOrders->refresh();
            m_md.QryOrderLines->requery();
        }
    });
}

void TfrmShipReservation::btnShipClick()
{
    // m_busy stops a second click during the call, and a reservation that was not found cannot be
    // shipped at all.
    if (m_busy || !m_reservation.found)
        return;
    m_busy = true;
    btnShip->setEnabled(false);
    ReservationShipment shipment;
    shipment.orderId = m_reservation.orderId;
    shipment.changedTexts = changedTexts();
    shipment.changedAddress = changedAddress();
    // The shipment carries only the changed values, so fields the user left alone are not written
    // by this call.
    const OrderActionResult result = shipReservation(*m_md.MyConnection, shipment, actor());
    // m_busy is cleared before any dialog is shown, so it is back to false on every outcome.
    m_busy = false;
    switch (result.status) {
    // Stored: the user is told, the list is reread and the tab closes through the Back handler.
    case ActionStatus::Done:
        ui::ShowMessageDialog(this, reservationShippedText(m_reservation.orderId));
        rereadList();
        btnSluitenClick();
        return;
    case ActionStatus::ChangedMeanwhile:
    case ActionStatus::Refused:
        // Nothing left to ship here: the list shows what happened.
        ui::ShowMessageDialog(this, result.message);
        rereadList();
        btnSluitenClick();
        return;
    // Whether it was stored is unknown: the list is reread so the user can check, and the tab
    // stays open with the button enabled again.
    case ActionStatus::Unknown:
        ui::ShowMessageDialog(this, result.message);
        rereadList();
        break;
    // Nothing was stored: the list is not reread, and the button is enabled again below.
    case ActionStatus::NotStored:
        ui::ShowMessageDialog(this, result.message);
        break;
    }
    // Nothing is known to be stored: the edits stay for another try.
    btnShip->setEnabled(true);
}

} // namespace orders
