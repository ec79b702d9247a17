#pragma once

#include "catalogue/CategoriesLogic.h"
#include "ui/common/QelFrame.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class QTimer;
class QTreeView;

namespace data {
class TMainData;
}

namespace catalogue {

class CategoryTreeModel;
class CategoryProductsModel;

/// What the categories tab reads of the main window.
struct CategoriesSession {
    QStringList selectorEntries;  ///< the region selector's entries
    QString selectorText;         ///< its current text
    bool perCustomerCatalogue = false;
    bool customerAdministration = false;
};

/// The categories tab: one region's category tree and the links of its
/// product rows to its categories.
class TfrmCategories : public ui::TfrmQelFrame
{
    Q_OBJECT

public:
    static QString key() { return QStringLiteral("Categories"); }
    static QString title() { return QStringLiteral("Categories"); }

    explicit TfrmCategories(QWidget *parent = nullptr);
    TfrmCategories(data::TMainData &md, QWidget *parent = nullptr);
    ~TfrmCategories() override;

    /// The main window's selector and the edition; set before Initialize.
    void setSession(const CategoriesSession &session) { m_session = session; }
    const CategoriesSession &session() const { return m_session; }

    void Initialize() override;

    QLabel *cxLabel4 = nullptr;
    QComboBox *RegionEdit = nullptr;
    QSpinBox *Region = nullptr;
    QTreeView *CategoryView = nullptr;
    QTableView *ProductView = nullptr;
    QLabel *cxLabel1 = nullptr;
    QLineEdit *FilterEdit = nullptr;
    QLabel *cxLabel5 = nullptr;
    QComboBox *CategoryFilter = nullptr;
    QPushButton *btnClearCategory = nullptr;
    QPushButton *btnAssign = nullptr;
    QPushButton *cxButton1 = nullptr;
    QPushButton *btnAddRemove = nullptr;
    QCheckBox *cxCheckBox1 = nullptr;
    QTimer *SlowSearchTimer = nullptr;
    QTimer *Timer1 = nullptr;

    CategoryTreeModel *treeModel() const { return m_tree; }
    CategoryProductsModel *productModel() const { return m_products; }
    CategoriesLogic &logic() { return *m_logic; }
    data::TMainData &mainData() { return m_md; }

    /// The region shown.
    int regionId() const;
    /// The tree's current category; 0 for none.
    int currentCategoryId() const;
    /// The selected categories, in tree order.
    QList<int> selectedCategoryIds() const;
    /// Selects exactly these categories.
    void selectCategories(const QList<int> &ids);
    /// Re-reads the region's categories and expands the tree.
    void reloadCategories();

public slots:
    void RegionEditChange();
    void FilterEditChange();
    void SlowSearchTimerTimer();
    void CategoryFilterChange();
    void btnClearCategoryClick();
    void ProductViewSelectionChanged();
    void Timer1Timer();
    void CategoryViewClick();
    void btnAssignClick();
    void cxButton1Click();
    void btnAddRemoveClick();

private:
    void build();
    void showRegion(int entry);
    void openProducts();
    void fillCategoryFilter();
    QList<int> selectedProductIds() const;

    data::TMainData &m_md;
    std::unique_ptr<CategoriesLogic> m_logic;
    CategoriesSession m_session;
    QList<RegionBoxEntry> m_entries;
    CategoryTreeModel *m_tree = nullptr;
    CategoryProductsModel *m_products = nullptr;
    int m_keptCurrent = 0;
    QList<int> m_keptSelection;
    /// Each product's links as this tab last read them: an assignment
    /// replaces only links that are still those.
    QHash<int, QList<int>> m_readLinks;
};

/// Renames the tree's current category.
void ShowEditCategory(TfrmCategories *frame);
/// Adds a category or subcategory, or deletes the current one for a replacement.
void ShowAddRemoveCategory(TfrmCategories *frame);

} // namespace catalogue
