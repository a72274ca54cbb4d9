#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace db {
class Connection;
}
namespace ui {
class DataGrid;
class DateBox;
}

namespace masterdata::forms {

// TfrmAccountCuXiao "客户维护费用": the entry of one expense for the customer named in
// its title: date (today at first), amount and note. 确定 accepts, 取消 rejects.
class TfrmAccountCuXiao : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmAccountCuXiao(const QString &customerName, QWidget *parent = nullptr);

    QLabel *titlePanel() const { return m_title; }
    ui::DateBox *dateBox() const { return m_date; }
    QLineEdit *amountBox() const { return m_amount; }
    QPlainTextEdit *notesBox() const { return m_notes; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

public Q_SLOTS:
    // Leaving with a date, amount or note typed and not taken asks first (core::MayLeave).
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_title;
    ui::DateBox *m_date;
    QLineEdit *m_amount;
    QPlainTextEdit *m_notes;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

// TfrmAccountCuXiaoBrowser "客户维护费用列表": one customer's maintenance expenses of a
// period (the last 30 days at first) with their total; 全部 shows every customer's.
// 删除 deletes the expense the operator last picked in the grid.
class TfrmAccountCuXiaoBrowser : public QDialog
{
    Q_OBJECT

public:
    TfrmAccountCuXiaoBrowser(db::Connection &conn, const QString &customerCode,
                             const QString &customerName, QWidget *parent = nullptr);

    ui::DataGrid *grid() const { return m_grid; }
    QLabel *customerLabel() const { return m_customer; }
    ui::DateBox *fromBox() const { return m_from; }
    ui::DateBox *toBox() const { return m_to; }
    QPushButton *button(const QString &text) const;
    // Record number of the expense picked for deletion ('' when none).
    QString notedRecord() const { return m_noted; }

public Q_SLOTS:
    void query();
    void queryAll();
    void addExpense();
    void deleteExpense();

protected:
    void showEvent(QShowEvent *event) override;
    // Shows the entry dialog; true when it was accepted.
    virtual bool runEntry(TfrmAccountCuXiao &entry);

private:
    void load(bool all);
    void noteRow(int sourceRow);

    db::Connection &m_conn;
    QString m_customerCode;
    QString m_customerName;
    QString m_noted;
    QLabel *m_customer;
    ui::DateBox *m_from;
    ui::DateBox *m_to;
    ui::DataGrid *m_grid;
    QList<QPushButton *> m_buttons;
};

} // namespace masterdata::forms
