#pragma once

#include <QKeySequence>
#include <QString>
#include <QStringList>

#include <vector>

namespace app {

// How a command runs once its item is clicked.
enum class CommandFlow {
    // Log (when a text is given), set the shared state the table gives, show the window.
    Window,
    // Param1 := the order kind; show the order query dialog `Tddcx1`; when it leaves
    // DialogResult above 0, show the order browser `Tddcx`.
    OrderQuery,
    // Show the period and filter dialog `Txzrq3`; when it leaves DialogResult other than 0,
    // Param1..Param7 := Result1..Result7 and show the window.
    PeriodFirst,
    // LoginResult := "0"; show the login `Tlogin2`; when it ends with "1", refresh the
    // status bar and take the new operator's rights.
    ChangeOperator,
    // Run the change of account set; when it ends with a login, take the new rights.
    ChangeAccountSet,
    // A tool-bar item: runs the command `forward` (by the chosen entry for the lists) when
    // that command is enabled, else says "您没有此项权限！   ".
    Forward,
    // Open "help.htm" of the program's folder with the system's viewer for it.
    Help,
    // Bring the navigation panel to the front.
    Navigator,
};

// One command item of the main window. Empty texts and zero numbers mean "not set".
struct CommandSpec
{
    QString id;          // group path and caption, unique: "进货销售/销售单"
    QString caption;     // the item's caption as shown, blanks included
    QString group;       // "基础资料", "进货销售", "库存管理", "查询统计", "系统管理", "帮助", "工具栏"
    QString subGroup;    // nested menu path below the group, "销售统计/销售排名统计"; or empty
    QString right;       // the right that enables the item at login; empty: none
    QString logText;     // operation-log title written first; empty: none
    int openMode = 0;    // OpenMode to set; 0: left alone
    int reportKind = 0;  // ReportKind to set (1 purchase, 2 sales); 0: left alone
    QString param1;      // Param1 to set; empty: left alone
    QString param3;
    QString param4;
    QString window;      // the window class (or routine) the command shows
    CommandFlow flow = CommandFlow::Window;
    QStringList forward; // Forward: the command ids run, by list entry
    bool hidden = false; // held only by the hidden menu bar and tool bar
    // Runs with no account set open: the choice of another set, and the help. Every other
    // command works on the open set and is refused while there is none.
    bool withoutSet = false;
    QKeySequence shortcut;

    // Every window the command needs in order to run; it stays disabled until all have
    // registered.
    QStringList windowsNeeded() const;
};

// The whole command set, in menu order.
const std::vector<CommandSpec> &commandTable();
// The command with `id`; nullptr when none.
const CommandSpec *findCommand(const QString &id);

// Names of the routines that the administrative commands and the navigation panel run
// through the window registry, beside the window classes.
namespace routine {
inline const QString ChangeAccountSet = QStringLiteral("ChangeAccountSet");
inline const QString BackupAccountSet = QStringLiteral("BackupAccountSet");
inline const QString RestoreAccountSet = QStringLiteral("RestoreAccountSet");
inline const QString ShowDBUpgrade = QStringLiteral("ShowDBUpgrade");
inline const QString ShowInquiryForm = QStringLiteral("ShowInquiryForm");
inline const QString ShowNotepad = QStringLiteral("ShowNotepad");
inline const QString RunCalculator = QStringLiteral("RunCalculator");
} // namespace routine

} // namespace app
