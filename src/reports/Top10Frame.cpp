/*
 * Builds the product ranking tab: period, order and region choices, the ranking grid, the focused
 * product's picture and an e-mail button. Initialize() creates the Top10Logic from the current
 * user and the session clock, binds the grid model to the logic's dataset and row order, sends the
 * read, fills the region choices and themes the tab while the server works, then finishes the
 * read. Choice changes go to the logic, and an order change reloads the model. Each change of
 * focused row reads that SKU's picture, and clicking the picture opens the product sheet.
 */
#include "reports/Top10Frame.h"

#include "data/Dataset.h"
#include "data/MainData.h"
#include "reports/ReportNames.h"
#include "reports/ReportOutput.h"
#include "shop/ProductSheet.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/FittedPicture.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/ThemeRule.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace reports {

namespace {

// The order matters: build() stretches column 1 and sizes columns 0 and 2 to 4 by position.
QList<ReportColumn> rankingColumns()
{
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    return {
        {QStringLiteral("order_item_sku"), QStringLiteral("SKU")},
        {QStringLiteral("name"), QStringLiteral("Product Name")},
        {QStringLiteral("orders"), QStringLiteral("# of orders"), CellFormat::Plain, right},
        {QStringLiteral("quantity"), QStringLiteral("quantity"), CellFormat::Count, right},
        {QStringLiteral("total"), QStringLiteral("Value"), CellFormat::Money, right},
    };
}

// Not editable, so only the listed texts can reach the logic.
QComboBox *choiceBox(QWidget *parent, const QString &name, const QStringList &choices)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(false);
    box->addItems(choices);
    return box;
}

QLabel *label(const QString &text, QWidget *parent, const QString &name)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

// Uses the program's shared data module.
TfrmTop10::TfrmTop10(QWidget *parent)
    : TfrmTop10(data::MainData(), parent)
{
}

TfrmTop10::TfrmTop10(data::TMainData &md, QWidget *parent)
    : ui::TfrmQelFrame(parent)
    , m_md(md)
{
    setObjectName(QStringLiteral("frmTop10"));
    resize(1024, 640);
    build();
}

TfrmTop10::~TfrmTop10() = default;

void TfrmTop10::build()
{
    // Owned by the frame through its parent; it has no rows until Initialize() gives it a dataset.
    m_model = new ReportGridModel(rankingColumns(), this);
    m_model->setObjectName(QStringLiteral("dsTop10"));

    lblTitle = label(QStringLiteral("Product ranking report"), this, QStringLiteral("lblTitle"));
    QFont big = lblTitle->font();
    big.setPointSize(16);
    big.setBold(true);
    lblTitle->setFont(big);
    lblPeriod = label(QStringLiteral("Period :"), this, QStringLiteral("lblPeriod"));
    PeriodEdit = choiceBox(this, QStringLiteral("PeriodEdit"), top10Periods());
    lblOrder = label(QStringLiteral("Order products by :"), this, QStringLiteral("lblOrder"));
    OrderEdit = choiceBox(this, QStringLiteral("OrderEdit"), top10Orders());
    lblRegion = label(QStringLiteral("Region"), this, QStringLiteral("lblRegion"));
    // Left empty here; Initialize() fills it from the logic's region list.
    RegionBox = choiceBox(this, QStringLiteral("RegionBox"), {});
    RegionBox->setMinimumWidth(200);
    lblPeriod->setBuddy(PeriodEdit);
    lblOrder->setBuddy(OrderEdit);
    lblRegion->setBuddy(RegionBox);

    ProductPicture = label(QString(), this, QStringLiteral("ProductPicture"));
    ProductPicture->setFixedSize(160, 160);
    ProductPicture->setAlignment(Qt::AlignCenter);
    ProductPicture->setCursor(Qt::PointingHandCursor);
    ProductPicture->setToolTip(QStringLiteral("Product sheet"));
    // A label sends no clicks of its own, so eventFilter() turns a mouse release on it into
    // ProductPictureClick().
    ProductPicture->installEventFilter(this);

    btnEmail = new QPushButton(QStringLiteral("Email Excel File"), this);
    btnEmail->setObjectName(QStringLiteral("btnEmail"));

    Top10View = new QTableView(this);
    Top10View->setObjectName(QStringLiteral("Top10View"));
    Top10View->setModel(m_model);
    Top10View->setSelectionBehavior(QAbstractItemView::SelectRows);
    Top10View->setSelectionMode(QAbstractItemView::SingleSelection);
    Top10View->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Top10View->setWordWrap(false);
    Top10View->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Top10View->verticalHeader()->setDefaultSectionSize(22);
    Top10View->verticalHeader()->hide();
    Top10View->horizontalHeader()->setHighlightSections(false);
    // Column 1, the product name, takes the width left by the fixed columns.
    Top10View->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    Top10View->setColumnWidth(0, 140);
    for (int c = 2; c < 5; ++c)
        Top10View->setColumnWidth(c, 110);

    m_output = new ReportOutput(this, QPageLayout::Portrait, false);
    m_output->setGrid(Top10View);
    // The workbook takes each cell's text from DisplayTextRole, so the e-mail shows the values as
    // the grid formats them.
    m_output->setDisplayText([](const QModelIndex &index) { return index.data(DisplayTextRole).toString(); });

    layOut();

    connect(PeriodEdit, &QComboBox::currentIndexChanged, this, &TfrmTop10::PeriodEditChange);
    connect(OrderEdit, &QComboBox::currentIndexChanged, this, &TfrmTop10::OrderEditChange);
    connect(RegionBox, &QComboBox::currentIndexChanged, this, &TfrmTop10::RegionBoxChange);
    connect(btnEmail, &QPushButton::clicked, this, &TfrmTop10::btnEmailClick);
    connect(Top10View->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmTop10::Top10ViewFocusedRecordChanged);
    // A new read or order starts again at the first row.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TfrmTop10::focusFirstRow);
}

void TfrmTop10::layOut()
{
    // Column 2 stretches, so the labels and boxes stay packed to the left.
    auto *boxes = new QGridLayout;
    boxes->addWidget(lblPeriod, 0, 0);
    boxes->addWidget(PeriodEdit, 0, 1);
    boxes->addWidget(lblOrder, 1, 0);
    boxes->addWidget(OrderEdit, 1, 1);
    boxes->addWidget(lblRegion, 2, 0);
    boxes->addWidget(RegionBox, 2, 1);
    boxes->setColumnStretch(2, 1);

    auto *right = new QVBoxLayout;
    right->addWidget(ProductPicture, 0, Qt::AlignRight);
    right->addWidget(btnEmail, 0, Qt::AlignRight);

    auto *top = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(lblTitle);
    left->addLayout(boxes);
    left->addStretch();
    top->addLayout(left, 1);
    top->addLayout(right);

    auto *panel = new ui::GradientPanel(this);
    panel->setObjectName(QStringLiteral("Panel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 8, 8, 40);  // the Back button sits below
    layout->addLayout(top);
    layout->addWidget(Top10View, 1);
    // The panel was created after the Back button and would cover it, so the button is brought
    // back to the top.
    btnSluiten->raise();
}

void TfrmTop10::Initialize()
{
    ReportNumbers numbers;
    // The session's money format is used only when one is set; otherwise ReportNumbers keeps its
    // own.
    if (m_session.money)
        numbers.money = m_session.money;
    m_model->setNumbers(numbers);

    data::Dataset *me = m_md.qryUsers;
    ReportUser user;
    // The user comes from the current users record only when it is open and positioned; otherwise
    // a default ReportUser is used.
    if (me->isOpen() && me->recNo() >= 0)
        user = ReportUser::fromUsers(*me);
    m_logic = std::make_unique<Top10Logic>(m_md, user, m_session.now);
    Top10Logic *logic = m_logic.get();
    // The lambda holds the raw logic pointer, which stays valid while m_logic holds this logic.
    m_model->setDataset(logic->dbTop10(), [logic]() -> const QList<int> & { return logic->rowOrder(); });

    // The ranking's statement goes first; the tab is themed while the server
    // reads its rows.
    const bool started = guarded([&] {
        logic->startOpen();
        // Without the blocker each added item would call RegionBoxChange() and choose a region
        // before the read is finished.
        const QSignalBlocker block(RegionBox);
        RegionBox->clear();
        for (const RegionBoxEntry &e : logic->regionBox().entries)
            RegionBox->addItem(e.text, e.region);
        // The first entry is chosen, or none when the list is empty.
        RegionBox->setCurrentIndex(RegionBox->count() > 0 ? 0 : -1);
    });
    // The grid's own delegate comes first, so the theme gives it its colours
    // instead of replacing it.
    const ui::ThemeValues &theme = ui::currentTheme();
    Top10View->setItemDelegate(new ReportCellDelegate(theme, Top10View));
    ui::applyTheme(this, theme, std::nullopt);
    // The tab shows while the server still reads the ranking.
    drawNow();
    // guarded() returns false when the start failed, and then the read is not finished.
    if (started)
        guarded([&] { logic->finishOpen(); });
    // An invalid region filter is shown after the read, once the tab is drawn.
    if (!logic->regionFilter().isValid())
        showError(logic->regionFilter().errorText());
    // Shows the first row's picture after the first read.
    focusFirstRow();
}

QString TfrmTop10::reportTitle() const
{
    return rankingTitle(OrderEdit->currentText(), PeriodEdit->currentText(), RegionBox->currentText());
}

void TfrmTop10::PeriodEditChange()
{
    if (!m_logic)
        return;
    // guarded() shows any failure of the period change in the tab.
    guarded([&] { m_logic->choosePeriod(PeriodEdit->currentText()); });
}

void TfrmTop10::OrderEditChange()
{
    // chooseOrder() returns false when the order is unchanged, and then nothing is reloaded.
    if (!m_logic || !m_logic->chooseOrder(OrderEdit->currentText()))
        return;
    m_model->reload();
}

void TfrmTop10::RegionBoxChange()
{
    const int at = RegionBox->currentIndex();
    // The index is -1 while the box is being cleared.
    if (!m_logic || at < 0)
        return;
    guarded([&] { m_logic->chooseRegion({RegionBox->itemText(at), RegionBox->itemData(at).toInt()}); });
}

void TfrmTop10::focusFirstRow()
{
    if (m_model->rowCount() > 0) {
        // Set only for this call, so the row-change handler it triggers draws the new rows before
        // reading the picture.
        m_drawBeforePicture = true;
        Top10View->setCurrentIndex(m_model->index(0, 0));
        m_drawBeforePicture = false;
        Top10View->scrollToTop();
    } else {
        // With no rows the handler runs directly; the empty SKU clears the picture.
        Top10ViewFocusedRecordChanged();
    }
}

QString TfrmTop10::focusedSku() const
{
    const QModelIndex current = Top10View->currentIndex();
    return current.isValid() ? m_model->fieldValue(current.row(), QStringLiteral("order_item_sku")).toString()
                             : QString();
}

void TfrmTop10::Top10ViewFocusedRecordChanged()
{
    const QString sku = focusedSku();
    // The same SKU is not read twice, but an empty SKU always goes on so the label is cleared.
    if (sku == m_pictureSku && !sku.isEmpty())
        return;
    m_pictureSku = sku;
    if (m_drawBeforePicture && !sku.isEmpty()) {
        // New rows: the server reads the picture while they are drawn.
        m_md.pictures().sendAhead(sku);
        Top10View->doItemsLayout();  // its scroll bar, before it is drawn
        drawNow();
    }
    QPixmap picture;
    if (!sku.isEmpty())
        guarded([&] { picture = QPixmap::fromImage(
                ui::fittedPicture(m_md.pictures().picture(sku), ProductPicture->size(), ui::PictureFit::ShrinkOnly)); });
    if (picture.isNull())
        ProductPicture->clear();
    else
        ProductPicture->setPixmap(picture);
}

void TfrmTop10::ProductPictureClick()
{
    const QString sku = focusedSku();
    if (sku.isEmpty() || !m_logic)
        return;
    QString productId;
    // The sheet opens only when the product id was read without error.
    if (!guarded([&] { productId = m_logic->productIdOf(sku); }))
        return;
    guarded([&] { orders::ShowProductDetail(this, productId); });
}

void TfrmTop10::btnEmailClick()
{
    const QString title = reportTitle();
    EmailDraft letter;
    letter.fileNameText = title;
    letter.title = title;
    // The subject is built at sending time, so its stamp is taken then and not when the button was
    // pressed.
    letter.subject = [title] { return title + exportStamp(); };
    letter.body = QStringLiteral("Please find attached your Excel Ranking report.");
    m_output->emailExcel(btnEmail, letter);
}

bool TfrmTop10::eventFilter(QObject *watched, QEvent *event)
{
    // Only a release on the picture counts as a click, and it is consumed; all other events go to
    // the base frame.
    if (watched == ProductPicture && event->type() == QEvent::MouseButtonRelease) {
        ProductPictureClick();
        return true;
    }
    return ui::TfrmQelFrame::eventFilter(watched, event);
}

} // namespace reports
