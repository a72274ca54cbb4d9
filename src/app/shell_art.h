#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace app::art {

// A picture of the shell, drawn at build time ("skin_up", "page1_hover", ...).
QPixmap picture(const QString &name);
// A glyph ("stock", "chart", ...) of 48 or 16 pixels.
QPixmap glyph(const QString &kind, int size = 48);
QIcon glyphIcon(const QString &kind, int size = 48);

} // namespace app::art
