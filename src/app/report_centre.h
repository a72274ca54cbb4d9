#pragma once

#include "app/report_table.h"

#include <QDialog>

class QTreeWidget;
class QTreeWidgetItem;

namespace app {

// The report centre ("报表中心"): every query, ledger and statistics window in one tree.
// A press on a report opens its window maximised, the report that ran last as well; Enter
// or Space opens the focused report. Reports whose window is not in this build are shown
// greyed and open nothing.
class ReportCentre : public QDialog
{
    Q_OBJECT
public:
    explicit ReportCentre(QWidget *parent = nullptr);

    QTreeWidget *tree() const { return m_tree; }
    // The tree item captioned `caption` below the path of group captions.
    QTreeWidgetItem *item(const QStringList &path) const;
    // What a mouse press on `item` does (TVMouseDown).
    void pressItem(QTreeWidgetItem *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildTree();
    void ExpandTopNodes();
    void RunNodeAction(QTreeWidgetItem *item);
    void updateAvailability();
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const ReportNode &node, int level);

    QTreeWidget *m_tree = nullptr;
};

// Opens the report centre when the operator holds the right "报表中心" (a refusal says so),
// modally, and frees it afterwards.
void ShowReportCenter();

} // namespace app
