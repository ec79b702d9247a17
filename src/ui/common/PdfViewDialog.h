#pragma once

#include "ui/common/ThemeValues.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QPdfDocument;
class QPdfView;
class QPushButton;
class QTemporaryFile;

namespace ui {

class GradientPanel;

/// The name a stored PDF is saved under: the chosen name cut to 255
/// characters, ".PDF" appended unless it already ends so in any letter case.
QString pdfSaveName(const QString &chosen);

/// Asks where to save a PDF; an empty text when the person cancels.
using PdfSaveFileChooser = std::function<QString(QWidget *parent)>;
/// Replaces the save-file dialog of "Save to disk" (tests); an empty function
/// puts the real dialog back. With a scripted answerer installed and no
/// chooser, saving is cancelled (prompt kind "saveFile").
void setPdfSaveFileChooser(PdfSaveFileChooser chooser);

/// The PDF viewer: a file chosen for upload, or the stored document of the
/// open product request, which "Save to disk" can write out.
class TdlgPDFView : public QDialog
{
    Q_OBJECT

public:
    static constexpr int DesignWidth = 636;
    static constexpr int DesignHeight = 664;

    TdlgPDFView(QWidget *owner, const ThemeValues &theme, bool fullScreen = false);
    ~TdlgPDFView() override;

    /// Shows a file; "Save to disk" is disabled. False with the reason when
    /// the file is no readable PDF.
    bool loadFile(const QString &fileName, QString *error = nullptr);
    /// Shows a stored document (none: an empty viewer) and enables saving it.
    bool loadStored(const QByteArray &pdf, QString *error = nullptr);

    /// Writes the stored document under pdfSaveName(chosen), replacing an
    /// existing file, all or nothing. The name written, or empty with error.
    QString saveStoredTo(const QString &chosen, QString *error = nullptr) const;

    GradientPanel *Panel = nullptr;
    QPdfDocument *document = nullptr;
    QPdfView *PdfView = nullptr;
    QPushButton *cxButton1 = nullptr;  ///< "OK"
    QPushButton *cxButton2 = nullptr;  ///< "Save to disk"

public slots:
    void cxButton2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    ThemeValues m_theme;
    bool m_fullScreen;
    QByteArray m_stored;
    std::unique_ptr<QTemporaryFile> m_storedFile;
};

/// Shows the PDF file `fileName`, or when it is empty the stored document:
/// `stored` when given, otherwise the pdffile of the data module's
/// dbFullProductRequest current row. False when it cannot be shown; the
/// reason goes to `error`, or into a message when `error` is null.
bool ShowPDFViewDialog(QWidget *owner, const QString &fileName, bool fullScreen = false,
                       const std::optional<QByteArray> &stored = std::nullopt, QString *error = nullptr);

} // namespace ui
