/*
 * Implements the picker frame shared by the code/name pickers: the search row, the subclass's view
 * and the button row, and the flow from opening to choice. At every showing it rereads the rows
 * through the statement. openPicker then derives the search text, the filter and the first cursor
 * row from Param1, and the subclass shows the rows. There are two kinds of filter: the text
 * filter, which masterdata::shownRows interprets with the spec, and a subclass predicate m_keep,
 * which wins while it is set. search and each opening clear that predicate. Results go back
 * through DialogResult, Result1 and Result2.
 */
#include "masterdata/forms/picker_dialog.h"

#include "core/shared_state.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "masterdata/forms/form_support.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>
#include <QVBoxLayout>

namespace masterdata::forms {

PickerDialog::PickerDialog(db::Connection &conn, const QString &caption, const QString &sql,
                           const PickerSpec &spec, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_sql(sql)
    , m_spec(spec)
    , m_search(new QLineEdit(this))
    , m_searchButton(new QToolButton(this))
    , m_choose(new QPushButton(QStringLiteral("选中"), this))
    , m_add(new QPushButton(QStringLiteral("新增"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
    , m_layout(new QVBoxLayout(this))
    , m_buttons(new QHBoxLayout)
{
    setWindowTitle(caption);
    m_searchButton->setText(QStringLiteral("查找"));

    auto *top = new QHBoxLayout;
    top->addWidget(m_search, 1);
    top->addWidget(m_searchButton);
    m_layout->addLayout(top);

    m_buttons->addStretch(1);
    m_buttons->addWidget(m_choose);
    m_buttons->addWidget(m_add);
    m_buttons->addWidget(m_cancel);
    m_layout->addLayout(m_buttons);
    // With autoDefault off, Enter in the search box runs only the search through returnPressed and
    // presses none of these buttons.
    for (QPushButton *b : {m_choose, m_add, m_cancel})
        b->setAutoDefault(false);

    connect(m_searchButton, &QToolButton::clicked, this, &PickerDialog::search);
    connect(m_search, &QLineEdit::returnPressed, this, &PickerDialog::search);
    connect(m_choose, &QPushButton::clicked, this, &PickerDialog::choose);
    connect(m_add, &QPushButton::clicked, this, &PickerDialog::addRows);
    // 0 is written before reject, so a caller that reads DialogResult sees no choice.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        core::shared().DialogResult = 0;
        reject();
    });
    resize(420, 460);
}

void PickerDialog::setRowView(QWidget *view)
{
    // Index 1 places the view between the search row (index 0) and the button row.
    m_layout->insertWidget(1, view, 1);
}

QPushButton *PickerDialog::addExtraButton(const QString &text)
{
    auto *b = new QPushButton(text, this);
    b->setAutoDefault(false);
    // Each extra button is inserted at 取消's current index, so 取消 stays last and the extras keep
    // the order they were added in.
    m_buttons->insertWidget(m_buttons->indexOf(m_cancel), b);
    return b;
}

QVector<int> PickerDialog::shownRows() const
{
    // While a predicate is set it alone decides, and m_filter is ignored.
    if (!m_keep)
        return masterdata::shownRows(m_spec, m_rows, m_filter);
    QVector<int> out;
    for (int r = 0; r < m_rows.size(); ++r) {
        if (m_keep(m_rows[r]))
            out << r;
    }
    return out;
}

void PickerDialog::applyRowFilter(std::function<bool(const QStringList &row)> keep)
{
    m_keep = std::move(keep);
    // The text filter is emptied, so the predicate alone shows rows. The cursor goes to the first
    // row it accepts.
    applyFilter(QString());
}

void PickerDialog::reload()
{
    // The rows are cleared first, so a throw from exec leaves them empty. m_fields keeps its last
    // names until the statement runs.
    m_rows.clear();
    db::Rows q = m_conn.exec(m_sql);
    const int columns = q.record().count();
    m_fields.clear();
    for (int c = 0; c < columns; ++c)
        m_fields << q.record().fieldName(c);
    while (q.next()) {
        QStringList row;
        // Every value is kept as text; a null becomes an empty string.
        for (int c = 0; c < columns; ++c)
            row << q.value(c).toString();
        m_rows << row;
    }
}

void PickerDialog::readRows()
{
    try {
        reload();
        m_readFailed = false;
    } catch (const db::DbError &e) {
        showDbError(e);
        m_rows.clear();
        m_readFailed = true;
    }
}

void PickerDialog::applyFilter(const QString &filter)
{
    m_filter = filter;
    showRows();
    const QVector<int> shown = shownRows();
    // The cursor goes to the first shown row, or to -1 when the filter shows none.
    setCurrentRow(shown.isEmpty() ? -1 : shown.first());
}

void PickerDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // DialogResult is reset at every opening. A dialog closed by the title bar goes through
    // QDialog::reject and never reaches the 取消 handler, so it still reports 0.
    core::shared().DialogResult = 0;
    readRows();
    // A row filter left from the last opening is dropped before openPicker derives the filter from
    // Param1.
    m_keep = {};
    const PickerOpening opening = openPicker(m_spec, m_rows, core::shared().Param1);
    m_search->setText(opening.searchText);
    m_filter = opening.filter;
    showRows();
    setCurrentRow(opening.currentRow);
    if (m_rowsTakeFocus)
        rowView()->setFocus();
}

void PickerDialog::search()
{
    // Rows that could not be read (the server away when the picker opened) are read again:
    // the search is the clerk asking for them.
    if (m_readFailed)
        readRows();
    // A search replaces any subclass row filter.
    m_keep = {};
    applyFilter(searchFilter(m_search->text()));
    if (m_rowsTakeFocus)
        rowView()->setFocus();
}

void PickerDialog::choose()
{
    // The cursor row counts only if the current filter shows it; otherwise choosePickerRow gets
    // null.
    const int row = shownRows().contains(currentRow()) ? currentRow() : -1;
    const PickerChoice choice = choosePickerRow(row >= 0 ? &m_rows[row] : nullptr);
    core::SharedState &s = core::shared();
    s.DialogResult = choice.dialogResult;
    // Only a positive result stores the code and name and accepts. Any other result rejects with
    // that value in DialogResult.
    if (choice.dialogResult > 0) {
        s.Result1 = choice.code;
        s.Result2 = choice.name;
        accept();
    } else {
        reject();
    }
}

void PickerDialog::addRows()
{
    // If the editor returns an empty code nothing is reread. After a save the rows are reread and
    // shown under the filter in force. The cursor goes to the shown row whose first column equals
    // the code, ignoring case, or else to the first shown row. A saved code that the filter hides
    // is not selected.
    if (m_addEditor) {
        const QString code = m_addEditor();
        if (code.isEmpty())
            return;
        readRows();
        showRows();
        const QVector<int> shown = shownRows();
        int row = shown.isEmpty() ? -1 : shown.first();
        for (int r : shown) {
            if (m_rows[r].value(0).compare(code, Qt::CaseInsensitive) == 0)
                row = r;
        }
        setCurrentRow(row);
        return;
    }
    // The list window runs, and the rows are reread whatever it did.
    if (m_addOpener)
        m_addOpener();
    readRows();
    // The search in force stays; the cursor goes to the first row shown.
    applyFilter(m_filter);
}

} // namespace masterdata::forms
