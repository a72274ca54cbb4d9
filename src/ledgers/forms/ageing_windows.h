#pragma once

#include "ledgers/forms/query_window.h"
#include "ledgers/receivable_ageing.h"

#include <QDialog>

class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace ui {
class DateBox;
}

namespace ledgers::forms {

// What the ageing set-up hands to its result: the cut-off and the ticked partners.
struct AgeingRequest
{
    QDate cutoff;
    QStringList partners;  // codes, in code order
};
AgeingRequest &ageingRequest();

// Tyszlfx "应收款帐龄分析条件选择": the day counts of the eight buckets (the labels follow
// them), the cut-off date (kept for the run, the business date when empty) and the
// partners to analyse (a click or Space toggles, 全选 / 取消选择). 确定 saves the buckets
// and shows the result (Tyszlfx1) for the ticked partners.
class Tyszlfx : public QDialog
{
    Q_OBJECT

public:
    explicit Tyszlfx(db::Connection &conn, QWidget *parent = nullptr);

    ui::DateBox *cutoffBox() const { return m_cutoff; }
    QTableWidget *bucketGrid() const { return m_buckets; }
    QTableWidget *partnerGrid() const { return m_partners; }
    QPushButton *okButton() const { return m_ok; }
    const std::vector<AgeingBucket> &buckets() const { return m_rows; }
    QStringList tickedPartners() const;

    void tickAll(bool ticked);
    void togglePartner(int row);
    // 确定.
    void confirm();

    // Forgets the cut-off kept for the run (tests).
    static void forgetCutoff();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load();
    void showBuckets();
    void dayCountEdited(QTableWidgetItem *item);
    void setTick(int row, bool ticked);

    db::Connection &m_conn;
    std::vector<AgeingBucket> m_rows;
    ui::DateBox *m_cutoff;
    QTableWidget *m_buckets;
    QTableWidget *m_partners;
    QPushButton *m_ok;
    bool m_filling = false;
    bool m_refused = false;  // a refused day count is being mended
};

// Tyszlfx1 "帐龄分析": one row per partner of the request with its receivable at the
// cut-off split into the eight buckets (titled by their labels) and the total.
class Tyszlfx1 : public QueryWindow
{
    Q_OBJECT

public:
    explicit Tyszlfx1(db::Connection &conn, QWidget *parent = nullptr);

    const std::vector<AgeingRow> &result() const { return m_result; }
    void showLedger();

protected:
    void loadRows() override;
    void activateRow() override {}
    QList<QPair<QString, QString>> printVariables() const override;
    virtual bool askPeriod();

private:
    std::vector<AgeingRow> m_result;
};

} // namespace ledgers::forms
