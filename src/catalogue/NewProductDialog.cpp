/*
 * Dialog that gathers a SKU, the checked regions and two options, then passes them to
 * createNewProduct. The constructor builds the widgets from the session and pre-checks one region
 * and the publish box. cxButton1Click collects the request and disables both buttons while the
 * write runs. It then either accepts with the created SKU or shows the outcome's message in a
 * place chosen by its kind. ExecuteNewProduct may prefill a proposed SKU, runs the dialog modally
 * and returns the SKU only on acceptance.
 */
#include "catalogue/NewProductDialog.h"

#include "catalogue/NewSkuDialog.h"
#include "platform/Prompt.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/DialogFrame.h"
#include "ui/common/Dialogs.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/LimitedEditors.h"
#include "ui/common/MessageDialogs.h"
#include "ui/common/ThemeRule.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace catalogue {

namespace {

/// The design's own gradient: from 5358761 (a Windows colour value) to white.
const QColor gradientStart(0xA9, 0xC4, 0x51);

} // namespace

TdlgNewProduct::TdlgNewProduct(const NewProductSession &session, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , m_session(session)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("dlgNewProduct"));
    setWindowTitle(QStringLiteral("Create new Product"));
    Panel = ui::addFillingPanel(this);

    lblTitle = new QLabel(QStringLiteral("Create new Product"), Panel);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSize(titleFont.pointSize() + 4);
    lblTitle->setFont(titleFont);
    lblSku = new QLabel(QStringLiteral("Product SKU"), Panel);
    lblSku->setObjectName(QStringLiteral("lblSku"));
    // The SKU line is limited to SkuWidth characters.
    SKUEdit = ui::limitedLine(Panel, QStringLiteral("SKUEdit"), SkuWidth);
    lblSku->setBuddy(SKUEdit);
    // Hidden until showReason; holds messages about the SKU inline, in red.
    lblReason = ui::wrappedLabel(QString(), Panel, QStringLiteral("lblReason"));
    lblReason->setStyleSheet(QStringLiteral("color: red;"));
    lblReason->hide();
    lblRegions = new QLabel(QStringLiteral("Initially create in regions :"), Panel);
    lblRegions->setObjectName(QStringLiteral("lblRegions"));
    Regions = new QListWidget(Panel);
    Regions->setObjectName(QStringLiteral("Regions"));
    Regions->setAccessibleName(QStringLiteral("Regions"));
    lblRegions->setBuddy(Regions);
    for (const RegionEntry &region : m_session.regions) {
        auto *item = new QListWidgetItem(region.name, Regions);
        // The region id is kept in UserRole; cxButton1Click reads it back with the item text to
        // build the request.
        item->setData(Qt::UserRole, region.id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // With 12 regions and auto numbering, the tenth item (index 9) is checked; with 5 regions, or
    // no auto numbering, the first; an empty list checks none.
    const int checked = initiallyCheckedRegion(Regions->count(), m_session.autoSkuNumbering);
    if (checked >= 0)
        Regions->item(checked)->setCheckState(Qt::Checked);
    cxCheckBox1 = new QCheckBox(QStringLiteral("Create AND Publish also"), Panel);
    cxCheckBox1->setObjectName(QStringLiteral("cxCheckBox1"));
    // Publish starts checked for the role "manager" in any case and with surrounding spaces.
    cxCheckBox1->setChecked(publishesByDefault(m_session.role));
    chkDuplicate = new QCheckBox(QStringLiteral("Duplicate current product"), Panel);
    chkDuplicate->setObjectName(QStringLiteral("chkDuplicate"));
    // Duplicating needs a current product; with id 0 the box stays disabled and unchecked, so
    // duplicateOf is 0.
    chkDuplicate->setEnabled(m_session.currentProductId > 0);
    cxButton1 = new QPushButton(QStringLiteral("Create"), Panel);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setDefault(true);
    cxButton2 = new QPushButton(QStringLiteral("Cancel"), Panel);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    connect(cxButton1, &QPushButton::clicked, this, &TdlgNewProduct::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TdlgNewProduct::cxButton2Click);

    auto *layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addWidget(lblTitle);
    auto *skuRow = new QHBoxLayout;
    skuRow->addWidget(lblSku);
    skuRow->addWidget(SKUEdit, 1);
    layout->addLayout(skuRow);
    layout->addWidget(lblReason);
    layout->addWidget(lblRegions);
    layout->addWidget(Regions, 1);
    layout->addWidget(cxCheckBox1);
    layout->addWidget(chkDuplicate);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    layout->addLayout(buttons);
    resize(440, 480);

    const ui::ThemeValues &theme = ui::currentTheme();
    ui::applyTheme(this, theme);
    // Set after the theme, so the gradient is the last colouring applied to the panel.
    Panel->setColors(gradientStart, Qt::white);
}

void TdlgNewProduct::showReason(const QString &text)
{
    lblReason->setText(text);
    lblReason->show();
}

void TdlgNewProduct::cxButton1Click()
{
    NewProduct request;
    request.sku = SKUEdit->text().trimmed();
    // The trimmed text is written back so the user sees the SKU that was checked; createNewProduct
    // trims again.
    SKUEdit->setText(request.sku);
    for (int i = 0; i < Regions->count(); ++i) {
        const QListWidgetItem *item = Regions->item(i);
        if (item->checkState() == Qt::Checked)
            request.regions.append({item->data(Qt::UserRole).toInt(), item->text()});
    }
    request.publish = cxCheckBox1->isChecked();
    request.duplicateOf = chkDuplicate->isChecked() ? m_session.currentProductId : 0;
    request.placeholder = m_session.placeholder;

    // Both buttons stay disabled while the synchronous write runs and are enabled again on any
    // failure.
    cxButton1->setEnabled(false);
    cxButton2->setEnabled(false);
    const NewProductOutcome result = createNewProduct(*m_session.connection, request);
    if (result.ok()) {
        m_created = result.sku;
        QApplication::processEvents();
        accept();
        return;
    }
    cxButton1->setEnabled(true);
    cxButton2->setEnabled(true);
    // Exists shows the text inline and returns focus to the SKU; RegionNotFound uses a plain
    // platform message; NotStored uses a modal dialog; any other kind shows inline.
    switch (result.kind) {
    case NewProductOutcome::Exists:
        showReason(result.message);
        SKUEdit->setFocus();
        break;
    case NewProductOutcome::RegionNotFound:
        platform::plainMessage(result.message);
        break;
    case NewProductOutcome::NotStored:
        ui::ShowMessageDialog(this, result.message);
        break;
    default:
        showReason(result.message);
        break;
    }
}

void TdlgNewProduct::showEvent(QShowEvent *event)
{
    // Centred on the owner before the base class shows the dialog.
    ui::centreOnOwner(this, m_owner);
    QDialog::showEvent(event);
}

QString ExecuteNewProduct(QWidget *owner, const NewProductSession &session)
{
    TdlgNewProduct dialog(session, owner);
    // The proposal comes before exec; if it fails, its message is shown and the dialog still opens
    // with an empty SKU.
    if (session.autoSkuNumbering) {
        const AutoSku proposal = NextAutoSku(*session.connection, session.parametersId);
        if (proposal.ok())
            dialog.SKUEdit->setText(proposal.sku);
        else
            ui::ShowMessageDialog(owner, proposal.message);
    }
    // Cancel or close returns an empty string.
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.createdSku();
}

} // namespace catalogue
