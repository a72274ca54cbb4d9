#pragma once

#include "ledgers/forms/query_window.h"
#include "statistics/income_expense.h"

class QLabel;

namespace statistics::forms {

// Tsrfytj "其他收入费用统计": the period's amount per income (OpenMode 1) or expense (2) item;
// 明细 lists the item's documents (Tsrfymx).
class Tsrfytj : public ledgers::forms::QueryWindow
{
    Q_OBJECT

public:
    explicit Tsrfytj(db::Connection &conn, QWidget *parent = nullptr);
    IncomeExpense kind() const { return m_kind; }
    void showDetail();

protected:
    void takeParameters() override;
    void loadRows() override;
    void activateRow() override { showDetail(); }
    QList<QPair<QString, QString>> printVariables() const override;

private:
    IncomeExpense m_kind = IncomeExpense::Income;
};

// Tlysrfytj "全年收入费用统计": one row per item, its amounts per month of the year of the
// start date and the year's total; 期间 (Txzrq6) also chooses a handler and a department.
class Tlysrfytj : public ledgers::forms::QueryWindow
{
    Q_OBJECT

public:
    explicit Tlysrfytj(db::Connection &conn, QWidget *parent = nullptr);
    int year() const { return m_year; }
    QLabel *label1() const { return m_label; }

protected:
    void takeParameters() override;
    void takePeriodResults(const ui::Txzrq &dialog) override;
    void loadRows() override;
    void activateRow() override {}
    QList<QPair<QString, QString>> printVariables() const override;

private:
    void takeYear(const QString &startText);

    IncomeExpense m_kind = IncomeExpense::Income;
    int m_year = 0;
    QString m_handler;
    QString m_department;
    QLabel *m_label;
};

// Tjsrbmsrfytj "经手人部门收入费用" (Param3 "sr"/"fy", Param4 "jsr"/"bm") and Tbmsrfytj "部门收入
// 费用" (the department tree with 其它 and 合计): one row per employee or department, one
// column per item; 明细 lists the row's documents.
class IncomeExpenseCrossWindow : public ledgers::forms::QueryWindow
{
    Q_OBJECT

public:
    IncomeExpenseCrossWindow(db::Connection &conn, bool departmentTree, QWidget *parent = nullptr);
    IncomeExpense kind() const { return m_kind; }
    IncomeExpenseGrouping grouping() const { return m_grouping; }
    const CrossTable &cross() const { return m_cross; }
    void showDetail();

protected:
    void takeParameters() override;
    void loadRows() override;
    void activateRow() override { showDetail(); }
    QList<QPair<QString, QString>> printVariables() const override;

private:
    bool m_tree;
    IncomeExpense m_kind = IncomeExpense::Income;
    IncomeExpenseGrouping m_grouping = IncomeExpenseGrouping::Employee;
    CrossTable m_cross;
    QStringList m_shownColumns;
};

class Tjsrbmsrfytj : public IncomeExpenseCrossWindow
{
    Q_OBJECT

public:
    explicit Tjsrbmsrfytj(db::Connection &conn, QWidget *parent = nullptr)
        : IncomeExpenseCrossWindow(conn, false, parent)
    {}
};

class Tbmsrfytj : public IncomeExpenseCrossWindow
{
    Q_OBJECT

public:
    explicit Tbmsrfytj(db::Connection &conn, QWidget *parent = nullptr)
        : IncomeExpenseCrossWindow(conn, true, parent)
    {}
};

// Tsrfymx "收入费用明细": the documents of the period (Param1, Param2) with lines of the item
// Param3 (empty: any), handler Param4 and department Param5 with its sub-departments
// ("其它": none recorded; empty: any), each with the sum of those lines.
class Tsrfymx : public ledgers::forms::QueryWindow
{
    Q_OBJECT

public:
    explicit Tsrfymx(db::Connection &conn, QWidget *parent = nullptr);
    QLabel *label1() const { return m_label; }

protected:
    void takeParameters() override;
    void loadRows() override;
    QList<QPair<QString, QString>> printVariables() const override;

private:
    IncomeExpense m_kind = IncomeExpense::Income;
    QString m_item;
    QString m_handler;
    QString m_department;
    QLabel *m_label;
};

} // namespace statistics::forms
