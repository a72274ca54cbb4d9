#pragma once

#include "stockdocs/bom_store.h"

#include <QDialog>
#include <QVector>

class QLineEdit;
class QPushButton;

namespace db {
class Connection;
}
namespace ui {
class DataGrid;
}

namespace stockdocs::forms {

// Tbom "BOM清单": the bills of materials, on the left the lists, on the right the lines of
// the current one, below the set count 套数 and the buttons. Also the picker of the pull-in
// of the requisition and assembly documents: 选中 leaves DialogResult := the list's id and
// ResultInt := the set count (a set count that is no whole number from 1 is refused with
// a message); 返回 leaves DialogResult 0.
class Tbom : public QDialog
{
    Q_OBJECT

public:
    explicit Tbom(db::Connection &conn, QWidget *parent = nullptr);

    ui::DataGrid *listGrid() const { return m_lists; }
    ui::DataGrid *lineGrid() const { return m_lines; }
    QLineEdit *setCountEdit() const { return m_sets; }
    QPushButton *chooseButton() const { return m_choose; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *returnButton() const { return m_return; }
    // The id of the current list, 0 when there is none.
    int currentId() const;

public Q_SLOTS:
    void choose();
    void addList();
    void editList();
    void deleteList();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Shows the editor Tbom1 (tests replace it).
    virtual void runEditor();

private:
    void reload();
    void showLines();

    db::Connection &m_conn;
    QVector<BomList> m_rows;
    ui::DataGrid *m_lists;
    ui::DataGrid *m_lines;
    QLineEdit *m_sets;
    QPushButton *m_choose;
    QPushButton *m_add;
    QPushButton *m_edit;
    QPushButton *m_delete;
    QPushButton *m_return;
};

} // namespace stockdocs::forms
