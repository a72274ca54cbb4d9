#pragma once

#include "masterdata/opening_balances.h"

#include <QDialog>
#include <QStringList>
#include <QVector>

class QAbstractItemModel;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTableWidgetItem;

namespace db {
class Connection;
}

namespace masterdata::forms {

// The frame of the two opening-amount windows: a grid of rows whose amount cells are
// typed in (rows cannot be added or deleted), a footer with the total and the count, and
// the buttons 保存退出 and 打印预览. The stored opening values are read when the window
// is shown; 保存退出 writes the rows whose amounts were changed and closes. A typed
// amount is taken with at most two decimals, an emptied cell as 0; a text that is no
// number is refused with an error box and stays in the cell to be mended.
class OpeningAmountWindow : public QDialog
{
    Q_OBJECT

public:
    struct Column
    {
        QString field;
        QString caption;
        bool amount = false;  // typed in; footer sum "#.##"
    };

    QTableWidget *grid() const { return m_grid; }
    QTableWidget *footer() const { return m_footer; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *printButton() const { return m_print; }
    // The footer text of a column by field name.
    QString footerText(const QString &field) const;
    // The amount shown in a cell, by row and field.
    double amountAt(int row, const QString &field) const;

    // Leaving with typed amounts not yet saved asks first (core::MayLeave); a cell whose
    // typed text is refused keeps the window open to be mended.
    void reject() override;

public Q_SLOTS:
    void saveAndClose();
    void printPreview();

protected:
    OpeningAmountWindow(db::Connection &conn, const QString &caption, QList<Column> columns,
                        QWidget *parent);

    void showEvent(QShowEvent *event) override;

    // Reads the rows: the texts of the columns (amounts as numbers).
    virtual QVector<QVariantList> readRows() = 0;
    // Writes the changes of the amount columns: per amount column, the edits in row order.
    virtual void write(const QVector<QVector<OpeningAmountEdit>> &edits) = 0;
    // After the rows are shown, and before saving (the partner window's filters).
    virtual void afterFill() {}
    virtual void beforeSave() {}
    virtual QString reportKey() const = 0;
    // Shows the print dialog with the rows of the grid.
    virtual void runPrint(const QAbstractItemModel *rows);

    int columnOf(const QString &field) const;
    void updateFooter();
    void setRowShown(int row, bool shown);

    db::Connection &m_conn;

private:
    void cellChanged(QTableWidgetItem *item);
    bool commitEditor();
    bool hasChanges() const;

    QList<Column> m_columns;
    QVector<QVariantList> m_shown;  // the rows as read when the window was shown
    bool m_filling = false;
    bool m_refused = false;  // a refused amount is being mended
    QTableWidget *m_grid;
    QTableWidget *m_footer;
    QPushButton *m_save;
    QPushButton *m_print;
};

// Tqcysyf "期初应收应付": the opening receivable and payable of every active partner,
// with the amount filters 全部, 金额为0 and 金额不为0.
class Tqcysyf : public OpeningAmountWindow
{
    Q_OBJECT

public:
    explicit Tqcysyf(db::Connection &conn, QWidget *parent = nullptr);

    QRadioButton *allButton() const { return m_all; }
    QRadioButton *zeroButton() const { return m_zero; }
    QRadioButton *nonZeroButton() const { return m_nonZero; }

protected:
    QVector<QVariantList> readRows() override;
    void write(const QVector<QVector<OpeningAmountEdit>> &edits) override;
    void afterFill() override;
    void beforeSave() override;
    QString reportKey() const override { return QStringLiteral("qcysyf"); }

private:
    void applyFilter();

    QRadioButton *m_all;
    QRadioButton *m_zero;
    QRadioButton *m_nonZero;
};

// Tqcxjyh "期初现金银行": the opening balance of every cash and bank account.
class Tqcxjyh : public OpeningAmountWindow
{
    Q_OBJECT

public:
    explicit Tqcxjyh(db::Connection &conn, QWidget *parent = nullptr);

protected:
    QVector<QVariantList> readRows() override;
    void write(const QVector<QVector<OpeningAmountEdit>> &edits) override;
    QString reportKey() const override { return QStringLiteral("qcxjyh"); }
};

} // namespace masterdata::forms
