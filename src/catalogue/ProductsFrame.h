#pragma once

#include "catalogue/ProductsLogic.h"
#include "ui/common/QelFrame.h"

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QVariant>
#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace data {
class Dataset;
class TMainData;
}

namespace ui {
class FitColumns;
class GradientPanel;
}

namespace catalogue {

class ProductDetailsModel;
class ProductListModel;
class PublishedStatusModel;

/// What the products tab reads of the main window and the edition.
struct ProductsSession {
    int region = 0;  ///< the selected region or customer when the tab opens
    bool customerAdministration = false;
    bool perCustomerCatalogue = false;
    bool showReservedStock = false;
    QPixmap placeholder;  ///< laid over the thumbnail of a SKU without a picture
};

/// The products tab: the catalogue with each SKU's details, picture and
/// status per region; staff publish, hide, create in a further region,
/// activate and deactivate from here, and open the product dialogs.
class TfrmProducts : public ui::TfrmQelFrame
{
    Q_OBJECT

public:
    static QString key() { return QStringLiteral("Products"); }
    static QString title() { return QStringLiteral("Products"); }

    explicit TfrmProducts(QWidget *parent = nullptr);
    TfrmProducts(data::TMainData &md, QWidget *parent = nullptr);
    ~TfrmProducts() override;

    /// Set before Initialize.
    void setSession(const ProductsSession &session) { m_session = session; }
    /// Where Initialize takes the session from, when it is known only then.
    void setSessionSource(std::function<ProductsSession()> source) { m_sessionSource = std::move(source); }

    void Initialize() override;

    // The dialogs the buttons open; a button whose dialog is not given stays disabled.
    /// "Edit" (newMode false) and the editor of a new product; true when saved.
    std::function<bool(const QString &sku, bool newMode)> editProduct;
    /// "New Product": the new SKU, or empty when none was made.
    std::function<QString()> newProduct;
    /// "Rename SKU": the new code, or empty.
    std::function<QString(const QString &sku, const QString &shortDescription)> renameSku;
    /// "Change Reservations"; true when something was stored.
    std::function<bool(const QString &sku, const QString &name)> changeReservations;

    /// Shows the SKU in the list and follows it; false when it is not listed.
    bool focusSku(const QString &sku);
    /// Reads the list and the focused SKU again after a dialog changed them.
    void refreshAfterEdit();

    /// The SKU the list grid focuses; empty for none.
    QString focusedSku() const;
    /// The SKU whose status, details and picture the panel shows.
    QString followedSku() const { return m_followedSku; }
    bool showInactive() const { return m_scope.showInactive; }
    bool categoryChosen() const;
    const ProductsRights &rights() const { return m_rights; }

    ProductListModel *listModel() const { return m_listModel; }
    PublishedStatusModel *statusModel() const { return m_statusModel; }
    ProductDetailsModel *detailsModel() const { return m_detailsModel; }

    ui::GradientPanel *Panel = nullptr;
    QTableView *ProductView = nullptr;
    QLabel *lblSearch = nullptr;
    QLineEdit *SearchEdit = nullptr;
    QComboBox *CategoryEdit = nullptr;
    QPushButton *Previous = nullptr;
    QPushButton *Next = nullptr;
    QTableView *ProductDetails = nullptr;
    QLabel *lblStatus = nullptr;
    QTableView *GridView = nullptr;
    QPushButton *btnBoutique = nullptr;
    QLabel *lblThumbnail = nullptr;
    QLabel *Thumbnail = nullptr;
    QLabel *lblShortDescription = nullptr;
    QPlainTextEdit *ShortDescription = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnNew = nullptr;
    QPushButton *btnChangeSKU = nullptr;
    QPushButton *btnReservations = nullptr;
    QPushButton *btnNoLongerUsed = nullptr;
    QPushButton *btnDeActivate = nullptr;
    QTimer *Timer1 = nullptr;
    /// Follows the list's cursor once it rests.
    QTimer *FollowTimer = nullptr;

public slots:
    void UpdateSaldo();
    void PublishedRefresh();
    void ProductViewFocusedRecordChanged();
    void GridViewCellClick(const QModelIndex &index);
    void SearchEditPropertiesChange();
    void Timer1Timer();
    void CategoryEditPropertiesChange();
    void NextClick();
    void PreviousClick();
    void btnEditClick();
    void btnNewClick();
    void btnChangeSKUClick();
    void btnReservationsClick();
    void btnNoLongerUsedClick();
    void btnDeActivateClick();
    void btnBoutiqueClick();

private:
    void build();
    void layOut();
    void applyRights();
    /// The user's top category (`catagory_id`); 0 for all.
    int topCategory() const;
    /// Sends the read of fillCategories() ahead (Dataset::sendAhead).
    void sendCategoriesAhead();
    void fillCategories();
    void buildStatusRegions();
    data::Dataset *shownList() const;
    void showList(data::Dataset *list);
    void syncGridToList();
    void setActivateCaption();
    /// Reads the status rows and the SKU's rows; the picture too when asked.
    void readFocused(bool withPicture);
    /// The fitted picture, or the placeholder for a SKU without one.
    void showPicture(const QImage &fitted, bool hasPicture);
    /// The data module's status table, for whoever reads it after this tab.
    void fillPublishedTable(const QList<StatusRow> &rows);
    void showDetails();
    /// The list's filter for the search text as it stands, applied now.
    void applySearch();
    void emptySearchBox();
    /// Re-reads the shown list and focuses the SKU (or the first row).
    void rereadList(const QString &sku);
    /// dbMiniProduct, dbFullProduct and dbPictures on the focused SKU, as the dialogs read them.
    void positionForDialogs();
    void updateButtons();
    void tell(const QString &text);

    data::TMainData &m_md;
    ProductsSession m_session;
    std::function<ProductsSession()> m_sessionSource;
    std::unique_ptr<ProductsLogic> m_logic;
    ProductsRights m_rights;
    ListScope m_scope;
    QList<StatusRegion> m_regions;
    QString m_followedSku;
    /// The SKU dbFullProduct was last read for; empty when it is to be read.
    QString m_fullProductSku;
    /// The row the details show (every column and its price) and its id.
    QHash<QString, QVariant> m_detailValues;
    int m_detailProductId = 0;
    bool m_initialized = false;
    bool m_syncing = false;
    ProductListModel *m_listModel = nullptr;
    PublishedStatusModel *m_statusModel = nullptr;
    ui::FitColumns *m_statusColumns = nullptr;
    ProductDetailsModel *m_detailsModel = nullptr;
};

} // namespace catalogue
