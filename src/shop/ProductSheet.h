#pragma once

#include <QByteArray>
#include <QDialog>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVariant>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace data {
class Connection;
class TMainData;
}

namespace ui {
class GradientPanel;
}

namespace orders {

/// One product row of one region as the product sheet shows it.
struct ProductSheetData {
    bool found = false;
    QString sku;
    QString name;
    QString shortDescription;
    QString longDescription;
    QVariant price;        ///< null without a price row
    QStringList freeFields;  ///< Vrijveld1 to Vrijveld8 of the row
    QByteArray picture;    ///< empty without a picture
};

/// Reads the sheet's product row with its price, and its picture. A text
/// that is not a whole number finds nothing. Throws data::DataError.
ProductSheetData readProductSheet(data::TMainData &md, const QString &productId);

/// "Price per piece : € 12.50"; empty when the price is hidden, 0 or missing.
QString pricePerPieceText(const QVariant &price, bool pricesHidden);

/// The numbers (1 to 8) of the free fields that get a row: those whose
/// caption is not blank.
QList<int> shownFreeFields(const QStringList &captions);

/// The product sheet: one product of one region, read only.
class TdlgProductDetail : public QDialog
{
    Q_OBJECT

public:
    explicit TdlgProductDetail(QWidget *owner = nullptr);

    /// Fills the sheet: the region's free-field captions, the product, the
    /// picture or the placeholder, the price unless hidden.
    void fill(const ProductSheetData &product, const QStringList &captions, bool pricesHidden,
              const QPixmap &placeholder);

    ui::GradientPanel *Panel = nullptr;
    QLabel *cxLabel1 = nullptr;
    QLabel *cxDBLabel1 = nullptr;
    QLabel *cxDBLabel2 = nullptr;
    QLabel *lblPrice = nullptr;
    QLabel *cxLabel2 = nullptr;
    QPlainTextEdit *cxDBMemo1 = nullptr;
    QPlainTextEdit *cxMemo1 = nullptr;
    QTableWidget *cxDBVerticalGrid1 = nullptr;
    QLabel *ProductGraphic = nullptr;
    QLabel *NoProduct = nullptr;
    QPushButton *cxButton1 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

/// Opens the sheet of a product row (its id as text) over `owner`, modally.
void ShowProductDetail(QWidget *owner, const QString &productId);

} // namespace orders
