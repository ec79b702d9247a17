// Writes the SQL of a demonstration tenant for the edition ovrelshop: a
// believable client firm with regions, parameters, catalogue, pictures,
// users of every role, addresses, orders in every status, requests and logs.
// Sizes are options so that large tenants come from the same code; the
// output depends only on the options (the seed included).

#include "data/LocalTime.h"
#include "data/RegionIdList.h"
#include "data/SaltedPassword.h"

#include <QBuffer>
#include <QColor>
#include <QCommandLineParser>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPair>
#include <QRandomGenerator>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// SQL literals and batched inserts

QString t(const QString &text)
{
    // Wraps text as a single-quoted SQL literal. Quotes are doubled, and backslash, CR, LF and NUL
    // become backslash escapes. The sql_mode that run() sets leaves backslash escapes switched on,
    // so the server reads those escapes back as the original characters. Example: it's becomes
    // 'it''s', and a line break inside a comment becomes the two characters \n between the quotes.
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\'': out += QLatin1String("''"); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case 0: out += QLatin1String("\\0"); break;
        default: out += c;
        }
    }
    out += QLatin1Char('\'');
    return out;
}

// The number helpers write bare, unquoted values, so they belong only in numeric columns. money
// rounds to two decimals and dec to four: 3.14159 becomes 3.14 and 3.1416.
QString n(qint64 value) { return QString::number(value); }
QString money(double value) { return QString::number(value, 'f', 2); }
QString dec(double value) { return QString::number(value, 'f', 4); }
QString nul() { return QStringLiteral("NULL"); }
// Bytes go out as a hexadecimal literal, so the bytes 0x01 0xab give X'01ab'. An empty array
// becomes NULL instead of an empty literal, which is how rows without a picture or PDF get their
// empty columns.
QString blob(const QByteArray &bytes)
{
    return bytes.isEmpty() ? nul()
                           : QStringLiteral("X'") + QString::fromLatin1(bytes.toHex()) + QLatin1Char('\'');
}
// Both day and wall format the stored date and time without converting zones. The UTC moments that
// daysAgo builds therefore keep their clock values in the DATE and DATETIME texts.
QString day(const QDate &date) { return t(date.toString(QStringLiteral("yyyy-MM-dd"))); }
QString wall(const QDateTime &moment) { return t(moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))); }

/// Local Unix time of a wall-clock moment, as the tenant tables keep it.
qint64 stamp(const QDateTime &wallClock)
{
    // Rebuilds the moment from its bare date and time with Qt::LocalTime, which drops the UTC spec
    // that daysAgo attaches. The clock reading stays as generated, and only the zone it is read in
    // changes before data::localUnixTime turns it into seconds.
    return data::localUnixTime(QDateTime(wallClock.date(), wallClock.time(), Qt::LocalTime));
}

/// Collects rows of one table and writes them as multi-row INSERTs, so a
/// large tenant loads in few statements.
class Inserts
{
public:
    // Column names are backquoted once here and reused in every statement of the table. Tables
    // whose rows carry large blobs pass a small rowsPerStatement so that no single statement grows
    // too long.
    Inserts(QTextStream &out, QString table, const QStringList &columns, int rowsPerStatement = 250)
        : m_out(out), m_table(std::move(table)), m_limit(rowsPerStatement)
    {
        QStringList quoted;
        for (const QString &c : columns)
            quoted << QLatin1Char('`') + c + QLatin1Char('`');
        m_columns = quoted.join(QLatin1Char(','));
        m_width = columns.size();
    }
    // Destruction writes any rows still pending, so leaving the scope completes the table. Callers
    // that need one table's rows in the file before the next table's rows flush explicitly or
    // close a block first.
    ~Inserts() { flush(); }
    Inserts(const Inserts &) = delete;
    Inserts &operator=(const Inserts &) = delete;

    // Each value must already be an SQL literal made by t, n, money, dec, blob or nul. The count
    // is checked against the columns, and a mismatch, such as four values for a three-column
    // table, aborts the run through qFatal.
    void row(const QStringList &values)
    {
        if (values.size() != m_width)
            qFatal("%s: %lld values for %d columns", qPrintable(m_table),
                   static_cast<long long>(values.size()), m_width);
        // Rows collect as text and are written as soon as the limit is reached. With 250 rows per
        // statement, 600 rows give statements of 250, 250 and 100, and the last one waits for
        // flush or destruction.
        m_rows << QLatin1Char('(') + values.join(QLatin1Char(',')) + QLatin1Char(')');
        if (m_rows.size() >= m_limit)
            flush();
    }

    void flush()
    {
        // An empty buffer writes nothing, so a second flush or a table that received no rows adds
        // no empty INSERT.
        if (m_rows.isEmpty())
            return;
        m_out << "INSERT INTO `" << m_table << "` (" << m_columns << ") VALUES\n"
              << m_rows.join(QStringLiteral(",\n")) << ";\n";
        m_rows.clear();
    }

private:
    QTextStream &m_out;
    QString m_table;
    QString m_columns;
    QStringList m_rows;
    int m_width = 0;
    int m_limit;
};

// ---------------------------------------------------------------------------
// Random numbers: one stream per part of the tenant, so that a larger order
// count leaves the catalogue as it was.

class Rng
{
public:
    // The generator is seeded from the pair (seed, stream), so each part of the tenant gets a
    // sequence of its own. Drawing more values in one stream never shifts the values drawn in
    // another.
    Rng(quint32 seed, quint32 stream)
    {
        const quint32 words[2] = {seed, stream};
        m_gen = QRandomGenerator(words, 2);
    }
    // Both ends are inclusive: between(1, 6) asks bounded(6) for 0..5 and adds 1. between(0, 0)
    // still consumes one value, which keeps later draws of the stream in place.
    int between(int lo, int hi) { return lo + static_cast<int>(m_gen.bounded(quint32(hi - lo + 1))); }
    // The draw is a value from 0..99, and chance(30) is true when it falls below 30. chance(0) is
    // never true and chance(100) is always true, but both still consume a value.
    bool chance(int percent) { return int(m_gen.bounded(100u)) < percent; }
    double real(double lo, double hi) { return lo + m_gen.generateDouble() * (hi - lo); }
    // pick returns a reference into the list, so the list must outlive every use of the result.
    // Callers that keep the result store a copy.
    template <typename T> const T &pick(const QList<T> &list) { return list.at(between(0, int(list.size()) - 1)); }
    // Each character costs one draw from sixteen digits, so hex(16) consumes sixteen values of the
    // stream.
    QString hex(int chars)
    {
        static const char digits[] = "0123456789abcdef";
        QString s;
        s.reserve(chars);
        for (int i = 0; i < chars; ++i)
            s += QLatin1Char(digits[m_gen.bounded(16u)]);
        return s;
    }
    /// Address keys and order numbers: 32 hexadecimal characters.
    QString compactUuid() { return hex(32); }
    // Groups the 32 hexadecimal characters as 8-4-4-4-12, the shape of a textual UUID.
    // makeCatalogue uses these as picture file names.
    QString dashedUuid()
    {
        const QString h = hex(32);
        return h.left(8) + QLatin1Char('-') + h.mid(8, 4) + QLatin1Char('-') + h.mid(12, 4)
            + QLatin1Char('-') + h.mid(16, 4) + QLatin1Char('-') + h.mid(20);
    }
    // One draw is made per decimal digit. Leading zeros are kept because the result is text, which
    // phone number groups and EAN bodies need.
    QString digits(int count)
    {
        QString s;
        for (int i = 0; i < count; ++i)
            s += QChar(u'0' + int(m_gen.bounded(10u)));
        return s;
    }

private:
    QRandomGenerator m_gen;
};

// ---------------------------------------------------------------------------
// The firm

struct Options {
    // The defaults match those declared to the command-line parser, and main overwrites each field
    // from the parsed values.
    int skus = 150;
    int regions = 4;
    int orders = 60;
    quint32 seed = 1;
    QDate today = QDate(2026, 11, 30);
    int pictureKb = 0;  ///< product pictures of about this size; 0: small cards
    bool pivotRegionIds = false;  ///< regions under the ids and column names of the stock list's pivot
};

// Region ids run from 1 in creation order, so region(id) can index the list at id - 1. nummer is
// ten times the id, giving 10, 20, 30 and so on.
struct Region {
    int id = 0;
    QString name;
    QString code;       // prefix of customer references
    int nummer = 0;
    QString wardex;
    // An external region is handled apart in several places. It gets no address book, its single
    // address carries the negative region id, and its parameters row has a minimum order of zero.
    bool external = false;
    QString country3;   // country of its addresses
    QStringList cities;
    QStringList zips;
};

struct Country {
    const char *code3;
    const char *name;
};

// These countries are written to jos_vm_country. Their three-letter codes are the ones that
// address rows store in their country field.
const Country kCountries[] = {
    {"BEL", "Belgium"},     {"NLD", "Netherlands"}, {"LUX", "Luxembourg"},
    {"FRA", "France"},      {"DEU", "Germany"},     {"GBR", "United Kingdom"},
    {"ESP", "Spain"},       {"ITA", "Italy"},       {"AUT", "Austria"},
    {"CHE", "Switzerland"}, {"DNK", "Denmark"},     {"POL", "Poland"},
};

// The first four regions are fixed, and the depot is the fourth. Any further regions come from the
// loop below. The first two are also the only regions that makeOrders gives an order type.
QList<Region> makeRegions(int count)
{
    QList<Region> regions;
    auto add = [&](const QString &name, const QString &code, const QString &wardex, bool external,
                   const QString &country, const QStringList &cities, const QStringList &zips) {
        Region r;
        // The id follows the current list size, so ids stay 1, 2, 3 and so on with no gaps.
        // region(id) relies on that.
        r.id = int(regions.size()) + 1;
        r.name = name;
        r.code = code;
        r.nummer = r.id * 10;
        r.wardex = wardex;
        r.external = external;
        r.country3 = country;
        r.cities = cities;
        r.zips = zips;
        regions << r;
    };
    // The first two carry the order types of the edition.
    add(QStringLiteral("Belgium"), QStringLiteral("BE"), QStringLiteral("OVR-BE"), false, QStringLiteral("BEL"),
        {QStringLiteral("Gent"), QStringLiteral("Antwerpen"), QStringLiteral("Leuven"), QStringLiteral("Brugge"),
         QStringLiteral("Hasselt"), QStringLiteral("Mechelen")},
        {QStringLiteral("9000"), QStringLiteral("2000"), QStringLiteral("3000"), QStringLiteral("8000"),
         QStringLiteral("3500"), QStringLiteral("2800")});
    add(QStringLiteral("School"), QStringLiteral("SCH"), QStringLiteral("OVR-SCH"), false, QStringLiteral("BEL"),
        {QStringLiteral("Kortrijk"), QStringLiteral("Aalst"), QStringLiteral("Roeselare"), QStringLiteral("Genk")},
        {QStringLiteral("8500"), QStringLiteral("9300"), QStringLiteral("8800"), QStringLiteral("3600")});
    add(QStringLiteral("Netherlands"), QStringLiteral("NL"), QStringLiteral("OVR-NL"), false, QStringLiteral("NLD"),
        {QStringLiteral("Breda"), QStringLiteral("Utrecht"), QStringLiteral("Eindhoven"), QStringLiteral("Rotterdam")},
        {QStringLiteral("4811 AA"), QStringLiteral("3511 LB"), QStringLiteral("5611 EM"), QStringLiteral("3011 AD")});
    add(QStringLiteral("Depot Antwerpen"), QStringLiteral("ANT"), QStringLiteral("EXT-ANT"), true,
        QStringLiteral("BEL"), {QStringLiteral("Antwerpen")}, {QStringLiteral("2030")});
    const QStringList extraNames = {QStringLiteral("France"), QStringLiteral("Luxembourg"), QStringLiteral("Germany"),
                                    QStringLiteral("United Kingdom"), QStringLiteral("Spain"), QStringLiteral("Italy"),
                                    QStringLiteral("Austria"), QStringLiteral("Denmark"), QStringLiteral("Poland")};
    const QStringList extraCountries = {QStringLiteral("FRA"), QStringLiteral("LUX"), QStringLiteral("DEU"),
                                        QStringLiteral("GBR"), QStringLiteral("ESP"), QStringLiteral("ITA"),
                                        QStringLiteral("AUT"), QStringLiteral("DNK"), QStringLiteral("POL")};
    const QStringList extraCities = {QStringLiteral("Lille"), QStringLiteral("Luxembourg"), QStringLiteral("Aachen"),
                                     QStringLiteral("London"), QStringLiteral("Madrid"), QStringLiteral("Milano"),
                                     QStringLiteral("Wien"), QStringLiteral("Aarhus"), QStringLiteral("Poznan")};
    // The loop adds regions until the list holds count of them, so asking for four or fewer adds
    // nothing past the fixed ones. Extra regions cycle through nine countries and add a round
    // number from the second pass on. Example with 14 regions: the tenth extra has i = 9, so k = 0
    // and round = 1. That gives "France 2", code "FR2" and zip 1000 + 37 × 10 = 1370.
    for (int i = 0; regions.size() < count; ++i) {
        const int k = i % int(extraNames.size());
        const int round = i / int(extraNames.size());
        const QString name = round == 0 ? extraNames.at(k)
                                        : QStringLiteral("%1 %2").arg(extraNames.at(k)).arg(round + 1);
        // The code is the first two letters of the country code, plus the round number from the
        // second pass: FR, then FR2, then FR3.
        const QString code = extraCountries.at(k).left(2) + (round == 0 ? QString() : QString::number(round + 1));
        add(name, code, QStringLiteral("OVR-") + code, false, extraCountries.at(k), {extraCities.at(k)},
            {QString::number(1000 + 37 * (i + 1))});
    }
    return regions;
}

struct CategoryKind {
    QString top;
    QString child;
    QString description;
};

struct ItemKind {
    int category;        // index into kCategoryKinds
    QStringList names;
    QString unit;
    double priceLo;
    double priceHi;
    QList<int> packaging;
    double weight;       // kg per piece
    QString hsCode;
    QString material;
    bool apparel = false;
    bool serials = false;  // shipped pieces carry serial numbers
    bool outside = false;  // order data goes to an outside supplier
};

// writeCategories opens a new main category whenever top differs from the previous entry, so
// entries that share a top must stay next to each other. categoryLimitOf reaches the course books
// through the last index, 12, so new kinds must not be appended after it.
const QList<CategoryKind> &categoryKinds()
{
    static const QList<CategoryKind> kinds = {
        {QStringLiteral("Writing"), QStringLiteral("Pens"), QStringLiteral("Pens, markers and highlighters")},
        {QStringLiteral("Writing"), QStringLiteral("Notebooks"), QStringLiteral("Notebooks and writing pads")},
        {QStringLiteral("Apparel"), QStringLiteral("T-shirts"), QStringLiteral("T-shirts and polos with logo")},
        {QStringLiteral("Apparel"), QStringLiteral("Caps"), QStringLiteral("Caps and beanies")},
        {QStringLiteral("Apparel"), QStringLiteral("Jackets"), QStringLiteral("Jackets and vests")},
        {QStringLiteral("Print"), QStringLiteral("Flyers"), QStringLiteral("Flyers, printed on demand")},
        {QStringLiteral("Print"), QStringLiteral("Posters"), QStringLiteral("Posters, printed on demand")},
        {QStringLiteral("Print"), QStringLiteral("Brochures"), QStringLiteral("Brochures and price lists")},
        {QStringLiteral("Events"), QStringLiteral("Banners"), QStringLiteral("Banners, flags and stands")},
        {QStringLiteral("Events"), QStringLiteral("Giveaways"), QStringLiteral("Small gifts for visitors")},
        {QStringLiteral("Electronics"), QStringLiteral("USB sticks"), QStringLiteral("USB sticks with logo")},
        {QStringLiteral("Electronics"), QStringLiteral("Power banks"), QStringLiteral("Power banks and chargers")},
        {QStringLiteral("Education"), QStringLiteral("Course books"), QStringLiteral("Course books and workbooks")},
    };
    return kinds;
}

// Each item kind points into categoryKinds by index, and the thirteen kinds use categories 0 to 12
// once each. The minimum of 13 SKUs that main enforces lets makeCatalogue give every kind at least
// one article before any kind repeats.
const QList<ItemKind> &itemKinds()
{
    static const QList<ItemKind> kinds = [] {
        QList<ItemKind> k;
        // add returns a reference to the element it appended, so a flag such as apparel can be set
        // in the same expression. The reference is used before the next append, which may move the
        // list's elements.
        auto add = [&](int cat, QStringList names, QString unit, double lo, double hi, QList<int> pack,
                       double weight, QString hs, QString material) -> ItemKind & {
            k.append(ItemKind{cat, std::move(names), std::move(unit), lo, hi, std::move(pack), weight,
                              std::move(hs), std::move(material)});
            return k.last();
        };
        add(0, {QStringLiteral("Ballpoint pen"), QStringLiteral("Gel pen"), QStringLiteral("Fineliner"),
                QStringLiteral("Highlighter")},
            QStringLiteral("piece"), 0.4, 2.5, {10, 25, 50}, 0.012, QStringLiteral("96081010"),
            QStringLiteral("Plastic"));
        add(1, {QStringLiteral("Notebook A5"), QStringLiteral("Notebook A4"), QStringLiteral("Sticky notes"),
                QStringLiteral("Writing pad")},
            QStringLiteral("piece"), 1.5, 9.0, {1, 5, 10}, 0.18, QStringLiteral("48201030"), QStringLiteral("Paper"));
        add(2, {QStringLiteral("T-shirt"), QStringLiteral("Polo shirt")}, QStringLiteral("piece"), 4.0, 18.0, {1},
            0.2, QStringLiteral("61091000"), QStringLiteral("Cotton")).apparel = true;
        add(3, {QStringLiteral("Cap"), QStringLiteral("Beanie")}, QStringLiteral("piece"), 3.0, 12.0, {1, 5}, 0.08,
            QStringLiteral("65050090"), QStringLiteral("Cotton")).apparel = true;
        add(4, {QStringLiteral("Softshell jacket"), QStringLiteral("Rain jacket"), QStringLiteral("Fleece vest")},
            QStringLiteral("piece"), 25.0, 70.0, {1}, 0.6, QStringLiteral("62019300"), QStringLiteral("Polyester"))
            .apparel = true;
        add(5, {QStringLiteral("Flyer A5"), QStringLiteral("Flyer A6")}, QStringLiteral("piece"), 0.05, 0.3,
            {100, 250}, 0.005, QStringLiteral("49119900"), QStringLiteral("Paper")).outside = true;
        add(6, {QStringLiteral("Poster A2"), QStringLiteral("Poster A1")}, QStringLiteral("piece"), 1.0, 6.0,
            {1, 10}, 0.05, QStringLiteral("49119100"), QStringLiteral("Paper")).outside = true;
        add(7, {QStringLiteral("Brochure"), QStringLiteral("Price list"), QStringLiteral("Catalogue")},
            QStringLiteral("piece"), 0.5, 4.0, {25, 50}, 0.09, QStringLiteral("49019900"), QStringLiteral("Paper"))
            .outside = true;
        add(8, {QStringLiteral("Roll-up banner"), QStringLiteral("Beach flag"), QStringLiteral("Table cloth")},
            QStringLiteral("piece"), 40.0, 180.0, {1}, 3.5, QStringLiteral("63079098"), QStringLiteral("Polyester"));
        add(9, {QStringLiteral("Tote bag"), QStringLiteral("Lanyard"), QStringLiteral("Keyring"),
                QStringLiteral("Water bottle"), QStringLiteral("Umbrella")},
            QStringLiteral("piece"), 0.8, 15.0, {1, 10, 25}, 0.1, QStringLiteral("42022290"),
            QStringLiteral("Recycled PET"));
        add(10, {QStringLiteral("USB stick 16 GB"), QStringLiteral("USB stick 32 GB")}, QStringLiteral("piece"), 4.0,
            12.0, {1, 10}, 0.02, QStringLiteral("85235110"), QStringLiteral("Aluminium")).serials = true;
        add(11, {QStringLiteral("Power bank 5000 mAh"), QStringLiteral("Power bank 10000 mAh"),
                 QStringLiteral("Wireless charger")},
            QStringLiteral("piece"), 12.0, 35.0, {1}, 0.25, QStringLiteral("85076000"), QStringLiteral("Aluminium"))
            .serials = true;
        add(12, {QStringLiteral("Course book"), QStringLiteral("Workbook"), QStringLiteral("Lab manual")},
            QStringLiteral("piece"), 8.0, 30.0, {1, 5}, 0.7, QStringLiteral("49019900"), QStringLiteral("Paper"));
        return k;
    }();
    return kinds;
}

// Each colour pairs the name used in product names and in Vrijveld1 with the RGB value that paints
// the product's pictures. Sku::colour holds an index into this list.
struct Colour {
    QString name;
    QColor rgb;
};

const QList<Colour> &colours()
{
    static const QList<Colour> c = {
        {QStringLiteral("blue"), QColor(0x1f, 0x5f, 0xbf)},   {QStringLiteral("black"), QColor(0x2b, 0x2b, 0x2b)},
        {QStringLiteral("red"), QColor(0xc0, 0x28, 0x2d)},    {QStringLiteral("white"), QColor(0xe8, 0xe8, 0xe4)},
        {QStringLiteral("green"), QColor(0x2e, 0x8b, 0x57)},  {QStringLiteral("orange"), QColor(0xf0, 0x8a, 0x1c)},
        {QStringLiteral("grey"), QColor(0x80, 0x84, 0x88)},   {QStringLiteral("navy"), QColor(0x1b, 0x2a, 0x4e)},
    };
    return c;
}

// One article, shared by every region row that carries it. Codes run OV10001, OV10002 and so on in
// creation order.
struct Sku {
    QString code;
    int kind = 0;
    int colour = 0;
    QString name;
    QString shortDesc;
    QString desc;
    QString size;
    QString ean;
    QString location;
    QString thumb;
    QString full;
    double price = 0;
    double weight = 0;
    double length = 0, width = 0, height = 0;
    int packaging = 1;
    int minimumStock = 0;
    bool active = true;
    QString supplier;
    QString season;
    QString costCentre;
    QDateTime created;
};

// One article in one region, the unit of a jos_vm_product row. id is the row's position plus 1, so
// m_rows.at(id - 1) finds it. reserved starts at 0 and makeOrders adds the quantities of open
// reservations to it.
struct ProductRow {
    int id = 0;
    int sku = 0;      // index into the SKU list
    int region = 0;   // region id
    int stock = 0;
    int reserved = 0;
    bool published = true;
    QDateTime changed;
};

// home is a region id, 0 for staff with rights in every region, or -1 for several regions. more
// lists the regions to shop in and view the regions to see only. bt holds the key of the user's BT
// address.
struct User {
    int id = 0;
    QString username;
    QString name;
    QString role;
    QString password;
    int home = 0;
    QList<int> more;
    QList<int> view;
    bool blocked = false;
    QString email;
    QString bt;   // key of the user's 'BT' address
};

// One row of jos_vm_user_info. countryId is the region id, negative for the outside depot's
// address and 0 for users whose home is 0 or -1. A oneTime value of "Y" keeps the address out of
// the books that orders draw from.
struct Address {
    QString key;
    int userId = 0;
    QString type;       // ST or BT
    QString typeName;
    QString company;
    QString title;
    QString first;
    QString last;
    QString phone;
    QString street;
    QString city;
    QString zip;
    QString country;
    QString email;
    QString vat;
    QString oneTime = QStringLiteral("N");
    int countryId = 0;
    QString senderComment;
    QDateTime created;

    QString contact() const { return (first + QLatin1Char(' ') + last).simplified(); }
};

// row holds a ProductRow id. status is the line's own code from lineStatusOf, which can differ
// from the order's status.
struct Line {
    int row = 0;        // product row id
    int quantity = 0;
    QString status;
};

// id and reference stay unset until makeOrders sorts the orders by placed. wasReservation also
// marks cancelled orders that began as reservations, and writeOrders uses it for the ship date and
// the history rows.
struct Order {
    int id = 0;
    QString status;
    int region = 0;
    int userId = 0;
    QString address;    // key of the delivery address
    QDateTime placed;
    bool wasReservation = false;
    QList<Line> lines;
    QString number;
    QString reference;
    QString orderType;
};

/// Documented demo logins (README): one user per role and a blocked one.
struct DemoLogin {
    const char *username;
    const char *name;
    const char *role;
    const char *password;
};

// User ids follow this table's order from 1, and other parts of the code name users by those
// numbers. 9 is the warehouse admin, 10 the shop administrator, and 4, 7, 8, 11 and 12 serve as
// request users and handlers. Reordering the entries changes who those numbers point to.
const DemoLogin kLogins[] = {
    {"shopper", "Sofie Peeters", "Shopper", "demo-shopper1"},
    {"express", "Lucas Janssens", "Shopper Express", "demo-express1"},
    {"nostock", "Emma Maes", "Shopper NoStock", "demo-nostock1"},
    {"requests", "Noah Jacobs", "Shopper Requests", "demo-requests1"},
    {"limited", "Julie Mertens", "Limited Shopper", "demo-limited1"},
    {"viewer", "Arthur Willems", "Viewer", "demo-viewer1"},
    {"manager", "Marie Claes", "Manager", "demo-manager1"},
    {"regionmanager", "Louis Goossens", "Region Manager", "demo-regionmanager1"},
    {"warehouse", "Elise Wouters", "Warehouse Admin", "demo-warehouse1"},
    {"shopadmin", "Victor De Smet", "Shop Administrator", "demo-shopadmin1"},
    {"kesto", "Lotte Dubois", "Kesto Employee", "demo-kesto1"},
    {"kestomgmt", "Jan Lambrechts", "Kesto Management", "demo-kestomgmt1"},
    {"former", "Tom Hermans", "Shopper", "demo-former1"},
};

/// The access class that the users screen derives from a role.
QString userTypeOf(const QString &role)
{
    // The checks run in order, so any role containing "Shopper", the limited one included, is
    // Registered. Roles matched by none of the checks, such as Viewer and Warehouse Admin, end up
    // Registered as well.
    if (role.contains(QLatin1String("Shopper")))
        return QStringLiteral("Registered");
    if (role == QLatin1String("Kesto Management") || role == QLatin1String("Shop Administrator"))
        return QStringLiteral("Super Administrator");
    if (role == QLatin1String("Manager") || role == QLatin1String("Kesto Employee")
        || role == QLatin1String("Region Manager"))
        return QStringLiteral("Administrator");
    return QStringLiteral("Registered");
}

QString eanWithCheckDigit(const QString &twelve)
{
    // The digits are weighted 1 and 3 alternately, starting with the first. Example: the body
    // 540000000000 sums to 5×1 + 4×3 = 17, so (10 − 7) % 10 = 3 and the result is 5400000000003.
    // The outer % 10 turns a sum ending in 0 into check digit 0 rather than 10. The function reads
    // exactly twelve characters.
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += twelve.at(i).digitValue() * (i % 2 ? 3 : 1);
    return twelve + QString::number((10 - sum % 10) % 10);
}

QByteArray jpeg(const QImage &image)
{
    // Encodes the picture at quality 80 into memory. If saving fails, no JPEG writer is available,
    // and the run stops instead of writing empty pictures.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", 80))
        qFatal("cannot write JPEG pictures: the Qt JPEG image plugin is missing");
    return bytes;
}

/// A product's card, 160 units square: the product's colour with its SKU
/// drawn on a card, its caption above and the brand below.
void paintCard(QPainter &p, const QString &sku, const QString &caption, const QColor &colour)
{
    // Coordinates are in a square of 160 units. productPhoto scales the painter, so the same
    // drawing fills 400 pixels there.
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // A lightness above 170 counts as light. White (0xe8,0xe8,0xe4) has lightness (232 + 228) / 2
    // = 230, so its card is darkened and its text is near black. Blue has (191 + 31) / 2 = 111, so
    // it gets a lightened card and white captions.
    const bool light = colour.lightness() > 170;
    p.setPen(Qt::NoPen);
    p.setBrush(light ? colour.darker(115) : colour.lighter(170));
    p.drawRoundedRect(QRectF(14, 52, 132, 56), 10, 10);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(24);
    font.setBold(true);
    p.setFont(font);
    p.setPen(light ? QColor(0x20, 0x20, 0x20) : colour.darker(260));
    p.drawText(QRect(14, 52, 132, 56), Qt::AlignCenter, sku);

    font.setPixelSize(13);
    font.setBold(false);
    p.setFont(font);
    p.setPen(light ? QColor(0x30, 0x30, 0x30) : QColor(Qt::white));
    p.drawText(QRect(6, 8, 148, 40), Qt::AlignCenter | Qt::TextWordWrap, caption);
    p.drawText(QRect(6, 116, 148, 36), Qt::AlignCenter, QStringLiteral("OVREL"));
}

/// A small product picture: the product's card at 160 pixels.
QByteArray productPicture(const QString &sku, const QString &caption, const QColor &colour)
{
    // The fill paints the whole background in the product colour before the card is drawn. The
    // painter is ended before jpeg reads the image.
    QImage image(160, 160, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    paintCard(p, sku, caption, colour);
    p.end();
    return jpeg(image);
}

/// A product photo of about `kilobytes`: the product's card at 400 pixels
/// with a grain that makes the JPEG as large as a real photo of a product.
/// `grain` is the amplitude of that grain; `seed` keeps each photo its own.
QByteArray productPhoto(const QString &sku, const QString &caption, const QColor &colour, int grain, quint32 seed)
{
    // The photo repeats the small card's drawing at a larger size. The per-pixel grain then adds
    // detail, which makes the JPEG file grow toward the requested size.
    constexpr int Side = 400;
    QImage image(Side, Side, QImage::Format_RGB32);
    image.fill(colour);
    {
        // The painter lives only in this block, so it has ended before the loop below writes scan
        // lines directly.
        QPainter p(&image);
        // A scale of 400 / 160 = 2.5 maps the card's coordinates onto the larger picture.
        p.scale(Side / 160.0, Side / 160.0);
        paintCard(p, sku, caption, colour);
    }
    // A fast generator of its own: the grain needs 160,000 values per photo.
    quint32 state = seed * 2654435761u + 0x9e3779b9u;
    // The shift-and-xor steps keep a zero state at zero, which would give no grain at all, so zero
    // is replaced by 1.
    if (state == 0)
        state = 1;
    for (int y = 0; y < Side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < Side; ++x) {
            // One xorshift step runs per pixel. The same seed gives the same grain, so repeated
            // runs write identical photos.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // The offset d spans −grain..grain: with grain 10, d = state % 21 − 10. The same d is
            // added to all three channels and clamped to 0..255, so very light or dark areas
            // saturate. Grain 0 gives d = 0 everywhere and leaves the card plain.
            const int d = int(state % quint32(2 * grain + 1)) - grain;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + d, 0, 255), std::clamp(qGreen(c) + d, 0, 255),
                           std::clamp(qBlue(c) + d, 0, 255));
        }
    }
    return jpeg(image);
}

/// The grain that gives photos of about `kilobytes` (found on one sample).
int grainFor(int kilobytes)
{
    // Binary search over grains 0..96 for the smallest grain whose sample photo reaches kilobytes
    // × 1024 bytes, taking photo size as growing with grain. A target of 100 KB means 102400
    // bytes. Each probe draws and encodes a full photo, about seven probes in all. If even grain
    // 96 falls short, it returns 96, and a tiny target returns 0.
    int lo = 0;
    int hi = 96;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const qsizetype size = productPhoto(QStringLiteral("OV10001"), QStringLiteral("Writing instruments"),
                                            QColor(0x1f, 0x5f, 0xbf), mid, 1).size();
        if (size < qsizetype(kilobytes) * 1024)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

QByteArray logoPicture()
{
    // The logo is drawn once by writeRegions and repeated in every parameters row.
    QImage image(240, 72, QImage::Format_RGB32);
    image.fill(QColor(0xff, 0xbf, 0x00));
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(34);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0x3a, 0x2a, 0x00));
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("OVREL"));
    p.end();
    return jpeg(image);
}

/// One navigation button picture of the main window: a shape and the word,
/// on the colour the button draws clear (olive; white for Options). The
/// outline is drawn without smoothing, so no edge pixel mixes with that colour.
QByteArray buttonPicture(const QString &word, int size, bool hot, int shape)
{
    // The clear colour is olive, except white for Options. The picture is saved as PNG, which is
    // lossless, so background pixels keep the exact value the button treats as clear.
    const QColor clear = word == QLatin1String("Options") ? QColor(Qt::white) : QColor(0x80, 0x80, 0x00);
    const QColor body = hot ? QColor(0xf0, 0xb4, 0x00) : QColor(0x40, 0x43, 0x37);
    // Not pure white: Options draws white clear.
    const QColor ink = hot ? QColor(0x37, 0x43, 0x40) : QColor(0xf4, 0xf4, 0xf0);
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(clear);
    QPainter p(&image);
    // The body shape is drawn before antialiasing is turned on, so each edge pixel is either body
    // or clear colour and never a blend of the two.
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    // The box is inset by one twentieth of the size on each side: size 200 gives a box at 10,10
    // with side 180, and size 97 gives 4,4 with side 88.
    const QRect box(size / 20, size / 20, size - size / 10, size - size / 10);
    // shape % 3 picks the body shape: 0 a rounded square, 1 a circle, 2 a plain square.
    switch (shape % 3) {
    case 0: p.drawRoundedRect(box, size / 8, size / 8); break;
    case 1: p.drawEllipse(box); break;
    default: p.drawRect(box); break;
    }
    // A small mark above the word, in the ink colour.
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(ink);
    const int mark = size / 6;
    p.drawEllipse(QRect(size / 2 - mark / 2, size / 4 - mark / 2 + size / 20, mark, mark));
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // The font's pixel size is size / 7, or size / 9 for words longer than eight letters, and at
    // least 10. "Products" at 200 gets 28, and "Quicklists" at 97 gets 97 / 9 = 10.
    font.setPixelSize(std::max(10, size / (word.size() > 8 ? 9 : 7)));
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRect(box.left() + 4, size / 2 - size / 8, box.width() - 8, size / 3), Qt::AlignCenter, word);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        qFatal("cannot write PNG pictures");
    return bytes;
}

/// The parameters row's button pictures: column, word, size.
struct ButtonPictureColumn {
    const char *column;
    const char *word;
    int size;
    bool hot;
};

// writeRegions advances the shape after each hot entry. A button's plain and hot pictures
// therefore share one shape, and the three Products entries at the top share shape 0. The column
// names are appended to the parameters columns in this order.
const ButtonPictureColumn kButtonPictures[] = {
    {"OrderButtonPicture", "Products", 200, false}, {"ProductsButtonPicture", "Products", 200, false},
    {"HotProductsButton", "Products", 200, true},   {"ShopButtonPicture", "Shop", 200, false},
    {"HotShopButton", "Shop", 200, true},           {"OrdersButtonPicture", "Orders", 200, false},
    {"HotOrdersButton", "Orders", 200, true},       {"ExitButtonPicture", "Exit", 100, false},
    {"HotExitButton", "Exit", 100, true},           {"HelpButtonPicture", "Help", 100, false},
    {"HotHelpButton", "Help", 100, true},           {"OptionsButtonPicture", "Options", 97, false},
    {"HotOptionsButton", "Options", 97, true},      {"PrinterButtonPicture", "Printer", 97, false},
    {"HotPrinterButton", "Printer", 97, true},      {"QuickListButtonPicture", "Quicklists", 97, false},
    {"HotQuickListButton", "Quicklists", 97, true}, {"AddressButtonPicture", "Addresses", 97, false},
    {"HotAddressButton", "Addresses", 97, true},    {"CategoriesButtonPicture", "Categories", 100, false},
    {"HotCategoriesButton", "Categories", 100, true}, {"UserButtonPicture", "Users", 100, false},
    {"HotUserButton", "Users", 100, true},
};

// ---------------------------------------------------------------------------

class Generator
{
public:
    // The options are copied, but the stream is held by reference, so it must outlive the
    // generator.
    Generator(const Options &options, QTextStream &out)
        : m_opt(options), m_out(out)
    {
    }

    void run()
    {
        // The header switches off autocommit, unique checks and foreign key checks for the load.
        // The COMMIT at the end of run makes the whole tenant one transaction, so a load cut short
        // leaves nothing committed.
        m_out << "-- OvrelShop demonstration tenant (edition ovrelshop): seed " << m_opt.seed << ", "
              << m_opt.skus << " SKUs, " << m_opt.regions << " regions, " << m_opt.orders
              << " orders, reference day " << m_opt.today.toString(Qt::ISODate)
              << (m_opt.pictureKb > 0 ? QStringLiteral(", pictures of about %1 KB").arg(m_opt.pictureKb) : QString())
              << ".\n"
              << "-- Generated by ovrel-demogen; load into an empty tenant schema.\n"
              << "SET NAMES utf8mb4;\n"
              << "SET SESSION sql_mode = 'STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION';\n"
              << "SET autocommit = 0;\n"
              << "SET unique_checks = 0;\n"
              << "SET foreign_key_checks = 0;\n";
        // The make steps build the whole tenant in memory before anything is written, and their
        // order matters. The catalogue reads the regions, addresses read users and their BT keys,
        // and orders read rows, users and addresses.
        m_regions = makeRegions(m_opt.regions);
        makeCatalogue();
        makeUsers();
        makeAddresses();
        makeOrders();

        // Write order matters too. writeCategories fills m_categoryOf and m_topCategoryOf, which
        // writeProducts, writeUsers and writeRequests read. writeUncategorisedArrivals copies
        // product, price and picture rows already inserted. The pivot move renumbers regions in
        // every table loaded before it, so it comes last.
        writeLookups();
        writeRegions();
        writeCategories();
        writeProducts();
        writePictures();
        writeUsers();
        writeAddresses();
        writeOrders();
        writeRequests();
        writeRequestDocuments();
        writeStockLogs();
        writeOutsideSuppliers();
        writeSpecialTables();
        writeQuicklists();
        writeUncategorisedArrivals();
        if (m_opt.pivotRegionIds)
            writeStockPivotRegions();
        m_out << "COMMIT;\n";
    }

private:
    // ---- the stock list's region pivot -------------------------------------

    /// The id a region takes in a tenant laid out for the region pivot, and
    /// the name of its pivot column (`wardex_region`): the pivot sums fixed
    /// region ids and finds each region's column by that name.
    static std::pair<int, QString> pivotRegion(int index, const Region &r)
    {
        // Pivot ids and column names are fixed for the first ten regions by position. Later
        // regions take ids from 23 upward and keep their own wardex as the column name. Index 10
        // gives 23 + 10 − 10 = 23, and index 11 gives 24. Four regions become 7, 17, 3 and 18.
        static const QList<std::pair<int, QString>> laid = {
            {7, QStringLiteral("Belgium")},    {17, QStringLiteral("School")},  {3, QStringLiteral("Nederland")},
            {18, QStringLiteral("Warehousing")}, {13, QStringLiteral("SpareParts")}, {6, QStringLiteral("Sales")},
            {19, QStringLiteral("NPP")},       {20, QStringLiteral("UK")},      {21, QStringLiteral("Sweden")},
            {22, QStringLiteral("Events_and_Projects")}};
        if (index < laid.size())
            return laid.at(index);
        return {23 + index - int(laid.size()), r.wardex};
    }

    /// The region whose parameters row comes first in the loaded tenant:
    /// the lowest id, after the move to the pivot's ids where they are used.
    int firstParametersRegion() const
    {
        // Without the pivot, region 1 has the lowest id and its row comes first. With it, the
        // region whose pivot id is lowest wins. For four regions the new ids are 7, 17, 3 and 18,
        // so region 3 comes first, and writeRegions also switches reservations on in its row.
        if (!m_opt.pivotRegionIds || m_regions.isEmpty())
            return 1;
        int first = m_regions.first().id;
        int lowest = pivotRegion(0, m_regions.first()).first;
        for (int i = 1; i < m_regions.size(); ++i) {
            const int id = pivotRegion(i, m_regions.at(i)).first;
            if (id < lowest) {
                lowest = id;
                first = m_regions.at(i).id;
            }
        }
        return first;
    }

    /// Moves every region id of the tenant to the pivot's ids, in place, at
    /// the end of the load: first out of the way, then to its new id.
    void writeStockPivotRegions()
    {
        section("Regions under the ids and column names of the stock list's region pivot");
        const QList<std::pair<QString, QString>> columns = {
            {QStringLiteral("jos_country"), QStringLiteral("country_id")},
            {QStringLiteral("jos_qel_parameters"), QStringLiteral("ID")},
            {QStringLiteral("jos_vm_product"), QStringLiteral("country_id")},
            {QStringLiteral("jos_vm_category"), QStringLiteral("country_id")},
            {QStringLiteral("jos_vm_user_info"), QStringLiteral("country_id")},
            {QStringLiteral("jos_vm_orders"), QStringLiteral("country_id")},
            {QStringLiteral("jos_qel_reservations"), QStringLiteral("country_id")},
            {QStringLiteral("jos_users"), QStringLiteral("country_id")}};
        // Two passes are needed because a new id can equal an old id that is still in use. Moving
        // region 1 straight to 7 would let region 7's later update catch those rows once there are
        // seven or more regions. The first pass adds 100000 while keeping the sign, so 3 becomes
        // 100003 and the depot address's −4 becomes −100004.
        constexpr int Aside = 100000;
        // Outside-warehouse addresses hold the negative id; elsewhere a
        // negative or zero id is no region (-1 several, 0 all).
        auto held = [](const QString &table, const QString &column) {
            // In the address table any nonzero id moves, including the depot's negative one.
            // Elsewhere only positive ids move, so -1 and 0 keep their meaning there.
            return table == QLatin1String("jos_vm_user_info") ? column + QStringLiteral(" <> 0")
                                                              : column + QStringLiteral(" > 0");
        };
        for (const auto &[table, column] : columns)
            m_out << "UPDATE " << table << " SET " << column << " = " << column << " + SIGN(" << column << ") * "
                  << Aside << " WHERE " << held(table, column) << ";\n";
        QHash<int, int> moved;
        for (int i = 0; i < m_regions.size(); ++i) {
            const Region &r = m_regions.at(i);
            const auto [id, wardex] = pivotRegion(i, r);
            moved.insert(r.id, id);
            // For each region, the second pass gives rows holding 100000 + id, or its negative,
            // the pivot id with the sign kept. The depot's −100004 becomes −18.
            for (const auto &[table, column] : columns)
                m_out << "UPDATE " << table << " SET " << column << " = SIGN(" << column << ") * " << id << " WHERE "
                      << column << " IN (" << (Aside + r.id) << ", " << -(Aside + r.id) << ");\n";
            // wardex_region is set after the move, so the row is found by its new id.
            m_out << "UPDATE jos_country SET wardex_region = " << t(wardex) << " WHERE country_id = " << id << ";\n";
        }
        // more and view are text lists that the UPDATE passes cannot reach, so they are rewritten
        // from the users kept in memory. moved.value(id, id) leaves any id that is not a region
        // number unchanged.
        auto mapped = [&moved](const QList<int> &ids) {
            QList<int> out;
            for (int id : ids)
                out << moved.value(id, id);
            return out;
        };
        // Users with both lists empty keep the values that writeUsers wrote.
        for (const User &u : m_users)
            if (!u.more.isEmpty() || !u.view.isEmpty())
                m_out << "UPDATE jos_users SET more_country = " << t(data::RegionIdList::format(mapped(u.more)))
                      << ", view_country = " << t(data::RegionIdList::format(mapped(u.view))) << " WHERE id = "
                      << u.id << ";\n";
    }

    // ---- model -----------------------------------------------------------

    const Region &region(int id) const { return m_regions.at(id - 1); }

    // Returns a moment between lo and hi days before the reference day, at a time from 08:00:00 to
    // 17:59:59, flagged as UTC. Each call consumes four values: days, hour, minute and second. A
    // draw of 3 days with 09:15:30 lands three days before the reference day at that time.
    QDateTime daysAgo(Rng &rng, int lo, int hi) const
    {
        const QDate d = m_opt.today.addDays(-rng.between(lo, hi));
        return QDateTime(d, QTime(rng.between(8, 17), rng.between(0, 59), rng.between(0, 59)), Qt::UTC);
    }

    void makeCatalogue()
    {
        // Stream 1 serves the catalogue only, so changing --orders leaves every article, price and
        // region row as it was.
        Rng rng(m_opt.seed, 1);
        const QList<ItemKind> &kinds = itemKinds();
        const QStringList sizes = {QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("L"),
                                   QStringLiteral("XL"), QStringLiteral("XXL")};
        const QStringList suppliers = {QStringLiteral("Promo Supplies BV"), QStringLiteral("Drukkerij Vanhout"),
                                       QStringLiteral("Textiel Noord NV"), QStringLiteral("TechGift Europe"),
                                       QStringLiteral("Papeterie Lemaire")};
        for (int i = 0; i < m_opt.skus; ++i) {
            Sku s;
            // Codes come from the index: i = 0 gives OV10001. NEXTSKU in the parameters rows
            // continues after the last code.
            s.code = QStringLiteral("OV%1").arg(10001 + i);
            // Every kind shows up before any repeats, so small tenants still cover them all.
            s.kind = i < kinds.size() ? i : rng.between(0, int(kinds.size()) - 1);
            const ItemKind &kind = kinds.at(s.kind);
            s.colour = rng.between(0, int(colours().size()) - 1);
            const QString base = rng.pick(kind.names);
            const QString colour = colours().at(s.colour).name;
            s.size = kind.apparel ? rng.pick(sizes) : QString();
            s.name = base + QLatin1Char(' ') + colour + (s.size.isEmpty() ? QString() : QLatin1Char(' ') + s.size);
            s.shortDesc = QStringLiteral("%1 in %2, %3").arg(base, colour, kind.material.toLower());
            s.desc = QStringLiteral("%1 in %2 with the Ovrel logo. Material: %3. %4.")
                         .arg(base, colour, kind.material.toLower(),
                              categoryKinds().at(kind.category).description);
            // The price is rounded to cents: a draw of 3.14159 becomes round(314.159) / 100 =
            // 3.14.
            s.price = std::round(rng.real(kind.priceLo, kind.priceHi) * 100.0) / 100.0;
            s.weight = kind.weight * rng.real(0.8, 1.2);
            s.length = rng.between(5, 60);
            s.width = rng.between(2, 40);
            s.height = rng.between(1, 20);
            s.packaging = rng.pick(kind.packaging);
            // Minimum stock is 2 to 10 packs: a packaging of 25 gives 50 to 250.
            s.minimumStock = s.packaging * rng.between(2, 10);
            s.ean = eanWithCheckDigit(QStringLiteral("54") + rng.digits(10));
            // The location is a letter from A to H followed by a two-digit aisle and a two-digit
            // shelf with leading zeros, such as C-07-03.
            s.location = QStringLiteral("%1-%2-%3")
                             .arg(QChar(u'A' + rng.between(0, 7)))
                             .arg(rng.between(1, 24), 2, 10, QLatin1Char('0'))
                             .arg(rng.between(1, 8), 2, 10, QLatin1Char('0'));
            // The thumb and full names are separate random names. The pictures themselves are
            // stored by SKU in jos_qel_pictures.
            s.thumb = rng.dashedUuid() + QStringLiteral(".jpg");
            s.full = rng.dashedUuid() + QStringLiteral(".jpg");
            s.supplier = rng.pick(suppliers);
            s.season = QString::number(m_opt.today.year() - rng.between(0, 2));
            s.costCentre = QStringLiteral("CC-%1").arg(rng.between(1100, 1399));
            // Zero-based indexes with i % 37 == 5 (5, 42, 79 and so on) are deactivated. Their
            // rows stay in m_rows, but makeOrders leaves them out of the offered pools.
            s.active = i % 37 != 5;  // a few deactivated articles
            s.created = daysAgo(rng, 200, 900);
            m_skus << s;

            // Which regions carry it: one forced so every region has products.
            QList<int> in;
            in << (i % m_opt.regions) + 1;
            // One region is forced by cycling through the index: with 4 regions, SKU index 5 goes
            // to region (5 % 4) + 1 = 2. Other regions join by chance. Region 1 joins at 85%,
            // region 2 at 90% for course books and 40% otherwise, region 3 at 50%, and the rest at
            // 30%.
            for (const Region &r : m_regions) {
                int percent = 30;
                if (r.id == 1)
                    percent = 85;
                else if (r.id == 2)
                    percent = kind.category == 12 ? 90 : 40;
                else if (r.id == 3)
                    percent = 50;
                // The forced region draws no chance value, so a different region count also shifts
                // which draws the other regions receive.
                if (!in.contains(r.id) && rng.chance(percent))
                    in << r.id;
            }
            // Sorting keeps a SKU's rows in region order and makes in.first() its lowest region.
            std::sort(in.begin(), in.end());
            for (int regionId : in) {
                ProductRow row;
                row.id = int(m_rows.size()) + 1;
                row.sku = i;
                row.region = regionId;
                // About 10% of rows start empty, and the rest hold 1 to 60 packs.
                row.stock = rng.chance(10) ? 0 : s.packaging * rng.between(1, 60);
                // The && stops early. The lowest-region row of SKUs with i % 17 == 3 (3, 20, 37
                // and so on) is unpublished without drawing the chance, so that row uses one value
                // fewer. Every other row is published at 92%.
                row.published = !(i % 17 == 3 && regionId == in.first()) && rng.chance(92);
                row.changed = daysAgo(rng, 0, 150);
                m_rows << row;
            }
        }
    }

    void makeUsers()
    {
        // Stream 2 gives only the BT keys, which are drawn after every user exists.
        Rng rng(m_opt.seed, 2);
        // last is the highest region id, because ids run from 1 to the region count.
        const int last = m_opt.regions;
        int id = 0;
        for (const DemoLogin &login : kLogins) {
            User u;
            u.id = ++id;
            u.username = QString::fromLatin1(login.username);
            u.name = QString::fromLatin1(login.name);
            u.role = QString::fromLatin1(login.role);
            u.password = QString::fromLatin1(login.password);
            const bool kesto = u.role.startsWith(QLatin1String("Kesto"));
            u.email = u.username + (kesto ? QStringLiteral("@kesto.example") : QStringLiteral("@ovrel.example"));
            m_users << u;
        }
        // The lambda returns a reference into m_users for the settings below, and an unknown name
        // aborts the run.
        auto user = [&](const char *name) -> User & {
            for (User &u : m_users)
                if (u.username == QLatin1String(name))
                    return u;
            qFatal("no demo user %s", name);
        };
        user("shopper").home = 1;
        user("express").home = 1;
        user("express").more = {3};
        user("nostock").home = 2;
        user("requests").home = 3;
        user("requests").more = {1};
        user("limited").home = 2;
        user("viewer").home = 1;
        user("viewer").view = {2, 3};
        user("manager").home = 1;
        user("manager").more = {2, 3};
        user("manager").view = {last};
        // Several regions: shop in two, only look at the others.
        user("regionmanager").home = -1;
        user("regionmanager").more = {1, 3};
        user("regionmanager").view = {2, last};
        // Home 0 gives staff every region. makeAddresses turns both 0 and the -1 above into
        // country id 0 on the BT address.
        user("warehouse").home = 0;
        user("shopadmin").home = 0;
        user("kesto").home = 0;
        user("kestomgmt").home = 0;
        user("former").home = 1;
        user("former").blocked = true;
        // The keys are drawn after all other settings, in user order, so adding a login changes
        // only the keys of users after it.
        for (User &u : m_users)
            u.bt = rng.compactUuid();
    }

    QString street(Rng &rng) const
    {
        static const QStringList streets = {
            QStringLiteral("Kerkstraat"), QStringLiteral("Stationsstraat"), QStringLiteral("Industrieweg"),
            QStringLiteral("Molenstraat"), QStringLiteral("Schoolstraat"), QStringLiteral("Nieuwstraat"),
            QStringLiteral("Dorpsstraat"), QStringLiteral("Kouter"), QStringLiteral("Havenlaan"),
            QStringLiteral("Koningin Astridlaan")};
        // A street name and a house number from 1 to 180, which costs two draws.
        return QStringLiteral("%1 %2").arg(rng.pick(streets)).arg(rng.between(1, 180));
    }

    void makeAddresses()
    {
        // Stream 3 serves the addresses, while the own addresses below use stream 31. Adding or
        // removing own addresses therefore leaves these draws in place.
        Rng rng(m_opt.seed, 3);
        const QStringList firstNames = {QStringLiteral("An"), QStringLiteral("Bart"), QStringLiteral("Charlotte"),
                                        QStringLiteral("Dries"), QStringLiteral("Els"), QStringLiteral("Filip"),
                                        QStringLiteral("Griet"), QStringLiteral("Hans"), QStringLiteral("Ilse"),
                                        QStringLiteral("Joris"), QStringLiteral("Katrien"), QStringLiteral("Pieter")};
        const QStringList lastNames = {QStringLiteral("Vermeulen"), QStringLiteral("Desmet"), QStringLiteral("Pauwels"),
                                       QStringLiteral("De Clercq"), QStringLiteral("Verstraete"), QStringLiteral("Wuyts"),
                                       QStringLiteral("Van den Broeck"), QStringLiteral("Smets"), QStringLiteral("Hendrickx")};
        const QStringList shops = {QStringLiteral("Ovrel Store"), QStringLiteral("Ovrel Outlet"),
                                   QStringLiteral("Ovrel Experience Center"), QStringLiteral("Ovrel Office"),
                                   QStringLiteral("Ovrel Pop-up")};
        const QStringList schools = {QStringLiteral("Sint-Jozefscollege"), QStringLiteral("Atheneum"),
                                     QStringLiteral("Technisch Instituut"), QStringLiteral("Campus"),
                                     QStringLiteral("Basisschool De Regenboog")};
        const QStringList comments = {QString(), QString(), QStringLiteral("Deliver at the back entrance"),
                                      QStringLiteral("Closed on Wednesday afternoon"),
                                      QStringLiteral("Call before delivery")};

        // person costs nine draws: first name, last name, title and three two-digit phone groups.
        // Callers that overwrite the names still call it, to get the title and phone and to keep
        // the stream in step.
        auto person = [&](Address &a) {
            a.first = rng.pick(firstNames);
            a.last = rng.pick(lastNames);
            a.title = rng.chance(50) ? QStringLiteral("Mr") : QStringLiteral("Ms");
            a.phone = QStringLiteral("+32 %1 %2 %3").arg(rng.digits(2), rng.digits(2), rng.digits(2));
        };

        // The shipped-from address of every user.
        for (const User &u : m_users) {
            Address a;
            a.key = u.bt;
            a.userId = u.id;
            a.type = QStringLiteral("BT");
            a.typeName = QStringLiteral("-default-");
            const bool kesto = u.role.startsWith(QLatin1String("Kesto"));
            a.company = kesto ? QStringLiteral("Kesto Logistics NV") : QStringLiteral("Ovrel NV");
            person(a);
            // The user's full name is split at spaces. The first word becomes the first name and
            // the remaining words the last name, so a three-word name keeps two words as its last
            // name.
            const QStringList parts = u.name.split(QLatin1Char(' '));
            a.first = parts.first();
            a.last = parts.mid(1).join(QLatin1Char(' '));
            a.street = kesto ? QStringLiteral("Noorderlaan 147") : QStringLiteral("Ottergemsesteenweg 210");
            a.city = kesto ? QStringLiteral("Antwerpen") : QStringLiteral("Gent");
            a.zip = kesto ? QStringLiteral("2030") : QStringLiteral("9000");
            a.country = QStringLiteral("BEL");
            a.email = u.email;
            a.vat = kesto ? QStringLiteral("BE0412345678") : QStringLiteral("BE0798765432");
            // Homes -1 and 0 both become 0 here, so only a user's single home region appears on
            // the BT address.
            a.countryId = std::max(u.home, 0);
            a.created = daysAgo(rng, 400, 900);
            m_addresses << a;
        }

        // The address books of the regions.
        for (const Region &r : m_regions) {
            if (r.external)
                continue;
            // The creator is user 10 unless the region has an unblocked user whose role contains
            // "Shopper" and whose home is that region. Region 1 gets user 1, region 2 user 3, and
            // region 3 user 4.
            int creator = 10;  // the shop administrator, unless a shopper lives there
            for (const User &u : m_users)
                if (u.home == r.id && u.role.contains(QLatin1String("Shopper")) && !u.blocked) {
                    creator = u.id;
                    break;
                }
            // Each non-external region gets four addresses. Cities cycle as k % count, so a region
            // with a single city gets all four addresses in that city and zip.
            for (int k = 0; k < 4; ++k) {
                Address a;
                a.key = rng.compactUuid();
                a.userId = creator;
                a.type = QStringLiteral("ST");
                const int city = k % int(r.cities.size());
                a.city = r.cities.at(city);
                a.zip = r.zips.at(city);
                // Region 2 uses school names and the others use shop names, each followed by the
                // city. typeName keeps the first 32 characters of the result.
                a.company = (r.id == 2 ? rng.pick(schools) : rng.pick(shops)) + QLatin1Char(' ') + a.city;
                a.typeName = a.company.left(32);
                person(a);
                a.street = street(rng);
                a.country = r.country3;
                // The e-mail joins the lowercased first name and the last name with its spaces
                // removed: De Clercq becomes declercq.
                a.email = QStringLiteral("%1.%2@ovrel.example")
                              .arg(a.first.toLower(), QString(a.last).remove(QLatin1Char(' ')).toLower());
                // Only Belgian addresses get a VAT number, BE0 followed by nine digits. The others
                // store an empty value.
                a.vat = r.country3 == QLatin1String("BEL") ? QStringLiteral("BE0") + rng.digits(9) : QString();
                a.countryId = r.id;
                a.senderComment = rng.pick(comments);
                a.created = daysAgo(rng, 30, 600);
                m_addresses << a;
            }
        }
        // A one-time address in Belgium and one without e-mail in the Netherlands.
        for (Address &a : m_addresses) {
            // Only the first ST address of region 1 in list order changes. Orders never deliver to
            // it, because makeOrders builds its books from oneTime "N" addresses only.
            if (a.type == QLatin1String("ST") && a.countryId == 1) {
                a.oneTime = QStringLiteral("Y");
                a.typeName = QStringLiteral("Trade fair stand");
                break;
            }
        }
        for (Address &a : m_addresses) {
            // Only the first ST address of region 3 loses its e-mail, so one delivery address
            // without e-mail stays in the order books.
            if (a.type == QLatin1String("ST") && a.countryId == 3) {
                a.email.clear();
                break;
            }
        }

        // Own addresses of the shoppers who see only their own rows, in more
        // than one region, one of them for one order only.
        {
            Rng own(m_opt.seed, 31);
            struct OwnAddress {
                const char *user;
                int region;
                const char *company;
                bool oneTime;
            };
            const OwnAddress owned[] = {{"limited", 2, "Atheneum Kortrijk annex", false},
                                        {"limited", 1, "Ovrel Corner Leuven", false},
                                        {"limited", 2, "School fair Aalst", true},
                                        {"nostock", 3, "Ovrel Store Utrecht (school kits)", false}};
            for (const OwnAddress &o : owned) {
                // Regions and users are looked up by id and name. An entry whose region or user is
                // absent, for example when the region does not exist, is skipped instead of
                // failing.
                const Region *region = nullptr;
                for (const Region &r : m_regions)
                    if (r.id == o.region)
                        region = &r;
                const User *creator = nullptr;
                for (const User &u : m_users)
                    if (u.username == QLatin1String(o.user))
                        creator = &u;
                if (!region || !creator)
                    continue;
                Address a;
                a.key = own.compactUuid();
                a.userId = creator->id;
                a.type = QStringLiteral("ST");
                a.company = QString::fromLatin1(o.company);
                a.typeName = a.company.left(32);
                a.first = own.pick(firstNames);
                a.last = own.pick(lastNames);
                a.title = QStringLiteral("Ms");
                a.phone = QStringLiteral("+32 %1 %2 %3").arg(own.digits(2), own.digits(2), own.digits(2));
                a.street = street(own);
                // Own addresses use the region's last city and zip, which the region books also
                // use for their fourth address.
                a.city = region->cities.last();
                a.zip = region->zips.last();
                a.country = region->country3;
                a.email = QStringLiteral("%1.%2@ovrel.example")
                              .arg(a.first.toLower(), QString(a.last).remove(QLatin1Char(' ')).toLower());
                a.countryId = region->id;
                if (o.oneTime)
                    a.oneTime = QStringLiteral("Y");
                a.created = daysAgo(own, 10, 300);
                m_ownAddresses << a;  // kept out of the books the demo orders draw from
            }
        }

        // The outside warehouse: its region id with a minus sign.
        for (const Region &r : m_regions) {
            // Each external region gets one address, owned by user 9 and stored with countryId
            // −id. makeOrders finds the depot by that negative id.
            if (!r.external)
                continue;
            Address a;
            a.key = rng.compactUuid();
            a.userId = 9;
            a.type = QStringLiteral("ST");
            a.typeName = r.name;
            a.company = r.name + QStringLiteral(" (external warehouse)");
            person(a);
            a.street = QStringLiteral("Haven 1250, Kaai 730");
            a.city = r.cities.first();
            a.zip = r.zips.first();
            a.country = r.country3;
            a.email = QStringLiteral("depot@kesto.example");
            a.countryId = -r.id;
            a.senderComment = QStringLiteral("Dock 4, slot bookings only");
            a.created = daysAgo(rng, 300, 600);
            m_addresses << a;
        }
    }

    // Searches m_addresses only, so own addresses are not found here; orders never refer to them.
    // A key that is not found aborts the run.
    const Address &address(const QString &key) const
    {
        for (const Address &a : m_addresses)
            if (a.key == key)
                return a;
        qFatal("no address %s", qPrintable(key));
    }

    void makeOrders()
    {
        Rng rng(m_opt.seed, 4);
        // The first twelve orders take these statuses in order. The minimum of 12 orders that main
        // enforces keeps every status in the tenant.
        static const QStringList every = {QStringLiteral("N"), QStringLiteral("P"), QStringLiteral("R"),
                                          QStringLiteral("r"), QStringLiteral("S"), QStringLiteral("s"),
                                          QStringLiteral("X"), QStringLiteral("C"), QStringLiteral("D"),
                                          QStringLiteral("d"), QStringLiteral("E"), QStringLiteral("e")};
        // Draws are weighted by repetition: S has 7 of 15 entries, P 3 of 15, and X, C, R, E and D
        // one each.
        static const QStringList usual = {
            QStringLiteral("S"), QStringLiteral("S"), QStringLiteral("S"), QStringLiteral("S"), QStringLiteral("S"),
            QStringLiteral("S"), QStringLiteral("S"), QStringLiteral("P"), QStringLiteral("P"), QStringLiteral("P"),
            QStringLiteral("X"), QStringLiteral("C"), QStringLiteral("R"), QStringLiteral("E"), QStringLiteral("D")};
        static const QStringList limitedStatuses = {QStringLiteral("P"), QStringLiteral("S"), QStringLiteral("X"),
                                                    QStringLiteral("C")};
        auto userId = [this](const char *name) {
            for (const User &u : m_users)
                if (u.username == QLatin1String(name))
                    return u.id;
            qFatal("no demo user %s", name);
        };
        // Regions are weighted by repetition: region 1 four times, region 2 three times, and every
        // other region once. With 4 regions, region 1 is drawn 4 times in 9.
        QList<int> regionWeights;
        for (const Region &r : m_regions)
            for (int w = 0; w < (r.id == 1 ? 4 : r.id == 2 ? 3 : 1); ++w)
                regionWeights << r.id;

        // Rows per region: all, offered (active and published), offered by an outside supplier.
        QHash<int, QList<int>> rowsOf;
        QHash<int, QList<int>> offered;
        QHash<int, QList<int>> outsideOffered;
        // Three pools are built per region. rowsOf holds every row, offered only rows that are
        // active and published, and outsideOffered the offered rows of outside-supplier kinds. The
        // operator[] calls below create empty pools where needed.
        for (const ProductRow &row : m_rows) {
            const Sku &s = m_skus.at(row.sku);
            rowsOf[row.region] << row.id;
            if (s.active && row.published) {
                offered[row.region] << row.id;
                if (itemKinds().at(s.kind).outside)
                    outsideOffered[row.region] << row.id;
            }
        }

        // depot becomes the key of the address with a negative country id. With several external
        // regions, the last one wins.
        QString depot;
        for (const Address &a : m_addresses)
            if (a.countryId < 0)
                depot = a.key;

        bool firstExternal = true;
        for (int i = 0; i < m_opt.orders; ++i) {
            Order o;
            // Orders 12 to 15 still draw from usual before limitedStatuses replaces the status, so
            // each of them consumes that value anyway.
            o.status = i < every.size() ? every.at(i) : rng.pick(usual);
            // The order list shows every status to the Belgian shopper and to
            // everyone who sees Belgium; the limited shopper has a few of his own.
            const bool belgianSeries = i < every.size();
            const int limitedSeries = int(i - every.size());
            if (limitedSeries >= 0 && limitedSeries < limitedStatuses.size())
                o.status = limitedStatuses.at(limitedSeries);
            // wasReservation covers R and r plus 40% of X orders. The || evaluates the chance only
            // for X orders.
            const bool reservation = o.status == QLatin1String("R") || o.status == QLatin1String("r");
            o.wasReservation = reservation || (o.status == QLatin1String("X") && rng.chance(40));
            // Reservations exist only where the region runs the reservations module.
            o.region = o.wasReservation ? 1 : rng.pick(regionWeights);
            // The Belgian series forces region 1. The limited series forces region 2 and clears
            // wasReservation, even for an X that was just drawn as a former reservation.
            if (belgianSeries)
                o.region = 1;
            else if (limitedSeries >= 0 && limitedSeries < limitedStatuses.size()) {
                o.region = 2;
                o.wasReservation = false;  // School runs no reservations
            }
            // If the chosen region has fewer than two rows of any kind, the order moves to region
            // 1.
            if (rowsOf.value(o.region).size() < 2)
                o.region = 1;  // too few articles there for a believable order
            // The placement time depends on the status. N orders are placed at 06:40 on the
            // reference day, P, d, e and s in the last 1 to 6 days, reservations in the last 1 to
            // 30 days, and the rest 3 to 150 days back.
            const QString &st = o.status;
            if (st == QLatin1String("N"))
                o.placed = QDateTime(m_opt.today, QTime(6, 40), Qt::UTC);
            else if (st == QLatin1String("P") || st == QLatin1String("d") || st == QLatin1String("e")
                     || st == QLatin1String("s"))
                o.placed = daysAgo(rng, 1, 6);
            else if (reservation)
                o.placed = daysAgo(rng, 1, 30);
            else
                o.placed = daysAgo(rng, 3, 150);

            // Who placed it: a shopper of the region, else the manager.
            QList<int> shoppers;
            // A shopper is any user whose role contains "Shopper" and whose home or more list
            // holds the region. The blocked user is not excluded.
            for (const User &u : m_users)
                if (u.role.contains(QLatin1String("Shopper")) && (u.home == o.region || u.more.contains(o.region)))
                    shoppers << u.id;
            // Where no shopper lives, staff with rights in every region order.
            o.userId = shoppers.isEmpty() ? rng.pick(QList<int>{9, 10}) : rng.pick(shoppers);
            // The two series then override the chosen user by name, but only when their region was
            // kept, since the fallback to region 1 may have changed it.
            if (belgianSeries && o.region == 1)
                o.userId = userId("shopper");
            else if (limitedSeries >= 0 && limitedSeries < limitedStatuses.size() && o.region == 2)
                o.userId = userId("limited");

            // The book holds the region's ST addresses that are not one-time. Region 1 orders that
            // are not reservations go to the depot 12% of the time, and that chance is drawn only
            // for them.
            QList<QString> book;
            for (const Address &a : m_addresses)
                if (a.type == QLatin1String("ST") && a.countryId == o.region && a.oneTime == QLatin1String("N"))
                    book << a.key;
            if (book.isEmpty() || (o.region == 1 && !o.wasReservation && rng.chance(12) && !depot.isEmpty()))
                o.address = depot;
            else
                o.address = rng.pick(book);

            // Lines: active rows of the region; outside-supplier articles for external orders.
            const bool external = st == QLatin1String("E") || st == QLatin1String("e");
            // E and e orders take outside-supplier rows. When fewer than two are wanted, the pool
            // falls back to all rows of the region, including inactive and unpublished ones.
            const QList<int> &wanted = external ? outsideOffered[o.region] : offered[o.region];
            const QList<int> &pool = wanted.size() < 2 ? rowsOf[o.region] : wanted;
            // lineCount never exceeds the pool size, so the loop that picks distinct rows below
            // can always finish. E and e orders get at least two lines when the pool allows.
            const int lineCount = std::min<int>(int(pool.size()), rng.between(external ? 2 : 1, 5));
            QList<int> chosen;
            while (chosen.size() < lineCount) {
                const int rowId = rng.pick(pool);
                if (!chosen.contains(rowId))
                    chosen << rowId;
            }
            for (const int rowId : chosen) {
                const Sku &s = m_skus.at(m_rows.at(rowId - 1).sku);
                Line line;
                line.row = rowId;
                // Quantities are whole packs. A packaging of 250 gives 250 to 1000 pieces, while a
                // packaging of 10 gives 10 to 80.
                line.quantity = s.packaging * rng.between(1, s.packaging >= 100 ? 4 : 8);
                line.status = lineStatusOf(st);
                o.lines << line;
            }
            // Only the first E order with two or more lines gets a line with status F.
            if (st == QLatin1String("E") && firstExternal && o.lines.size() >= 2) {
                o.lines.last().status = QStringLiteral("F");  // to be sent to the supplier again
                firstExternal = false;
            }
            if (st == QLatin1String("N") && o.lines.size() > 1)
                o.lines.removeLast();  // interrupted while writing its lines
            // The order number is 32 random hexadecimal characters.
            o.number = rng.compactUuid();
            // Regions 1 and 2 get an order type such as BE-TQ or SCH-MIX. These match the six
            // types that writeSpecialTables writes to jos_qel_ewswardex.
            if (o.region <= 2) {
                static const QStringList types = {QStringLiteral("OVREL"), QStringLiteral("TQ"),
                                                  QStringLiteral("MIX")};
                o.orderType = (o.region == 1 ? QStringLiteral("BE-") : QStringLiteral("SCH-")) + rng.pick(types);
            }
            m_orders << o;
        }
        // The spread runs before the sort, so ids and references follow the final dates.
        spreadShippedOrders();
        // The sort is stable, so orders with equal placement times keep the order in which they
        // were generated.
        std::stable_sort(m_orders.begin(), m_orders.end(),
                         [](const Order &a, const Order &b) { return a.placed < b.placed; });
        for (int i = 0; i < m_orders.size(); ++i) {
            Order &o = m_orders[i];
            // Ids start at 1001 in date order. The reference is the region code followed by 24000
            // + id, so order 1001 in region 1 becomes BE-25001.
            o.id = 1001 + i;
            o.reference = QStringLiteral("%1-%2").arg(region(o.region).code).arg(24000 + o.id);
            // Reserved quantities are added after spreadShippedOrders, so busy-article lines it
            // prepended to reservations count too.
            if (o.status == QLatin1String("R") || o.status == QLatin1String("r"))
                for (const Line &line : o.lines)
                    m_rows[line.row - 1].reserved += line.quantity;
        }
    }

    /// The product ranking and the product-order detail look back up to a
    /// year and more: part of the shipped orders go back up to 540 days.
    /// And one busy article of the first region: on most of its orders, so that
    /// its product-order detail has lines in every period.
    void spreadShippedOrders()
    {
        // Stream 12 keeps these draws from moving the values of stream 4.
        Rng rng(m_opt.seed, 12);
        for (Order &o : m_orders)
            if (o.status == QLatin1String("S") && rng.chance(40))
                o.placed = daysAgo(rng, 151, 540);
        // busy is the first row in m_rows, meaning the lowest SKU index and then the lowest
        // region, that is in region 1, published, active and not an outside-supplier kind. If no
        // row qualifies, nothing further happens.
        int busy = 0;
        for (const ProductRow &row : m_rows)
            if (!busy && row.region == 1 && row.published && m_skus.at(row.sku).active
                && !itemKinds().at(m_skus.at(row.sku).kind).outside)
                busy = row.id;
        if (!busy)
            return;
        const Sku &s = m_skus.at(m_rows.at(busy - 1).sku);
        for (Order &o : m_orders) {
            const QString &st = o.status;
            // The 60% chance is drawn only for region 1 orders that are not N, E or e.
            if (o.region != 1 || st == QLatin1String("N") || st == QLatin1String("E") || st == QLatin1String("e")
                || !rng.chance(60))
                continue;
            // Orders that already contain the busy row are skipped. Otherwise the new line is
            // prepended, so it becomes the order's first line, with 1 to 4 packs.
            if (std::any_of(o.lines.cbegin(), o.lines.cend(), [busy](const Line &l) { return l.row == busy; }))
                continue;
            Line line;
            line.row = busy;
            line.quantity = s.packaging * rng.between(1, 4);
            line.status = lineStatusOf(st);
            o.lines.prepend(line);
        }
    }

    // Maps an order status to its line status: N gives P, r gives R, s gives S, and d gives G.
    // Every other code passes through unchanged.
    static QString lineStatusOf(const QString &order)
    {
        if (order == QLatin1String("N"))
            return QStringLiteral("P");
        if (order == QLatin1String("r"))
            return QStringLiteral("R");
        if (order == QLatin1String("s"))
            return QStringLiteral("S");
        if (order == QLatin1String("d"))
            return QStringLiteral("G");
        return order;  // P R S X C D E e
    }

    // ---- output ------------------------------------------------------------

    void section(const char *title) { m_out << "\n-- " << title << "\n"; }

    void writeLookups()
    {
        // The countries are written first, and they take no region ids.
        section("Countries of addresses and origin");
        Inserts ins(m_out, QStringLiteral("jos_vm_country"),
                    {QStringLiteral("country_name"), QStringLiteral("country_3_code")});
        for (const Country &c : kCountries)
            ins.row({t(QString::fromLatin1(c.name)), t(QString::fromLatin1(c.code3))});
    }

    void writeRegions()
    {
        section("Regions and their parameters");
        {
            // The block scope flushes the jos_country rows before the parameters rows are written.
            Inserts ins(m_out, QStringLiteral("jos_country"),
                        {QStringLiteral("country_id"), QStringLiteral("country_name"),
                         QStringLiteral("country_nummer"), QStringLiteral("wardex_region"),
                         QStringLiteral("external_stock"), QStringLiteral("country_email")});
            for (const Region &r : m_regions)
                ins.row({n(r.id), t(r.name), n(r.nummer), t(r.wardex), n(r.external ? 1 : 0),
                         t(r.code.toLower() + QStringLiteral("@ovrel.example"))});
        }
        // The logo's hex literal is built once and shared by every parameters row.
        const QString logo = blob(logoPicture());
        const QStringList freeFields = {QStringLiteral("Colour"), QStringLiteral("Size"), QStringLiteral("Material"),
                                        QStringLiteral("Supplier"), QStringLiteral("Season"), QString(), QString(),
                                        QString()};
        const QStringList adminFields = {QStringLiteral("Cost centre"), QStringLiteral("Budget year"), QString(),
                                         QString(), QString()};
        // The parameters table has 64 columns: 16 named here, 8 free fields, 5 admin fields, 12
        // settings and 23 button pictures. The values below must follow the same order, and
        // Inserts checks that the count matches.
        QStringList columns = {QStringLiteral("ID"), QStringLiteral("klantNaam"), QStringLiteral("ExtNo"),
                               QStringLiteral("IdNr"), QStringLiteral("DirToWardex"), QStringLiteral("DirFromWardex"),
                               QStringLiteral("OrderXmlFileName"), QStringLiteral("StockXmlFileName"),
                               QStringLiteral("ReservXmlFileName"), QStringLiteral("Logo"),
                               QStringLiteral("CompanyUserEmail"), QStringLiteral("KestoOrderEmail"),
                               QStringLiteral("ReportNaam"), QStringLiteral("ReportLine1"),
                               QStringLiteral("ReportLine2"), QStringLiteral("ReportLine3")};
        for (int i = 1; i <= 8; ++i)
            columns << QStringLiteral("Vrijveld%1").arg(i);
        for (int i = 1; i <= 5; ++i)
            columns << QStringLiteral("AdminVeld%1").arg(i);
        columns << QStringLiteral("ToonCustomerRef") << QStringLiteral("CategorieEdit")
                << QStringLiteral("Reservations") << QStringLiteral("versie") << QStringLiteral("minimumorder")
                << QStringLiteral("minimumorderkost") << QStringLiteral("popupvraag") << QStringLiteral("optie1")
                << QStringLiteral("optie2") << QStringLiteral("optie3") << QStringLiteral("optie4")
                << QStringLiteral("NEXTSKU");
        // Every region shows the same generated button pictures.
        QStringList pictures;
        int shape = 0;
        // The button pictures are drawn once and appended to every region's row.
        for (const ButtonPictureColumn &b : kButtonPictures) {
            columns << QString::fromLatin1(b.column);
            pictures << blob(buttonPicture(QString::fromLatin1(b.word), b.size, b.hot, shape));
            if (b.hot)
                ++shape;
        }
        // Every session of the edition reads the first parameters row: it runs
        // the reservations module, as the first region does, so the
        // reservation screens can be tried by every demo user.
        const int firstRow = firstParametersRegion();
        // Four rows per statement, because each row carries the logo and 23 pictures as hex.
        Inserts ins(m_out, QStringLiteral("jos_qel_parameters"), columns, 4);
        for (const Region &r : m_regions) {
            const QString folder = r.code.toLower();
            QStringList v = {n(r.id), t(QStringLiteral("Ovrel ") + r.name), t(QStringLiteral("OVR%1").arg(r.nummer)),
                             n(4100 + r.id), t(QStringLiteral("/wardex/in/") + folder),
                             t(QStringLiteral("/wardex/out/") + folder), t(QStringLiteral("orders_%1.xml").arg(folder)),
                             t(QStringLiteral("stock_%1.xml").arg(folder)),
                             t(QStringLiteral("reservations_%1.xml").arg(folder)), logo,
                             t(QStringLiteral("orders@ovrel.example")), t(QStringLiteral("ovrel@kesto.example")),
                             t(QStringLiteral("Ovrel NV - ") + r.name), t(QStringLiteral("Ottergemsesteenweg 210")),
                             t(QStringLiteral("9000 Gent, Belgium")), t(QStringLiteral("VAT BE0798765432"))};
            for (const QString &f : freeFields)
                v << t(f);
            for (const QString &f : adminFields)
                v << t(f);
            const bool school = r.id == 2;
            // Reservations are on for region 1 and for the region whose row comes first after the
            // pivot move.
            const bool reservations = r.id == 1 || r.id == firstRow;
            // The minimum order is 0 for external regions, 50 for region 1, 25 for region 2 and 75
            // for the others, with a cost of 7.50 except on external regions. Only the School
            // region gets the popup question and its four options. NEXTSKU is 10001 + skus: with
            // 150 SKUs the last code is OV10150, so NEXTSKU is 10151.
            v << t(QStringLiteral("J")) << t(r.id == 1 ? QStringLiteral("J") : QStringLiteral("N"))
              << t(reservations ? QStringLiteral("J") : QStringLiteral("N")) << n(3)
              << money(r.external ? 0 : r.id == 1 ? 50 : r.id == 2 ? 25 : 75)
              << money(r.external ? 0 : 7.5)
              << t(school ? QStringLiteral("Is this order for an open day or an info evening?") : QString())
              << t(school ? QStringLiteral("Yes, open day") : QString())
              << t(school ? QStringLiteral("Yes, info evening") : QString())
              << t(school ? QStringLiteral("No, regular use") : QString())
              << t(school ? QStringLiteral("Not decided yet") : QString())
              << n(10001 + m_opt.skus);
            v << pictures;
            ins.row(v);
        }
    }

    void writeCategories()
    {
        section("Category trees");
        Inserts cats(m_out, QStringLiteral("jos_vm_category"),
                     {QStringLiteral("category_id"), QStringLiteral("vendor_id"), QStringLiteral("category_name"),
                      QStringLiteral("category_description"), QStringLiteral("category_publish"),
                      QStringLiteral("list_order"), QStringLiteral("country_id"), QStringLiteral("parent_id")});
        // Category ids run on across regions, 6 main categories plus 13 children per region, so
        // region 1 uses 1 to 19 and region 2 starts at 20. In region 1, Writing is 1, Pens 2,
        // Notebooks 3 and Apparel 4.
        int id = 0;
        for (const Region &r : m_regions) {
            // list_order counts main and child categories together within a region.
            int order = 0;
            QString top;
            int topId = 0;
            for (int k = 0; k < categoryKinds().size(); ++k) {
                const CategoryKind &kind = categoryKinds().at(k);
                if (kind.top != top) {
                    top = kind.top;
                    topId = ++id;
                    cats.row({n(topId), n(1), t(top), t(top + QStringLiteral(" articles")), t(QStringLiteral("Y")),
                              n(++order), n(r.id), n(0)});
                }
                // The maps key on region id and kind index, and later writers look up category ids
                // through them.
                m_categoryOf[{r.id, k}] = ++id;
                m_topCategoryOf[{r.id, k}] = topId;
                cats.row({n(id), n(1), t(kind.child), t(kind.description), t(QStringLiteral("Y")), n(++order),
                          n(r.id), n(topId)});
            }
        }
    }

    void writeProducts()
    {
        section("Products per region, prices and category links");
        const QStringList productColumns = {
            QStringLiteral("product_id"), QStringLiteral("vendor_id"), QStringLiteral("product_sku"),
            QStringLiteral("country_id"), QStringLiteral("product_name"), QStringLiteral("product_s_desc"),
            QStringLiteral("product_desc"), QStringLiteral("product_thumb_image"),
            QStringLiteral("product_full_image"), QStringLiteral("product_publish"), QStringLiteral("product_weight"),
            QStringLiteral("product_weight_uom"), QStringLiteral("product_length"), QStringLiteral("product_width"),
            QStringLiteral("product_height"), QStringLiteral("product_lwh_uom"), QStringLiteral("product_url"),
            QStringLiteral("product_in_stock"), QStringLiteral("product_in_reservation"),
            QStringLiteral("product_available_date"), QStringLiteral("product_special"),
            QStringLiteral("product_discount_id"), QStringLiteral("ship_code_id"), QStringLiteral("cdate"),
            QStringLiteral("mdate"), QStringLiteral("product_unit"), QStringLiteral("product_packaging"),
            QStringLiteral("packaging_unit"), QStringLiteral("attribute"), QStringLiteral("custom_attribute"),
            QStringLiteral("active"), QStringLiteral("ean"), QStringLiteral("location"), QStringLiteral("hs_code"),
            QStringLiteral("minimum_stock"), QStringLiteral("Vrijveld1"), QStringLiteral("Vrijveld2"),
            QStringLiteral("Vrijveld3"), QStringLiteral("Vrijveld4"), QStringLiteral("Vrijveld5"),
            QStringLiteral("AdminVeld1"), QStringLiteral("AdminVeld2")};
        Inserts products(m_out, QStringLiteral("jos_vm_product"), productColumns, 200);
        for (const ProductRow &row : m_rows) {
            const Sku &s = m_skus.at(row.sku);
            const ItemKind &kind = itemKinds().at(s.kind);
            // cdate comes from the SKU's creation time and mdate from the row's change time. The
            // season goes into both Vrijveld5 and AdminVeld2.
            products.row({n(row.id), n(1), t(s.code), n(row.region), t(s.name), t(s.shortDesc), t(s.desc),
                          t(s.thumb), t(s.full), t(row.published ? QStringLiteral("Y") : QStringLiteral("N")),
                          dec(s.weight), t(QStringLiteral("kg")), dec(s.length), dec(s.width), dec(s.height),
                          t(QStringLiteral("cm")), t(QString()), n(row.stock), n(row.reserved), n(0),
                          t(QStringLiteral("N")), n(0), n(0), n(stamp(s.created)), n(stamp(row.changed)),
                          t(kind.unit), t(QStringLiteral("1")), n(s.packaging), t(QString()), t(QString()),
                          n(s.active ? 1 : 0), t(s.ean), t(s.location), t(kind.hsCode), n(s.minimumStock),
                          t(colours().at(s.colour).name), t(s.size), t(kind.material), t(s.supplier), t(s.season),
                          t(s.costCentre), t(s.season)});
        }
        // Locals are destroyed in reverse order of declaration. Without this flush, the remaining
        // product rows would be written after the prices and links, instead of ahead of them.
        products.flush();

        Inserts prices(m_out, QStringLiteral("jos_vm_product_price"),
                       {QStringLiteral("product_id"), QStringLiteral("product_price"),
                        QStringLiteral("product_currency"), QStringLiteral("product_price_vdate"),
                        QStringLiteral("product_price_edate"), QStringLiteral("cdate"), QStringLiteral("mdate"),
                        QStringLiteral("shopper_group_id"), QStringLiteral("price_quantity_start"),
                        QStringLiteral("price_quantity_end")},
                       500);
        for (const ProductRow &row : m_rows) {
            const Sku &s = m_skus.at(row.sku);
            // Every region row of a SKU gets the same price, with shopper group 5.
            prices.row({n(row.id), money(s.price), t(QStringLiteral("EUR")), n(0), n(0), n(stamp(s.created)),
                        n(stamp(row.changed)), n(5), n(0), n(0)});
        }
        prices.flush();

        Inserts links(m_out, QStringLiteral("jos_vm_product_category_xref"),
                      {QStringLiteral("category_id"), QStringLiteral("product_id"), QStringLiteral("product_list")},
                      1000);
        for (const ProductRow &row : m_rows) {
            const int category = itemKinds().at(m_skus.at(row.sku).kind).category;
            // Each row gets two links: list 1 to its child category and list 2 to that child's
            // main category in the same region.
            links.row({n(m_categoryOf.value({row.region, category})), n(row.id), n(1)});
            // Shops list an article under its main category as well, so the
            // main categories count and open their whole branch.
            links.row({n(m_topCategoryOf.value({row.region, category})), n(row.id), n(2)});
        }
    }

    void writePictures()
    {
        section("Product pictures (one per SKU offered somewhere)");
        // A SKU gets a picture when it has a published row in any region, whether the SKU is
        // active or not.
        QSet<int> offered;
        for (const ProductRow &row : m_rows)
            if (row.published)
                offered.insert(row.sku);
        Inserts ins(m_out, QStringLiteral("jos_qel_pictures"), {QStringLiteral("sku"), QStringLiteral("picture")},
                    40);
        // The list is in SKU index order, which fixes the order of picture rows in the output.
        QList<int> skus;
        for (int i = 0; i < m_skus.size(); ++i)
            if (offered.contains(i))
                skus << i;
        auto make = [this](int i, int grain) {
            const Sku &s = m_skus.at(i);
            const QString caption = categoryKinds().at(itemKinds().at(s.kind).category).child;
            if (m_opt.pictureKb <= 0)
                return productPicture(s.code, caption, colours().at(s.colour).rgb);
            // Photo seeds combine --seed with the SKU index, so each SKU's grain is different and
            // the same options repeat the same photos.
            return productPhoto(s.code, caption, colours().at(s.colour).rgb, grain, m_opt.seed * 100003u + quint32(i));
        };
        if (m_opt.pictureKb <= 0) {
            for (int i : skus)
                ins.row({t(m_skus.at(i).code), blob(make(i, 0))});
            return;
        }
        // Large photos: drawn and encoded on a few threads, a batch at a
        // time, and written in SKU order so the output stays the same.
        const int grain = grainFor(m_opt.pictureKb);
        // Threads are half the reported cores, clamped to 1..4. hardware_concurrency may report 0,
        // in which case the clamp still gives one thread.
        const int threads = std::clamp(int(std::thread::hardware_concurrency()) / 2, 1, 4);
        constexpr int Batch = 256;
        // Photos go straight to the file as hex: building them as text rows
        // would copy each one several times over.
        ins.flush();
        m_out.flush();
        QIODevice *device = m_out.device();
        for (int from = 0; from < skus.size(); from += Batch) {
            const int count = std::min<int>(Batch, int(skus.size()) - from);
            // Only one batch of up to 256 photos is held in memory at a time.
            std::vector<QByteArray> photos(static_cast<size_t>(count));
            std::atomic<int> next{0};
            // Threads claim indexes from the atomic counter, and each index is written by exactly
            // one thread. Results land by index, not by completion order, so thread timing cannot
            // change the output.
            auto work = [&] {
                for (int k = next++; k < count; k = next++)
                    photos[size_t(k)] = make(skus.at(from + k), grain);
            };
            std::vector<std::thread> pool;
            // The calling thread works as well, so only threads − 1 extra threads are started.
            for (int th = 1; th < threads; ++th)
                pool.emplace_back(work);
            work();
            for (std::thread &th : pool)
                th.join();
            constexpr int RowsPerStatement = 20;
            for (int k = 0; k < count; k += RowsPerStatement) {
                // Statements of 20 rows are built as bytes. The SKU code goes through t and then
                // UTF-8, and the photo is appended as hex.
                QByteArray sql = "INSERT INTO `jos_qel_pictures` (`sku`,`picture`) VALUES\n";
                for (int j = k; j < std::min(count, k + RowsPerStatement); ++j) {
                    const QByteArray &photo = photos[size_t(j)];
                    sql.reserve(sql.size() + photo.size() * 2 + 64);
                    sql += (j > k ? ",\n(" : "(") + t(m_skus.at(skus.at(from + j)).code).toUtf8() + ",X'"
                           + photo.toHex() + "')";
                }
                sql += ";\n";
                // A short write aborts the run, because the stream's error status cannot see
                // writes that bypass it.
                if (device->write(sql) != sql.size())
                    qFatal("writing the pictures failed");
            }
        }
    }

    void writeUsers()
    {
        section("Users, one per role; passwords are the documented demo passwords");
        // Stream 5 gives each user's salt and dates, in user order.
        Rng rng(m_opt.seed, 5);
        Inserts ins(m_out, QStringLiteral("jos_users"),
                    {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("username"), QStringLiteral("email"),
                     QStringLiteral("password"), QStringLiteral("usertype"), QStringLiteral("block"),
                     QStringLiteral("registerDate"), QStringLiteral("lastvisitDate"), QStringLiteral("params"),
                     QStringLiteral("function"), QStringLiteral("opties"), QStringLiteral("country_id"),
                     QStringLiteral("more_country"), QStringLiteral("view_country"), QStringLiteral("catagory_id")});
        for (const User &u : m_users) {
            // The salt is 16 hexadecimal characters. The demo password itself appears only through
            // SaltedPassword::make.
            const QString stored = data::SaltedPassword::make(u.password, rng.hex(16));
            // The blocked user's last visit is 200 to 380 days back, while everyone else's is
            // within the last 20 days.
            ins.row({n(u.id), t(u.name), t(u.username), t(u.email), t(stored), t(userTypeOf(u.role)),
                     n(u.blocked ? 1 : 0), wall(daysAgo(rng, 400, 900)),
                     u.blocked ? wall(daysAgo(rng, 200, 380)) : wall(daysAgo(rng, 0, 20)), t(QStringLiteral(" ")),
                     t(u.role), t(QStringLiteral("0100000000")), n(u.home), t(data::RegionIdList::format(u.more)),
                     t(data::RegionIdList::format(u.view)), n(categoryLimitOf(u))});
        }
    }

    /// The limited shopper may only order course books of the School region.
    int categoryLimitOf(const User &u) const
    {
        // The course books are the last category kind, so the user "limited" gets School's course
        // books category id. Everyone else gets 0.
        const int courseBooks = int(categoryKinds().size()) - 1;
        return u.username == QLatin1String("limited") ? m_categoryOf.value({2, courseBooks}, 0) : 0;
    }

    static QStringList addressColumns()
    {
        // There are 22 address columns. addressValues fills them in the same order, with the VAT
        // number in extra_field_1 and the one-time flag in extra_field_5.
        return {QStringLiteral("address_type"), QStringLiteral("address_type_name"), QStringLiteral("company"),
                QStringLiteral("title"), QStringLiteral("last_name"), QStringLiteral("first_name"),
                QStringLiteral("middle_name"), QStringLiteral("phone_1"), QStringLiteral("phone_2"),
                QStringLiteral("fax"), QStringLiteral("address_1"), QStringLiteral("address_2"),
                QStringLiteral("city"), QStringLiteral("state"), QStringLiteral("country"), QStringLiteral("zip"),
                QStringLiteral("user_email"), QStringLiteral("extra_field_1"), QStringLiteral("extra_field_2"),
                QStringLiteral("extra_field_3"), QStringLiteral("extra_field_4"), QStringLiteral("extra_field_5")};
    }

    static QStringList addressValues(const Address &a)
    {
        return {t(a.type), t(a.typeName), t(a.company), t(a.title), t(a.last), t(a.first), t(QString()),
                t(a.phone), t(QString()), t(QString()), t(a.street), t(QString()), t(a.city), t(QString()),
                t(a.country), t(a.zip), t(a.email), t(a.vat), t(QString()), t(QString()), t(QStringLiteral("N")),
                t(a.oneTime)};
    }

    void writeAddresses()
    {
        section("Addresses: shipped-from per user, delivery addresses per region, the outside warehouse");
        QStringList columns = {QStringLiteral("user_info_id"), QStringLiteral("user_id")};
        columns << addressColumns() << QStringLiteral("cdate") << QStringLiteral("mdate") << QStringLiteral("perms")
                << QStringLiteral("display") << QStringLiteral("country_id") << QStringLiteral("kontakt")
                << QStringLiteral("sendercomment");
        Inserts ins(m_out, QStringLiteral("jos_vm_user_info"), columns);
        // The own addresses are written after the others, into the same table.
        for (const Address &a : m_addresses + m_ownAddresses) {
            QStringList v = {t(a.key), n(a.userId)};
            // cdate and mdate both take the creation time. kontakt joins first and last name,
            // trimmed.
            v << addressValues(a) << n(stamp(a.created)) << n(stamp(a.created)) << t(QStringLiteral("shopper"))
              << n(0) << n(a.countryId) << t(a.contact()) << t(a.senderComment);
            ins.row(v);
        }
    }

    void writeOrders()
    {
        section("Orders and reservations with lines, history and order addresses");
        // Stream 6 gives change times, ship dates, notes and tracking in order sequence.
        Rng rng(m_opt.seed, 6);
        Inserts headers(m_out, QStringLiteral("jos_vm_orders"),
                        {QStringLiteral("order_id"), QStringLiteral("user_id"), QStringLiteral("vendor_id"),
                         QStringLiteral("order_number"), QStringLiteral("user_info_id"), QStringLiteral("country_id"),
                         QStringLiteral("order_total"), QStringLiteral("order_subtotal"), QStringLiteral("order_tax"),
                         QStringLiteral("order_tax_details"), QStringLiteral("order_shipping"),
                         QStringLiteral("order_shipping_tax"), QStringLiteral("coupon_discount"),
                         QStringLiteral("order_discount"), QStringLiteral("order_currency"),
                         QStringLiteral("order_status"), QStringLiteral("cdate"), QStringLiteral("mdate"),
                         QStringLiteral("shipdate"), QStringLiteral("ship_method_id"),
                         QStringLiteral("customer_note"), QStringLiteral("ip_address"), QStringLiteral("customerref"),
                         QStringLiteral("deliveryinstr"), QStringLiteral("personalmsg"),
                         QStringLiteral("sendercomment"), QStringLiteral("ordertype"),
                         QStringLiteral("emailversturen"), QStringLiteral("xmlverstuurd"), QStringLiteral("xmldate")});
        Inserts items(m_out, QStringLiteral("jos_vm_order_item"),
                      {QStringLiteral("order_id"), QStringLiteral("user_info_id"), QStringLiteral("vendor_id"),
                       QStringLiteral("product_id"), QStringLiteral("order_item_sku"),
                       QStringLiteral("order_item_name"), QStringLiteral("product_quantity"),
                       QStringLiteral("product_item_price"), QStringLiteral("product_final_price"),
                       QStringLiteral("order_item_currency"), QStringLiteral("order_status"), QStringLiteral("cdate"),
                       QStringLiteral("mdate"), QStringLiteral("saldo")},
                      500);
        Inserts history(m_out, QStringLiteral("jos_vm_order_history"),
                        {QStringLiteral("order_id"), QStringLiteral("order_status_code"),
                         QStringLiteral("date_added"), QStringLiteral("customer_notified"),
                         QStringLiteral("comments")},
                        500);
        QStringList infoColumns = {QStringLiteral("order_id"), QStringLiteral("user_id")};
        infoColumns << addressColumns();
        Inserts infos(m_out, QStringLiteral("jos_vm_order_user_info"), infoColumns, 500);
        Inserts serials(m_out, QStringLiteral("jos_qel_serialnumbers"),
                        {QStringLiteral("sku"), QStringLiteral("itemnr"), QStringLiteral("serialnr"),
                         QStringLiteral("customerref")},
                        1000);

        const QStringList notes = {QString(), QString(), QString(), QStringLiteral("Please deliver before noon"),
                                   QStringLiteral("For the spring campaign"), QStringLiteral("Urgent, event on Friday")};
        const QStringList instructions = {
            QString(), QString(), QStringLiteral("Ring at reception\rLoading dock at the back\rCall 30 min before"),
            QStringLiteral("Deliver to room 2.14\rAsk for the secretariat"),
            QStringLiteral("No delivery on Wednesday")};
        const QStringList carriers = {QStringLiteral("bpost"), QStringLiteral("DPD"), QStringLiteral("UPS")};

        // The oldest and newest P orders are taken by id, and ids follow the placement dates after
        // the sort.
        int newestPending = 0;
        int oldestPending = 0;
        for (const Order &o : m_orders)
            if (o.status == QLatin1String("P")) {
                if (!oldestPending)
                    oldestPending = o.id;
                newestPending = o.id;
            }
        bool serialsWritten = false;

        for (const Order &o : m_orders) {
            const QString &st = o.status;
            const bool reservation = st == QLatin1String("R") || st == QLatin1String("r");
            // Everything except N, P, R and r counts as done and gets a change time 1 to 72 hours
            // after placement.
            const bool done = !(st == QLatin1String("N") || st == QLatin1String("P") || reservation);
            const QDateTime changed = done ? o.placed.addSecs(rng.between(1, 72) * 3600) : o.placed;
            const Address &delivery = address(o.address);
            // Users are indexed by id − 1, because ids follow their position from 1.
            const User &user = m_users.at(o.userId - 1);
            double total = 0;
            for (const Line &line : o.lines) {
                const ProductRow &row = m_rows.at(line.row - 1);
                const Sku &s = m_skus.at(row.sku);
                // Totals have no tax and no shipping: a price of 2.35 × 50 pieces gives 117.50.
                const double amount = s.price * line.quantity;
                total += amount;
                // saldo is the row's stock plus its reserved quantity when the line is written.
                items.row({n(o.id), t(o.address), n(1), n(row.id), t(s.code), t(s.name), n(line.quantity),
                           money(s.price), money(amount), t(QStringLiteral("EUR")), t(line.status),
                           n(stamp(o.placed)), n(stamp(changed)), n(row.stock + row.reserved)});
            }
            // The ship date starts at midnight of the placement day. Reservations move it 14 to 45
            // days later, to the date they are held until.
            QDateTime shipdate(o.placed.date(), QTime(0, 0), Qt::UTC);
            if (o.wasReservation)
                shipdate = shipdate.addDays(rng.between(14, 45));  // held until
            // An e-mail is pending for N orders and for the newest P order. The XML counts as sent
            // for done orders and for P orders other than the oldest, which is the one put on hold
            // below.
            const bool emailPending = st == QLatin1String("N") || o.id == newestPending;
            const bool xmlSent = done || (st == QLatin1String("P") && o.id != oldestPending);
            headers.row({n(o.id), n(o.userId), n(1), t(o.number), t(o.address), n(o.region), money(total),
                         money(total), money(0), t(QStringLiteral("a:0:{}")), money(0), money(0), money(0),
                         money(0), t(QStringLiteral("EUR")), t(st), n(stamp(o.placed)), n(stamp(changed)),
                         wall(shipdate), t(QString()), t(rng.pick(notes)), t(QStringLiteral("unknown")),
                         t(o.reference), t(rng.pick(instructions)),
                         t(rng.chance(20) ? QStringLiteral("Thank you for your order!") : QString()),
                         t(delivery.senderComment), t(o.orderType), n(emailPending ? 1 : 0), n(xmlSent ? 1 : 0),
                         xmlSent ? wall(o.placed.addSecs(600)) : nul()});

            // History: the checkout row, then what staff or the outside process did.
            if (st != QLatin1String("N")) {
                // Every order except N gets a checkout row: R for former reservations, P
                // otherwise.
                history.row({n(o.id), t(o.wasReservation ? QStringLiteral("R") : QStringLiteral("P")),
                             wall(o.placed), n(0),
                             t(o.wasReservation ? QStringLiteral("Reserved in Shopping App")
                                                : QStringLiteral("Shopping App"))});
            }
            if (st == QLatin1String("S") || st == QLatin1String("s") || st == QLatin1String("C")) {
                const QString carrier = rng.pick(carriers);
                // UPS numbers are 1Z plus 16 digits; the other carriers get 3232 plus 14 digits.
                const QString number = carrier == QLatin1String("UPS") ? QStringLiteral("1Z") + rng.digits(16)
                                                                       : QStringLiteral("3232") + rng.digits(14);
                // Orders of an external region get customer_notified 2 on the shipped row.
                history.row({n(o.id), t(QStringLiteral("S")), wall(changed), n(region(o.region).external ? 2 : 0),
                             t(QStringLiteral("Shipped via %1\r\nTracking number(s) :  %2").arg(carrier, number))});
                if (st == QLatin1String("C"))
                    history.row({n(o.id), t(QStringLiteral("C")), wall(changed.addDays(2)), n(0),
                                 t(QStringLiteral("Delivery confirmed by the customer"))});
            }
            if (st == QLatin1String("X")) {
                if (o.wasReservation)
                    history.row({n(o.id), t(QStringLiteral("X")), wall(changed), n(4),
                                 t(QStringLiteral("Reservation cancelled by ") + user.name)});
                else
                    history.row({n(o.id), t(QStringLiteral("X")), wall(changed), n(2),
                                 t(QStringLiteral("Order cancelled by external warehouse"))});
            }
            if (st != QLatin1String("N")) {
                // Each placed order gets two address rows: the delivery address and the user's BT
                // address.
                QStringList st1 = {n(o.id), n(o.userId)};
                st1 << addressValues(delivery);
                infos.row(st1);
                QStringList bt = {n(o.id), n(o.userId)};
                bt << addressValues(address(user.bt));
                infos.row(bt);
            }

            // Serial numbers of shipped pieces.
            if (st == QLatin1String("S") || st == QLatin1String("s") || st == QLatin1String("C")) {
                for (const Line &line : o.lines) {
                    const Sku &s = m_skus.at(m_rows.at(line.row - 1).sku);
                    // The first shipped line gets serial numbers whatever its kind. After that,
                    // only kinds with serials do.
                    if (!itemKinds().at(s.kind).serials && serialsWritten)
                        continue;
                    // Each line gets at most six pieces: a quantity of 250 still gives serials 1
                    // to 6.
                    for (int k = 1; k <= std::min(line.quantity, 6); ++k) {
                        QString serial = QStringLiteral("SN") + rng.digits(10);
                        // The very first piece fills the column, so the delivery note shows its longest barcode.
                        if (!serialsWritten && k == 1)
                            serial += QStringLiteral("-LOT0001");
                        serials.row({t(s.code), n(k), t(serial), t(o.reference)});
                    }
                    serialsWritten = true;
                }
            }
        }
        // The flushes write the tables in declaration order before the on-hold table starts.
        headers.flush();
        items.flush();
        history.flush();
        infos.flush();
        serials.flush();

        // One order held back by the outside process.
        Inserts onhold(m_out, QStringLiteral("jos_qel_onhold"),
                       {QStringLiteral("OrderRef"), QStringLiteral("Datum"), QStringLiteral("Reden")});
        // The oldest P order goes on hold, or the only one when there is a single P order. With no
        // P order, held is 0 and no order matches, since ids start at 1001.
        const int held = oldestPending != newestPending ? oldestPending : newestPending;
        for (const Order &o : m_orders) {
            if (o.id == held)
                onhold.row({t(o.reference), day(o.placed.date().addDays(1)),
                            t(QStringLiteral("Delivery address incomplete: house number missing"))});
        }
    }

    void writeRequests()
    {
        section("Requests for new products");
        // Stream 7 gives region choices, weights, prices, origins and dates of the first four
        // requests.
        Rng rng(m_opt.seed, 7);
        struct Request {
            const char *status;
            int user;
            int handler;
            QString name;
            QString comment;
            int mailsend;
        };
        // The approved request names the last SKU as the article it created.
        const Sku &approved = m_skus.last();
        const QList<Request> requests = {
            {"R", 4, 4, QStringLiteral("Recycled notebook A5 kraft"), QString(), 0},
            {"H", 4, 12, QStringLiteral("Bamboo pen set"),
             QStringLiteral("Please add the supplier's price for 500 pieces or more."), 1},
            {"A", 4, 12, approved.name, QStringLiteral("Approved, created as ") + approved.code, 1},
            {"D", 8, 11, QStringLiteral("LED name badge"),
             QStringLiteral("Denied: articles with batteries cannot go to the schools."), 1},
        };
        Inserts ins(m_out, QStringLiteral("jos_qel_productrequests"),
                    {QStringLiteral("id"), QStringLiteral("product_sku"), QStringLiteral("product_name"),
                     QStringLiteral("category_id"), QStringLiteral("hs_code"), QStringLiteral("product_weight"),
                     QStringLiteral("product_price"), QStringLiteral("minimum_quantity"),
                     QStringLiteral("countryoforigin"), QStringLiteral("supplier"), QStringLiteral("productiontime"),
                     QStringLiteral("deliverytime"), QStringLiteral("product_unit"), QStringLiteral("cardbox_size"),
                     QStringLiteral("cardbox_quantity"), QStringLiteral("cardbox_weight"),
                     QStringLiteral("pallet_size"), QStringLiteral("pallet_quantity"),
                     QStringLiteral("pallet_weight"), QStringLiteral("specifications"),
                     QStringLiteral("quantity_ordered"), QStringLiteral("request_user"),
                     QStringLiteral("request_date"), QStringLiteral("request_status"),
                     QStringLiteral("request_handledby"), QStringLiteral("request_comment"),
                     QStringLiteral("regions"), QStringLiteral("image"), QStringLiteral("mailsend")},
                    10);
        int id = 0;
        for (const Request &r : requests) {
            const bool isApproved = QLatin1String(r.status) == QLatin1String("A");
            // A request's regions are listed by nummer: region 1's 10 together with 20 or 30 from
            // region 2 or 3.
            const QList<int> regionNumbers = {region(1).nummer, region(rng.between(2, 3)).nummer};
            // Every request points at region 1's Notebooks category, kind index 1. Only request 1
            // gets a picture.
            ins.row({n(++id), isApproved ? t(approved.code) : t(QString()), t(r.name),
                     n(m_categoryOf.value({1, 1})), t(QStringLiteral("48201030")), money(rng.real(0.02, 0.5)),
                     money(rng.real(0.5, 9)), t(QStringLiteral("250")), t(rng.pick(QList<QString>{
                         QStringLiteral("Belgium"), QStringLiteral("Germany"), QStringLiteral("Poland")})),
                     t(QStringLiteral("Promo Supplies BV")), t(QStringLiteral("3 weeks")),
                     t(QStringLiteral("5 working days")), t(QStringLiteral("piece")),
                     t(QStringLiteral("40x30x20 cm")), t(QStringLiteral("100")), t(QStringLiteral("6 kg")),
                     t(QStringLiteral("120x80x150 cm")), t(QStringLiteral("4000")), money(260),
                     t(QStringLiteral("Logo printed on the front, one colour.")), money(1000), n(r.user),
                     day(m_opt.today.addDays(-rng.between(2, 60))), t(QString::fromLatin1(r.status)), n(r.handler),
                     t(r.comment), t(data::RegionIdList::format(regionNumbers)),
                     id == 1 ? blob(productPicture(QStringLiteral("NEW"), r.name, colours().at(4).rgb)) : nul(),
                     n(r.mailsend)});
        }
    }

    /// The remaining request statuses, and PDFs and pictures on requests
    /// as the request form shows them.
    void writeRequestDocuments()
    {
        section("Requests in the remaining statuses, PDFs and pictures of requests");
        // The middle SKU becomes request 6's created article: with 150 SKUs that is index 75,
        // OV10076.
        const Sku &activated = m_skus.at(m_skus.size() / 2);
        struct Request {
            int id;
            const char *status;
            int user;
            int handler;
            QString sku;
            QString name;
            QString comment;
        };
        const QList<Request> more = {
            {5, "C", 4, 10, QStringLiteral("T.B.D."), QStringLiteral("Desk calendar 2027"),
             QStringLiteral("Cancelled: the supplier stopped this article.")},
            {6, "P", 8, 12, activated.code, activated.name, QStringLiteral("Approved, created as ") + activated.code},
            {7, "T", 4, 12, QStringLiteral("T.B.D."), QStringLiteral("Old test request"), QString()},
            {8, "R", 7, 0, QStringLiteral("T.B.D."), QStringLiteral("Magnetic whiteboard 60x90"), QString()},
        };
        // One row per statement, because request 8 carries a PDF and a picture.
        Inserts ins(m_out, QStringLiteral("jos_qel_productrequests"),
                    {QStringLiteral("id"), QStringLiteral("product_sku"), QStringLiteral("product_name"),
                     QStringLiteral("category_id"), QStringLiteral("hs_code"), QStringLiteral("product_weight"),
                     QStringLiteral("product_price"), QStringLiteral("countryoforigin"), QStringLiteral("supplier"),
                     QStringLiteral("product_unit"), QStringLiteral("cardbox_size"),
                     QStringLiteral("cardbox_quantity"), QStringLiteral("cardbox_weight"),
                     QStringLiteral("pallet_size"), QStringLiteral("pallet_quantity"),
                     QStringLiteral("pallet_weight"), QStringLiteral("specifications"),
                     QStringLiteral("request_user"), QStringLiteral("request_date"), QStringLiteral("request_status"),
                     QStringLiteral("request_handledby"), QStringLiteral("request_comment"),
                     QStringLiteral("regions"), QStringLiteral("pdffile"), QStringLiteral("image"),
                     QStringLiteral("mailsend")},
                    1);
        for (const Request &r : more) {
            const bool documents = r.id == 8;
            ins.row({n(r.id), t(r.sku), t(r.name), n(m_categoryOf.value({1, 1})), t(QStringLiteral("96100000")),
                     money(450), money(12.5), t(QStringLiteral("Belgium")),
                     t(QStringLiteral("Office Goods NV, +32 3 555 01 01")),
                     t(QStringLiteral("PIECE")), t(QStringLiteral("70x100x5 cm")), t(QStringLiteral("10")),
                     t(QStringLiteral("5")), t(QStringLiteral("120x80x180 cm")), t(QStringLiteral("400")), money(220),
                     t(QStringLiteral("Enamelled steel, aluminium frame, with a pen tray.")), n(r.user),
                     day(m_opt.today.addDays(-r.id)), t(QString::fromLatin1(r.status)),
                     r.handler > 0 ? n(r.handler) : nul(), t(r.comment),
                     t(data::RegionIdList::format({region(1).nummer, region(3).nummer})),
                     documents ? blob(requestPdf(r.name)) : nul(),
                     documents ? blob(productPicture(QStringLiteral("NEW"), r.name, colours().at(2).rgb)) : nul(),
                     n(r.status == QLatin1String("R") ? 0 : 1)});
        }
        // The flush writes requests 5 to 8 before the UPDATE. The UPDATE targets request 2 from
        // writeRequests, whose column list has no pdffile.
        ins.flush();
        // The request on hold carries its documents too.
        m_out << "UPDATE `jos_qel_productrequests` SET `pdffile` = "
              << blob(requestPdf(QStringLiteral("Bamboo pen set"))) << ", `image` = "
              << blob(productPicture(QStringLiteral("NEW"), QStringLiteral("Bamboo pen set"), colours().at(5).rgb))
              << " WHERE `id` = 2;\n";
    }

    /// A one-page product sheet as a supplier sends it, written by hand so
    /// that the same options give the same bytes (no dates, no random ids).
    static QByteArray requestPdf(const QString &name)
    {
        // PDF string literals need parentheses and backslashes escaped, so "Poster (A1)" becomes
        // Poster \(A1\). toLatin1 does not keep characters outside Latin-1.
        auto escaped = [](const QString &text) {
            QByteArray out;
            for (const char c : text.toLatin1()) {
                if (c == '(' || c == ')' || c == '\\')
                    out += '\\';
                out += c;
            }
            return out;
        };
        // Three text objects in Helvetica: the name at 24 points, then two lines at 12 points.
        const QByteArray content = "BT /F1 24 Tf 56 770 Td (" + escaped(name) + ") Tj ET\n"
                                   "BT /F1 12 Tf 56 730 Td (Product sheet: material, sizes and packing as offered "
                                   "by the supplier.) Tj ET\n"
                                   "BT /F1 12 Tf 56 712 Td (Prices per 500 pieces on request.) Tj ET\n";
        // Objects are numbered from 1 in list order, and the references such as 2 0 R and 5 0 R
        // rely on that order.
        const QList<QByteArray> objects = {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
            "/Resources << /Font << /F1 5 0 R >> >> >>",
            "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        };
        QByteArray pdf = "%PDF-1.4\n";
        QList<qsizetype> offsets;
        for (int i = 0; i < objects.size(); ++i) {
            // Each offset is recorded before its object is appended, because the cross-reference
            // table needs the byte position where each object starts.
            offsets << pdf.size();
            pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
        }
        const qsizetype xref = pdf.size();
        // The count includes object 0, the head of the free list written right after.
        pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
        for (const qsizetype offset : offsets)
            pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
               + QByteArray::number(xref) + "\n%%EOF\n";
        return pdf;
    }

    void writeStockLogs()
    {
        section("Inbound stock movements and the log of manual stock changes");
        // Stream 8 covers both logs.
        Rng rng(m_opt.seed, 8);
        Inserts inbound(m_out, QStringLiteral("jos_vm_product_stock_trasaction"),
                        {QStringLiteral("product_id"), QStringLiteral("old_stock"), QStringLiteral("new_stock"),
                         QStringLiteral("stockdate")},
                        1000);
        // Inbound movements number rows / 15, at least 10: 450 rows give 30. Rows are picked at
        // random, with repeats.
        const int inboundCount = std::max(10, int(m_rows.size()) / 15);
        for (int i = 0; i < inboundCount; ++i) {
            const ProductRow &row = m_rows.at(rng.between(0, int(m_rows.size()) - 1));
            const int pack = m_skus.at(row.sku).packaging;
            const int oldStock = pack * rng.between(0, 20);
            inbound.row({n(row.id), n(oldStock), n(oldStock + pack * rng.between(5, 40)),
                         n(stamp(daysAgo(rng, 1, 60)))});
        }
        inbound.flush();

        Inserts log(m_out, QStringLiteral("jos_qel_reservations"),
                    {QStringLiteral("product_sku"), QStringLiteral("country_id"), QStringLiteral("quantity"),
                     QStringLiteral("oldstock"), QStringLiteral("newstock"), QStringLiteral("date"),
                     QStringLiteral("xml_versturen"), QStringLiteral("total_stock_change"), QStringLiteral("user_id")},
                    1000);
        // Manual changes number skus / 15, at least 8: 150 SKUs give 10.
        const int changes = std::max(8, m_opt.skus / 15);
        for (int i = 0; i < changes; ++i) {
            const ProductRow &row = m_rows.at(rng.between(0, int(m_rows.size()) - 1));
            const QString sku = m_skus.at(row.sku).code;
            const int pack = m_skus.at(row.sku).packaging;
            // The first two changes are dated on the reference day and still pending; the others
            // lie 1 to 90 days back.
            const qint64 when = stamp(daysAgo(rng, i < 2 ? 0 : 1, i < 2 ? 0 : 90));
            const int user = rng.chance(50) ? 9 : 10;
            const int pending = i < 2 ? 1 : 0;  // the newest are still to be reported
            // Find another region of the SKU for a move between regions.
            int other = 0;
            // other is the last different region of the same SKU found in m_rows, or 0 when the
            // SKU has a single region.
            for (const ProductRow &r : m_rows)
                if (r.sku == row.sku && r.region != row.region)
                    other = r.region;
            const int q = pack * rng.between(1, 10);
            // A move between regions writes a decrease in one region and an increase in the other,
            // both with total_stock_change 0.
            if (other && rng.chance(50)) {
                log.row({t(sku), n(row.region), n(-q), n(row.stock + q), n(row.stock), n(when), n(pending), n(0),
                         n(user)});
                log.row({t(sku), n(other), n(q), n(0), n(q), n(when), n(pending), n(0), n(user)});
            } else {
                // Changes add stock 70% of the time. They write a row with region 0 and a row for
                // the region, both with total_stock_change 1.
                const int change = rng.chance(70) ? q : -q;
                log.row({t(sku), n(0), n(change), n(0), n(0), n(when), n(pending), n(1), n(user)});
                log.row({t(sku), n(row.region), n(change), n(row.stock - change), n(row.stock), n(when), n(pending),
                         n(1), n(user)});
            }
        }
    }

    void writeOutsideSuppliers()
    {
        section("Articles whose order data goes to an outside supplier");
        Inserts ins(m_out, QStringLiteral("jos_qel_handledexternal"),
                    {QStringLiteral("product_sku"), QStringLiteral("external_sku"), QStringLiteral("product_name"),
                     QStringLiteral("email"), QStringLiteral("emailcc"), QStringLiteral("export"),
                     QStringLiteral("sftp"), QStringLiteral("frequentie"), QStringLiteral("vrijveld1")});
        // Two suppliers: a print partner by e-mail, a printing house by sFTP.
        int outside = 0;
        for (const Sku &s : m_skus) {
            if (!itemKinds().at(s.kind).outside)
                continue;
            // Outside-supplier SKUs alternate between suppliers by their count: the 1st, 3rd and
            // so on go by e-mail with export E, the others by sFTP with export C. mid(2) drops the
            // OV, so OV10007 becomes PP-10007.
            if (outside++ % 2 == 0)
                ins.row({t(s.code), t(QStringLiteral("PP-") + s.code.mid(2)), t(s.name),
                         t(QStringLiteral("orders@printpartner.example")), t(QStringLiteral("ovrel@kesto.example")),
                         t(QStringLiteral("E")), t(QString()), t(QStringLiteral("D")), t(QString())});
            else
                ins.row({t(s.code), t(QStringLiteral("DH-") + s.code.mid(2)), t(s.name), t(QString()), t(QString()),
                         t(QStringLiteral("C")), t(QStringLiteral("drukhuis-sftp")), t(QStringLiteral("8")),
                         t(QStringLiteral("batch"))});
        }
    }

    void writeSpecialTables()
    {
        section("Tables of the outside warehouse process: SKU conversions, order types, composites");
        Inserts conversions(m_out, QStringLiteral("jos_qel_skuconversie"),
                            {QStringLiteral("OrigSKU"), QStringLiteral("NewSKU"), QStringLiteral("Shipper")});
        // At most the first six SKUs get a conversion, alternating shipper by index, followed by
        // one row with no new SKU.
        for (int i = 0; i < std::min<int>(6, int(m_skus.size())); ++i)
            conversions.row({t(m_skus.at(i).code), t(QStringLiteral("WX-") + m_skus.at(i).code.mid(2)),
                             t(i % 2 ? QStringLiteral("DPD") : QStringLiteral("BPOST"))});
        conversions.row({t(QStringLiteral("DISCONTINUED")), t(QString()), t(QString())});
        conversions.flush();

        // Order types of the first two regions; the button colours are Windows values.
        Inserts types(m_out, QStringLiteral("jos_qel_ewswardex"),
                      {QStringLiteral("product_sku"), QStringLiteral("wardex_sku"), QStringLiteral("shopurl"),
                       QStringLiteral("reply"), QStringLiteral("emailknopkleur")});
        const QStringList orderTypes = {QStringLiteral("BE-OVREL"), QStringLiteral("BE-TQ"), QStringLiteral("BE-MIX"),
                                        QStringLiteral("SCH-OVREL"), QStringLiteral("SCH-TQ"), QStringLiteral("SCH-MIX")};
        for (int i = 0; i < orderTypes.size(); ++i)
            types.row({t(orderTypes.at(i)), t(QStringLiteral("OT") + n(i + 1)),
                       t(QStringLiteral("https://shop.kesto.example/") + orderTypes.at(i).toLower()),
                       t(QStringLiteral("service@kesto.example")), i % 3 == 0 ? n(255) : (i % 3 == 1 ? n(8388608) : nul())});
        types.flush();

        // Composites: a welcome pack and a fair kit, each from a few articles.
        if (m_skus.size() < 8)
            return;
        // The BOM needs SKUs 0 to 5, and the guard above requires eight. SKU 0 is built from two
        // of SKU 1 and one of SKU 2; SKU 3 from one of SKU 4 and three of SKU 5.
        Inserts bom(m_out, QStringLiteral("jos_qel_bom"),
                    {QStringLiteral("BOMSKU"), QStringLiteral("SKU"), QStringLiteral("COUNT")});
        bom.row({t(m_skus.at(0).code), t(m_skus.at(1).code), n(2)});
        bom.row({t(m_skus.at(0).code), t(m_skus.at(2).code), n(1)});
        bom.row({t(m_skus.at(3).code), t(m_skus.at(4).code), n(1)});
        bom.row({t(m_skus.at(3).code), t(m_skus.at(5).code), n(3)});
    }

    void writeQuicklists()
    {
        section("Quicklists of the shopper: one kept, one for a single use");
        // The shopper is found by name, and 0 stops the quicklists below.
        int shopper = 0;
        for (const User &u : m_users)
            if (u.username == QLatin1String("shopper"))
                shopper = u.id;
        // Articles the shopper can order at home, in SKU order.
        QList<int> offered;
        // Only region 1 rows that are published, active and in stock count, each SKU once, sorted
        // by code. Fewer than five such SKUs write no quicklists.
        for (const ProductRow &row : m_rows)
            if (row.region == 1 && row.published && m_skus.at(row.sku).active && row.stock > 0
                && !offered.contains(row.sku))
                offered << row.sku;
        std::sort(offered.begin(), offered.end(),
                  [this](int a, int b) { return m_skus.at(a).code < m_skus.at(b).code; });
        if (!shopper || offered.size() < 5)
            return;
        Inserts lists(m_out, QStringLiteral("jos_qel_quicklists"),
                      {QStringLiteral("id"), QStringLiteral("user_id"), QStringLiteral("description"),
                       QStringLiteral("permanent")});
        lists.row({n(1), n(shopper), t(QStringLiteral("Office basics")), t(QStringLiteral("Y"))});
        lists.row({n(2), n(shopper), t(QStringLiteral("Open day")), t(QStringLiteral("N"))});
        lists.flush();
        Inserts items(m_out, QStringLiteral("jos_qel_quicklists_items"),
                      {QStringLiteral("id"), QStringLiteral("line"), QStringLiteral("sku"),
                       QStringLiteral("description"), QStringLiteral("quantity")});
        // Each pair is a list id and an index into offered: list 1 takes SKUs 0 to 2 and list 2
        // takes 3 and 4.
        const QList<QPair<int, int>> lines = {{1, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}};
        int line = 0;
        int list = 0;
        for (const auto &[id, index] : lines) {
            // Line numbers restart at 1 for each list. The quantity is packaging × (index + 1), so
            // index 2 with packs of 10 orders 30.
            line = id == list ? line + 1 : 1;
            list = id;
            const Sku &s = m_skus.at(offered.at(index));
            items.row({n(id), n(line), t(s.code), t(s.name), n(qMax(1, s.packaging) * (index + 1))});
        }
    }

    /// New arrivals in Belgium that no category holds yet: the shop leaves
    /// them out until the categories tab assigns them.
    void writeUncategorisedArrivals()
    {
        section("New arrivals in Belgium, not yet in a category");
        // One column list serves both the INSERT and the SELECT, with %1 and %2 filling the SKU
        // and name positions. The columns therefore line up by construction.
        const QString copied = QStringLiteral(
            "vendor_id, %1, country_id, %2, product_s_desc, product_desc, product_thumb_image, product_full_image, "
            "product_publish, product_weight, product_weight_uom, product_length, product_width, product_height, "
            "product_lwh_uom, product_url, product_in_stock, product_in_reservation, product_available_date, "
            "product_special, product_discount_id, ship_code_id, cdate, mdate, product_unit, product_packaging, "
            "packaging_unit, attribute, custom_attribute, active, ean, location, hs_code, minimum_stock, Vrijveld1, "
            "Vrijveld2, Vrijveld3, Vrijveld4, Vrijveld5, AdminVeld1, AdminVeld2");
        // product_id is in neither list, so the copies take ids the table assigns. Up to six
        // region 1 articles are copied with a NEW- prefix, and no category link is written for
        // them.
        m_out << "INSERT INTO jos_vm_product ("
              << copied.arg(QStringLiteral("product_sku"), QStringLiteral("product_name")) << ")\n  SELECT "
              << copied.arg(QStringLiteral("CONCAT('NEW-', product_sku)"), QStringLiteral("CONCAT('New: ', product_name)"))
              << "\n  FROM jos_vm_product WHERE country_id = 1 AND product_publish = 'Y' AND active = 1 "
                 "AND product_in_stock > 0 ORDER BY product_sku LIMIT 6;\n";
        // Each copy gets the price of the original it was made from, matched by region and by the
        // SKU with NEW- in front.
        m_out << "INSERT INTO jos_vm_product_price (product_id, product_price, product_currency, product_price_vdate, "
                 "product_price_edate, cdate, mdate, shopper_group_id, price_quantity_start, price_quantity_end)\n"
                 "  SELECT n.product_id, pp.product_price, pp.product_currency, 0, 0, pp.cdate, pp.mdate, 5, 0, 0\n"
                 "  FROM jos_vm_product n JOIN jos_vm_product o ON o.country_id = n.country_id "
                 "AND CONCAT('NEW-', o.product_sku) = n.product_sku\n"
                 "  JOIN jos_vm_product_price pp ON pp.product_id = o.product_id WHERE n.product_sku LIKE 'NEW-%';\n";
        // The picture rows are copied the same way, keyed by the new SKU.
        m_out << "INSERT INTO jos_qel_pictures (sku, picture)\n"
                 "  SELECT n.product_sku, p.picture FROM jos_vm_product n\n"
                 "  JOIN jos_qel_pictures p ON CONCAT('NEW-', p.sku) = n.product_sku WHERE n.product_sku LIKE 'NEW-%';\n";
    }

    Options m_opt;
    QTextStream &m_out;
    QList<Region> m_regions;
    QList<Sku> m_skus;
    QList<ProductRow> m_rows;
    QList<User> m_users;
    QList<Address> m_addresses;
    QList<Address> m_ownAddresses;
    QList<Order> m_orders;
    // Both maps are filled by writeCategories. Lookups before it runs return 0.
    QHash<QPair<int, int>, int> m_categoryOf;     // (region, category kind) -> category id
    QHash<QPair<int, int>, int> m_topCategoryOf;  // (region, category kind) -> its main category's id
};

// Parses an option as an integer of at least minimum. A bad value prints a message and clears *ok,
// but the value is still returned. ok is never set back to true, so errors from several options
// add up.
int positive(const QCommandLineParser &parser, const QString &name, int minimum, bool *ok)
{
    bool good = false;
    const int value = parser.value(name).toInt(&good);
    if (!good || value < minimum) {
        std::fprintf(stderr, "--%s needs a whole number of at least %d\n", qPrintable(name), minimum);
        *ok = false;
    }
    return value;
}

} // namespace

int main(int argc, char *argv[])
{
    // Pictures are drawn without any display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Painting text and saving images need a QGuiApplication, which the offscreen platform set
    // above allows without a display.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("ovrel-demogen"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes the SQL of a demonstration tenant for the edition ovrelshop."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("skus"), QStringLiteral("Number of articles (at least 13)."),
                      QStringLiteral("N"), QStringLiteral("150")});
    parser.addOption({QStringLiteral("regions"), QStringLiteral("Number of regions (at least 4)."),
                      QStringLiteral("N"), QStringLiteral("4")});
    parser.addOption({QStringLiteral("orders"), QStringLiteral("Number of orders and reservations (at least 12)."),
                      QStringLiteral("N"), QStringLiteral("60")});
    parser.addOption({QStringLiteral("seed"), QStringLiteral("Seed of the generated values."), QStringLiteral("S"),
                      QStringLiteral("1")});
    parser.addOption({QStringLiteral("date"),
                      QStringLiteral("Reference day (yyyy-MM-dd); orders lie in the months before it."),
                      QStringLiteral("DAY"), QStringLiteral("2026-11-30")});
    parser.addOption({QStringLiteral("picture-kb"),
                      QStringLiteral("Product pictures of about KB kilobytes each (a photo's size; 0 keeps small cards)."),
                      QStringLiteral("KB"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("pivot-region-ids"),
                      QStringLiteral("Regions under the ids and column names of the stock list's region pivot.")});
    parser.addOption({{QStringLiteral("o"), QStringLiteral("output")},
                      QStringLiteral("Write to FILE instead of standard output."), QStringLiteral("FILE")});
    parser.process(app);

    Options options;
    bool ok = true;
    // The minimums match the option help: 13 SKUs so every item kind appears, 4 regions for the
    // fixed ones, and 12 orders for the status series.
    options.skus = positive(parser, QStringLiteral("skus"), 13, &ok);
    options.regions = positive(parser, QStringLiteral("regions"), 4, &ok);
    options.orders = positive(parser, QStringLiteral("orders"), 12, &ok);
    bool kbOk = false;
    options.pictureKb = parser.value(QStringLiteral("picture-kb")).toInt(&kbOk);
    if (!kbOk || options.pictureKb < 0 || options.pictureKb > 1024) {
        std::fprintf(stderr, "--picture-kb needs a whole number from 0 to 1024\n");
        ok = false;
    }
    bool seedOk = false;
    // The seed is read as an unsigned 32-bit number.
    options.seed = parser.value(QStringLiteral("seed")).toUInt(&seedOk);
    if (!seedOk)
        std::fprintf(stderr, "--seed needs a whole number\n");
    // Invalid option values end with exit code 2 after all messages are printed; write failures
    // below end with 1.
    if (!ok || !seedOk) {
        std::fprintf(stderr, "invalid option value; see --help\n");
        return 2;
    }
    options.pivotRegionIds = parser.isSet(QStringLiteral("pivot-region-ids"));
    // The date must be ISO yyyy-MM-dd; anything unparsable gives an invalid date and exit code 2.
    options.today = QDate::fromString(parser.value(QStringLiteral("date")), Qt::ISODate);
    if (!options.today.isValid()) {
        std::fprintf(stderr, "--date needs a day as yyyy-MM-dd\n");
        return 2;
    }

    QFile file;
    // Output goes to --output, truncated, or to standard output when that option is absent.
    if (parser.isSet(QStringLiteral("output"))) {
        file.setFileName(parser.value(QStringLiteral("output")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(file.fileName()),
                         qPrintable(file.errorString()));
            return 1;
        }
    } else if (!file.open(stdout, QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write to standard output\n");
        return 1;
    }
    QTextStream out(&file);
    // UTF-8 matches the SET NAMES utf8mb4 that the output starts with.
    out.setEncoding(QStringConverter::Utf8);
    Generator(options, out).run();
    out.flush();
    // The stream status and the file error are checked after the final flush. Photos written
    // straight to the device do their own check.
    if (out.status() != QTextStream::Ok || file.error() != QFileDevice::NoError) {
        std::fprintf(stderr, "writing failed: %s\n", qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
