/*
 * Product editor dialog: a scrolling grid of product fields next to a picture with a context menu
 * and a short-description memo. ExecuteProductEdit builds the dialog and calls prepare, which
 * loads the fields, makes the picture row where needed and reads the picture, before running it.
 * Edits are measured against what was shown: m_read holds the loaded values and m_shown what the
 * widgets held right after being filled, and Save sends withEdits of both and the current values
 * to saveProductFields. Picture changes are written at once through store. Cancelling a new
 * product discards its rows.
 */
#include "catalogue/ProductEditDialog.h"

#include "catalogue/NewSkuDialog.h"
#include "platform/Camera.h"
#include "platform/Prompt.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/DialogFrame.h"
#include "ui/common/Dialogs.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/LimitedEditors.h"
#include "ui/common/MessageDialogs.h"
#include "ui/common/PriceSpinBox.h"
#include "ui/common/ThemeRule.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace catalogue {

namespace {

// The picture label has a fixed size; showPicture scales into its contents rectangle.
constexpr int PictureWidth = 201;
constexpr int PictureHeight = 180;

/// Widths of the product columns the rows write.
constexpr int NameWidth = 64;
constexpr int UomWidth = 32;
constexpr int LocationWidth = 64;
constexpr int ShortDescriptionWidth = 255;
constexpr int FreeFieldWidth = 255;

// With a range starting at 0, these editors take no negative values; four decimals match the
// columns the sizes are written to.
QDoubleSpinBox *decimalEditor(QWidget *parent, double maximum)
{
    auto *e = new QDoubleSpinBox(parent);
    e->setDecimals(4);
    e->setRange(0, maximum);
    e->setGroupSeparatorShown(true);
    return e;
}

QString chooseFile(QWidget *parent)
{
    // When platform::scriptedAnswer returns true for the prompt, no file dialog opens. The empty
    // name then makes cxButton3Click do nothing.
    const platform::Prompt prompt{QStringLiteral("openFile"), QStringLiteral("Load picture"), QString(), {}, 0};
    if (platform::scriptedAnswer(prompt))
        return QString();
    return QFileDialog::getOpenFileName(parent, prompt.title, QString(),
                                        QStringLiteral("Pictures (*.jpg *.jpeg *.png *.bmp *.gif *.tif *.tiff)"));
}

QString chooseSaveName(QWidget *parent, const QString &sku)
{
    // The save dialog proposes "<sku>.jpg" as the file name.
    const QString proposed = sku + QStringLiteral(".jpg");
    const platform::Prompt prompt{QStringLiteral("saveFile"), QStringLiteral("Save picture"), proposed, {proposed}, 0};
    if (platform::scriptedAnswer(prompt))
        return QString();
    return QFileDialog::getSaveFileName(parent, prompt.title, proposed, QStringLiteral("JPEG (*.jpg)"));
}

} // namespace

TdlgProductEdit::TdlgProductEdit(const ProductEditSession &session, const QString &sku, bool isNew, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , m_session(session)
    , m_sku(sku)
    , m_isNew(isNew)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("dlgProductEdit"));
    setWindowTitle(isNew ? QStringLiteral("New product") : QStringLiteral("Edit Current selected Product"));
    resize(DesignWidth, DesignHeight);
    Panel = ui::addFillingPanel(this);

    lblTitle = new QLabel(isNew ? QStringLiteral("New product") : QStringLiteral("Edit Current selected Product"), Panel);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSize(titleFont.pointSize() + 4);
    lblTitle->setFont(titleFont);

    // buildGrid creates Grid, so it must run before the scroll area is given Grid below.
    buildGrid();
    auto *scroll = new QScrollArea(Panel);
    scroll->setObjectName(QStringLiteral("GridScroll"));
    scroll->setWidget(Grid);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With both backgrounds unfilled, the panel's own background shows behind the field rows.
    scroll->viewport()->setAutoFillBackground(false);
    Grid->setAutoFillBackground(false);

    Picture = new QLabel(Panel);
    Picture->setObjectName(QStringLiteral("Picture"));
    Picture->setAccessibleName(QStringLiteral("Picture"));
    Picture->setFixedSize(PictureWidth, PictureHeight);
    Picture->setAlignment(Qt::AlignCenter);
    Picture->setFrameShape(QFrame::Box);
    Picture->setStyleSheet(QStringLiteral("background: white;"));
    // A right-click on the picture lists the five actions added below.
    Picture->setContextMenuPolicy(Qt::ActionsContextMenu);
    actCut = new QAction(QStringLiteral("Cut"), Picture);
    actCopy = new QAction(QStringLiteral("Copy"), Picture);
    actDelete = new QAction(QStringLiteral("Delete"), Picture);
    actCamera = new QAction(QStringLiteral("Web camera"), Picture);
    actSave = new QAction(QStringLiteral("Save"), Picture);
    for (QAction *a : {actCut, actCopy, actDelete, actCamera, actSave})
        Picture->addAction(a);
    connect(actCut, &QAction::triggered, this, &TdlgProductEdit::pictureCut);
    connect(actCopy, &QAction::triggered, this, &TdlgProductEdit::pictureCopy);
    connect(actDelete, &QAction::triggered, this, &TdlgProductEdit::pictureDelete);
    connect(actCamera, &QAction::triggered, this, &TdlgProductEdit::pictureCamera);
    connect(actSave, &QAction::triggered, this, &TdlgProductEdit::pictureSave);

    lblShortDescription = new QLabel(QStringLiteral("Short Description"), Panel);
    lblShortDescription->setObjectName(QStringLiteral("lblShortDescription"));
    Memo = ui::limitedMemo(Panel, QStringLiteral("Memo"), ShortDescriptionWidth, 16777215);
    Memo->setAccessibleName(QStringLiteral("Short Description"));
    lblShortDescription->setBuddy(Memo);

    btnSave = new QPushButton(QStringLiteral("Save"), Panel);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    cxButton2 = new QPushButton(QStringLiteral("Cancel"), Panel);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    cxButton3 = new QPushButton(QStringLiteral("Load picture"), Panel);
    cxButton3->setObjectName(QStringLiteral("cxButton3"));
    btnLoadFromWeb = new QPushButton(QStringLiteral("Download from web"), Panel);
    btnLoadFromWeb->setObjectName(QStringLiteral("btnLoadFromWeb"));
    // The web button is shown only when cover download is on, and btnLoadFromWebClick checks the
    // switch again.
    btnLoadFromWeb->setVisible(m_session.coverDownload);
    // For a new product the Cancel button is hidden. Escape still closes the dialog through
    // reject(), which discards the new product.
    cxButton2->setVisible(!isNew);
    for (QPushButton *b : {btnSave, cxButton2, cxButton3, btnLoadFromWeb})
        b->setAutoDefault(false);
    connect(btnSave, &QPushButton::clicked, this, &TdlgProductEdit::btnSaveClick);
    connect(cxButton2, &QPushButton::clicked, this, &TdlgProductEdit::cxButton2Click);
    connect(cxButton3, &QPushButton::clicked, this, &TdlgProductEdit::cxButton3Click);
    connect(btnLoadFromWeb, &QPushButton::clicked, this, &TdlgProductEdit::btnLoadFromWebClick);

    auto *layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(lblTitle);
    auto *body = new QHBoxLayout;
    body->addWidget(scroll, 3);
    auto *right = new QVBoxLayout;
    right->addWidget(Picture, 0, Qt::AlignHCenter);
    right->addWidget(cxButton3);
    right->addWidget(btnLoadFromWeb);
    right->addSpacing(8);
    right->addWidget(lblShortDescription);
    right->addWidget(Memo, 1);
    body->addLayout(right, 2);
    layout->addLayout(body, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(cxButton2);
    layout->addLayout(buttons);

    // The file choosers are kept as replaceable callables. The handlers treat an empty callable
    // like a cancelled choice.
    choosePictureFile = [this] { return chooseFile(this); };
    choosePictureSaveFile = [this] { return chooseSaveName(this, m_sku); };

    const ui::ThemeValues &theme = ui::currentTheme();
    ui::applyTheme(this, theme, ui::GradientKind::Ordinary);
}

QWidget *TdlgProductEdit::addRow(const QString &name, const QString &caption, QWidget *editor, const QString &hint)
{
    // The editor is moved into the row, and its label is set as the editor's buddy.
    auto *row = new QWidget(Grid);
    row->setObjectName(name);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(caption, row);
    label->setObjectName(name + QStringLiteral("Caption"));
    label->setMinimumWidth(150);
    label->setBuddy(editor);
    editor->setParent(row);
    editor->setAccessibleName(caption);
    if (!hint.isEmpty()) {
        editor->setToolTip(hint);
        label->setToolTip(hint);
    }
    // Only editors added through this method get the Enter handling. Memo is not added here, so
    // Enter in it still starts a new line.
    editor->installEventFilter(this);
    rowLayout->addWidget(label);
    rowLayout->addWidget(editor, 1);
    // The cast relies on buildGrid having given Grid a QVBoxLayout before the first row is added.
    static_cast<QVBoxLayout *>(Grid->layout())->addWidget(row);
    return row;
}

void TdlgProductEdit::buildGrid()
{
    // Grid is created without a parent. QScrollArea::setWidget in the constructor then takes
    // ownership of it.
    Grid = new QWidget;
    Grid->setObjectName(QStringLiteral("Grid"));
    auto *layout = new QVBoxLayout(Grid);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->setSpacing(3);

    edtSku = ui::limitedLine(Grid, QStringLiteral("edtSku"), SkuWidth);
    // The SKU can only be shown here, not edited; fields() takes the SKU from m_sku instead.
    edtSku->setReadOnly(true);
    GridSKU = addRow(QStringLiteral("GridSKU"), QStringLiteral("Product SKU"), edtSku,
                     QStringLiteral("Product SKU's can NOT be edited"));
    edtName = ui::limitedLine(Grid, QStringLiteral("edtName"), NameWidth);
    GridProductName = addRow(QStringLiteral("GridProductName"), QStringLiteral("Product Name"), edtName);
    edtPrice = new ui::PriceSpinBox(Grid);
    // Unlike the size editors, the price editor accepts negative values.
    edtPrice->setRange(-1e12, 1e12);
    edtPrice->setObjectName(QStringLiteral("edtPrice"));
    GridPrice = addRow(QStringLiteral("GridPrice"), QStringLiteral("Price"), edtPrice);
    edtPackagingUnit = new QSpinBox(Grid);
    edtPackagingUnit->setObjectName(QStringLiteral("edtPackagingUnit"));
    // The packaging unit is at least 1, so a loaded value of 0 is shown as 1.
    edtPackagingUnit->setRange(1, std::numeric_limits<int>::max());
    GridPackagingUnit = addRow(QStringLiteral("GridPackagingUnit"), QStringLiteral("Packaging Unit"), edtPackagingUnit,
                               QStringLiteral("This means this product can only be orderded in multiples of this quantity"));
    edtHsCode = ui::limitedLine(Grid, QStringLiteral("edtHsCode"), UomWidth);
    GridHSCode = addRow(QStringLiteral("GridHSCode"), QStringLiteral("HS Code"), edtHsCode);
    // DECIMAL(10,4) columns.
    constexpr double sizeMaximum = 999999.9999;
    edtLength = decimalEditor(Grid, sizeMaximum);
    edtLength->setObjectName(QStringLiteral("edtLength"));
    GridLength = addRow(QStringLiteral("GridLength"), QStringLiteral("Length"), edtLength);
    edtWidth = decimalEditor(Grid, sizeMaximum);
    edtWidth->setObjectName(QStringLiteral("edtWidth"));
    GridWidth = addRow(QStringLiteral("GridWidth"), QStringLiteral("Width"), edtWidth);
    edtHeight = decimalEditor(Grid, sizeMaximum);
    edtHeight->setObjectName(QStringLiteral("edtHeight"));
    GridHeight = addRow(QStringLiteral("GridHeight"), QStringLiteral("Height"), edtHeight);
    edtLwhUom = ui::limitedLine(Grid, QStringLiteral("edtLwhUom"), UomWidth);
    GridLWHUOM = addRow(QStringLiteral("GridLWHUOM"), QStringLiteral("LxWxH UOM"), edtLwhUom);
    edtWeight = decimalEditor(Grid, sizeMaximum);
    edtWeight->setObjectName(QStringLiteral("edtWeight"));
    GridWeight = addRow(QStringLiteral("GridWeight"), QStringLiteral("Weight"), edtWeight);
    edtWeightUom = ui::limitedLine(Grid, QStringLiteral("edtWeightUom"), UomWidth);
    GridWeightUOM = addRow(QStringLiteral("GridWeightUOM"), QStringLiteral("Weight UOM"), edtWeightUom);
    edtUnit = ui::limitedLine(Grid, QStringLiteral("edtUnit"), UomWidth);
    GridUnit = addRow(QStringLiteral("GridUnit"), QStringLiteral("Product Unit"), edtUnit,
                      QStringLiteral("Pieces, STK, Box"));
    edtEan = ui::limitedLine(Grid, QStringLiteral("edtEan"), UomWidth);
    GridEanCode = addRow(QStringLiteral("GridEanCode"), QStringLiteral("EAN Code"), edtEan, QStringLiteral("Barcode"));
    edtMinimumStock = new QSpinBox(Grid);
    edtMinimumStock->setObjectName(QStringLiteral("edtMinimumStock"));
    edtMinimumStock->setRange(0, std::numeric_limits<int>::max());
    GridMinimumStock = addRow(QStringLiteral("GridMinimumStock"), QStringLiteral("Minimum stock"), edtMinimumStock);
    edtLocation = ui::limitedLine(Grid, QStringLiteral("edtLocation"), LocationWidth);
    GridLocation = addRow(QStringLiteral("GridLocation"), QStringLiteral("Location"), edtLocation);

    // An editor and a row are made for every index, and only visibility follows the captions.
    // setFields and fields() can therefore index all FreeFieldCount and AdminFieldCount editors.
    const QList<bool> freeShown = shownFieldRows(m_session.freeCaptions);
    for (int i = 0; i < FreeFieldCount; ++i) {
        auto *edit = ui::limitedLine(Grid, QStringLiteral("edtExtraVeld%1").arg(i + 1), FreeFieldWidth);
        edtExtra << edit;
        // value(i) gives an empty caption when the list is shorter than the field count.
        QWidget *row = addRow(QStringLiteral("GridExtraVeld%1").arg(i + 1), m_session.freeCaptions.value(i), edit);
        row->setVisible(freeShown.value(i));
        GridExtraVeld << row;
    }
    const QList<bool> adminShown = shownFieldRows(m_session.adminCaptions);
    for (int i = 0; i < AdminFieldCount; ++i) {
        auto *edit = ui::limitedLine(Grid, QStringLiteral("edtAdminVeld%1").arg(i + 1), FreeFieldWidth);
        edtAdmin << edit;
        QWidget *row = addRow(QStringLiteral("GridAdminVeld%1").arg(i + 1), m_session.adminCaptions.value(i), edit);
        row->setVisible(adminShown.value(i));
        GridAdminVeld << row;
    }
    layout->addStretch(1);
}

bool TdlgProductEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Enter moves to the next cell, as Tab does.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only unmodified Return and Enter are taken; with Shift or another modifier the key goes
        // on to the editor.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QPixmap TdlgProductEdit::placeholder() const
{
    // The alternative picture is used when either picture switch is on.
    return m_session.altNoProductPicture || m_session.storeNoProductPicture ? m_session.noProductAlt
                                                                            : m_session.noProduct;
}

QByteArray TdlgProductEdit::encodedPlaceholder() const
{
    // The stored placeholder is always encoded from noProductAlt, whichever picture placeholder()
    // shows.
    return jpegBytes(m_session.noProductAlt.toImage());
}

// Returns false, after showing why, when the product cannot be loaded; the caller then does not
// run the dialog. The picture step runs for a new product, or for any product when
// storeNoProductPicture is set.
bool TdlgProductEdit::prepare()
{
    data::Connection &connection = *m_session.connection;
    QString error;
    const std::optional<ProductFields> loaded = loadProductFields(connection, m_sku, &error);
    if (!loaded) {
        // An empty error text means the load found no product, so that case is reported.
        ui::ShowMessageDialog(m_owner, error.isEmpty() ? QStringLiteral("The product %1 is no longer there.").arg(m_sku)
                                                       : error);
        return false;
    }
    const bool storePlaceholder = m_session.altNoProductPicture || m_session.storeNoProductPicture;
    if (m_isNew || m_session.storeNoProductPicture) {
        // A new product always gets its picture row; with StoreNoProductPicture
        // every product without one gets the placeholder stored.
        const QByteArray picture = (m_isNew ? storePlaceholder : true) ? encodedPlaceholder() : QByteArray();
        const ActionResult made = ensurePictureRow(connection, m_sku, picture);
        if (!made)
            ui::ShowMessageDialog(m_owner, made.message);
        else if (made.value == 1 && m_session.pictureChanged)
            m_session.pictureChanged(m_sku);
    }
    showRead(*loaded);
    // The picture is read after ensurePictureRow, so a row made just above is already seen.
    m_picture = readPicture(connection, m_sku);
    showPicture();
    return true;
}

void TdlgProductEdit::showRead(const ProductFields &read)
{
    m_read = read;
    setFields(read);
    // m_shown is read back from the widgets rather than copied from the loaded values, so it holds
    // what the editors made of them. A packaging unit of 0 is stored in m_read as 0 but in m_shown
    // as 1. Only changes from m_shown then count as edits.
    m_shown = fields();
}

void TdlgProductEdit::setFields(const ProductFields &f)
{
    edtSku->setText(f.sku);
    edtName->setText(f.name);
    edtPrice->setValue(f.price);
    edtPackagingUnit->setValue(f.packagingUnit);
    edtHsCode->setText(f.hsCode);
    edtLength->setValue(f.length);
    edtWidth->setValue(f.width);
    edtHeight->setValue(f.height);
    edtLwhUom->setText(f.lwhUom);
    edtWeight->setValue(f.weight);
    edtWeightUom->setText(f.weightUom);
    edtUnit->setText(f.unit);
    edtEan->setText(f.ean);
    edtMinimumStock->setValue(f.minimumStock);
    edtLocation->setText(f.location);
    Memo->setPlainText(f.shortDescription);
    for (int i = 0; i < FreeFieldCount; ++i)
        edtExtra.at(i)->setText(f.freeFields.value(i));
    for (int i = 0; i < AdminFieldCount; ++i)
        edtAdmin.at(i)->setText(f.adminFields.value(i));
}

ProductFields TdlgProductEdit::fields() const
{
    ProductFields f;
    // The SKU comes from the dialog's own SKU, not from the read-only box.
    f.sku = m_sku;
    f.name = edtName->text();
    f.price = edtPrice->value();
    f.packagingUnit = edtPackagingUnit->value();
    f.hsCode = edtHsCode->text();
    f.length = edtLength->value();
    f.width = edtWidth->value();
    f.height = edtHeight->value();
    f.lwhUom = edtLwhUom->text();
    f.weight = edtWeight->value();
    f.weightUom = edtWeightUom->text();
    f.unit = edtUnit->text();
    f.ean = edtEan->text();
    f.minimumStock = edtMinimumStock->value();
    f.location = edtLocation->text();
    f.shortDescription = Memo->toPlainText();
    for (int i = 0; i < FreeFieldCount; ++i)
        f.freeFields[i] = edtExtra.at(i)->text();
    for (int i = 0; i < AdminFieldCount; ++i)
        f.adminFields[i] = edtAdmin.at(i)->text();
    return f;
}

void TdlgProductEdit::showPicture()
{
    QPixmap shown;
    if (!m_picture.isEmpty())
        shown.loadFromData(m_picture);
    // An empty or undecodable picture falls back to the placeholder. If that is null too, the
    // label is cleared.
    if (shown.isNull())
        shown = placeholder();
    // Scaling keeps the aspect ratio inside the label's contents rectangle.
    Picture->setPixmap(shown.isNull() ? QPixmap()
                                      : shown.scaled(Picture->contentsRect().size(), Qt::KeepAspectRatio,
                                                     Qt::SmoothTransformation));
}

bool TdlgProductEdit::store(const QByteArray &picture)
{
    // The database is written first. m_picture, the label and the cache change only when that
    // write succeeds. Empty bytes is how pictureDelete asks for removal.
    const ActionResult stored = storePicture(*m_session.connection, m_sku, picture);
    if (!stored) {
        ui::ShowMessageDialog(this, stored.message);
        return false;
    }
    m_picture = picture;
    showPicture();
    if (m_session.pictureChanged)
        m_session.pictureChanged(m_sku);
    return true;
}

void TdlgProductEdit::btnSaveClick()
{
    data::Connection &connection = *m_session.connection;
    const ActionResult saved = saveProductFields(connection, m_read, withEdits(m_read, m_shown, fields()));
    if (!saved) {
        // After a conflict the dialog stays open and shows the other user's values, replacing the
        // user's edits. If the reload fails, the old values stay and only the message is shown.
        if (saved.value == ProductChangedMeanwhile) {
            // Another user's values are shown, so the next save starts from them.
            if (const std::optional<ProductFields> again = loadProductFields(connection, m_sku))
                showRead(*again);
        }
        ui::ShowMessageDialog(this, saved.message);
        return;
    }
    accept();
}

void TdlgProductEdit::cxButton3Click()
{
    const QString file = choosePictureFile ? choosePictureFile() : QString();
    if (file.isEmpty())
        return;
    QImageReader reader(file);
    // setAutoTransform applies the file's orientation metadata, so a rotated photo is stored
    // upright.
    reader.setAutoTransform(true);
    // An unreadable file gives a null image, which storeScaled reports with this text.
    storeScaled(reader.read(), QStringLiteral("The file %1 could not be read as a picture.").arg(file));
}

bool TdlgProductEdit::storeScaled(const QImage &image, const QString &unreadable)
{
    // An image that storedPictureJpeg cannot encode gets the same message as an unreadable one.
    const QByteArray jpeg = image.isNull() ? QByteArray() : storedPictureJpeg(image);
    if (jpeg.isEmpty()) {
        ui::ShowMessageDialog(this, unreadable);
        return false;
    }
    return store(jpeg);
}

void TdlgProductEdit::btnLoadFromWebClick()
{
    if (!m_session.coverDownload)
        return;
    // The download blocks, so the wait cursor covers only the download call and is restored before
    // any message appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const CoverPicture cover = downloadCover(m_session.coverPictureAddress, edtEan->text());
    QApplication::restoreOverrideCursor();
    switch (cover.result) {
    // With no EAN to look up, nothing is shown.
    case CoverPicture::NoEan:
        return;
    case CoverPicture::Found:
        store(cover.bytes);
        return;
    case CoverPicture::NotFound:
    case CoverPicture::NotSecure:
        platform::plainMessage(cover.message);
        return;
    }
}

void TdlgProductEdit::pictureCopy()
{
    QPixmap pixmap;
    // Copies nothing when there is no picture or it cannot be decoded.
    if (!m_picture.isEmpty() && pixmap.loadFromData(m_picture))
        QApplication::clipboard()->setPixmap(pixmap);
}

void TdlgProductEdit::pictureCut()
{
    // The copy comes first, so the clipboard holds the picture before store removes it. The delete
    // runs even when the copy placed nothing.
    pictureCopy();
    pictureDelete();
}

void TdlgProductEdit::pictureDelete()
{
    // The delete is skipped only for a null m_picture; an empty but non-null array is still
    // written as empty.
    if (!m_picture.isNull())
        store(QByteArray());
}

void TdlgProductEdit::pictureCamera()
{
    const platform::CameraShot shot = platform::takeCameraPicture(this);
    switch (shot.result) {
    case platform::CameraShot::NoCamera:
        // A missing camera is reported, while a cancelled shot is ignored.
        ui::ShowMessageDialog(this, noCameraText());
        return;
    case platform::CameraShot::Cancelled:
        return;
    case platform::CameraShot::Taken:
        // A shot goes through the same scaling and encoding as a loaded file.
        storeScaled(shot.image, QStringLiteral("The camera gave no usable picture."));
        return;
    }
}

void TdlgProductEdit::pictureSave()
{
    // Nothing can be saved when no picture is held.
    if (m_picture.isEmpty())
        return;
    const QString name = choosePictureSaveFile ? choosePictureSaveFile() : QString();
    if (name.isEmpty())
        return;
    QFile file(name);
    // The stored bytes are written unchanged. A failed open or a short write gives the same
    // message.
    if (!file.open(QIODevice::WriteOnly) || file.write(m_picture) != m_picture.size())
        ui::ShowMessageDialog(this, QStringLiteral("The picture could not be saved as %1.").arg(name));
}

void TdlgProductEdit::reject()
{
    if (m_isNew) {
        // The new product is discarded together with the fields and picture this dialog last held.
        // The dialog closes even when the discard fails.
        const ActionResult removed = discardNewProduct(*m_session.connection, m_sku, NewProductSeen{m_read, m_picture});
        if (!removed)
            ui::ShowMessageDialog(this, removed.message);
        else if (m_session.pictureChanged)
            m_session.pictureChanged(m_sku);
    }
    QDialog::reject();
}

void TdlgProductEdit::showEvent(QShowEvent *event)
{
    ui::centreOnOwner(this, m_owner);
    QDialog::showEvent(event);
}

// Returns true only when Save succeeded and accepted the dialog.
bool ExecuteProductEdit(QWidget *owner, const ProductEditSession &session, const QString &sku, bool isNew)
{
    TdlgProductEdit dialog(session, sku, isNew, owner);
    if (!dialog.prepare()) {
        // A new product that cannot be shown is not left half made.
        if (isNew)
            discardNewProduct(*session.connection, sku);
        return false;
    }
    return dialog.exec() == QDialog::Accepted;
}

} // namespace catalogue
