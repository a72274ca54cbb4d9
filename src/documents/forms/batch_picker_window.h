#pragma once

#include "documents/batch_picker.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace db {
class Connection;
}
namespace ui {
class DataGrid;
}

namespace documents::forms {

// Txzpc "选择批次": the batches of one goods item, in one warehouse or in all, for the
// operator to choose one. Callers set Param1 (warehouse code, empty for all), Param2 (goods
// code) and Param3 (the mode word: "lrdj", "pcmx", "llcx") and read DialogResult (5 on a
// choice, 0 otherwise), Result1 (batch number), Result2 (production date as yyyy-MM-dd or
// empty), Result3 (the batch's warehouse), ResultDate (production date, written only when
// the batch has one), ResultFloat (cost price) and ResultFloat2 (quantity). The results are
// written only on a choice. Each showing lists the batches again, hides empty ones and
// resets DialogResult; whether 选择 is enabled carries over to a showing without a known
// mode word, as does the goods label when the goods is not found. A picker is made for each
// use, so those two are kept for the run, from one picker to the next.
class Txzpc : public QDialog
{
    Q_OBJECT

public:
    explicit Txzpc(db::Connection &conn, QWidget *parent = nullptr);

    // Back to 选择 enabled and the design label (tests).
    static void forgetKeptState();

    ui::DataGrid *grid() const { return m_grid; }
    QLabel *goodsLabel() const { return m_goods; }
    QCheckBox *hideEmptyBox() const { return m_hideEmpty; }
    QPushButton *chooseButton() const { return m_choose; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *exitButton() const { return m_exit; }
    // The batches listed for this showing (before the check box's filter).
    const QVector<BatchListRow> &batches() const { return m_rows; }

public Q_SLOTS:
    void choose();
    void printList();
    void leave();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    virtual void runPrint();

private:
    void showRows();

    db::Connection &m_conn;
    QVector<BatchListRow> m_rows;
    bool m_costShown = true;
    ui::DataGrid *m_grid;
    QLabel *m_goods;
    QCheckBox *m_hideEmpty;
    QPushButton *m_choose;
    QPushButton *m_print;
    QPushButton *m_exit;
};

} // namespace documents::forms
