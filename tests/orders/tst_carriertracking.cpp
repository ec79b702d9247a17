/*
 * Tests carrierTracking, which reads an order's last history status and comment and returns
 * whether a carrier line is shown, the line itself and a tracking link built from configured base
 * addresses and the postal code. Only the status S shows anything; the carrier word is matched in
 * any letter case inside the comment, and the number is read after the tracking-number marker.
 */
#include "orders/CarrierTracking.h"

#include <QtTest>

using namespace orders;

/// Carrier line and tracking link read from the last history row of an order.
class TestCarrierTracking : public QObject
{
    Q_OBJECT

private slots:
    // The rows show that the number starts four characters after number(s): " :  " and " -> " are
    // skipped whole, while the single-blank " : 0521" loses its 0 and yields 521.
    void carriers_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("link");

        // The postal code 9000 B appears as 9000%20B in the link.
        QTest::newRow("bpost with postal code")
            << "S" << "Shipped with bpost\rTracking number(s) :  323299901234567\r" << true << "Shipped via bpost"
            << "https://track.example/btr/web/#/search?lang=en&itemCode=323299901234567&postalCode=9000%20B";
        QTest::newRow("taxipost is bpost")
            << "S" << "taxipost tracking number(s) -> 77" << true << "Shipped via bpost"
            << "https://track.example/btr/web/#/search?lang=en&itemCode=77&postalCode=9000%20B";
        // A comment naming two carriers gives the line of the one checked first, and without a
        // marker there is no link.
        QTest::newRow("bpost before DPD") << "S" << "BPOST or DPD" << true << "Shipped via bpost" << "";
        QTest::newRow("DPD") << "S" << "dpd Tracking Number(s) :  05212345678901" << true << "Shipped via DPD"
                             << "https://dpd.example//be//mydpd//my-parcels//search?lang=en&parcelNumber=05212345678901";
        // Numbers separated by a slash are joined with & in the link.
        QTest::newRow("UPS with two numbers")
            << "S" << "UPS TRACKING NUMBER(S) :  1Z111/1Z222" << true << "Shipped via UPS"
            << "https://ups.example/WebTracking?loc=en_BE&Requester=NES&tracknum=1Z111&1Z222";
        // An & inside a number is encoded as %26, so it stays apart from the separating &.
        QTest::newRow("an ampersand in the number stays part of it")
            << "S" << "UPS TRACKING NUMBER(S) :  1Z1&X/2" << true << "Shipped via UPS"
            << "https://ups.example/WebTracking?loc=en_BE&Requester=NES&tracknum=1Z1%26X&2";
        // The carrier word is also found inside a longer word.
        QTest::newRow("GROUPS reads as UPS") << "S" << "Sent in GROUPS tracking number(s)    99" << true
                                             << "Shipped via UPS"
                                             << "https://ups.example/WebTracking?loc=en_BE&Requester=NES&tracknum=99";
        // An unrecognised carrier gives a line ending in "unknown " with a trailing blank, and no
        // link even when a number follows.
        QTest::newRow("no carrier word") << "S" << "Fedex tracking number(s)    12" << true << "Shipped via unknown "
                                         << "";
        QTest::newRow("no marker") << "S" << "Sent by DPD" << true << "Shipped via DPD" << "";
        // Trailing line ends and blanks are cut from the number.
        QTest::newRow("trailing CR, LF and blanks")
            << "S" << "DPD TRACKING NUMBER(S) :  0521\r\n  \r" << true << "Shipped via DPD"
            << "https://dpd.example//be//mydpd//my-parcels//search?lang=en&parcelNumber=0521";
        QTest::newRow("three characters after the marker lose the first digit")
            << "S" << "DPD TRACKING NUMBER(S) : 0521" << true << "Shipped via DPD"
            << "https://dpd.example//be//mydpd//my-parcels//search?lang=en&parcelNumber=521";
        QTest::newRow("last row not shipped") << "X" << "DPD TRACKING NUMBER(S) :  0521" << false << "" << "";
        // The status comparison is case-sensitive.
        QTest::newRow("lower-case s is another status") << "s" << "DPD TRACKING NUMBER(S) :  0521" << false << ""
                                                        << "";
        QTest::newRow("no history") << "" << "" << false << "" << "";
    }
    void carriers()
    {
        QFETCH(QString, code);
        QFETCH(QString, comment);
        QFETCH(bool, shown);
        QFETCH(QString, line);
        QFETCH(QString, link);
        // The three base addresses, in this order, serve the three carriers that the rows link to.
        const CarrierAddresses addresses{QStringLiteral("https://track.example"), QStringLiteral("https://dpd.example"),
                                         QStringLiteral("https://ups.example")};
        const CarrierTracking tracking = carrierTracking(code, comment, QStringLiteral("9000 B"), addresses);
        QCOMPARE(tracking.shown, shown);
        QCOMPARE(tracking.line, line);
        QCOMPARE(tracking.link, link);
    }

    // Without base addresses the line still names the carrier, but no link is built.
    void noLinkWithoutAnAddress()
    {
        const CarrierTracking tracking =
            carrierTracking(QStringLiteral("S"), QStringLiteral("DPD tracking number(s) :  1"), QString(), {});
        QCOMPARE(tracking.line, QStringLiteral("Shipped via DPD"));
        QVERIFY(tracking.link.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCarrierTracking)
#include "tst_carriertracking.moc"
