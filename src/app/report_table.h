#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace app {

// What one report of the report centre sets before it shows its window, as the main-menu
// item of the same report sets it. Empty texts and zero numbers mean "not set".
struct ReportAction
{
    QString caption;
    QString category;     // the top-level group it belongs to
    int openMode = 0;
    int reportKind = 0;
    QString param1;
    QString param3;
    QString param4;
    QString window;
    // Order queries: show the order query dialog `Tddcx1` at its own size first and the
    // browser (the window) only when the dialog leaves DialogResult above 0.
    bool orderQuery = false;

    QStringList windowsNeeded() const;
};

// A node of the report tree: a group (children, no action) or a report (an action).
struct ReportNode
{
    QString caption;
    std::vector<ReportNode> children;
    std::optional<ReportAction> action;
};

// The tree of the report centre, top-level groups in order.
const std::vector<ReportNode> &reportTree();

// Sets the shared state of `action` and shows its window maximised (ShowMaximized).
void runReportAction(const ReportAction &action);

} // namespace app
