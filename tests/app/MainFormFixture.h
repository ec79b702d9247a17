/*
 * Gives the main-window tests a started window and a work frame that records what the window asks
 * of it. The fixture points OVREL_KEY_FILE, OVREL_SETTINGS_DIR and OVREL_EDITIONS_FILE at a
 * private temporary folder. It writes an editions file with general, default and ovrelshop
 * sections, and only then builds TMainForm with the ovrelshop code and NOUPDATE, so the window is
 * constructed after the variables are in place. RecordingFrame answers the window's close query
 * with allowClose, and counts initialisations and function keys for the tests to compare.
 */
#pragma once

#include "app/MainForm.h"
#include "platform/Prompt.h"
#include "platform/SealedSecret.h"
#include "ui/common/QelFrame.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace testing {

/// A work frame that records what the main window asks of it.
class RecordingFrame : public ui::TfrmQelFrame
{
public:
    using ui::TfrmQelFrame::TfrmQelFrame;
    bool allowClose = true;
    int initialized = 0;
    int closingAsked = 0;
    QObject *closingSender = nullptr;
    QList<int> keys;  ///< function keys that reached the frame, in order

    // Counts each close query and keeps its sender. allow is overwritten with allowClose, so a
    // test vetoes the tab's closing by setting allowClose to false beforehand.
    void TabSheetClosing(QObject *sender, bool &allow) override
    {
        ++closingAsked;
        closingSender = sender;
        allow = allowClose;
    }
    // Counts calls rather than flagging them, so a test can tell one initialisation from a
    // repeated one.
    void Initialize() override { ++initialized; }
    void ActionFk1(QObject *) override { keys << 1; }
    void ActionFk2(QObject *) override { keys << 2; }
    void ActionFk3(QObject *) override { keys << 3; }
    void ActionFk4(QObject *) override { keys << 4; }
    void ActionFk6(QObject *) override { keys << 6; }
    void ActionFk7(QObject *) override { keys << 7; }
    void ActionFk8(QObject *) override { keys << 8; }
    void ActionFk9(QObject *) override { keys << 9; }
    void ActionFk10(QObject *) override { keys << 10; }
    void ActionFk11(QObject *) override { keys << 11; }
    void ActionFk12(QObject *) override { keys << 12; }
};

/// The main window after a start-up without connection: an editions file
/// of its own, no update check.
class MainFormFixture
{
public:
    // extraEdition is written straight after the ovrelshop section's last line. Text starting with
    // a section header adds another edition; bare key lines would join ovrelshop.
    explicit MainFormFixture(const QByteArray &extraEdition = {})
    {
        qputenv("OVREL_KEY_FILE", m_dir.filePath("secret.key").toLocal8Bit());
        qputenv("OVREL_SETTINGS_DIR", m_dir.path().toLocal8Bit());
        const QString path = m_dir.filePath("editions.ini");
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) {
            // The password is sealed after OVREL_KEY_FILE already points into the temporary
            // folder, and the editions file is stored sealed.
            f.write("[general]\nFallbackDbServer=fallback.example\n"
                    "[default]\nDbServer=db.example\nDbName=kestolog_default\nDbUser=shop\n"
                    "[ovrelshop]\nTitle=OvrelShop\nTheme=Amber\nShopFontName=Arial\nDbName=kestolog_ovrel\n"
                    "DbUser=ovrel\nDbPassword="
                    + platform::SealedSecret::seal("pw").toLatin1() + "\n" + extraEdition);
            f.close();
        }
        // Set after the file is written and before the window is built, so the window finds a
        // complete file.
        qputenv("OVREL_EDITIONS_FILE", path.toLocal8Bit());
        form = std::make_unique<app::TMainForm>(QStringList{QStringLiteral("ovrelshop"), QStringLiteral("NOUPDATE")});
    }

    QString dir() const { return m_dir.path(); }

    std::unique_ptr<app::TMainForm> form;

private:
    // Constructed before the constructor body runs, so its paths are usable there. QTemporaryDir
    // deletes the folder when it is destroyed.
    QTemporaryDir m_dir;
};

} // namespace testing
