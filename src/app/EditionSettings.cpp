/*
 * Loads one edition's settings from an INI file into an EditionsLoad. findEditionsFile locates the
 * file. loadEditionSettings parses it with the strict parseIni, resolves the edition's group
 * (directly or through a FileAliases match) and lays that group's keys over the [default] group.
 * It then hands the merged keys to readRow, which converts each key through RowReader's typed
 * readers; the [general] group is read separately. All readers share one error string that keeps
 * only the first fault, with its group and line, and any fault turns the whole load into an error.
 * Scrambled passwords are decrypted only after everything else has been read without a fault.
 */
#include "app/EditionSettings.h"

#include "data/QelDef.h"
#include "platform/SealedSecret.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>

#include <functional>

namespace app {

namespace {
// parseIni stores group names lowercased, so these names are lowercase to match.
const QString DefaultGroup = QStringLiteral("default");
const QString GeneralGroup = QStringLiteral("general");
const QString FileName = QStringLiteral("editions.ini");

/// One value of the file and the group it came from (for messages).
struct Entry {
    QString value;
    QString group;
    // The 1-based file line, quoted in fault messages.
    int line = 0;
};
using Group = QMap<QString, Entry>;
using Groups = QMap<QString, Group>;

/// A plain INI reader: [group] lines, key=value lines, ';' or '#' comments.
/// Stricter than QSettings on purpose, so a mistyped line is reported
/// instead of silently changing what is read.
std::optional<Groups> parseIni(const QByteArray &bytes, QString *error)
{
    Groups groups;
    QString current;
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i].trimmed();
        // A UTF-8 byte order mark comes through fromUtf8 as U+FEFF at the start of the first line
        // only, so it is stripped there before the line is classified.
        if (i == 0 && line.startsWith(QChar(0xFEFF)))
            line = line.mid(1).trimmed();
        const int number = int(i) + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // [] is too short and is rejected here. [ ] passes this test but then fails the
            // empty-name test below.
            if (!line.endsWith(QLatin1Char(']')) || line.size() < 3) {
                *error = QStringLiteral("line %1 is not a valid [group] line").arg(number);
                return std::nullopt;
            }
            // Group names are trimmed and lowercased, so [Shop] and [ shop ] are the same group;
            // keys keep their case.
            current = line.mid(1, line.size() - 2).trimmed().toLower();
            if (current.isEmpty()) {
                *error = QStringLiteral("line %1 has an empty group name").arg(number);
                return std::nullopt;
            }
            // Touching the entry creates the group even when it has no keys; a repeated header
            // adds to the same group.
            groups[current];
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Both -1 (no '=') and 0 (a line starting with '=', so an empty key) are rejected.
        if (eq <= 0) {
            *error = QStringLiteral("line %1 is neither a [group] nor a key=value line").arg(number);
            return std::nullopt;
        }
        if (current.isEmpty()) {
            *error = QStringLiteral("line %1 comes before any [group]").arg(number);
            return std::nullopt;
        }
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        // One pair of enclosing double quotes is removed, so "a b" gives a b. A lone " is kept,
        // because stripping needs at least two characters.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        // A repeated key in a group replaces the earlier one, along with its line number.
        groups[current][key] = Entry{value, current, number};
    }
    return groups;
}

/// Turns the merged text values into a row, collecting the first fault.
class RowReader
{
public:
    RowReader(const Group &values, QString *error)
        : m_values(values)
        , m_error(error)
    {
    }

    // True once any fault is stored, including one stored by another reader sharing the same
    // string.
    bool failed() const { return !m_error->isEmpty(); }

    // Every reader leaves its target untouched when the key is absent, so the row's defaults stay.
    void text(const char *key, QString &target)
    {
        if (const Entry *e = find(key))
            target = e->value;
    }

    void integer(const char *key, int &target)
    {
        if (const Entry *e = find(key)) {
            bool ok = false;
            // toInt reads base 10 only, and it fails on an empty value, which is reported as a
            // fault.
            const int n = e->value.toInt(&ok);
            if (ok)
                target = n;
            else
                fail(*e, key, QStringLiteral("\"%1\" is not a whole number").arg(e->value));
        }
    }

    void optionalInteger(const char *key, std::optional<int> &target)
    {
        // An empty value counts as unset here, unlike integer(), which reports it as a fault.
        if (const Entry *e = find(key); e && !e->value.isEmpty()) {
            int n = 0;
            integer(key, n);
            target = n;
        }
    }

    void boolean(const char *key, bool &target)
    {
        if (const Entry *e = find(key)) {
            const QString v = e->value.toLower();
            // Matching ignores case: TRUE, Yes and 1 give true, and an empty value gives false.
            if (v == u"true" || v == u"yes" || v == u"1")
                target = true;
            else if (v == u"false" || v == u"no" || v == u"0" || v.isEmpty())
                target = false;
            else
                fail(*e, key, QStringLiteral("\"%1\" is not true or false").arg(e->value));
        }
    }

    void sealed(const char *key, QString &target)
    {
        const Entry *e = find(key);
        // An absent or empty key leaves the target as it was, so an edition without this password
        // needs no sealed value.
        if (!e || e->value.isEmpty())
            return;
        if (!platform::SealedSecret::isSealed(e->value)) {
            fail(*e, key, QStringLiteral("is not sealed; store it in the form that ovrelshop-seal prints"));
            return;
        }
        const auto plain = platform::SealedSecret::unseal(e->value);
        // An empty result from unseal is reported with the key file's path.
        if (!plain) {
            fail(*e, key, QStringLiteral("cannot be unsealed with the key file %1 "
                                         "(sealed with another key, or altered)")
                              .arg(platform::SealedSecret::keyFilePath()));
            return;
        }
        target = QString::fromUtf8(*plain);
    }

    void colour(const QString &key, const Entry &e, RowTheme &theme)
    {
        const QString v = e.value.trimmed();
        bool ok = false;
        ui::WinColor c;
        // #RRGGBB is read as hex, so #FF8000 gives red 255, green 128, blue 0. Any other form goes
        // to the number branch.
        if (v.startsWith(QLatin1Char('#')) && v.size() == 7) {
            const uint rgb = v.mid(1).toUInt(&ok, 16);
            c = ui::WinColor::rgb(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
        } else {
            // Base 0 accepts decimal, 0x hex or 0-prefixed octal. Negatives down to -2147483648
            // are allowed and masked to 32 bits, so -1 becomes 0xFFFFFFFF.
            const qlonglong n = v.toLongLong(&ok, 0);
            ok = ok && n >= -2147483648LL && n <= 0xFFFFFFFFLL;
            c = ui::WinColor{std::uint32_t(n & 0xFFFFFFFFLL)};
        }
        if (!ok) {
            fail(e, key.toLatin1().constData(),
                 QStringLiteral("\"%1\" is not a colour (#RRGGBB or a colour number)").arg(v));
            return;
        }
        // readRow calls this in the order of rowThemeOverrideNames, so the overrides are appended
        // in that order.
        theme.overrides.append({key, c});
    }

    void fail(const Entry &e, const char *key, const QString &what)
    {
        // Only the first fault is kept. The message therefore names the earliest fault in the
        // order the keys are read, not in file order.
        if (m_error->isEmpty())
            *m_error = QStringLiteral("[%1] %2 (line %3) %4.")
                           .arg(e.group, QString::fromLatin1(key))
                           .arg(e.line)
                           .arg(what);
    }

private:
    // Lookup is case-sensitive, so DbPort and dbport are different keys.
    const Entry *find(const char *key) const
    {
        const auto it = m_values.constFind(QString::fromLatin1(key));
        return it == m_values.cend() ? nullptr : &*it;
    }

    const Group &m_values;
    QString *m_error;
};

const QStringList &rowKeys()
{
    // Built once and used only to warn about unknown keys. It includes FileAliases,
    // DbPasswordScrambled and the theme override names, which are read outside the typed list in
    // readRow.
    static const QStringList keys = [] {
        QStringList k{
            QStringLiteral("FileAliases"), QStringLiteral("Title"), QStringLiteral("TitleFontSize"),
            QStringLiteral("TitleShift"), QStringLiteral("TitleStartLeft"), QStringLiteral("LoginTitle"),
            QStringLiteral("LoginTitleSize"), QStringLiteral("LoginPicture"), QStringLiteral("Theme"),
            QStringLiteral("ShopFontName"), QStringLiteral("UpdateUrl"), QStringLiteral("UpdatePublicKey"),
            QStringLiteral("CoverPictureAddress"), QStringLiteral("BpostTrackingAddress"),
            QStringLiteral("DpdTrackingAddress"), QStringLiteral("UpsTrackingAddress"), QStringLiteral("DbServer"),
            QStringLiteral("DbServerInternal"), QStringLiteral("DbServerExternal"),
            QStringLiteral("OfficeNetworkPrefix"), QStringLiteral("DbPort"), QStringLiteral("DbSocket"),
            QStringLiteral("DbName"), QStringLiteral("DbUser"), QStringLiteral("DbPassword"),
            QStringLiteral("DbPasswordScrambled"),
            QStringLiteral("DebugDbServer"), QStringLiteral("DebugDbUser"),
            QStringLiteral("DebugDbPassword"), QStringLiteral("CustomerMode"),
            QStringLiteral("PerCustomerCatalogue"), QStringLiteral("CustomerAdministration"),
            QStringLiteral("HidePrinterButton"), QStringLiteral("DemoDatabase"),
            QStringLiteral("ExternalStockShipping"), QStringLiteral("ExternalWarehouseTransfer"),
            QStringLiteral("HideSenderComment"), QStringLiteral("AltNoProductPicture"),
            QStringLiteral("StoreNoProductPicture"), QStringLiteral("ShowReservedStock"),
            QStringLiteral("ExtendedStockPivot"), QStringLiteral("RegionStockPivot"),
            QStringLiteral("OrderTypeRegions"), QStringLiteral("AutoSkuNumbering"),
            QStringLiteral("ProductRequestsInMenu"), QStringLiteral("CoverDownload"),
            QStringLiteral("ExternalPendingOrders")};
        k << rowThemeOverrideNames();
        return k;
    }();
    return keys;
}

// FileAliases is a comma-separated list; each alias is trimmed and lowercased, and empty ones are
// dropped, so " Shop, ,B " gives shop and b.
QStringList aliasesOf(const Group &group)
{
    QStringList aliases;
    const auto it = group.constFind(QStringLiteral("FileAliases"));
    if (it == group.cend())
        return aliases;
    for (const QString &a : it->value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString code = a.trimmed().toLower();
        if (!code.isEmpty())
            aliases << code;
    }
    return aliases;
}

// Every key is looked up in the merged group, where a value from the edition's group has already
// replaced the [default] one. After a fault, the later keys are still read, but their faults are
// not recorded.
void readRow(const Group &values, EditionSettings &row, QString *error)
{
    RowReader r(values, error);
    r.text("Title", row.Title);
    r.optionalInteger("TitleFontSize", row.TitleFontSize);
    r.integer("TitleShift", row.TitleShift);
    r.optionalInteger("TitleStartLeft", row.TitleStartLeft);
    r.text("LoginTitle", row.LoginTitle);
    r.optionalInteger("LoginTitleSize", row.LoginTitleSize);
    r.text("LoginPicture", row.LoginPicture);
    r.text("Theme", row.Theme);
    r.text("ShopFontName", row.ShopFontName);
    r.text("UpdateUrl", row.UpdateUrl);
    r.text("CoverPictureAddress", row.CoverPictureAddress);
    r.text("BpostTrackingAddress", row.BpostTrackingAddress);
    r.text("DpdTrackingAddress", row.DpdTrackingAddress);
    r.text("UpsTrackingAddress", row.UpsTrackingAddress);
    r.text("DbServer", row.DbServer);
    r.text("DbServerInternal", row.DbServerInternal);
    r.text("DbServerExternal", row.DbServerExternal);
    r.text("OfficeNetworkPrefix", row.OfficeNetworkPrefix);
    r.integer("DbPort", row.DbPort);
    r.text("DbSocket", row.DbSocket);
    r.text("DbName", row.DbName);
    r.text("DbUser", row.DbUser);
    r.sealed("DbPassword", row.DbPassword);
    r.text("DebugDbServer", row.DebugDbServer);
    r.text("DebugDbUser", row.DebugDbUser);
    r.sealed("DebugDbPassword", row.DebugDbPassword);

    // Member pointers let one loop read every on/off switch under the same boolean rules.
    const std::pair<const char *, bool EditionSettings::*> switches[] = {
        {"CustomerMode", &EditionSettings::CustomerMode},
        {"PerCustomerCatalogue", &EditionSettings::PerCustomerCatalogue},
        {"CustomerAdministration", &EditionSettings::CustomerAdministration},
        {"HidePrinterButton", &EditionSettings::HidePrinterButton},
        {"DemoDatabase", &EditionSettings::DemoDatabase},
        {"ExternalStockShipping", &EditionSettings::ExternalStockShipping},
        {"ExternalWarehouseTransfer", &EditionSettings::ExternalWarehouseTransfer},
        {"HideSenderComment", &EditionSettings::HideSenderComment},
        {"AltNoProductPicture", &EditionSettings::AltNoProductPicture},
        {"StoreNoProductPicture", &EditionSettings::StoreNoProductPicture},
        {"ShowReservedStock", &EditionSettings::ShowReservedStock},
        {"ExtendedStockPivot", &EditionSettings::ExtendedStockPivot},
        {"RegionStockPivot", &EditionSettings::RegionStockPivot},
        {"OrderTypeRegions", &EditionSettings::OrderTypeRegions},
        {"AutoSkuNumbering", &EditionSettings::AutoSkuNumbering},
        {"ProductRequestsInMenu", &EditionSettings::ProductRequestsInMenu},
        {"CoverDownload", &EditionSettings::CoverDownload},
        {"ExternalPendingOrders", &EditionSettings::ExternalPendingOrders},
    };
    for (const auto &[key, member] : switches)
        r.boolean(key, row.*member);

    if (const auto it = values.constFind(QStringLiteral("UpdatePublicKey"));
        it != values.cend() && !it->value.isEmpty()) {
        // AbortOnBase64DecodingErrors turns any non-base64 character into a fault, and the decoded
        // key must be exactly 32 bytes.
        const auto key = QByteArray::fromBase64Encoding(it->value.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
        if (!key || key.decoded.size() != 32)
            r.fail(*it, "UpdatePublicKey", QStringLiteral("is not the base64 of a 32-byte public key"));
        else
            row.UpdatePublicKey = *key;
    }

    // Theme is read twice: as plain text into row.Theme above, and here as a family, where a name
    // themeFamilyFromName does not know is a fault.
    if (const auto it = values.constFind(QStringLiteral("Theme")); it != values.cend()) {
        const auto family = themeFamilyFromName(it->value);
        if (!family)
            r.fail(*it, "Theme",
                   QStringLiteral("\"%1\" is not one of Green, Rose, Amber, Silver, Petrol").arg(it->value));
        else
            row.theme.family = *family;
    }
    for (const QString &name : rowThemeOverrideNames()) {
        if (const auto it = values.constFind(name); it != values.cend())
            r.colour(name, *it, row.theme);
    }
    // Copied so the theme carries the font name along with its colours.
    row.theme.shopFontName = row.ShopFontName;

    // Unknown keys only produce a warning and never fail the load, so a misspelt key leaves its
    // setting at the default with just a log line.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!rowKeys().contains(it.key()))
            qWarning("editions file: unknown key %s in [%s] ignored", qPrintable(it.key()),
                     qPrintable(it->group));
    }
}
} // namespace

QString editionCodeFromProgramName(const QString &programPath)
{
    // Both separators, so a Windows path gives the same code everywhere.
    const qsizetype slash = std::max(programPath.lastIndexOf(QLatin1Char('/')),
                                     programPath.lastIndexOf(QLatin1Char('\\')));
    // C:\Apps\Shop.EXE gives shop. The first .exe anywhere in the name cuts it, so shop.exe.old
    // also gives shop, and a path with no separator is used whole.
    QString name = programPath.mid(slash + 1).toLower();
    const qsizetype exe = name.indexOf(QStringLiteral(".exe"));
    if (exe >= 0)
        name.truncate(exe);
    return name;
}

QString findEditionsFile(QStringList *searched)
{
    const QString fromEnv = qEnvironmentVariable("OVREL_EDITIONS_FILE");
    // When the variable is set, it replaces the search: if its file does not exist, the result is
    // empty and no other place is tried.
    if (!fromEnv.isEmpty()) {
        if (searched)
            *searched = {fromEnv};
        return QFileInfo::exists(fromEnv) ? fromEnv : QString();
    }
    QStringList places;
    // The program's folder is searched only when an application object exists, since
    // applicationDirPath needs one.
    if (QCoreApplication::instance())
        places << QCoreApplication::applicationDirPath() + QLatin1Char('/') + FileName;
    places << QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/ovrelshop/") + FileName;
#ifndef Q_OS_WIN
    places << QStringLiteral("/etc/ovrelshop/") + FileName;
#endif
    if (searched)
        *searched = places;
    // The first existing file wins, in this order: program folder, user config folder, then /etc
    // on systems other than Windows.
    for (const QString &place : places) {
        if (QFileInfo::exists(place))
            return place;
    }
    return {};
}

EditionsLoad loadEditionSettings(const QString &fileName, const QString &fileCode)
{
    EditionsLoad load;
    load.fileName = fileName;
    // Returns a copy of the load as it stands, with error set; the row may already be partly
    // filled when the fault came late.
    const auto failWith = [&](const QString &why) {
        load.error = QStringLiteral("The edition settings file %1 cannot be used: %2")
                         .arg(QDir::toNativeSeparators(fileName), why);
        return load;
    };

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return failWith(QStringLiteral("it cannot be read (%1).").arg(file.errorString()));
    QString parseError;
    const auto groups = parseIni(file.readAll(), &parseError);
    if (!groups)
        return failWith(parseError + QLatin1Char('.'));

    QString code = fileCode;
    // Aliases are stored lowercased, so only a lowercase fileCode can match one. QMap iterates
    // groups alphabetically, so the alphabetically first group listing the alias wins. With no
    // match, fileCode itself is used as the group name.
    for (auto it = groups->cbegin(); it != groups->cend(); ++it) {
        if (it.key() != DefaultGroup && it.key() != GeneralGroup && aliasesOf(*it).contains(fileCode)) {
            code = it.key();
            break;
        }
    }
    load.row.Code = code;

    Group merged = groups->value(DefaultGroup);
    // FileAliases is removed from [default] so an edition never inherits the default group's
    // aliases. A missing edition group leaves the defaults alone.
    merged.remove(QStringLiteral("FileAliases"));
    const Group own = groups->value(code);
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        merged.insert(it.key(), *it);
    load.row.FileAliases = aliasesOf(own);

    QString error;
    readRow(merged, load.row, &error);

    const Group general = groups->value(GeneralGroup);
    // [general] has its own reader but shares the error string, so a fault there is only recorded
    // when readRow found none.
    RowReader g(general, &error);
    g.text("FallbackDbServer", load.general.FallbackDbServer);
    g.sealed("VigenereKey", load.general.VigenereKey);

    // Decryption runs only when there is no earlier fault, so it works on passwords that were read
    // and unsealed successfully.
    if (error.isEmpty()) {
        bool scrambled = false;
        // Read from the merged group, so [default] can switch scrambling on for every edition.
        RowReader(merged, &error).boolean("DbPasswordScrambled", scrambled);
        if (scrambled && error.isEmpty()) {
            // A rejected key throws; the catch below turns that into a load fault.
            try {
                load.row.DbPassword = QelDef::DecryptPassword(load.row.DbPassword, load.general.VigenereKey);
                // The debug password is decrypted only when one is present.
                if (!load.row.DebugDbPassword.isEmpty())
                    load.row.DebugDbPassword =
                        QelDef::DecryptPassword(load.row.DebugDbPassword, load.general.VigenereKey);
            } catch (const QelDef::InvalidVigenereKey &) {
                error = QStringLiteral("DbPasswordScrambled needs [general] VigenereKey, sealed, "
                                       "of capital letters A to Z only.");
            }
        }
    }
    if (!error.isEmpty())
        return failWith(error);
    return load;
}

} // namespace app
