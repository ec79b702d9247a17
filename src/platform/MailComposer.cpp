#include "platform/MailComposer.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <memory>

namespace platform {

namespace {

std::function<MailResult(const MailDraft &)> &fakeComposer()
{
    static std::function<MailResult(const MailDraft &)> fake;
    return fake;
}

std::function<bool(const QString &)> &draftOpener()
{
    static std::function<bool(const QString &)> opener;
    return opener;
}

MailResult failed(const QString &error)
{
    MailResult r;
    r.error = error;
    return r;
}

/// A header value in RFC 2047 words when it is not plain ASCII.
QByteArray headerText(const QString &text)
{
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() > 126 || (c.unicode() < 32 && c != QLatin1Char('\t')))
            ascii = false;
    if (ascii)
        return text.toLatin1();
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

QByteArray wrapped(const QByteArray &base64)
{
    QByteArray out;
    for (qsizetype i = 0; i < base64.size(); i += 76)
        out += base64.mid(i, 76) + "\r\n";
    return out;
}

MailResult throughXdgEmail(const QString &program, const MailDraft &draft)
{
    QStringList args{QStringLiteral("--utf8"), QStringLiteral("--subject"), draft.subject};
    if (!draft.body.isEmpty())
        args << QStringLiteral("--body") << draft.body;
    if (!draft.attachment.isEmpty())
        args << QStringLiteral("--attach") << draft.attachment;
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(10000))
        return failed(QStringLiteral("The mail program could not be started: ") + process.errorString());
    // xdg-email hands the message over and returns; a mail client that stays
    // open is not waited for beyond this.
    if (!process.waitForFinished(60000))
        return failed(QStringLiteral("The mail program did not answer."));
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return failed(QStringLiteral("The mail program could not open the message")
                      + (said.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + said));
    }
    MailResult ok;
    ok.ok = true;
    return ok;
}

MailResult throughEmlDraft(const MailDraft &draft)
{
    QString error;
    const QByteArray eml = MailComposer::emlDraft(draft, &error);
    if (eml.isEmpty())
        return failed(error);
    const QString folder = runTempFolder();
    if (folder.isEmpty())
        return failed(QStringLiteral("No temporary folder could be made for the message."));
    const QString base = draft.attachment.isEmpty() ? QStringLiteral("message")
                                                    : QFileInfo(draft.attachment).completeBaseName();
    const QString path = QDir(folder).filePath(base + QStringLiteral(".eml"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(eml) != eml.size() || !file.commit())
        return failed(QStringLiteral("The message could not be written: ") + file.errorString());
    const bool opened = draftOpener() ? draftOpener()(path)
                                      : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (!opened)
        return failed(QStringLiteral("No program could be found to open the message ") + path);
    MailResult ok;
    ok.ok = true;
    return ok;
}

} // namespace

QString runTempFolder()
{
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder || !folder->isValid()) {
        const QString temp = qEnvironmentVariable("TEMP");
        const QString root = temp.isEmpty() ? QDir::tempPath() : temp;
        folder = std::make_unique<QTemporaryDir>(QDir(root).filePath(QStringLiteral("ovrelshop-XXXXXX")));
        if (!folder->isValid())
            return QString();
    }
    return folder->path();
}

MailResult MailComposer::compose(const MailDraft &draft)
{
    if (fakeComposer())
        return fakeComposer()(draft);
    if (!draft.attachment.isEmpty() && !QFileInfo(draft.attachment).isFile())
        return failed(QStringLiteral("The file to attach is missing: ") + draft.attachment);
    const QString xdgEmail = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (!xdgEmail.isEmpty())
        return throughXdgEmail(xdgEmail, draft);
    return throughEmlDraft(draft);
}

QByteArray MailComposer::emlDraft(const MailDraft &draft, QString *error)
{
    QByteArray attachment;
    QString name;
    QString type = QStringLiteral("application/octet-stream");
    if (!draft.attachment.isEmpty()) {
        QFile file(draft.attachment);
        if (!file.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("The file to attach could not be read: ") + file.errorString();
            return {};
        }
        attachment = file.readAll();
        name = QFileInfo(draft.attachment).fileName();
        type = QMimeDatabase().mimeTypeForFile(draft.attachment).name();
    }
    const QByteArray boundary = "=_ovrel_" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    const QString date = QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss"));
    const int offset = QDateTime::currentDateTime().offsetFromUtc() / 60;
    const QByteArray zone = QByteArray(offset < 0 ? "-" : "+")
                            + QString::asprintf("%02d%02d", std::abs(offset) / 60, std::abs(offset) % 60).toLatin1();
    QByteArray eml;
    eml += "X-Unsent: 1\r\n";  // mail programs open it as a message to complete
    eml += "Date: " + date.toLatin1() + " " + zone + "\r\n";
    eml += "Subject: " + headerText(draft.subject) + "\r\n";
    eml += "MIME-Version: 1.0\r\n";
    eml += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    eml += "--" + boundary + "\r\n";
    eml += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    eml += wrapped(draft.body.toUtf8().toBase64());
    if (!name.isEmpty()) {
        const QByteArray quotedName = headerText(name).replace('"', "'");
        eml += "--" + boundary + "\r\n";
        eml += "Content-Type: " + type.toLatin1() + "; name=\"" + quotedName + "\"\r\n";
        eml += "Content-Transfer-Encoding: base64\r\n";
        eml += "Content-Disposition: attachment; filename=\"" + quotedName + "\"\r\n\r\n";
        eml += wrapped(attachment.toBase64());
    }
    eml += "--" + boundary + "--\r\n";
    return eml;
}

void MailComposer::setFake(std::function<MailResult(const MailDraft &)> fake)
{
    fakeComposer() = std::move(fake);
}

void MailComposer::setDraftOpener(std::function<bool(const QString &)> opener)
{
    draftOpener() = std::move(opener);
}

} // namespace platform
