#pragma once

#include "ledgers/document_filter.h"
#include "ledgers/forms/query_window.h"
#include "statistics/category_sales.h"

class QCheckBox;
class QLabel;

namespace statistics::forms {

// Tfldqtj "分类销售统计" / "地区销售统计" / "部门销售统计" (OpenMode 1, 2, 3): the sales of
// the period rolled up into goods categories, partner regions or departments, each group
// with its sub-groups, then "其它" and "合计". Every opening starts on the last 30 days
// without filters; 期间 takes the dialog's filters, except its goods (categories) or its
// partner (regions). 明细 shows the goods, partners or departments of the current group in
// Tfldqtj1.
class Tfldqtj : public ledgers::forms::QueryWindow
{
    Q_OBJECT

public:
    explicit Tfldqtj(db::Connection &conn, QWidget *parent = nullptr);

    CategorySalesKind kind() const { return m_kind; }
    QCheckBox *nonZeroBox() const { return m_nonZero; }
    QLabel *filterLabel() const { return m_label; }
    const ledgers::DocumentFilter &filter() const { return m_filter; }
    void showDetail();

protected:
    void takeParameters() override;
    void takePeriodResults(const ui::Txzrq &dialog) override;
    void loadRows() override;
    void activateRow() override { showDetail(); }
    QList<QPair<QString, QString>> printVariables() const override;

private:
    void applyNonZero();

    CategorySalesKind m_kind = CategorySalesKind::None;
    ledgers::DocumentFilter m_filter;
    CategorySales m_sales;
    QCheckBox *m_nonZero = nullptr;
    QLabel *m_label = nullptr;
};

// Tfldqtj1 "分类销售明细" / "地区销售明细" / "部门销售明细": the goods, partners or
// departments of the group row that Tfldqtj's 明细 handed over, with their sales measures.
class Tfldqtj1 : public ledgers::forms::QueryWindow
{
    Q_OBJECT

public:
    explicit Tfldqtj1(db::Connection &conn, QWidget *parent = nullptr);

    QLabel *groupLabel() const { return m_label; }

protected:
    void takeParameters() override;
    void loadRows() override;
    QList<QPair<QString, QString>> printVariables() const override;

private:
    CategorySalesKind m_kind = CategorySalesKind::None;
    QString m_period;
    QLabel *m_label = nullptr;
};

} // namespace statistics::forms
