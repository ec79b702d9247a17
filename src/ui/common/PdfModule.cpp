/*
 * Thin forwarders into the separately loaded "pdf" module: each function looks up one entry by
 * name through lateModuleFunction and calls it with its own arguments. The lookup sits in a
 * function-local static, so each wrapper resolves its entry once, on its own first call, and later
 * calls reuse that pointer; nothing is looked up until a PDF call is first made.
 */
#include "ui/common/PdfModule.h"

#include "platform/LateLibrary.h"

namespace ui::pdf {

namespace {
template <typename F>
F function(const char *name)
{
    return lateModuleFunction<F>("pdf", name);
}
} // namespace

QPdfDocument *newDocument(QObject *parent)
{
    static const auto f = function<QPdfDocument *(*)(QObject *)>("ovrelPdfNewDocument");
    return f(parent);
}

QPdfView *newView(QWidget *parent, QPdfDocument *document)
{
    static const auto f = function<QPdfView *(*)(QWidget *, QPdfDocument *)>("ovrelPdfNewView");
    return f(parent, document);
}

int load(QPdfDocument *document, const QString &fileName)
{
    static const auto f = function<int (*)(QPdfDocument *, const QString &)>("ovrelPdfLoad");
    return f(document, fileName);
}

int find(QPdfView *view, QPdfDocument *document, const QString &text, int fromPage)
{
    static const auto f = function<int (*)(QPdfView *, QPdfDocument *, const QString &, int)>("ovrelPdfFind");
    return f(view, document, text, fromPage);
}

int currentPage(QPdfView *view)
{
    static const auto f = function<int (*)(QPdfView *)>("ovrelPdfCurrentPage");
    return f(view);
}

void release(QPdfView *view, QPdfDocument *document)
{
    static const auto f = function<void (*)(QPdfView *, QPdfDocument *)>("ovrelPdfRelease");
    f(view, document);
}

} // namespace ui::pdf
