/*
 * Builds a frameless modal dialog from an already loaded OrderDetail: five read-only order texts
 * on the left, the status history on the right, a shipped line and tracking link taken from the
 * last history row, and a comment area shown only to some roles. The constructor lays out every
 * widget first, then applies the theme and fills the history and carrier parts from the stored
 * copy of the detail. Adding a comment stores it through addOrderComment, reads the order again
 * and redraws the history. ShowOrderDetail reads the order before building the dialog, so a dialog
 * is only made for an order that was read and found.
 */
#include "orders/OrderDetailDialog.h"

#include "data/StatusTexts.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/DialogFrame.h"
#include "ui/common/Dialogs.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/MessageDialogs.h"
#include "ui/common/ThemeRule.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace orders {

namespace {

// One opener shared by every dialog in the process, created on first call; setLinkOpener replaces
// it, and while it is empty the desktop opens links.
std::function<void(const QString &)> &linkOpener()
{
    static std::function<void(const QString &)> opener;
    return opener;
}

/// Stored texts separate their lines with carriage returns.
QString shownText(const QString &stored)
{
    // The "\r\n" pair is replaced first so it becomes one newline, not two: "a\r\nb" gives "a\nb".
    // Any lone '\r' left after that becomes '\n'.
    QString text = stored;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Tab moves focus instead of typing a tab, since these fields are only for reading.
QPlainTextEdit *readOnlyMemo(const QString &name, const QString &text, QWidget *parent)
{
    auto *memo = new QPlainTextEdit(shownText(text), parent);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    memo->setTabChangesFocus(true);
    return memo;
}

} // namespace

// The order of steps matters: showHistory and showCarrier need HistoryView, lblShipped and
// URLLabel to exist, and they read m_detail, which the initializer list copied from detail.
TdlgOrderDetail::TdlgOrderDetail(data::Connection &connection, const OrderDetail &detail, const QString &role,
                                 const CarrierAddresses &carriers, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , m_connection(connection)
    , m_detail(detail)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("dlgOrderDetail"));
    setWindowTitle(QStringLiteral("Order Details"));
    resize(DesignWidth, DesignHeight);

    Panel = ui::addFillingPanel(this);
    auto *layout = new QVBoxLayout(Panel);
    lblTitle = new QLabel(QStringLiteral("Order Details"), Panel);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont big = lblTitle->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    lblTitle->setFont(big);
    layout->addWidget(lblTitle);

    auto *columns = new QHBoxLayout;
    layout->addLayout(columns, 1);

    auto *texts = new QGridLayout;
    columns->addLayout(texts, 2);
    cxDBMaskEdit1 = new QLineEdit(detail.customerRef, Panel);
    cxDBMaskEdit1->setObjectName(QStringLiteral("cxDBMaskEdit1"));
    cxDBMaskEdit1->setReadOnly(true);
    cxDBMemo1 = readOnlyMemo(QStringLiteral("cxDBMemo1"), detail.customerNote, Panel);
    // Nothing here stores the header, so the delivery text is read-only for everyone.
    cxDBMemo2 = readOnlyMemo(QStringLiteral("cxDBMemo2"), detail.deliveryInstr, Panel);
    cxDBMemo3 = readOnlyMemo(QStringLiteral("cxDBMemo3"), detail.personalMsg, Panel);
    cxDBMemo4 = readOnlyMemo(QStringLiteral("cxDBMemo4"), detail.senderComment, Panel);
    // Captions and their editors in display order; the loop below turns the position into the grid
    // row.
    const std::pair<QString, QWidget *> fields[] = {
        {QStringLiteral("Customer Ref"), cxDBMaskEdit1},
        {QStringLiteral("Comment to Warehouse"), cxDBMemo1},
        {QStringLiteral("Delivery instructions"), cxDBMemo2},
        {QStringLiteral("Content Compliments card"), cxDBMemo3},
        {QStringLiteral("Comment to End Customer"), cxDBMemo4},
    };
    int row = 0;
    for (const auto &[caption, editor] : fields) {
        auto *label = new QLabel(caption, Panel);
        label->setBuddy(editor);
        texts->addWidget(label, row, 0, Qt::AlignTop);
        texts->addWidget(editor, row, 1);
        ++row;
    }

    auto *right = new QVBoxLayout;
    columns->addLayout(right, 3);
    auto *historyLabel = new QLabel(QStringLiteral("Order history :"), Panel);
    right->addWidget(historyLabel);
    // Three columns and no rows yet; showHistory sets the row count.
    HistoryView = new QTableWidget(0, 3, Panel);
    HistoryView->setObjectName(QStringLiteral("HistoryView"));
    HistoryView->setHorizontalHeaderLabels({QStringLiteral("date"), QStringLiteral("Status"), QStringLiteral("comments")});
    HistoryView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    HistoryView->setSelectionBehavior(QAbstractItemView::SelectRows);
    HistoryView->setSelectionMode(QAbstractItemView::SingleSelection);
    HistoryView->horizontalHeader()->setStretchLastSection(true);
    HistoryView->verticalHeader()->hide();
    historyLabel->setBuddy(HistoryView);
    right->addWidget(HistoryView, 1);

    // Both carrier labels stay hidden unless showCarrier finds a tracking line for the last
    // history row.
    lblShipped = new QLabel(QStringLiteral("Shipped via unknown "), Panel);
    lblShipped->setObjectName(QStringLiteral("lblShipped"));
    lblShipped->hide();
    URLLabel = new QLabel(Panel);
    URLLabel->setObjectName(QStringLiteral("URLLabel"));
    URLLabel->setTextFormat(Qt::RichText);
    URLLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    URLLabel->hide();
    // The opener is looked up when a link is clicked, not when the dialog is built, so an opener
    // set later still applies.
    connect(URLLabel, &QLabel::linkActivated, this, [](const QString &link) {
        if (linkOpener())
            linkOpener()(link);
        else
            QDesktopServices::openUrl(QUrl(link));
    });
    auto *carrier = new QHBoxLayout;
    carrier->addWidget(lblShipped);
    carrier->addWidget(URLLabel);
    carrier->addStretch(1);
    right->addLayout(carrier);

    cxLabel7 = new QLabel(QStringLiteral("New status comment :"), Panel);
    cxLabel7->setObjectName(QStringLiteral("cxLabel7"));
    cxMemo1 = new QPlainTextEdit(Panel);
    cxMemo1->setObjectName(QStringLiteral("cxMemo1"));
    cxMemo1->setTabChangesFocus(true);
    cxMemo1->setMaximumHeight(90);
    cxLabel7->setBuddy(cxMemo1);
    btnComment = new QPushButton(QStringLiteral("Add comment"), Panel);
    btnComment->setObjectName(QStringLiteral("btnComment"));
    btnComment->setAutoDefault(false);
    right->addWidget(cxLabel7);
    right->addWidget(cxMemo1);
    right->addWidget(btnComment, 0, Qt::AlignRight);
    // Only visibility guards commenting; the hidden button cannot be clicked, and btnCommentClick
    // does no role check of its own.
    const bool comments = mayComment(role);
    cxLabel7->setVisible(comments);
    cxMemo1->setVisible(comments);
    btnComment->setVisible(comments);
    connect(btnComment, &QPushButton::clicked, this, &TdlgOrderDetail::btnCommentClick);

    RzButton1 = new QPushButton(QStringLiteral("OK / Close"), Panel);
    RzButton1->setObjectName(QStringLiteral("RzButton1"));
    RzButton1->setDefault(true);
    connect(RzButton1, &QPushButton::clicked, this, &QDialog::accept);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(RzButton1);
    layout->addLayout(bottom);

    ui::applyTheme(this, ui::currentTheme(), ui::GradientKind::Ordinary);
    showHistory();
    showCarrier(carriers);
}

// Exact, case-sensitive comparison with three role names; any other role, the empty one included,
// gets no comment area.
bool TdlgOrderDetail::mayComment(const QString &role)
{
    return role == QLatin1String("Shop Administrator") || role == QLatin1String("Kesto Management")
           || role == QLatin1String("Kesto Employee");
}

void TdlgOrderDetail::setLinkOpener(std::function<void(const QString &)> opener)
{
    linkOpener() = std::move(opener);
}

void TdlgOrderDetail::showHistory()
{
    // A default-constructed QLocale, so dates follow the application's default locale.
    const QLocale locale;
    // Also used after a comment is added: the row count follows the new history and each row's
    // items and cell widget are set again.
    HistoryView->setRowCount(int(m_detail.history.size()));
    const int lineHeight = HistoryView->fontMetrics().lineSpacing();
    for (int i = 0; i < m_detail.history.size(); ++i) {
        const HistoryRow &h = m_detail.history.at(i);
        HistoryView->setItem(i, 0, new QTableWidgetItem(locale.toString(h.dateAdded, QLocale::ShortFormat)));
        HistoryView->setItem(i, 1, new QTableWidgetItem(data::StatusTexts::history(h.code)));
        // Comments show five lines with their own scroll bar.
        auto *memo = new QPlainTextEdit(shownText(h.comments));
        memo->setReadOnly(true);
        memo->setFrameShape(QFrame::NoFrame);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        HistoryView->setCellWidget(i, 2, memo);
        // Five text lines plus 8 pixels of padding: with a line spacing of 15 px a row is 83 px
        // high.
        HistoryView->setRowHeight(i, lineHeight * 5 + 8);
    }
    HistoryView->resizeColumnToContents(0);
    // Selects the last row, the newest entry in key order; an empty history selects nothing.
    if (!m_detail.history.isEmpty())
        HistoryView->selectRow(int(m_detail.history.size()) - 1);
}

// Only the last history row decides the carrier. An empty history, or a tracking result that is
// not shown, leaves both labels hidden and m_link empty.
void TdlgOrderDetail::showCarrier(const CarrierAddresses &carriers)
{
    if (m_detail.history.isEmpty())
        return;
    const HistoryRow &last = m_detail.history.last();
    const CarrierTracking tracking = carrierTracking(last.code, last.comments, m_detail.zip, carriers);
    if (!tracking.shown)
        return;
    lblShipped->setText(tracking.line);
    lblShipped->show();
    if (tracking.link.isEmpty())
        return;
    m_link = tracking.link;
    // The link is HTML-escaped inside the href so quotes or ampersands cannot break the markup;
    // m_link and the tool tip keep it unescaped.
    URLLabel->setText(QStringLiteral("<a href=\"%1\">Click for track &amp; Trace</a>").arg(m_link.toHtmlEscaped()));
    URLLabel->setToolTip(m_link);
    URLLabel->show();
}

// Checks on the text are left to addOrderComment. A refusal or failure shows its message and keeps
// the typed text for another try.
void TdlgOrderDetail::btnCommentClick()
{
    const QString text = cxMemo1->toPlainText();
    const OrderActionResult result = addOrderComment(m_connection, m_detail.orderId, text);
    if (!result.ok()) {
        ui::ShowMessageDialog(this, result.message);
        return;
    }
    cxMemo1->clear();
    // If the re-read fails, the old history stays on screen even though the comment was stored;
    // showHistory still runs either way.
    bool ok = false;
    const OrderDetail fresh = loadOrderDetail(m_connection, m_detail.orderId, &ok);
    if (ok)
        m_detail.history = fresh.history;
    showHistory();
}

void TdlgOrderDetail::showEvent(QShowEvent *event)
{
    // Centring comes after the base show handling so the dialog's final size is known.
    QDialog::showEvent(event);
    ui::centreOnOwner(this, m_owner);
}

void ShowOrderDetail(QWidget *owner, data::Connection &connection, int orderId, const QString &role,
                     const CarrierAddresses &carriers)
{
    bool ok = false;
    const OrderDetail detail = loadOrderDetail(connection, orderId, &ok);
    if (!ok) {
        ui::ShowMessageDialog(owner, QStringLiteral("The details of this order could not be read."));
        return;
    }
    // An order that no longer exists closes quietly with no dialog; only a failed read shows a
    // message.
    if (!detail.found)
        return;
    TdlgOrderDetail dialog(connection, detail, role, carriers, owner);
    dialog.exec();
}

} // namespace orders
