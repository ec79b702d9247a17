// The module that holds the PDF library for the PDF viewer; the program opens
// it on first use (ui/common/PdfModule.cpp).

#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfSelection>
#include <QPdfView>

#define OVREL_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

OVREL_MODULE_EXPORT QPdfDocument *ovrelPdfNewDocument(QObject *parent)
{
    return new QPdfDocument(parent);
}

// The view shows all pages in one scrolling column, scaled to its width.
OVREL_MODULE_EXPORT QPdfView *ovrelPdfNewView(QWidget *parent, QPdfDocument *document)
{
    auto *view = new QPdfView(parent);
    view->setDocument(document);
    view->setPageMode(QPdfView::PageMode::MultiPage);
    view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    return view;
}

// Returns QPdfDocument::Error as an int, where 0 means the load succeeded.
OVREL_MODULE_EXPORT int ovrelPdfLoad(QPdfDocument *document, const QString &fileName)
{
    return int(document->load(fileName));
}

// Detaches the document from the view before closing it.
OVREL_MODULE_EXPORT void ovrelPdfRelease(QPdfView *view, QPdfDocument *document)
{
    view->setDocument(nullptr);
    document->close();
}

OVREL_MODULE_EXPORT int ovrelPdfFind(QPdfView *view, QPdfDocument *document, const QString &text, int fromPage)
{
    const int pages = document->pageCount();
    if (text.isEmpty() || pages <= 0)
        return -1;
    for (int step = 0; step < pages; ++step) {
        // Wraps round the end. With 5 pages and fromPage 3, the pages searched are 3, 4, 0, 1, 2.
        // The double modulo also maps a negative start, so -1 becomes page 4.
        const int page = ((fromPage + step) % pages + pages) % pages;
        if (document->getAllText(page).text().contains(text, Qt::CaseInsensitive)) {
            // Jumps to the first page whose text contains the search text, ignoring case, and
            // keeps the current zoom. The result is -1 for empty text, no pages or no match.
            view->pageNavigator()->jump(page, QPointF(), view->zoomFactor());
            return page;
        }
    }
    return -1;
}

OVREL_MODULE_EXPORT int ovrelPdfCurrentPage(QPdfView *view)
{
    return view->pageNavigator()->currentPage();
}
