// The smallest Qt window program: the yardstick of the program's start.
// Says "shown" on its first paint and ends.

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
        std::fputs("shown\n", stdout);
        std::fflush(stdout);
        std::_Exit(0);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Window w;
    w.resize(640, 480);
    w.show();
    return app.exec();
}
