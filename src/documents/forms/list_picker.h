#pragma once

#include <QDialog>

class QHBoxLayout;
class QPushButton;

namespace ui {
class DataGrid;
}

namespace documents::forms {

// What the pickers of orders and earlier documents share: a list of records that ends with
// empty filler rows, where 确定, a double-click or Enter chooses the current record (OpenId
// its id, Result1 its number, DialogResult 2) and a filler row or 取消 chooses nothing
// (DialogResult 0). Only 确定 or 取消 close it.
class ListPicker : public QDialog
{
    Q_OBJECT

public:
    ui::DataGrid *grid() const { return m_grid; }
    void choose();

protected:
    explicit ListPicker(QWidget *parent);

    // The id (0: a filler row) and number of the record in source row `row`.
    virtual qint64 recordId(int row) const = 0;
    virtual QString recordNumber(int row) const = 0;
    qint64 currentId() const;
    // The bottom row: `view` (查看单据) on the left, 确定 and 取消 on the right.
    QHBoxLayout *buttonRow(QPushButton *view);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ui::DataGrid *m_grid;
};

} // namespace documents::forms
