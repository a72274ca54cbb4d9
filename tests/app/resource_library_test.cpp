/*
 * Checks how the resource library is loaded and used. One group of tests covers how the OEM text
 * is split into lines and searched by key, and how the title is built from SoftName and Ver.
 * Another covers every way a load can fail and what each failure leaves behind, and shows that
 * loaded values stay the same after the file changes. The last covers how Program, SplashWindow
 * and MainWindow use what was loaded. makeLibrary compiles small libraries with the Qt resource
 * compiler, so each missing or empty entry can be produced on demand. Every test starts and ends
 * with resetShell, and each test that reads app::resources() loads a library first, directly or
 * through Program::start.
 */
#include "shell_fixture.h"

#include "app/main_window.h"
#include "app/program.h"
#include "app/resource_library.h"
#include "app/shell_services.h"
#include "app/splash_window.h"
#include "core/data_module.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace shelltest;

namespace {

// The exact text of the fatal prompt shown when the library is absent.
// startWithoutLibraryShowsTheFatalMessage compares the whole prompt with it, while failures only
// checks the start of the error text.
QString notFoundText()
{
    return QStringLiteral("致命错误(34)：\"程序依赖的文件: \"Resuorce.dll\" 没有找到\", 程序将退出！");
}

// Builds a resource library in `dir` holding the entries asked for.
bool makeLibrary(const QString &dir, bool splash, bool login, const QByteArray *oem)
{
    // One 20 by 10 solid blue image serves as both bitmaps; holdersKeepTheirCopies later checks it
    // by size and by the colour of pixel (0, 0).
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::blue);
    // Bitmaps go under the /BITMAP prefix and the OEM text under /TEXT, with the aliases the
    // loader looks up. An entry is left out when its flag is false, and also when saving the image
    // fails, which then shows up as a failed load rather than a false return here.
    QString qrc = QStringLiteral("<RCC><qresource prefix=\"/BITMAP\">");
    if (splash && img.save(dir + QStringLiteral("/s.png")))
        qrc += QStringLiteral("<file alias=\"BMPSPLASH\">s.png</file>");
    if (login && img.save(dir + QStringLiteral("/l.png")))
        qrc += QStringLiteral("<file alias=\"BMPLOGIN\">l.png</file>");
    qrc += QStringLiteral("</qresource><qresource prefix=\"/TEXT\">");
    // A null oem pointer leaves OEMINFO out entirely, while a pointer to an empty array writes a
    // zero-byte file that the loader reports as having zero size.
    if (oem) {
        QFile f(dir + QStringLiteral("/oem.txt"));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(*oem);
        f.close();
        qrc += QStringLiteral("<file alias=\"OEMINFO\">oem.txt</file>");
    }
    qrc += QStringLiteral("</qresource></RCC>");
    QFile q(dir + QStringLiteral("/lib.qrc"));
    if (!q.open(QIODevice::WriteOnly))
        return false;
    q.write(qrc.toUtf8());
    q.close();
    QProcess rcc;
    rcc.setWorkingDirectory(dir);
    // The -binary mode writes a standalone resource file, named as the loader expects, into the
    // working directory; the macro JXC_RCC names the compiler program.
    rcc.start(QStringLiteral(JXC_RCC), {QStringLiteral("-binary"), QStringLiteral("lib.qrc"),
                                        QStringLiteral("-o"), QStringLiteral("Resuorce.dll")});
    // Returns false if rcc does not finish within 30 seconds or exits with a nonzero code. A
    // compiler that never starts also fails here, because waitForFinished returns false for a
    // process that is not running.
    return rcc.waitForFinished(30000) && rcc.exitCode() == 0;
}

// Returns the text of the ResourceError the load throws, or the empty string when the load returns
// normally, whatever it returns.
QString loadError(const QString &dir)
{
    try {
        app::LoadResourceLibrary(dir);
    } catch (const app::ResourceError &e) {
        return e.text();
    }
    return QString();
}

} // namespace

class ResourceLibraryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { resetShell(); }
    void cleanup() { resetShell(); }

    // The rows pin down these rules: lines may end in CRLF, LF or a lone CR; keys match regardless
    // of case, but blanks count as part of the key; the first of duplicate keys wins; the value is
    // everything after the first '=', kept as is; lines without '=' are skipped; a missing key
    // gives the empty text.
    void oemValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("crlf") << "SoftName=甲\r\nVer=V2\r\n" << "Ver" << "V2";
        QTest::newRow("lf") << "SoftName=甲\nVer=V2" << "SoftName" << "甲";
        QTest::newRow("cr") << "SoftName=甲\rVer=V2\r" << "Ver" << "V2";
        QTest::newRow("key in lower case") << "softname=甲\n" << "SoftName" << "甲";
        QTest::newRow("asked in upper case") << "Homepage=www.example.com" << "HOMEPAGE"
                                             << "www.example.com";
        QTest::newRow("missing key") << "SoftName=甲\n" << "Company" << "";
        QTest::newRow("first of two") << "Ver=1\nVer=2\n" << "Ver" << "1";
        QTest::newRow("value keeps '=' and blanks") << "Company=a = b \n" << "Company" << "a = b ";
        QTest::newRow("blank before '=' is part of the key") << "Ver =3\n" << "Ver" << "";
        QTest::newRow("line without '='") << "Ver\nVer=4" << "Ver" << "4";
        QTest::newRow("empty value") << "Ver=\nSoftName=x" << "Ver" << "";
    }
    void oemValues()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QTEST(app::valueOf(app::splitLines(text), key), "value");
    }

    void titleIsSoftNameFollowedByVer()
    {
        // title() works on OemInfoLines directly, so no library needs to be loaded here. SoftName
        // and Ver are joined with nothing between them.
        app::ResourceHolders h;
        h.OemInfoLines = app::splitLines(QStringLiteral("SoftName=甲乙\nVer=V3"));
        QCOMPARE(h.title(), QStringLiteral("甲乙V3"));
        h.OemInfoLines = app::splitLines(QStringLiteral("SoftName=甲乙"));
        QCOMPARE(h.title(), QStringLiteral("甲乙"));
        h.OemInfoLines = app::splitLines(QStringLiteral("Company=c"));
        QCOMPARE(h.title(), QString());
    }

    // kind selects how the directory is prepared below, and expected is compared only with the
    // start of the error text, so the loader may append detail. An empty file, foreign bytes and a
    // damaged index or name table all read as a damaged file, while a directory with the library's
    // name counts as not found.
    void failures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected"); // the start of the text
        QTest::newRow("missing") << "missing" << "程序依赖的文件: \"Resuorce.dll\" 没有找到";
        QTest::newRow("empty file") << "empty" << "不能加载文件: \"Resuorce.dll\", 可能文件已经损坏";
        QTest::newRow("corrupt file") << "corrupt" << "不能加载文件: \"Resuorce.dll\", 可能文件已经损坏";
        QTest::newRow("damaged index") << "index" << "不能加载文件: \"Resuorce.dll\", 可能文件已经损坏";
        QTest::newRow("damaged names") << "names" << "不能加载文件: \"Resuorce.dll\", 可能文件已经损坏";
        QTest::newRow("a folder of that name") << "folder" << "程序依赖的文件: \"Resuorce.dll\" 没有找到";
        QTest::newRow("no splash") << "nosplash" << "位图 BMPSPLASH";
        QTest::newRow("no login") << "nologin" << "位图 BMPLOGIN";
        QTest::newRow("no OEMINFO") << "nooem" << "找不到资源 OEMINFO";
        QTest::newRow("empty OEMINFO") << "emptyoem" << "资源 OEMINFO (类型 TEXT) 的大小为零";
    }
    void failures()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        // A good library read before: a failed read leaves nothing of it either.
        QVERIFY(app::LoadResourceLibrary(QFileInfo(QStringLiteral(JXC_RESOURCE_FILE)).path()));
        // Each row gets its own empty directory, which is removed when the row ends.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Resuorce.dll"));
        const QByteArray oem("SoftName=x\n");
        const QByteArray empty;
        if (kind == QLatin1String("empty")) {
            // Opening for writing creates the file, and since nothing is written it stays at zero
            // bytes.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (kind == QLatin1String("corrupt")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The 37-byte text repeated 20 times gives 740 bytes that are not a resource library.
            f.write(QByteArray("MZ this is no resource library at all").repeated(20));
        } else if (kind == QLatin1String("index") || kind == QLatin1String("names")) {
            // A sound header over a damaged tree of names or a damaged name table.
            QFile good(QStringLiteral(JXC_RESOURCE_FILE));
            QVERIFY(good.open(QIODevice::ReadOnly));
            QByteArray bytes = good.readAll();
            // Reads a big-endian unsigned 32-bit number starting at byte pos of the good library.
            // Each byte is masked through quint8 so that a char above 0x7f does not sign-extend
            // into the higher bits.
            const auto at = [&](int pos) {
                return (quint32(quint8(bytes[pos])) << 24) | (quint32(quint8(bytes[pos + 1])) << 16)
                    | (quint32(quint8(bytes[pos + 2])) << 8) | quint32(quint8(bytes[pos + 3]));
            };
            // The header word at byte 8 is taken as the offset to damage for the index row, and
            // the word at byte 16 for the names row. For example, a value of 0x140 there makes
            // bytes 320 to 383 the ones overwritten.
            const int offset = int(kind == QLatin1String("index") ? at(8) : at(16));
            // At most 64 bytes become 0xff, and the loop stops at the end of the file so an offset
            // near the end writes nothing past it.
            for (int i = 0; i < 64 && offset + i < bytes.size(); ++i)
                bytes[offset + i] = char(0xff);
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        } else if (kind == QLatin1String("folder")) {
            // A directory named Resuorce.dll sits where the library should be, and the expected
            // text is the one for a missing library.
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Resuorce.dll")));
        } else if (kind == QLatin1String("nosplash")) {
            // Each of these rows builds a valid library that lacks one entry, or has an empty
            // OEMINFO, while all other entries are present.
            QVERIFY(makeLibrary(dir.path(), false, true, &oem));
        } else if (kind == QLatin1String("nologin")) {
            QVERIFY(makeLibrary(dir.path(), true, false, &oem));
        } else if (kind == QLatin1String("nooem")) {
            QVERIFY(makeLibrary(dir.path(), true, true, nullptr));
        } else if (kind == QLatin1String("emptyoem")) {
            QVERIFY(makeLibrary(dir.path(), true, true, &empty));
        }
        const QString error = loadError(dir.path());
        // On failure, QVERIFY2 prints the actual text, which is empty when the load did not throw.
        QVERIFY2(error.startsWith(expected), qPrintable(error));
        // No partial state is used.
        QVERIFY(app::resources().SplashBitmap.isNull());
        QVERIFY(app::resources().LoginBitmap.isNull());
        QVERIFY(app::resources().OemInfoLines.isEmpty());
        QCOMPARE(app::resources().title(), QString());
    }

    // The library is read once: replacing the file afterwards changes nothing.
    void holdersKeepTheirCopies()
    {
        QTemporaryDir dir;
        // Keys in other letter cases and CRLF endings make the title also check case-insensitive
        // lookup and CRLF splitting on a loaded library.
        const QByteArray oem("softname=测试程序\r\nVER=V9\r\n");
        QVERIFY(makeLibrary(dir.path(), true, true, &oem));
        QVERIFY(app::LoadResourceLibrary(dir.path()));
        // The library is removed and recreated empty, so any later read of it would fail; the
        // checks below can only pass from values held since the load.
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("Resuorce.dll"))));
        QVERIFY(QFile(dir.filePath(QStringLiteral("Resuorce.dll"))).open(QIODevice::WriteOnly));
        QCOMPARE(app::resources().title(), QStringLiteral("测试程序V9"));
        QCOMPARE(app::resources().SplashBitmap.size(), QSize(20, 10));
        QCOMPARE(app::resources().LoginBitmap.pixelColor(0, 0), QColor(Qt::blue));
    }

    // A library whose OEM text lacks keys: each missing key reads as the empty text, the
    // title is what is there, and the main window takes it as its caption.
    void libraryWithoutSomeKeys()
    {
        QTemporaryDir dir;
        const QByteArray oem("SOFTNAME=单机版\nHomepage=www.example.com\n");
        QVERIFY(makeLibrary(dir.path(), true, true, &oem));
        QVERIFY(app::LoadResourceLibrary(dir.path()));
        QCOMPARE(app::resources().oemValue(QStringLiteral("Ver")), QString());
        QCOMPARE(app::resources().oemValue(QStringLiteral("Company")), QString());
        QCOMPARE(app::resources().oemValue(QStringLiteral("homepage")),
                 QStringLiteral("www.example.com"));
        QCOMPARE(app::resources().title(), QStringLiteral("单机版"));
        // A main window created after the load has the title as its caption.
        app::MainWindow w;
        QCOMPARE(w.windowTitle(), QStringLiteral("单机版"));

        const QByteArray neither("Company=c\n");
        // makeLibrary runs again in the same directory, rewriting the text and the qrc and
        // recompiling Resuorce.dll; the second load then replaces the title with the empty one.
        QVERIFY(makeLibrary(dir.path(), true, true, &neither));
        QVERIFY(app::LoadResourceLibrary(dir.path()));
        QCOMPARE(app::resources().title(), QString());
    }

    void builtLibraryHoldsEverything()
    {
        QVERIFY(app::LoadResourceLibrary(QFileInfo(QStringLiteral(JXC_RESOURCE_FILE)).path()));
        // These sizes are those of the bitmaps in the library file named by JXC_RESOURCE_FILE, and
        // splashShowsTheTitle relies on the same 422 by 207 splash size.
        QCOMPARE(app::resources().SplashBitmap.size(), QSize(422, 207));
        QCOMPARE(app::resources().LoginBitmap.size(), QSize(369, 254));
        for (const char *key : {"SoftName", "Ver", "Company", "Homepage"})
            QVERIFY2(!app::resources().oemValue(QString::fromLatin1(key)).isEmpty(), key);
    }

    // Without the library the one thing shown is the fatal message; nothing else is made.
    void startWithoutLibraryShowsTheFatalMessage()
    {
        testsupport::ScriptedPrompts prompts;
        // A new temporary directory holds no library, so start() fails at the load.
        QTemporaryDir dir;
        int steps = 0;
        app::services().startupStep = [&steps] { ++steps; return true; };
        app::Program program(dir.path());
        QVERIFY(!program.start());
        QCOMPARE(prompts.texts(), QStringList{notFoundText()});
        QVERIFY(!program.mainWindow());
        QCoreApplication::processEvents();
        // The counter is still 0 even after pending events are processed, so nothing was queued to
        // run the start-up step.
        QCOMPARE(steps, 0);
        QVERIFY(!core::dm1().hasConnection());
    }

    // With it the program comes up to the maximised main window, the splash already gone,
    // and runs the start-up step once.
    void startShowsTheMainWindow()
    {
        testsupport::ScriptedPrompts prompts;
        int steps = 0;
        bool splashGone = false;
        // The step records, at the moment it is called, whether any SplashWindow is still a
        // top-level widget; splashGone ends up true only when none is.
        app::services().startupStep = [&] {
            ++steps;
            splashGone = true;
            for (QWidget *w : QApplication::topLevelWidgets())
                splashGone = splashGone && !qobject_cast<app::SplashWindow *>(w);
            return true;
        };
        app::Program program(QFileInfo(QStringLiteral(JXC_RESOURCE_FILE)).path());
        QVERIFY(program.start());
        app::MainWindow *w = program.mainWindow();
        QVERIFY(w);
        QVERIFY(program.splashShown());
        QVERIFY(w->isVisible());
        QVERIFY(w->isMaximized());
        QCOMPARE(w->windowTitle(), app::resources().title());
        QVERIFY(w->windowTitle().startsWith(app::resources().oemValue(QStringLiteral("SoftName"))));
        // QTRY_COMPARE keeps processing events until the step has run once, or until it times out.
        QTRY_COMPARE(steps, 1);
        QVERIFY(splashGone);
        QVERIFY(prompts.entries().isEmpty());

        // Answering No keeps the window; Yes closes it.
        QVERIFY(!w->close());
        QCOMPARE(prompts.lastText(), QStringLiteral("   确认要退出吗?    "));
        QCOMPARE(prompts.entries().last().caption, QStringLiteral("提示"));
        QVERIFY(w->isVisible());
        prompts.answer(true);
        QVERIFY(w->close());
        QCoreApplication::processEvents();
        // Closing the window does not run the step a second time.
        QCOMPARE(steps, 1);
    }

    void splashShowsTheTitle()
    {
        QVERIFY(app::LoadResourceLibrary(QFileInfo(QStringLiteral(JXC_RESOURCE_FILE)).path()));
        app::SplashWindow splash;
        QCOMPARE(splash.size(), QSize(422, 207));
        QCOMPARE(splash.nameLabel()->text(), app::resources().title());
        // The name label shows the same title as the main window and sits at (208, 126) inside the
        // splash.
        QCOMPARE(splash.nameLabel()->pos(), QPoint(208, 126));
    }
};

JXC_QTEST(ResourceLibraryTest)
#include "resource_library_test.moc"
