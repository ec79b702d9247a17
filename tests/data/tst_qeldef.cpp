/*
 * Unit tests for the QelDef helpers: a floor-style modulo, Vigenère decryption of text with a
 * capital-letter key, and reading a file's size. Each data-driven slot pairs a _data table with a
 * test that fetches one row at a time. The Vigenère rows run through both the in-place
 * VigenereDecrypt and the copying DecryptPassword, so the two must agree.
 */
#include "data/QelDef.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

/// The shared routines: modulo, Vigenère unscrambling, file sizes.
class TestQelDef : public QObject
{
    Q_OBJECT

private slots:
    // Each row pins the floor convention, where the result takes the sign of b. For example, -27
    // has a truncated remainder of -1, and -1 + 26 gives 25. The int limits cover the extremes:
    // int min is -2147483648, whose truncated remainder by 26 is -24, hence the expected 2; int
    // max leaves 23.
    void floorMod_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("-1") << -1 << 26 << 25;
        QTest::newRow("-26") << -26 << 26 << 0;
        QTest::newRow("27") << 27 << 26 << 1;
        QTest::newRow("-27") << -27 << 26 << 25;
        QTest::newRow("zero") << 0 << 26 << 0;
        QTest::newRow("-52") << -52 << 26 << 0;
        QTest::newRow("int min") << std::numeric_limits<int>::min() << 26 << 2;
        QTest::newRow("int max") << std::numeric_limits<int>::max() << 26 << 23;
    }

    void floorMod()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, expected);
        QCOMPARE(QelDef::FloorMod(a, b), expected);
    }

    // A zero divisor must surface as std::domain_error, not as an integer division by zero.
    void floorModByZeroThrows()
    {
        QVERIFY_THROWS_EXCEPTION(std::domain_error, QelDef::FloorMod(5, 0));
    }

    // Key letter A shifts by 0 and B back by 1, wrapping within each letter case, so B turns A
    // into Z and a into z. Every character of the text moves the key on by one, letter or not. In
    // "1c" with key BC the digit takes B and c goes back two to a, and é is kept as it is but
    // still uses a key letter.
    void vigenere_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("hello world") << "Ifmmp, Xpsme!" << "B" << "Hello, World!";
        QTest::newRow("empty text") << "" << "KEY" << "";
        QTest::newRow("wraps below A") << "AaZz" << "B" << "ZzYy";
        QTest::newRow("key A changes nothing") << "Secret 123" << "A" << "Secret 123";
        // The comma uses up the key's B, so "b" is shifted by C and "c" by B.
        QTest::newRow("punctuation uses key letters") << "ab,bc" << "BC" << "zz,zb";
        QTest::newRow("digits use key letters") << "1c" << "BC" << "1a";
        QTest::newRow("non-ascii letters pass") << "\u00E9b" << "BB" << "\u00E9a";
    }

    void vigenere()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QString t = text;
        QelDef::VigenereDecrypt(t, key);
        QCOMPARE(t, expected);
        QCOMPARE(QelDef::DecryptPassword(text, key), expected);
    }

    // Each row is a key that must be rejected: a small letter, a digit, an accented capital, or no
    // letters at all.
    void badKeyThrowsAndLeavesText_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("small letter") << "ABc";
        QTest::newRow("digit") << "A1";
        QTest::newRow("accented capital") << "\u00C9";
        QTest::newRow("empty") << "";
    }

    // The text is checked after the throw, so the key must be rejected before any character is
    // shifted. The message is compared as UTF-8 because it holds è.
    void badKeyThrowsAndLeavesText()
    {
        QFETCH(QString, key);
        QString text = QStringLiteral("Ifmmp");
        try {
            QelDef::VigenereDecrypt(text, key);
            QFAIL("no exception");
        } catch (const QelDef::InvalidVigenereKey &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Invalid character in Vigen\u00E8re key."));
        }
        QCOMPARE(text, QStringLiteral("Ifmmp"));
    }

    // DecryptPassword takes the stored text as const and returns the plain text, so the cipher
    // text kept by the caller stays as it was.
    void decryptPasswordLeavesStoredText()
    {
        const QString stored = QStringLiteral("Ifmmp");
        QCOMPARE(QelDef::DecryptPassword(stored, QStringLiteral("B")), QStringLiteral("Hello"));
        QCOMPARE(stored, QStringLiteral("Ifmmp"));
    }

    void sizeOfFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QCOMPARE(QelDef::GetSizeOfFile(dir.filePath("missing")), qint64(-1));
        QCOMPARE(QelDef::GetSizeOfFile(QString()), qint64(-1));

        QFile small(dir.filePath("small"));
        QVERIFY(small.open(QIODevice::WriteOnly));
        small.write("12345");
        small.close();
        QCOMPARE(QelDef::GetSizeOfFile(small.fileName()), qint64(5));

        // Larger than 32 bits: a sparse file takes no room on disk.
        QFile big(dir.filePath("big"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        if (!big.resize(qint64(5) * 1024 * 1024 * 1024))
            QSKIP("the file system does not allow a 5 GiB file");
        big.close();
        QCOMPARE(QelDef::GetSizeOfFile(big.fileName()), qint64(5368709120));

        // A file whose folder cannot be searched has no readable attributes.
        QVERIFY(QDir(dir.path()).mkdir("locked"));
        QFile inner(dir.filePath("locked/inner"));
        QVERIFY(inner.open(QIODevice::WriteOnly));
        inner.close();
        // Clearing every permission removes search rights on the folder. A process running as root
        // can still see the file, so the -1 check runs only when exists() shows it is hidden.
        QFile::setPermissions(dir.filePath("locked"), QFileDevice::Permissions());
        const bool rootCanSee = QFileInfo::exists(inner.fileName());
        if (!rootCanSee)
            QCOMPARE(QelDef::GetSizeOfFile(inner.fileName()), qint64(-1));
        // Restores owner rights so the temporary directory can remove the folder and its file on
        // cleanup.
        QFile::setPermissions(dir.filePath("locked"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

// Runs the slots under a core application, with no GUI.
QTEST_GUILESS_MAIN(TestQelDef)
#include "tst_qeldef.moc"
