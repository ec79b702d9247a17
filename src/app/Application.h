#pragma once

#include <QApplication>

namespace app {

/// The program's application object. An error that escapes an event handler
/// or a slot is shown as the program's message; the program goes on.
class Application : public QApplication
{
public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace app
