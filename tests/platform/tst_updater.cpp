#include "platform/Updater.h"
#include "support/LoopbackHttpServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sodium.h>

namespace {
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
        return sig.toBase64() + "\n";
    }
};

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
const QString PackagePath = QStringLiteral("/updates/ovrelshop-9.1.0");
} // namespace

Q_DECLARE_METATYPE(Defect)

/// The update check installs only what the edition's key signed, and a
/// failing check never stops the program.
class TestUpdater : public QObject
{
    Q_OBJECT

    QByteArray m_newProgram = QByteArray("#!/bin/sh\necho new\n").repeated(1000);

    /// Publishes a release on the server, with the given defect.
    void publish(testing::LoopbackHttpServer &server, const KeyPair &key, Defect defect,
                 const QByteArray &program)
    {
        const KeyPair stranger;
        const QByteArray digest = defect == Defect::PackageDigestDiffers
            ? QCryptographicHash::hash("something else", QCryptographicHash::Sha256)
            : QCryptographicHash::hash(program, QCryptographicHash::Sha256);
        const QByteArray version = defect == Defect::NotNewer ? "1.0.0" : "9.1.0";
        const QByteArray control = "; release\n[update]\nversion=" + version
            + "\nfile=ovrelshop-9.1.0\nsha256=" + digest.toHex() + "\n";
        server.setBody(ControlPath, defect == Defect::ControlAltered ? control + "file=evil\n" : control);
        if (defect != Defect::ControlUnsigned)
            server.setBody(ControlPath + ".sig",
                           (defect == Defect::ControlSignedByOtherKey ? stranger : key).sign(control));
        server.setBody(PackagePath, program);
        if (defect != Defect::PackageUnsigned)
            server.setBody(PackagePath + ".sig",
                           (defect == Defect::PackageSignedByOtherKey ? stranger : key).sign(program));
    }

    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static QString installedProgram(const QTemporaryDir &dir)
    {
        const QString path = dir.filePath(QStringLiteral("ovrelshop"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write("old program");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                         | QFile::ExeGroup);
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(sodium_init() >= 0); }

    void signedNewerVersionIsInstalled()
    {
        testing::LoopbackHttpServer server;
        const KeyPair key;
        publish(server, key, Defect::None, m_newProgram);
        QTemporaryDir dir;
        const QString program = installedProgram(dir);
        const auto permissions = QFileInfo(program).permissions();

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
        QCOMPARE(lastReceived, -1);  // the check itself shows no progress
        QVERIFY2(updater.DoUpdate(), qPrintable(updater.lastError()));
        QCOMPARE(lastReceived, qint64(m_newProgram.size()));
        QCOMPARE(lastTotal, qint64(m_newProgram.size()));
        const QStringList log = QString::fromUtf8(readAll(logFile)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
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
        QVERIFY2(QString::fromUtf8(readAll(logFile)).contains(QStringLiteral("Failed: ") + updater.lastError()),
                 qPrintable(QString::fromUtf8(readAll(logFile))));
        QCOMPARE(readAll(program), QByteArray("old program"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"ovrelshop"});
        if (defect == Defect::NoPublicKey)
            QVERIFY(server.requestedPaths().isEmpty());
    }

    void unreachableHostAnswersNo()
    {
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
        QVERIFY(clock.elapsed() < 10000);
    }

    void silentServerTimesOut()
    {
        testing::LoopbackHttpServer server;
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
