#include "app/Application.h"

#include "data/DataError.h"
#include "ui/common/Dialogs.h"

#include <exception>

namespace app {

namespace {

/// Shows one escaped error at a time; one raised while it is shown is only logged.
void tellEscaped(const QString &text)
{
    static bool telling = false;
    if (telling) {
        qWarning("%s", qPrintable(text));
        return;
    }
    telling = true;
    ui::ShowMessageDialog(QApplication::activeWindow(), text);
    telling = false;
}

} // namespace

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const data::DataError &e) {
        tellEscaped(e.message());
    } catch (const std::exception &e) {
        tellEscaped(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace app
