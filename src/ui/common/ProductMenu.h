#pragma once

#include "ui/common/ThemeValues.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QPushButton;

namespace data {
class TMainData;
}

namespace ui {

class GradientPanel;

/// What the product menu needs to know of the session.
struct ProductMenuInput {
    bool reservations = false;           ///< the parameters row's Reservations is 'J'
    bool productRequestsInMenu = false;  ///< the edition's ProductRequestsInMenu switch
    QString role;                        ///< the user's function
    std::function<int()> pendingRequests;       ///< the user's requests in 'R' or 'H'
    std::function<void()> productRequestCommand;  ///< the main window's product-request command

    /// The flags, role and pending count from the data module (current
    /// parameters row, qryUsers); the request command is left to the caller.
    static ProductMenuInput fromSession(data::TMainData &mainData, bool productRequestsInMenu);
};

/// The menu's answer for the modal result its button closed it with:
/// 1 product screen, 2 stock list, 3 product ranking, 4 product-order
/// detail, 5 product requests (already opened), 0 back.
int productMenuResult(int modalResult);

/// The product menu: the product screen, the three product reports and, in
/// one edition, the new-product requests.
class TdlgProductOptions : public QDialog
{
    Q_OBJECT

public:
    static constexpr int DesignWidth = 436;
    static constexpr int DesignHeight = 374;
    static constexpr int HeightWithRequests = 560;

    TdlgProductOptions(QWidget *owner, const ProductMenuInput &in, const ThemeValues &theme);

    /// The buttons shown, in their order on the dialog, Back last.
    QList<QPushButton *> visibleButtons() const;

    GradientPanel *Panel = nullptr;
    QPushButton *btnProducts = nullptr;
    QPushButton *btnStockReport = nullptr;
    QPushButton *cxButton1 = nullptr;  ///< "Product Ranking Report"
    QPushButton *btnProductOrderDetail = nullptr;
    QPushButton *btnProductRequests = nullptr;
    QPushButton *cxButton2 = nullptr;  ///< "Back (F5)"

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::function<void()> m_requestCommand;
};

/// Shows the product menu and returns the choice (productMenuResult).
/// Scripted as prompt kind "productMenu": the choices are the captions of
/// the buttons shown, in order; the answer is the index of the one pressed.
int ChooseProductOption(QWidget *owner, const ProductMenuInput &in);

} // namespace ui
