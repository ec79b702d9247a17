#include "app/ProgramSession.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app::ProgramSession session(QApplication::arguments());
    return session.exec();
}
