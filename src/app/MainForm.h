#pragma once

#include "app/EditionSettings.h"
#include "app/StartUp.h"
#include "ui/common/ThemeValues.h"

#include <QMainWindow>
#include <QStringList>

class QFrame;
class QLabel;

namespace data {
class Connection;
}

namespace app {

/// The main window. Its creation runs the start-up; afterwards it holds the
/// session state every screen reads: edition, theme, money format.
class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    /// Runs the whole start-up before returning. arguments: the program
    /// as started, then its arguments.
    explicit TMainForm(const QStringList &arguments, StartUpHooks hooks = {},
                       QWidget *parent = nullptr);
    ~TMainForm() override;

    /// The edition code (caption of the hidden label Programma).
    QString editionCode() const;
    const EditionSettings &edition() const { return m_edition; }
    const EditionGeneral &general() const { return m_general; }
    const ui::ThemeValues &theme() const { return m_theme; }
    const FormatSettings &FMT() const { return m_fmt; }
    const CommandLine &commandLine() const { return m_commandLine; }
    bool lDebug() const { return m_commandLine.debug; }

    /// The connection whose lost count each activation resets and which the
    /// Exit command closes.
    void setConnection(data::Connection *connection) { m_connection = connection; }

    /// The start-up's abort mark: the caption "exit".
    bool isAborted() const;
    void setAbortMark();

    /// Each activation: resets the lost-connection count; with the abort
    /// mark, runs the Exit command (once).
    void FormActivate();
    /// Closes the connection and the window, which ends the program.
    void ExitCommand();

    // Filled in by the start-up.
    void setCommandLine(const CommandLine &commandLine) { m_commandLine = commandLine; }
    void setFormat(const FormatSettings &fmt) { m_fmt = fmt; }
    void setEdition(const EditionSettings &edition, const EditionGeneral &general);
    /// Takes the theme and paints the window's own panels and title with it.
    void setTheme(const ui::ThemeValues &theme);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void InitializeShop();

    QStringList m_arguments;
    StartUpHooks m_hooks;
    QLabel *m_programma = nullptr;
    QLabel *m_lblProgram = nullptr;
    QFrame *m_panel = nullptr;
    data::Connection *m_connection = nullptr;
    EditionSettings m_edition;
    EditionGeneral m_general;
    ui::ThemeValues m_theme;
    FormatSettings m_fmt;
    CommandLine m_commandLine;
    bool m_exitRunning = false;
};

} // namespace app
