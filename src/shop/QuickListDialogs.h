#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace data {
class Connection;
class TMainData;
}

namespace orders {

class QuickListsModel;

/// "Save / Move Cart to Quicklist": the user's quicklists, the new name,
/// the three ways to save and whether the list is kept after one use.
class TdlgMoveToQuickList : public QDialog
{
    Q_OBJECT

public:
    TdlgMoveToQuickList(data::TMainData &md, int userId, QWidget *owner = nullptr);

    /// The name test of each save button; tells what is wrong and returns
    /// false while the name is missing or taken.
    bool checkValidity();
    bool keepPermanent() const;
    QString description() const;

    QLabel *lblTitle = nullptr;
    QTableView *QuicklistView = nullptr;
    QLabel *lblDescription = nullptr;
    QLineEdit *DescriptionEdit = nullptr;
    QPushButton *cxButton4 = nullptr;  ///< "Save with selected Quantities (Shoppingcart kept)", 6
    QPushButton *cxButton2 = nullptr;  ///< "Save without Quantities (Shoppingcart kept)", 4
    QPushButton *cxButton1 = nullptr;  ///< "Move with selected Quantities (Shoppingcart emptied)", 1
    QCheckBox *cxCheckBox1 = nullptr;
    QPushButton *cxButton3 = nullptr;  ///< "Back"

protected:
    void showEvent(QShowEvent *event) override;

private:
    void saveWith(int result);

    data::Connection &m_connection;
    int m_userId;
    QWidget *m_owner;
    QuickListsModel *m_lists = nullptr;
};

/// "Edit Quicklist Description": one name to change.
class TdlgEditQuickListDescription : public QDialog
{
    Q_OBJECT

public:
    explicit TdlgEditQuickListDescription(QWidget *owner = nullptr);

    QLabel *lblTitle = nullptr;
    QLabel *lblDescription = nullptr;
    QLineEdit *DescriptionEdit = nullptr;
    QPushButton *cxButton1 = nullptr;  ///< "Save"
    QPushButton *cxButton2 = nullptr;  ///< "Cancel"

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *m_owner;
};

/// "Save to Quicklist" of the shop: shows the dialog and, on a save
/// button, stores the cart as a new quicklist (and empties the cart when
/// moving); the shared cart and quicklist datasets are re-read after.
void MoveCartToQuickList(QWidget *owner, data::TMainData &md);

/// The new name when the dialog closes with "Save" (as typed, no checks),
/// otherwise `name` unchanged.
QString EditQuickListDescription(QWidget *owner, const QString &name);

} // namespace orders
