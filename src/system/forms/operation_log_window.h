#pragma once

#include "system/operation_log_query.h"

#include <QDialog>
#include <QStringList>

class QPushButton;

namespace db {
class Connection;
}

namespace ui {
class DataGrid;
}

namespace core::forms {

// The operation log viewer (上机日志): the log newest entry first, filtered by operator and
// dates through the condition dialog, which also deletes entries; prints through the
// shared print dialog. Created for each use.
class Tsjlog : public QDialog
{
    Q_OBJECT

public:
    explicit Tsjlog(db::Connection &conn, QWidget *parent = nullptr);

    db::Connection &connection() const { return m_conn; }
    const OperationLogFilter &filter() const { return m_filter; }
    // Replaces the filter and reopens the log with it.
    void setFilter(const OperationLogFilter &filter);
    // Reads the log again with the filter in force.
    void reopen();
    // The operator names in id order, as read when the viewer opened.
    const QStringList &operators() const { return m_operators; }

    ui::DataGrid *grid() const { return m_grid; }
    QPushButton *filterButton() const { return m_filterButton; }
    QPushButton *deleteButton() const { return m_deleteButton; }
    QPushButton *printButton() const { return m_printButton; }
    QPushButton *returnButton() const { return m_returnButton; }

protected:
    void showEvent(QShowEvent *event) override;
    // Shows the condition dialog in `mode` (1 filter, 2 delete); a test replaces it.
    virtual void runConditionDialog(int mode);
    // Shows the print dialog over the shown rows; a test replaces it.
    virtual void runPrintDialog();

private:
    void printClicked();

    db::Connection &m_conn;
    OperationLogFilter m_filter;
    QStringList m_operators;
    ui::DataGrid *m_grid;
    QPushButton *m_filterButton;
    QPushButton *m_deleteButton;
    QPushButton *m_printButton;
    QPushButton *m_returnButton;
};

} // namespace core::forms
