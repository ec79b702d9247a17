/*
 * Data-driven Qt tests pin down the small conversions the data layer shares: wall-clock times to
 * and from Unix seconds, comma-separated region id lists, server-made compact UUIDs, salted MD5
 * password strings, one-letter status codes to texts, and euro money and price texts with their
 * workbook number formats. Each check pairs a *_data slot that fills a QTest table with the slot
 * of the same name, which QTest runs once per row after QFETCH reads the columns. Only
 * compactUuidFromTheServer needs a database; the rest work on plain values.
 */
#include "data/CompactUuid.h"
#include "data/LocalTime.h"
#include "data/Money.h"
#include "data/RegionIdList.h"
#include "data/SaltedPassword.h"
#include "data/StatusTexts.h"
#include "support/TestDatabase.h"

#include <QRegularExpression>
#include <QtTest>

// Registers QList<int> with the meta-type system so it can be the ids column of
// regionIdLists_data.
Q_DECLARE_METATYPE(QList<int>)

/// The small helpers every screen leans on: time stamps, region lists,
/// compact UUIDs, salted passwords, status texts and the money format.
class TestSharedHelpers : public QObject
{
    Q_OBJECT

private slots:
    // The Brussels winter and New York rows give the same wall time and the same expected seconds,
    // so the zone never enters the result; with the UTC row pinning the epoch wall time to 0,
    // localUnixTime reads the wall date and time as if they were UTC.
    void localUnixTimeIgnoresTheZone_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<QDateTime>("wall");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("brussels winter") << QByteArray("Europe/Brussels")
            << QDateTime(QDate(2026, 1, 15), QTime(10, 0)) << qint64(1768471200);
        QTest::newRow("brussels summer") << QByteArray("Europe/Brussels")
            << QDateTime(QDate(2026, 7, 1), QTime(0, 0, 5)) << qint64(1782864005);
        QTest::newRow("new york") << QByteArray("America/New_York")
            << QDateTime(QDate(2026, 1, 15), QTime(10, 0)) << qint64(1768471200);
        QTest::newRow("epoch") << QByteArray("UTC")
            << QDateTime(QDate(1970, 1, 1), QTime(0, 0)) << qint64(0);
    }

    void localUnixTimeIgnoresTheZone()
    {
        QFETCH(QByteArray, tz);
        QFETCH(QDateTime, wall);
        QFETCH(qint64, expected);
        // TZ is saved, replaced and restored around the check; tzset makes the C library reread
        // it, so the local QDateTime below is read in the row's zone.
        const QByteArray old = qgetenv("TZ");
        qputenv("TZ", tz);
        tzset();
        // Built as Qt::LocalTime on purpose: any conversion that used the zone would give a
        // different number for each row.
        const QDateTime local(wall.date(), wall.time(), Qt::LocalTime);
        QCOMPARE(data::localUnixTime(local), expected);
        // The reverse conversion must give back exactly the row's wall time and date, not the same
        // instant moved into the current zone.
        QCOMPARE(data::fromLocalUnixTime(expected).time(), wall.time());
        QCOMPARE(data::fromLocalUnixTime(expected).date(), wall.date());
        // Restoring TZ and calling tzset again keeps later rows and tests from running in this
        // row's zone.
        qputenv("TZ", old);
        tzset();
    }

    // Accepted text is whole non-negative numbers separated by commas, with blanks around them
    // allowed; "0" and empty text both mean no regions, while a letter, a dangling comma, a minus
    // sign, SQL-like text or a number too large for int give no value at all.
    void regionIdLists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("zero is empty") << "0" << true << QList<int>{};
        QTest::newRow("empty text") << "" << true << QList<int>{};
        QTest::newRow("one") << "5" << true << QList<int>{5};
        QTest::newRow("several") << "1,5,7" << true << QList<int>{1, 5, 7};
        QTest::newRow("blanks tolerated") << " 3, 7 " << true << QList<int>{3, 7};
        QTest::newRow("letter") << "3,x" << false << QList<int>{};
        QTest::newRow("trailing comma") << "5," << false << QList<int>{};
        QTest::newRow("injection") << "3) OR (1=1" << false << QList<int>{};
        QTest::newRow("negative") << "-1" << false << QList<int>{};
        QTest::newRow("overflow") << "99999999999" << false << QList<int>{};
    }

    void regionIdLists()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QList<int>, ids);
        // parse returns an optional: empty for rejected text, otherwise a list that may itself be
        // empty.
        const auto parsed = data::RegionIdList::parse(text);
        QCOMPARE(parsed.has_value(), valid);
        if (valid) {
            QCOMPARE(*parsed, ids);
            // Formatting and parsing again must give back the same list; for the empty list this
            // passes through the text "0".
            QCOMPARE(data::RegionIdList::parse(data::RegionIdList::format(ids)), parsed);
        }
    }

    void regionIdListMembershipIsByWholeNumber()
    {
        // Membership is by whole id, so 3 is not found in "13" even though the digit appears in
        // the text.
        QVERIFY(!data::RegionIdList::contains(QStringLiteral("13"), 3));
        QVERIFY(data::RegionIdList::contains(QStringLiteral("3,13"), 3));
        // The empty list is written as "0", the same text parse reads back as no regions.
        QCOMPARE(data::RegionIdList::format({}), QStringLiteral("0"));
    }

    // Two UUIDs taken from the server must each be 32 lower-case hex digits and differ from each
    // other.
    void compactUuidFromTheServer()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        const QString a = data::newCompactUuid(tdb.db());
        const QString b = data::newCompactUuid(tdb.db());
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(a).hasMatch());
        QVERIFY(a != b);
    }

    // A stored value has the form digest:salt with a lower-case hex digest; matches must accept a
    // password only against such a value made from that exact password and salt.
    void saltedPasswords_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("matches");
        // md5("secret1" + "abcdef0123456789")
        QTest::newRow("known digest") << "4aa37f0a7131d47e172438ce449d3fd1:abcdef0123456789"
                                      << "secret1" << true;
        // The bare digest, with no colon and no salt, is refused even though it is the correct
        // hash of the password with an empty salt.
        QTest::newRow("no colon never matches") << QString(data::SaltedPassword::digest(QStringLiteral("pw"), QString()))
                                                << "pw" << false;
        // An empty stored value refuses even the empty password.
        QTest::newRow("empty stored") << "" << "" << false;
        QTest::newRow("round trip") << data::SaltedPassword::make(QStringLiteral("secret1"), QStringLiteral("0011223344556677"))
                                    << "secret1" << true;
        // The digest text is compared case-sensitively, so the upper-case hex of a correct digest
        // fails.
        QTest::newRow("upper-case digest never matches") << "4AA37F0A7131D47E172438CE449D3FD1:abcdef0123456789"
                                                         << "secret1" << false;
        // make and matches agree with a salt of 32 characters; with 33 the round trip no longer
        // matches, as the next row pins.
        QTest::newRow("salt of 32 characters") << data::SaltedPassword::make(QStringLiteral("secret1"), QString(32, QLatin1Char('s')))
                                               << "secret1" << true;
        QTest::newRow("only 32 characters of salt count") << data::SaltedPassword::make(QStringLiteral("secret1"), QString(33, QLatin1Char('s')))
                                                          << "secret1" << false;
        // Passwords are compared by exact characters: a value made for Secret1 refuses secret1.
        QTest::newRow("case of password matters") << data::SaltedPassword::make(QStringLiteral("Secret1"), QStringLiteral("0011223344556677"))
                                                  << "secret1" << false;
    }

    void saltedPasswords()
    {
        QFETCH(QString, stored);
        QFETCH(QString, password);
        QFETCH(bool, matches);
        QCOMPARE(data::SaltedPassword::matches(stored, password), matches);
    }

    void passwordDigestIsOverUtf8()
    {
        // md5 of the UTF-8 bytes of "wachtwoordé" + "salt", computed independently.
        const QByteArray bytes = QByteArray("wachtw\xc3\xa9\xc3\xa9rdsalt");
        const QString expected = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
        // digest must equal the hash computed above from raw UTF-8 bytes of password then salt,
        // and matches must accept it written as digest:salt.
        QCOMPARE(data::SaltedPassword::digest(QString::fromUtf8("wachtwéérd"), QStringLiteral("salt")), expected);
        QVERIFY(data::SaltedPassword::matches(expected + QStringLiteral(":salt"), QString::fromUtf8("wachtwéérd")));
        // The same text as Latin-1 bytes would give another digest.
        QVERIFY(expected != QString::fromLatin1(QCryptographicHash::hash(
                    QString::fromUtf8("wachtwéérdsalt").toLatin1(), QCryptographicHash::Md5).toHex()));
    }

    void freshSaltsAreRandomHex()
    {
        // Without a salt argument make draws its own: the result is 32 hex digits of digest, a
        // colon and 16 hex digits of salt, and two calls for the same password differ only through
        // their salts.
        const QString a = data::SaltedPassword::make(QStringLiteral("secret1"));
        const QString b = data::SaltedPassword::make(QStringLiteral("secret1"));
        const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}:[0-9a-f]{16}$"));
        QVERIFY(form.match(a).hasMatch());
        QVERIFY(form.match(b).hasMatch());
        QVERIFY(a != b);
    }

    // Letters are case-sensitive (order s and S give different texts), and some letters map to an
    // empty string, as order N, request T and request r show.
    void statusTexts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("text");
        QTest::newRow("order X") << "order" << "X" << "Canceled";
        QTest::newRow("order s") << "order" << "s" << "shipped, emailing";
        QTest::newRow("order S") << "order" << "S" << "Shipped";
        QTest::newRow("order N") << "order" << "N" << "";
        QTest::newRow("order e") << "order" << "e" << "External order, Pending";
        QTest::newRow("line X") << "line" << "X" << "Cancelled";
        QTest::newRow("line F") << "line" << "F" << "External Data, Pendiing";
        QTest::newRow("line e") << "line" << "e" << "External data, Pending.";
        QTest::newRow("line G") << "line" << "G" << "Digital item, Pending";
        QTest::newRow("history S") << "history" << "S" << "Shipped";
        QTest::newRow("request H") << "request" << "H" << "On Hold, more info requested";
        QTest::newRow("request T") << "request" << "T" << "";
        QTest::newRow("request P") << "request" << "P" << "Product Activated";
        QTest::newRow("request lower r") << "request" << "r" << "";
    }

    void statusTexts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, letter);
        QFETCH(QString, text);
        using namespace data::StatusTexts;
        // Any kind other than order, line or history falls through to request.
        const QString got = kind == QLatin1String("order") ? order(letter)
            : kind == QLatin1String("line")                ? line(letter)
            : kind == QLatin1String("history")             ? history(letter)
                                                           : request(letter);
        QCOMPARE(got, text);
    }

    /// One shape of money on every screen, printout and workbook.
    void moneyText_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        const QLocale c = QLocale::c();  // leaves out thousands separators by itself
        const QLocale de(QLocale::German, QLocale::Germany);
        // Even with the C locale the thousands rows show commas, so moneyText groups digits
        // itself; the German row swaps both separators. The minus sign goes after the euro sign
        // and space.
        QTest::newRow("small") << c << QVariant(0.73) << 2 << QStringLiteral("\u20AC 0.73");
        QTest::newRow("thousands") << c << QVariant(1234.5) << 2 << QStringLiteral("\u20AC 1,234.50");
        QTest::newRow("negative") << c << QVariant(-1234.5) << 2 << QStringLiteral("\u20AC -1,234.50");
        // Values are rounded to the given decimals: 0.005 becomes 0.01, and -0.001 becomes 0.00
        // with no minus sign left on a zero amount.
        QTest::newRow("rounds") << c << QVariant(0.005) << 2 << QStringLiteral("\u20AC 0.01");
        QTest::newRow("no minus zero") << c << QVariant(-0.001) << 2 << QStringLiteral("\u20AC 0.00");
        QTest::newRow("German separators") << de << QVariant(1234567.891) << 2 << QStringLiteral("\u20AC 1.234.567,89");
        QTest::newRow("four decimals") << c << QVariant(1.25) << 4 << QStringLiteral("\u20AC 1.2500");
        // Text holding a number is converted; a null double and an empty string both give an empty
        // result rather than a zero amount.
        QTest::newRow("text number") << c << QVariant(QStringLiteral("51.05")) << 2 << QStringLiteral("\u20AC 51.05");
        QTest::newRow("null") << c << QVariant(QMetaType(QMetaType::Double)) << 2 << QString();
        QTest::newRow("empty") << c << QVariant(QString()) << 2 << QString();
    }

    void moneyText()
    {
        QFETCH(QLocale, locale);
        QFETCH(QVariant, value);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QCOMPARE(data::moneyText(value, decimals, locale), expected);
        // The workbook format mirrors the text: a positive section and, after the semicolon, a
        // negative one with the minus placed after the euro sign.
        QCOMPARE(data::moneyNumberFormat(2), QStringLiteral("\"\u20AC \"#,##0.00;\"\u20AC -\"#,##0.00"));
    }

    /// A price where it is edited: two decimals, more only where the value
    /// holds them, never beyond the currency's four.
    void priceText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << QVariant(2.0) << QStringLiteral("\u20AC 2.00");
        QTest::newRow("two decimals") << QVariant(0.73) << QStringLiteral("\u20AC 0.73");
        QTest::newRow("one decimal, thousands") << QVariant(1234.5) << QStringLiteral("\u20AC 1,234.50");
        QTest::newRow("three decimals") << QVariant(1.635) << QStringLiteral("\u20AC 1.635");
        QTest::newRow("four decimals") << QVariant(1.6325) << QStringLiteral("\u20AC 1.6325");
        // Decimals past two are kept only when nonzero after rounding at four: 1.63004 becomes
        // 1.6300 and prints as 1.63, and 0.1 + 0.2, a hair above 0.3 in binary, prints as 0.30.
        QTest::newRow("beyond four rounds") << QVariant(1.63004) << QStringLiteral("\u20AC 1.63");
        QTest::newRow("binary noise") << QVariant(0.1 + 0.2) << QStringLiteral("\u20AC 0.30");
        QTest::newRow("negative") << QVariant(-0.0125) << QStringLiteral("\u20AC -0.0125");
        // A value stored as text gets the same trimming as a double, so 1.6300 prints with two
        // decimals.
        QTest::newRow("stored as text") << QVariant(QStringLiteral("1.6300")) << QStringLiteral("\u20AC 1.63");
        QTest::newRow("null") << QVariant(QMetaType(QMetaType::Double)) << QString();
    }

    void priceText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        // priceText takes no decimals argument; the US English locale gives comma grouping and a
        // decimal point.
        QCOMPARE(data::priceText(value, QLocale(QLocale::English, QLocale::UnitedStates)), expected);
        // #,##0.00## means two required and two optional decimals, the same range priceText
        // prints.
        QCOMPARE(data::priceNumberFormat(), QStringLiteral("\"\u20AC \"#,##0.00##;\"\u20AC -\"#,##0.00##"));
    }
};

// Runs the slots without a GUI application; the moc include is needed because the Q_OBJECT class
// is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestSharedHelpers)
#include "tst_sharedhelpers.moc"
