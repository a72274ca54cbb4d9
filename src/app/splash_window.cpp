/*
 * Shows the splash bitmap from the resource library stretched over the fixed 422 by 207 window.
 * The title is drawn in white 12-pixel text at (208, 126), and the window is centred on the
 * primary screen. Before LoadResourceLibrary has run, both picture and title are empty.
 */
#include "app/splash_window.h"

#include "app/resource_library.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

namespace app {

SplashWindow::SplashWindow(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Tface"));
    setFixedSize(422, 207);

    auto *picture = new QLabel(this);
    picture->setGeometry(rect());
    picture->setScaledContents(true);
    picture->setPixmap(QPixmap::fromImage(resources().SplashBitmap));

    // Made after the picture, so it is drawn on top of it.
    m_name = new QLabel(resources().title(), this);
    QFont f;
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                   QStringLiteral("WenQuanYi Micro Hei")});
    f.setPixelSize(12);
    m_name->setFont(f);
    m_name->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_name->setAttribute(Qt::WA_TranslucentBackground);
    m_name->move(208, 126);
    m_name->adjustSize();

    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

} // namespace app
