/*
 * Checks that the built program links only the libraries the login form needs, and that the
 * libraries of later screens sit in modules opened on demand. neededBy runs objdump -p on a file
 * and collects its NEEDED entries. The module tests look functions up through lateModuleSymbol and
 * run nm on each module to check its undefined symbols. Both rely on objdump and nm being on the
 * path and on OVREL_BINARY_DIR pointing at the build tree.
 */
#include "platform/LateLibrary.h"

#include <QProcess>
#include <QtTest>

/// The program starts with what the login form needs; the libraries of later
/// screens are opened on first use.
class TestLateLibraries : public QObject
{
    Q_OBJECT

    static QStringList neededBy(const QString &file)
    {
        // Returns an empty list if objdump cannot run, takes longer than 30 seconds, or exits with
        // an error. The Widgets check in programStartsWithoutThem then fails, so the test does not
        // pass silently.
        QProcess objdump;
        objdump.start(QStringLiteral("objdump"), {QStringLiteral("-p"), file});
        if (!objdump.waitForFinished(30000) || objdump.exitCode() != 0)
            return {};
        QStringList needed;
        for (const QByteArray &line : objdump.readAllStandardOutput().split('\n'))
            if (line.trimmed().startsWith("NEEDED"))
                needed << QString::fromLatin1(line.simplified().split(' ').value(1));
        return needed;
    }

private slots:
    void programStartsWithoutThem_data()
    {
        QTest::addColumn<QString>("library");
        for (const char *l : {"libQt6Pdf", "libQt6PdfWidgets", "libQt6Network", "libQt6Multimedia",
                              "libQt6MultimediaWidgets", "libmariadb", "libxlsxwriter", "libzint"})
            QTest::newRow(l) << QString::fromLatin1(l);
    }

    void programStartsWithoutThem()
    {
        QFETCH(QString, library);
        const QStringList needed = neededBy(QStringLiteral(OVREL_BINARY_DIR "/src/ovrelshop"));
        QVERIFY2(needed.contains(QStringLiteral("libQt6Widgets.so.6")), qPrintable(needed.join(' ')));
        // Matching the name followed by a dot catches any soname version. It also avoids flagging
        // a longer name with the same start: libQt6Pdf. does not match libQt6PdfWidgets.so.6.
        for (const QString &n : needed)
            QVERIFY2(!n.startsWith(library + QLatin1Char('.')), qPrintable(n));
    }

    void modulesHoldTheirFunctions_data()
    {
        QTest::addColumn<QByteArray>("module");
        QTest::addColumn<QByteArray>("function");
        QTest::newRow("pdf viewer") << QByteArray("pdf") << QByteArray("ovrelPdfNewView");
        QTest::newRow("pdf load") << QByteArray("pdf") << QByteArray("ovrelPdfLoad");
        QTest::newRow("download") << QByteArray("net") << QByteArray("ovrelNetGet");
        QTest::newRow("cameras") << QByteArray("camera") << QByteArray("ovrelCameraNames");
        QTest::newRow("camera still") << QByteArray("camera") << QByteArray("ovrelCameraTake");
    }

    void modulesHoldTheirFunctions()
    {
        QFETCH(QByteArray, module);
        QFETCH(QByteArray, function);
        // A null result means the module could not be opened or does not hold the function.
        QVERIFY(lateModuleSymbol(module.constData(), function.constData()));
        // Opened once: the second look-up finds the same function.
        QCOMPARE(lateModuleSymbol(module.constData(), function.constData()),
                 lateModuleSymbol(module.constData(), function.constData()));
    }

    void modulesNeedNothingOfTheProgram_data()
    {
        QTest::addColumn<QString>("module");
        QTest::newRow("pdf") << QStringLiteral("pdf");
        QTest::newRow("net") << QStringLiteral("net");
        QTest::newRow("camera") << QStringLiteral("camera");
    }

    // Opened with local binding beside any program; a module that called
    // back into the program would fail in the one that does not export it.
    void modulesNeedNothingOfTheProgram()
    {
        QFETCH(QString, module);
        QProcess nm;
        nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--undefined-only"), QStringLiteral("-C"),
                                        QStringLiteral(OVREL_BINARY_DIR "/src/libovrelshop-%1.so").arg(module)});
        QVERIFY(nm.waitForFinished(30000));
        QCOMPARE(nm.exitCode(), 0);
        const QString undefined = QString::fromLatin1(nm.readAllStandardOutput());
        // An empty list would mean nm gave no symbols, and the namespace check below would then
        // pass without testing anything.
        QVERIFY(!undefined.isEmpty());
        // -C demangles the names, so the program's namespaces appear as written, for example
        // app::.
        for (const char *ours : {"platform::", "ui::", "app::", "data::"})
            QVERIFY2(!undefined.contains(QLatin1String(ours)), qPrintable(undefined));
    }
};

QTEST_GUILESS_MAIN(TestLateLibraries)
#include "tst_latelibraries.moc"
