#pragma once

#include "masterdata/forms/picker_dialog.h"

namespace ui {
class DataGrid;
}

namespace masterdata::forms {

// A code/name picker over a grid without titles: code and name columns. Double-click
// and Enter on the grid choose like 选中.
class CodeNamePicker : public PickerDialog
{
    Q_OBJECT

public:
    CodeNamePicker(db::Connection &conn, const QString &caption, const QString &sql,
                   int codeWidth, int nameWidth, QWidget *parent = nullptr);

    ui::DataGrid *grid() const { return m_grid; }
    int currentRow() const override;
    void setCurrentRow(int row) override;

protected:
    void showRows() override;
    QWidget *rowView() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ui::DataGrid *m_grid;
};

} // namespace masterdata::forms
