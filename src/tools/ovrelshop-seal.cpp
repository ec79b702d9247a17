// Prints the sealed form of a secret for the editions file:
//   printf %s "$password" | ovrelshop-seal
//   ovrelshop-seal 'secret'        (visible to other users in the process list)
// The key is the current user's key file, created on first use.
#include "platform/SealedSecret.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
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
