/*
 * Three read-only Qt table models for the products tab. ProductListModel copies nothing: it reads
 * a Dataset's rows on demand and relays the dataset's reset, insert, remove and change signals as
 * model signals, so views follow each re-read. PublishedStatusModel keeps its own copy of the
 * StatusRow list, and ProductDetailsModel keeps a list of caption rows that is rebuilt when
 * captions or price visibility change, mapped onto column values keyed in lower case. Both repaint
 * only the cells whose shown text changes when the layout stays the same. Every model's flags give
 * only enabled and selectable, and none of them has setData.
 */
#include "catalogue/ProductsModels.h"

#include "data/Dataset.h"
#include "data/Money.h"

#include <QFont>
#include <QLocale>

#include <utility>

namespace catalogue {

namespace {

// Column names of the list dataset; the details model also uses them as row fields, and valueText
// matches priceField by exact case.
const QString skuField = QStringLiteral("product_sku");
const QString nameField = QStringLiteral("product_name");
const QString activeField = QStringLiteral("active");
const QString priceField = QStringLiteral("product_price");

} // namespace

// --- ProductListModel --------------------------------------------------------

ProductListModel::ProductListModel(QObject *parent) : QAbstractTableModel(parent)
{
}

void ProductListModel::setDataset(data::Dataset *dataset)
{
    // Rebinding the same dataset would reset the views for nothing, so it returns early.
    if (dataset == m_dataset)
        return;
    beginResetModel();
    // The old dataset's links go first, so its later signals cannot open begin/end pairs on this
    // model.
    for (const auto &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_dataset = dataset;
    if (dataset) {
        // Each "about to" signal must be followed by its closing signal, or the begin/end calls on
        // the model become unbalanced.
        m_links << connect(dataset, &data::Dataset::aboutToReset, this, [this] { beginResetModel(); });
        m_links << connect(dataset, &data::Dataset::reset, this, [this] { endResetModel(); });
        m_links << connect(dataset, &data::Dataset::aboutToInsertRow, this,
                           [this](int row) { beginInsertRows(QModelIndex(), row, row); });
        m_links << connect(dataset, &data::Dataset::rowInserted, this, [this] { endInsertRows(); });
        m_links << connect(dataset, &data::Dataset::aboutToRemoveRow, this,
                           [this](int row) { beginRemoveRows(QModelIndex(), row, row); });
        m_links << connect(dataset, &data::Dataset::rowRemoved, this, [this] { endRemoveRows(); });
        m_links << connect(dataset, &data::Dataset::rowChanged, this, [this](int row) {
            // A changed row repaints all three columns, the InActive check box included.
            emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
        });
    }
    endResetModel();
}

bool ProductListModel::hasRows() const
{
    // A null or closed dataset counts as empty. Because m_dataset is a QPointer, a deleted dataset
    // also reads as null here.
    return m_dataset && m_dataset->isOpen();
}

QVariant ProductListModel::field(int row, const QString &name) const
{
    // Out-of-range rows and unknown column names give a null QVariant, so skuAt gives an empty
    // string for them.
    if (!hasRows() || row < 0 || row >= m_dataset->rowCount())
        return {};
    const int column = m_dataset->fieldIndex(name);
    return column < 0 ? QVariant() : m_dataset->value(row, column);
}

QString ProductListModel::skuAt(int row) const
{
    return field(row, skuField).toString();
}

bool ProductListModel::activeAt(int row) const
{
    const QVariant active = field(row, activeField);
    // A null `active` counts as active, and so does any non-zero value. A list without the column
    // therefore shows every SKU as active.
    return active.isNull() || active.toInt() != 0;
}

int ProductListModel::rowOf(const QString &sku) const
{
    // An empty SKU never matches. With duplicate SKUs, the first row wins.
    if (!hasRows() || sku.isEmpty())
        return -1;
    const int column = m_dataset->fieldIndex(skuField);
    for (int row = 0; row < m_dataset->rowCount(); ++row) {
        if (m_dataset->value(row, column).toString() == sku)
            return row;
    }
    return -1;
}

int ProductListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !hasRows() ? 0 : m_dataset->rowCount();
}

int ProductListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ProductListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    switch (index.column()) {
    case SkuColumn:
        return role == Qt::DisplayRole ? field(index.row(), skuField) : QVariant();
    case NameColumn:
        return role == Qt::DisplayRole || role == Qt::ToolTipRole ? field(index.row(), nameField) : QVariant();
    case InactiveColumn:
        // The InActive column has only a check box and no text. It is checked when the row is not
        // active, the inverse of activeAt.
        if (role == Qt::CheckStateRole)
            return activeAt(index.row()) ? Qt::Unchecked : Qt::Checked;
        return {};
    }
    return {};
}

QVariant ProductListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles fall to the base class, which numbers the rows.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case SkuColumn:
        return QStringLiteral("SKU");
    case NameColumn:
        return QStringLiteral("Product name");
    case InactiveColumn:
        return QStringLiteral("InActive");
    }
    return {};
}

Qt::ItemFlags ProductListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// --- PublishedStatusModel ------------------------------------------------------

PublishedStatusModel::PublishedStatusModel(QObject *parent) : QAbstractTableModel(parent)
{
}

void PublishedStatusModel::setRows(const QList<StatusRow> &rows)
{
    // Regions are compared by position. A different count or order resets the whole grid, because
    // the row layout itself changed.
    bool sameRegions = rows.size() == m_rows.size();
    for (int i = 0; sameRegions && i < rows.size(); ++i)
        sameRegions = rows.at(i).countryId == m_rows.at(i).countryId;
    if (!sameRegions) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    // Only the cells that show something else repaint: following the
    // cursor changes a few numbers, not the whole grid.
    const QList<StatusRow> before = std::exchange(m_rows, rows);
    // Example: three regions before and after, with only row 1's stock going from 5 to 7. This
    // emits a single dataChanged for (1, StockColumn).
    for (int r = 0; r < m_rows.size(); ++r) {
        for (int c = 0; c < ColumnCount; ++c) {
            if (shown(before.at(r), c) != shown(m_rows.at(r), c))
                emit dataChanged(index(r, c), index(r, c));
        }
    }
}

// Published is given as a bool so that a change of the flag counts as a change. data() shows it as
// a check state instead.
QVariant PublishedStatusModel::shown(const StatusRow &r, int column)
{
    switch (column) {
    case PublishedColumn:
        return r.published;
    case RegionColumn:
        return r.countryName;
    case StockColumn:
        return r.stock;
    case CreatedColumn:
        return r.createdText();
    case ReservedColumn:
        return r.reserved;
    case TotalStockColumn:
        return r.totalStock;
    }
    return {};
}

// Returns -1 when the region is not among the shown rows.
int PublishedStatusModel::rowOfRegion(int countryId) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).countryId == countryId)
            return i;
    }
    return -1;
}

int PublishedStatusModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PublishedStatusModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PublishedStatusModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const StatusRow &r = m_rows.at(index.row());
    // The Published column gives only a check state: no text, alignment or tool tip.
    if (index.column() == PublishedColumn)
        return role == Qt::CheckStateRole ? QVariant(r.published ? Qt::Checked : Qt::Unchecked) : QVariant();
    // The number columns are right-aligned. Region and Created keep the default alignment.
    if (role == Qt::TextAlignmentRole && index.column() != RegionColumn && index.column() != CreatedColumn)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // A long name is cut in the grid; the tool tip holds it whole.
    if (role == Qt::ToolTipRole && index.column() == RegionColumn)
        return r.countryName;
    if (role != Qt::DisplayRole)
        return {};
    return shown(r, index.column());
}

QVariant PublishedStatusModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case PublishedColumn:
        return QStringLiteral("Published");
    case RegionColumn:
        return QStringLiteral("Region");
    case StockColumn:
        return QStringLiteral("AV Stock");
    case CreatedColumn:
        return QStringLiteral("Created");
    case ReservedColumn:
        return QStringLiteral("RES Stock");
    case TotalStockColumn:
        return QStringLiteral("Total Stock");
    }
    return {};
}

Qt::ItemFlags PublishedStatusModel::flags(const QModelIndex &index) const
{
    // Display only: a click on "Published" is a question, never a change.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// --- ProductDetailsModel -------------------------------------------------------

ProductDetailsModel::ProductDetailsModel(QObject *parent) : QAbstractTableModel(parent)
{
    // Starts with no free or admin captions and with the price row shown, so the fixed rows exist
    // before any setter is called.
    rebuild();
}

// Each setter resets the model, since the number of rows can change.
void ProductDetailsModel::setFieldCaptions(const QStringList &freeCaptions, const QStringList &adminCaptions)
{
    m_free = freeCaptions;
    m_admin = adminCaptions;
    rebuild();
}

void ProductDetailsModel::setPriceShown(bool shown)
{
    m_priceShown = shown;
    rebuild();
}

// The texts are taken before the values are replaced, so each row's old and new text can be
// compared. The row list stays fixed here, so no reset is needed.
void ProductDetailsModel::setValues(const QHash<QString, QVariant> &values)
{
    QStringList before;
    before.reserve(m_rows.size());
    for (const Row &row : std::as_const(m_rows))
        before << valueText(row);
    m_values.clear();
    // Keys are lower-cased, and valueText lowers the row's field names too. The lookup therefore
    // ignores the case of the dataset's column names.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        m_values.insert(it.key().toLower(), it.value());
    // Only the values that read otherwise repaint.
    for (int r = 0; r < m_rows.size(); ++r) {
        if (valueText(m_rows.at(r)) != before.at(r))
            emit dataChanged(index(r, ValueColumn), index(r, ValueColumn));
    }
}

void ProductDetailsModel::rebuild()
{
    beginResetModel();
    m_rows.clear();
    // The category row has no fields, so it shows no value and is drawn bold.
    m_rows.append({{}, QStringLiteral("Product details"), {}});
    m_rows.append({{skuField}, QStringLiteral("Product SKU"), {}});
    m_rows.append({{nameField}, QStringLiteral("Product name"), {}});
    if (m_priceShown)
        m_rows.append({{priceField}, QStringLiteral("Price"), {}});
    m_rows.append({{QStringLiteral("packaging_unit")}, QStringLiteral("Packaging Unit"),
                   QStringLiteral("This means this propduct can only be ordered in multiples of this quantity")});
    m_rows.append({{QStringLiteral("hs_code")}, QStringLiteral("HS Code"), {}});
    // One row shows three fields joined by " x ". For example, 10, 5 and 2 give "10 x 5 x 2"; a
    // missing field leaves an empty part, as in "10 x  x 2".
    m_rows.append({{QStringLiteral("product_length"), QStringLiteral("product_width"), QStringLiteral("product_height")},
                   QStringLiteral("Length / Width / Height"), {}});
    m_rows.append({{QStringLiteral("product_lwh_uom")}, QStringLiteral("LxWxH UOM"),
                   QStringLiteral("Example : Inches, Centimeters")});
    m_rows.append({{QStringLiteral("product_weight")}, QStringLiteral("Weight"), {}});
    m_rows.append({{QStringLiteral("product_weight_uom")}, QStringLiteral("Weight UOM"),
                   QStringLiteral("Example : Pounds, Kilos")});
    m_rows.append({{QStringLiteral("product_unit")}, QStringLiteral("Product Unit"),
                   QStringLiteral("Example : Piece, STK, Box")});
    m_rows.append({{QStringLiteral("ean")}, QStringLiteral("EAN Code"), QStringLiteral("Barcode")});
    // A caption of blanks only leaves its row out; a shown row keeps it as typed.
    for (int n = 0; n < m_free.size() && n < 8; ++n) {
        if (!m_free.at(n).trimmed().isEmpty())
            m_rows.append({{QStringLiteral("Vrijveld%1").arg(n + 1)}, m_free.at(n), {}});
    }
    for (int n = 0; n < m_admin.size() && n < 5; ++n) {
        if (!m_admin.at(n).trimmed().isEmpty())
            m_rows.append({{QStringLiteral("AdminVeld%1").arg(n + 1)}, m_admin.at(n), {}});
    }
    // Minimum stock is always the last row, after any free and admin rows.
    m_rows.append({{QStringLiteral("minimum_stock")}, QStringLiteral("Minimum stock"), {}});
    endResetModel();
}

QString ProductDetailsModel::priceText(double value)
{
    return data::moneyText(value);
}

QString ProductDetailsModel::valueText(const Row &row) const
{
    // With no values set, every row shows empty text, so an unselected SKU leaves the value column
    // blank.
    if (row.fields.isEmpty() || m_values.isEmpty())
        return {};
    if (row.fields.size() > 1) {
        QStringList parts;
        for (const QString &f : row.fields)
            parts << m_values.value(f.toLower()).toString();
        return parts.join(QStringLiteral(" x "));
    }
    const QVariant value = m_values.value(row.fields.first().toLower());
    // A null price shows as empty rather than as a formatted zero.
    if (row.fields.first() == priceField)
        return value.isNull() ? QString() : priceText(value.toDouble());
    return value.toString();
}

QString ProductDetailsModel::captionOf(const QString &field) const
{
    // Field names are matched by exact case here, unlike the value lookup. When a row is not
    // shown, as with a hidden price or a blank caption, the result is empty.
    for (const Row &row : m_rows) {
        if (row.fields.contains(field))
            return row.caption;
    }
    return {};
}

// Returns the same text the grid shows for that row. For a length, width or height field, that is
// the whole joined "L x W x H" text.
QString ProductDetailsModel::textOf(const QString &field) const
{
    for (const Row &row : m_rows) {
        if (row.fields.contains(field))
            return valueText(row);
    }
    return {};
}

int ProductDetailsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ProductDetailsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant ProductDetailsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == CaptionColumn ? row.caption : valueText(row);
    case Qt::ToolTipRole:
        // The hint becomes the tool tip in both columns, and only for rows that have one.
        return row.hint.isEmpty() ? QVariant() : QVariant(row.hint);
    case Qt::FontRole:
        if (row.fields.isEmpty()) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    }
    return {};
}

QVariant ProductDetailsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // No captions of its own: the base class numbers the sections.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ProductDetailsModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace catalogue
