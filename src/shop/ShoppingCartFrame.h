#pragma once

#include "shop/ShopLogic.h"
#include "ui/common/QelFrame.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace data {
class TMainData;
}

namespace ui {
class GradientPanel;
}

namespace orders {

class CartPanel;
class SelectionCardView;
class SelectionDelegate;
class SelectionModel;

/// The shop tab: the category tree, the search and the selection cards of
/// the region the tab was opened in, with the picked quantities; the cart
/// column on the right is a panel of its own.
class TfrmShoppingCart : public ui::TfrmQelFrame
{
    Q_OBJECT

public:
    static QString key() { return QStringLiteral("ShoppingCart"); }
    static QString title() { return QStringLiteral("ShoppingCart"); }
    static QString guardText() { return QStringLiteral("Quantities selected will be lost, continue ?"); }
    static QString keepCartText() { return QStringLiteral("Do you want to keep the items in your shopping cart ?"); }
    static QString hideWithoutStockText() { return QStringLiteral("Hide items without stock"); }
    static QString showWithoutStockText() { return QStringLiteral("Show items without stock"); }
    static QString lostPicksText();

    explicit TfrmShoppingCart(QWidget *parent = nullptr);
    TfrmShoppingCart(data::TMainData &md, QWidget *parent = nullptr);
    ~TfrmShoppingCart() override;

    /// The selected region; set before Initialize (else the main window's).
    void setRegion(int region) { m_region = region; }
    /// The region the tab was opened in.
    int openedRegion() const { return m_context.region; }
    /// Below 1200 pixels the layout is compacted; decided by the screen
    /// unless set before Initialize.
    void setCompact(bool compact) { m_compactWanted = compact ? 1 : 0; }
    bool isCompact() const { return m_compact; }
    /// The "no picture" placeholder of the cards.
    void setPlaceholder(const QPixmap &pixmap);

    void Initialize() override;

    const ShopContext &context() const { return m_context; }
    ShopLogic *logic() const { return m_logic.get(); }
    SelectionModel *selectionModel() const { return m_model; }
    SelectionDelegate *selectionDelegate() const { return m_delegate; }

    /// The right column: the cart.
    CartPanel *cartPanel() const { return m_cart; }

    // Controls, named as the screen's objects
    ui::GradientPanel *Panel = nullptr;
    QLabel *lblCreating = nullptr;
    QTreeWidget *CategoryView = nullptr;
    QLabel *RzLabel1 = nullptr;
    QLineEdit *SearchEdit = nullptr;
    QTimer *TimerSlowSearch = nullptr;
    QTimer *CategoryChangeDelay = nullptr;
    QPushButton *btnSwitchOutOfStockView = nullptr;
    QPushButton *btnClearQuantity = nullptr;
    QPushButton *btnQuickLists = nullptr;
    QLabel *lblSelectedCaption = nullptr;
    QLabel *lblSelectedQuantity = nullptr;
    QPushButton *btnAddtoCart = nullptr;  ///< the cart column's, placed under the cards
    SelectionCardView *SelectionView = nullptr;
    QWidget *CartColumn = nullptr;

    /// True while nothing is picked (the label reads "0").
    bool nothingPicked() const;
    /// The guard before an action that loses the picks: true when the
    /// action may go on (nothing picked, or Yes, which zeroes them).
    bool guardPicks();

    /// Zeroes the picks when asked, re-reads the cards and the picked total.
    void CalculateQuantities(bool bZero);
    /// Builds the filter from search, category and stock view and applies it.
    void applyFilter();
    /// The category tree for the current stock view.
    void buildCategoryTree();
    /// Builds and shows the tree when Initialize left it to follow the
    /// cards and nothing built it meanwhile.
    void showCategoryTree();
    /// Opens the product sheet of one card.
    std::function<void(QWidget *owner, const QString &productId)> showProductDetail;

public slots:
    void SearchEditChange();
    void SearchEditClear();
    void TimerSlowSearchTimer();
    void CategoryViewFocusedNodeChanged();
    void btnSwitchOutOfStockViewClick();
    void btnClearQuantityClick();
    void btnQuickListsClick();
    /// A card's button: 0 plus, 1 minus, 2 add this product to the cart.
    void SelectionViewQuantityButtonClick(int row, int button);
    /// A typed quantity of a card.
    void SelectionViewQuantityValidate(int row, const QString &text);
    void SelectionViewCellClick(int row);

signals:
    /// A card went into the cart.
    void cartChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void connectCart();
    /// After the picks went into the cart: nothing picked, the tree on its
    /// root, no search, the cards re-read.
    void resetSelection();
    void applyCompactLayout();
    /// The pictures of the cards in view, read and decoded now.
    void loadPicturesInView();
    void startQuestion();
    void showPickedTotal();
    void validateQuantity(int row, const QString &text, bool messagesLater);
    void showMessages(const QStringList &messages);
    void sessionRestored();
    void refreshCart();
    int focusedFilterCategory() const;
    bool onlyInStock() const;
    /// Runs a handler; a database error is shown instead of escaping.
    void guarded(const std::function<void()> &handler);

    data::TMainData &m_md;
    ShopContext m_context;
    std::unique_ptr<ShopLogic> m_logic;
    SelectionModel *m_model = nullptr;
    SelectionDelegate *m_delegate = nullptr;
    CartPanel *m_cart = nullptr;
    QVBoxLayout *m_cartLayout = nullptr;
    QTreeWidgetItem *m_appliedNode = nullptr;
    int m_region = 0;
    int m_compactWanted = -1;
    bool m_compact = false;
    bool m_initialized = false;
    bool m_inGuard = false;
    bool m_treeDue = false;  ///< Initialize left the tree to follow the cards
    std::optional<QHash<int, qint64>> m_heldCounts;  ///< counted from the first rows, for the first tree
};

} // namespace orders
