/*
 * Builds the sessions the product dialogs run on, from the data module's current rows and the
 * edition's switches. Dataset values are read through two helpers that give 0 or empty text when a
 * dataset is missing, closed or has no current row, or when the field is absent.
 * productEditSession copies the parameter captions and picture settings, and gives the editor a
 * callback into the module's picture cache. newProductSession works out the region list, the
 * parameters id, the user's role, the current product id and the encoded placeholder.
 */
#include "catalogue/ProductDialogSessions.h"

#include "catalogue/RegionListFilter.h"
#include "data/MainData.h"
#include "ui/common/Dialogs.h"

namespace catalogue {

namespace {

bool hasCurrentRow(const data::Dataset *dataset)
{
    return dataset && dataset->isOpen() && dataset->recNo() >= 0;
}

QString currentText(const data::Dataset *dataset, const QString &field)
{
    return hasCurrentRow(dataset) && dataset->hasField(field) ? dataset->value(field).toString() : QString();
}

} // namespace

ProductEditSession productEditSession(data::TMainData &md, const CatalogueEdition &edition)
{
    ProductEditSession s;
    s.connection = md.MyConnection;
    // Captions are numbered from 1 in the field names (Vrijveld1 and so on) but stored from index
    // 0.
    for (int i = 1; i <= FreeFieldCount; ++i)
        s.freeCaptions << currentText(md.dbParameters, QStringLiteral("Vrijveld%1").arg(i));
    for (int i = 1; i <= AdminFieldCount; ++i)
        s.adminCaptions << currentText(md.dbParameters, QStringLiteral("AdminVeld%1").arg(i));
    s.coverDownload = edition.coverDownload;
    s.coverPictureAddress = edition.coverPictureAddress;
    s.altNoProductPicture = edition.altNoProductPicture;
    s.storeNoProductPicture = edition.storeNoProductPicture;
    s.noProduct = edition.noProduct;
    s.noProductAlt = edition.noProductAlt;
    data::TMainData *module = &md;
    // The callback holds a pointer to the data module, so the session must not be used after md is
    // gone.
    s.pictureChanged = [module](const QString &sku) { module->pictures().invalidate(sku); };
    return s;
}

NewProductSession newProductSession(data::TMainData &md, const CatalogueEdition &edition, const QString &selectorText,
                                    int selectedRegion)
{
    NewProductSession s;
    s.connection = md.MyConnection;
    const data::Dataset *user = md.qryUsers;
    const RegionListFilter regions =
        RegionListFilter::build(hasCurrentRow(user) ? user->value(QStringLiteral("country_id")).toInt() : 0,
                                currentText(user, QStringLiteral("more_country")),
                                currentText(user, QStringLiteral("view_country")));
    QString error;
    s.regions = newProductRegions(*md.MyConnection, regions, edition.customerAdministration, selectorText,
                                  selectedRegion, &error);
    // A read error is shown at once, with no owner window. The session is still returned, with
    // whatever region list newProductRegions gave.
    if (!error.isEmpty())
        ui::ShowMessageDialog(nullptr, error);
    s.autoSkuNumbering = edition.autoSkuNumbering;
    // Without a current parameters row the id stays 0.
    s.parametersId = hasCurrentRow(md.dbParameters) ? md.dbParameters->value(QStringLiteral("ID")).toInt() : 0;
    s.role = currentText(user, QStringLiteral("function"));
    if (hasCurrentRow(md.dbFullProduct) && md.dbFullProduct->hasField(QStringLiteral("product_id")))
        s.currentProductId = md.dbFullProduct->value(QStringLiteral("product_id")).toInt();
    // The placeholder is encoded from noProductAlt when storeNoProductPicture is set, and from
    // noProduct otherwise.
    s.placeholder = jpegBytes((edition.storeNoProductPicture ? edition.noProductAlt : edition.noProduct).toImage());
    return s;
}

} // namespace catalogue
