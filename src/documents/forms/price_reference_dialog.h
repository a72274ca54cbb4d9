#pragma once

#include <QDialog>
#include <QString>

class QPushButton;
class QTableWidget;

namespace db {
class Connection;
}

namespace documents::forms {

// Tjgck "价格参考": the three preset sale prices and the retail price of one goods item
// (code in Param1), for the operator to pick a line price. 确定, a double-click or Enter
// on a row leaves the row's price in ResultFloat with DialogResult 1; 取消 (or Esc)
// leaves DialogResult 0. A price the goods record leaves empty offers 0.
class Tjgck : public QDialog
{
    Q_OBJECT

public:
    explicit Tjgck(db::Connection &conn, QWidget *parent = nullptr);

    QTableWidget *grid() const { return m_grid; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QString goodsCode() const { return m_goods; }

public Q_SLOTS:
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void select_ini();

    db::Connection &m_conn;
    QString m_goods;
    QTableWidget *m_grid;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

} // namespace documents::forms
