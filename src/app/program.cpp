#include "app/program.h"

#include "app/main_window.h"
#include "app/resource_library.h"
#include "app/screenshots.h"
#include "app/shell_services.h"
#include "app/splash_window.h"
#include "system/forms/oem_values.h"
#include "system/forms/operator_login_window.h"
#include "core/failure_log.h"
#include "core/message_boxes.h"
#include "db/connection.h"
#include "core/prompt_port.h"
#include "ui/answer_wait_notice.h"
#include "ui/application_setup.h"
#include "ui/prompt_boxes.h"
#include "ui/upgrade_wait_notice.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTimer>

namespace app {

Program::Program(const QString &workingFolder)
    : m_folder(workingFolder.isEmpty() ? QDir::currentPath() : workingFolder)
{
}

Program::~Program() = default;

bool Program::start()
{
    try {
        LoadResourceLibrary(m_folder);
    } catch (const ResourceError &e) {
        core::prompts().message(core::programTitle(), fatalErrorText(e.text()),
                                core::PromptPort::Icon::Error);
        return false;
    }

    // Windows below the shell receive what they show of the resource library.
    const ResourceHolders &res = resources();
    core::forms::Tlogin2::setBackgroundPicture(res.LoginBitmap);
    core::forms::OemValues oem;
    oem.softName = res.oemValue(QStringLiteral("SoftName"));
    oem.ver = res.oemValue(QStringLiteral("Ver"));
    oem.company = res.oemValue(QStringLiteral("Company"));
    oem.homepage = res.oemValue(QStringLiteral("Homepage"));
    oem.splash = res.SplashBitmap;
    core::forms::setOemValues(oem);

    // The main window first: it becomes the application's main window.
    m_main = std::make_unique<MainWindow>();

    // The splash is on screen while the remaining windows are made; the windows of the
    // subsystems are made by their openers when first needed, so it is brief.
    {
        SplashWindow splash;
        splash.show();
        splash.repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_splashShown = splash.isVisible();
    }

    m_main->showMaximized();
    return true;
}

int ProgramMain(int argc, char **argv)
{
    ui::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("jxc"));
    ui::setUpApplication(app);
    ui::MessageBoxPrompts boxes;
    core::setPrompts(&boxes);
    core::setFailureRecorder(core::LogFailureDetails);
    ui::installUpgradeWaitNotice();
    // How a write cut with the connection ended is told once the server answers again, in a
    // box of its own after the statement that found it out (and after any save's wait).
    db::setCutWriteReport([](const QString &text) {
        QTimer::singleShot(0, qApp, [text] { ui::tellOutsideAnswerWaits(text); });
    });
    ui::installAnswerWaitNotice();

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption shots(QStringLiteral("screenshots"),
                                   QStringLiteral("Write pictures of the main window to DIR."),
                                   QStringLiteral("DIR"));
    parser.addOption(shots);
    parser.process(app);

    const bool screenshots = parser.isSet(shots);
    if (screenshots)
        services().startupStep = nullptr;

    int result = 1;
    {
        Program program;
        if (program.start()) {
            result = screenshots ? takeScreenshots(*program.mainWindow(), parser.value(shots))
                                 : QApplication::exec();
        }
    }
    core::setPrompts(nullptr);
    core::setFailureRecorder(nullptr);
    db::setCutWriteReport({});
    ui::uninstallUpgradeWaitNotice();
    ui::uninstallAnswerWaitNotice();
    return result;
}

} // namespace app
