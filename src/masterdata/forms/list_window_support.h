#pragma once

#include <QBoxLayout>
#include <QDialog>
#include <QList>
#include <QPair>
#include <QPushButton>
#include <QString>

#include <functional>

class QEvent;
class QObject;

namespace db {
class Connection;
}
namespace ui {
class DataGrid;
}

namespace masterdata::forms {

class MasterTreeView;

// The pieces the grid list windows of the masters share; each window keeps its own
// columns, statement and editor and passes them in.

// Adds one button to `row` for each action, in order: its text, and the slot of
// `window` a click runs (none: the window closes accepted). Enter never presses them.
template<typename Window>
QList<QPushButton *> addActionButtons(Window *window, QBoxLayout *row,
                                      const QList<QPair<QString, void (Window::*)()>> &actions)
{
    QList<QPushButton *> out;
    for (const auto &a : actions) {
        auto *b = new QPushButton(a.first, window);
        b->setAutoDefault(false);
        row->addWidget(b);
        out << b;
        if (a.second)
            QObject::connect(b, &QPushButton::clicked, window, a.second);
        else
            QObject::connect(b, &QPushButton::clicked, window, &QDialog::accept);
    }
    return out;
}

// Readies a list window's grid: one row chosen at a time, Enter in it seen by `window`.
void setUpListGrid(ui::DataGrid &grid, QObject *window);

// The button of `buttons` showing `text` (nullptr when none does).
QPushButton *buttonWithText(const QList<QPushButton *> &buttons, const QString &text);

// Whether `event` is Enter pressed in the grid's view.
bool isEnterInGrid(const ui::DataGrid &grid, QObject *watched, QEvent *event);

// The value of `field` in the row under the cursor ('' when there is none).
QString currentValue(const ui::DataGrid &grid, const QString &field);

// Shows only the rows whose `field` begins with `code`, without regard to case (all rows
// for ''). The cursor goes to the first row shown when it is on none.
void showRowsBeginningWith(ui::DataGrid &grid, const QString &field, const QString &code);

// Readies the shared state for the master's editor on a new row, its category preset
// from the tree's current node; false, after telling to add a category first, when the
// tree has none.
bool readyEditorForNew(const MasterTreeView &tree);
// Readies the shared state for the master's editor on the row of `code`; false when the
// grid shows no rows or there is no such code.
bool readyEditorForRow(const ui::DataGrid &grid, const QString &code);

// Asks, then deletes `code` through `remove` (false: records name it, which is told;
// a database error is shown). After a delete the grid reads its rows again through
// `reload` and the cursor stays at its row number, or on the last row.
void deleteListedRow(ui::DataGrid &grid, const QString &code,
                     const std::function<bool()> &remove, const std::function<void()> &reload);

// Shows the print form `formKey` of the rows shown; nothing when the grid shows none.
void previewShownRows(db::Connection &conn, ui::DataGrid &grid, const QString &formKey,
                      QWidget *parent);

} // namespace masterdata::forms
