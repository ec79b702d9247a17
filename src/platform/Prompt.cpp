/*
 * Routes the program's simple dialogs and its exit through replaceable hooks kept in
 * function-local statics. When an answerer is set, plainMessage and plainQuestion pass it a Prompt
 * describing the box and take its answer without showing anything. exitProgram calls the installed
 * exit handler first; a handler that throws ProgramExit keeps the process alive for a test.
 */
#include "platform/Prompt.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdlib>

namespace platform {

namespace {
Answerer &answerer()
{
    static Answerer a;
    return a;
}

std::function<void(int)> &exitHandler()
{
    static std::function<void(int)> h;
    return h;
}
} // namespace

void setAnswerer(Answerer a)
{
    answerer() = std::move(a);
}

std::optional<int> scriptedAnswer(const Prompt &prompt)
{
    if (!answerer())
        return std::nullopt;
    return answerer()(prompt);
}

void plainMessage(const QString &text, const QString &title)
{
    const Prompt p{QStringLiteral("plain"), title, text, {QStringLiteral("OK")}, 0};
    // Any scripted answer, -1 included, counts as the OK press, and no box is shown.
    if (scriptedAnswer(p))
        return;
    // Messages join their lines with carriage returns, which a Qt label does not break on.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox::information(QApplication::activeWindow(),
                             title.isEmpty() ? QApplication::applicationName() : title, shown);
}

bool plainQuestion(const QString &text, const QString &title)
{
    const Prompt p{QStringLiteral("plainQuestion"), title, text,
                   {QStringLiteral("Yes"), QStringLiteral("No")}, 0};
    // Only choice 0, "Yes", confirms; "No" (1) and a cancel (-1) both give false.
    if (const auto answer = scriptedAnswer(p))
        return *answer == 0;
    return QMessageBox::question(QApplication::activeWindow(),
                                 title.isEmpty() ? QApplication::applicationName() : title, text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}

// what() reads "program exit " followed by the code, e.g. "program exit 5".
ProgramExit::ProgramExit(int c)
    : std::runtime_error("program exit " + std::to_string(c))
    , code(c)
{
}

void exitProgram(int code)
{
    if (exitHandler())
        exitHandler()(code);
    // A handler that returns, or none at all: the real, immediate exit.
    std::exit(code);
}

void setExitHandler(std::function<void(int)> handler)
{
    exitHandler() = std::move(handler);
}

} // namespace platform
