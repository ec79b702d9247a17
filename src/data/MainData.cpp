/*
 * Holds the program's shared data layer: one connection, a picture cache, and every named dataset,
 * command, stored procedure and in-memory table, all built once in the constructor. The datasets
 * are registered by name in creation order, and some are linked to a master dataset. source()
 * creates a model for a dataset on first request and keeps it. Large binary columns are left out
 * of most queries and read or written on demand. Their table and column names are checked against
 * a fixed list before they go into SQL. A TMainData must exist before MainData() is called, and
 * the module-wide pointer to it clears itself when the object is destroyed.
 */
#include "data/MainData.h"

#include "data/Connection.h"
#include "data/SessionState.h"
#include "data/SqlText.h"

#include <QPointer>
#include <QSqlQuery>

namespace data {

namespace {

// A QPointer becomes null when the object it watches is destroyed. instance() therefore returns
// nullptr once the data module is gone.
QPointer<TMainData> g_instance;

// The picture columns of jos_qel_parameters. They are left out of the parameter queries, returned
// by parameterPictureColumns(), and listed in largeObjectTables() as the only parameter columns
// that readLargeObjects() and writeLargeObject() accept.
const QStringList ParameterPictures{
    QStringLiteral("Logo"), QStringLiteral("OrderButtonPicture"), QStringLiteral("ProductsButtonPicture"),
    QStringLiteral("HotProductsButton"), QStringLiteral("ShopButtonPicture"), QStringLiteral("HotShopButton"),
    QStringLiteral("OrdersButtonPicture"), QStringLiteral("HotOrdersButton"), QStringLiteral("ExitButtonPicture"),
    QStringLiteral("HotExitButton"), QStringLiteral("HelpButtonPicture"), QStringLiteral("HotHelpButton"),
    QStringLiteral("OptionsButtonPicture"), QStringLiteral("HotOptionsButton"),
    QStringLiteral("PrinterButtonPicture"), QStringLiteral("HotPrinterButton"),
    QStringLiteral("QuickListButtonPicture"), QStringLiteral("HotQuickListButton"),
    QStringLiteral("AddressButtonPicture"), QStringLiteral("HotAddressButton"),
    QStringLiteral("CategoriesButtonPicture"), QStringLiteral("HotCategoriesButton"),
    QStringLiteral("UserButtonPicture"), QStringLiteral("HotUserButton")};

/// The parameters row without its pictures: those are read when shown.
const QString ParameterColumns = QStringLiteral(
    "ID, klantNaam, ExtNo, IdNr, DirToWardex, DirFromWardex, OrderXmlFileName, StockXmlFileName, "
    "ReservXmlFileName, SQLsrvImportURL, SQLsrvExportURL, CompanyUserEmail, KestoOrderEmail, "
    "ReportNaam, ReportLine1, ReportLine2, ReportLine3, Vrijveld1, Vrijveld2, Vrijveld3, Vrijveld4, "
    "Vrijveld5, Vrijveld6, Vrijveld7, Vrijveld8, AdminVeld1, AdminVeld2, AdminVeld3, AdminVeld4, "
    "AdminVeld5, ToonCustomerRef, CategorieEdit, Reservations, versie, minimumorder, minimumorderkost, "
    "cadeausku, cadeauprijs, popupvraag, optie1, optie2, optie3, optie4, NEXTSKU");

// One table's entry in the large-object list: the key column the WHERE clause matches on, and the
// columns that may be read or written.
struct LargeObjectTable {
    QString key;
    QStringList columns;
};

const QHash<QString, LargeObjectTable> &largeObjectTables()
{
    // The list is built on the first call and shared afterwards. A table or column not in it is
    // refused before any SQL is built, because the names are placed into the statement text rather
    // than bound.
    static const QHash<QString, LargeObjectTable> tables{
        {QStringLiteral("jos_qel_parameters"), {QStringLiteral("ID"), ParameterPictures}},
        {QStringLiteral("jos_qel_productrequests"),
         {QStringLiteral("id"), {QStringLiteral("pdffile"), QStringLiteral("image")}}},
        {QStringLiteral("jos_qel_ewswardex"), {QStringLiteral("product_sku"), {QStringLiteral("confirmationimage")}}},
        {QStringLiteral("jos_qel_pictures"), {QStringLiteral("sku"), {QStringLiteral("picture")}}},
    };
    return tables;
}

} // namespace

TMainData *TMainData::instance()
{
    // Returns nullptr before a TMainData is constructed and after it is destroyed.
    return g_instance.data();
}

TMainData &MainData()
{
    // The caller must ensure a TMainData exists. Unlike instance(), this gives a reference and
    // checks only in debug builds.
    Q_ASSERT(g_instance);
    return *g_instance;
}

QStringList TMainData::parameterPictureColumns()
{
    return ParameterPictures;
}

// A query with a table and key columns can write back to that table. Without a table it is made
// read-only. For example, qryUUID has no table and is read-only.
Dataset *TMainData::addQuery(const QString &name, const QString &sql, const QString &table,
                             const QStringList &keys, DatasetKind kind)
{
    auto *ds = new Dataset(MyConnection, name, kind, this);
    ds->setSql(sql);
    if (!table.isEmpty())
        ds->setUpdateTable(table, keys);
    else
        ds->setReadOnly(true);
    // The hash finds a dataset by name. The list keeps creation order for source().
    m_datasets.insert(name, ds);
    m_datasetOrder << name;
    return ds;
}

Command *TMainData::addCommand(const QString &name, const QString &sql)
{
    // The command is keyed by its name. commandNames() returns these keys sorted.
    auto *cmd = new Command(MyConnection, name, sql, this);
    m_commands.insert(name, cmd);
    return cmd;
}

StoredProc *TMainData::addProc(const QString &name, const QString &procedure, const QStringList &in,
                               const QString &out)
{
    // `in` lists the procedure's input parameter names. `out` names its one output, or is empty
    // when there is none.
    auto *proc = new StoredProc(MyConnection, name, procedure, in, out, this);
    m_procs.insert(name, proc);
    return proc;
}

Dataset *TMainData::addMemTable(const QString &name, const QList<MemField> &fields, const QStringList &order)
{
    // An in-memory table has no SQL and no connection. It is built from field descriptions and
    // sorted by `order`.
    auto *ds = new Dataset(name, fields, order, this);
    m_datasets.insert(name, ds);
    m_datasetOrder << name;
    return ds;
}

TMainData::TMainData(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("MainData"));
    // The connection is made first, because the picture cache and every statement below are built
    // on it.
    MyConnection = new Connection(this);
    MyConnection->setObjectName(QStringLiteral("MyConnection"));
    m_pictures = std::make_unique<PictureCache>(MyConnection);
    // The module-wide pointer is set before any dataset exists, so MainData() works from here on.
    g_instance = this;

    const QString users = QStringLiteral("jos_users");
    const QString id = QStringLiteral("id");

    // Session and users. The login look-up finds every account the typed
    // name matches in the column's comparison; the login check then keeps
    // the one whose name is exactly as typed.
    qryUsers = addQuery(QStringLiteral("qryUsers"),
                        QStringLiteral("SELECT * FROM jos_users WHERE username = :username"), users, {id});
    // This lists every user, while qryUsers fetches one by name. Both write to jos_users by id.
    dbUsers = addQuery(QStringLiteral("dbUsers"), QStringLiteral("SELECT * FROM jos_users order by username"),
                       users, {id});
    qryUUID = addQuery(QStringLiteral("qryUUID"), QStringLiteral("SELECT UUID() AS UUID"));
    // The keep-alive statement is marked as a read, not a write.
    MYSQLKeepAlive = addCommand(QStringLiteral("MYSQLKeepAlive"), keepAliveSql());
    MYSQLKeepAlive->setKind(StatementKind::Read);

    // Regions and parameters
    dbCountry = addQuery(QStringLiteral("dbCountry"), QStringLiteral("SELECT * from jos_country order by country_name"),
                         QStringLiteral("jos_country"), {QStringLiteral("country_id")});
    // No table is given, so this is read-only: it returns the external stock flag of the country
    // bound to :Land.
    QryExternalStock = addQuery(QStringLiteral("QryExternalStock"),
                                QStringLiteral("select external_stock from jos_country where country_id = :Land"));
    // The picture columns are left out. Its key is ID, the same key largeObjectTables() uses to
    // fetch them separately.
    dbParameters = addQuery(QStringLiteral("dbParameters"),
                            QStringLiteral("SELECT %1 from jos_qel_parameters").arg(ParameterColumns),
                            QStringLiteral("jos_qel_parameters"), {QStringLiteral("ID")});
    dbShipCountry = addQuery(QStringLiteral("dbShipCountry"),
                             QStringLiteral("SELECT country_3_code, country_name from jos_vm_country"));

    // Catalogue
    const QString product = QStringLiteral("jos_vm_product");
    const QString productId = QStringLiteral("product_id");
    // BINARY makes the comparison byte-exact, so only an upper-case 'Y' counts as published.
    dbProducts = addQuery(QStringLiteral("dbProducts"),
                          QStringLiteral("SELECT product_sku, country_id, product_name, product_s_desc, "
                                         "product_in_stock, product_in_reservation, product_publish, product_id "
                                         "FROM jos_vm_product WHERE product_publish = BINARY 'Y' AND active = 1 "
                                         "ORDER BY product_sku, country_id"),
                          product, {productId});
    dbProductPrice = addQuery(QStringLiteral("dbProductPrice"),
                              QStringLiteral("SELECT product_id, product_price FROM jos_vm_product_price"),
                              QStringLiteral("jos_vm_product_price"), {productId});
    // Prices are linked to dbProducts through product_id.
    dbProductPrice->setMaster(dbProducts, {productId}, {productId});
    // The RIGHT JOIN starts from the price rows, but the WHERE on p columns drops any price row
    // without a matching product. The key is written with its table alias.
    dbFullProduct = addQuery(
        QStringLiteral("dbFullProduct"),
        QStringLiteral("SELECT p.*, pp.product_price, pp.product_currency, pp.product_price_vdate, "
                       "pp.product_price_edate, pp.cdate AS price_cdate, pp.mdate AS price_mdate, "
                       "pp.shopper_group_id, pp.price_quantity_start, pp.price_quantity_end "
                       "FROM jos_vm_product p RIGHT JOIN jos_vm_product_price pp ON pp.product_id = p.product_id "
                       "WHERE p.product_sku = :sku AND p.active = :active"),
        product, {QStringLiteral("p.product_id")});
    // DISTINCT returns one row per SKU, name and active combination.
    dbMiniProduct = addQuery(
        QStringLiteral("dbMiniProduct"),
        QStringLiteral("SELECT distinct product_sku, product_name,active from jos_vm_product order by product_sku "));
    // A product in the named category can have several cross-reference rows. DISTINCT lists each
    // product once.
    dbMiniProductExtra = addQuery(
        QStringLiteral("dbMiniProductExtra"),
        QStringLiteral("SELECT DISTINCT p.product_sku, p.product_name, p.active FROM jos_vm_product p "
                       "JOIN jos_vm_product_category_xref x ON x.product_id = p.product_id "
                       "JOIN jos_vm_category c ON c.category_id = x.category_id "
                       "WHERE c.category_name = :category ORDER BY p.product_sku"));
    dbSKUExist = addQuery(QStringLiteral("dbSKUExist"),
                          QStringLiteral("Select * FROM jos_vm_product where product_sku = :SKU"));
    dbPictures = addQuery(QStringLiteral("dbPictures"), QStringLiteral("SELECT * FROM jos_qel_pictures where sku = :sku"),
                          QStringLiteral("jos_qel_pictures"), {QStringLiteral("sku")});
    dbCategories = addQuery(QStringLiteral("dbCategories"),
                            QStringLiteral("SELECT category_name, category_description, list_order, category_id, "
                                           "country_id, category_publish, vendor_id, parent_id FROM jos_vm_category "
                                           "WHERE country_id = :region ORDER BY list_order"),
                            QStringLiteral("jos_vm_category"), {QStringLiteral("category_id")});
    dbCatParent = addQuery(QStringLiteral("dbCatParent"),
                           QStringLiteral("select parent_id from jos_vm_category where category_id = :id"));
    qryCatChild = addQuery(QStringLiteral("qryCatChild"),
                           QStringLiteral("select category_id from jos_vm_category where parent_id = :id"));
    QuickCat = addQuery(QStringLiteral("QuickCat"),
                        QStringLiteral("SELECT category_name from jos_vm_category where category_id = :category_id"));
    // The 'All Categories' row has grp 0, so it sorts before every category name (grp 1). UNION
    // drops duplicate names. For example, names B, A and A give All Categories, A, B.
    QryUniqueCat = addQuery(
        QStringLiteral("QryUniqueCat"),
        QStringLiteral("SELECT description FROM (SELECT 'All Categories' AS description, 0 AS grp "
                       "UNION SELECT DISTINCT category_name, 1 FROM jos_vm_category WHERE category_id >= :top) AS c "
                       "ORDER BY grp, description"));
    QryCategories = addQuery(QStringLiteral("QryCategories"),
                             QStringLiteral("SELECT product_sku, product_name, product_id FROM jos_vm_product "
                                            "WHERE country_id = :region ORDER BY product_sku"));
    // Without key columns, this dataset writes to the cross-reference table by other means than a
    // key.
    QryCatRef = addQuery(QStringLiteral("QryCatRef"),
                         QStringLiteral("SELECT * FROM jos_vm_product_category_xref where product_id = :productid"),
                         QStringLiteral("jos_vm_product_category_xref"));
    // The LEFT JOIN leaves pp columns NULL where a product has no price row. This lists exactly
    // the products without a price.
    qryPriceless = addQuery(QStringLiteral("qryPriceless"),
                            QStringLiteral("SELECT p.product_id FROM jos_vm_product p "
                                           "LEFT JOIN jos_vm_product_price pp ON pp.product_id = p.product_id "
                                           "WHERE pp.product_id IS NULL"));
    // Used only to append log rows: the log itself is never read back.
    dbReservations = addQuery(QStringLiteral("dbReservations"),
                              QStringLiteral("SELECT * from jos_qel_reservations LIMIT 0"),
                              QStringLiteral("jos_qel_reservations"));
    // The value of :active is bound, so the same command also reactivates a SKU.
    DeActivateProduct = addCommand(QStringLiteral("DeActivateProduct"),
                                   QStringLiteral("update jos_vm_product set active = :active where product_sku = :sku"));
    spTransferToBoutique = addProc(QStringLiteral("spTransferToBoutique"), QStringLiteral("TransferToBoutique"),
                                   {QStringLiteral("pSKU")});
    // The four inputs are bound in the listed order.
    spUpdateProductSeasonOrdered = addProc(
        QStringLiteral("spUpdateProductSeasonOrdered"), QStringLiteral("UpdateProductSeasonOrdered"),
        {QStringLiteral("pCountryID"), QStringLiteral("pSKU"), QStringLiteral("pStartSeason"), QStringLiteral("pOrdered")});
    // This procedure has one input and returns its result in the output named Saldo.
    spQuerySaldoToReceive = addProc(QStringLiteral("spQuerySaldoToReceive"), QStringLiteral("QuerySaldoToReceive"),
                                    {QStringLiteral("pProductID")}, QStringLiteral("Saldo"));

    // Shop, cart and selection
    // No key in the table: a line is the user's row of its SKU, and the
    // lines come in SKU order.
    dbShoppingCart = addQuery(QStringLiteral("dbShoppingCart"),
                              QStringLiteral("SELECT * FROM jos_qel_shoppingcart where user_id = :user ORDER BY sku"),
                              QStringLiteral("jos_qel_shoppingcart"),
                              {QStringLiteral("user_id"), QStringLiteral("sku")});
    // With no cart lines, SUM gives NULL, so Totaal is NULL, not 0.
    qryCartValue = addQuery(QStringLiteral("qryCartValue"),
                            QStringLiteral("SELECT ROUND(SUM(line_price), 4) AS Totaal from jos_qel_shoppingcart where user_id = :user"));
    // The picture itself comes from the picture cache when a row shows it.
    dbCartSelection = addQuery(
        QStringLiteral("dbCartSelection"),
        QStringLiteral("SELECT DISTINCT p.product_id, p.product_sku, p.product_name, p.product_in_stock, "
                       "p.product_in_reservation, us.quantity, (pic.sku IS NOT NULL) AS has_picture, "
                       "pp.product_price, p.packaging_unit "
                       "FROM jos_vm_product p "
                       "JOIN userselection us ON us.sku = p.product_sku "
                       "JOIN jos_vm_product_category_xref x ON x.product_id = p.product_id "
                       "LEFT JOIN jos_qel_pictures pic ON pic.sku = p.product_sku "
                       "LEFT JOIN jos_vm_product_price pp ON pp.product_id = p.product_id "
                       "WHERE p.country_id = :region AND p.product_publish = BINARY 'Y' AND p.active = 1 "
                       "ORDER BY p.product_sku"));
    // This is the selection table that dbCartSelection joins by sku. Its rows are written back by
    // sku.
    dbUserSelection = addQuery(QStringLiteral("dbUserSelection"), QStringLiteral("SELECT * FROM userselection"),
                               QStringLiteral("userselection"), {QStringLiteral("sku")});
    qryTotalQuantityUSerSelection = addQuery(QStringLiteral("qryTotalQuantityUSerSelection"),
                                             QStringLiteral("SELECT SUM(Quantity) as Total from userselection"));
    // The statements that create, fill and zero the selection come from the shared SQL text
    // helpers.
    MYSQLCreateSelection = addCommand(QStringLiteral("MYSQLCreateSelection"), createSelectionSql());
    MYSQLFillSelection = addCommand(QStringLiteral("MYSQLFillSelection"), fillSelectionSql());
    MySQLZeroSelection = addCommand(QStringLiteral("MySQLZeroSelection"), zeroSelectionSql());
    dbQuickLists = addQuery(QStringLiteral("dbQuickLists"),
                            QStringLiteral("SELECT * FROM jos_qel_quicklists where user_id = :user order by description"),
                            QStringLiteral("jos_qel_quicklists"), {id});
    dbQuickListItems = addQuery(QStringLiteral("dbQuickListItems"),
                                QStringLiteral("SELECT * from jos_qel_quicklists_items ORDER BY line"),
                                QStringLiteral("jos_qel_quicklists_items"));
    // The items follow the current quick list through its id.
    dbQuickListItems->setMaster(dbQuickLists, {id}, {id});

    // Addresses
    const QString userInfo = QStringLiteral("jos_vm_user_info");
    // This is the key of address rows, used by dbAddress and dbCopyAddress.
    const QString userInfoId = QStringLiteral("user_info_id");
    dbAddress = addQuery(QStringLiteral("dbAddress"),
                         QStringLiteral("SELECT * from jos_vm_user_info where country_id = :region order by company"),
                         userInfo, {userInfoId});
    // CONCAT_WS skips NULL name parts. Only the 'BT' address of the user bound to :id is read.
    dbAddressFrom = addQuery(QStringLiteral("dbAddressFrom"),
                             QStringLiteral("SELECT ui.*, CONCAT_WS(' ', ui.first_name, ui.last_name) AS contact "
                                            "FROM jos_vm_user_info ui WHERE ui.address_type = 'BT' AND ui.user_id = :id"),
                             userInfo, {QStringLiteral("ui.user_info_id")});
    // This reads the 'ST' addresses of one user. It shares the table and key with dbAddress.
    dbCopyAddress = addQuery(QStringLiteral("dbCopyAddress"),
                             QStringLiteral("SELECT * FROM jos_vm_user_info where address_type='ST' and user_id = :user_id"),
                             userInfo, {userInfoId});
    // Names are cut to the width of kontakt (60).
    RepopulateContactScript1 = addCommand(
        QStringLiteral("RepopulateContactScript1"),
        QStringLiteral("UPDATE jos_vm_user_info SET kontakt = LEFT(TRIM(CONCAT(TRIM(COALESCE(first_name, '')), ' ', "
                       "TRIM(middle_name), ' ', TRIM(COALESCE(last_name, '')))), 60) "
                       "WHERE TRIM(middle_name) <> ''"));
    // This covers only rows whose middle name trims to empty. The script above covers rows with a
    // middle name, so the two scripts never set the same row.
    RepopulateContactScript2 = addCommand(
        QStringLiteral("RepopulateContactScript2"),
        QStringLiteral("UPDATE jos_vm_user_info SET kontakt = LEFT(TRIM(CONCAT(TRIM(COALESCE(first_name, '')), ' ', "
                       "TRIM(COALESCE(last_name, '')))), 60) "
                       "WHERE TRIM(middle_name) = ''"));

    // Orders
    const QString orders = QStringLiteral("jos_vm_orders");
    const QString orderId = QStringLiteral("order_id");
    const QString items = QStringLiteral("jos_vm_order_item");
    // The result has only six columns but is keyed by order_id, so edits write back to
    // jos_vm_orders.
    dbOrders = addQuery(QStringLiteral("dbOrders"),
                        QStringLiteral("SELECT order_id, user_id, country_id, shipdate, user_info_id, customerref "
                                       "FROM jos_vm_orders WHERE country_id = :region"),
                        orders, {orderId});
    // This is the full orders table as a Table kind. dbOrderLines follows its current row.
    tblOrders = addQuery(QStringLiteral("tblOrders"), QStringLiteral("SELECT * FROM jos_vm_orders"), orders, {orderId},
                         DatasetKind::Table);
    dbOrderLines = addQuery(QStringLiteral("dbOrderLines"), QStringLiteral("SELECT * from jos_vm_order_item"), items,
                            {QStringLiteral("order_item_id")});
    // Order lines follow the current row of tblOrders through order_id.
    dbOrderLines->setMaster(tblOrders, {orderId}, {orderId});
    // cdate is local Unix time; the list shows it two hours earlier.
    qryOrders = addQuery(
        QStringLiteral("qryOrders"),
        QStringLiteral("SELECT o.order_id, o.order_total, o.shipdate, o.user_id, "
                       "CAST(DATE_ADD('1970-01-01 00:00:00', INTERVAL (o.cdate - 7200) SECOND) AS DATETIME) AS orderdate, "
                       "a.company, CONCAT_WS(' ', NULLIF(a.first_name, ''), NULLIF(a.middle_name, ''), "
                       "NULLIF(a.last_name, '')) AS contact, a.city, a.country, a.zip, o.emailversturen, "
                       "o.personalmsg, o.customerref, o.ordertype, o.deliveryinstr, o.sendercomment, "
                       "o.customer_note, o.xmlverstuurd, o.xmldate, o.order_status, o.country_id "
                       "FROM jos_vm_orders o "
                       "LEFT JOIN jos_vm_order_user_info a ON a.order_id = o.order_id AND a.address_type = 'ST' "
                       "ORDER BY o.order_id DESC LIMIT 20000"),
        orders, {QStringLiteral("o.order_id")});
    // These lines follow qryOrders, which shows the newest 20000 orders. In that list, NULLIF
    // turns empty name parts into NULL so CONCAT_WS leaves no double spaces. Its LEFT JOIN keeps
    // orders that have no 'ST' address.
    QryOrderLines = addQuery(QStringLiteral("QryOrderLines"), QStringLiteral("SELECT * FROM jos_vm_order_item"), items,
                             {QStringLiteral("order_item_id")});
    QryOrderLines->setMaster(qryOrders, {orderId}, {orderId});
    dbOrderStatus = addQuery(QStringLiteral("dbOrderStatus"),
                             QStringLiteral("SELECT * from jos_vm_order_history where order_id = :order_id "
                                            "order by order_status_history_id"),
                             QStringLiteral("jos_vm_order_history"), {QStringLiteral("order_status_history_id")});
    // The status history follows the same qryOrders row as QryOrderLines.
    dbOrderStatus->setMaster(qryOrders, {orderId}, {orderId});
    dbOrderAddress = addQuery(QStringLiteral("dbOrderAddress"),
                              QStringLiteral("SELECT * FROM jos_vm_order_user_info where order_id = :order_id "
                                             "and address_type = 'ST'"),
                              QStringLiteral("jos_vm_order_user_info"), {QStringLiteral("order_info_id")});
    // No table is given, so this is read-only.
    dbSerialNumbers = addQuery(QStringLiteral("dbSerialNumbers"), QStringLiteral("SELECT * FROM jos_qel_serialnumbers"));
    // The serial numbers follow the current order line: its order_item_sku is matched to sku.
    dbSerialNumbers->setMaster(QryOrderLines, {QStringLiteral("order_item_sku")}, {QStringLiteral("sku")});
    // No key: a hold is found by all three of its values.
    QryOnHold = addQuery(QStringLiteral("QryOnHold"), QStringLiteral("select * from jos_qel_onhold"),
                         QStringLiteral("jos_qel_onhold"));

    // Product requests (the PDF and picture are read when shown)
    const QString requests = QStringLiteral("jos_qel_productrequests");
    // <=> compares NULL safely, so a request whose status is NULL is still listed. Only an exact
    // 'T' is left out.
    dbProductRequests = addQuery(QStringLiteral("dbProductRequests"),
                                 QStringLiteral("SELECT id, product_sku, product_name, request_user, request_date, "
                                                "request_status FROM jos_qel_productrequests "
                                                "WHERE NOT (request_status <=> BINARY 'T') ORDER BY id DESC"),
                                 requests, {id});
    // The two flags only say whether a PDF or image exists. readLargeObjects() fetches the bytes
    // from the same table by id.
    dbFullProductRequest = addQuery(
        QStringLiteral("dbFullProductRequest"),
        QStringLiteral("select id, product_sku, product_name, category_id, hs_code, product_weight, product_price, "
                       "minimum_quantity, countryoforigin, supplier, productiontime, deliverytime, product_unit, "
                       "cardbox_size, cardbox_quantity, cardbox_weight, pallet_size, pallet_quantity, pallet_weight, "
                       "specifications, quantity_ordered, request_user, request_date, request_status, "
                       "request_handledby, request_comment, regions, mailsend, "
                       "(pdffile IS NOT NULL) AS has_pdffile, (image IS NOT NULL) AS has_image "
                       "from jos_qel_productrequests where id = :id"),
        requests, {id});
    // BINARY makes 'R' and 'H' match only in upper case. PENDING is the count of such requests by
    // :userid.
    CheckProductRequest = addQuery(QStringLiteral("CheckProductRequest"),
                                   QStringLiteral("SELECT COUNT(*) AS PENDING FROM jos_qel_productrequests "
                                                  "WHERE request_user = :userid "
                                                  "AND request_status IN (BINARY 'R', BINARY 'H')"));

    // Special tables
    dbSKUConversie = addQuery(QStringLiteral("dbSKUConversie"), QStringLiteral("SELECT * from jos_qel_skuconversie"),
                              QStringLiteral("jos_qel_skuconversie"));
    // The confirmation image is read separately by product_sku, as largeObjectTables() lists.
    dbWardexSKU = addQuery(QStringLiteral("dbWardexSKU"),
                           QStringLiteral("select product_sku, wardex_sku, shopurl, reply, emailknopkleur, "
                                          "(confirmationimage IS NOT NULL) AS has_confirmationimage "
                                          "from jos_qel_ewswardex"),
                           QStringLiteral("jos_qel_ewswardex"), {QStringLiteral("product_sku")});
    dbSKUExternal = addQuery(QStringLiteral("dbSKUExternal"), QStringLiteral("select * from jos_qel_handledexternal"),
                             QStringLiteral("jos_qel_handledexternal"), {QStringLiteral("product_sku")});
    // The LEFT JOIN keeps BOM SKUs that have no product, with a NULL Product_name.
    QryBom = addQuery(QStringLiteral("QryBom"),
                      QStringLiteral("SELECT DISTINCT b.BOMSKU, p.product_name AS Product_name FROM jos_qel_bom b "
                                     "LEFT JOIN jos_vm_product p ON p.product_sku = b.BOMSKU "
                                     "ORDER BY b.BOMSKU, p.product_name"));
    // Linked to QryBom without key fields, so the link never narrows it.
    QryBomParts = addQuery(QStringLiteral("QryBomParts"), QStringLiteral("SELECT * from jos_qel_bom"),
                           QStringLiteral("jos_qel_bom"));
    QryBomParts->setMaster(QryBom, {}, {});

    // Free components
    MySQLCMD = addCommand(QStringLiteral("MySQLCMD"), QString());
    // This starts with no SQL and no table, so it is read-only. MySQLCMD above also starts with no
    // SQL.
    dbQuery = addQuery(QStringLiteral("dbQuery"), QString());

    // In-memory tables
    OutOfStock = addMemTable(QStringLiteral("OutOfStock"),
                             {{QStringLiteral("SKU"), QMetaType::QString, 64},
                              {QStringLiteral("Requested"), QMetaType::Int},
                              {QStringLiteral("Available"), QMetaType::Int},
                              {QStringLiteral("Description"), QMetaType::QString, 64}});
    // Rows are ordered by CountryID. String fields carry a width, like the 20 of CountryName.
    PublishedTable = addMemTable(QStringLiteral("PublishedTable"),
                                 {{QStringLiteral("CountryID"), QMetaType::Short},
                                  {QStringLiteral("Check"), QMetaType::Bool},
                                  {QStringLiteral("CountryName"), QMetaType::QString, 20},
                                  {QStringLiteral("Stock"), QMetaType::Int},
                                  {QStringLiteral("Created"), QMetaType::QDateTime},
                                  {QStringLiteral("NoLongerUsed"), QMetaType::Bool},
                                  {QStringLiteral("ProductID"), QMetaType::Int},
                                  {QStringLiteral("Reserved"), QMetaType::Int},
                                  {QStringLiteral("TotalStock"), QMetaType::Int}},
                                 {QStringLiteral("CountryID")});

    // Look-ups
    lkpUsers = addQuery(QStringLiteral("lkpUsers"),
                        QStringLiteral("SELECT id, name, username, email, `function`, country_id "
                                       "FROM jos_users ORDER BY username"));
    // The look-ups have no table, so they are read-only.
    lkpCountry = addQuery(QStringLiteral("lkpCountry"),
                          QStringLiteral("SELECT country_id, country_name, country_nummer, wardex_region, "
                                         "external_stock, country_email FROM jos_country ORDER BY country_name"));
    // This uses the same column list as dbParameters, but reads the row whose ID equals :region.
    lkpParameters = addQuery(QStringLiteral("lkpParameters"),
                             QStringLiteral("SELECT %1 FROM jos_qel_parameters WHERE ID = :region").arg(ParameterColumns));
}

// The datasets, commands and connection are children of this object, so QObject deletes them after
// this body runs.
TMainData::~TMainData()
{
    // Models first: they watch the datasets.
    qDeleteAll(m_sources);
    // The hash is cleared so no deleted model stays reachable through it.
    m_sources.clear();
}

DatasetModel *TMainData::source(const QString &datasetName)
{
    // Models are cached by dataset name, so repeated calls return the same model.
    if (DatasetModel *model = m_sources.value(datasetName))
        return model;
    Dataset *ds = dataset(datasetName);
    // An unknown name gives nullptr and creates nothing.
    if (!ds)
        return nullptr;
    auto *model = new DatasetModel(ds, this);
    // dsUsers belongs to dbUsers; a query of the same stem gets its full name.
    const bool clash = !datasetName.startsWith(QLatin1String("db"))
        && std::any_of(m_datasetOrder.cbegin(), m_datasetOrder.cend(), [&](const QString &other) {
               return other != datasetName && other.startsWith(QLatin1String("db"))
                   && other.mid(2).compare(model->objectName().mid(2), Qt::CaseInsensitive) == 0;
           });
    if (clash)
        model->setObjectName(QStringLiteral("ds") + datasetName);
    m_sources.insert(datasetName, model);
    return model;
}

QStringList TMainData::commandNames() const
{
    QStringList names = m_commands.keys();
    // keys() has no set order, so the names are sorted.
    names.sort();
    return names;
}

QStringList TMainData::storedProcNames() const
{
    QStringList names = m_procs.keys();
    // These are sorted for the same reason as commandNames().
    names.sort();
    return names;
}

QByteArray TMainData::readLargeObject(const QString &table, const QString &column, const QVariant &key)
{
    // Product pictures come from the cache. Every other column goes through the checked query
    // below.
    if (table == QLatin1String("jos_qel_pictures") && column == QLatin1String("picture"))
        return m_pictures->picture(key.toString());
    // A missing row gives an empty array.
    return readLargeObjects(table, {column}, key).value(column);
}

QHash<QString, QByteArray> TMainData::readLargeObjects(const QString &table, const QStringList &columns,
                                                       const QVariant &key)
{
    const auto it = largeObjectTables().constFind(table);
    QStringList quoted;
    for (const QString &column : columns) {
        // Every column is checked before any SQL is built. One unknown column refuses the whole
        // request.
        if (it == largeObjectTables().cend() || !it->columns.contains(column))
            throw DataError(QString(), QStringLiteral("no large object %1.%2").arg(table, column));
        quoted << QStringLiteral("`%1`").arg(column);
    }
    QHash<QString, QByteArray> result;
    // With no columns, no query runs and the result is empty. An unknown table is not refused in
    // this case.
    if (columns.isEmpty())
        return result;
    StatementResult r = MyConnection->run(
        QStringLiteral("SELECT %1 FROM `%2` WHERE `%3` = :key").arg(quoted.join(QStringLiteral(", ")), table, it->key),
        {{QStringLiteral("key"), key}});
    if (!r)
        throw DataError(table, r.error);
    // Only the first row is read. If no row has the key, every requested column maps to an empty
    // array.
    const bool found = r.query.next();
    for (int i = 0; i < columns.size(); ++i)
        result.insert(columns.at(i), found ? r.query.value(i).toByteArray() : QByteArray());
    return result;
}

void TMainData::writeLargeObject(const QString &table, const QString &column, const QVariant &key,
                                 const QByteArray &bytes)
{
    const auto it = largeObjectTables().constFind(table);
    // The same check as readLargeObjects(): only listed table and column names reach the statement
    // text.
    if (it == largeObjectTables().cend() || !it->columns.contains(column))
        throw DataError(QString(), QStringLiteral("no large object %1.%2").arg(table, column));
    StatementResult r = MyConnection->run(
        QStringLiteral("UPDATE `%2` SET `%1` = :bytes WHERE `%3` = :key").arg(column, table, it->key),
        {{QStringLiteral("bytes"), bytes.isNull() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(bytes)},
         {QStringLiteral("key"), key}},
        StatementKind::Write);
    if (!r)
        throw DataError(table, r.error);
    // The cache entry is dropped only after a successful write, so the next read fetches the new
    // bytes.
    if (table == QLatin1String("jos_qel_pictures"))
        m_pictures->invalidate(key.toString());
}

} // namespace data
