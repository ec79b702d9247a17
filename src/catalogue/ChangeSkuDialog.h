#pragma once

#include "catalogue/SkuRenameLogic.h"

#include <QComboBox>
#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace data {
class Connection;
}

namespace ui {
class GradientPanel;
}

namespace catalogue {

/// A region drop-down that says when its list closes, and drops down as
/// soon as it is entered.
class RegionComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit RegionComboBox(QWidget *parent = nullptr);
    void hidePopup() override;

signals:
    void closedUp();

protected:
    void focusInEvent(QFocusEvent *event) override;
};

/// Gives a SKU a new code, in all regions or in the chosen one.
class TdlgChangeSKU : public QDialog
{
    Q_OBJECT

public:
    static constexpr int DesignWidth = 689;
    static constexpr int DesignHeight = 321;

    TdlgChangeSKU(QWidget *owner, data::Connection &connection, const QString &sku, const QString &shortDescription,
                  const QList<RenameRegion> &regions, bool customerAdministration);

    /// The new code once renamed; empty otherwise.
    QString newSku() const { return m_newSku; }
    /// The chosen region's id; 0 for none.
    int regionId() const;

    ui::GradientPanel *Panel = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblDescription = nullptr;
    QLineEdit *CurrentSKU = nullptr;
    QLineEdit *NewSKU = nullptr;
    RegionComboBox *RegionEdit = nullptr;
    QCheckBox *chkAllRegions = nullptr;
    QPushButton *btnRename = nullptr;
    QPushButton *btnCancel = nullptr;

public slots:
    void btnRenameClick();
    void btnCancelClick();
    void RegionEditPropertiesCloseUp();
    void RegionEditPropertiesEditValueChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *m_owner;
    SkuRenameLogic m_logic;
    QString m_sku;
    QString m_newSku;
};

/// Shows the rename dialog for a SKU: the new code when it was renamed,
/// otherwise empty text. The drop-down offers the logged-in user's regions.
QString ExecuteChangeSKU(QWidget *owner, const QString &sku, const QString &shortDescription,
                         bool customerAdministration);

} // namespace catalogue
