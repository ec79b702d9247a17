// Prints the sealed form of a secret for the editions file, and signs the
// releases that the update check installs:
//   printf %s "$password" | ovrelshop-seal
//   ovrelshop-seal 'secret'        (visible to other users in the process list)
//   ovrelshop-seal --new-update-key KEYFILE
//   ovrelshop-seal --sign-release KEYFILE VERSION FOLDER
// The sealing key is the current user's key file, created on first use.
#include "platform/LateLibrary.h"
#include "platform/SealedSecret.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QVersionNumber>

#include <sodium.h>

#include <cstdio>
#include <utility>

namespace {

// Printed on stdout for --help or -h, and on stderr when an option has the wrong number of
// arguments.
const char Usage[] =
    "usage: printf %s SECRET | ovrelshop-seal      the sealed form of SECRET for editions.ini\n"
    "       ovrelshop-seal --new-update-key KEYFILE\n"
    "           makes a new update signing key in KEYFILE (kept secret, readable by you only)\n"
    "           and prints the UpdatePublicKey line for editions.ini\n"
    "       ovrelshop-seal --sign-release KEYFILE VERSION FOLDER\n"
    "           FOLDER holds the release: the program as \"ovrelshop\" and its modules beside it;\n"
    "           writes FOLDER/update.ini (the control file, the address UpdateUrl names) and\n"
    "           a signature FILE.sig beside every file\n";

// The first file read and signed, and the one named by the control file's "file=" line.
const QString ReleaseProgram = QStringLiteral("ovrelshop");
const QString ControlFile = QStringLiteral("update.ini");

// Returns 1 so callers can write "return fail(...)".
int fail(const QString &why)
{
    std::fprintf(stderr, "ovrelshop-seal: %s\n", qPrintable(why));
    return 1;
}

void printPublicKey(const QByteArray &publicKey)
{
    std::printf("UpdatePublicKey=%s\n", publicKey.toBase64().constData());
}

// QSaveFile replaces path only on commit, so a failed or short write leaves any existing file as
// it was.
bool writeFile(const QString &path, const QByteArray &content, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

/// A new Ed25519 key pair: the secret key (which holds the public one) as
/// base64 in a file that only its owner reads; an existing file is kept.
int newUpdateKey(const QString &keyFile)
{
    // NewOnly on the open below also refuses a file that appears after this check.
    if (QFileInfo::exists(keyFile))
        return fail(QStringLiteral("%1 exists already; a key is never overwritten").arg(keyFile));
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secretKey(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
                        reinterpret_cast<unsigned char *>(secretKey.data()));
    QFile file(keyFile);
    // Private before the key is written into it.
    const bool opened = file.open(QIODevice::NewOnly | QIODevice::WriteOnly)
        && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // The secret key and its base64 copy are wiped whether or not the write succeeded.
    QByteArray text = secretKey.toBase64() + '\n';
    const bool written = opened && file.write(text) == text.size() && file.flush();
    sodium_memzero(secretKey.data(), size_t(secretKey.size()));
    sodium_memzero(text.data(), size_t(text.size()));
    if (!written) {
        // The message is taken before remove(), so it describes the write failure.
        const QString why = file.errorString();
        file.remove();
        return fail(QStringLiteral("cannot write %1: %2").arg(keyFile, why));
    }
    printPublicKey(publicKey);
    return 0;
}

/// Signs every file of a release and writes its control file, signed too,
/// in the form the update check reads.
int signRelease(const QString &keyFile, const QString &versionText, const QString &folderPath)
{
    QFile keyIn(keyFile);
    if (!keyIn.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read the key file %1").arg(keyFile));
    auto decoded = QByteArray::fromBase64Encoding(keyIn.readAll().trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    // Rejects text that is not strict base64, or that decodes to any length other than
    // crypto_sign_SECRETKEYBYTES.
    if (!decoded || decoded.decoded.size() != crypto_sign_SECRETKEYBYTES)
        return fail(QStringLiteral("%1 is not an update key made by --new-update-key").arg(keyFile));
    QByteArray secretKey = std::move(decoded.decoded);
    // Returns a detached signature of content as base64 plus a newline, the content of each ".sig"
    // file.
    auto signature = [&secretKey](const QByteArray &content) {
        QByteArray sig(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char *>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(content.constData()),
                             static_cast<unsigned long long>(content.size()),
                             reinterpret_cast<const unsigned char *>(secretKey.constData()));
        return sig.toBase64() + '\n';
    };
    // Wipes the secret key and passes status through; each return after the key is loaded goes
    // through it.
    const auto done = [&secretKey](int status) {
        sodium_memzero(secretKey.data(), size_t(secretKey.size()));
        return status;
    };

    qsizetype parsedUpTo = 0;
    // The whole text must parse, so "1.62.0" passes while "v1.62" or "1.62.0-rc" fails.
    const QVersionNumber version = QVersionNumber::fromString(versionText, &parsedUpTo);
    if (version.isNull() || parsedUpTo != versionText.size())
        return done(fail(QStringLiteral("%1 is not a version such as 1.62.0").arg(versionText)));

    // The program first, then every module the installed program has: a
    // release without one of them is refused by the update check.
    const QDir folder(folderPath);
    QStringList names{ReleaseProgram};
    // Index 0 is the program, and the modules follow, matching contents below.
    names << programModuleFiles();
    QList<QByteArray> contents;
    for (const QString &name : std::as_const(names)) {
        QFile f(folder.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            return done(fail(QStringLiteral("the release lacks %1").arg(f.fileName())));
        contents << f.readAll();
    }

    // The [update] section gives the version, the program's name and its SHA-256 in hex. Each
    // module M then adds the line "M=M <hex>" under [files].
    QByteArray control = "[update]\nversion=" + version.toString().toUtf8() + "\nfile=" + ReleaseProgram.toUtf8()
        + "\nsha256=" + QCryptographicHash::hash(contents.first(), QCryptographicHash::Sha256).toHex() + "\n[files]\n";
    for (qsizetype i = 1; i < names.size(); ++i)
        control += names.at(i).toUtf8() + '=' + names.at(i).toUtf8() + ' '
            + QCryptographicHash::hash(contents.at(i), QCryptographicHash::Sha256).toHex() + '\n';
    // Appended last, so the loop below signs the control file like every other file.
    names << ControlFile;
    contents << control;

    QString error;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString path = folder.filePath(names.at(i));
        // Only the control file is written here; the other files exist already and only get a
        // ".sig". The first failure stops, leaving earlier signatures in place.
        if ((names.at(i) == ControlFile && !writeFile(path, control, &error))
            || !writeFile(path + QStringLiteral(".sig"), signature(contents.at(i)), &error))
            return done(fail(error));
    }
    // Derived from the secret key so the printed line matches the key actually used.
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char *>(publicKey.data()),
                                 reinterpret_cast<const unsigned char *>(secretKey.constData()));
    std::printf("version %s signed in %s; the editions that take it need\n",
                qPrintable(version.toString()), qPrintable(folder.filePath(ControlFile)));
    printPublicKey(publicKey);
    return done(0);
}

// Takes the secret from the first argument or from all of standard input. One trailing "\n" and
// then one "\r" are dropped, so "pw\r\n" becomes "pw" but "pw\n\n" keeps one newline. An empty
// sealed string counts as failure.
int seal(int argc, char *argv[])
{
    QByteArray secret;
    if (argc > 1) {
        secret = QByteArray(argv[1]);
    } else {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly)) {
            std::fputs("ovrelshop-seal: cannot read standard input\n", stderr);
            return 2;
        }
        secret = in.readAll();
        if (secret.endsWith('\n'))
            secret.chop(1);
        if (secret.endsWith('\r'))
            secret.chop(1);
    }
    QString error;
    const QString sealed = platform::SealedSecret::seal(secret, &error);
    if (sealed.isEmpty()) {
        std::fprintf(stderr, "ovrelshop-seal: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(sealed));
    return 0;
}

} // namespace

// Any first argument other than help and the two options, or none at all, is taken as sealing.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "--help" || mode == "-h") {
        std::fputs(Usage, stdout);
        return 0;
    }
    const bool newKey = mode == "--new-update-key";
    const bool sign = mode == "--sign-release";
    if (!newKey && !sign)
        return seal(argc, argv);
    // argc counts the program name, so --new-update-key needs exactly one argument after it and
    // --sign-release exactly three.
    if ((newKey && argc != 3) || (sign && argc != 5)) {
        std::fputs(Usage, stderr);
        return 2;
    }
    // sodium_init is called only on the key and signing paths.
    if (sodium_init() < 0)
        return fail(QStringLiteral("the cryptography library cannot be initialised"));
    const QStringList args = app.arguments();
    // The paths and version come from app.arguments(), as QStrings.
    return newKey ? newUpdateKey(args.at(2)) : signRelease(args.at(2), args.at(3), args.at(4));
}
