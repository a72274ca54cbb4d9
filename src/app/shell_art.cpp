/*
 * Loads shell pictures from the compiled-in resource, registered on the first call, and caches
 * each one under a prefixed key. glyph takes the 16-pixel file for sizes up to 16 and the 48-pixel
 * file otherwise: size 24 loads g48_chart.
 */
#include "app/shell_art.h"

#include <QPixmapCache>

static void initShellArt()
{
    Q_INIT_RESOURCE(shell_art);
}

namespace app::art {

QPixmap picture(const QString &name)
{
    static const bool ready = (initShellArt(), true);
    Q_UNUSED(ready);
    const QString key = QStringLiteral("jxc-shell-") + name;
    QPixmap pm;
    if (!QPixmapCache::find(key, &pm)) {
        pm.load(QStringLiteral(":/shell/%1.png").arg(name));
        QPixmapCache::insert(key, pm);
    }
    return pm;
}

QPixmap glyph(const QString &kind, int size)
{
    return picture(QStringLiteral("g%1_%2").arg(size <= 16 ? 16 : 48).arg(kind));
}

QIcon glyphIcon(const QString &kind, int size)
{
    return QIcon(glyph(kind, size));
}

} // namespace app::art
