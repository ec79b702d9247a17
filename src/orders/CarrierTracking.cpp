/*
 * Turns an order's last history row into the carrier line and tracking link shown in the order
 * details. carrierTracking upper-cases the comment, picks the carrier by looking for its name in
 * it, and joins that carrier's configured base address with its search path and the number found
 * after the marker. linkNumber prepares that number, and encoded prepares the postal code that
 * bpost takes.
 */
#include "orders/CarrierTracking.h"

#include <QUrl>

namespace orders {

namespace {

/// The tracking number as it goes into a link: trailing line ends and blanks
/// dropped, everything but "/" percent-encoded (so UPS can split on "/").
QString linkNumber(QString number)
{
    // Only the end is trimmed, so blanks at the start of the number stay and are percent-encoded
    // with the rest.
    while (!number.isEmpty()
           && (number.back() == QLatin1Char('\r') || number.back() == QLatin1Char('\n')
               || number.back() == QLatin1Char(' ') || number.back() == QLatin1Char('\t')))
        number.chop(1);
    return QString::fromLatin1(QUrl::toPercentEncoding(number, "/"));
}

QString encoded(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

} // namespace

CarrierTracking carrierTracking(const QString &lastCode, const QString &lastComment, const QString &zip,
                                const CarrierAddresses &addresses)
{
    CarrierTracking tracking;
    // Any other code leaves the default result, with shown false and no line or link.
    if (lastCode != QLatin1String("S"))
        return tracking;
    const QString upper = lastComment.toUpper();
    const QString marker = QStringLiteral("TRACKING NUMBER(S)");
    const qsizetype at = upper.indexOf(marker);
    const bool hasNumber = at >= 0;
    // The marker is 18 characters long, so at + 22 skips it and four more. In "... TRACKING
    // NUMBER(S) :  123", the skipped four are " :  ", so the number starts at "123". Up to 255
    // characters are taken, from the upper-cased text.
    const QString number = hasNumber ? linkNumber(upper.mid(at + 22, 255)) : QString();

    // From here the row counts as shipped: the line shows even when no carrier name matches, and
    // then reads "Shipped via unknown ".
    tracking.shown = true;
    tracking.line = QStringLiteral("Shipped via unknown ");
    QString base;
    QString link;
    // The carriers are tested in this order and the first match wins, so a comment naming both
    // bpost and UPS gets the bpost line.
    if (upper.contains(QLatin1String("TAXIPOST")) || upper.contains(QLatin1String("BPOST"))
        || upper.contains(QLatin1String("KILOPOST"))) {
        tracking.line = QStringLiteral("Shipped via bpost");
        base = addresses.bpost;
        link = base + QStringLiteral("/btr/web/#/search?lang=en&itemCode=") + number
               + QStringLiteral("&postalCode=") + encoded(zip);
    } else if (upper.contains(QLatin1String("DPD"))) {
        tracking.line = QStringLiteral("Shipped via DPD");
        base = addresses.dpd;
        link = base + QStringLiteral("//be//mydpd//my-parcels//search?lang=en&parcelNumber=") + number;
    } else if (upper.contains(QLatin1String("UPS"))) {
        tracking.line = QStringLiteral("Shipped via UPS");
        base = addresses.ups;
        QString split = number;
        // linkNumber left "/" unencoded, so several numbers such as "A/B" reach tracknum as "A&B".
        split.replace(QLatin1Char('/'), QLatin1Char('&'));
        link = base + QStringLiteral("/WebTracking?loc=en_BE&Requester=NES&tracknum=") + split;
    }
    // Without a marker or a configured page there is nothing to link to.
    if (hasNumber && !base.isEmpty())
        tracking.link = link;
    return tracking;
}

} // namespace orders
