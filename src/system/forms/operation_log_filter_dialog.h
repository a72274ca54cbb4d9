#pragma once

#include "system/operation_log_query.h"

#include <QDialog>

class QComboBox;
class QPushButton;

namespace ui {
class DateBox;
}

namespace core::forms {

class Tsjlog;

// The condition dialog of the operation log (过滤条件): an operator and a date range (an
// emptied date box leaves its end of the range open). In
// mode 1 (OpenMode when shown) it filters the viewer; in mode 2 it deletes the entries
// the condition covers, after asking, and reopens the viewer with the filter it had.
class Tsjlog1 : public QDialog
{
    Q_OBJECT

public:
    explicit Tsjlog1(Tsjlog *viewer);

    int mode() const { return m_mode; }
    // The condition as the dialog shows it now.
    OperationLogFilter condition() const;

    QComboBox *operatorBox() const { return m_operator; }
    ui::DateBox *startEdit() const { return m_start; }
    ui::DateBox *endEdit() const { return m_end; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void okClicked();

    Tsjlog *m_viewer;
    int m_mode = 1;
    QComboBox *m_operator;
    ui::DateBox *m_start;
    ui::DateBox *m_end;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

} // namespace core::forms
