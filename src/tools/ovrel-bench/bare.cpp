// The yardsticks of the program's start: the smallest Qt window program,
// and ("form") a bare form that draws what a login form draws: a label, two
// line edits and two buttons. Both run until the benchmark stops them.

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget w;
    if (app.arguments().contains(QStringLiteral("form"))) {
        w.setObjectName(QStringLiteral("BareForm"));
        auto *grid = new QGridLayout(&w);
        grid->addWidget(new QLabel(QStringLiteral("Please log in with your user name and password"), &w), 0, 0, 1, 2);
        auto *user = new QLineEdit(&w);
        user->setPlaceholderText(QStringLiteral("User name"));
        auto *password = new QLineEdit(&w);
        password->setEchoMode(QLineEdit::Password);
        grid->addWidget(user, 1, 0, 1, 2);
        grid->addWidget(password, 2, 0, 1, 2);
        grid->addWidget(new QPushButton(QStringLiteral("Login"), &w), 3, 0);
        grid->addWidget(new QPushButton(QStringLiteral("Exit"), &w), 3, 1);
        user->setFocus();
    } else {
        w.setObjectName(QStringLiteral("BareWindow"));
    }
    w.resize(640, 480);
    w.show();
    return app.exec();
}
