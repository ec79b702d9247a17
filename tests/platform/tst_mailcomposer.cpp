/*
 * Tests MailComposer, which writes a mail draft with an attached file into a private run folder
 * under TEMP and hands it to an opener. A Python script parses the written .eml with the standard
 * library's strict mail policy and returns headers, body, attachment name and bytes, and every
 * defect as JSON. The tests point PATH at an empty folder so that no xdg-email is found and the
 * draft path is taken. They replace the draft opener with a lambda, and cleanup restores PATH and
 * the opener after each test.
 */
#include "platform/MailComposer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

/// Reads a message with Python's own mail parser in its strict mode, which
/// refuses any defect: headers, body, the attachment (name and bytes in hex)
/// and the defects the headers' own parsers found.
const char *parserScript = R"(
import sys, json, email
from email import policy
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=policy.strict)
subject = m["Subject"]
out = {"unsent": m["X-Unsent"], "subject": str(subject), "body": "", "name": "", "typeName": "", "bytes": "",
       "defects": [repr(d) for d in list(subject.defects) + list(m["Content-Type"].defects) + list(m.defects)]}
for part in m.iter_parts():
    out["defects"] += [repr(d) for d in part.defects]
    if part.get_filename():
        out["name"] = part.get_filename()
        out["typeName"] = part.get_param("name", header="content-type")
        if isinstance(out["typeName"], tuple):
            out["typeName"] = email.utils.collapse_rfc2231_value(out["typeName"])
        out["bytes"] = part.get_payload(decode=True).hex()
        for h in ("Content-Type", "Content-Disposition"):
            out["defects"] += [repr(d) for d in part[h].defects]
    else:
        out["body"] = part.get_content()
print(json.dumps(out))
)";

// Runs the script with the .eml path as its first argument and waits up to 60 seconds. A timeout,
// a non-zero exit or an unparsable output all give an empty object, which callers treat as
// refusal.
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
    // An empty folder, used as PATH so that no external mail tool can be found.
    QTemporaryDir m_emptyBin;
    // The PATH at start, restored after each test because several tests replace it.
    QByteArray m_path;

private slots:
    void initTestCase()
    {
        QVERIFY(m_temp.isValid() && m_emptyBin.isValid());
        // TEMP is set before the first call to runTempFolder, so the run folder is created inside
        // this test's temporary folder.
        qputenv("TEMP", m_temp.path().toUtf8());
        m_path = qgetenv("PATH");
    }
    void cleanup()
    {
        qputenv("PATH", m_path);
        // An empty function removes the test's opener so the next test starts without it.
        platform::MailComposer::setDraftOpener({});
    }

    /// The run's folder is a private one inside TEMP.
    void runFolderLiesInTemp()
    {
        const QString folder = platform::runTempFolder();
        QVERIFY(!folder.isEmpty());
        QCOMPARE(QFileInfo(folder).absolutePath(), QFileInfo(m_temp.path()).absoluteFilePath());
        QVERIFY(QFileInfo(folder).isDir());
        // A second call returns the same folder rather than making a new one.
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
        // The explicit length keeps the NUL, 0x01 and 0xff bytes, which a plain C string would cut
        // at the first NUL. The bytes must come back unchanged through the attachment's transfer
        // encoding.
        const QByteArray bytes("%PDF-1.4\n\x00\x01\xff binary\r\n", 22);
        f.write(bytes);
        f.close();
        QString opened;
        platform::MailComposer::setDraftOpener([&](const QString &path) {
            opened = path;
            return true;
        });
        // The subject holds an en dash and a euro sign, so it can only reach the reader through
        // encoded words.
        const platform::MailResult r = platform::MailComposer::compose(
            {QStringLiteral("StockReport 17-12-2026 053412 – €"), QStringLiteral("Please find attached your PDF stockreport.\r\n"), file});
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(opened.endsWith(QStringLiteral(".eml")));
        const QJsonObject m = parse(opened);
        QCOMPARE(m.value("unsent").toString(), QStringLiteral("1"));
        QCOMPARE(m.value("subject").toString(), QStringLiteral("StockReport 17-12-2026 053412 – €"));
        // Trimmed because the body's line end is not compared.
        QCOMPARE(m.value("body").toString().trimmed(), QStringLiteral("Please find attached your PDF stockreport."));
        QCOMPARE(m.value("name").toString(), QStringLiteral("StockReport 17-12-2026 053412.PDF"));
        QCOMPARE(m.value("bytes").toString(), QString::fromLatin1(bytes.toHex()));
    }

    /// Subjects and file names with accents and emoji (a region's name goes
    /// into both) reach a strict mail reader whole: folded encoded words of
    /// at most 75 characters, file names as RFC 2231 parameters.
    void headersHoldAnyText_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("fileName");
        const QString region = QStringLiteral("Dépôt Zürich \U0001F4E6 Café");
        const QString title = QStringLiteral("Product Ranking Report - Value - Last 12 Months - ") + region;
        QTest::newRow("ranking of a region with é and emoji")
            << title + QStringLiteral("17-12-2026 053412") << title + QStringLiteral(".XLSX");
        QTest::newRow("short") << QStringLiteral("é") << QStringLiteral("\U0001F4E6.PDF");
        // Nine repeats make a subject far past one header line, so it has to be folded at its
        // blanks.
        QTest::newRow("long plain") << QStringLiteral("StockReport ").repeated(9) + QStringLiteral("17-12-2026 053412")
                                    << QStringLiteral("Stock Report with a \"quoted\" name that runs long.XLSX");
        QTest::newRow("workbook with a short name") << QStringLiteral("StockReport 17-12-2026 053412")
                                                     << QStringLiteral("StockReport 17-12-2026 053412.XLSX");
        // Ninety W's form one word longer than a line, which cannot be folded at a blank and must
        // still fit the line limit.
        QTest::newRow("plain word longer than a line")
            << QStringLiteral("Product Ranking Report - ") + QStringLiteral("W").repeated(90) + QStringLiteral("17-12-2026 214526")
            << QStringLiteral("W").repeated(25) + QStringLiteral(".XLSX");
        // The double blank must survive folding and decoding unchanged.
        QTest::newRow("blanks in a row") << QStringLiteral("Product Ranking Report -  School") << QStringLiteral("a.PDF");
    }
    void headersHoldAnyText()
    {
        QFETCH(QString, subject);
        QFETCH(QString, fileName);
        qputenv("PATH", m_emptyBin.path().toUtf8());
        const QString file = QDir(platform::runTempFolder()).filePath(fileName);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("data");
        f.close();
        const QByteArray eml = platform::MailComposer::emlDraft({subject, QStringLiteral("Body"), file});
        // Every line folded to 78 characters at most (and its CR), none of blanks only.
        for (const QByteArray &line : eml.split('\n')) {
            // 79 allows 78 characters plus the CR left over after splitting at LF.
            QVERIFY2(line.size() <= 79, line.constData());
            // A line of blanks only would be read as the empty line that ends the headers, so only
            // truly empty lines or a lone CR pass.
            QVERIFY2(line.trimmed().size() > 0 || line.isEmpty() || line == "\r", line.constData());
        }
        // Matches an encoded word: charset, B or Q, encoded text, between =? and ?=. Each may be
        // at most 75 characters long.
        static const QRegularExpression word(QStringLiteral("=\\?[^?]+\\?[BQ]\\?[^?]*\\?="));
        for (auto it = word.globalMatch(QString::fromLatin1(eml)); it.hasNext();) {
            const auto m = it.next();
            QVERIFY2(m.capturedLength() <= 75, qPrintable(m.captured()));
        }
        // An encoded word inside a quoted string is not decoded by readers, so file names must go
        // as RFC 2231 parameters instead.
        QVERIFY2(!eml.contains("\"=?"), "no encoded word inside a quoted string");
        QString path = QDir(m_temp.path()).filePath(QStringLiteral("headers.eml"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(eml);
        out.close();
        const QJsonObject m = parse(path);
        QVERIFY2(!m.isEmpty(), "the strict parser refused the message");
        QVERIFY2(m.value("defects").toArray().isEmpty(),
                 QJsonDocument(m.value("defects").toArray()).toJson().constData());
        QCOMPARE(m.value("subject").toString(), subject);
        QCOMPARE(m.value("name").toString(), fileName);
        // typeName is the name parameter of Content-Type, which the script collapses from RFC 2231
        // form. It must match the Content-Disposition filename.
        QCOMPARE(m.value("typeName").toString(), fileName);
        // Each row writes into the same run folder, so its file is removed before the next row.
        QVERIFY(QFile::remove(file));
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
