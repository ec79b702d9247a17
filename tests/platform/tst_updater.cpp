/*
 * Tests the updater against a local HTTP server that serves a control file, a program and module
 * files, each with a detached libsodium signature in base64. The publish helpers build a correct
 * release and then corrupt exactly one piece, chosen by a Defect or ReleaseDefect value. The tests
 * check that the update check reports no newer version when the control file cannot be trusted,
 * and that a bad package makes DoUpdate fail with an error and a log line. In every failure the
 * install folder is left as it was, with nothing extra beside it. Further tests drive the
 * command-line signing tool end to end and check that an unreachable or silent server answers
 * quickly.
 */
#include "platform/Updater.h"
#include "platform/LateLibrary.h"
#include "support/LoopbackHttpServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sodium.h>
#include <sys/stat.h>

#include <optional>
#include <utility>

namespace {
// Each instance makes a fresh random signing pair, so two pairs never verify each other's
// signatures.
struct KeyPair {
    QByteArray publicKey;
    QByteArray secretKey;
    KeyPair()
        : publicKey(crypto_sign_PUBLICKEYBYTES, '\0')
        , secretKey(crypto_sign_SECRETKEYBYTES, '\0')
    {
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
                            reinterpret_cast<unsigned char *>(secretKey.data()));
    }
    QByteArray sign(const QByteArray &content) const
    {
        QByteArray sig(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char *>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(content.constData()),
                             static_cast<unsigned long long>(content.size()),
                             reinterpret_cast<const unsigned char *>(secretKey.constData()));
        // The signature is sent as a base64 line, in the form the tests serve as a ".sig" file.
        return sig.toBase64() + "\n";
    }
};

// The one fault that publish builds into a single-program release. NoPublicKey is applied by the
// test itself, which passes an empty key to the updater.
enum class Defect {
    None,
    ControlUnsigned,
    ControlSignedByOtherKey,
    ControlAltered,
    PackageUnsigned,
    PackageSignedByOtherKey,
    PackageDigestDiffers,
    NotNewer,
    NoPublicKey,
};

const QString ControlPath = QStringLiteral("/updates/ovrelshop.INF");
// The control file names the package only as "ovrelshop-9.1.0", so the updater must resolve that
// name against the folder of the control file.
const QString PackagePath = QStringLiteral("/updates/ovrelshop-9.1.0");

/// What goes wrong with a release of a program and its two modules.
enum class ReleaseDefect {
    ModuleDigestDiffers,
    ModuleUnsigned,
    ModuleMissing,
    ModuleLeftOut,
    ModuleNamedWithFolder,
    OldModuleCannotMove,
};

const QString PdfModule = QStringLiteral("libovrelshop-pdf.so");
const QString NetModule = QStringLiteral("libovrelshop-net.so");
} // namespace

// Registering the enums lets them serve as QTest data columns.
Q_DECLARE_METATYPE(Defect)
Q_DECLARE_METATYPE(ReleaseDefect)

/// The update check installs only what the edition's key signed, and a
/// failing check never stops the program.
class TestUpdater : public QObject
{
    Q_OBJECT

    QByteArray m_newProgram = QByteArray("#!/bin/sh\necho new\n").repeated(1000);
    // The sizes differ (each line is 15 bytes: 4500, 3000 and 3750 bytes), so progress totals and
    // contents show which file was installed. The PDF module is served with the same bytes as
    // installed.
    QByteArray m_oldPdf = QByteArray("pdf module 9.0\n").repeated(300);
    QByteArray m_oldNet = QByteArray("net module 9.0\n").repeated(200);
    QByteArray m_newNet = QByteArray("net module 9.1\n").repeated(250);

    /// Publishes a release on the server, with the given defect.
    void publish(testing::LoopbackHttpServer &server, const KeyPair &key, Defect defect,
                 const QByteArray &program)
    {
        // A second key for the defects that sign with the wrong key.
        const KeyPair stranger;
        const QByteArray digest = defect == Defect::PackageDigestDiffers
            ? QCryptographicHash::hash("something else", QCryptographicHash::Sha256)
            : QCryptographicHash::hash(program, QCryptographicHash::Sha256);
        // Version 1.0.0 is below the installed 1.61.4, so the check must say no.
        const QByteArray version = defect == Defect::NotNewer ? "1.0.0" : "9.1.0";
        // The control file holds the version, the package name and the SHA-256 digest of the
        // package in hex. Its signature covers exactly these bytes.
        const QByteArray control = "; release\n[update]\nversion=" + version
            + "\nfile=ovrelshop-9.1.0\nsha256=" + digest.toHex() + "\n";
        // ControlAltered adds a line after signing, so the served text no longer matches its
        // signature.
        server.setBody(ControlPath, defect == Defect::ControlAltered ? control + "file=evil\n" : control);
        if (defect != Defect::ControlUnsigned)
            server.setBody(ControlPath + ".sig",
                           (defect == Defect::ControlSignedByOtherKey ? stranger : key).sign(control));
        server.setBody(PackagePath, program);
        if (defect != Defect::PackageUnsigned)
            server.setBody(PackagePath + ".sig",
                           (defect == Defect::PackageSignedByOtherKey ? stranger : key).sign(program));
    }

    /// Publishes version 9.1.0 of the program and both modules: the program
    /// and the network module changed, the PDF module as installed.
    void publishRelease(testing::LoopbackHttpServer &server, const KeyPair &key,
                        std::optional<ReleaseDefect> defect = std::nullopt)
    {
        // A nullopt defect compares unequal to every value, so a release without a defect takes
        // every normal branch.
        const auto is = [&defect](ReleaseDefect d) { return defect == d; };
        // A release control file adds a [files] section that lists each module beside the program.
        QByteArray control = "[update]\nversion=9.1.0\nfile=ovrelshop-9.1.0\nsha256="
            + QCryptographicHash::hash(m_newProgram, QCryptographicHash::Sha256).toHex() + "\n[files]\n";
        for (const auto &[name, content] : {std::pair{PdfModule, m_oldPdf}, std::pair{NetModule, m_newNet}}) {
            const bool net = name == NetModule;
            const QString path = QStringLiteral("/updates/9.1.0/") + name;
            const QByteArray digest = QCryptographicHash::hash(
                net && is(ReleaseDefect::ModuleDigestDiffers) ? QByteArray("something else") : content,
                QCryptographicHash::Sha256);
            // Each entry reads "name = 9.1.0/name digest". The folder prefix "../" would place a
            // module outside the install folder, and the check refuses that.
            if (!(net && is(ReleaseDefect::ModuleLeftOut)))
                control += (net && is(ReleaseDefect::ModuleNamedWithFolder) ? "../" : "") + name.toUtf8() + " = 9.1.0/"
                    + name.toUtf8() + " " + digest.toHex() + "\n";
            // ModuleMissing lists the module and signs it but serves no file, so only the download
            // fails.
            if (!(net && is(ReleaseDefect::ModuleMissing)))
                server.setBody(path, content);
            if (!(net && is(ReleaseDefect::ModuleUnsigned)))
                server.setBody(path + ".sig", key.sign(content));
        }
        server.setBody(ControlPath, control);
        server.setBody(ControlPath + ".sig", key.sign(control));
        server.setBody(PackagePath, m_newProgram);
        server.setBody(PackagePath + ".sig", key.sign(m_newProgram));
    }

    /// The program with its modules as a release installed them.
    QString installedRelease(const QTemporaryDir &dir)
    {
        for (const auto &[name, content] : {std::pair{PdfModule, m_oldPdf}, std::pair{NetModule, m_oldNet}}) {
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
                return {};
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther);
        }
        return installedProgram(dir);
    }

    /// Program, PDF module and network module as they lie in `dir`.
    static QList<QByteArray> installedContents(const QTemporaryDir &dir)
    {
        // The order is program, PDF module, network module. A missing file reads as empty.
        return {readAll(dir.filePath(QStringLiteral("ovrelshop"))), readAll(dir.filePath(PdfModule)),
                readAll(dir.filePath(NetModule))};
    }

    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    /// Runs the firm's signing command; its output, or the exit code in `code`.
    static QString runSealTool(const QStringList &args, int *code)
    {
        QProcess p;
        // Error messages are merged into the returned output, so callers can show it on failure.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(OVREL_BINARY_DIR "/src/ovrelshop-seal"), args);
        // After 60 s the tool is killed. A crash or a kill reports -1 instead of an exit code.
        if (!p.waitForFinished(60000))
            p.kill();
        *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return QString::fromUtf8(p.readAll());
    }

    /// A release folder as the firm fills it: the program and every module.
    static bool writeReleaseFolder(const QString &folder, const QStringList &names)
    {
        if (!QDir().mkpath(folder))
            return false;
        for (const QString &name : names) {
            QFile f(QDir(folder).filePath(name));
            // Each file's content is "new " plus its own name, so after installation a test can
            // check that every file landed under its own name.
            if (!f.open(QIODevice::WriteOnly) || f.write("new " + name.toUtf8() + "\n") <= 0)
                return false;
        }
        return true;
    }

    static QString installedProgram(const QTemporaryDir &dir)
    {
        const QString path = dir.filePath(QStringLiteral("ovrelshop"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write("old program");
        f.close();
        // Unusual rights, owner rwx and group r-x, that a successful update must keep.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                         | QFile::ExeGroup);
        return path;
    }

private slots:
    // libsodium must be initialised before any KeyPair is created.
    void initTestCase() { QVERIFY(sodium_init() >= 0); }

    void signedNewerVersionIsInstalled()
    {
        testing::LoopbackHttpServer server;
        const KeyPair key;
        publish(server, key, Defect::None, m_newProgram);
        QTemporaryDir dir;
        const QString program = installedProgram(dir);
        const auto permissions = QFileInfo(program).permissions();

        // The updater gets the control URL, the trusted public key, the program path and the
        // running version, 1.61.4 here.
        platform::Updater updater(server.url(ControlPath), key.publicKey, program,
                                  QVersionNumber(1, 61, 4));
        QTemporaryDir logDir;
        const QString logFile = logDir.filePath(QStringLiteral("WUPDATE.LOG"));
        updater.setLogFile(logFile);
        qint64 lastReceived = -1;
        qint64 lastTotal = -1;
        updater.setProgress([&](qint64 received, qint64 total) {
            lastReceived = received;
            lastTotal = total;
        });
        QVERIFY2(updater.NewVersionAvailable(), qPrintable(updater.lastError()));
        QCOMPARE(updater.announcedVersion(), QVersionNumber(9, 1, 0));
        // A callback that is never called keeps -1.
        QCOMPARE(lastReceived, -1);  // the check itself shows no progress
        QVERIFY2(updater.DoUpdate(), qPrintable(updater.lastError()));
        // The download reports the full package, 19000 bytes, as both received and total.
        QCOMPARE(lastReceived, qint64(m_newProgram.size()));
        QCOMPARE(lastTotal, qint64(m_newProgram.size()));
        const QStringList log = QString::fromUtf8(readAll(logFile)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Three dated lines: version available, downloading, installed.
        QCOMPARE(log.size(), 3);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d Version 9.1.0 available"))
                     .match(log.at(0)).hasMatch(), qPrintable(log.at(0)));
        QVERIFY(log.at(1).contains(QStringLiteral("Downloading")));
        QVERIFY(log.at(2).endsWith(QStringLiteral("Version 9.1.0 installed")));

        QCOMPARE(readAll(program), m_newProgram);
        QCOMPARE(QFileInfo(program).permissions(), permissions);
        // Nothing left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"ovrelshop"});
    }

    void defectsAreRefused_data()
    {
        QTest::addColumn<Defect>("defect");
        // Control-file faults, an older version and a missing key make the check itself say no.
        // Package faults pass the check and show only in DoUpdate.
        QTest::addColumn<bool>("announced");  // whether the check itself says yes
        QTest::newRow("control unsigned") << Defect::ControlUnsigned << false;
        QTest::newRow("control signed by another key") << Defect::ControlSignedByOtherKey << false;
        QTest::newRow("control altered after signing") << Defect::ControlAltered << false;
        QTest::newRow("program unsigned") << Defect::PackageUnsigned << true;
        QTest::newRow("program signed by another key") << Defect::PackageSignedByOtherKey << true;
        QTest::newRow("program digest differs") << Defect::PackageDigestDiffers << true;
        QTest::newRow("not newer") << Defect::NotNewer << false;
        QTest::newRow("no public key") << Defect::NoPublicKey << false;
    }

    void defectsAreRefused()
    {
        QFETCH(Defect, defect);
        QFETCH(bool, announced);
        testing::LoopbackHttpServer server;
        const KeyPair key;
        publish(server, key, defect, m_newProgram);
        QTemporaryDir dir;
        const QString program = installedProgram(dir);

        platform::Updater updater(server.url(ControlPath),
                                  defect == Defect::NoPublicKey ? QByteArray() : key.publicKey, program,
                                  QVersionNumber(1, 61, 4));
        QTemporaryDir logDir;
        const QString logFile = logDir.filePath(QStringLiteral("WUPDATE.LOG"));
        updater.setLogFile(logFile);
        QCOMPARE(updater.NewVersionAvailable(), announced);
        QVERIFY(!updater.DoUpdate());
        QVERIFY(!updater.lastError().isEmpty());
        // The log ends with "Failed: " followed by the same text that lastError returns.
        QVERIFY2(QString::fromUtf8(readAll(logFile)).contains(QStringLiteral("Failed: ") + updater.lastError()),
                 qPrintable(QString::fromUtf8(readAll(logFile))));
        QCOMPARE(readAll(program), QByteArray("old program"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"ovrelshop"});
        // Without a key the updater must not ask the server for anything.
        if (defect == Defect::NoPublicKey)
            QVERIFY(server.requestedPaths().isEmpty());
    }

    void wholeReleaseIsInstalled()
    {
        testing::LoopbackHttpServer server;
        const KeyPair key;
        publishRelease(server, key);
        QTemporaryDir dir;
        const QString program = installedRelease(dir);
        const auto moduleRights = QFileInfo(dir.filePath(NetModule)).permissions();

        // The installed release is 9.0, and 9.1.0 is served.
        platform::Updater updater(server.url(ControlPath), key.publicKey, program, QVersionNumber(9, 0));
        // Names the files in the program's folder that are replaced as modules along with the
        // program.
        updater.setModuleFiles({PdfModule, NetModule});
        QTemporaryDir logDir;
        const QString logFile = logDir.filePath(QStringLiteral("WUPDATE.LOG"));
        updater.setLogFile(logFile);
        qint64 lastReceived = -1;
        updater.setProgress([&](qint64 received, qint64) { lastReceived = received; });
        QVERIFY2(updater.DoUpdate(), qPrintable(updater.lastError()));

        // The PDF module is downloaded and put in place, but its bytes are unchanged.
        QCOMPARE(installedContents(dir), (QList<QByteArray>{m_newProgram, m_oldPdf, m_newNet}));
        QCOMPARE(QFileInfo(dir.filePath(NetModule)).permissions(), moduleRights);
        // The list is sorted by name, and no ".old" or downloaded copy is left.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{NetModule, PdfModule, QStringLiteral("ovrelshop")}));
        // Progress runs over the whole release.
        QCOMPARE(lastReceived, qint64(m_newProgram.size() + m_oldPdf.size() + m_newNet.size()));
        const QString log = QString::fromUtf8(readAll(logFile));
        // All three files are downloaded, the unchanged PDF module too.
        QCOMPARE(log.count(QStringLiteral("Downloading")), 3);
        QVERIFY2(log.contains(QStringLiteral("/updates/9.1.0/") + NetModule), qPrintable(log));
    }

    void releaseIsInstalledWholeOrNotAtAll_data()
    {
        QTest::addColumn<ReleaseDefect>("defect");
        QTest::addColumn<bool>("announced");
        QTest::newRow("module digest differs") << ReleaseDefect::ModuleDigestDiffers << true;
        QTest::newRow("module unsigned") << ReleaseDefect::ModuleUnsigned << true;
        QTest::newRow("module missing on the server") << ReleaseDefect::ModuleMissing << true;
        QTest::newRow("module left out of the release") << ReleaseDefect::ModuleLeftOut << true;
        // Only the "../" name is refused at the check. The other faults surface while downloading
        // or putting files in place.
        QTest::newRow("module named with a folder") << ReleaseDefect::ModuleNamedWithFolder << false;
        QTest::newRow("old module cannot be moved aside") << ReleaseDefect::OldModuleCannotMove << true;
    }

    void releaseIsInstalledWholeOrNotAtAll()
    {
        QFETCH(ReleaseDefect, defect);
        QFETCH(bool, announced);
        testing::LoopbackHttpServer server;
        const KeyPair key;
        publishRelease(server, key, defect);
        QTemporaryDir dir;
        const QString program = installedRelease(dir);
        if (defect == ReleaseDefect::OldModuleCannotMove) {
            // The last file to be put in place finds its way blocked, after
            // the program and the PDF module are in place.
            QVERIFY(QDir(dir.path()).mkpath(NetModule + QStringLiteral(".old/held")));
        }

        platform::Updater updater(server.url(ControlPath), key.publicKey, program, QVersionNumber(9, 0));
        updater.setModuleFiles({PdfModule, NetModule});
        QCOMPARE(updater.NewVersionAvailable(), announced);
        QVERIFY(!updater.DoUpdate());
        QVERIFY(!updater.lastError().isEmpty());
        // Every file holds its old bytes again, so a partial install is undone.
        QCOMPARE(installedContents(dir), (QList<QByteArray>{"old program", m_oldPdf, m_oldNet}));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{NetModule, PdfModule, QStringLiteral("ovrelshop")}));
    }

    /// The firm's command makes a key and a release that the update check
    /// installs as served, and never overwrites a key.
    void releaseSignedByTheFirmsCommandIsInstalled()
    {
        QTemporaryDir work;
        const QString keyFile = work.filePath(QStringLiteral("update.key"));
        int code = -1;
        // --new-update-key writes a secret key file and prints the public key as an
        // "UpdatePublicKey=" line in base64.
        const QString made = runSealTool({QStringLiteral("--new-update-key"), keyFile}, &code);
        QVERIFY2(code == 0, qPrintable(made));
        const QRegularExpressionMatch line =
            QRegularExpression(QStringLiteral("^UpdatePublicKey=(\\S+)$"), QRegularExpression::MultilineOption).match(made);
        QVERIFY2(line.hasMatch(), qPrintable(made));
        const QByteArray publicKey = QByteArray::fromBase64(line.captured(1).toLatin1());
        QCOMPARE(publicKey.size(), qsizetype(crypto_sign_PUBLICKEYBYTES));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(keyFile).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
        const QByteArray key = readAll(keyFile);
        // A second run on the same path must refuse, say "exists", fail, and leave the key file's
        // bytes untouched.
        QVERIFY(runSealTool({QStringLiteral("--new-update-key"), keyFile}, &code).contains(QStringLiteral("exists")));
        QVERIFY(code != 0);
        QCOMPARE(readAll(keyFile), key);

        const QString release = work.filePath(QStringLiteral("release"));
        const QStringList modules = programModuleFiles();
        QVERIFY(writeReleaseFolder(release, QStringList{QStringLiteral("ovrelshop")} + modules));
        // --sign-release takes the key file, the version and the release folder, and writes the
        // control file and signatures into that folder.
        const QString signedOut =
            runSealTool({QStringLiteral("--sign-release"), keyFile, QStringLiteral("9.1.0"), release}, &code);
        QVERIFY2(code == 0, qPrintable(signedOut));
        // The signing run repeats the same public key that the key run printed.
        QVERIFY(signedOut.contains(QStringLiteral("UpdatePublicKey=") + QString::fromLatin1(publicKey.toBase64())));

        // The folder goes to the update address as it is.
        testing::LoopbackHttpServer server;
        const QStringList served = QDir(release).entryList(QDir::Files);
        for (const QString &name : served)
            server.setBody(QStringLiteral("/updates/") + name, readAll(QDir(release).filePath(name)));
        // With n modules there are n + 1 release files and one control file, each with a
        // signature: 2 * (n + 2) files.
        QCOMPARE(served.size(), 2 * (modules.size() + 2));  // each file, the control file, a signature each
        QTemporaryDir dir;
        const QString program = installedProgram(dir);
        // The control file the tool wrote is served as "update.ini". The updater finds every other
        // file relative to it.
        platform::Updater updater(server.url(QStringLiteral("/updates/update.ini")), publicKey, program,
                                  QVersionNumber(9, 0));
        updater.setModuleFiles(modules);
        QVERIFY2(updater.DoUpdate(), qPrintable(updater.lastError()));
        QCOMPARE(updater.announcedVersion(), QVersionNumber(9, 1, 0));
        // Every module listed is replaced, not only those that changed.
        for (const QString &name : QStringList{QStringLiteral("ovrelshop")} + modules)
            QCOMPARE(readAll(dir.filePath(name)), "new " + name.toUtf8() + "\n");
    }

    void firmsCommandRefusesWhatItCannotSign_data()
    {
        QTest::addColumn<QString>("version");
        // An empty name removes nothing from the list, so the whole release is written.
        QTest::addColumn<QString>("leftOut");  // a file of the release not in the folder
        QTest::addColumn<bool>("keyDamaged");
        const QString v = QStringLiteral("9.1.0");
        QTest::newRow("a module left out") << v << programModuleFiles().constLast() << false;
        QTest::newRow("the program left out") << v << QStringLiteral("ovrelshop") << false;
        QTest::newRow("not a version") << QStringLiteral("9.1.x") << QString() << false;
        QTest::newRow("not a key") << v << QString() << true;
    }

    void firmsCommandRefusesWhatItCannotSign()
    {
        QFETCH(QString, version);
        QFETCH(QString, leftOut);
        QFETCH(bool, keyDamaged);
        QTemporaryDir work;
        const QString keyFile = work.filePath(QStringLiteral("update.key"));
        int code = -1;
        runSealTool({QStringLiteral("--new-update-key"), keyFile}, &code);
        QCOMPARE(code, 0);
        if (keyDamaged) {
            QFile f(keyFile);
            // The key file is overwritten with text that cannot be a key.
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("not a key\n");
        }
        const QString release = work.filePath(QStringLiteral("release"));
        QStringList names = QStringList{QStringLiteral("ovrelshop")} + programModuleFiles();
        names.removeAll(leftOut);
        QVERIFY(writeReleaseFolder(release, names));
        const QString out = runSealTool({QStringLiteral("--sign-release"), keyFile, version, release}, &code);
        QVERIFY2(code != 0, qPrintable(out));
        // Nothing is signed: no control file, no signature.
        QCOMPARE(QDir(release).entryList(QDir::Files).size(), names.size());
    }

    void unreachableHostAnswersNo()
    {
        // Listening on port 0 gets a free port, and closing the probe at the end of the block
        // leaves nothing listening there, so connections are refused.
        quint16 port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        const KeyPair key;
        QElapsedTimer clock;
        clock.start();
        platform::Updater updater(QUrl(QStringLiteral("http://127.0.0.1:%1/updates/ovrelshop.INF").arg(port)),
                                  key.publicKey, QStringLiteral("/nonexistent/ovrelshop"),
                                  QVersionNumber(1));
        QVERIFY(!updater.NewVersionAvailable());
        QVERIFY(!updater.DoUpdate());
        // Both calls must fail well within ten seconds, not hang.
        QVERIFY(clock.elapsed() < 10000);
    }

    void silentServerTimesOut()
    {
        testing::LoopbackHttpServer server;
        // A silent server accepts connections but never answers, so only the 300 ms timeout ends
        // the check.
        server.setSilent(true);
        const KeyPair key;
        platform::Updater updater(server.url(ControlPath), key.publicKey,
                                  QStringLiteral("/nonexistent/ovrelshop"), QVersionNumber(1));
        updater.setTimeout(300);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!updater.NewVersionAvailable());
        QVERIFY(clock.elapsed() < 5000);
    }
};

QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
