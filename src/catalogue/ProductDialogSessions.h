#pragma once

#include "catalogue/NewProductDialog.h"
#include "catalogue/ProductEditDialog.h"

#include <QPixmap>
#include <QString>

namespace data {
class TMainData;
}

namespace catalogue {

/// The edition's switches and the main window's placeholders that the
/// product dialogs read.
struct CatalogueEdition {
    bool coverDownload = false;
    QString coverPictureAddress;
    bool altNoProductPicture = false;
    bool storeNoProductPicture = false;
    bool autoSkuNumbering = false;
    bool customerAdministration = false;
    QPixmap noProduct;
    QPixmap noProductAlt;
};

/// The product editor's session from the data module: the captions of the
/// current parameters row and the picture cache to tell.
ProductEditSession productEditSession(data::TMainData &md, const CatalogueEdition &edition);

/// The new-product dialog's session from the data module: the logged-in
/// user's regions (or the chosen customer), the current parameters row and
/// the products tab's current product row as the source of a duplicate.
NewProductSession newProductSession(data::TMainData &md, const CatalogueEdition &edition, const QString &selectorText,
                                    int selectedRegion);

} // namespace catalogue
