// Runs one sales upload through the sync library and kills itself, without any chance to
// clean up, when the library reports a text that begins with the given one: a till that
// loses its power in the middle of an upload.
#include "pos/exchange/sync_library.h"

#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s library-folder settings-file kill-at\n", argv[0]);
        return 2;
    }
    QFile settings(QString::fromLocal8Bit(argv[2]));
    if (!settings.open(QIODevice::ReadOnly))
        return 2;
    pos::SyncLibrary library(QString::fromLocal8Bit(argv[1]),
                             QString::fromUtf8(settings.readAll()));
    if (!library.isLoaded())
        return 3;
    const QString killAt = QString::fromUtf8(argv[3]);
    const bool ok = library.uploadSales([&](const QString &text, int) {
        if (text.startsWith(killAt))
            std::raise(SIGKILL);
    });
    return ok ? 0 : 1;
}
