#pragma once

#include "data/Command.h"
#include "data/Dataset.h"
#include "data/DatasetModel.h"
#include "data/PictureCache.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace data {

class Connection;

/// The data module: the program's one connection and every shared dataset,
/// command, stored procedure and in-memory table, each under its name with
/// its statement, parameters, update table and master link. Screens reach
/// them through the typed members or by name; no SQL of the shared
/// datasets lives anywhere else.
class TMainData : public QObject
{
    Q_OBJECT

public:
    explicit TMainData(QObject *parent = nullptr);
    ~TMainData() override;

    /// The instance the program runs with (the latest one created).
    static TMainData *instance();

    Connection *MyConnection = nullptr;

    /// nullptr when there is no dataset of that name.
    Dataset *dataset(const QString &name) const { return m_datasets.value(name); }
    Command *command(const QString &name) const { return m_commands.value(name); }
    StoredProc *storedProc(const QString &name) const { return m_procs.value(name); }
    /// The data source (`ds...`) of a dataset, created on first use.
    DatasetModel *source(const QString &datasetName);
    QStringList datasetNames() const { return m_datasetOrder; }
    QStringList commandNames() const;
    QStringList storedProcNames() const;

    /// Product pictures by SKU, read when shown.
    PictureCache &pictures() { return *m_pictures; }

    /// One large object (picture, PDF) of one row, read when it is shown:
    /// Logo and button pictures of jos_qel_parameters by ID, pdffile and
    /// image of jos_qel_productrequests by id, confirmationimage of
    /// jos_qel_ewswardex by product_sku, picture of jos_qel_pictures by sku.
    /// Throws DataError for any other table or column.
    QByteArray readLargeObject(const QString &table, const QString &column, const QVariant &key);
    /// Several large objects of one row in one statement (the button
    /// pictures at session start), by column name.
    QHash<QString, QByteArray> readLargeObjects(const QString &table, const QStringList &columns, const QVariant &key);
    /// Writes one such large object (an UPDATE of the existing row).
    void writeLargeObject(const QString &table, const QString &column, const QVariant &key,
                          const QByteArray &bytes);
    /// The picture columns of jos_qel_parameters (Logo and the button pictures).
    static QStringList parameterPictureColumns();

    // Session and users
    Dataset *qryUsers, *dbUsers, *qryUUID;
    Command *MYSQLKeepAlive;
    // Regions and parameters
    Dataset *dbCountry, *QryExternalStock, *dbParameters, *dbShipCountry;
    // Catalogue
    Dataset *dbProducts, *dbProductPrice, *dbFullProduct, *dbMiniProduct, *dbMiniProductExtra,
        *dbSKUExist, *dbPictures, *dbCategories, *dbCatParent, *qryCatChild, *QuickCat, *QryUniqueCat,
        *QryCategories, *QryCatRef, *qryPriceless, *dbReservations;
    Command *DeActivateProduct;
    StoredProc *spTransferToBoutique, *spUpdateProductSeasonOrdered, *spQuerySaldoToReceive;
    // Shop, cart and selection
    Dataset *dbShoppingCart, *qryCartValue, *dbCartSelection, *dbUserSelection,
        *qryTotalQuantityUSerSelection, *dbQuickLists, *dbQuickListItems;
    Command *MYSQLCreateSelection, *MYSQLFillSelection, *MySQLZeroSelection;
    // Addresses
    Dataset *dbAddress, *dbAddressFrom, *dbCopyAddress;
    Command *RepopulateContactScript1, *RepopulateContactScript2;
    // Orders
    Dataset *dbOrders, *tblOrders, *dbOrderLines, *qryOrders, *QryOrderLines, *dbOrderStatus,
        *dbOrderAddress, *dbSerialNumbers, *QryOnHold;
    // Product requests
    Dataset *dbProductRequests, *dbFullProductRequest, *CheckProductRequest;
    // Special tables (the first, third and fourth read optional tables)
    Dataset *dbSKUConversie, *dbWardexSKU, *dbSKUExternal, *QryBom, *QryBomParts;
    // Free components
    Command *MySQLCMD;
    Dataset *dbQuery;
    // In-memory tables
    Dataset *OutOfStock, *PublishedTable;
    // Look-ups of their own for screens that only look something up, so
    // that a filter or position left on the shared datasets cannot change
    // their answers.
    Dataset *lkpUsers, *lkpCountry, *lkpParameters, *lkpMiniProduct, *lkpCategories;

private:
    Dataset *addQuery(const QString &name, const QString &sql, const QString &table = QString(),
                      const QStringList &keys = {}, DatasetKind kind = DatasetKind::Query);
    Command *addCommand(const QString &name, const QString &sql);
    StoredProc *addProc(const QString &name, const QString &procedure, const QStringList &in,
                        const QString &out = QString());
    Dataset *addMemTable(const QString &name, const QList<MemField> &fields, const QStringList &order = {});

    QHash<QString, Dataset *> m_datasets;
    QStringList m_datasetOrder;
    QHash<QString, Command *> m_commands;
    QHash<QString, StoredProc *> m_procs;
    QHash<QString, DatasetModel *> m_sources;
    std::unique_ptr<PictureCache> m_pictures;
};

/// The data module the program runs with.
TMainData &MainData();

} // namespace data
