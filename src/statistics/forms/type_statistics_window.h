#pragma once

#include "statistics/forms/goods_statistics_window.h"
#include "statistics/type_statistics.h"

#include <optional>

class QPushButton;

namespace statistics::forms {

// The statistics of one document type per active goods item, one window class configured
// by its family; OpenMode chooses the type (see TypeFamily). Every opening starts on the
// last 30 days without filters (the borrowing and lending keep the codes handed); 期间
// chooses another period and filters (the partner only where the family has one).
//   Trade: 明细 (also Enter and a double click) opens the line drill-down of the type;
//          the zero filter is ticked after the showing.
//   Loans: as Trade for the zero filter; the others: unticked.
//   Others than Trade: 查看明细 opens the documents of the type (Tmldjcx, the type in
//          Param8); a double click or Enter opens the goods item.
class TypeStatisticsWindow : public GoodsStatisticsWindow
{
    Q_OBJECT

public:
    TypeStatisticsWindow(db::Connection &conn, TypeFamily family, QWidget *parent = nullptr);

    TypeFamily family() const { return m_family; }
    // The type shown; none when OpenMode chose none.
    const std::optional<TypeStatisticsKind> &kind() const { return m_kind; }
    // 明细 / 查看明细 of the current row.
    void showDetail();

protected:
    void takeParameters() override;
    void takePeriodResults(const ui::Txzrq &dialog) override;
    void loadRows() override;
    void activateRow() override;
    QList<QPair<QString, QString>> printVariables() const override;

private:
    bool hasPartner() const
    {
        return m_family == TypeFamily::Trade || m_family == TypeFamily::Loans;
    }

    TypeFamily m_family;
    std::optional<TypeStatisticsKind> m_kind;
};

// 进货销售单统计: purchase, purchase return, sales, sales return, retail and retail return
// (OpenMode 1 … 6).
class Tjhxsdjtj : public TypeStatisticsWindow
{
    Q_OBJECT
public:
    explicit Tjhxsdjtj(db::Connection &conn, QWidget *parent = nullptr)
        : TypeStatisticsWindow(conn, TypeFamily::Trade, parent)
    {}
};

// 借进借出单统计: borrowed in, returned out, lent out, returned in (OpenMode 1 … 4).
class Tjjjcdjtj : public TypeStatisticsWindow
{
    Q_OBJECT
public:
    explicit Tjjjcdjtj(db::Connection &conn, QWidget *parent = nullptr)
        : TypeStatisticsWindow(conn, TypeFamily::Loans, parent)
    {}
};

// 领料退料等单统计: requisition, material return, finished goods, overage, loss (1 … 5).
class Tlldjtj : public TypeStatisticsWindow
{
    Q_OBJECT
public:
    explicit Tlldjtj(db::Connection &conn, QWidget *parent = nullptr)
        : TypeStatisticsWindow(conn, TypeFamily::Stock, parent)
    {}
};

// 移库主组装单统计: transfers (1) and assembly (2), out and in.
class Tykdjtj : public TypeStatisticsWindow
{
    Q_OBJECT
public:
    explicit Tykdjtj(db::Connection &conn, QWidget *parent = nullptr)
        : TypeStatisticsWindow(conn, TypeFamily::Transfers, parent)
    {}
};

// 调价单统计: cost adjustments.
class Ttjdjtj : public TypeStatisticsWindow
{
    Q_OBJECT
public:
    explicit Ttjdjtj(db::Connection &conn, QWidget *parent = nullptr)
        : TypeStatisticsWindow(conn, TypeFamily::CostAdjustments, parent)
    {}
};

} // namespace statistics::forms
