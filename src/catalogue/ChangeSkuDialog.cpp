/*
 * A frameless dialog that renames a product SKU, with a combo box choosing the region or customer
 * and a check box for all regions. ExecuteChangeSKU builds the user's region filter from the
 * current qryUsers row and reads the allowed regions through SkuRenameLogic. It then runs the
 * dialog modally and returns the new SKU, or an empty string on cancel or a failed read. Rename
 * sends a SkuRename request to the dialog's own SkuRenameLogic and closes only when the outcome
 * reports renamed; otherwise the message is shown and the dialog stays. RegionComboBox reports
 * when its list closes, so focus returns to the new-SKU field.
 */
#include "catalogue/ChangeSkuDialog.h"

#include "catalogue/RegionListFilter.h"
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/MainData.h"
#include "platform/Prompt.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/DialogFrame.h"
#include "ui/common/Dialogs.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/LimitedEditors.h"
#include "ui/common/MessageDialogs.h"
#include "ui/common/ThemeRule.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace catalogue {

RegionComboBox::RegionComboBox(QWidget *parent) : QComboBox(parent)
{
}

void RegionComboBox::hidePopup()
{
    QComboBox::hidePopup();
    // Emitted after the list is hidden; the dialog connects it to RegionEditPropertiesCloseUp,
    // which moves focus back to NewSKU.
    emit closedUp();
}

void RegionComboBox::focusInEvent(QFocusEvent *event)
{
    QComboBox::focusInEvent(event);
    // Entered by the user: the list opens at once. Focus given back after
    // the list closed, or by a program, leaves it shut.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        QTimer::singleShot(0, this, [this] {
            if (hasFocus())
                showPopup();
        });
}

TdlgChangeSKU::TdlgChangeSKU(QWidget *owner, data::Connection &connection, const QString &sku,
                             const QString &shortDescription, const QList<RenameRegion> &regions,
                             bool customerAdministration)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , m_owner(owner)
    , m_logic(connection)
    , m_sku(sku)
{
    setObjectName(QStringLiteral("dlgChangeSKU"));
    setWindowTitle(QStringLiteral("Rename SKU"));
    resize(DesignWidth, DesignHeight);
    Panel = ui::addFillingPanel(this);

    lblTitle = new QLabel(windowTitle(), Panel);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    lblTitle->setFont(titleFont);
    lblDescription = new QLabel(shortDescription, Panel);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);

    CurrentSKU = new QLineEdit(sku, Panel);
    CurrentSKU->setObjectName(QStringLiteral("CurrentSKU"));
    CurrentSKU->setAccessibleName(QStringLiteral("Current SKU"));
    CurrentSKU->setReadOnly(true);
    NewSKU = ui::limitedLine(Panel, QStringLiteral("NewSKU"), SkuWidth);
    NewSKU->setAccessibleName(QStringLiteral("New SKU"));
    auto *lblCurrent = new QLabel(QStringLiteral("Current SKU"), Panel);
    lblCurrent->setBuddy(CurrentSKU);
    auto *lblNew = new QLabel(QStringLiteral("New SKU"), Panel);
    lblNew->setBuddy(NewSKU);

    auto *lblRegion = new QLabel(QStringLiteral("Rename for Region / Customer  :"), Panel);
    RegionEdit = new RegionComboBox(Panel);
    RegionEdit->setObjectName(QStringLiteral("RegionEdit"));
    RegionEdit->setAccessibleName(QStringLiteral("Rename for Region / Customer"));
    for (const RenameRegion &region : regions)
        RegionEdit->addItem(region.name, region.id);
    // No entry is selected at first, so regionId() gives 0 until the user picks one.
    RegionEdit->setCurrentIndex(-1);
    lblRegion->setBuddy(RegionEdit);
    chkAllRegions = new QCheckBox(QStringLiteral("Rename for all Regions"), Panel);
    chkAllRegions->setObjectName(QStringLiteral("chkAllRegions"));
    // All regions is on by default. Under customer administration it is off and hidden, so the
    // rename covers only the chosen entry.
    chkAllRegions->setChecked(!customerAdministration);
    chkAllRegions->setVisible(!customerAdministration);

    btnRename = new QPushButton(QStringLiteral("Rename"), Panel);
    btnRename->setObjectName(QStringLiteral("btnRename"));
    btnRename->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), Panel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *codes = new QGridLayout;
    codes->addWidget(lblCurrent, 0, 0);
    codes->addWidget(CurrentSKU, 0, 1);
    codes->addWidget(lblNew, 1, 0);
    codes->addWidget(NewSKU, 1, 1);
    auto *scope = new QVBoxLayout;
    scope->addWidget(lblRegion);
    scope->addWidget(RegionEdit);
    scope->addWidget(chkAllRegions);
    scope->addStretch(1);
    auto *middle = new QHBoxLayout;
    middle->addLayout(codes, 3);
    middle->addSpacing(16);
    middle->addLayout(scope, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnRename);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(lblTitle);
    layout->addWidget(lblDescription);
    layout->addSpacing(8);
    layout->addLayout(middle);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(btnRename, &QPushButton::clicked, this, &TdlgChangeSKU::btnRenameClick);
    connect(btnCancel, &QPushButton::clicked, this, &TdlgChangeSKU::btnCancelClick);
    connect(RegionEdit, &RegionComboBox::closedUp, this, &TdlgChangeSKU::RegionEditPropertiesCloseUp);
    // Any index change unchecks all regions, so picking an entry narrows the rename. The
    // setCurrentIndex(-1) above runs before this connect, so the default stays checked.
    connect(RegionEdit, &QComboBox::currentIndexChanged, this, &TdlgChangeSKU::RegionEditPropertiesEditValueChanged);

    const ui::ThemeValues &theme = ui::currentTheme();
    ui::applyTheme(this, theme, ui::GradientKind::Ordinary);
    // "Cancel" keeps its own text colour.
    ui::ThemeValues plainText = theme;
    plainText.ColorButtonText = ui::WinColor{ui::WinColor::Default};
    ui::applyButtonTheme(btnCancel, plainText);
    NewSKU->setFocus();
}

int TdlgChangeSKU::regionId() const
{
    // Index -1 (nothing chosen) gives region 0.
    return RegionEdit->currentIndex() >= 0 ? RegionEdit->currentData().toInt() : 0;
}

void TdlgChangeSKU::btnRenameClick()
{
    SkuRename request;
    request.currentSku = m_sku;
    request.newSku = NewSKU->text();
    request.regionId = regionId();
    request.allRegions = chkAllRegions->isChecked();
    const SkuRenameOutcome outcome = m_logic.rename(request);
    // The returned SKU is written back even when the rename fails, so the field shows it as the
    // logic returned it.
    NewSKU->setText(outcome.newSku);
    if (!outcome.renamed()) {
        ui::ShowMessageDialog(this, outcome.message);
        if (outcome.chooseRegion)
            RegionEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!outcome.pictureNotice.isEmpty())
        platform::plainMessage(outcome.pictureNotice);
    m_newSku = outcome.newSku;
    accept();
}

void TdlgChangeSKU::btnCancelClick()
{
    reject();
}

void TdlgChangeSKU::RegionEditPropertiesCloseUp()
{
    NewSKU->setFocus(Qt::OtherFocusReason);
}

void TdlgChangeSKU::RegionEditPropertiesEditValueChanged()
{
    chkAllRegions->setChecked(false);
}

void TdlgChangeSKU::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on the owner each time it is shown, after the base class has handled the event.
    ui::centreOnOwner(this, m_owner);
}

QString ExecuteChangeSKU(QWidget *owner, const QString &sku, const QString &shortDescription,
                         bool customerAdministration)
{
    data::TMainData &md = *data::TMainData::instance();
    // Filter built from 0 and empty strings, used when no user row is current.
    RegionListFilter userRegions = RegionListFilter::build(0, QString(), QString());
    // The user's row counts only when qryUsers is open and positioned on a record.
    if (md.qryUsers->isOpen() && md.qryUsers->recNo() >= 0) {
        userRegions = RegionListFilter::build(md.qryUsers->value(QStringLiteral("country_id")).toInt(),
                                              md.qryUsers->value(QStringLiteral("more_country")).toString(),
                                              md.qryUsers->value(QStringLiteral("view_country")).toString());
    }
    QList<RenameRegion> regions;
    try {
        regions = SkuRenameLogic(*md.MyConnection).regions(userRegions);
    } catch (const data::DataError &error) {
        ui::ShowMessageDialog(owner, QStringLiteral("The regions could not be read: %1").arg(error.message()));
        return QString();
    }
    TdlgChangeSKU dialog(owner, *md.MyConnection, sku, shortDescription, regions, customerAdministration);
    // Cancel and a failed read both give an empty string, so the caller cannot tell them apart.
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.newSku();
}

} // namespace catalogue
