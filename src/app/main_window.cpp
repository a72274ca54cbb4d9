/*
 * Assembles the main window. It holds the command set, whose actions are added only so their
 * shortcuts work, and a white central panel holding the navigation panel. It also has a four-label
 * status bar and the program title. The constructor registers the window with core as the
 * status-bar target and as the updater of command rights, and the destructor clears both. On the
 * first non-spontaneous show, a single-shot timer runs the registered start-up step once; a true
 * result makes the commands take the operator's rights. Closing the window asks for confirmation
 * first.
 */
#include "app/main_window.h"

#include "app/command_set.h"
#include "app/navigation_panel.h"
#include "app/resource_library.h"
#include "app/shell_services.h"
#include "system/login.h"
#include "core/message_boxes.h"
#include "core/prompt_port.h"
#include "core/shared_state.h"

#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

#include <exception>

namespace app {

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainform"));
    resize(1024, 700);

    // The command set is parented to the window, so Qt deletes it with the window.
    m_commands = new CommandSet(this);
    // The items are reached through the navigation panel; only their shortcuts (F1) act
    // on the window itself.
    addActions(m_commands->actions());
    // The lambda reads m_navigation only when the command runs. By then the constructor has
    // created the panel below.
    m_commands->setNavigator([this] {
        m_navigation->show();
        m_navigation->raise();
        activateWindow();
    });

    // Panel1: a borderless white panel filling the client area.
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_navigation = new NavigationPanel(*m_commands, panel);
    layout->addWidget(m_navigation, 1);
    setCentralWidget(panel);

    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("dxStatusBar1"));
    bar->setSizeGripEnabled(false);
    // A width of 0 marks the last label, which takes a stretch factor of 1 and fills the rest of
    // the bar instead of getting a fixed width.
    const int widths[] = {230, 150, 150, 0};
    for (int w : widths) {
        auto *label = new QLabel(bar);
        label->setAlignment(Qt::AlignCenter);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        if (w > 0) {
            label->setFixedWidth(w);
            bar->addWidget(label);
        } else {
            bar->addWidget(label, 1);
        }
        // m_panels keeps creation order, which is the index order that showStatus and statusPanel
        // use (0 to 3).
        m_panels << label;
    }
    setStatusBar(bar);

    // The application title: SoftName followed by Ver.
    setWindowTitle(resources().title());
    core::setProgramTitle(resources().title());

    // The single-shot timer with a 1 ms interval moves the start-up step out of showEvent into the
    // event loop, so the window is on screen before the step runs.
    m_timer.setInterval(1);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &MainWindow::runStartupStep);

    core::setStatusBarTarget(this);
    // When a set opens or closes, the status bar is refreshed, so showStatus can drop or restore
    // the set's texts.
    connect(m_commands, &CommandSet::setOpenChanged, this, [] { core::RefreshStatusBar(); });
    core::setCommandRightsUpdater([this] { m_commands->takeOperatorRights(); });
}

MainWindow::~MainWindow()
{
    core::setCommandRightsUpdater({});
    core::setStatusBarTarget(nullptr);
}

QLabel *MainWindow::statusPanel(int index) const
{
    // QList::value returns nullptr for an index outside 0 to 3, instead of failing.
    return m_panels.value(index);
}

void MainWindow::showStatus(const core::StatusBarTexts &texts)
{
    setWindowTitle(resources().title());
    // With no set open (a change of set that could not go back) no set, operator or
    // company of the set that is gone is named.
    core::StatusBarTexts shown = texts;
    if (!m_commands->setOpen()) {
        // The texts of a default-constructed SharedState replace everything except the date, which
        // is kept from the texts passed in.
        shown = core::statusBarTexts(core::SharedState());
        shown.date = texts.date;
    }
    m_panels[0]->setText(shown.accountSet);
    m_panels[1]->setText(shown.date);
    m_panels[2]->setText(shown.operatorName);
    m_panels[3]->setText(shown.company);
    m_navigation->setCompanyName(shown.company);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after minimising.
    // Only a show made by the program, before the step has run, starts the timer.
    if (!event->spontaneous() && !m_startupRan)
        m_timer.start();
}

void MainWindow::runStartupStep()
{
    m_timer.stop();
    if (m_startupRan)
        return;
    // The flag is set before the step runs, so a second tick, or a step that throws, can never
    // make it run again.
    m_startupRan = true;
    const auto step = services().startupStep;
    // If no start-up step was registered, nothing happens and the commands keep their current
    // rights.
    if (!step)
        return;
    try {
        if (step())
            m_commands->takeOperatorRights();
    } catch (const std::exception &e) {
        // A std::exception from the step is shown as an error and the window stays open. Rights
        // are not taken.
        core::ShowError(e);
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    const bool yes = core::prompts().ask(QStringLiteral("提示"),
                                         QStringLiteral("   确认要退出吗?    "),
                                         core::PromptPort::Default::Yes);
    // Ignoring the event keeps the window open. The prompt's default button is Yes.
    if (yes)
        event->accept();
    else
        event->ignore();
}

} // namespace app
