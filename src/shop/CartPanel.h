#pragma once

#include "shop/CartLogic.h"
#include "ui/common/FormatSettings.h"

#include <QTableView>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace data {
class TMainData;
}

namespace orders {

class CartLinesModel;

/// What the cart column asks of the selection side of the shop tab. Unset
/// hooks do nothing (the guard then lets the action go on).
struct ShopSelectionHooks {
    /// The guard "Quantities selected will be lost, continue ?"; false stops the action.
    std::function<bool()> confirmLosePicks;
    /// Empties the search box and stops its timer.
    std::function<void()> clearSearch;
    /// Re-reads the selection and the picked total (the picks changed).
    std::function<void()> selectionChanged;
    /// Puts the standard selection query back, with the stock filter.
    std::function<void()> standardSelection;
    /// After an addition to the cart (the picks are 0 again): the picked
    /// total "0", the category tree on its root, the search box empty, the
    /// stock filter and the selection re-read.
    std::function<void()> resetSelection;
    /// Focuses the selection grid and starts the search timer.
    std::function<void()> focusSelection;
};

/// The cart grid: each line over two text rows, its description under it.
class CartGrid : public QTableView
{
    Q_OBJECT

public:
    explicit CartGrid(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

/// The quantity editor of one cart line: the quantity and the "+" and "-" buttons.
class CartQuantityEditor : public QWidget
{
    Q_OBJECT

public:
    CartQuantityEditor(const QString &sku, const QVariant &quantity, QWidget *parent = nullptr);

    QString sku() const { return m_sku; }
    QLineEdit *edit = nullptr;
    QToolButton *btnPlus = nullptr;   ///< button 0, "Increase Quantity"
    QToolButton *btnMinus = nullptr;  ///< button 1, "Decrease Quantity"

signals:
    void step(const QString &sku, int step);
    void typed(const QString &sku, const QString &text);

private:
    QString m_sku;
    QString m_shown;
};

/// The right column of the shop tab: the user's shopping cart with its
/// totals and buttons, the quicklist selector and the button that adds the
/// picked quantities. Writes go through CartLogic; the shared cart queries
/// are re-read after each change.
class CartPanel : public QWidget
{
    Q_OBJECT

public:
    explicit CartPanel(QWidget *parent = nullptr);
    CartPanel(data::TMainData &md, QWidget *parent = nullptr);
    ~CartPanel() override;

    void setHooks(ShopSelectionHooks hooks) { m_hooks = std::move(hooks); }
    /// The region the shop tab was opened in; the main window's region when unset.
    void setRegion(int region) { m_region = region; }
    int region() const;
    void setFormat(const ui::FormatSettings &fmt) { m_fmt = fmt; }
    /// Opens the addresses tab; the main window's menu item `Addresses2` when unset.
    void setOpenAddresses(std::function<void()> open) { m_openAddresses = std::move(open); }
    /// Saves the cart as a quicklist; while unset "Save to Quicklist" only
    /// answers an empty cart.
    void setMoveCartToQuickList(std::function<void()> move);

    /// Reads the session's user, gives the cart queries the user and opens
    /// them, and hides the prices where the user does not see them.
    void Initialize();

    /// The quicklist being shown in the selection; 0 when none.
    int chosenQuicklist() const { return m_quicklistId; }
    /// The shopper changed a pick: the picks are no longer a quicklist's
    /// own quantities, so entering the selector asks before they go.
    void picksEdited() { m_listPicks = false; }
    CartLogic *logic() const { return m_logic.get(); }
    CartLinesModel *cartModel() const { return m_model; }
    /// The quantity editor of a grid row (nullptr when none).
    CartQuantityEditor *quantityEditor(int row) const;

    CartGrid *CartView = nullptr;
    QLabel *lblTotal = nullptr;
    QPushButton *btnClearCart = nullptr;
    QPushButton *btnDeleteItem = nullptr;
    QPushButton *btnCheckOut = nullptr;
    QPushButton *btnMovetoQuicklist = nullptr;
    QLabel *cxLabel1 = nullptr;
    QComboBox *QuickListSelect = nullptr;
    QPushButton *btnQuickListClear = nullptr;
    QPushButton *btnAddtoCart = nullptr;

public slots:
    void AddToShoppingCart();
    void CheckShoppingCart();
    void btnDeleteItemClick();
    void btnClearCartClick();
    void btnMovetoQuicklistClick();
    /// Shows the quicklist of a selector row in the selection.
    void QuickListSelectChange(int index);
    void btnQuickListClearClick();
    /// Re-reads the cart and its total.
    void refreshCart();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void guarded(const std::function<void()> &handler);
    void rebuildEditors();
    void fillQuicklists();
    void updateTotal();
    void updateSaveButton();
    void leaveQuicklistView();
    void stepQuantity(const QString &sku, int step);
    void typedQuantity(const QString &sku, const QString &text);
    void focusLine(const QString &sku);
    int askStock(const QList<ShortLine> &lines);
    void openAddresses();
    void report(const CartOutcome &outcome);

    data::TMainData &m_md;
    std::unique_ptr<CartLogic> m_logic;
    CartLinesModel *m_model = nullptr;
    ShopSelectionHooks m_hooks;
    std::function<void()> m_openAddresses;
    std::function<void()> m_moveCartToQuickList;
    ui::FormatSettings m_fmt;
    QString m_options;
    int m_region = 0;
    int m_quicklistId = 0;
    bool m_pricesHidden = false;
    bool m_entering = false;
    bool m_listPicks = false;  ///< the picks are the shown quicklist's quantities as loaded
};

} // namespace orders
