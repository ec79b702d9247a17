#pragma once

#include "catalogue/ReservationModels.h"
#include "catalogue/StockReservationLogic.h"

#include <QDialog>
#include <QList>
#include <QString>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace ui {
class GradientPanel;
}

namespace catalogue {

/// The stock dialog of one SKU: the own warehouse's regions with their new
/// stock and difference, the outside warehouses' stock, and the totals that
/// must stay the same unless a permitted role allows a change.
class TfrmReservationEdit : public QDialog
{
    Q_OBJECT

public:
    static constexpr int DesignWidth = 878;
    static constexpr int DesignHeight = 537;

    TfrmReservationEdit(QWidget *owner, const QString &sku, const QString &productName, const StockRows &rows,
                        const QString &role);

    /// The rows as edited.
    StockRows rows() const;
    /// True once "Allow stock change" was used.
    bool totalChangeAllowed() const { return m_totalAllowed; }

    ReservationsModel *dbReservations = nullptr;
    ExternalStockModel *dbExternal = nullptr;

    ui::GradientPanel *Panel = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblSku = nullptr;
    QLabel *lblProductName = nullptr;
    QLabel *lblNoExternal = nullptr;
    QLabel *lblCurrentStock = nullptr;
    QLabel *lblNewStock = nullptr;
    QLabel *lblDifference = nullptr;
    QLabel *lblRule1 = nullptr;
    QLabel *lblRule2 = nullptr;
    QPushButton *cxButton1 = nullptr;  ///< "Save"
    QPushButton *cxButton2 = nullptr;  ///< "Cancel"
    QPushButton *btnStockEdit = nullptr;

    /// The editors and buttons of one internal row, for the row's region.
    QLineEdit *newStockEdit(int row) const;
    QLineEdit *differenceEdit(int row) const;
    QToolButton *stockButton(int row, ReservationsModel::Column column, bool plus) const;
    QLineEdit *externalStockEdit(int row) const;

public slots:
    /// Button 0 is "+", button 1 is "-".
    void ReservationViewNewStockPropertiesButtonClick(int row, int button);
    void ReservationViewNewStockPropertiesValidate(int row, const QString &typed);
    void ReservationViewDifferencePropertiesButtonClick(int row, int button);
    void ReservationViewDifferencePropertiesValidate(int row, const QString &typed);
    void btnStockEditClick();
    void cxButton1Click();
    void UpdateTotals();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct InternalCells {
        QLineEdit *newStock = nullptr;
        QLineEdit *difference = nullptr;
        QToolButton *newStockPlus = nullptr;
        QToolButton *newStockMinus = nullptr;
        QToolButton *differencePlus = nullptr;
        QToolButton *differenceMinus = nullptr;
    };

    QWidget *buildInternalGrid();
    QWidget *buildExternalGrid();
    QWidget *stepperCell(int row, ReservationsModel::Column column, InternalCells &cells);
    void showRow(int row);

    QWidget *m_owner;
    QString m_sku;
    bool m_totalAllowed = false;
    QList<InternalCells> m_cells;
    QList<QLineEdit *> m_externalEdits;
};

/// Shows the stock dialog of a SKU and, on "Save", applies its changes as
/// the logged-in user. True when anything was stored.
bool EditStockReservations(QWidget *owner, const QString &sku, const QString &productName);

} // namespace catalogue
