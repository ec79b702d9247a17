#pragma once

#include "ui/common/ThemeValues.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableView;

namespace data {
class Dataset;
class DatasetModel;
}

namespace ui {
class GradientPanel;
}

namespace orders {

/// The products whose requested quantity the stock cannot cover, and the
/// three ways on. It closes only through its buttons; the modal result is
/// 1 (delete them), 4 (change to the available stock) or 2 (cancel).
class TdlgInsufficientStock : public QDialog
{
    Q_OBJECT

public:
    static constexpr int DesignWidth = 640;
    static constexpr int DesignHeight = 420;

    TdlgInsufficientStock(QWidget *owner, data::Dataset &outOfStock, const ui::ThemeValues &theme);

    ui::GradientPanel *Panel = nullptr;
    QLabel *cxLabel1 = nullptr;
    QTableView *cxGrid1 = nullptr;
    QLabel *cxLabel2 = nullptr;
    QPushButton *btnDelete = nullptr;  ///< result 1
    QPushButton *btnChange = nullptr;  ///< result 4
    QPushButton *btnCancel = nullptr;  ///< result 2

    data::DatasetModel *model() const { return m_model; }

public slots:
    /// Escape and the window system cannot close it.
    void reject() override {}

protected:
    void showEvent(QShowEvent *event) override;

private:
    data::DatasetModel *m_model = nullptr;
};

/// Shows the data module's OutOfStock list modally and returns the answer
/// (1, 4 or 2). Scripted as prompt kind "insufficientStock": the choices are
/// the three button captions; answer 0, 1 or 2 (-1 counts as cancel).
int ShowInsufficientStock(QWidget *owner);
/// The same over a given list.
int ShowInsufficientStock(QWidget *owner, data::Dataset &outOfStock);

} // namespace orders
