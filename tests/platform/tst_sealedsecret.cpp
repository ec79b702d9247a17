/*
 * Checks that a secret sealed with one key file comes back unchanged only under that same key, and
 * that damaged texts, broken key files and missing key files are refused. Each test points the key
 * path at its own file in one temporary folder, through the OVREL_KEY_FILE environment variable.
 * That folder lives as long as the test object, so keys made by earlier slots stay on disk. The
 * last test runs the command-line sealer, which inherits the variable, and unseals its output
 * here.
 */
#include "platform/SealedSecret.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace platform;

/// Sealed secrets: what one user's key seals only that key opens.
class TestSealedSecret : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Tests that use the same name share a key. The variable is process-wide, so every later seal,
    // unseal and child process sees it.
    void useKey(const QString &name) { qputenv("OVREL_KEY_FILE", m_dir.filePath(name).toLocal8Bit()); }

private slots:
    void roundTripCreatesPrivateKey()
    {
        // The subfolder does not exist yet, so the first seal must create it together with the
        // key.
        useKey(QStringLiteral("sub/first.key"));
        // Non-ASCII bytes and the separators ':' and '=' check that the secret passes through byte
        // for byte.
        const QByteArray secret("pa\xC3\xA9ss:word=18chars!");
        const QString sealed = SealedSecret::seal(secret);
        QVERIFY(sealed.startsWith(QStringLiteral("sealed:")));
        QVERIFY(!sealed.contains(QString::fromUtf8(secret)));
        QCOMPARE(SealedSecret::unseal(sealed), std::optional<QByteArray>(secret));
        // A fresh nonce each time: equal secrets do not give equal texts.
        QVERIFY(SealedSecret::seal(secret) != sealed);

        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(SealedSecret::keyFilePath()).constData(), &st), 0);
        // The key file may be read and written by its owner only, and it holds 32 raw bytes.
        QCOMPARE(int(st.st_mode & 0777), 0600);
        QCOMPARE(st.st_size, off_t(32));
    }

    void emptySecretRoundTrips()
    {
        useKey(QStringLiteral("first.key"));
        QCOMPARE(SealedSecret::unseal(SealedSecret::seal(QByteArray())), std::optional<QByteArray>(QByteArray()));
    }

    void anotherKeyCannotUnseal()
    {
        useKey(QStringLiteral("alice.key"));
        const QString sealed = SealedSecret::seal("secret");
        QVERIFY(!sealed.isEmpty());
        useKey(QStringLiteral("bob.key"));
        // Bob gets a key of his own, so the refusal below comes from a wrong key, not from a
        // missing one.
        QVERIFY(SealedSecret::ensureKey());
        QCOMPARE(SealedSecret::unseal(sealed), std::nullopt);
        useKey(QStringLiteral("alice.key"));
        QCOMPARE(SealedSecret::unseal(sealed), std::optional<QByteArray>("secret"));
    }

    void unsealRefusesDamagedTexts_data()
    {
        QTest::addColumn<QString>("text");
        // The text is sealed under the same key name that the test function uses, so only the
        // damage can make unseal fail.
        useKey(QStringLiteral("damage.key"));
        const QString good = SealedSecret::seal("secret");
        QString flipped = good;
        // The character five from the end lies inside the encoded payload. Swapping A and B
        // changes it whatever it was.
        const qsizetype at = flipped.size() - 5;
        flipped[at] = flipped[at] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        QTest::newRow("clear text") << "secret";
        QTest::newRow("altered") << flipped;
        // Twenty characters keep the prefix but cut off most of the payload.
        QTest::newRow("truncated") << good.left(20);
        QTest::newRow("prefix only") << "sealed:";
        QTest::newRow("not base64") << "sealed:***";
    }

    void unsealRefusesDamagedTexts()
    {
        QFETCH(QString, text);
        useKey(QStringLiteral("damage.key"));
        QCOMPARE(SealedSecret::unseal(text), std::nullopt);
    }

    void noKeyFileUnsealsNothingAndCreatesNone()
    {
        useKey(QStringLiteral("carol.key"));
        const QString sealed = SealedSecret::seal("x");
        useKey(QStringLiteral("absent.key"));
        // Unsealing never creates a key. With no key on disk it just returns nothing.
        QCOMPARE(SealedSecret::unseal(sealed), std::nullopt);
        QVERIFY(!QFile::exists(m_dir.filePath("absent.key")));
    }

    void brokenKeyFileIsReported()
    {
        QFile broken(m_dir.filePath("broken.key"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // Five bytes instead of 32 make the key unusable.
        broken.write("short");
        broken.close();
        useKey(QStringLiteral("broken.key"));
        QString error;
        QVERIFY(SealedSecret::seal("x", &error).isEmpty());
        // Sealing then gives an empty text and an error that names the key file.
        QVERIFY2(error.contains(broken.fileName()), qPrintable(error));
    }

    void toolSealsStandardInput()
    {
        useKey(QStringLiteral("tool.key"));
        QProcess tool;
        tool.start(QStringLiteral(OVREL_BINARY_DIR "/src/ovrelshop-seal"), {});
        QVERIFY(tool.waitForStarted());
        // The trailing newline of the input is not part of the sealed secret, as the comparison
        // below shows.
        tool.write("db password\n");
        tool.closeWriteChannel();
        QVERIFY(tool.waitForFinished());
        QCOMPARE(tool.exitCode(), 0);
        const QString sealed = QString::fromLatin1(tool.readAllStandardOutput()).trimmed();
        QCOMPARE(SealedSecret::unseal(sealed), std::optional<QByteArray>("db password"));
    }
};

QTEST_GUILESS_MAIN(TestSealedSecret)
#include "tst_sealedsecret.moc"
