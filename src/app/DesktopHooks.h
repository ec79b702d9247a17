#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace app {

/// Opens a file with the program the desktop associates with its type;
/// false when that failed. Tests replace it with setFileOpener.
bool openWithAssociatedProgram(const QString &path);
/// An empty function puts the desktop's opener back.
void setFileOpener(std::function<bool(const QString &)> opener);

/// The printer set-up dialog (answered by the scripted prompt "printerSetup"
/// in tests).
void showPrinterSetup(QWidget *owner);

} // namespace app
