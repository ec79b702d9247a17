#pragma once

#include "requests/RequestsLogic.h"
#include "ui/common/ThemeValues.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPdfDocument;
class QPdfView;
class QPushButton;
class QTemporaryFile;

namespace data {
class TMainData;
}

namespace ui {
class GradientPanel;
}

namespace requests {

class RequestFieldsModel;
class RequestGridView;

/// Who opens the request form, and where.
struct RequestSession {
    int userId = 0;
    QString role;  ///< `function`
    int homeRegion = 0;
    QString moreCountry;
    QString viewCountry;
    int selectedRegion = 0;  ///< the main window's region; 0 for none or all

    /// The session's user (qryUsers) and the main window's region.
    static RequestSession current(data::TMainData &md);
};

/// What the form's file buttons ask for.
enum class RequestFile { Pdf, Picture };
/// Asks for a file to upload; an empty text when the person cancels.
using RequestFileChooser = std::function<QString(QWidget *parent, RequestFile kind)>;
/// Replaces the file dialogs (tests); an empty function puts them back. With
/// a scripted answerer installed and no chooser, choosing is cancelled.
void setRequestFileChooser(RequestFileChooser chooser);

/// The request form: one request, or a new one, with its PDF, picture and
/// regions; saving, and the decision buttons by role and status.
class TdlgProductRequestEdit : public QDialog
{
    Q_OBJECT

public:
    TdlgProductRequestEdit(QWidget *owner, data::TMainData &md, const RequestSession &session);
    ~TdlgProductRequestEdit() override;

    /// Reads the request (0: starts a new one). False when it cannot be
    /// shown; the user has been told.
    bool load(int requestId);

    // --- what the decisions work on ------------------------------------------
    int requestId() const { return m_requestId; }
    bool isNewRequest() const { return m_requestId == 0; }
    /// The status read when the form opened.
    QString openedStatus() const { return m_openedStatus; }
    /// A field of the request as stored when the form read it.
    QVariant readValue(const QString &field) const { return m_readValues.value(field); }
    const RequestSession &session() const { return m_session; }
    data::TMainData &mainData() const { return m_md; }
    RequestAccess access() const { return m_access; }
    /// The request's columns as they stand in the grid now.
    QVariantMap gridValues() const;
    /// The picture shown: the one loaded in the form, else the stored one.
    QByteArray pictureBytes() const { return m_picture; }
    bool pictureChanged() const { return m_pictureChanged; }
    /// The PDF: the picked file's path (empty when none was picked).
    QString chosenPdf() const { return m_chosenPdf; }
    bool PdfChosen() const { return !m_chosenPdf.isEmpty(); }
    /// The checked regions, in list order.
    QList<RequestRegion> checkedRegions() const;
    QList<RequestRegion> regions() const { return m_regions; }
    /// The regions text Save would store.
    RegionsText regionsText() const;
    /// Takes over what an open editor of the grid holds.
    void commitEdits();
    /// Closes the form as done (the list is re-read by the caller).
    void closeDone() { accept(); }
    /// Closes the form without a question, its copy being out of date.
    void closeStale();
    /// Gives the "Request comment" row the focus.
    void focusComment();

    /// The decision buttons' actions; a button without one stays disabled
    /// ("Export Product": hidden).
    std::function<void()> holdAction;
    std::function<void()> approveAction;
    std::function<void()> denyAction;
    std::function<void()> cancelRequestAction;
    std::function<void()> exportAction;
    /// Enables, shows and hides the buttons again (after setting actions).
    void applyAccess();

    /// Called on every form before it is shown, to give it its actions.
    static void setDecisionWiring(std::function<void(TdlgProductRequestEdit &)> wiring);
    static void wireDecisions(TdlgProductRequestEdit &dialog);

    ui::GradientPanel *Panel = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblDetails = nullptr;
    QLabel *lblMandatory = nullptr;
    RequestGridView *EditGrid = nullptr;
    RequestFieldsModel *Fields = nullptr;
    QLabel *lblRegions = nullptr;
    QListWidget *RegionCheckBox = nullptr;
    QLabel *lblPdf = nullptr;
    QLabel *PDFName = nullptr;
    QLabel *lblPdfViewer = nullptr;
    QPdfView *PDFViewer = nullptr;
    QLineEdit *PDFFind = nullptr;  ///< the viewer's find panel
    QPushButton *btnFindNext = nullptr;
    QLabel *lblPicture = nullptr;
    QLabel *Picture = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnUpload = nullptr;
    QPushButton *btnView = nullptr;
    QPushButton *btnPicture = nullptr;
    QPushButton *btnHold = nullptr;
    QPushButton *btnAprove = nullptr;
    QPushButton *btnDeny = nullptr;
    QPushButton *btnCancelRequest = nullptr;
    QPushButton *btnExport = nullptr;

public slots:
    void btnSaveClick();
    void btnCancelClick();
    void btnUploadClick();
    void btnViewClick();
    void btnPictureClick();
    void btnHoldClick();
    void btnAproveClick();
    void btnDenyClick();
    void btnCancelRequestClick();
    void btnExportClick();

    /// Shows a picture file in the form; it is stored by the next Save.
    bool loadPicture(const QString &fileName);
    /// Takes a PDF file for the request when it is small enough.
    bool choosePdf(const QString &fileName);
    /// Shows the next page of the PDF that holds the find text; -1 when none.
    int findInPdf();

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void build();
    void fillRegions();
    void readLookUps();
    void showPdf(const QString &fileName);
    void showPicture();
    void theme(QPushButton *button);
    void tell(const QString &text);
    bool ask(const QString &text);

    data::TMainData &m_md;
    RequestSession m_session;
    ui::ThemeValues m_theme;
    RequestsLogic m_logic;
    int m_requestId = 0;
    QString m_openedStatus;
    QString m_storedRegions;
    QVariantMap m_readValues;   ///< an existing request's fields as stored when read
    QVariantMap m_shownValues;  ///< the rows' values right after that read
    RequestAccess m_access;
    QList<RequestRegion> m_regions;
    QString m_chosenPdf;
    bool m_hasStoredPdf = false;
    QByteArray m_storedPdf;
    QByteArray m_picture;
    bool m_pictureChanged = false;
    bool m_closing = false;
    QPdfDocument *m_document = nullptr;
    int m_foundPage = -1;
    QString m_foundText;
    std::unique_ptr<QTemporaryFile> m_pdfFile;
};

/// Shows the request form for a request, or for a new one (0), and re-reads
/// the request list afterwards, also after a failure.
void ExecuteProductRequestEdit(QWidget *owner, int requestId);

} // namespace requests
