#include "app/ConnectionStep.h"
#include "app/MainForm.h"
#include "app/StartUp.h"
#include "data/Connection.h"
#include "data/MainData.h"

#include <QApplication>
#include <QPalette>

namespace {
app::ConnectionChoice choiceFor(const app::ConnectionValues &v)
{
    app::ConnectionChoice c;
    c.dbServer = v.DbServer;
    c.dbServerInternal = v.DbServerInternal;
    c.dbServerExternal = v.DbServerExternal;
    c.officeNetworkPrefix = v.OfficeNetworkPrefix;
    c.dbPort = v.DbPort;
    c.dbName = v.DbName;
    c.dbUser = v.DbUser;
    c.dbPassword = v.DbPassword;
    c.debug = v.debug;
    c.debugDbServer = v.DebugDbServer;
    c.debugDbUser = v.DebugDbUser;
    c.debugDbPassword = v.DebugDbPassword;
    c.demoDatabase = v.DemoDatabase;
    c.fallbackDbServer = v.FallbackDbServer;
    return c;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ovrelshop"));

    // The data module's connection comes first, the main window after it;
    // the main window's creation runs the whole start-up.
    data::TMainData mainData;
    data::Connection &MyConnection = *mainData.MyConnection;
    app::ConnectionStep connectionStep(MyConnection);
    bool redWindow = false;

    app::StartUpHooks hooks;
    hooks.connect = [&](const app::ConnectionValues &values) {
        const app::ConnectionOutcome outcome = connectionStep.run(choiceFor(values));
        redWindow = outcome.redWindow;
        return outcome.open;
    };

    app::TMainForm MainForm(QApplication::arguments(), hooks);
    MainForm.setConnection(&MyConnection);
    if (redWindow) {
        QPalette pal = MainForm.palette();
        pal.setColor(QPalette::Window, Qt::red);
        MainForm.setPalette(pal);
    }
    MainForm.show();
    return app.exec();
}
