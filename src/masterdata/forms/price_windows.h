#pragma once

#include "masterdata/price_management.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QPushButton;

namespace db {
class Connection;
}
namespace ui {
class DataGrid;
}

namespace masterdata::forms {

class NumberBox;

// Twjgl1 "价格修改": the five sale prices of one goods item; 确定 writes the ones the
// operator changed (no checks) and closes, 取消 closes.
class Twjgl1 : public QDialog
{
    Q_OBJECT

public:
    Twjgl1(db::Connection &conn, const QString &code, const GoodsPrices &prices,
           QWidget *parent = nullptr);

    // The box of ysj1, ysj2, ysj3, lsj or zdsj.
    NumberBox *priceBox(const QString &column) const;
    QPushButton *okButton() const { return m_ok; }

public Q_SLOTS:
    void confirm();
    // Leaving with a price typed and not saved asks first (core::MayLeave).
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    GoodsPrices typedPrices() const;
    // Reads the prices again after another workstation changed them, keeping what was
    // typed.
    void reread();

    db::Connection &m_conn;
    QString m_code;
    GoodsPrices m_shown;
    QList<NumberBox *> m_boxes;
    // What each box read when the dialog opened.
    QList<std::optional<double>> m_start;
    QPushButton *m_ok;
};

// Twjgl2 "修改公式": target 等于 source, operation and constant, with the decimals the
// product or quotient is rounded to; 确定 sets the target of every listed goods item in
// one transaction after a question. A constant of 0 just closes. The choices last from
// one use to the next.
class Twjgl2 : public QDialog
{
    Q_OBJECT

public:
    Twjgl2(db::Connection &conn, const QStringList &codes, QWidget *parent = nullptr);

    PriceFormula formula() const;
    QComboBox *targetBox() const { return m_target; }
    QComboBox *sourceBox() const { return m_source; }
    QComboBox *operationBox() const { return m_operation; }
    NumberBox *constantBox() const { return m_constant; }
    QComboBox *decimalsBox() const { return m_decimals; }
    QPushButton *okButton() const { return m_ok; }
    // Whether 确定 wrote prices.
    bool changed() const { return m_changed; }

public Q_SLOTS:
    void confirm();

public:
    // However the dialog closes (确定, 取消, Esc), its choices are kept for the next use.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void keepChoices();

    db::Connection &m_conn;
    QStringList m_codes;
    bool m_changed = false;
    QComboBox *m_target;
    QComboBox *m_source;
    QComboBox *m_operation;
    NumberBox *m_constant;
    QComboBox *m_decimals;
    QPushButton *m_ok;
};

// Twjgl "物价管理": the sale prices of the active goods beside their costs and the gross
// margin of 预售价1. The goods filter narrows the list (for the rest of the run); prices
// change one by one (修改售价) or by formula over every listed goods item (批量修改).
class Twjgl : public QDialog
{
    Q_OBJECT

public:
    explicit Twjgl(db::Connection &conn, QWidget *parent = nullptr);

    // Back to all active goods (another account set).
    static void forgetKeptStatement();

    ui::DataGrid *grid() const { return m_grid; }
    QPushButton *button(const QString &text) const;
    QString currentCode() const;
    // The codes of the listed goods, in list order.
    QStringList listedCodes() const;
    void reload(const QString &code = {});

public Q_SLOTS:
    void filter();
    void editPrices();
    void applyFormula();
    void printPreview();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    db::Connection &m_conn;
    ui::DataGrid *m_grid;
    QList<QPushButton *> m_buttons;
};

} // namespace masterdata::forms
