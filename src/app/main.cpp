#include "app/Application.h"
#include "app/ProgramSession.h"
#include "platform/LateLibrary.h"

int main(int argc, char *argv[])
{
    // The font configuration is read while the application is made.
    loadFontsAhead();
    app::Application app(argc, argv);
    listFontsAhead();
    app::ProgramSession session(QApplication::arguments());
    return session.exec();
}
