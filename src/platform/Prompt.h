#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

namespace platform {

/// One question or notice that the program puts to the person at the screen.
/// Every modal dialog and message box describes itself with one of these
/// before it is shown, so a test can read the exact texts and answer it.
struct Prompt {
    QString kind;         ///< "plain", "plainQuestion", "message", "question", "region", ...
    QString title;
    QString text;
    QStringList choices;  ///< button captions or list entries, in order
    int defaultChoice = 0;
};

/// Answers a prompt with the index of a choice, -1 for cancel/close.
using Answerer = std::function<int(const Prompt &)>;

/// Installs the answerer that replaces the person (tests). An empty function
/// puts the real dialogs back.
void setAnswerer(Answerer answerer);

/// The scripted answer when an answerer is installed; otherwise nothing, and
/// the caller shows its real dialog.
std::optional<int> scriptedAnswer(const Prompt &prompt);

/// A plain message box with OK (start-up and maintenance messages).
void plainMessage(const QString &text, const QString &title = QString());

/// A plain Yes/No confirmation box; true for Yes.
bool plainQuestion(const QString &text, const QString &title = QString());

/// Thrown by the test exit handler so that a test can catch a program exit.
struct ProgramExit : std::runtime_error {
    explicit ProgramExit(int code);
    int code;
};

/// Ends the program at once with the given exit code (0, 1 or 5 in this
/// program). Tests install a handler that throws ProgramExit instead.
[[noreturn]] void exitProgram(int code);

/// Replaces what exitProgram does; an empty function restores the real exit.
void setExitHandler(std::function<void(int)> handler);

} // namespace platform
