#include "app/Application.h"
#include "app/ProgramSession.h"

int main(int argc, char *argv[])
{
    app::Application app(argc, argv);
    app::ProgramSession session(QApplication::arguments());
    return session.exec();
}
