#pragma once

#include "ledgers/forms/query_window.h"
#include "ledgers/order_query.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace db {
class Connection;
}
namespace ui {
class DateBox;
}

namespace ledgers::forms {

// 查询条件 of the order browser (Param1: the order type). Its fields keep their contents for
// the whole run. The partner and handler are typed (code or name, then Enter) or picked;
// the name is shown and the code kept behind it; a text typed over a chosen name falls back
// to the chosen one on leaving, an emptied one removes the condition. 确定 leaves
// DialogResult 2, Result1 a readable account of the criteria, Result2 the order type, and
// the criteria themselves for the browser (lastCriteria()); 取消 DialogResult 0.
class Tddcx1 : public QDialog
{
    Q_OBJECT

public:
    explicit Tddcx1(db::Connection &conn, QWidget *parent = nullptr);

    // The criteria of the last 确定 in this run.
    static const OrderCriteria &lastCriteria();
    // Forgets what the fields kept (tests; a new run starts so).
    static void forgetKept();

    ui::DateBox *startEdit() const { return m_start; }
    ui::DateBox *endEdit() const { return m_end; }
    ui::DateBox *deliveryStartEdit() const { return m_deliveryStart; }
    ui::DateBox *deliveryEndEdit() const { return m_deliveryEnd; }
    QLineEdit *partnerEdit() const { return m_partner; }
    QLineEdit *handlerEdit() const { return m_handler; }
    QString partnerCode() const { return m_partnerCode; }
    QString handlerCode() const { return m_handlerCode; }
    QLineEdit *numberEdit() const { return m_number; }
    QLineEdit *summaryEdit() const { return m_summary; }
    QComboBox *completionBox() const { return m_completion; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Chooser
    {
        QLineEdit *edit;
        QString *code;
        const char *kind;    // lookup kind: "wldw", "ygbm"
        const char *picker;  // "Twldwbmcx", "Tygbmcx"
        QWidget *next;
    };
    void enterIn(const Chooser &c);
    void pick(const Chooser &c);
    void settle(const Chooser &c);
    void keep();

    db::Connection &m_conn;
    int m_orderType = 1;
    ui::DateBox *m_start;
    ui::DateBox *m_end;
    ui::DateBox *m_deliveryStart;
    ui::DateBox *m_deliveryEnd;
    QLineEdit *m_partner;
    QLineEdit *m_handler;
    QString m_partnerCode;
    QString m_handlerCode;
    QLineEdit *m_number;
    QLineEdit *m_summary;
    QComboBox *m_completion;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

// 采购订单查询 / 销售订单查询: the orders of the criteria Tddcx1 accepted. 新增订单 (also Enter
// in the grid) opens a new order and then reloads and goes to the last row; 修改 (also a
// double click) opens the current order and reloads when it was saved; 过滤 asks again.
class Tddcx : public QueryWindow
{
    Q_OBJECT

public:
    explicit Tddcx(db::Connection &conn, QWidget *parent = nullptr);

    const OrderCriteria &criteria() const { return m_criteria; }
    void newOrder();
    void editOrder();
    void filterAgain();

protected:
    void takeParameters() override;
    void loadRows() override;
    void activateRow() override { editOrder(); }
    QList<QPair<QString, QString>> printVariables() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void takeCriteria();
    QString formName() const;

    OrderCriteria m_criteria;
};

} // namespace ledgers::forms
