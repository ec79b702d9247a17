#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace platform {

/// A message for the person to address and send: what the program hands
/// to the desktop's mail program. It never sends anything itself.
struct MailDraft {
    QString subject;
    QString body;
    QString attachment;  ///< full path of the file to attach
};

struct MailResult {
    bool ok = false;
    QString error;
    explicit operator bool() const { return ok; }
};

/// The folder of this run for files handed to other programs: a private
/// folder inside TEMP when set, else the system's temporary folder. It is
/// removed with everything in it when the program ends, not earlier: the
/// mail program may read an attachment long after it was handed over.
/// Empty when it cannot be made.
QString runTempFolder();

/// Opens an unsent message in the desktop's mail program: through
/// xdg-email with subject, body and attachment when it is on the PATH,
/// otherwise as an unsent .eml draft (attachment embedded) in the run's
/// folder, opened with the desktop.
class MailComposer
{
public:
    static MailResult compose(const MailDraft &draft);

    /// The .eml text of an unsent draft with the attachment embedded.
    static QByteArray emlDraft(const MailDraft &draft, QString *error = nullptr);

    /// Replaces the whole composer (tests); an empty function puts it back.
    static void setFake(std::function<MailResult(const MailDraft &)> fake);
    /// Replaces how a written .eml draft is opened (tests); an empty
    /// function puts the desktop's opener back.
    static void setDraftOpener(std::function<bool(const QString &path)> opener);
};

} // namespace platform
