/*
 * Shows a PDF in a frameless dialog, either from a file on disk or from bytes stored for the open
 * product request. ShowPDFViewDialog builds a TdlgPDFView and loads it through loadFile or
 * loadStored. loadStored writes the bytes to a temporary file and loads that. A failure goes to
 * the caller's error text or into a message. Otherwise a scripted answer is applied, or the dialog
 * runs modally. Every PDF call goes through the pdf module wrappers. "Save to disk" writes the
 * kept bytes with QSaveFile under pdfSaveName, asking for the name through a chooser that tests
 * can replace.
 */
#include "ui/common/PdfViewDialog.h"

#include "data/DataError.h"
#include "data/MainData.h"
#include "platform/Prompt.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/DialogFrame.h"
#include "ui/common/Dialogs.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/MessageDialogs.h"
#include "ui/common/PdfModule.h"
#include "ui/common/ThemeRule.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QTemporaryFile>
#include <QVBoxLayout>

namespace ui {

namespace {

// A function-local static, so the chooser exists on first use; an empty std::function means no
// replacement has been set.
PdfSaveFileChooser &saveFileChooser()
{
    static PdfSaveFileChooser chooser;
    return chooser;
}

QString chooseSaveName(QWidget *parent)
{
    // A chooser set through setPdfSaveFileChooser wins. Without one, a scripted answer to the
    // "saveFile" prompt cancels by returning an empty name, and only when there is none does the
    // real file dialog open.
    if (saveFileChooser())
        return saveFileChooser()(parent);
    platform::Prompt prompt;
    prompt.kind = QStringLiteral("saveFile");
    prompt.title = QStringLiteral("Save to disk");
    if (platform::scriptedAnswer(prompt))
        return QString();
    return QFileDialog::getSaveFileName(parent, QString(), QString(), QStringLiteral("PDF (*.PDF)"));
}

// Maps the load result to the text shown to the person: None gives an empty text, while
// DataNotYetAvailable, Unknown and any unlisted value fall through to the general message.
QString pdfErrorText(QPdfDocument::Error error)
{
    switch (error) {
    case QPdfDocument::Error::None:
        return QString();
    case QPdfDocument::Error::FileNotFound:
        return QStringLiteral("The PDF file was not found.");
    case QPdfDocument::Error::InvalidFileFormat:
        return QStringLiteral("The document is not a valid PDF.");
    case QPdfDocument::Error::IncorrectPassword:
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return QStringLiteral("The PDF is protected and cannot be shown.");
    case QPdfDocument::Error::DataNotYetAvailable:
    case QPdfDocument::Error::Unknown:
        break;
    }
    return QStringLiteral("The PDF could not be read.");
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

QString pdfSaveName(const QString &chosen)
{
    // The cut comes before the extension test, so a 260-character name keeps 255 and may then grow
    // to 259 with ".PDF". Any occurrence of ".PDF" in any letter case counts, so "a.pdf.bak" is
    // returned unchanged.
    const QString name = chosen.left(255);
    if (name.toUpper().contains(QLatin1String(".PDF")))
        return name;
    return name + QStringLiteral(".PDF");
}

void setPdfSaveFileChooser(PdfSaveFileChooser chooser)
{
    saveFileChooser() = std::move(chooser);
}

TdlgPDFView::TdlgPDFView(QWidget *owner, const ThemeValues &theme, bool fullScreen)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , m_theme(theme)
    , m_fullScreen(fullScreen)
{
    setObjectName(QStringLiteral("dlgPDFView"));
    resize(DesignWidth, DesignHeight);

    Panel = addFillingPanel(this);
    // The design colours, kept for a file chosen for upload.
    Panel->setColors(QColor(0xF4, 0xF4, 0xF4), QColor(0xC8, 0xC8, 0xC8));

    // The document is owned by the dialog itself, while the view is a child of the panel.
    document = pdf::newDocument(this);
    PdfView = pdf::newView(Panel, document);
    PdfView->setObjectName(QStringLiteral("PdfView"));

    cxButton1 = new QPushButton(QStringLiteral("OK"), Panel);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setDefault(true);
    cxButton2 = new QPushButton(QStringLiteral("Save to disk"), Panel);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    connect(cxButton1, &QPushButton::clicked, this, &QDialog::accept);
    connect(cxButton2, &QPushButton::clicked, this, &TdlgPDFView::cxButton2Click);

    auto *layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(DialogMargin, DialogMargin, DialogMargin, DialogMargin);
    layout->addWidget(PdfView, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cxButton2);
    buttons->addWidget(cxButton1);
    layout->addLayout(buttons);

    // Only OK is themed here; the save button gets its theme in loadStored, the one path that
    // enables it.
    applyButtonTheme(cxButton1, theme);
}

// Members are destroyed after this body, so m_storedFile and its file still exist while release
// runs.
TdlgPDFView::~TdlgPDFView()
{
    // The view lets go of the document before the temporary file goes.
    pdf::release(PdfView, document);
}

bool TdlgPDFView::loadFile(const QString &fileName, QString *error)
{
    // Disabled before loading, so a file view never offers saving, whatever the load result;
    // m_stored is left untouched.
    cxButton2->setEnabled(false);
    // pdf::load returns QPdfDocument::Error as an int, and the cast turns it back into the enum
    // for pdfErrorText.
    const auto result = QPdfDocument::Error(pdf::load(document, fileName));
    setError(error, pdfErrorText(result));
    return result == QPdfDocument::Error::None;
}

bool TdlgPDFView::loadStored(const QByteArray &pdf, QString *error)
{
    // The button theme and warning gradients set the stored-document view apart from the upload
    // view, which keeps the design colours set in the constructor.
    applyButtonTheme(cxButton2, m_theme);
    paintGradients(this, m_theme, GradientKind::Warning);
    cxButton2->setEnabled(true);
    // Kept even when empty, so saveStoredTo writes exactly these bytes; with none, saving creates
    // an empty file.
    m_stored = pdf;
    if (pdf.isEmpty()) {
        setError(error, QString());
        return true;  // a request without a document: an empty viewer
    }
    // A file loads at once and reports a broken document right away.
    m_storedFile = std::make_unique<QTemporaryFile>();
    // The flush puts the whole document on disk before the PDF library opens the file by name. A
    // failed or short write stops loading with the temporary file's error text. The temporary file
    // lives as long as the dialog.
    if (!m_storedFile->open() || m_storedFile->write(pdf) != pdf.size() || !m_storedFile->flush()) {
        setError(error, m_storedFile->errorString());
        return false;
    }
    const auto result = QPdfDocument::Error(pdf::load(document, m_storedFile->fileName()));
    setError(error, pdfErrorText(result));
    return result == QPdfDocument::Error::None;
}

QString TdlgPDFView::saveStoredTo(const QString &chosen, QString *error) const
{
    const QString name = pdfSaveName(chosen);
    QSaveFile file(name);
    // QSaveFile writes to a separate file and replaces the target only on commit, so a failed
    // write leaves any existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(m_stored) != m_stored.size() || !file.commit()) {
        setError(error, QStringLiteral("Cannot create file \"%1\". %2").arg(name, file.errorString()));
        return QString();
    }
    setError(error, QString());
    return name;
}

void TdlgPDFView::cxButton2Click()
{
    // An empty name means the chooser, a scripted answer or the dialog cancelled, and nothing is
    // written.
    const QString chosen = chooseSaveName(this);
    if (chosen.isEmpty())
        return;
    QString error;
    if (saveStoredTo(chosen, &error).isEmpty())
        ShowMessageDialog(this, error);
}

void TdlgPDFView::showEvent(QShowEvent *event)
{
    // Set on every show, before the base class shows the dialog. Full screen takes the available
    // area of the owner's screen, or of the primary screen without an owner; otherwise the dialog
    // is centred over its owner.
    if (m_fullScreen) {
        if (QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
            setGeometry(screen->availableGeometry());
    } else {
        centreOnOwner(this, parentWidget());
    }
    QDialog::showEvent(event);
}

bool ShowPDFViewDialog(QWidget *owner, const QString &fileName, bool fullScreen,
                       const std::optional<QByteArray> &stored, QString *error)
{
    TdlgPDFView dialog(owner, currentTheme(), fullScreen);
    QString problem;
    bool loaded = false;
    // A file name takes precedence; stored bytes or the request's large object are read only when
    // fileName is empty.
    if (!fileName.isEmpty()) {
        loaded = dialog.loadFile(fileName, &problem);
    } else {
        QByteArray pdf;
        // Only a DataError is caught here, from reading the large object or from loading; its
        // message becomes the problem and loaded stays false.
        try {
            if (stored) {
                pdf = *stored;
            } else {
                data::TMainData *mainData = data::TMainData::instance();
                // No main data, or a closed or empty request dataset, leaves pdf empty; loadStored
                // then shows an empty viewer and reports success.
                data::Dataset *request = mainData ? mainData->dbFullProductRequest : nullptr;
                if (request && request->isOpen() && !request->isEmpty())
                    pdf = mainData->readLargeObject(QStringLiteral("jos_qel_productrequests"), QStringLiteral("pdffile"),
                                                    request->value(QStringLiteral("id")));
            }
            loaded = dialog.loadStored(pdf, &problem);
        } catch (const data::DataError &e) {
            problem = e.message();
        }
    }
    // With an error pointer the reason is returned to the caller; without one it is shown to the
    // person as a message.
    if (!loaded) {
        if (error)
            *error = problem;
        else
            ShowMessageDialog(owner, problem);
        return false;
    }
    if (error)
        error->clear();

    platform::Prompt prompt;
    prompt.kind = QStringLiteral("pdfView");
    prompt.text = fileName;
    prompt.choices = {dialog.cxButton1->text(), dialog.cxButton2->text()};
    // A scripted answer replaces the modal loop. Answer 1 presses "Save to disk" only when that
    // button is enabled; any other answer simply returns, and the dialog is never run.
    if (const auto answer = platform::scriptedAnswer(prompt)) {
        if (*answer == 1 && dialog.cxButton2->isEnabled())
            dialog.cxButton2->click();
        return true;
    }
    // The exec result is ignored: once the document has loaded, the call reports true however the
    // dialog is closed.
    dialog.exec();
    return true;
}

} // namespace ui
