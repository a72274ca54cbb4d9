#pragma once

#include "ledgers/document_filter.h"
#include "ledgers/forms/query_window.h"
#include "statistics/batch_adjustment.h"
#include "statistics/sales_cost.h"

#include <optional>

#include <QObject>

class QComboBox;
class QLabel;

namespace statistics::forms {

// What a batch adjustment changed, for the windows that show the document's figures in
// memory (the sales cost list, the business result statement): the line of goods `spbm` of
// document `id` of type `djlx` now costs `newAmount` instead of `oldAmount` (each quantity x
// cost to the cent).
class CostCorrections : public QObject
{
    Q_OBJECT

public:
    static CostCorrections &instance();

Q_SIGNALS:
    void lineAdjusted(qint64 id, int djlx, const QString &spbm, double oldAmount,
                      double newAmount);
};

// The batch adjustment and the line split of a shown line, as both cost windows run them:
// the goods must be costed by batch; the adjustment asks the batch picker (Txzpc, mode
// "pcmx") for the batch of the document's warehouse, the split hands the line to Tcfdj.
// True when something was written.
bool adjustLineBatch(db::Connection &conn, const statistics::ShownLine &line);
bool splitShownLine(db::Connection &conn, const statistics::ShownLine &line,
                    const QString &spmc);

// Txscbfx "销售成本统计": the sales-side documents of the period with sales amount, cost and
// gross profit; 期间 (Txzrq3) chooses period, partner, goods, warehouse, handler and
// department; the combos select a type and hide reversed documents; 成本明细 opens Txscbmx.
class Txscbfx : public ledgers::forms::QueryWindow
{
    Q_OBJECT

public:
    explicit Txscbfx(db::Connection &conn, QWidget *parent = nullptr);

    QComboBox *typeCombo() const { return m_type; }
    QComboBox *reversedCombo() const { return m_reversed; }
    QLabel *label1() const { return m_label; }
    const ledgers::DocumentFilter &filter() const { return m_filter; }
    void showCostDetail();

protected:
    void takeParameters() override;
    void takePeriodResults(const ui::Txzrq &dialog) override;
    void loadRows() override;
    QList<QPair<QString, QString>> printVariables() const override;

private:
    void takeFilters();
    void correct(qint64 id, int djlx, const QString &spbm, double oldAmount, double newAmount);

    ledgers::DocumentFilter m_filter;
    QComboBox *m_type;
    QComboBox *m_reversed;
    QLabel *m_label;
};

// Txscbmx "成本明细": the lines of document OpenId of type DialogResult with their cost;
// 调整批次成本 and 拆分数量 for goods costed by batch (neither for settlements or reversed
// documents).
class Txscbmx : public ledgers::forms::QueryWindow
{
    Q_OBJECT

public:
    explicit Txscbmx(db::Connection &conn, QWidget *parent = nullptr);

    qint64 documentId() const { return m_id; }
    int documentType() const { return m_type; }
    void adjustBatch();
    void splitQuantity();

protected:
    void takeParameters() override;
    void loadRows() override;
    void activateRow() override {}

private:
    statistics::ShownLine currentLine() const;

    qint64 m_id = 0;
    int m_type = 0;
    bool m_reversed = false;
    QPushButton *m_adjust;
    QPushButton *m_split;
};

// Tthcjmxz "进货退货差价明细账": every purchase-return line of the period (Param1, Param2)
// with its cost, refund and difference; a line of goods costed by batch can be moved to
// another batch or split, after which the list is read again.
class Tthcjmxz : public ledgers::forms::QueryWindow
{
    Q_OBJECT

public:
    explicit Tthcjmxz(db::Connection &conn, QWidget *parent = nullptr);

    void adjustBatch();
    void splitQuantity();

protected:
    void loadRows() override;

private:
    // The current line when it may be changed (a message otherwise).
    std::optional<statistics::ShownLine> changeableLine(bool split) const;
};

} // namespace statistics::forms
