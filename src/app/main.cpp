#include "app/MainForm.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ovrelshop"));
    // The data module is created before the main window, the wait notice
    // after it; the main window's creation runs the whole start-up.
    app::TMainForm MainForm(QApplication::arguments());
    MainForm.show();
    return app.exec();
}
