#include "platform/MailComposer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

/// Reads a message with Python's own mail parser: headers, body and the
/// attachment (name and bytes in hex).
const char *parserScript = R"(
import sys, json, email
from email import policy
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=policy.default)
out = {"unsent": m["X-Unsent"], "subject": str(m["Subject"]), "body": "", "name": "", "bytes": ""}
for part in m.iter_parts():
    if part.get_filename():
        out["name"] = part.get_filename()
        out["bytes"] = part.get_payload(decode=True).hex()
    else:
        out["body"] = part.get_content()
print(json.dumps(out))
)";

QJsonObject parse(const QString &eml)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(parserScript), eml});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning("parser: %s", python.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

} // namespace

class TestMailComposer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_temp;
    QTemporaryDir m_emptyBin;
    QByteArray m_path;

private slots:
    void initTestCase()
    {
        QVERIFY(m_temp.isValid() && m_emptyBin.isValid());
        qputenv("TEMP", m_temp.path().toUtf8());
        m_path = qgetenv("PATH");
    }
    void cleanup()
    {
        qputenv("PATH", m_path);
        platform::MailComposer::setDraftOpener({});
    }

    /// The run's folder is a private one inside TEMP.
    void runFolderLiesInTemp()
    {
        const QString folder = platform::runTempFolder();
        QVERIFY(!folder.isEmpty());
        QCOMPARE(QFileInfo(folder).absolutePath(), QFileInfo(m_temp.path()).absoluteFilePath());
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(platform::runTempFolder(), folder);
    }

    /// Without xdg-email the message becomes an unsent draft with the file
    /// embedded, opened with the desktop.
    void draftWithoutXdgEmail()
    {
        qputenv("PATH", m_emptyBin.path().toUtf8());
        const QString file = QDir(platform::runTempFolder()).filePath(QStringLiteral("StockReport 17-12-2026 053412.PDF"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray bytes("%PDF-1.4\n\x00\x01\xff binary\r\n", 22);
        f.write(bytes);
        f.close();
        QString opened;
        platform::MailComposer::setDraftOpener([&](const QString &path) {
            opened = path;
            return true;
        });
        const platform::MailResult r = platform::MailComposer::compose(
            {QStringLiteral("StockReport 17-12-2026 053412 – €"), QStringLiteral("Please find attached your PDF stockreport.\r\n"), file});
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(opened.endsWith(QStringLiteral(".eml")));
        const QJsonObject m = parse(opened);
        QCOMPARE(m.value("unsent").toString(), QStringLiteral("1"));
        QCOMPARE(m.value("subject").toString(), QStringLiteral("StockReport 17-12-2026 053412 – €"));
        QCOMPARE(m.value("body").toString().trimmed(), QStringLiteral("Please find attached your PDF stockreport."));
        QCOMPARE(m.value("name").toString(), QStringLiteral("StockReport 17-12-2026 053412.PDF"));
        QCOMPARE(m.value("bytes").toString(), QString::fromLatin1(bytes.toHex()));
    }

    /// Failures are reported, never taken for success.
    void failuresAreReported_data()
    {
        QTest::addColumn<bool>("attachmentMissing");
        QTest::addColumn<bool>("openerWorks");
        QTest::newRow("missing file") << true << true;
        QTest::newRow("nothing opens the draft") << false << false;
    }
    void failuresAreReported()
    {
        QFETCH(bool, attachmentMissing);
        QFETCH(bool, openerWorks);
        qputenv("PATH", m_emptyBin.path().toUtf8());
        const QString file = QDir(platform::runTempFolder()).filePath(QStringLiteral("present.XLSX"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        platform::MailComposer::setDraftOpener([&](const QString &) { return openerWorks; });
        const platform::MailResult r = platform::MailComposer::compose(
            {QStringLiteral("s"), QString(), attachmentMissing ? file + QStringLiteral(".gone") : file});
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
    }
};

QTEST_MAIN(TestMailComposer)
#include "tst_mailcomposer.moc"
