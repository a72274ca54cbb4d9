#pragma once

#include "ledgers/balance_sides.h"
#include "ledgers/forms/query_window.h"
#include "ledgers/performance.h"

class QCheckBox;
class QLabel;

namespace ledgers::forms {

// The business and collection statistics per partner (Tdwhktj) or per handler (Tjsrhktj).
// OpenMode 1 shows every amount, 2 the collections only with 回款明细 (also Enter and double
// click), which opens the detail of the current row for the same period. 只显示不为0 is
// ticked after every load.
class PerformanceWindow : public QueryWindow
{
    Q_OBJECT

public:
    PerformanceWindow(db::Connection &conn, PerformanceBy by, QWidget *parent = nullptr);

    int variant() const { return m_variant; }
    QCheckBox *nonZeroBox() const { return m_nonZero; }
    QPushButton *detailButton() const { return m_detail; }
    void showDetail();

protected:
    void takeParameters() override;
    void takePeriodResults(const ui::Txzrq &dialog) override;
    void loadRows() override;
    void activateRow() override;
    QString printKey() const override;
    QList<QPair<QString, QString>> printVariables() const override;
    bool runCodeNameFilter(CodeNameFilter &filter) override;

private:
    void showCaption();

    PerformanceBy m_by;
    int m_variant = 1;
    QCheckBox *m_nonZero;
    QPushButton *m_detail;
};

class Tdwhktj : public PerformanceWindow
{
    Q_OBJECT

public:
    explicit Tdwhktj(db::Connection &conn, QWidget *parent = nullptr)
        : PerformanceWindow(conn, PerformanceBy::Partner, parent) {}
};

class Tjsrhktj : public PerformanceWindow
{
    Q_OBJECT

public:
    explicit Tjsrhktj(db::Connection &conn, QWidget *parent = nullptr)
        : PerformanceWindow(conn, PerformanceBy::Handler, parent) {}
};

// The money documents behind one figure: of a partner (Tdwhkmxz: Param3 the partner code),
// or (Tjsrhkmxz) of a handler (OpenMode 1, Param3 the employee code or "其它") or of the
// operator who made them (OpenMode 2 collections, 3 retail, 4 payments; Param3 the name).
// 回款金额 is the money with its sign: refunds are negative.
class CollectionDetailWindow : public QueryWindow
{
    Q_OBJECT

public:
    CollectionDetailWindow(db::Connection &conn, bool byPartner, QWidget *parent = nullptr);

    QLabel *personLabel() const { return m_label; }
    int variant() const { return m_variant; }

protected:
    void takeParameters() override;
    void loadRows() override;
    QList<QPair<QString, QString>> printVariables() const override;
    QString printKey() const override
    {
        return m_byPartner ? QStringLiteral("dwhkmx") : QStringLiteral("jsrhkmx");
    }

private:
    bool m_byPartner;
    int m_variant = 1;
    QString m_who;
    QLabel *m_label;
};

class Tdwhkmxz : public CollectionDetailWindow
{
    Q_OBJECT

public:
    explicit Tdwhkmxz(db::Connection &conn, QWidget *parent = nullptr)
        : CollectionDetailWindow(conn, true, parent) {}
};

class Tjsrhkmxz : public CollectionDetailWindow
{
    Q_OBJECT

public:
    explicit Tjsrhkmxz(db::Connection &conn, QWidget *parent = nullptr)
        : CollectionDetailWindow(conn, false, parent) {}
};

// 当期产生应收款金额: per handler the net receivable the period's documents created; 明细
// (also Enter and double click) lists them in Tjsrysmxz.
class Tjsrysk : public QueryWindow
{
    Q_OBJECT

public:
    explicit Tjsrysk(db::Connection &conn, QWidget *parent = nullptr);
    void showDetail();

protected:
    void loadRows() override;
    void activateRow() override { showDetail(); }
};

// 应收款明细: the documents of one handler (Param3; "其它": none) with their 增加 and 减少.
class Tjsrysmxz : public QueryWindow
{
    Q_OBJECT

public:
    explicit Tjsrysmxz(db::Connection &conn, QWidget *parent = nullptr);

protected:
    void takeParameters() override;
    void loadRows() override;

private:
    QString m_handler;
};

// 收付款日报: per operator the money of one kind (Txzrq5: 1 sales, 2 retail, 3 purchases)
// in each account, one column per account made at every load, and 合计. 明细 (also Enter and
// double click) lists the operator's documents in Tjsrhkmxz (OpenMode kind + 1).
class Tsfkrb : public QueryWindow
{
    Q_OBJECT

public:
    explicit Tsfkrb(db::Connection &conn, QWidget *parent = nullptr);

    DailyReportKind kind() const { return m_kind; }
    void showDetail();

protected:
    void takeParameters() override;
    void takePeriodResults(const ui::Txzrq &dialog) override;
    void loadRows() override;
    void activateRow() override { showDetail(); }
    QList<QPair<QString, QString>> printVariables() const override;

private:
    void showCaption();

    DailyReportKind m_kind = DailyReportKind::Sales;
    QStringList m_accountFields;
};

} // namespace ledgers::forms
