/*
 * Builds the columns of each stock view and a read-only table model over a dataset named after
 * that view. apply() turns a StockCondition into the view's statement through stockQuery(),
 * reopens the dataset inside a model reset and maps each column to its dataset field in m_fieldOf;
 * data() reads cells only through that map and gives sums back as plain numbers. sendAhead() and
 * sendPicturesAhead() hand the same reads to the server early, so the later apply() and
 * loadPictures() find the work under way. Thumbnails are kept per SKU in a bounded cache at the
 * current picture height, while pictureBatch() reads full pictures for printing without keeping
 * them.
 */
#include "reports/StockListModel.h"

#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Money.h"
#include "data/PictureCache.h"
#include "ui/common/FittedPicture.h"
#include "ui/common/XlsxExport.h"

#include <limits>
#include <vector>

namespace reports {

namespace {

// A text column, shown when the tab opens; the field name is Latin-1 and the caption may hold any
// UTF-8.
StockColumn text(const char *field, const char *caption) { return {QString::fromLatin1(field), QString::fromUtf8(caption)}; }
// A right-aligned whole-number column; hidden only marks it as hidden when the tab opens, and it
// is still read and exported.
StockColumn whole(const QString &field, const QString &caption, bool hidden = false)
{
    return {field, caption, StockCell::Whole, hidden};
}
// The picture column has no dataset field: apply() maps it to -1, so its cells have no display
// value, only a decoration.
StockColumn picture() { return {QStringLiteral("picture"), QStringLiteral("Picture"), StockCell::Picture}; }

// QCache cost limit for the thumbnails; each insert costs 1, so at most 3000 SKUs keep a picture
// and the least recently used ones are dropped.
constexpr int ThumbsKept = 3000;

} // namespace

// The column order here is the grid's order; the region columns come from the region lists, so
// their number depends on those lists.
QList<StockColumn> stockColumns(StockViewKind view)
{
    QList<StockColumn> c;
    switch (view) {
    case StockViewKind::Plain:
        c = {text("product_sku", "SKU"), picture(), text("name", "Product Name"),
             whole(QStringLiteral("avstock"), QStringLiteral("AV Stock"), true),
             whole(QStringLiteral("resstock"), QStringLiteral("RES Stock"), true),
             whole(QStringLiteral("stock"), QStringLiteral("Stock")),
             {QStringLiteral("total"), QStringLiteral("Value"), StockCell::Money}};
        break;
    case StockViewKind::Extended:
        c = {text("product_sku", "SKU"), picture(), text("product_name", "Description"),
             {QStringLiteral("total"), QStringLiteral("Value"), StockCell::Money},
             whole(QStringLiteral("actual_stock"), QStringLiteral("Total stock")),
             whole(QStringLiteral("avstock"), QStringLiteral("AV Stock")),
             whole(QStringLiteral("resstock"), QStringLiteral("RES Stock"))};
        // One column per extended region, placed between RES Stock and Minimum Stock.
        for (const RegionColumn &r : extendedRegionColumns())
            c << whole(r.field, r.caption);
        c << whole(QStringLiteral("minimum_stock"), QStringLiteral("Minimum Stock"))
          << whole(QStringLiteral("active"), QStringLiteral("active"), true);
        break;
    case StockViewKind::Ovrel:
        c = {text("product_sku", "SKU"), picture(), text("product_name", "Name")};
        // In the Ovrel view the region and stock columns all start hidden; only SKU, picture, name
        // and price show.
        for (const RegionColumn &r : ovrelRegionColumns())
            c << whole(r.field, r.caption, true);
        c << whole(QStringLiteral("actual_stock"), QStringLiteral("Actual Stock"), true)
          << whole(QStringLiteral("minimum_stock"), QStringLiteral("Minimum Stock"), true)
          << StockColumn{QStringLiteral("price"), QStringLiteral("UnitPrice"), StockCell::Money};
        break;
    }
    return c;
}

// The picture cache may be null; picture reads then do nothing, because picturesWanted() returns
// nothing.
StockListModel::StockListModel(StockViewKind view, data::Connection &connection, data::PictureCache *pictures,
                               QObject *parent)
    : QAbstractTableModel(parent)
    , m_view(view)
    , m_columns(stockColumns(view))
    , m_connection(connection)
    , m_pictures(pictures)
    , m_thumbs(ThumbsKept)
{
    // The dataset name follows the view, so each view reads its own stored statement.
    const QString name = view == StockViewKind::Plain      ? QStringLiteral("dbStockList")
                         : view == StockViewKind::Extended ? QStringLiteral("dbExtendedStockList")
                                                       : QStringLiteral("dbOvrelStockList");
    m_dataset = std::make_unique<data::Dataset>(&m_connection, name);
    m_dataset->setReadOnly(true);
    // Until a read succeeds every column maps to no field, so data() returns empty values.
    m_fieldOf.fill(-1, m_columns.size());
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns.at(c).cell == StockCell::Picture)
            m_pictureColumn = c;
}

StockListModel::~StockListModel() = default;

// Returns the first column whose field matches without regard to letter case, e.g. "Product_SKU"
// finds column 0.
int StockListModel::columnOf(const QString &field) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns.at(c).field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

bool StockListModel::apply(const StockCondition &condition)
{
    // Skips the read only when the same condition is applied and the dataset is still open; after
    // a failed open the condition is cleared, so the same condition is read again.
    if (m_condition && *m_condition == condition && m_dataset->isOpen())
        return false;
    const StockQuery query = stockQuery(m_view, condition);
    // The reset starts before the dataset closes, so no view reads a row while the statement is
    // swapped.
    beginResetModel();
    // Cleared first so that a failed open leaves no applied condition behind.
    m_condition.reset();
    m_dataset->close();
    m_dataset->setSql(query.sql);
    for (auto it = query.values.cbegin(); it != query.values.cend(); ++it)
        m_dataset->setParam(it.key(), it.value());
    try {
        m_dataset->open();
    } catch (...) {
        // On failure every column drops its field and the reset still ends, so views see no cells
        // before the error reaches the caller.
        m_fieldOf.fill(-1, m_columns.size());
        endResetModel();
        throw;
    }
    m_condition = condition;
    // Field indexes are looked up once per read, because each statement may order its fields
    // differently.
    for (int c = 0; c < m_columns.size(); ++c)
        m_fieldOf[c] = m_columns.at(c).cell == StockCell::Picture ? -1 : m_dataset->fieldIndex(m_columns.at(c).field);
    endResetModel();
    return true;
}

void StockListModel::sendAhead(const StockCondition &condition)
{
    // Same test as apply(), so nothing is sent for a read apply() would skip.
    if (m_condition && *m_condition == condition && m_dataset->isOpen())
        return;
    const StockQuery query = stockQuery(m_view, condition);
    m_connection.sendAhead(query.sql, query.values);
}

QString StockListModel::sku(int row) const
{
    // The SKU field is looked up by name on each call; a closed dataset or a row out of range
    // gives an empty string.
    return m_dataset->isOpen() && row >= 0 && row < m_dataset->rowCount()
               ? m_dataset->value(row, m_dataset->fieldIndex(QStringLiteral("product_sku"))).toString()
               : QString();
}

int StockListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_dataset->isOpen() ? 0 : m_dataset->rowCount();
}

int StockListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

// Rounds to the nearest whole number and turns group separators back on, e.g. 1234.5 gives "1,235"
// in an English locale.
QString StockListModel::wholeText(double value, const QLocale &locale)
{
    QLocale l = locale;
    l.setNumberOptions(QLocale::DefaultNumberOptions);
    return l.toString(qlonglong(qRound64(value)));
}

QString StockListModel::moneyText(double value, const QLocale &locale)
{
    return data::moneyText(value, 2, locale);
}

QString StockListModel::displayText(const QModelIndex &index) const
{
    // Formats the DisplayRole value by column kind; a null value and the picture column give empty
    // text.
    if (!index.isValid())
        return {};
    const QVariant v = data(index, Qt::DisplayRole);
    if (!v.isValid() || v.isNull())
        return {};
    switch (m_columns.at(index.column()).cell) {
    case StockCell::Whole:
        return wholeText(v.toDouble());
    case StockCell::Money:
        return moneyText(v.toDouble());
    case StockCell::Picture:
        return {};
    case StockCell::Text:
        break;
    }
    return v.toString();
}

QVariant StockListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const StockColumn &column = m_columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        // -1 covers the picture column and any read not yet made.
        const int field = m_fieldOf.at(index.column());
        if (field < 0)
            return {};
        const QVariant v = m_dataset->value(index.row(), field);
        if (v.isNull() || column.cell == StockCell::Text)
            return v;
        // Sums come back as decimals; the grid and the workbook want numbers.
        return column.cell == StockCell::Whole ? QVariant(qlonglong(qRound64(v.toDouble()))) : QVariant(v.toDouble());
    }
    case Qt::DecorationRole: {
        if (column.cell != StockCell::Picture)
            return {};
        // Thumbnails are found by the row's SKU; a row not loaded yet, or one whose SKU has no
        // picture, shows no decoration.
        if (const QImage *thumb = m_thumbs.object(sku(index.row())); thumb && !thumb->isNull())
            return *thumb;
        return {};
    }
    case Qt::TextAlignmentRole:
        if (column.cell == StockCell::Whole || column.cell == StockCell::Money)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    // The number format the workbook export gives to each cell, matching how the grid rounds it.
    case ui::XlsxNumberFormatRole:
        if (column.cell == StockCell::Whole)
            return QStringLiteral("#,##0");
        if (column.cell == StockCell::Money)
            return data::moneyNumberFormat(2);
        return {};
    default:
        return {};
    }
}

QVariant StockListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal sections in range get a caption; all else goes to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns.at(section).caption;
    return {};
}

Qt::ItemFlags StockListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;  // read-only
}

double StockListModel::sum(int column) const
{
    double total = 0;
    // A column out of range or without a field sums to 0; null values count as 0.
    const int field = column >= 0 ? m_fieldOf.value(column, -1) : -1;
    if (field < 0)
        return 0;
    for (int r = 0; r < rowCount(); ++r)
        total += m_dataset->value(r, field).toDouble();
    return total;
}

QString StockListModel::footerText(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    const QString field = m_columns.at(column).field;
    // Footers exist only in the plain and extended views. Fields are compared with exact case
    // here, unlike columnOf(). In the plain view the SKU footer counts rows; in the extended view
    // the actual_stock footer is that column's sum.
    if (m_view == StockViewKind::Plain) {
        if (field == QLatin1String("total"))
            return QStringLiteral("Total Value: ") + moneyText(sum(column));
        if (field == QLatin1String("product_sku"))
            return QStringLiteral("# of products: ") + wholeText(rowCount());
    } else if (m_view == StockViewKind::Extended) {
        if (field == QLatin1String("total"))
            return QStringLiteral("Stock Value: ") + moneyText(sum(column));
        if (field == QLatin1String("actual_stock"))
            return QStringLiteral("# of products: ") + wholeText(sum(column));
    }
    return {};
}

void StockListModel::setPictureHeight(int pixels)
{
    // Thumbnails are fitted to a height, so a new height drops them all and the next
    // loadPictures() reads them again.
    if (pixels == m_pictureHeight)
        return;
    m_pictureHeight = pixels;
    m_thumbs.clear();
}

QStringList StockListModel::picturesWanted(int first, int last) const
{
    QStringList wanted;
    // Nothing is wanted without a picture cache, a picture column or rows.
    if (!m_pictures || m_pictureColumn < 0 || rowCount() == 0)
        return wanted;
    // The range is clamped to the rows, e.g. first -5 and last 100 with 40 rows give rows 0 to 39;
    // only SKUs not yet cached are listed.
    first = std::max(first, 0);
    last = std::min(last, rowCount() - 1);
    for (int r = first; r <= last; ++r) {
        const QString s = sku(r);
        if (!m_thumbs.contains(s))
            wanted << s;
    }
    return wanted;
}

void StockListModel::sendPicturesAhead(int first, int last)
{
    const QStringList wanted = picturesWanted(first, last);
    if (!wanted.isEmpty())
        m_pictures->sendAhead(wanted);
}

void StockListModel::loadPictures(int first, int last)
{
    const QStringList wanted = picturesWanted(first, last);
    if (wanted.isEmpty())
        return;
    // Clamped again so the dataChanged range below covers only existing rows.
    first = std::max(first, 0);
    last = std::min(last, rowCount() - 1);
    // A SKU missing from the reply reads as empty bytes and decodes to a null image.
    const QHash<QString, QByteArray> read = m_pictures->fetchMany(wanted);
    // Decoded side by side off the window's thread, which waits for them.
    std::vector<QByteArray> bytes;
    bytes.reserve(size_t(wanted.size()));
    for (const QString &s : std::as_const(wanted))
        bytes.push_back(read.value(s));
    // Sized ahead so each decoded picture lands at the index of its SKU.
    std::vector<QImage> images(bytes.size());
    const int height = m_pictureHeight;
    ui::decodeSideBySide(bytes, images, [height](const QByteArray &picture) {
        // The width is unbounded, so only the height limits the fitted picture.
        return ui::fittedPicture(picture, QSize(std::numeric_limits<int>::max(), height), ui::PictureFit::ShrinkOnly);
    });
    for (qsizetype i = 0; i < wanted.size(); ++i)  // a null picture remembers that there is none
        m_thumbs.insert(wanted.at(i), new QImage(images[size_t(i)]));
    // Only the decoration of the picture column changes, so views redraw the pictures without
    // rereading text.
    emit dataChanged(index(first, m_pictureColumn), index(last, m_pictureColumn), {Qt::DecorationRole});
}

bool StockListModel::picturesHeld(int first, int last) const
{
    // An empty range counts as held; the loop stops at the last row.
    for (int r = std::max(first, 0); r <= last && r < rowCount(); ++r)
        if (!m_thumbs.contains(sku(r)))
            return false;
    return true;
}

// Reads pictures at full size for printing, neither fitted nor cached; a SKU without a picture
// gives a null image, and no picture cache gives an empty list.
QList<QImage> StockListModel::pictureBatch(int first, int count) const
{
    QList<QImage> batch;
    if (!m_pictures)
        return batch;
    QStringList skus;
    for (int r = first; r < first + count && r < rowCount(); ++r)
        skus << sku(r);
    const QHash<QString, QByteArray> read = m_pictures->fetchMany(skus);
    for (const QString &s : std::as_const(skus))
        batch << QImage::fromData(read.value(s));
    return batch;
}

} // namespace reports
