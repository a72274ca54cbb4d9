// Runs one sales upload through the sync library and kills itself, without any chance to
// clean up, when the library reports a text that begins with the given one: a till that
// loses its power in the middle of an upload. With "power-cut" after it, the SQLite files
// it wrote lose, before it dies, every write not synced since (power_cut_vfs.h), as a
// machine's disk does when the power goes: for an embedded central set on the till itself.
#include "pos/exchange/sync_library.h"
#include "power_cut_vfs.h"

#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool powerCut = argc == 5 && std::strcmp(argv[4], "power-cut") == 0;
    if (argc != 4 && !powerCut) {
        std::fprintf(stderr, "usage: %s library-folder settings-file kill-at [power-cut]\n",
                     argv[0]);
        return 2;
    }
    if (powerCut)
        postest::installPowerCutLayer();
    QFile settings(QString::fromLocal8Bit(argv[2]));
    if (!settings.open(QIODevice::ReadOnly))
        return 2;
    pos::SyncLibrary library(QString::fromLocal8Bit(argv[1]),
                             QString::fromUtf8(settings.readAll()));
    if (!library.isLoaded())
        return 3;
    const QString killAt = QString::fromUtf8(argv[3]);
    const bool ok = library.uploadSales([&](const QString &text, int) {
        if (!text.startsWith(killAt))
            return;
        if (powerCut)
            postest::cutPower();
        std::raise(SIGKILL);
    });
    return ok ? 0 : 1;
}
