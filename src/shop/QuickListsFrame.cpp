/*
 * Shows the user's quicklists beside the items of the quicklist dataset, with buttons to delete a
 * list, rename it and delete an item. Two table models wrap the shared TMainData datasets
 * dbQuickLists and dbQuickListItems through DatasetRowsModel. It passes the datasets' reset,
 * insert, remove and change signals on as model signals, so the grids follow each requery. The
 * grids' current rows and the datasets' record numbers are kept equal in both directions, so the
 * record a button reads is the row the user sees. Each button calls its action from
 * QuickListLogic, shows the message when the result is not ok, and then re-reads both datasets.
 */
#include "shop/QuickListsFrame.h"

#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/MainData.h"
#include "shop/QuickListDialogs.h"
#include "shop/QuickListLogic.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/Dialogs.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/ThemeRule.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace orders {

namespace {

// The column is looked up by name on every call; a dataset without that field yields an empty
// QVariant.
QVariant field(const data::Dataset *set, int row, const char *name)
{
    const int column = set->fieldIndex(QLatin1String(name));
    return column < 0 ? QVariant() : set->value(row, column);
}

QPushButton *button(const QString &text, QWidget *parent, const QString &name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

QTableView *plainGrid(QTableView *view, const QString &name)
{
    view->setObjectName(name);
    // Whole rows, one at a time and read-only, because every button acts on a single current
    // record.
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->horizontalHeader()->setStretchLastSection(true);
    return view;
}

/// Position `n` (1-based) of the option flags is '1'.
bool optionSet(const QString &options, int n)
{
    // With n = 5, "0001" is unset because the string is too short, and "00001" is set; an empty
    // string sets no option.
    return options.size() >= n && options.at(n - 1) == QLatin1Char('1');
}

} // namespace

// --- models ------------------------------------------------------------------

DatasetRowsModel::DatasetRowsModel(data::Dataset *rows, QObject *parent)
    : QAbstractTableModel(parent)
    , m_rows(rows)
{
    // Each about-to signal opens the matching begin call and the next signal closes it, so the
    // dataset must send them in pairs. A removal of row 3 becomes beginRemoveRows for rows 3 to 3.
    connect(rows, &data::Dataset::aboutToReset, this, [this] { beginResetModel(); });
    connect(rows, &data::Dataset::reset, this, [this] { endResetModel(); });
    connect(rows, &data::Dataset::aboutToInsertRow, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(rows, &data::Dataset::rowInserted, this, [this] { endInsertRows(); });
    connect(rows, &data::Dataset::aboutToRemoveRow, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(rows, &data::Dataset::rowRemoved, this, [this] { endRemoveRows(); });
    connect(rows, &data::Dataset::rowChanged, this, [this](int row) {
        // Only rows inside the current count are reported; any other row number is dropped.
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

int DatasetRowsModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: child indexes have no rows, and a null dataset shows as empty.
    return parent.isValid() || !m_rows ? 0 : m_rows->rowCount();
}

QVariant DatasetRowsModel::field(int row, const char *name) const
{
    return m_rows ? orders::field(m_rows, row, name) : QVariant();
}

QuickListsModel::QuickListsModel(data::Dataset *lists, QObject *parent)
    : DatasetRowsModel(lists, parent)
{
}

// The column count depends on the flag, so the model is reset instead of only signalling a data
// change.
void QuickListsModel::setNamesOnly(bool only)
{
    beginResetModel();
    m_namesOnly = only;
    endResetModel();
}

int QuickListsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : (m_namesOnly ? 1 : ColumnCount);
}

QVariant QuickListsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    if (index.column() == NameColumn && (role == Qt::DisplayRole || role == Qt::ToolTipRole))
        return field(index.row(), "description");
    // The Permanent column is a check box read from the stored flag: only "Y" is checked, and any
    // other value, empty included, shows unchecked.
    if (index.column() == PermanentColumn && role == Qt::CheckStateRole)
        return field(index.row(), "permanent").toString() == QLatin1String("Y") ? Qt::Checked : Qt::Unchecked;
    if (index.column() == PermanentColumn && role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return QVariant();
}

QVariant QuickListsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // In names-only form the single column gets its own header.
    if (m_namesOnly)
        return QStringLiteral("Existing Quicklists");
    return section == NameColumn ? QStringLiteral("Name Quicklist") : QStringLiteral("Permanent");
}

QuickListItemsModel::QuickListItemsModel(data::Dataset *items, QObject *parent)
    : DatasetRowsModel(items, parent)
{
}

int QuickListItemsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant QuickListItemsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        // Column 0 shows the SKU and every other column the quantity. The description is not a
        // column; it is served under DescriptionRole for PreviewGrid to draw.
        return field(index.row(), index.column() == SkuColumn ? "sku" : "quantity");
    case Qt::TextAlignmentRole:
        return index.column() == QuantityColumn ? int(Qt::AlignHCenter | Qt::AlignTop) : int(Qt::AlignLeft | Qt::AlignTop);
    case DescriptionRole:
        return field(index.row(), "description");
    default:
        return QVariant();
    }
}

QVariant QuickListItemsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section == SkuColumn ? QStringLiteral("sku") : QStringLiteral("quantity");
}

// --- PreviewGrid -------------------------------------------------------------

PreviewGrid::PreviewGrid(int previewRole, QWidget *parent)
    : QTableView(parent)
    , m_previewRole(previewRole)
{
    // Rows are two text lines high plus padding: the cells use the upper half and the preview text
    // the lower half.
    verticalHeader()->setDefaultSectionSize(2 * fontMetrics().height() + 10);
}

void PreviewGrid::paintEvent(QPaintEvent *event)
{
    // The table paints first; the preview is then drawn over the lower half of each visible row.
    QTableView::paintEvent(event);
    if (!model())
        return;
    // The preview line: under each row, across all columns, in the row's style.
    QPainter painter(viewport());
    const ui::ThemeValues &theme = ui::currentTheme();
    const int width = viewport()->width();
    // Starts at the row under the top edge and stops below the viewport or at the model's end.
    // rowAt(0) is -1 for an empty table, so nothing is drawn.
    for (int row = rowAt(0); row >= 0 && row < model()->rowCount(); ++row) {
        const int top = rowViewportPosition(row);
        if (top > viewport()->height())
            break;
        const int height = rowHeight(row);
        // For a 42-pixel row the band starts 21 pixels down and is 20 high, leaving the last pixel
        // for the grid line.
        const QRect lower(0, top + height / 2, width, height - height / 2 - 1);
        const bool selected = selectionModel() && selectionModel()->isRowSelected(row, QModelIndex());
        // A selected row uses the palette highlight; otherwise the theme's row colours, falling
        // back to the palette where the theme gives none.
        const ui::ItemColors colors = ui::gridRowColors(theme, row);
        painter.fillRect(lower, selected ? palette().highlight().color()
                                         : (colors.background.isValid() ? colors.background : palette().base().color()));
        painter.setPen(selected ? palette().highlightedText().color()
                                : (colors.text.isValid() ? colors.text : palette().text().color()));
        // The text comes from column 0 in the role given at construction and is elided to the
        // viewport width less 4 pixels at each side.
        const QString text = model()->index(row, 0).data(m_previewRole).toString();
        painter.drawText(lower.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text, Qt::ElideRight, width - 8));
    }
}

// --- TfrmQuickLists ----------------------------------------------------------

TfrmQuickLists::TfrmQuickLists(QWidget *parent)
    : TfrmQuickLists(data::MainData(), parent)
{
}

TfrmQuickLists::TfrmQuickLists(data::TMainData &md, QWidget *parent)
    : ui::TfrmQelFrame(parent)
    , m_md(md)
{
    setObjectName(QStringLiteral("frmQuickLists"));
    build();
}

TfrmQuickLists::~TfrmQuickLists() = default;

void TfrmQuickLists::build()
{
    auto *panel = new ui::GradientPanel(this);
    panel->setObjectName(QStringLiteral("Panel"));
    auto *fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(panel);

    // The models wrap the shared datasets, not copies, so requeries made elsewhere show here as
    // well.
    m_lists = new QuickListsModel(m_md.dbQuickLists, this);
    m_lists->setObjectName(QStringLiteral("dsQuickLists"));
    m_items = new QuickListItemsModel(m_md.dbQuickListItems, this);
    m_items->setObjectName(QStringLiteral("dsQuickListItems"));

    cxLabel1 = new QLabel(QStringLiteral("QuickLists"), panel);
    cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
    QuicklistView = plainGrid(new QTableView(panel), QStringLiteral("QuicklistView"));
    QuicklistView->setModel(m_lists);
    // The name column takes the spare width, and the Permanent column keeps the fixed width set in
    // Initialize.
    QuicklistView->horizontalHeader()->setStretchLastSection(false);
    QuicklistView->horizontalHeader()->setSectionResizeMode(QuickListsModel::NameColumn, QHeaderView::Stretch);
    cxLabel1->setBuddy(QuicklistView);
    cxLabel2 = new QLabel(QStringLiteral("Content"), panel);
    cxLabel2->setObjectName(QStringLiteral("cxLabel2"));
    QuickListItemView = new PreviewGrid(QuickListItemsModel::DescriptionRole, panel);
    plainGrid(QuickListItemView, QStringLiteral("QuickListItemView"));
    QuickListItemView->setModel(m_items);
    cxLabel2->setBuddy(QuickListItemView);
    for (QLabel *l : {cxLabel1, cxLabel2}) {
        QFont bold = l->font();
        bold.setBold(true);
        bold.setPixelSize(16);
        l->setFont(bold);
    }

    btnDeleteQuicklist = button(QStringLiteral("Delete selected Quicklist"), panel, QStringLiteral("btnDeleteQuicklist"));
    cxButton1 = button(QStringLiteral("Edit Name"), panel, QStringLiteral("cxButton1"));
    btnDeleteLines = button(QStringLiteral("Delete selected item"), panel, QStringLiteral("btnDeleteLines"));

    auto *left = new QVBoxLayout;
    left->addWidget(cxLabel1);
    left->addWidget(QuicklistView, 1);
    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(btnDeleteQuicklist);
    listButtons->addWidget(cxButton1);
    listButtons->addStretch(1);
    left->addLayout(listButtons);
    auto *right = new QVBoxLayout;
    right->addWidget(cxLabel2);
    right->addWidget(QuickListItemView, 1);
    auto *lineButtons = new QHBoxLayout;
    lineButtons->addWidget(btnDeleteLines);
    lineButtons->addStretch(1);
    right->addLayout(lineButtons);
    auto *columns = new QHBoxLayout(panel);
    columns->setContentsMargins(12, 12, 12, 44);  // the Back button sits below
    columns->addLayout(left, 1);
    columns->addSpacing(12);
    columns->addLayout(right, 1);
    // Raised above the panel created here, so the panel does not cover it.
    btnSluiten->raise();

    connect(btnDeleteQuicklist, &QPushButton::clicked, this, &TfrmQuickLists::btnDeleteQuicklistClick);
    connect(cxButton1, &QPushButton::clicked, this, &TfrmQuickLists::cxButton1Click);
    connect(btnDeleteLines, &QPushButton::clicked, this, &TfrmQuickLists::btnDeleteLinesClick);

    // The grids' focused rows are the datasets' current rows, both ways.
    connect(QuicklistView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                data::Dataset *lists = m_md.dbQuickLists;
                // The record number is moved only when it differs. This ends the loop with
                // syncGrids: moving the dataset emits currentRowChanged, and syncGrids finds the
                // grid already on that row and leaves it.
                if (current.isValid() && lists->isOpen() && current.row() != lists->recNo())
                    guarded([&] { lists->setRecNo(current.row()); });
            });
    connect(QuickListItemView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                data::Dataset *items = m_md.dbQuickListItems;
                if (current.isValid() && items->isOpen() && current.row() != items->recNo())
                    guarded([&] { items->setRecNo(current.row()); });
            });
    // Either dataset moving re-syncs both grids.
    connect(m_md.dbQuickLists, &data::Dataset::currentRowChanged, this, &TfrmQuickLists::syncGrids);
    connect(m_md.dbQuickListItems, &data::Dataset::currentRowChanged, this, &TfrmQuickLists::syncGrids);
}

// A closed dataset, or a record number outside the model's rows, leaves that grid as it is.
void TfrmQuickLists::syncGrids()
{
    const QList<std::pair<QTableView *, data::Dataset *>> pairs{{QuicklistView, m_md.dbQuickLists},
                                                                {QuickListItemView, m_md.dbQuickListItems}};
    for (const auto &[view, set] : pairs) {
        const int row = set->isOpen() ? set->recNo() : -1;
        if (row >= 0 && row < view->model()->rowCount() && view->currentIndex().row() != row)
            view->setCurrentIndex(view->model()->index(row, 0));
    }
}

void TfrmQuickLists::Initialize()
{
    ui::applyTheme(this, ui::currentTheme());
    QFont shop = cxLabel1->font();
    shop.setFamily(ui::currentTheme().ShopFont);
    cxLabel1->setFont(shop);
    cxLabel2->setFont(shop);
    // Opened at login; a session without them opens them here.
    guarded([this] {
        // The lists are selected by the logged-in user's id, which is 0 without a current user
        // row.
        if (!m_md.dbQuickLists->isOpen())
            m_md.dbQuickLists->setParamAndRequery(QStringLiteral("user"), userId());
        if (!m_md.dbQuickListItems->isOpen())
            m_md.dbQuickListItems->open();
    });
    QuicklistView->setColumnWidth(QuickListsModel::PermanentColumn, 90);
    QuickListItemView->setColumnWidth(QuickListItemsModel::SkuColumn, 160);
    // The grids start on the records the datasets already point at.
    syncGrids();
}

int TfrmQuickLists::userId() const
{
    const data::Dataset *me = m_md.qryUsers;
    // 0 when the users query is closed or has no current record.
    return me->isOpen() && me->recNo() >= 0 ? me->value(QStringLiteral("id")).toInt() : 0;
}

// Empty when the users query is closed, has no current record or lacks the opties field, which
// leaves every option unset.
QString TfrmQuickLists::options() const
{
    const data::Dataset *me = m_md.qryUsers;
    return me->isOpen() && me->recNo() >= 0 && me->hasField(QStringLiteral("opties"))
               ? me->value(QStringLiteral("opties")).toString()
               : QString();
}

// Called after every action, even a failed or unknown one, so the grids show what is stored now.
void TfrmQuickLists::reread()
{
    guarded([this] {
        m_md.dbQuickLists->requery();
        m_md.dbQuickListItems->requery();
    });
    // The requery can move the records, so the grid cursors are set to them again.
    syncGrids();
}

void TfrmQuickLists::btnDeleteQuicklistClick()
{
    data::Dataset *lists = m_md.dbQuickLists;
    // Nothing happens without a current list record.
    if (!lists->isOpen() || lists->isEmpty() || lists->recNo() < 0)
        return;
    if (!ui::AskYesNo(this, QuickListTexts::deleteListQuestion(), 1))
        return;
    const OrderActionResult result =
        deleteQuickList(*m_md.MyConnection, userId(), lists->value(QStringLiteral("id")).toInt());
    if (!result.ok())
        ui::ShowMessageDialog(this, result.message);
    reread();
}

void TfrmQuickLists::cxButton1Click()
{
    data::Dataset *lists = m_md.dbQuickLists;
    if (!lists->isOpen() || lists->isEmpty() || lists->recNo() < 0)
        return;
    const int id = lists->value(QStringLiteral("id")).toInt();
    // A cancelled dialog returns the old name, and it is still written: the rename then matches
    // one row and succeeds with nothing changed. A typed name that is empty or repeated is stored
    // as it is.
    const QString name = EditQuickListDescription(this, lists->value(QStringLiteral("description")).toString());
    const OrderActionResult result = renameQuickList(*m_md.MyConnection, userId(), id, name);
    if (!result.ok())
        ui::ShowMessageDialog(this, result.message);
    reread();
}

void TfrmQuickLists::btnDeleteLinesClick()
{
    data::Dataset *items = m_md.dbQuickListItems;
    if (!items->isOpen() || items->isEmpty())
        return;
    // The grid's current row comes first; without one, the dataset's record is used, with -1 taken
    // as row 0.
    const int row = QuickListItemView->currentIndex().isValid() ? QuickListItemView->currentIndex().row()
                                                                 : std::max(0, items->recNo());
    // Stops when the chosen row lies past the dataset's rows.
    if (row >= items->rowCount())
        return;
    const QString sku = field(items, row, "sku").toString();
    // When option 5 is set, the item is deleted without asking; otherwise the user must answer
    // yes.
    if (!optionSet(options(), 5) && !ui::AskYesNo(this, QuickListTexts::deleteLineQuestion(sku), 1))
        return;
    // The list id is read from the item row's own id field, not from the selected list, and the
    // line number together with the SKU picks the row.
    const OrderActionResult result = deleteQuickListLine(*m_md.MyConnection, userId(), field(items, row, "id").toInt(),
                                                         field(items, row, "line").toInt(), sku);
    if (!result.ok())
        ui::ShowMessageDialog(this, result.message);
    reread();
}

} // namespace orders
