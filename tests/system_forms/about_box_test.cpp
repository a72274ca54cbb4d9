/*
 * Tests the about box TAbout built from OEM values: its title, size, frameless window, splash
 * picture and home-page link. A Browser object registered as the http URL handler records the URL
 * the link asks to open, so no real browser starts. A click on the picture closes the box.
 */
#include "system/forms/about_box.h"
#include "support/qt_test_registry.h"

#include <QDesktopServices>
#include <QLabel>
#include <QTest>
#include <QUrl>

namespace {

// Stands in for the web browser.
class Browser : public QObject
{
    Q_OBJECT

public:
    // URLs in the order open received them.
    QList<QUrl> opened;

public Q_SLOTS:
    // The slot name must match the "open" string given to setUrlHandler.
    void open(const QUrl &url) { opened << url; }
};

} // namespace

class AboutBoxTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsTheSplashAndOpensTheHomePage()
    {
        core::forms::OemValues oem;
        oem.homepage = QStringLiteral("www.example.cn");
        // The splash is 422×207, yet the box must still be 400×197.
        oem.splash = QImage(422, 207, QImage::Format_RGB32);
        oem.splash.fill(Qt::darkBlue);

        Browser browser;
        // QDesktopServices passes http URLs to browser.open from here until the handler is unset.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
        core::forms::TAbout about(oem);
        QCOMPARE(about.windowTitle(), QStringLiteral("关于"));
        QCOMPARE(about.size(), QSize(400, 197));
        QVERIFY(about.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!about.picture()->pixmap().isNull());
        QCOMPARE(about.link()->text(), QStringLiteral("www.example.cn"));
        QCOMPARE(about.link()->cursor().shape(), Qt::PointingHandCursor);
        about.show();

        QTest::mouseClick(about.link(), Qt::LeftButton);
        // Unset before the compares, so a failing compare does not leave the handler pointing at
        // the browser after it is destroyed.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QCOMPARE(browser.opened, QList<QUrl>{QUrl(QStringLiteral("http://www.example.cn"))});
        QVERIFY(about.isVisible());

        // A click on the picture hides the box.
        QTest::mouseClick(about.picture(), Qt::LeftButton, {}, QPoint(50, 50));
        QVERIFY(!about.isVisible());
    }
};

JXC_QTEST(AboutBoxTest)
#include "about_box_test.moc"
