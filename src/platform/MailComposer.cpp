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

#include <algorithm>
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

bool plainAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() > 126 || (c.unicode() < 32 && c != QLatin1Char('\t')))
            return false;
    return true;
}

/// Longest header line (without its CR LF) that mail readers take unasked.
constexpr qsizetype MaxLine = 78;

/// A header field of pieces parted by blanks, each piece on the line it
/// fits on, else on a line of its own; a fold may come right after the
/// field's name, so that even a long media type keeps within the line.
QByteArray foldedField(const QByteArray &name, const QList<QByteArray> &pieces)
{
    QByteArray out = name + ":";
    qsizetype lineLength = out.size();
    for (const QByteArray &piece : pieces) {
        // A fold before an empty piece would leave a line of blanks only.
        if (!piece.isEmpty() && lineLength + 1 + piece.size() > MaxLine) {
            out += "\r\n";
            lineLength = 0;
        }
        out += ' ' + piece;
        lineLength += 1 + piece.size();
    }
    return out + "\r\n";
}

/// An unstructured header field, folded so that no line passes 78
/// characters. Text that is not plain ASCII, or holds a word too long for a
/// line, goes into RFC 2047 words of at most 75 characters, each holding
/// whole characters, so a reader can decode every word alone.
QByteArray headerField(const QByteArray &name, const QString &text)
{
    QList<QByteArray> words;
    if (plainAscii(text)) {
        for (const QString &w : text.split(QLatin1Char(' ')))
            words.append(w.toLatin1());
        const bool fits = std::all_of(words.cbegin(), words.cend(), [&](const QByteArray &w) {
            return name.size() + 2 + w.size() <= MaxLine;
        });
        if (fits)
            return foldedField(name, words);
        words.clear();
    }
    // 42 bytes give 56 base64 characters: a word of 68, a line of at most 78.
    constexpr qsizetype MaxBytes = 42;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray character = text.mid(i, length).toUtf8();
        if (chunk.size() + character.size() > MaxBytes) {
            words.append(chunk);
            chunk.clear();
        }
        chunk += character;
        i += length;
    }
    if (!chunk.isEmpty())
        words.append(chunk);
    QByteArray out = name + ":";
    for (qsizetype i = 0; i < words.size(); ++i)
        out += (i == 0 ? " " : "\r\n ") + ("=?UTF-8?B?" + words.at(i).toBase64() + "?=");
    return out + "\r\n";
}

/// A header parameter as RFC 2231 has it: plain ASCII as a quoted string,
/// anything else percent-encoded in UTF-8 and cut into numbered sections
/// that keep every line short; a section holds whole characters, so that a
/// reader can decode each alone. One piece per section, without the ";"
/// between them.
QList<QByteArray> headerParameter(const QByteArray &name, const QString &value)
{
    if (plainAscii(value) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\\'))
        && value.size() < 60)
        return {name + "=\"" + value.toLatin1() + "\""};
    QList<QByteArray> sections{"UTF-8''"};
    for (qsizetype i = 0; i < value.size();) {
        const qsizetype length = value.at(i).isHighSurrogate() && i + 1 < value.size() ? 2 : 1;
        const QByteArray character = value.mid(i, length).toUtf8().toPercentEncoding();
        if (sections.last().size() + character.size() > 60)
            sections.append(QByteArray());
        sections.last() += character;
        i += length;
    }
    if (sections.size() == 1)
        return {name + "*=" + sections.first()};
    QList<QByteArray> pieces;
    for (qsizetype i = 0; i < sections.size(); ++i)
        pieces.append(name + '*' + QByteArray::number(i) + "*=" + sections.at(i));
    return pieces;
}

/// A structured field: a value and its parameters, parted by ";".
QByteArray parameterField(const QByteArray &name, const QByteArray &value, const QList<QByteArray> &parameters)
{
    QList<QByteArray> pieces{value};
    for (const QByteArray &parameter : parameters) {
        pieces.last() += ';';
        pieces.append(parameter);
    }
    return foldedField(name, pieces);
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
    eml += headerField("Subject", draft.subject);
    eml += "MIME-Version: 1.0\r\n";
    eml += parameterField("Content-Type", "multipart/mixed", {"boundary=\"" + boundary + "\""}) + "\r\n";
    eml += "--" + boundary + "\r\n";
    eml += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    eml += wrapped(draft.body.toUtf8().toBase64());
    if (!name.isEmpty()) {
        eml += "--" + boundary + "\r\n";
        eml += parameterField("Content-Type", type.toLatin1(), headerParameter("name", name));
        eml += "Content-Transfer-Encoding: base64\r\n";
        eml += parameterField("Content-Disposition", "attachment", headerParameter("filename", name)) + "\r\n";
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
