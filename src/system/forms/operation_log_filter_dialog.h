#pragma once

#include "system/operation_log_query.h"

#include <QDateEdit>
#include <QDialog>

class QComboBox;
class QPushButton;

namespace core::forms {

class Tsjlog;

// A date edit that can also show no date: Delete clears it, and a cleared edit leaves
// its end of the range open.
class OptionalDateEdit : public QDateEdit
{
    Q_OBJECT

public:
    explicit OptionalDateEdit(QWidget *parent = nullptr);

    bool hasDate() const { return date() != minimumDate(); }
    // The date, or a null date when cleared.
    QDate value() const { return hasDate() ? date() : QDate(); }
    void clearDate() { setDate(minimumDate()); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The condition dialog of the operation log (过滤条件): an operator and a date range. In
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
    OptionalDateEdit *startEdit() const { return m_start; }
    OptionalDateEdit *endEdit() const { return m_end; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void okClicked();

    Tsjlog *m_viewer;
    int m_mode = 1;
    QComboBox *m_operator;
    OptionalDateEdit *m_start;
    OptionalDateEdit *m_end;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

} // namespace core::forms
