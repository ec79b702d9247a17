#pragma once

#include "catalogue/NewProductLogic.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace data {
class Connection;
}

namespace ui {
class GradientPanel;
}

namespace catalogue {

/// What the new-product dialog needs of the session.
struct NewProductSession {
    data::Connection *connection = nullptr;
    QList<RegionEntry> regions;  ///< the region list, in its order
    bool autoSkuNumbering = false;
    int parametersId = 0;        ///< the parameters row whose counter proposes SKUs
    QString role;                ///< the user's `function`
    /// The product row a duplicate copies (the products tab's current one); 0: none.
    int currentProductId = 0;
    QByteArray placeholder;      ///< the placeholder picture, encoded
};

/// Creates a product in the checked regions, new or as a copy of the
/// products tab's current product.
class TdlgNewProduct : public QDialog
{
    Q_OBJECT

public:
    TdlgNewProduct(const NewProductSession &session, QWidget *owner = nullptr);

    /// The SKU that was created, once the dialog closed with OK.
    QString createdSku() const { return m_created; }

    ui::GradientPanel *Panel = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblSku = nullptr;
    QLineEdit *SKUEdit = nullptr;
    QLabel *lblReason = nullptr;
    QLabel *lblRegions = nullptr;
    QListWidget *Regions = nullptr;
    QCheckBox *cxCheckBox1 = nullptr;
    QCheckBox *chkDuplicate = nullptr;
    QPushButton *cxButton1 = nullptr;
    QPushButton *cxButton2 = nullptr;

public slots:
    /// "Create": checks the SKU and writes the product.
    void cxButton1Click();
    void cxButton2Click() { reject(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showReason(const QString &text);

    NewProductSession m_session;
    QWidget *m_owner;
    QString m_created;
};

/// Shows the new-product dialog (a SKU is proposed first where the edition
/// numbers them); the created SKU, or empty when nothing was created.
QString ExecuteNewProduct(QWidget *owner, const NewProductSession &session);

} // namespace catalogue
