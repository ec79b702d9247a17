#pragma once

#include "catalogue/ProductEditLogic.h"

#include <QByteArray>
#include <QDialog>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace data {
class Connection;
}

namespace ui {
class GradientPanel;
}

namespace catalogue {

/// What the product editor needs of the session.
struct ProductEditSession {
    data::Connection *connection = nullptr;
    /// Captions of the free and admin rows (the parameters row's `Vrijveld`
    /// and `AdminVeld` values).
    QStringList freeCaptions;
    QStringList adminCaptions;
    bool coverDownload = false;
    QString coverPictureAddress;
    bool altNoProductPicture = false;
    bool storeNoProductPicture = false;
    QPixmap noProduct;
    QPixmap noProductAlt;
    /// Told after the SKU's picture was written (a cache forgets it).
    std::function<void(const QString &sku)> pictureChanged;
};

/// Edits the descriptive fields, the price and the picture of one SKU, or
/// completes a product that was just created.
class TdlgProductEdit : public QDialog
{
    Q_OBJECT

public:
    static constexpr int DesignWidth = 909;
    static constexpr int DesignHeight = 689;

    TdlgProductEdit(const ProductEditSession &session, const QString &sku, bool isNew, QWidget *owner = nullptr);

    /// Reads the SKU into the rows and makes sure a new product has its
    /// picture row; false (with the reason shown) when the SKU is not there.
    bool prepare();

    /// The values as the editors hold them.
    ProductFields fields() const;
    bool isNew() const { return m_isNew; }

    ui::GradientPanel *Panel = nullptr;
    QLabel *lblTitle = nullptr;
    QWidget *Grid = nullptr;
    // The rows, each a caption with its editor.
    QWidget *GridSKU = nullptr, *GridProductName = nullptr, *GridPrice = nullptr, *GridPackagingUnit = nullptr,
            *GridHSCode = nullptr, *GridLength = nullptr, *GridWidth = nullptr, *GridHeight = nullptr,
            *GridLWHUOM = nullptr, *GridWeight = nullptr, *GridWeightUOM = nullptr, *GridUnit = nullptr,
            *GridEanCode = nullptr, *GridMinimumStock = nullptr, *GridLocation = nullptr;
    QList<QWidget *> GridExtraVeld;  ///< GridExtraVeld1 to 8
    QList<QWidget *> GridAdminVeld;  ///< GridAdminVeld1 to 5
    QLineEdit *edtSku = nullptr, *edtName = nullptr, *edtHsCode = nullptr, *edtLwhUom = nullptr,
              *edtWeightUom = nullptr, *edtUnit = nullptr, *edtEan = nullptr, *edtLocation = nullptr;
    QDoubleSpinBox *edtPrice = nullptr, *edtLength = nullptr, *edtWidth = nullptr, *edtHeight = nullptr,
                   *edtWeight = nullptr;
    QSpinBox *edtPackagingUnit = nullptr, *edtMinimumStock = nullptr;
    QList<QLineEdit *> edtExtra;
    QList<QLineEdit *> edtAdmin;
    QLabel *lblShortDescription = nullptr;
    QPlainTextEdit *Memo = nullptr;
    QLabel *Picture = nullptr;
    QAction *actCut = nullptr, *actCopy = nullptr, *actDelete = nullptr, *actCamera = nullptr, *actSave = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *cxButton2 = nullptr;  ///< "Cancel"
    QPushButton *cxButton3 = nullptr;  ///< "Load picture"
    QPushButton *btnLoadFromWeb = nullptr;

    /// Asks for a picture file to load; empty when cancelled.
    std::function<QString()> choosePictureFile;
    /// Asks where to save the picture; empty when cancelled.
    std::function<QString()> choosePictureSaveFile;

public slots:
    void btnSaveClick();
    void cxButton2Click() { reject(); }
    void cxButton3Click();
    void btnLoadFromWebClick();
    void pictureCut();
    void pictureCopy();
    void pictureDelete();
    void pictureCamera();
    void pictureSave();

    /// Leaving a new product without saving removes it.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildGrid();
    QWidget *addRow(const QString &name, const QString &caption, QWidget *editor, const QString &hint = QString());
    void setFields(const ProductFields &fields);
    void showRead(const ProductFields &read);
    QPixmap placeholder() const;
    QByteArray encodedPlaceholder() const;
    bool store(const QByteArray &picture);
    /// A loaded or taken picture, scaled and stored as "Load picture" does;
    /// `unreadable` is shown when it gives no JPEG.
    bool storeScaled(const QImage &image, const QString &unreadable);
    void showPicture();

    ProductEditSession m_session;
    QString m_sku;
    bool m_isNew;
    QWidget *m_owner;
    QByteArray m_picture;
    ProductFields m_read;   ///< the SKU's values as last read
    ProductFields m_shown;  ///< the editors' values right after that read
};

/// Shows the product editor for a SKU; true when it was saved. A new
/// product (isNew) cannot be cancelled with a button, and leaving it any
/// other way removes it.
bool ExecuteProductEdit(QWidget *owner, const ProductEditSession &session, const QString &sku, bool isNew);

} // namespace catalogue
