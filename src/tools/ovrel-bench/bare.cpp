// The smallest Qt window program: the yardstick of the program's start.
// Ends after its first paint.

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

class Window : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        std::fflush(stderr);
        std::_Exit(0);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Window w;
    w.setObjectName(QStringLiteral("BareWindow"));
    w.resize(640, 480);
    w.show();
    return app.exec();
}
