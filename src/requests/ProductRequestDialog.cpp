/*
 * Shows a modal, frameless dialog that creates or edits one product request. build() makes and
 * lays out the widgets. load() fills the region list and lookups, reads the stored request with
 * its PDF and picture, and applies the access that follows from role and status. btnSaveClick()
 * checks the required fields, the regions and the PDF size, asks for confirmation, and hands a
 * RequestDraft to m_logic.save(). The decision buttons run action callbacks that a process-wide
 * wiring function sets after load(), and applyAccess() then shows or enables those buttons.
 * ExecuteProductRequestEdit() runs this whole sequence and refreshes the request list at the end.
 */
#include "requests/ProductRequestDialog.h"

#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/MainData.h"
#include "data/QelDef.h"
#include "platform/Prompt.h"
#include "requests/ProductRequestGrid.h"
#include "requests/RequestDecisionWiring.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/DialogFrame.h"
#include "ui/common/ScreenHost.h"
#include "ui/common/Dialogs.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/PdfModule.h"
#include "ui/common/PdfViewDialog.h"
#include "ui/common/ThemeRule.h"

#include <QApplication>
#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPdfView>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryFile>
#include <QVBoxLayout>

namespace requests {

namespace {

// Table name passed to readLargeObject when the stored PDF and picture are read.
const QString requestTable = QStringLiteral("jos_qel_productrequests");

// Starting size of the dialog, reduced in build() to the primary screen's available area.
constexpr int DesignWidth = 1010;
constexpr int DesignHeight = 690;

// Function-local static, created on first use and empty by default so that chooseFile shows its
// own dialog. setRequestFileChooser replaces it for every later dialog.
RequestFileChooser &fileChooser()
{
    static RequestFileChooser chooser;
    return chooser;
}

// Defaults to wireRequestDecisions. setDecisionWiring replaces it, and an empty function makes
// wireDecisions leave the dialog unwired.
std::function<void(TdlgProductRequestEdit &)> &decisionWiring()
{
    static std::function<void(TdlgProductRequestEdit &)> wiring = wireRequestDecisions;
    return wiring;
}

// An installed chooser is tried first, then a scripted prompt answer, which opens no dialog and
// returns empty. Only then does a file dialog open. Cancelling, or selecting nothing, gives an
// empty string, and callers treat that as no choice.
QString chooseFile(QWidget *parent, RequestFile kind)
{
    if (fileChooser())
        return fileChooser()(parent, kind);
    platform::Prompt prompt;
    prompt.kind = QStringLiteral("openFile");
    prompt.title = kind == RequestFile::Pdf ? QStringLiteral("Upload PDF") : QStringLiteral("Upload Picture");
    if (platform::scriptedAnswer(prompt))
        return QString();
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (kind == RequestFile::Pdf) {
        // The mask in both letter cases: file names here are case-sensitive.
        dialog.setNameFilter(QStringLiteral("PDF (*.PDF *.pdf)"));
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Upload"));
    } else {
        QStringList masks;
        // Each format Qt can read becomes a mask, so "png" turns into "*.png".
        for (const QByteArray &format : QImageReader::supportedImageFormats())
            masks << QStringLiteral("*.") + QString::fromLatin1(format);
        dialog.setNameFilter(QStringLiteral("Pictures (%1)").arg(masks.join(QLatin1Char(' '))));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QLabel *label(const QString &text, QWidget *parent, const QString &name)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// The accessible name equals the visible text. Callers that change the text later set it again.
QPushButton *button(const QString &text, QWidget *parent, const QString &name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAccessibleName(text);
    return b;
}

/// Picture bytes as the column keeps them: JPEG, re-encoded when the file
/// holds another format. Empty when the file is no picture.
QByteArray pictureFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray bytes = file.readAll();
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // The format is taken from the bytes before reading. That lets a JPEG file be stored
    // unchanged, while other formats are re-encoded.
    const QByteArray format = reader.format();
    const QImage image = reader.read();
    if (image.isNull())
        return QByteArray();
    if (format == "jpeg" || format == "jpg")
        return bytes;
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(80);
    // Conversion to RGB32 drops any alpha channel before JPEG encoding. A failed write gives empty
    // bytes, which loadPicture reports as no picture.
    return writer.write(image.convertToFormat(QImage::Format_RGB32)) ? jpeg : QByteArray();
}

} // namespace

// The user fields are filled only when the users dataset is open and has a row; otherwise they
// keep their defaults. The host's region is clamped at 0, so -1 becomes 0, which readLookUps
// treats as no selected region.
RequestSession RequestSession::current(data::TMainData &md)
{
    RequestSession s;
    data::Dataset *user = md.qryUsers;
    if (user->isOpen() && !user->isEmpty()) {
        s.userId = user->value(QStringLiteral("id")).toInt();
        s.role = user->value(QStringLiteral("function")).toString();
        s.homeRegion = user->value(QStringLiteral("country_id")).toInt();
        s.moreCountry = user->value(QStringLiteral("more_country")).toString();
        s.viewCountry = user->value(QStringLiteral("view_country")).toString();
    }
    if (const ui::ScreenHost *host = ui::programHost())
        s.selectedRegion = std::max(0, host->Region());
    return s;
}

void setRequestFileChooser(RequestFileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

// Only widgets are built here. load() must succeed before the dialog is shown, and wireDecisions()
// comes after load() so the access it applies already exists.
TdlgProductRequestEdit::TdlgProductRequestEdit(QWidget *owner, data::TMainData &md, const RequestSession &session)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , m_md(md)
    , m_session(session)
    , m_theme(ui::currentTheme())
    , m_logic(*md.MyConnection)
{
    setObjectName(QStringLiteral("dlgProductRequestEdit"));
    setWindowTitle(QStringLiteral("Edit Product Request"));
    setModal(true);
    build();
}

TdlgProductRequestEdit::~TdlgProductRequestEdit()
{
    // The viewer and its document are released together before the child widgets go away.
    ui::pdf::release(PDFViewer, m_document);
}

void TdlgProductRequestEdit::build()
{
    Panel = ui::addFillingPanel(this);
    Panel->setColors(ui::WinColor{5358761}.toQColor(), QColor(Qt::white));

    lblTitle = label(QStringLiteral("Edit Product Request"), Panel, QStringLiteral("lblTitle"));
    QFont big = lblTitle->font();
    big.setPixelSize(20);
    big.setBold(true);
    lblTitle->setFont(big);
    lblDetails = label(QStringLiteral("Product Details"), Panel, QStringLiteral("lblDetails"));
    lblMandatory = label(QStringLiteral("* Mandatory"), Panel, QStringLiteral("lblMandatory"));

    Fields = new RequestFieldsModel(this);
    Fields->setObjectName(QStringLiteral("dsFullProductRequest"));
    Fields->setTheme(m_theme);
    EditGrid = new RequestGridView(Panel);
    EditGrid->setFieldsModel(Fields);

    lblRegions = label(QStringLiteral("Request for region :"), Panel, QStringLiteral("lblRegions"));
    RegionCheckBox = new QListWidget(Panel);
    RegionCheckBox->setObjectName(QStringLiteral("RegionCheckBox"));
    RegionCheckBox->setAccessibleName(QStringLiteral("Request for region :"));
    lblRegions->setBuddy(RegionCheckBox);

    lblPdf = label(QStringLiteral("Include PDF file : (15 MB max)"), Panel, QStringLiteral("lblPdf"));
    PDFName = label(QStringLiteral("No file included"), Panel, QStringLiteral("PDFName"));
    PDFName->setWordWrap(true);
    btnUpload = button(QStringLiteral("Upload PDF"), Panel, QStringLiteral("btnUpload"));
    btnView = button(QStringLiteral("View Fullsize"), Panel, QStringLiteral("btnView"));
    // View stays disabled until a PDF is there, either chosen through choosePdf or stored and
    // found in load().
    btnView->setEnabled(false);
    lblPdfViewer = label(QStringLiteral("PDF"), Panel, QStringLiteral("lblPdfViewer"));
    m_document = ui::pdf::newDocument(this);
    PDFViewer = ui::pdf::newView(Panel, m_document);
    PDFViewer->setObjectName(QStringLiteral("PDFViewer"));
    PDFViewer->setMinimumHeight(140);
    PDFFind = new QLineEdit(Panel);
    PDFFind->setObjectName(QStringLiteral("PDFFind"));
    PDFFind->setAccessibleName(QStringLiteral("Find"));
    PDFFind->setPlaceholderText(QStringLiteral("Find"));
    PDFFind->setClearButtonEnabled(true);
    btnFindNext = button(QStringLiteral("Find next"), Panel, QStringLiteral("btnFindNext"));
    lblPicture = label(QStringLiteral("Picture"), Panel, QStringLiteral("lblPicture"));
    Picture = label(QString(), Panel, QStringLiteral("Picture"));
    Picture->setAlignment(Qt::AlignCenter);
    Picture->setMinimumSize(160, 120);
    Picture->setFrameShape(QFrame::StyledPanel);
    btnPicture = button(QStringLiteral("Upload Picture"), Panel, QStringLiteral("btnPicture"));

    btnHold = button(QStringLiteral("Put on Hold"), Panel, QStringLiteral("btnHold"));
    btnHold->setToolTip(QStringLiteral("Put on Hold, more info is needed to complete request"));
    btnAprove = button(QStringLiteral("Approve Request"), Panel, QStringLiteral("btnAprove"));
    btnDeny = button(QStringLiteral("Deny Request"), Panel, QStringLiteral("btnDeny"));
    btnCancelRequest = button(QStringLiteral("Cancel Request"), Panel, QStringLiteral("btnCancelRequest"));
    btnExport = button(QStringLiteral("Export Product"), Panel, QStringLiteral("btnExport"));
    // Hidden at first; applyAccess shows it only when access allows export and an export action is
    // set.
    btnExport->hide();
    btnSave = button(QStringLiteral("Submit"), Panel, QStringLiteral("btnSave"));
    btnCancel = button(QStringLiteral("Cancel"), Panel, QStringLiteral("btnCancel"));

    auto *left = new QVBoxLayout;
    auto *heads = new QHBoxLayout;
    heads->addWidget(lblDetails);
    heads->addStretch(1);
    heads->addWidget(lblMandatory);
    left->addLayout(heads);
    left->addWidget(EditGrid, 1);

    auto *right = new QVBoxLayout;
    right->addWidget(lblRegions);
    right->addWidget(RegionCheckBox, 1);
    right->addWidget(lblPdf);
    right->addWidget(PDFName);
    auto *pdfButtons = new QHBoxLayout;
    pdfButtons->addWidget(btnUpload);
    pdfButtons->addWidget(btnView);
    right->addLayout(pdfButtons);
    auto *find = new QHBoxLayout;
    find->addWidget(lblPdfViewer);
    find->addWidget(PDFFind, 1);
    find->addWidget(btnFindNext);
    right->addLayout(find);
    right->addWidget(PDFViewer, 2);
    right->addWidget(lblPicture);
    right->addWidget(Picture, 1);
    right->addWidget(btnPicture);

    auto *body = new QHBoxLayout;
    // The grid takes three parts of the width and the right column two.
    body->addLayout(left, 3);
    body->addLayout(right, 2);

    auto *bottom = new QHBoxLayout;
    for (QPushButton *b : {btnHold, btnAprove, btnDeny, btnCancelRequest, btnExport})
        bottom->addWidget(b);
    bottom->addStretch(1);
    bottom->addWidget(btnSave);
    bottom->addWidget(btnCancel);

    auto *column = new QVBoxLayout(Panel);
    column->addWidget(lblTitle, 0, Qt::AlignHCenter);
    column->addLayout(body, 1);
    column->addLayout(bottom);

    connect(btnSave, &QPushButton::clicked, this, &TdlgProductRequestEdit::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TdlgProductRequestEdit::btnCancelClick);
    connect(btnUpload, &QPushButton::clicked, this, &TdlgProductRequestEdit::btnUploadClick);
    connect(btnView, &QPushButton::clicked, this, &TdlgProductRequestEdit::btnViewClick);
    connect(btnPicture, &QPushButton::clicked, this, &TdlgProductRequestEdit::btnPictureClick);
    connect(PDFFind, &QLineEdit::returnPressed, this, &TdlgProductRequestEdit::findInPdf);
    connect(btnFindNext, &QPushButton::clicked, this, &TdlgProductRequestEdit::findInPdf);
    connect(btnHold, &QPushButton::clicked, this, &TdlgProductRequestEdit::btnHoldClick);
    connect(btnAprove, &QPushButton::clicked, this, &TdlgProductRequestEdit::btnAproveClick);
    connect(btnDeny, &QPushButton::clicked, this, &TdlgProductRequestEdit::btnDenyClick);
    connect(btnCancelRequest, &QPushButton::clicked, this, &TdlgProductRequestEdit::btnCancelRequestClick);
    connect(btnExport, &QPushButton::clicked, this, &TdlgProductRequestEdit::btnExportClick);

    // The shop font on the labels, the theme on the buttons always offered.
    for (QLabel *l : {lblTitle, lblDetails, lblMandatory, lblRegions, lblPdf, PDFName, lblPicture}) {
        QFont f = l->font();
        f.setFamily(m_theme.ShopFont);
        l->setFont(f);
    }
    for (QPushButton *b : {btnSave, btnCancel, btnUpload, btnPicture, btnFindNext})
        theme(b);

    // Enter belongs to the grid and the find box, never to a button.
    for (QPushButton *b : Panel->findChildren<QPushButton *>())
        b->setAutoDefault(false);

    // Within the screen: the grid and the lists scroll on a low one.
    QSize size(DesignWidth, DesignHeight);
    if (const QScreen *primary = QApplication::primaryScreen())
        size = size.boundedTo(primary->availableGeometry().size());
    // On a screen whose available area is 1280 by 600, the dialog opens at 1010 by 600.
    resize(size);
}

void TdlgProductRequestEdit::theme(QPushButton *button)
{
    ui::applyButtonTheme(button, m_theme);
}

void TdlgProductRequestEdit::tell(const QString &text)
{
    ui::ShowMessageDialog(this, text);
}

bool TdlgProductRequestEdit::ask(const QString &text)
{
    return ui::AskYesNo(this, text, 1);
}

void TdlgProductRequestEdit::fillRegions()
{
    // The list and m_regions are cleared and filled together, so row i of the list is
    // m_regions[i]; checkedRegions relies on that.
    RegionCheckBox->clear();
    m_regions.clear();
    const auto filter = catalogue::RegionListFilter::build(m_session.homeRegion, m_session.moreCountry,
                                                           m_session.viewCountry);
    // When the user's region filter is invalid, its error is shown and the list stays empty, so no
    // region can be checked.
    if (!filter.isValid()) {
        tell(filter.errorText());
        return;
    }
    m_regions = m_logic.visibleRegions(filter);
    for (const RequestRegion &r : std::as_const(m_regions)) {
        auto *item = new QListWidgetItem(r.name, RegionCheckBox);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren);
        item->setCheckState(Qt::Unchecked);
        // The item keeps the region's number, which load() compares with the stored region text.
        item->setData(Qt::UserRole, r.number);
    }
}

void TdlgProductRequestEdit::readLookUps()
{
    // The shared category list keeps the region it was last read for; the
    // first time, the selected region's or the first listed one's.
    data::Dataset *categories = m_md.dbCategories;
    if (categories->isOpen()) {
        categories->refresh();
    } else {
        int region = m_session.selectedRegion;
        // With no selected region (0), the first visible region's id is used. If no region is
        // visible, 0 stays.
        if (region <= 0 && !m_regions.isEmpty())
            region = m_regions.constFirst().id;
        categories->setParam(QStringLiteral("region"), region);
        categories->open();
    }
    QList<std::pair<int, QString>> categoryList;
    const int idColumn = categories->fieldIndex(QStringLiteral("category_id"));
    const int nameColumn = categories->fieldIndex(QStringLiteral("category_name"));
    for (int row = 0; row < categories->rowCount(); ++row)
        categoryList.append({categories->value(row, idColumn).toInt(), categories->value(row, nameColumn).toString()});
    Fields->setCategories(categoryList);

    data::Dataset *countries = m_md.dbShipCountry;
    if (!countries->isOpen())
        countries->open();
    QStringList names;
    const int countryColumn = countries->fieldIndex(QStringLiteral("country_name"));
    for (int row = 0; row < countries->rowCount(); ++row)
        names << countries->value(row, countryColumn).toString();
    // Country names are sorted without regard to letter case before they reach the fields model.
    names.sort(Qt::CaseInsensitive);
    Fields->setCountries(names);
}

bool TdlgProductRequestEdit::load(int requestId)
{
    try {
        m_requestId = requestId;
        m_chosenPdf.clear();
        // The regions are filled before the lookups, because readLookUps falls back to the first
        // entry of m_regions.
        fillRegions();
        readLookUps();

        QVariantMap values;
        if (requestId != 0) {
            data::Dataset *request = m_md.dbFullProductRequest;
            request->setParamAndRequery(QStringLiteral("id"), requestId);
            if (request->isEmpty()) {
                tell(QStringLiteral("This request no longer exists."));
                // Returning false keeps ExecuteProductRequestEdit from showing the dialog.
                return false;
            }
            for (const RequestField &f : requestFields())
                values.insert(f.field, request->value(f.field));
            m_openedStatus = request->value(QStringLiteral("request_status")).toString();
            m_storedRegions = request->value(QStringLiteral("regions")).toString();
            m_hasStoredPdf = request->value(QStringLiteral("has_pdffile")).toInt() != 0;
            if (m_hasStoredPdf)
                m_storedPdf = m_md.readLargeObject(requestTable, QStringLiteral("pdffile"), requestId);
            if (request->value(QStringLiteral("has_image")).toInt() != 0)
                m_picture = m_md.readLargeObject(requestTable, QStringLiteral("image"), requestId);
        } else {
            // Defaults for a new request. The status "R" is also the opened status that access and
            // saving compare against.
            values.insert(QStringLiteral("product_sku"), QStringLiteral("T.B.D."));
            values.insert(QStringLiteral("category_id"), 1);
            values.insert(QStringLiteral("product_price"), 0.0);
            values.insert(QStringLiteral("request_user"), m_session.userId);
            values.insert(QStringLiteral("request_date"), QDate::currentDate());
            values.insert(QStringLiteral("request_status"), QStringLiteral("R"));
            m_openedStatus = QStringLiteral("R");
        }
        Fields->setValues(values);
        if (requestId != 0) {
            // Both the read values and the values as the grid reports them after setValues go into
            // the draft; a new request has neither.
            m_readValues = values;
            m_shownValues = gridValues();
        }

        QHash<int, QString> names;
        for (const char *column : {"request_user", "request_handledby"}) {
            const QVariant id = values.value(QString::fromLatin1(column));
            // Each user id is looked up once; a null id or one already named is skipped. An id
            // without a users row simply gets no name.
            if (id.isNull() || names.contains(id.toInt()))
                continue;
            auto r = m_md.MyConnection->run(QStringLiteral("SELECT name FROM jos_users WHERE id = :id"),
                                            {{QStringLiteral("id"), id}});
            if (!r.ok)
                throw data::DataError(QString(), r.error);
            if (r.query.next())
                names.insert(id.toInt(), r.query.value(0).toString());
        }
        Fields->setUserNames(names);

        btnSave->setText(requestId != 0 ? QStringLiteral("Save changes") : QStringLiteral("Submit"));
        btnSave->setAccessibleName(btnSave->text());
        // Access follows from the session's role, the status the request had when opened, and
        // whether it is new.
        m_access = requestAccess(m_session.role, m_openedStatus, requestId == 0);
        applyAccess();

        if (m_hasStoredPdf && !m_storedPdf.isEmpty()) {
            PDFName->setText(QStringLiteral("PDF File uploaded"));
            btnView->setEnabled(true);
            theme(btnView);
            // The stored bytes are written to a temporary file so the viewer can load them by
            // name. The member keeps the file alive as long as the dialog. If the file cannot be
            // opened, nothing is previewed, but View still shows the stored bytes.
            m_pdfFile = std::make_unique<QTemporaryFile>();
            if (m_pdfFile->open()) {
                m_pdfFile->write(m_storedPdf);
                m_pdfFile->flush();
                showPdf(m_pdfFile->fileName());
            }
        }
        showPicture();
        // Each list item is checked when its region number occurs in the stored region text.
        for (int row = 0; row < RegionCheckBox->count(); ++row) {
            QListWidgetItem *item = RegionCheckBox->item(row);
            if (regionsContain(m_storedRegions, item->data(Qt::UserRole).toInt()))
                item->setCheckState(Qt::Checked);
        }
        EditGrid->focusField(QStringLiteral("product_name"));
        return true;
    } catch (const data::DataError &e) {
        tell(e.message());
        return false;
    }
}

void TdlgProductRequestEdit::applyAccess()
{
    const bool editable = m_access.editable;
    Fields->setReadOnly(!editable);
    EditGrid->setFieldHidden(QStringLiteral("supplier"), !editable);
    btnSave->setVisible(editable);
    btnCancel->setText(editable ? QStringLiteral("Cancel") : QStringLiteral("OK"));
    btnCancel->setAccessibleName(btnCancel->text());

    // Each decision button is paired with its action, so a button is enabled only when access
    // allows decisions and an action is set.
    const std::pair<QPushButton *, const std::function<void()> *> decisions[] = {
        {btnHold, &holdAction}, {btnAprove, &approveAction}, {btnDeny, &denyAction},
        {btnCancelRequest, &cancelRequestAction}};
    for (const auto &[b, action] : decisions) {
        b->setVisible(m_access.decisionsVisible);
        b->setEnabled(m_access.decisionsEnabled && bool(*action));
        if (b->isEnabled())
            theme(b);
    }
    // Export is offered only when access shows it and an export action exists; otherwise the
    // button is hidden and disabled.
    const bool exportOffered = m_access.exportVisible && bool(exportAction);
    btnExport->setVisible(exportOffered);
    btnExport->setEnabled(exportOffered);
    if (exportOffered)
        theme(btnExport);
}

void TdlgProductRequestEdit::setDecisionWiring(std::function<void(TdlgProductRequestEdit &)> wiring)
{
    decisionWiring() = std::move(wiring);
}

void TdlgProductRequestEdit::wireDecisions(TdlgProductRequestEdit &dialog)
{
    // applyAccess runs again after wiring, because at load() the actions were still empty and
    // every decision button was disabled.
    if (decisionWiring()) {
        decisionWiring()(dialog);
        dialog.applyAccess();
    }
}

QVariantMap TdlgProductRequestEdit::gridValues() const
{
    return Fields->values();
}

void TdlgProductRequestEdit::commitEdits()
{
    EditGrid->commitOpenEditor();
}

QList<RequestRegion> TdlgProductRequestEdit::checkedRegions() const
{
    QList<RequestRegion> checked;
    // The bound on both counts keeps the index inside m_regions even when the list holds more
    // rows.
    for (int row = 0; row < RegionCheckBox->count() && row < m_regions.size(); ++row) {
        if (RegionCheckBox->item(row)->checkState() == Qt::Checked)
            checked.append(m_regions.at(row));
    }
    return checked;
}

RegionsText TdlgProductRequestEdit::regionsText() const
{
    QList<int> checked;
    for (const RequestRegion &r : checkedRegions())
        checked << r.number;
    QList<int> visible;
    for (const RequestRegion &r : m_regions)
        visible << r.number;
    // The checked numbers, the numbers the user can see, and the stored text are combined by
    // composeRegions. Its result carries the text to save, or a message when it is not ok.
    return composeRegions(checked, visible, m_storedRegions);
}

void TdlgProductRequestEdit::showPdf(const QString &fileName)
{
    ui::pdf::load(m_document, fileName);
    // Resetting the found page makes the next search in a new document start from the viewer's
    // current page.
    m_foundPage = -1;
}

int TdlgProductRequestEdit::findInPdf()
{
    const QString text = PDFFind->text();
    // The same text again goes on after the page found last.
    const int from = text == m_foundText && m_foundPage >= 0 ? m_foundPage + 1 : ui::pdf::currentPage(PDFViewer);
    m_foundText = text;
    m_foundPage = ui::pdf::find(PDFViewer, m_document, text, std::max(0, from));
    return m_foundPage;
}

void TdlgProductRequestEdit::showPicture()
{
    QPixmap pixmap;
    if (!m_picture.isEmpty())
        pixmap.loadFromData(m_picture);
    if (pixmap.isNull()) {
        Picture->clear();
        return;
    }
    // The picture is scaled to at least 160 by 120 with its aspect ratio kept. Empty bytes, or
    // bytes that do not decode, clear the label.
    Picture->setPixmap(pixmap.scaled(Picture->size().expandedTo(QSize(160, 120)), Qt::KeepAspectRatio,
                                     Qt::SmoothTransformation));
}

void TdlgProductRequestEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QWidget *owner = parentWidget()) {
        const QWidget *form = owner->window();
        // The dialog is centred on the owner's top-level window.
        move(form->geometry().center() - rect().center());
    }
    // Drawn again at show time, when the label has its laid-out size rather than the size it had
    // at construction.
    showPicture();
}

void TdlgProductRequestEdit::btnSaveClick()
{
    // The hidden button marks a read-only request, so a call from elsewhere does nothing then.
    if (btnSave->isHidden())
        return;
    // An editor still open in the grid is committed first, so its text counts in the checks and in
    // the draft.
    commitEdits();
    QVariantMap values = gridValues();
    if (values.value(QStringLiteral("product_name")).isNull())
        Fields->setValue(QStringLiteral("product_name"), QString());

    const QStringList missing = missingRequired(gridValues());
    Fields->markMissing(missing);
    // Missing fields are marked in the grid before returning. Focus goes to the comment field
    // along with the message.
    if (!missing.isEmpty()) {
        focusComment();
        tell(requiredMissingText());
        return;
    }
    const RegionsText regions = regionsText();
    if (!regions.ok) {
        tell(regions.message);
        return;
    }
    if (!ask(isNewRequest() ? QStringLiteral("Are you sure to submit ?")
                            : QStringLiteral("Are you sure to save changes ?")))
        return;

    RequestDraft draft;
    draft.id = m_requestId;
    draft.expectedStatus = m_openedStatus;
    draft.values = gridValues();
    draft.regions = regions.text;
    draft.readValues = m_readValues;
    draft.readRegions = m_storedRegions;
    draft.shownValues = m_shownValues;
    // Only the chosen file's name was kept at choice time, so its bytes are read here.
    if (PdfChosen()) {
        // The file may have changed since it was picked.
        const qint64 size = QelDef::GetSizeOfFile(m_chosenPdf);
        if (size > MaxPdfBytes) {
            tell(pdfTooLargeText());
            return;
        }
        QFile file(m_chosenPdf);
        if (size < 0 || !file.open(QIODevice::ReadOnly)) {
            tell(QStringLiteral("The PDF file \"%1\" cannot be read.").arg(m_chosenPdf));
            return;
        }
        draft.pdf = file.readAll();
        // The size is checked again on the bytes actually read, because the file can grow between
        // the size check and the read.
        if (draft.pdf->size() > MaxPdfBytes) {
            tell(pdfTooLargeText());
            return;
        }
    }
    // The picture goes into the draft only after a new one was loaded; otherwise the stored one is
    // left as it is.
    if (m_pictureChanged)
        draft.picture = m_picture;

    ActionResult result;
    try {
        result = m_logic.save(draft);
    } catch (const data::DataError &e) {
        // A DataError becomes a refused result, so it is reported through the same message path as
        // a refusal.
        result = ActionResult::refused(e.message());
    }
    if (result) {
        // The id of the saved request, which for a new request is the one just created.
        m_requestId = result.value;
        accept();
        return;
    }
    tell(result.message);
    // Someone decided meanwhile: this copy is of no use any more.
    if (result.message == statusChangedText())
        closeStale();
}

void TdlgProductRequestEdit::closeStale()
{
    try {
        // The request list is read again when open. A DataError here is ignored, and the list is
        // refreshed once more after the dialog closes.
        if (m_md.dbProductRequests->isOpen())
            m_md.dbProductRequests->refresh();
    } catch (const data::DataError &) {
        // The list is read again when the form has closed.
    }
    // QDialog::reject is called directly so the confirmation in this class's reject() is not
    // asked.
    QDialog::reject();
}

void TdlgProductRequestEdit::focusComment()
{
    EditGrid->focusField(QStringLiteral("request_comment"));
}

void TdlgProductRequestEdit::btnCancelClick()
{
    // The text "OK" is what applyAccess sets for a read-only request; such a dialog closes without
    // asking.
    if (btnCancel->text() == QLatin1String("OK")) {
        QDialog::reject();
        return;
    }
    if (ask(isNewRequest() ? QStringLiteral("Are you sure to want discard this Product request ?")
                           : QStringLiteral("Are you sure you want to discard all changes to this Product request ?")))
        QDialog::reject();
}

// Escape and the window's close go through the same confirmation as Cancel.
void TdlgProductRequestEdit::reject()
{
    // Escape asks as Cancel does.
    btnCancelClick();
}

void TdlgProductRequestEdit::btnUploadClick()
{
    const QString file = chooseFile(this, RequestFile::Pdf);
    if (!file.isEmpty())
        choosePdf(file);
}

bool TdlgProductRequestEdit::choosePdf(const QString &fileName)
{
    // Too large is reported before unreadable. A negative size means the file could not be sized.
    const qint64 size = QelDef::GetSizeOfFile(fileName);
    if (size > MaxPdfBytes) {
        tell(pdfTooLargeText());
        return false;
    }
    if (size < 0) {
        tell(QStringLiteral("The PDF file \"%1\" cannot be read.").arg(fileName));
        return false;
    }
    m_chosenPdf = fileName;
    PDFName->setText(fileName);
    showPdf(fileName);
    btnView->setEnabled(true);
    theme(btnView);
    return true;
}

void TdlgProductRequestEdit::btnViewClick()
{
    // A chosen file is shown by name; otherwise the stored bytes read in load() are shown.
    if (PdfChosen())
        ui::ShowPDFViewDialog(this, m_chosenPdf, false);
    else
        ui::ShowPDFViewDialog(this, QString(), false, m_storedPdf);
}

void TdlgProductRequestEdit::btnPictureClick()
{
    const QString file = chooseFile(this, RequestFile::Picture);
    if (!file.isEmpty())
        loadPicture(file);
}

bool TdlgProductRequestEdit::loadPicture(const QString &fileName)
{
    const QByteArray bytes = pictureFromFile(fileName);
    if (bytes.isEmpty()) {
        tell(QStringLiteral("The file \"%1\" is not a picture that can be shown.").arg(fileName));
        return false;
    }
    m_picture = bytes;
    // The flag makes the next save include the picture bytes.
    m_pictureChanged = true;
    showPicture();
    return true;
}

void TdlgProductRequestEdit::btnHoldClick()
{
    // Checking enabled and action presence makes a direct call while the button is disabled or
    // unwired do nothing; the same holds for the handlers below.
    if (btnHold->isEnabled() && holdAction)
        holdAction();
}

void TdlgProductRequestEdit::btnAproveClick()
{
    if (btnAprove->isEnabled() && approveAction)
        approveAction();
}

void TdlgProductRequestEdit::btnDenyClick()
{
    if (btnDeny->isEnabled() && denyAction)
        denyAction();
}

void TdlgProductRequestEdit::btnCancelRequestClick()
{
    if (btnCancelRequest->isEnabled() && cancelRequestAction)
        cancelRequestAction();
}

void TdlgProductRequestEdit::btnExportClick()
{
    if (btnExport->isEnabled() && exportAction)
        exportAction();
}

void ExecuteProductRequestEdit(QWidget *owner, int requestId)
{
    data::TMainData &md = data::MainData();
    {
        // The dialog lives only inside this block, so it and its temporary PDF file are gone
        // before the list is refreshed.
        TdlgProductRequestEdit dialog(owner, md, RequestSession::current(md));
        if (dialog.load(requestId)) {
            TdlgProductRequestEdit::wireDecisions(dialog);
            dialog.exec();
        }
    }
    // Also after a failure: the list shows what is stored now.
    try {
        // The refresh runs whether load() failed, the dialog was cancelled, or it saved; a read
        // error is shown to the owner.
        if (md.dbProductRequests->isOpen())
            md.dbProductRequests->refresh();
    } catch (const data::DataError &e) {
        ui::ShowMessageDialog(owner, e.message());
    }
}

} // namespace requests
