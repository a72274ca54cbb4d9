#pragma once

#include "stockdocs/bom_store.h"

#include <QDialog>
#include <QStyledItemDelegate>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace db {
class Connection;
}

namespace stockdocs::forms {

// Tbom1 "BOM清单编辑": the name of one bill of materials and its lines (出库 or 入库, goods,
// quantity per set). OpenMode 1 starts a new list, 2 edits the list whose id is in
// DialogResult. 确定 checks and saves, and closes only when both succeed; 取消 closes.
//
// Goods are typed in the code column: Enter finds them by barcode, code or name, else
// opens the goods picker with the typed text; a line whose goods are found gets quantity 1
// when it had none. A double-click on the code cell opens the picker. Enter moves through
// the line: 入库/出库, code, quantity, then the next line's flag.
class Tbom1 : public QDialog
{
    Q_OBJECT

public:
    enum Column { FlagColumn, CodeColumn, NameColumn, SpecColumn, ModelColumn, UnitColumn,
                  QuantityColumn, ColumnCount };

    explicit Tbom1(db::Connection &conn, QWidget *parent = nullptr);

    QLineEdit *nameEdit() const { return m_name; }
    QTableWidget *grid() const { return m_grid; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The draft as the editor holds it now.
    BomDraft draft() const;

    // Resolves `text` typed into the code cell of `row` (Enter): by barcode, code, name,
    // else through the picker.
    void enterGoods(int row, const QString &text);
    // Opens the goods picker for `row` with `text`.
    void pickGoods(int row, const QString &text);

public Q_SLOTS:
    void confirm();
    // Leaving with a name or lines typed and not saved asks first (core::MayLeave).
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Shows the goods picker with Param2 := `text`; true when a goods was chosen (its code
    // in Result1). Tests replace it.
    virtual bool runPicker(const QString &text);

private:
    void load();
    void appendBlankLines(int count);
    void setLine(int row, const BomLine &line);
    // Fills the line's goods columns from a lookup by the kinds in order; false: not found.
    bool resolve(int row, const QString &text, const QStringList &kinds);
    void clearLine(int row);
    void cellChanged(int row, int column);
    QString code(int row) const;

    db::Connection &m_conn;
    int m_id = 0;
    // The list as it was loaded, to tell whether anything was typed since.
    BomDraft m_start;
    bool m_filling = false;
    QLineEdit *m_name;
    QTableWidget *m_grid;
    QStyledItemDelegate *m_codeDelegate = nullptr;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

} // namespace stockdocs::forms
