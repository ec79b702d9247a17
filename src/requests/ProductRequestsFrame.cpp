/*
 * Shows the product request list as a work tab. A search box filters the rows of
 * dbProductRequests, and a read-only proxy model turns the raw user id, date and status into
 * display text. Two buttons or a double-click open the request dialog. Initialize must run before
 * the list is useful, since it reads the current user's role and id, loads the user names and
 * applies the first filter. Each search edit re-runs applyFilter, and openRequest hides the
 * buttons around the opener call, so the click slots return while the opener runs.
 */
#include "requests/ProductRequestsFrame.h"

#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/DatasetModel.h"
#include "data/MainData.h"
#include "requests/ProductRequestDialog.h"
#include "requests/RequestsLogic.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/FocusEntry.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/ThemeRule.h"

#include <QDate>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace requests {

namespace {

QPushButton *button(const QString &text, QWidget *parent, const QString &name)
{
    // Uses the caption as the accessible name as well as the visible text.
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAccessibleName(text);
    return b;
}

} // namespace

ProductRequestListModel::ProductRequestListModel(QObject *parent)
    : QIdentityProxyModel(parent)
{
}

void ProductRequestListModel::setUserNames(const QHash<int, QString> &names)
{
    // Replaces the whole id-to-name table. When rows exist, it signals a display change over the
    // requester column only, so views repaint the names without a model reset.
    m_userNames = names;
    if (rowCount() > 0)
        emit dataChanged(index(0, UserColumn), index(rowCount() - 1, UserColumn), {Qt::DisplayRole});
}

int ProductRequestListModel::columnCount(const QModelIndex &parent) const
{
    // Shows at most the six columns of Column: extra source columns are hidden, and with fewer
    // source columns only those are shown. A child index or a missing source gives 0 columns,
    // which keeps the list flat.
    if (parent.isValid() || !sourceModel())
        return 0;
    return std::min(int(ColumnCount), sourceModel()->columnCount());
}

QVariant ProductRequestListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // For display, the raw edit value is fetched so that the user id, date and status are
    // converted here instead of using the source's own display text. Other roles pass through, and
    // EditRole returns that raw value, which focusedRequestId relies on for the id.
    const QVariant value = QIdentityProxyModel::data(index, role == Qt::DisplayRole ? Qt::EditRole : role);
    if (role != Qt::DisplayRole)
        return role == Qt::EditRole ? value : QIdentityProxyModel::data(index, role);
    switch (index.column()) {
    case UserColumn:
        // An id missing from the names table shows as an empty string; a NULL id shows as no
        // value.
        return value.isNull() ? QVariant() : QVariant(m_userNames.value(value.toInt()));
    case DateColumn:
        // Formats as day, month and four-digit year separated by dashes. A value that does not
        // convert to a valid date gives an empty string.
        return value.isNull() ? QVariant() : QVariant(value.toDate().toString(QStringLiteral("dd-MM-yyyy")));
    case StatusColumn:
        return requestStatusText(value.toString());
    default:
        return value;
    }
}

QVariant ProductRequestListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        static const char *const captions[] = {"ID", "SKU", "Product Name", "Requested by", "Date requested",
                                               "Request Status"};
        // Captions follow the Column order, and a section past the last one gets no caption.
        // Vertical headers and other roles keep the source's header data.
        if (section >= 0 && section < ColumnCount)
            return QString::fromLatin1(captions[section]);
        return QVariant();
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

Qt::ItemFlags ProductRequestListModel::flags(const QModelIndex &index) const
{
    // Clears the editable flag on every cell, in addition to the view's NoEditTriggers.
    return QIdentityProxyModel::flags(index) & ~Qt::ItemIsEditable;
}

TfrmProductRequests::TfrmProductRequests(QWidget *parent)
    : TfrmProductRequests(data::MainData(), parent)
{
}

TfrmProductRequests::TfrmProductRequests(data::TMainData &md, QWidget *parent)
    : ui::TfrmQelFrame(parent)
    , m_md(md)
{
    setObjectName(QStringLiteral("frmProductRequests"));
    // The default opener is the request dialog. setRequestOpener can replace it, and openRequest
    // only calls it when it is set.
    m_opener = [](QWidget *owner, int requestId) { ExecuteProductRequestEdit(owner, requestId); };
    build();
}

void TfrmProductRequests::build()
{
    auto *panel = new ui::GradientPanel(this);
    panel->setObjectName(QStringLiteral("Panel"));
    auto *fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(panel);

    lblSearch = new QLabel(QStringLiteral("Search :"), panel);
    lblSearch->setObjectName(QStringLiteral("lblSearch"));
    NameEdit = new QLineEdit(panel);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    NameEdit->setAccessibleName(QStringLiteral("Search :"));
    NameEdit->setToolTip(QStringLiteral("type part of a productname or sku"));
    NameEdit->setPlaceholderText(QStringLiteral("type part of a productname or sku"));
    NameEdit->setMinimumWidth(260);
    // The frame watches the search box's events so that eventFilter can empty the box on the
    // user's own focus move.
    NameEdit->installEventFilter(this);
    lblSearch->setBuddy(NameEdit);
    lblDoubleClick = new QLabel(QStringLiteral("doubleclicking a row also goes to edit/view request."), panel);
    lblDoubleClick->setObjectName(QStringLiteral("lblDoubleClick"));

    m_model = new ProductRequestListModel(this);
    m_model->setObjectName(QStringLiteral("dsProductRequests"));
    m_model->setSourceModel(m_md.source(QStringLiteral("dbProductRequests")));
    ProductRequestView = new QTableView(panel);
    ProductRequestView->setObjectName(QStringLiteral("ProductRequestView"));
    ProductRequestView->setAccessibleName(QStringLiteral("Product requests"));
    ProductRequestView->setModel(m_model);
    ProductRequestView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ProductRequestView->setSelectionMode(QAbstractItemView::SingleSelection);
    ProductRequestView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ProductRequestView->verticalHeader()->hide();
    ProductRequestView->horizontalHeader()->setStretchLastSection(true);

    btnCreateRequest = button(QStringLiteral("Create new request"), panel, QStringLiteral("btnCreateRequest"));
    btnEditRequest = button(QStringLiteral("Edit/View request"), panel, QStringLiteral("btnEditRequest"));

    auto *search = new QHBoxLayout;
    search->addWidget(lblSearch);
    search->addWidget(NameEdit);
    search->addSpacing(16);
    search->addWidget(lblDoubleClick);
    search->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnCreateRequest);
    buttons->addWidget(btnEditRequest);
    buttons->addStretch(1);
    auto *column = new QVBoxLayout(panel);
    column->addLayout(search);
    column->addWidget(ProductRequestView, 1);
    column->addLayout(buttons);
    // Room for the Back button in the bottom right corner.
    column->addSpacing(48);

    // Every text change, including the clearing done by NameEditEnter or by the create button,
    // re-runs the filter at once.
    connect(NameEdit, &QLineEdit::textChanged, this, &TfrmProductRequests::NameEditPropertiesChange);
    connect(btnCreateRequest, &QPushButton::clicked, this, &TfrmProductRequests::btnCreateRequestClick);
    connect(btnEditRequest, &QPushButton::clicked, this, &TfrmProductRequests::btnEditRequestClick);
    connect(ProductRequestView, &QAbstractItemView::doubleClicked, this,
            &TfrmProductRequests::ProductRequestViewCellDblClick);
}

void TfrmProductRequests::Initialize()
{
    // All of Initialize's steps run inside guarded, so a throw stops every step after it,
    // including the theme and the filter.
    guarded([this] {
        data::Dataset *user = m_md.qryUsers;
        // When qryUsers is closed or has no row, the role and id keep their earlier values (empty
        // and 0 at first), and the filter is built with those.
        if (user->isOpen() && !user->isEmpty()) {
            m_role = user->value(QStringLiteral("function")).toString();
            m_userId = user->value(QStringLiteral("id")).toInt();
        }
        // Names only: read here rather than from a shared user list.
        QHash<int, QString> names;
        auto r = m_md.MyConnection->run(QStringLiteral("SELECT id, name FROM jos_users"));
        // A failed query throws before setUserNames, so the model keeps its previous names table.
        if (!r.ok)
            throw data::DataError(QString(), r.error);
        while (r.query.next())
            names.insert(r.query.value(0).toInt(), r.query.value(1).toString());
        // The names are handed to the model before applyFilter, so the first filtered list already
        // shows requester names.
        m_model->setUserNames(names);

        const ui::ThemeValues &theme = ui::currentTheme();
        ui::applyTheme(this, theme);
        // Only the family of the labels' current font is replaced; size and weight stay as the
        // theme left them.
        QFont shop = lblSearch->font();
        shop.setFamily(theme.ShopFont);
        lblSearch->setFont(shop);
        lblDoubleClick->setFont(shop);
        applyFilter();
    });
}

void TfrmProductRequests::applyFilter()
{
    // The filter depends on the search text and on the user's role and id, so it is rebuilt on
    // every call rather than kept.
    const ListFilter filter = requestListFilter(NameEdit->text(), m_role, m_userId);
    m_md.dbProductRequests->setFilter(filter.condition, filter.values);
    // The data set is opened only on the first call; later calls only set the filter on the
    // already open set.
    if (!m_md.dbProductRequests->isOpen())
        m_md.dbProductRequests->open();
    // Keeps a current row so the edit button has a target. An existing current index is left
    // alone.
    if (m_model->rowCount() > 0 && !ProductRequestView->currentIndex().isValid())
        ProductRequestView->setCurrentIndex(m_model->index(0, 0));
    // The columns exist once the list has been read.
    QHeaderView *header = ProductRequestView->horizontalHeader();
    // Does its work once: after the six columns exist, the name column stretches and the status
    // column fits its text. The Stretch check stops later searches from setting the modes again.
    if (header->count() == ProductRequestListModel::ColumnCount
        && header->sectionResizeMode(ProductRequestListModel::NameColumn) != QHeaderView::Stretch) {
        header->setSectionResizeMode(ProductRequestListModel::NameColumn, QHeaderView::Stretch);
        header->setSectionResizeMode(ProductRequestListModel::StatusColumn, QHeaderView::ResizeToContents);
    }
}

void TfrmProductRequests::NameEditPropertiesChange()
{
    guarded([this] { applyFilter(); });
}

void TfrmProductRequests::NameEditEnter()
{
    // Clearing emits textChanged, so the list is filtered again with an empty search.
    NameEdit->clear();
}

bool TfrmProductRequests::eventFilter(QObject *watched, QEvent *event)
{
    // Only the person's own move into the box empties it: a closed menu or
    // the window activated again leaves the search as it was.
    if (watched == NameEdit && event->type() == QEvent::FocusIn
        && ui::isOwnFocusMove(static_cast<QFocusEvent *>(event)->reason()))
        NameEditEnter();
    // The event is handed on to the base filter rather than consumed here, so the box still
    // receives its focus.
    return ui::TfrmQelFrame::eventFilter(watched, event);
}

int TfrmProductRequests::focusedRequestId() const
{
    // An empty list gives 0, which btnEditRequestClick treats as nothing to open.
    if (m_model->rowCount() == 0)
        return 0;
    QModelIndex current = ProductRequestView->currentIndex();
    // With no current row, the first row stands in.
    if (!current.isValid())
        current = m_model->index(0, 0);
    // Reads the id column of the current row through EditRole, giving the raw id rather than
    // display text. A value that is not a number gives 0.
    return m_model->index(current.row(), ProductRequestListModel::IdColumn).data(Qt::EditRole).toInt();
}

void TfrmProductRequests::btnCreateRequestClick()
{
    // openRequest hides this button while the opener runs, so a click arriving then returns here
    // without opening a second request.
    if (btnCreateRequest->isHidden())
        return;
    // Clearing the search re-runs the filter before the new request opens.
    NameEdit->clear();
    // Id 0 asks the opener for a new request.
    openRequest(0);
}

void TfrmProductRequests::btnEditRequestClick()
{
    if (btnEditRequest->isHidden())
        return;
    const int id = focusedRequestId();
    if (id == 0)
        return;
    openRequest(id);
}

void TfrmProductRequests::ProductRequestViewCellDblClick()
{
    // Goes through the edit button's path. A double-click therefore also needs the button shown,
    // and it uses the current row rather than the clicked index.
    btnEditRequestClick();
}

void TfrmProductRequests::openRequest(int requestId)
{
    // btnSluiten is hidden along with the two request buttons, so none of them can be used while
    // the opener runs. All three are shown again once the opener returns.
    const QList<QPushButton *> buttons = {btnEditRequest, btnCreateRequest, btnSluiten};
    for (QPushButton *b : buttons)
        b->hide();
    if (m_opener)
        m_opener(this, requestId);
    for (QPushButton *b : buttons)
        b->show();
    guarded([this] {
        // The dialog re-read the list; keep a row focused.
        if (m_model->rowCount() > 0 && !ProductRequestView->currentIndex().isValid())
            ProductRequestView->setCurrentIndex(m_model->index(0, 0));
    });
}

} // namespace requests
