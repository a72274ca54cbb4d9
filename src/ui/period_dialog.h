#pragma once

#include <QDate>
#include <QDialog>

class QPushButton;

namespace ui {

class DateBox;

// The period dialog (caption "选择日期范围"): asks for a start and an end date. On
// "确定" it leaves them in Result1 and Result2 as "yyyy-MM-dd" text with DialogResult 2;
// "取消" leaves DialogResult 0. Windows make the dialog when they need it, but the dates
// are the run's: every dialog shows the dates of the last use of any of them; only dates
// never chosen start from BusinessDate (30 days before it and the day itself), and so does
// a box the operator leaves empty.
class Txzrq : public QDialog
{
    Q_OBJECT

public:
    explicit Txzrq(QWidget *parent = nullptr);

    DateBox *startEdit() const { return m_start; }
    DateBox *endEdit() const { return m_end; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Forgets the dates kept for the run (a new run starts so).
    static void forgetKeptDates();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void okClicked();
    void fillEmpty();

    DateBox *m_start;
    DateBox *m_end;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

} // namespace ui
