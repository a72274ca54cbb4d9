#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace db {
class Connection;
}
namespace ui {
class EnterChain;
}

namespace statistics::forms {

// Tcfdj "拆分单据": splits line ResultInt2 of document OpenId (type ResultInt: 4, 5, 7, 8 or
// 2) of quantity ResultFloat into two parts; Param1..Param5 are the goods code and name,
// batch, production date and cost price shown. DialogResult is 1 after a split, else 0.
class Tcfdj : public QDialog
{
    Q_OBJECT

public:
    explicit Tcfdj(db::Connection &conn, QWidget *parent = nullptr);

    QLineEdit *quantityEdit() const { return m_quantity; }
    QLineEdit *firstEdit() const { return m_first; }
    QLineEdit *secondEdit() const { return m_second; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *valueLabel(int index) const { return m_values[index]; }

public Q_SLOTS:
    void confirm();

protected:
    void showEvent(QShowEvent *event) override;

private:
    db::Connection &m_conn;
    qint64 m_id = 0;
    int m_type = 0;
    int m_hh = 0;
    double m_sl = 0;
    QString m_spbm;
    QLabel *m_values[5];
    QLineEdit *m_quantity;
    QLineEdit *m_first;
    QLineEdit *m_second;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

} // namespace statistics::forms
