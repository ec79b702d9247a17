/*
 * Schema tests that compare a fresh TestDatabase against the tenant list. tenant() gives each
 * table's column names and primary key, and the checks read information_schema in both directions,
 * so the database must hold every listed table and column and nothing more. Further slots check
 * each table's engine and collation, that a database built with Options{false} lacks three tables
 * while keeping the rest, and that three stored procedures run. The column and key _data slots
 * both use addTenantRows, so they cover the same list of tables.
 */
#include "support/TestDatabase.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QtTest>

/// The tenant schema: exactly the tables, columns and keys of a firm's
/// tenant, the optional tables can be left out, and the procedures can be
/// called.
class TestSchema : public QObject
{
    Q_OBJECT

private:
    // Reads a table's column names from information_schema for this test database's schema. A
    // table that does not exist gives an empty set, which the callers treat as absence.
    static QSet<QString> columnsOf(const testing::TestDatabase &tdb, const QString &table)
    {
        QSqlQuery q(tdb.db());
        q.prepare(QStringLiteral("SELECT COLUMN_NAME FROM information_schema.COLUMNS "
                                 "WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ?"));
        q.addBindValue(tdb.name());
        q.addBindValue(table);
        q.exec();
        QSet<QString> cols;
        while (q.next())
            cols.insert(q.value(0).toString());
        return cols;
    }

    // One tenant table as literal text. columns is a space-separated list of names, and key lists
    // its columns in key order separated by spaces, the same form that primaryKeyOf returns.
    struct TenantTable {
        const char *name;
        const char *columns;
        const char *key;  ///< the primary key's columns; empty for a table without one
    };

    /// A firm's tenant as the program knows it: every table and column the
    /// program reads or writes, and nothing else.
    static QList<TenantTable> tenant()
    {
        // Twenty-six tables. tablesAreInnoDbAndCaseInsensitive compares this count with the tables
        // actually present, so an entry added or dropped here must also appear in or leave the
        // schema. An empty key marks a table that must have no primary key.
        return {
            {"jos_users", "id name username email password usertype block registerDate lastvisitDate params "
                "function opties country_id more_country view_country catagory_id", "id"},
            {"jos_country", "country_id country_name country_nummer wardex_region external_stock country_email",
                "country_id"},
            {"jos_qel_parameters", "ID klantNaam ExtNo IdNr DirToWardex DirFromWardex OrderXmlFileName StockXmlFileName "
                "ReservXmlFileName SQLsrvImportURL SQLsrvExportURL Logo CompanyUserEmail KestoOrderEmail "
                "ReportNaam ReportLine1 ReportLine2 ReportLine3 Vrijveld1 Vrijveld2 Vrijveld3 Vrijveld4 "
                "Vrijveld5 Vrijveld6 Vrijveld7 Vrijveld8 AdminVeld1 AdminVeld2 AdminVeld3 AdminVeld4 "
                "AdminVeld5 ToonCustomerRef CategorieEdit Reservations versie minimumorder "
                "minimumorderkost cadeausku cadeauprijs popupvraag optie1 optie2 optie3 optie4 NEXTSKU "
                "OrderButtonPicture ProductsButtonPicture HotProductsButton ShopButtonPicture "
                "HotShopButton OrdersButtonPicture HotOrdersButton ExitButtonPicture HotExitButton "
                "HelpButtonPicture HotHelpButton OptionsButtonPicture HotOptionsButton "
                "PrinterButtonPicture HotPrinterButton QuickListButtonPicture HotQuickListButton "
                "AddressButtonPicture HotAddressButton CategoriesButtonPicture HotCategoriesButton "
                "UserButtonPicture HotUserButton", "ID"},
            {"jos_vm_country", "country_3_code country_name", ""},
            {"jos_vm_product", "product_id product_sku country_id product_name product_s_desc product_desc "
                "product_in_stock product_in_reservation product_publish active cdate mdate vendor_id "
                "product_thumb_image product_full_image product_weight product_length product_width "
                "product_height product_weight_uom product_lwh_uom product_unit product_packaging "
                "packaging_unit product_url product_available_date product_special product_discount_id "
                "ship_code_id attribute custom_attribute ean location hs_code minimum_stock Vrijveld1 "
                "Vrijveld2 Vrijveld3 Vrijveld4 Vrijveld5 Vrijveld6 Vrijveld7 Vrijveld8 AdminVeld1 "
                "AdminVeld2 AdminVeld3 AdminVeld4 AdminVeld5", "product_id"},
            {"jos_vm_product_price", "product_id product_price product_currency product_price_vdate product_price_edate "
                "cdate mdate shopper_group_id price_quantity_start price_quantity_end", "product_id"},
            {"jos_vm_category", "category_id category_name category_description list_order country_id "
                "category_publish vendor_id parent_id", "category_id"},
            {"jos_vm_product_category_xref", "product_id category_id product_list", ""},
            {"jos_qel_pictures", "sku picture", "sku"},
            {"jos_qel_ewswardex", "product_sku wardex_sku confirmationimage shopurl reply emailknopkleur", "product_sku"},
            {"jos_vm_product_stock_trasaction", "product_id old_stock new_stock stockdate", ""},
            {"jos_vm_user_info", "user_info_id user_id address_type address_type_name company title first_name "
                "middle_name last_name phone_1 phone_2 fax address_1 address_2 city state zip country "
                "user_email extra_field_1 extra_field_2 extra_field_3 extra_field_4 extra_field_5 "
                "cdate mdate perms display kontakt sendercomment country_id", "user_info_id"},
            {"jos_vm_orders", "order_id user_id vendor_id order_number user_info_id country_id order_status cdate "
                "mdate shipdate customerref customer_note deliveryinstr personalmsg sendercomment "
                "ordertype emailversturen xmlverstuurd xmldate order_total order_subtotal "
                "order_currency order_tax order_shipping order_shipping_tax coupon_discount "
                "order_discount order_tax_details ip_address ship_method_id", "order_id"},
            {"jos_vm_order_item", "order_item_id order_id user_info_id vendor_id product_id order_item_sku "
                "order_item_name product_quantity product_item_price product_final_price "
                "order_item_currency order_status cdate mdate saldo product_attribute "
                "product_request valueforcustoms", "order_item_id"},
            {"jos_vm_order_history",
                "order_status_history_id order_id order_status_code date_added customer_notified comments",
                "order_status_history_id"},
            {"jos_vm_order_user_info", "order_info_id order_id user_id address_type address_type_name company title "
                "last_name first_name middle_name phone_1 phone_2 fax address_1 address_2 city state "
                "country zip user_email extra_field_1 extra_field_2 extra_field_3 extra_field_4 "
                "extra_field_5 bank_account_nr bank_name bank_sort_code bank_iban "
                "bank_account_holder bank_account_type", "order_info_id"},
            {"jos_qel_shoppingcart", "user_id sku description quantity item_price line_price", ""},
            {"jos_qel_quicklists", "id user_id description permanent", "id"},
            {"jos_qel_quicklists_items", "id line sku description quantity", ""},
            {"jos_qel_productrequests", "id product_sku product_name category_id hs_code product_weight product_price "
                "minimum_quantity countryoforigin supplier productiontime deliverytime product_unit "
                "cardbox_size cardbox_quantity cardbox_weight pallet_size pallet_quantity "
                "pallet_weight specifications quantity_ordered request_user request_date "
                "request_status request_handledby request_comment regions pdffile image mailsend", "id"},
            {"jos_qel_reservations", "product_sku country_id quantity oldstock newstock date xml_versturen "
                "total_stock_change user_id", ""},
            {"jos_qel_onhold", "OrderRef Datum Reden", ""},
            {"jos_qel_serialnumbers", "id sku itemnr serialnr customerref", "id"},
            {"jos_qel_skuconversie", "OrigSKU NewSKU Shipper", ""},
            {"jos_qel_handledexternal",
                "product_sku external_sku product_name email emailcc export sftp frequentie vrijveld1", "product_sku"},
            {"jos_qel_bom", "BOMSKU SKU COUNT", ""},
        };
    }

    // Lists every table name in this test database's schema, as information_schema.TABLES reports
    // them.
    static QSet<QString> tablesOf(const testing::TestDatabase &tdb)
    {
        QSqlQuery q(tdb.db());
        q.prepare(QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = ?"));
        q.addBindValue(tdb.name());
        q.exec();
        QSet<QString> tables;
        while (q.next())
            tables.insert(q.value(0).toString());
        return tables;
    }

    /// The columns of a table's primary key, in key order.
    static QString primaryKeyOf(const testing::TestDatabase &tdb, const QString &table)
    {
        // GROUP_CONCAT joins the key's columns with spaces in index order, for example "order_id".
        // A table without a primary key has no PRIMARY rows, so the result is NULL. NULL converts
        // to an empty QString, which compares equal to the empty key in tenant().
        return tdb.scalar(QStringLiteral("SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX SEPARATOR ' ') "
                                         "FROM information_schema.STATISTICS "
                                         "WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ? AND INDEX_NAME = 'PRIMARY'"),
                          {tdb.name(), table})
            .toString();
    }

    // Fills a _data table with one row per tenant table, each named after its table, so a failure
    // report shows which table broke.
    static void addTenantRows()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("key");
        for (const TenantTable &t : tenant())
            QTest::newRow(t.name) << QString::fromLatin1(t.name) << QString::fromLatin1(t.columns)
                                  << QString::fromLatin1(t.key);
    }

private slots:
    void tablesHaveTheirColumns_data() { addTenantRows(); }

    void tablesHaveTheirColumns()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        QFETCH(QString, table);
        QFETCH(QString, columns);
        // This slot only checks that the listed columns exist; schemaHasNothingBeyondTheTenant
        // checks the other direction.
        const QSet<QString> have = columnsOf(tdb, table);
        // An empty column set means the table is missing. That is reported once, because QVERIFY2
        // ends the slot before the per-column loop runs.
        QVERIFY2(!have.isEmpty(), qPrintable(table + QStringLiteral(" does not exist")));
        // SkipEmptyParts keeps stray spaces in the column text from producing an empty column
        // name.
        for (const QString &col : columns.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            QVERIFY2(have.contains(col), qPrintable(table + QLatin1Char('.') + col + QStringLiteral(" missing")));
    }

    // The tenant is the firm's: our schema files add no table or column of
    // their own.
    void schemaHasNothingBeyondTheTenant()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        // described maps each table name to its set of column names, for lookups in the loop
        // below.
        QHash<QString, QSet<QString>> described;
        for (const TenantTable &t : tenant()) {
            const QStringList columns = QString::fromLatin1(t.columns).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            described.insert(QString::fromLatin1(t.name), QSet<QString>(columns.cbegin(), columns.cend()));
        }
        QStringList beyond;
        // Collects whole tables that are not described, and adds the extra columns of described
        // tables as table.column.
        for (const QString &table : tablesOf(tdb)) {
            if (!described.contains(table)) {
                beyond << table;
                continue;
            }
            for (const QString &column : columnsOf(tdb, table))
                if (!described.value(table).contains(column))
                    beyond << table + QLatin1Char('.') + column;
        }
        // Sorting gives the failure report a stable order, independent of the order in which
        // information_schema returns tables and columns.
        beyond.sort();
        QCOMPARE(beyond, QStringList());
    }

    // A table has the key it is described with, or none.
    void tablesHaveTheirKeys_data() { addTenantRows(); }

    void tablesHaveTheirKeys()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        QFETCH(QString, table);
        QFETCH(QString, key);
        // An empty expected key means the table must have no primary key at all.
        QCOMPARE(primaryKeyOf(tdb, table), key);
    }

    void tablesAreInnoDbAndCaseInsensitive()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        QSqlQuery q(tdb.db());
        q.prepare(QStringLiteral("SELECT TABLE_NAME, ENGINE, TABLE_COLLATION FROM information_schema.TABLES "
                                 "WHERE TABLE_SCHEMA = ?"));
        q.addBindValue(tdb.name());
        QVERIFY(q.exec());
        // n counts the reported tables, so their number can be compared with the tenant list
        // afterwards.
        int n = 0;
        while (q.next()) {
            ++n;
            // Every table must use InnoDB, the engine whose row locks and lock-wait timeout the
            // row-write tests depend on.
            QCOMPARE(q.value(1).toString(), QStringLiteral("InnoDB"));
            // A collation ending in _ci compares without regard to letter case; the table name
            // serves as the failure message.
            QVERIFY2(q.value(2).toString().endsWith(QStringLiteral("_ci")), qPrintable(q.value(0).toString()));
        }
        // With the default options the schema must hold exactly the 26 listed tables, no more and
        // no fewer.
        QCOMPARE(n, int(tenant().size()));
        // Login names differing in case are found together, as production does.
        tdb.insert(QStringLiteral("jos_users"), {{QStringLiteral("username"), QStringLiteral("Bob")}});
        tdb.insert(QStringLiteral("jos_users"), {{QStringLiteral("username"), QStringLiteral("bob")}});
        // Bob and bob both match BOB under the case-insensitive collation, so the count is 2.
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_users WHERE username = ?"),
                            {QStringLiteral("BOB")}).toInt(), 2);
    }

    void optionalTablesCanBeLeftOut()
    {
        // Options{false} builds the database without the optional tables. The test requires the
        // three listed ones to be absent while a core table such as jos_vm_product remains.
        testing::TestDatabase tdb(testing::TestDatabase::Options{false});
        OVREL_REQUIRE_DB(tdb);
        for (const char *t : {"jos_qel_skuconversie", "jos_qel_handledexternal", "jos_qel_bom"})
            QVERIFY(columnsOf(tdb, QString::fromLatin1(t)).isEmpty());
        QVERIFY(!columnsOf(tdb, QStringLiteral("jos_vm_product")).isEmpty());
    }

    void proceduresCanBeCalled()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        // Each call must leave exec's QString result empty, meaning no error text was reported.
        QCOMPARE(tdb.exec(QStringLiteral("CALL TransferToBoutique(?)"), {QStringLiteral("SKU-1")}), QString());
        QCOMPARE(tdb.exec(QStringLiteral("CALL UpdateProductSeasonOrdered(?, ?, ?, ?)"),
                          {3, QStringLiteral("SKU-2"), QDate(2026, 1, 1), 12}), QString());
        // The second argument is the session variable @saldo, which the procedure writes and the
        // next query reads back. CAST AS SIGNED makes it read as an integer, and it must be 0 for
        // argument 7 on freshly made tables.
        QCOMPARE(tdb.exec(QStringLiteral("CALL QuerySaldoToReceive(?, @saldo)"), {7}), QString());
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT CAST(@saldo AS SIGNED)")).toInt(), 0);
    }
};

// Runs the slots under a core application, with no GUI.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
