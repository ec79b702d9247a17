/*
 * Wraps two desktop services so that tests can stand in for them. Opening a file with its
 * associated program can be taken over by a replaceable opener, and the printer set-up dialog can
 * be answered by a scripted prompt instead of being shown.
 */
#include "app/DesktopHooks.h"

#include "platform/Prompt.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>

namespace app {

namespace {
std::function<bool(const QString &)> &fileOpener()
{
    // Static, so one opener serves the whole program until setFileOpener replaces it.
    static std::function<bool(const QString &)> f;
    return f;
}
} // namespace

bool openWithAssociatedProgram(const QString &path)
{
    if (fileOpener())
        return fileOpener()(path);
    // The path is made absolute first, so a relative name resolves against the current directory.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

void setFileOpener(std::function<bool(const QString &)> opener)
{
    fileOpener() = std::move(opener);
}

void showPrinterSetup(QWidget *owner)
{
    const platform::Prompt p{QStringLiteral("printerSetup"), QStringLiteral("Printer Setup"), QString(),
                             {QStringLiteral("OK"), QStringLiteral("Cancel")}, 0};
    // When the scripted prompt answers, the dialog is never shown.
    if (platform::scriptedAnswer(p))
        return;
    // Kept for the run, so the dialog opens again on the last choice.
    static QPrinter printer;
    QPrintDialog dialog(&printer, owner);
    dialog.setWindowTitle(QStringLiteral("Printer Setup"));
    dialog.exec();
}

} // namespace app
