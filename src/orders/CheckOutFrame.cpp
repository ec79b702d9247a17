/*
 * Builds and runs the checkout tab and the reservation date dialog. Initialize takes the region
 * and screen facts from the host, or from a session set beforehand, and applies the parameter
 * switches for the reference field, the reservation button and the order type. It then loads the
 * delivery address and the user's cart from the database. A ship or reservation click checks the
 * order type and calls DoShip, which packs the fields into an OrderRequest for OrderWriting.
 * DoShip repeats the write for as long as stock runs short and the user picks a way to adjust the
 * cart, then re-reads the cart lists, confirms, and posts the closing of the order road's tabs.
 */
#include "orders/CheckOutFrame.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/MainData.h"
#include "data/Money.h"
#include "shop/InsufficientStockDialog.h"
#include "shop/ShoppingCartFrame.h"
#include "platform/Prompt.h"
#include "ui/common/LimitedEditors.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/Dialogs.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/MessageDialogs.h"
#include "ui/common/ScreenHost.h"
#include "ui/common/ThemeRule.h"
#include "ui/common/WaitNotices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>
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
    return ui::limitedMemo(parent, name, width, 70);
}

// MemoWidth goes to the reference line and all three memos, and DeliveryLineWidth to each of the
// three delivery lines.
constexpr int MemoWidth = 250;
constexpr int DeliveryLineWidth = 30;

// A field the row lacks gives a null QVariant, which reads as an empty string here.
QString text(const QVariantMap &row, const char *field)
{
    return row.value(QLatin1String(field)).toString();
}

} // namespace

// Delegates with the application's main data.
TfrmCheckOut::TfrmCheckOut(QWidget *parent)
    : TfrmCheckOut(data::MainData(), parent)
{
}

TfrmCheckOut::TfrmCheckOut(data::TMainData &md, QWidget *parent)
    : ui::TfrmQelFrame(parent)
    , m_md(md)
{
    setObjectName(QStringLiteral("frmCheckOut"));
    // Taking focus lets focusInEvent refresh the contact line when the tab is entered.
    setFocusPolicy(Qt::StrongFocus);
    build();
}

TfrmCheckOut::~TfrmCheckOut() = default;

void TfrmCheckOut::build()
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 48);

    // Left: the address and the cart.
    auto *left = new QVBoxLayout;
    lblAddressee = label(QStringLiteral("Addressee"), this, QStringLiteral("lblAddressee"));
    QFont bold = lblAddressee->font();
    bold.setBold(true);
    bold.setPixelSize(18);
    lblAddressee->setFont(bold);
    lblAddressTypeName = label(QString(), this, QStringLiteral("lblAddressTypeName"));
    auto *head = new QHBoxLayout;
    head->addWidget(lblAddressee);
    head->addWidget(lblAddressTypeName, 1);
    left->addLayout(head);
    lblCompany = label(QString(), this, QStringLiteral("lblCompany"));
    lblContact = label(QString(), this, QStringLiteral("lblContact"));
    lblAddress1 = label(QString(), this, QStringLiteral("lblAddress1"));
    lblAddress2 = label(QString(), this, QStringLiteral("lblAddress2"));
    lblZipCity = label(QString(), this, QStringLiteral("lblZipCity"));
    lblCountry = label(QString(), this, QStringLiteral("lblCountry"));
    for (QLabel *l : {lblCompany, lblContact, lblAddress1, lblAddress2, lblZipCity, lblCountry})
        left->addWidget(l);
    lblProducts = label(QStringLiteral("Products to be shipped :"), this, QStringLiteral("lblProducts"));
    lblProducts->setFont(bold);
    left->addWidget(lblProducts);
    // Four columns: sku, description, quantity and line price. fillCart hides column 3 when the
    // user's options hide prices.
    CartView = new QTableWidget(0, 4, this);
    CartView->setObjectName(QStringLiteral("CartView"));
    CartView->setHorizontalHeaderLabels({QStringLiteral("sku"), QStringLiteral("description"),
                                         QStringLiteral("quantity"), QStringLiteral("Line Price")});
    // The view is read-only: the cart is changed elsewhere, and fillCart rebuilds this view from
    // the database.
    CartView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CartView->setSelectionBehavior(QAbstractItemView::SelectRows);
    CartView->verticalHeader()->hide();
    CartView->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    left->addWidget(CartView, 1);
    lblValue = label(QStringLiteral("Total Value"), this, QStringLiteral("lblValue"));
    lblValue->setFont(bold);
    left->addWidget(lblValue);
    outer->addLayout(left, 1);

    // Right: the order's texts in a scroll box, and the buttons.
    auto *right = new QVBoxLayout;
    auto *top = new QHBoxLayout;
    // Both controls start hidden. Initialize shows the check box only for the "Shopper Express"
    // role, and shows the extra ship button only on a low screen.
    chkExpress = new QCheckBox(QStringLiteral("Express shipment"), this);
    chkExpress->setObjectName(QStringLiteral("chkExpress"));
    chkExpress->hide();
    btnShipExtra = new QPushButton(QStringLiteral("Ship Order"), this);
    btnShipExtra->setObjectName(QStringLiteral("btnShipExtra"));
    btnShipExtra->hide();
    top->addWidget(chkExpress);
    top->addStretch(1);
    top->addWidget(btnShipExtra);
    right->addLayout(top);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBox"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *box = new QWidget(scroll);
    // Neither the box nor the viewport paints a background, so the frame's themed background shows
    // through the scroll box.
    box->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto *fields = new QVBoxLayout(box);
    lblRef = label(QStringLiteral("Ref / Documentnr Client (code MUST be unique, leave empty for automatic number)"),
                   box, QStringLiteral("lblRef"));
    RefEdit = line(box, QStringLiteral("RefEdit"), MemoWidth);
    lblNote = label(QStringLiteral("Comment to Warehouse Kesto (specific picking instruction / transport) :"), box,
                    QStringLiteral("lblNote"));
    customernote = memo(box, QStringLiteral("customernote"), MemoWidth);
    lblDelivery = label(QStringLiteral("Delivery Instruction (to add on pallet label) :"), box,
                        QStringLiteral("lblDelivery"));
    DeliveryEdit1 = line(box, QStringLiteral("DeliveryEdit1"), DeliveryLineWidth);
    DeliveryEdit2 = line(box, QStringLiteral("DeliveryEdit2"), DeliveryLineWidth);
    DeliveryEdit3 = line(box, QStringLiteral("DeliveryEdit3"), DeliveryLineWidth);
    // Only the first two delivery lines are filtered: eventFilter moves Enter on to the next line,
    // and the third line keeps its normal handling.
    DeliveryEdit1->installEventFilter(this);
    DeliveryEdit2->installEventFilter(this);
    lblSender = label(QStringLiteral("Comment from sender to end customer (printed on delivery note ) :"), box,
                      QStringLiteral("lblSender"));
    SenderComment = memo(box, QStringLiteral("SenderComment"), MemoWidth);
    // m_settingSender is raised while fillAddress writes the proposed text, so only the user's own
    // typing sets m_senderTyped. After that, fillAddress stops overwriting the field.
    connect(SenderComment, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_settingSender)
            m_senderTyped = true;
    });
    lblPersonal = label(QStringLiteral("Content Compliments card (printed on special card) :"), box,
                        QStringLiteral("lblPersonal"));
    PersonalMSG = memo(box, QStringLiteral("PersonalMSG"), MemoWidth);
    lblOrderType = label(QStringLiteral("Ordertype :"), box, QStringLiteral("lblOrderType"));
    OrdertypeEdit = new QComboBox(box);
    OrdertypeEdit->setObjectName(QStringLiteral("OrdertypeEdit"));
    OrdertypeEdit->setAccessibleName(QStringLiteral("OrdertypeEdit"));
    // The item data are the codes that request passes to orderTypeFor.
    OrdertypeEdit->addItem(QStringLiteral("Ovrel"), QStringLiteral("OVREL"));
    OrdertypeEdit->addItem(QStringLiteral("Tamblo"), QStringLiteral("TQ"));
    OrdertypeEdit->addItem(QStringLiteral("Ovrel + Tamblo"), QStringLiteral("MIX"));
    // No order type is chosen at first; orderTypeMissing and request both read index -1 as "none".
    OrdertypeEdit->setCurrentIndex(-1);
    // Shown by Initialize only where the edition and the region ask for an order type.
    lblOrderType->hide();
    OrdertypeEdit->hide();
    for (QWidget *w : std::initializer_list<QWidget *>{lblRef, RefEdit, lblNote, customernote, lblDelivery,
                                                       DeliveryEdit1, DeliveryEdit2, DeliveryEdit3, lblSender,
                                                       SenderComment, lblPersonal, PersonalMSG, lblOrderType,
                                                       OrdertypeEdit})
        fields->addWidget(w);
    fields->addStretch(1);
    scroll->setWidget(box);
    right->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    btnCreateReservation = new QPushButton(QStringLiteral("Make Reservation"), this);
    btnCreateReservation->setObjectName(QStringLiteral("btnCreateReservation"));
    btnCreateReservation->hide();
    btnShip = new QPushButton(QStringLiteral("Ship order"), this);
    btnShip->setObjectName(QStringLiteral("btnShip"));
    btnShip->setMinimumSize(200, 60);
    buttons->addStretch(1);
    buttons->addWidget(btnCreateReservation);
    buttons->addWidget(btnShip);
    right->addLayout(buttons);
    outer->addLayout(right, 1);

    // Both ship buttons run the same slot.
    connect(btnShip, &QPushButton::clicked, this, &TfrmCheckOut::btnShipClick);
    connect(btnShipExtra, &QPushButton::clicked, this, &TfrmCheckOut::btnShipClick);
    connect(btnCreateReservation, &QPushButton::clicked, this, &TfrmCheckOut::btnCreateReservationClick);
}

void TfrmCheckOut::readSession()
{
    // A session given through setSession wins over the host's, and nothing here overwrites it.
    if (m_sessionGiven)
        return;
    const ui::ScreenHost *host = ui::hostOf(this);
    if (!host)
        return;
    m_session.region = host->Region();
    m_session.regionText = host->regionText();
    m_session.orderTypeRegions = host->orderTypeRegions();
    // The shop tab's region: stock, cart and address must all be of one region.
    m_session.shopRegion = 0;
    for (ui::TfrmQelFrame *frame : host->tabFrames()) {
        if (auto *shop = qobject_cast<TfrmShoppingCart *>(frame))
            m_session.shopRegion = shop->openedRegion();
    }
    // Screens lower than 720 pixels count as low, and Initialize then shows the second ship button
    // at the top.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        m_session.lowScreen = screen->size().height() < 720;
}

void TfrmCheckOut::Initialize()
{
    readSession();
    ui::applyTheme(this, ui::currentTheme());
    if (m_session.lowScreen)
        btnShipExtra->show();

    QString showRef;
    QString reservations;
    // The parameters are read only when their dataset is open with a current row. Otherwise both
    // strings stay empty, so the reference field shows and the reservation button stays hidden.
    if (m_md.dbParameters->isOpen() && m_md.dbParameters->recNo() >= 0) {
        showRef = m_md.dbParameters->value(QStringLiteral("ToonCustomerRef")).toString();
        if (m_md.dbParameters->hasField(QStringLiteral("Reservations")))
            reservations = m_md.dbParameters->value(QStringLiteral("Reservations")).toString();
    }
    // Only the exact value "N" hides the reference; the note field then takes the first focus.
    if (showRef != QLatin1String("N")) {
        RefEdit->setFocus();
    } else {
        RefEdit->hide();
        lblRef->hide();
        customernote->setFocus();
    }
    if (reservations == QLatin1String("J"))
        btnCreateReservation->show();
    if (m_session.orderTypeRegions && regionNeedsOrderType(m_session.regionText)) {
        lblOrderType->show();
        OrdertypeEdit->show();
        OrdertypeEdit->setFocus();
        // The popup opens only when the frame is already on screen.
        if (isVisible())
            OrdertypeEdit->showPopup();
    }

    // Until an address is handed over, the address dataset's current row is the one.
    if (m_userInfoId.isEmpty() && m_md.dbAddress->isOpen() && m_md.dbAddress->recNo() >= 0)
        m_userInfoId = m_md.dbAddress->value(QStringLiteral("user_info_id")).toString();
    fillAddress();

    QString role;
    if (m_md.qryUsers->isOpen() && m_md.qryUsers->recNo() >= 0)
        role = m_md.qryUsers->value(QStringLiteral("function")).toString();
    chkExpress->setVisible(role == QLatin1String("Shopper Express"));
    fillCart();
}

void TfrmCheckOut::setDeliveryAddress(const QString &userInfoId)
{
    m_userInfoId = userInfoId;
    fillAddress();
}

void TfrmCheckOut::fillAddress()
{
    // Cleared first, so an unknown id, a missing connection or a failed query leaves the labels
    // empty.
    m_address.clear();
    if (!m_userInfoId.isEmpty() && m_md.MyConnection) {
        auto r = m_md.MyConnection->run(QStringLiteral("SELECT * FROM jos_vm_user_info WHERE user_info_id = :id"),
                                        {{QStringLiteral("id"), m_userInfoId}});
        // Only the first matching row is copied, field by field under its column name.
        if (r.ok && r.query.next()) {
            const QSqlRecord rec = r.query.record();
            for (int i = 0; i < rec.count(); ++i)
                m_address.insert(rec.fieldName(i), r.query.value(i));
        }
    }
    lblAddressTypeName->setText(text(m_address, "address_type_name"));
    lblCompany->setText(text(m_address, "company"));
    lblAddress1->setText(text(m_address, "address_1"));
    lblAddress2->setText(text(m_address, "address_2"));
    // Trimmed so that a missing zip or city leaves no stray blank.
    lblZipCity->setText((text(m_address, "zip") + QLatin1Char(' ') + text(m_address, "city")).trimmed());
    lblCountry->setText(text(m_address, "country"));
    fillContactLine();
    // The proposed sender comment follows each new address until the user types in that field.
    if (!m_senderTyped) {
        m_settingSender = true;
        SenderComment->setPlainText(text(m_address, "sendercomment"));
        m_settingSender = false;
    }
}

void TfrmCheckOut::fillContactLine()
{
    QString contact;
    // Null parts are skipped, and each step is trimmed, so empty parts add no blank. Title null,
    // first "Ann", middle "", last "Lee" gives "Ann", then "Ann", then "Ann Lee".
    for (const char *part : {"title", "first_name", "middle_name", "last_name"}) {
        const QVariant v = m_address.value(QLatin1String(part));
        if (v.isNull())
            continue;
        contact = (contact + QLatin1Char(' ') + v.toString()).trimmed();
    }
    lblContact->setText(contact);
}

void TfrmCheckOut::fillCart()
{
    // Cleared before any early return, so without a connection or a current user the view and
    // m_shownCart are both empty.
    CartView->setRowCount(0);
    m_shownCart.clear();
    if (!m_md.MyConnection || !m_md.qryUsers->isOpen() || m_md.qryUsers->recNo() < 0)
        return;
    auto r = m_md.MyConnection->run(QStringLiteral("SELECT sku, description, quantity, line_price "
                                                   "FROM jos_qel_shoppingcart WHERE user_id = :user ORDER BY sku"),
                                    {{QStringLiteral("user"), m_md.qryUsers->value(QStringLiteral("id"))}});
    if (!r.ok)
        return;
    const ui::ScreenHost *host = ui::hostOf(this);
    // Uses the host's currency format when a host holds the frame, and the plain money text
    // otherwise.
    auto money = [host](double value) {
        return host ? host->currencyText(value) : data::moneyText(value);
    };
    data::Money total;
    bool any = false;
    while (r.query.next()) {
        const int row = CartView->rowCount();
        CartView->insertRow(row);
        CartView->setItem(row, 0, new QTableWidgetItem(r.query.value(0).toString()));
        CartView->setItem(row, 1, new QTableWidgetItem(r.query.value(1).toString()));
        auto *qty = new QTableWidgetItem(r.query.value(2).toString());
        qty->setTextAlignment(Qt::AlignCenter);
        CartView->setItem(row, 2, qty);
        CartView->setItem(row, 3, new QTableWidgetItem(money(r.query.value(3).toDouble())));
        // The total is summed as data::Money from the raw value, not from the doubles shown in the
        // rows.
        total += data::Money::fromVariant(r.query.value(3));
        // Keeps sku, quantity and price exactly as displayed; request hands this list on as the
        // cart the user saw.
        m_shownCart.append({r.query.value(0).toString(), r.query.value(2).toLongLong(), r.query.value(3).toDouble()});
        any = true;
    }
    QString opties;
    if (m_md.qryUsers->hasField(QStringLiteral("opties")))
        opties = m_md.qryUsers->value(QStringLiteral("opties")).toString();
    // Prices hide when the sixth character of opties is '1': "000001" hides them, while "00000" or
    // a missing field keeps them.
    const bool hidePrices = opties.size() >= 6 && opties.at(5) == QLatin1Char('1');
    CartView->setColumnHidden(3, hidePrices);
    lblValue->setVisible(!hidePrices);
    // The total is written only while prices show and the cart has at least one line.
    if (!hidePrices && any)
        lblValue->setText(QStringLiteral("Total value : ") + money(total.toDouble()));
}

void TfrmCheckOut::focusInEvent(QFocusEvent *event)
{
    fillContactLine();
    ui::TfrmQelFrame::focusInEvent(event);
}

bool TfrmCheckOut::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == DeliveryEdit1) {
                DeliveryEdit2->setFocus();
                // Returning true swallows the key, so the line edit never sees the Enter.
                return true;
            }
            if (watched == DeliveryEdit2) {
                DeliveryEdit3->setFocus();
                return true;
            }
        }
    }
    return ui::TfrmQelFrame::eventFilter(watched, event);
}

bool TfrmCheckOut::orderTypeMissing()
{
    // An order type is required only when the edition asks for one, the region needs one and none
    // is chosen yet.
    if (!m_session.orderTypeRegions || !regionNeedsOrderType(m_session.regionText) || OrdertypeEdit->currentIndex() >= 0)
        return false;
    ui::ShowMessageDialog(this, QStringLiteral("Please choose an ordertype. An Ordertype for this order is mandatory."));
    return true;
}

void TfrmCheckOut::btnShipClick()
{
    if (orderTypeMissing())
        return;
    // A plain shipment uses today at midnight as its date.
    DoShip(false, QDateTime(QDate::currentDate(), QTime(0, 0)));
}

void TfrmCheckOut::btnCreateReservationClick()
{
    if (orderTypeMissing())
        return;
    // A cancelled date dialog ends here without writing anything.
    if (const auto date = AskReservationDate(this))
        DoShip(true, *date);
}

OrderRequest TfrmCheckOut::request(bool reservation, const QDateTime &shipDate) const
{
    OrderRequest r;
    // Without a current user row, userId and role keep their defaults.
    if (m_md.qryUsers->isOpen() && m_md.qryUsers->recNo() >= 0) {
        r.userId = m_md.qryUsers->value(QStringLiteral("id")).toInt();
        r.role = m_md.qryUsers->value(QStringLiteral("function")).toString();
    }
    r.region = m_session.region;
    r.shopRegion = m_session.shopRegion;
    r.userInfoId = m_userInfoId;
    r.reservation = reservation;
    r.shipDate = shipDate;
    // The reference is checked only while its field is visible, and a hidden field sends an empty
    // reference.
    r.checkReference = !RefEdit->isHidden();
    r.customerRef = r.checkReference ? RefEdit->text() : QString();
    r.customerNote = customernote->toPlainText();
    r.deliveryLines = {DeliveryEdit1->text(), DeliveryEdit2->text(), DeliveryEdit3->text()};
    r.senderComment = SenderComment->toPlainText();
    r.personalMsg = PersonalMSG->toPlainText();
    // No order type is set when none was chosen or the edition has no such regions.
    if (m_session.orderTypeRegions && OrdertypeEdit->currentIndex() >= 0)
        r.orderType = orderTypeFor(m_session.regionText, OrdertypeEdit->currentData().toString());
    r.shownCart = m_shownCart;
    return r;
}

void TfrmCheckOut::setShipButtonsEnabled(bool on)
{
    btnShip->setEnabled(on);
    btnShipExtra->setEnabled(on);
}

int TfrmCheckOut::askInsufficientStock(const QList<ShortLine> &lines)
{
    data::Dataset *table = m_md.OutOfStock;
    // Opens the out-of-stock dataset if needed and fills it with the short lines. The dialog's
    // answer is returned as is, and DoShip compares it with DeleteShortLines and
    // ChangeToAvailable.
    if (!table->isOpen())
        table->open();
    fillOutOfStock(*table, lines);
    return ShowInsufficientStock(this, *table);
}

void TfrmCheckOut::DoShip(bool Reservation, const QDateTime &ShipDate)
{
    // m_busy turns away a second call while this one still runs, for example a click while a
    // message dialog is open.
    if (m_busy || !m_md.MyConnection)
        return;
    m_busy = true;
    // The region as selected at the moment of sending.
    readSession();
    OrderWriting writing(*m_md.MyConnection);
    OrderRequest req = request(Reservation, ShipDate);

    setShipButtonsEnabled(false);
    auto *notice = new ui::TdlgProcessing(this, ui::currentTheme());
    // Captures by reference: it deletes the notice, enables the buttons again and clears m_busy,
    // and it runs once on every path out of the loop.
    auto done = [&] {
        delete notice;
        notice = nullptr;
        setShipButtonsEnabled(true);
        m_busy = false;
    };

    ShipOutcome out;
    // Writes again after each accepted stock answer, until the result is anything other than
    // ShortStock.
    for (;;) {
        out = writing.DoShip(req);
        if (out.result != ShipResult::ShortStock)
            break;
        notice->hide();
        const int answer = askInsufficientStock(out.shortLines);
        // Any other answer drops the order, and the refreshed cart shows what is stored now.
        if (answer != DeleteShortLines && answer != ChangeToAvailable) {
            done();
            fillCart();
            return;
        }
        QString why;
        // On failure, why holds the text shown to the user, and the order is not written.
        if (!writing.applyStockAnswer(req.userId, out.shortLines, answer, &why)) {
            done();
            ui::ShowMessageDialog(this, why);
            fillCart();
            return;
        }
        fillCart();
        // The answer changed the cart the user is looking at.
        req.shownCart = m_shownCart;
        // The notice comes back for the next write attempt.
        ui::showPainted(notice);
    }
    done();

    // Only Written and CartEmpty go on to refresh and close the order road. HeaderUnreadable calls
    // exitProgram with code 5, and every other result shows its message and leaves the tab open.
    switch (out.result) {
    case ShipResult::Written:
    case ShipResult::CartEmpty:
        break;
    case ShipResult::HeaderUnreadable:
        platform::exitProgram(5);
    default:
        ui::ShowMessageDialog(this, out.message);
        fillCart();
        return;
    }

    // The order is already stored at this point, so a failure to re-read here must not undo it.
    try {
        if (m_md.dbShoppingCart->isOpen())
            m_md.dbShoppingCart->requery();
        if (m_md.dbCartSelection->isOpen())
            m_md.dbCartSelection->requery();
    } catch (const data::DataError &) {
        // The order is stored; a list that cannot be re-read now is re-read when its tab opens.
    }
    fillCart();
    // The warehouse notice, when there is one, comes before the order confirmation.
    if (out.result == ShipResult::Written) {
        if (out.toWarehouse)
            ui::ShowMessageDialog(this, warehouseStockText(out.warehouseCompany));
        ui::ShowMessageDialog(this, confirmationText(Reservation, out.orderId));
    }
    // An empty cart also closes the order road, but without a confirmation.
    closeOrderRoad();
}

void closeOrderRoadTabs(ui::ScreenHost &host, QObject *sender)
{
    // By their keys: whatever other tabs are open stay.
    for (const QString &key : {TfrmCheckOut::key(), QStringLiteral("Addresses"), QStringLiteral("ShoppingCart")}) {
        // Fk5Execute is called once for each of the three keys that has an open tab.
        if (host.ExistTab(key))
            host.Fk5Execute(sender);
    }
}

void TfrmCheckOut::closeOrderRoad()
{
    // The host is found through the window, which outlives this frame.
    QWidget *form = window();
    if (!ui::hostOf(form))
        return;
    // Posted: this frame goes with its tab.
    QPointer<QWidget> guard(form);
    QTimer::singleShot(0, form, [guard] {
        if (ui::ScreenHost *host = ui::hostOf(guard))
            closeOrderRoadTabs(*host, guard);
    });
}

TdlgReservation::TdlgReservation(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("dlgReservation"));
    // A fixed-size, frameless dialog; the gradient panel fills it completely.
    setFixedSize(520, 215);
    auto *panel = new ui::GradientPanel(this);
    panel->setColors(QColor(0xC0, 0xDC, 0xC0), Qt::white);
    auto *fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(panel);
    auto *layout = new QVBoxLayout(panel);
    lblQuestion = new QLabel(QStringLiteral("Please select until which date you want to make this reservation."), panel);
    lblQuestion->setObjectName(QStringLiteral("lblQuestion"));
    QFont bold = lblQuestion->font();
    bold.setBold(true);
    lblQuestion->setFont(bold);
    lblQuestion->setAlignment(Qt::AlignCenter);
    lblCancelled = new QLabel(QStringLiteral("The reservation will be automatically cancelled if this order is not "
                                             "shipped before this date."), panel);
    lblCancelled->setWordWrap(true);
    DatePicker = new QDateTimeEdit(panel);
    DatePicker->setObjectName(QStringLiteral("DatePicker"));
    DatePicker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    DatePicker->setCalendarPopup(true);
    // The picker accepts dates from 2019 through 2100; btnReservationClick narrows the choice
    // further.
    DatePicker->setDateTimeRange(QDateTime(QDate(2019, 1, 1), QTime(0, 0)), QDateTime(QDate(2100, 12, 31), QTime(23, 59, 59)));
    // The default is 90 days ahead at the current time of day, and the time is kept even though
    // the display shows only the date.
    DatePicker->setDateTime(QDateTime::currentDateTime().addDays(90));
    lblNoReservation = new QLabel(QStringLiteral("If you did not mean to make a reservation press cancel and select Ship Order"),
                                  panel);
    lblNoReservation->setWordWrap(true);
    btnReservation = new QPushButton(QStringLiteral("Make reservation"), panel);
    btnReservation->setObjectName(QStringLiteral("btnReservation"));
    btnCancel = new QPushButton(QStringLiteral("Cancel (returns to overview)"), panel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnReservation);
    buttons->addWidget(btnCancel);
    layout->addWidget(lblQuestion);
    layout->addWidget(lblCancelled);
    layout->addWidget(DatePicker);
    layout->addWidget(lblNoReservation);
    layout->addLayout(buttons);
    const ui::ThemeValues &theme = ui::currentTheme();
    ui::applyButtonTheme(btnReservation, theme);
    ui::applyButtonTheme(btnCancel, theme);
    QFont shop = lblQuestion->font();
    shop.setFamily(theme.ShopFont);
    lblQuestion->setFont(shop);
    connect(btnReservation, &QPushButton::clicked, this, &TdlgReservation::btnReservationClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    if (owner)
        ui::centreOnOwner(this, owner);
}

void TdlgReservation::btnReservationClick()
{
    // Counts from today at midnight, so the time carried in the picker counts as part of a day.
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    const QDateTime chosen = DatePicker->dateTime();
    // Fractional days. Tomorrow at 00:00 gives 1.0. Today plus 365 at 10:00 gives about 365.42,
    // which is over the limit and resets the picker to today plus 365 at midnight.
    const double days = double(today.secsTo(chosen)) / 86400.0;
    if (days < 0) {
        ui::ShowMessageDialog(this, QStringLiteral("Reservations can not be made in the past.."));
        // Reset to today and left open, so the user must press again.
        DatePicker->setDateTime(today);
        return;
    }
    if (days > 365) {
        // Clamped to a year ahead without a message; the dialog stays open for a second press.
        DatePicker->setDateTime(today.addDays(365));
        return;
    }
    accept();
}

std::optional<QDateTime> AskReservationDate(QWidget *owner)
{
    TdlgReservation dialog(owner);
    platform::Prompt prompt;
    prompt.kind = QStringLiteral("reservationDate");
    prompt.text = dialog.lblQuestion->text();
    prompt.choices = {dialog.btnReservation->text(), dialog.btnCancel->text()};
    // With a scripted answer the dialog is never shown. Answer 0 stands for the reservation
    // button, and any other answer, or none, rejects.
    if (std::optional<int> answer = platform::scriptedAnswer(prompt)) {
        // A scripted person presses the buttons until the dialog closes.
        for (int round = 0; round < 3; ++round) {
            if (!answer || *answer != 0) {
                dialog.reject();
                break;
            }
            dialog.btnReservationClick();
            if (dialog.result() == QDialog::Accepted)
                break;
            answer = platform::scriptedAnswer(prompt);
        }
    } else {
        dialog.exec();
    }
    if (dialog.result() != QDialog::Accepted)
        return std::nullopt;
    // The date carries the picker's time of day as well.
    return dialog.DatePicker->dateTime();
}

} // namespace orders
