/*
 * Builds the customer tab: a grid of one region's parameters, one row per column of
 * jos_qel_parameters, beside a grid of regions, both backed by the shared datasets in TMainData.
 * Focusing a region moves dbCountry's current row, then CustomerLogic::focusParameters moves
 * dbParameters to the row with the same ID, and the parameters model is detached when there is
 * none. Edits are posted when focus leaves either grid, watched through the application's
 * focusChanged signal, and again in the destructor. Picture rows are read and written as large
 * objects keyed by the shown id, and adding a customer goes through CustomerLogic before both
 * datasets are requeried.
 */
#include "catalogue/CustomerFrame.h"

#include "catalogue/CustomerModels.h"
#include "data/MainData.h"
#include "platform/Prompt.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/Dialogs.h"
#include "ui/common/ThemeRule.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace catalogue {

namespace {

const QString parametersTable = QStringLiteral("jos_qel_parameters");
const QString regionIdField = QStringLiteral("country_id");

// Walks up the parent chain, so an open cell editor or a grid's viewport counts as inside the
// grid; a null widget gives false.
bool isInside(const QWidget *widget, const QWidget *container)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w == container)
            return true;
    }
    return false;
}

} // namespace

// Delegates to the main constructor with the application's shared data::MainData(), which must
// outlive the frame because it is held by reference.
TfrmCustomer::TfrmCustomer(QWidget *parent)
    : TfrmCustomer(data::MainData(), parent)
{
}

TfrmCustomer::TfrmCustomer(data::TMainData &md, QWidget *parent)
    : ui::TfrmQelFrame(parent)
    , m_md(md)
    , m_logic(std::make_unique<CustomerLogic>(*md.MyConnection))
{
    setObjectName(QStringLiteral("frmCustomer"));
    resize(1273, 730);
    build();
}

TfrmCustomer::~TfrmCustomer()
{
    // Closing the tab keeps what was typed; the grids go without telling us.
    QObject::disconnect(m_focusWatch);
    // The focus watch is already disconnected at this point, so each post runs here exactly once,
    // parameters first and the region second.
    postParameters();
    postRegion();
}

void TfrmCustomer::build()
{
    lblHeading = new QLabel(QStringLiteral("Customer Details, Kesto Internal ONLY"), this);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    QFont f = lblHeading->font();
    f.setBold(true);
    f.setPixelSize(18);
    lblHeading->setFont(f);

    // The lambda captures a plain pointer to the shared data so the model can fetch a row's
    // picture columns by region id whenever it reloads.
    data::TMainData *md = &m_md;
    m_parameters = new ParametersModel(
        m_md.dbParameters,
        [md](int id) {
            return md->readLargeObjects(parametersTable, data::TMainData::parameterPictureColumns(), id);
        },
        this);
    CustomerDetails = new QTableView(this);
    CustomerDetails->setObjectName(QStringLiteral("CustomerDetails"));
    CustomerDetails->setModel(m_parameters);
    // Per column, so that the theme's grid delegate leaves the editors alone.
    CustomerDetails->setItemDelegateForColumn(0, new ParameterDelegate(m_md.dbParameters, CustomerDetails));
    CustomerDetails->setSelectionMode(QAbstractItemView::SingleSelection);
    CustomerDetails->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                     | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    CustomerDetails->horizontalHeader()->hide();
    CustomerDetails->horizontalHeader()->setStretchLastSection(true);
    CustomerDetails->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Sets the largest size at which a stored picture is drawn in its cell.
    CustomerDetails->setIconSize(QSize(600, 146));

    data::DatasetModel *countrySource = m_md.source(QStringLiteral("dbCountry"));
    guardModel(countrySource);
    // The grid shows a RegionGridModel over the dataset, so grid rows are mapped back to dataset
    // rows with mapToSource before the dataset is moved.
    m_regions = new RegionGridModel(countrySource, this);
    CountryGrid = new QTableView(this);
    CountryGrid->setObjectName(QStringLiteral("CountryGrid"));
    CountryGrid->setModel(m_regions);
    CountryGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    CountryGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    CountryGrid->verticalHeader()->hide();
    CountryGrid->horizontalHeader()->setStretchLastSection(true);
    CountryGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                 | QAbstractItemView::AnyKeyPressed);

    btnAddCustomer = new QPushButton(QStringLiteral("Add Customer"), this);
    btnAddCustomer->setObjectName(QStringLiteral("btnAddCustomer"));
    // Starts disabled; Initialize enables it only when customer administration was switched on
    // beforehand.
    btnAddCustomer->setEnabled(false);
    // No edition adds regions here.
    btnAddRegion = new QPushButton(QStringLiteral("Add Region"), this);
    btnAddRegion->setObjectName(QStringLiteral("btnAddRegion"));
    btnAddRegion->setEnabled(false);
    btnLoadPicture = new QPushButton(QStringLiteral("Load picture..."), this);
    btnLoadPicture->setObjectName(QStringLiteral("btnLoadPicture"));
    btnClearPicture = new QPushButton(QStringLiteral("Clear picture"), this);
    btnClearPicture->setObjectName(QStringLiteral("btnClearPicture"));

    auto *left = new QVBoxLayout;
    left->addWidget(CustomerDetails, 1);
    auto *pictureButtons = new QHBoxLayout;
    pictureButtons->addWidget(btnLoadPicture);
    pictureButtons->addWidget(btnClearPicture);
    pictureButtons->addStretch();
    left->addLayout(pictureButtons);

    auto *right = new QVBoxLayout;
    right->addWidget(CountryGrid, 1);
    auto *regionButtons = new QHBoxLayout;
    regionButtons->addWidget(btnAddCustomer);
    regionButtons->addWidget(btnAddRegion);
    regionButtons->addStretch();
    right->addLayout(regionButtons);

    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 40);  // the Back button sits below
    layout->addWidget(lblHeading);
    layout->addLayout(columns, 1);

    connect(btnAddCustomer, &QPushButton::clicked, this, &TfrmCustomer::btnAddCustomerClick);
    connect(btnLoadPicture, &QPushButton::clicked, this, &TfrmCustomer::btnLoadPictureClick);
    connect(btnClearPicture, &QPushButton::clicked, this, &TfrmCustomer::btnClearPictureClick);
    // A new current row in the region grid calls regionFocused, which moves both shared datasets.
    connect(CountryGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { regionFocused(current); });
    connect(CustomerDetails->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { updatePictureButtons(); });
    // Any data change, such as after setDetached or reloadPictures, re-evaluates whether the
    // focused row is a picture row.
    connect(m_parameters, &QAbstractItemModel::dataChanged, this, [this] { updatePictureButtons(); });
    // Leaving the parameters grid stores what was typed in it.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // Posts only when focus leaves the grid entirely: moving from a cell editor to its own
        // grid does nothing, while moving from that editor to btnLoadPicture posts.
        if (old && isInside(old, CustomerDetails) && !(now && isInside(now, CustomerDetails)))
            postParameters();
        // A region edited in place is stored when its grid is left as well.
        if (old && isInside(old, CountryGrid) && !(now && isInside(now, CountryGrid)))
            postRegion();
    });
    // With no current index yet, both picture buttons start disabled.
    updatePictureButtons();
}

void TfrmCustomer::Initialize()
{
    guarded([this] {
        ui::applyTheme(this, ui::currentTheme(), std::nullopt);
        // Each dataset is opened only when it is still closed.
        if (!m_md.dbParameters->isOpen())
            m_md.dbParameters->open();
        if (!m_md.dbCountry->isOpen())
            m_md.dbCountry->open();
        // columnOf turns each column name into its grid column, so the hidden columns follow the
        // model's layout rather than fixed positions.
        for (const QString &hidden : {QStringLiteral("country_email"), QStringLiteral("wardex_region"),
                                      QStringLiteral("external_stock")})
            CountryGrid->setColumnHidden(m_regions->columnOf(hidden), true);
        const int nameColumn = m_regions->columnOf(QStringLiteral("country_name"));
        // The name column gets its own delegate, given the dataset's width for country_name.
        CountryGrid->setItemDelegateForColumn(
            nameColumn, new RegionNameDelegate(m_md.dbCountry->columnWidth(QStringLiteral("country_name")), CountryGrid));

        m_parameters->reloadPictures();
        // recNo() >= 0 means the dataset has a current record; in customer administration the grid
        // follows dbCountry's current region, otherwise the region whose ID is in the current
        // parameters row.
        if (m_customerAdministration) {
            btnAddCustomer->setEnabled(true);
            // The focused customer's parameters.
            if (m_md.dbCountry->recNo() >= 0)
                focusRegion(m_md.dbCountry->value(regionIdField).toInt());
        } else if (m_md.dbParameters->recNo() >= 0) {
            // The grid starts on the region whose parameters are current.
            focusRegion(m_md.dbParameters->value(QStringLiteral("ID")).toInt());
        }
    });
}

// Scans rows in order and compares the id column's EditRole value; the first match becomes current
// on its name column, which fires currentRowChanged and so regionFocused. An id that is not listed
// returns false and changes nothing.
bool TfrmCustomer::focusRegion(int regionId)
{
    const int idColumn = m_regions->columnOf(regionIdField);
    for (int row = 0; row < m_regions->rowCount(); ++row) {
        const QModelIndex index = m_regions->index(row, idColumn);
        if (index.data(Qt::EditRole).toInt() == regionId) {
            CountryGrid->setCurrentIndex(m_regions->index(row, m_regions->columnOf(QStringLiteral("country_name"))));
            return true;
        }
    }
    return false;
}

void TfrmCustomer::regionFocused(const QModelIndex &current)
{
    // An invalid index, as when the grid loses its current row, leaves both datasets alone.
    if (!current.isValid())
        return;
    guarded([&] {
        const QModelIndex source = m_regions->mapToSource(current);
        data::Dataset *regions = m_md.dbCountry;
        // The dataset is moved only when its record differs from the focused row.
        if (source.row() != regions->recNo())
            m_md.source(QStringLiteral("dbCountry"))->setCurrentRow(source.row());
        if (regions->recNo() != source.row())
            return;  // the move failed and was reported
        // Read after the move, so the id belongs to the region now shown.
        const int id = regions->value(regionIdField).toInt();
        // The shared parameters row moves with the focus; a region without
        // parameters shows an empty grid and leaves the row where it was.
        m_parameters->setDetached(!CustomerLogic::focusParameters(*m_md.dbParameters, id));
    });
    // Runs even when the guarded block returned early, so the buttons always match the current
    // cell.
    updatePictureButtons();
}

// Posts in Edit or Insert state only; in any other state it does nothing, so the repeated calls
// from focus changes, adding a customer and the destructor do no extra work.
void TfrmCustomer::postParameters()
{
    guarded([this] {
        data::Dataset *parameters = m_md.dbParameters;
        if (parameters->state() == data::Dataset::State::Edit || parameters->state() == data::Dataset::State::Insert)
            parameters->post();
    });
}

// Only the Edit state is posted here, whereas the parameters also post an Insert.
void TfrmCustomer::postRegion()
{
    guarded([this] {
        data::Dataset *regions = m_md.dbCountry;
        if (regions->state() == data::Dataset::State::Edit)
            regions->post();
    });
}

void TfrmCustomer::btnAddCustomerClick()
{
    if (!m_customerAdministration)
        return;
    if (!ui::AskYesNo(this, addCustomerQuestion(), 1))
        return;
    // Pending parameter edits are posted before the new rows are written and both datasets are
    // requeried.
    postParameters();
    // On success result.value is the new region id; on failure its message is shown and nothing is
    // reloaded.
    const ActionResult result = m_logic->addCustomer();
    if (!result) {
        ui::ShowMessageDialog(this, result.message);
        return;
    }
    // After the requery, focusing the new id moves dbParameters onto the new parameters row
    // through regionFocused.
    guarded([&] {
        m_md.dbCountry->requery();
        m_md.dbParameters->requery();
        focusRegion(result.value);
    });
    platform::plainMessage(customerCreatedText());
}

// Empty when there is no current cell, when no parameters row is shown (id 0), or when the focused
// row is not a picture row; the same column both enables the buttons and names what is written.
QString TfrmCustomer::focusedPictureColumn() const
{
    const QModelIndex index = CustomerDetails->currentIndex();
    if (!index.isValid() || m_parameters->shownId() == 0)
        return QString();
    const ParameterRow &row = m_parameters->rowAt(index.row());
    return row.editor == ParameterEditor::Picture ? row.column : QString();
}

void TfrmCustomer::updatePictureButtons()
{
    const bool picture = !focusedPictureColumn().isEmpty();
    btnLoadPicture->setEnabled(picture);
    btnClearPicture->setEnabled(picture);
}

// Writes by the shown id, not by the dataset's current record; empty bytes clear the picture, and
// the reload makes the grid show the stored result.
void TfrmCustomer::writePicture(const QString &column, const QByteArray &bytes)
{
    const int id = m_parameters->shownId();
    if (column.isEmpty() || id == 0)
        return;
    guarded([&] {
        m_md.writeLargeObject(parametersTable, column, id, bytes);
        m_parameters->reloadPictures();
    });
}

// The column is taken before the file is read; the bytes are accepted only if QImage can decode
// them and are then stored as read, with true meaning they were handed to writePicture.
bool TfrmCustomer::loadPictureFile(const QString &path)
{
    const QString column = focusedPictureColumn();
    if (column.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ui::ShowMessageDialog(this, QStringLiteral("The file %1 could not be read.").arg(path));
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (QImage::fromData(bytes).isNull()) {
        ui::ShowMessageDialog(this, QStringLiteral("The file %1 is not a picture.").arg(path));
        return false;
    }
    writePicture(column, bytes);
    return true;
}

void TfrmCustomer::btnLoadPictureClick()
{
    if (focusedPictureColumn().isEmpty())
        return;
    // A cancelled dialog returns an empty path, which skips loading.
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Load picture"), QString(),
                                                      QStringLiteral("Pictures (*.jpg *.jpeg *.png *.bmp *.gif)"));
    if (!path.isEmpty())
        loadPictureFile(path);
}

void TfrmCustomer::btnClearPictureClick()
{
    // writePicture ignores an empty column, so clicking with no picture row focused writes
    // nothing.
    writePicture(focusedPictureColumn(), QByteArray());
}

} // namespace catalogue
