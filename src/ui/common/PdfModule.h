#pragma once

#include <QString>

class QObject;
class QPdfDocument;
class QPdfView;
class QWidget;

namespace ui {

/// The PDF library lives in a module of its own (ovrelshop-pdf), opened the
/// first time a PDF is shown, so the program starts without it. These are
/// the only calls the program makes into it.
namespace pdf {

/// A document owned by `parent`.
QPdfDocument *newDocument(QObject *parent);
/// A view of `document`, all pages one below the other, fitted to its width.
QPdfView *newView(QWidget *parent, QPdfDocument *document);
/// Loads a file; QPdfDocument::Error as a number, 0 when loaded.
int load(QPdfDocument *document, const QString &fileName);
/// Shows the first page from `fromPage` on (wrapping round) whose text holds
/// `text` in any letter case; that page, or -1 when no page holds it.
int find(QPdfView *view, QPdfDocument *document, const QString &text, int fromPage);
/// The page the view shows now.
int currentPage(QPdfView *view);
/// The view lets go of the document and the document of its file.
void release(QPdfView *view, QPdfDocument *document);

} // namespace pdf
} // namespace ui
