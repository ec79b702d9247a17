#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ovrelshop"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Ovrelshop"));
    window.setCentralWidget(new QLabel(QStringLiteral("OvrelShop")));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
