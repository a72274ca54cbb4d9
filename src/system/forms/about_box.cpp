/*
 * Builds the frameless about dialog: a 400×197 label that fills it with the OEM splash, and a
 * home-page link label placed bottom-left over it. Both labels send their events through the
 * dialog's eventFilter, which opens the link's page or accepts the dialog on a click of the
 * picture. The registration at the end shows the box modally with the OEM values.
 */
#include "system/forms/about_box.h"

#include "core/window_registry.h"

#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>

namespace core::forms {

TAbout::TAbout(const OemValues &oem, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_homepage(oem.homepage)
    , m_picture(new QLabel(this))
    , m_link(new QLabel(this))
{
    setObjectName(QStringLiteral("TAbout"));
    setWindowTitle(QStringLiteral("关于"));
    setFixedSize(400, 197);

    m_picture->setGeometry(0, 0, 400, 197);
    m_picture->setScaledContents(true);
    // With a null splash the picture stays empty but still covers the dialog and still closes it
    // on a click.
    if (!oem.splash.isNull())
        m_picture->setPixmap(QPixmap::fromImage(oem.splash));

    m_link->setText(oem.homepage);
    m_link->setCursor(Qt::PointingHandCursor);
    m_link->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    // Sized to its text first, so the move below sets its bottom 12 pixels above the dialog's
    // edge.
    m_link->adjustSize();
    m_link->move(16, height() - m_link->height() - 12);
    // Kept above the full-size picture label so that clicks on the text reach the link.
    m_link->raise();

    m_picture->installEventFilter(this);
    m_link->installEventFilter(this);
}

QUrl TAbout::homepageUrl() const
{
    // Prefixes the web scheme to the stored home-page text as it stands.
    return QUrl(QStringLiteral("http://") + m_homepage);
}

bool TAbout::eventFilter(QObject *watched, QEvent *event)
{
    // Only the release acts; returning true keeps the label from handling it.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_link) {
            QDesktopServices::openUrl(homepageUrl());
            return true;
        }
        if (watched == m_picture) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace core::forms

JXC_REGISTER_WINDOW(TAbout, [] {
    core::forms::TAbout about(core::forms::oemValues());
    about.exec();
})
