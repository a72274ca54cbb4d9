#pragma once

#include "masterdata/picker_protocol.h"

#include <QDialog>
#include <QString>

#include <functional>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace db {
class Connection;
}

namespace masterdata::forms {

// The frame of every code/name picker: a search box with its button above the rows,
// and the buttons 选中, 新增 and 取消. It takes the typed text from Param1 and leaves
// the choice in Result1 (code), Result2 (name) and DialogResult (2; 0 when cancelled or
// when nothing is listed). Subclasses show the rows (a grid or a tree).
class PickerDialog : public QDialog
{
    Q_OBJECT

public:
    // `sql` lists the rows: code first, name second, then whatever the view needs.
    PickerDialog(db::Connection &conn, const QString &caption, const QString &sql,
                 const PickerSpec &spec, QWidget *parent = nullptr);

    // 新增 shows this (the master's list window); the picker then rereads its rows.
    void setAddOpener(std::function<void()> opener) { m_addOpener = std::move(opener); }
    // 新增 shows this instead (the master's editor), which returns the code it saved ('' for
    // none); after a save the picker rereads its rows, keeps its filter and puts the cursor
    // on that code.
    void setAddEditor(std::function<QString()> editor) { m_addEditor = std::move(editor); }

    QLineEdit *searchBox() const { return m_search; }
    QToolButton *searchButton() const { return m_searchButton; }
    QPushButton *chooseButton() const { return m_choose; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *cancelButton() const { return m_cancel; }

    const PickerRows &rows() const { return m_rows; }
    // Field names of the row columns, as the statement gives them.
    const QStringList &fields() const { return m_fields; }
    // The filter in force and the rows it shows.
    QString filter() const { return m_filter; }
    QVector<int> shownRows() const;
    // Whether a search or a row filter (below) is in force.
    bool isFiltered() const { return bool(m_keep) || !m_filter.isEmpty(); }
    // A filter of the subclass's own (a category node, say) in place of the search: the
    // rows `keep` accepts are shown, the cursor goes to the first. The next search, and
    // the next opening, replace it.
    void applyRowFilter(std::function<bool(const QStringList &row)> keep);
    // The row under the cursor (index into rows()), -1 when none.
    virtual int currentRow() const = 0;
    virtual void setCurrentRow(int row) = 0;

public Q_SLOTS:
    void search();
    void choose();
    void addRows();

protected:
    void showEvent(QShowEvent *event) override;
    // The row views: fill with the shown rows, and the widget that takes the focus.
    virtual void showRows() = 0;
    virtual QWidget *rowView() const = 0;
    // Places the subclass's view between the search row and the buttons.
    void setRowView(QWidget *view);
    // Whether the rows take the focus at opening and after a search (they do unless a
    // subclass says otherwise; the focus then stays where it is).
    void setRowsTakeFocus(bool take) { m_rowsTakeFocus = take; }
    // Whether a typed text always filters the rows, leaving them empty when it finds none
    // (PickerSpec::typedTextFilters).
    void setTypedTextFilters(bool on) { m_spec.typedTextFilters = on; }
    // Adds a button of the subclass before 取消.
    QPushButton *addExtraButton(const QString &text);

private:
    void reload();
    // reload(), its failure told and the rows left empty.
    void readRows();
    void applyFilter(const QString &filter);

    db::Connection &m_conn;
    QString m_sql;
    PickerSpec m_spec;
    PickerRows m_rows;
    QStringList m_fields;
    QString m_filter;
    std::function<void()> m_addOpener;
    std::function<QString()> m_addEditor;
    std::function<bool(const QStringList &row)> m_keep;
    bool m_rowsTakeFocus = true;
    bool m_readFailed = false;  // the last read of the rows failed

    QLineEdit *m_search;
    QToolButton *m_searchButton;
    QPushButton *m_choose;
    QPushButton *m_add;
    QPushButton *m_cancel;
    QVBoxLayout *m_layout;
    QHBoxLayout *m_buttons;
};

} // namespace masterdata::forms
