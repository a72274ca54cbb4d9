#pragma once

#include "masterdata/flat_master_store.h"
#include "masterdata/sql_text.h"

#include <QDialog>

class QHBoxLayout;
class QPushButton;

namespace ui {
class DataGrid;
}

namespace masterdata::forms {

class FlatEditor;

// The list window of a flat-coded master: the rows of its statement in a grid and the
// buttons 增加, 修改, 删除 and 返回 (double-click or Enter on the grid = 修改). After an
// editor closes the rows are read again and the cursor goes to the row last saved.
class FlatListWindow : public QDialog
{
    Q_OBJECT

public:
    FlatListWindow(db::Connection &conn, const FlatMasterDef &def, QWidget *parent = nullptr);

    ui::DataGrid *grid() const { return m_grid; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *returnButton() const { return m_return; }

    // Code of the row under the cursor ('' when the list is empty).
    QString currentCode() const;
    // Reads the rows of the current statement again; the cursor goes to `code` when
    // given and listed, else to the first row.
    void reload(const QString &code = {});
    // Makes `statement` the list's statement and reads the rows.
    void setStatement(const BoundStatement &statement);

public Q_SLOTS:
    void addRow();
    void editRow();
    void deleteRow();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The editor of the member, opened after OpenMode is set.
    virtual FlatEditor *createEditor(const QString &code);
    // Adds a button of the member before 返回.
    QPushButton *addExtraButton(const QString &text);

    db::Connection &m_conn;
    const FlatMasterDef &m_def;

private:
    void openEditor(EditorMode mode, const QString &code);

    BoundStatement m_statement;
    ui::DataGrid *m_grid;
    QHBoxLayout *m_buttons;
    QPushButton *m_add;
    QPushButton *m_edit;
    QPushButton *m_delete;
    QPushButton *m_return;
};

} // namespace masterdata::forms
