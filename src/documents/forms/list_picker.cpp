/*
 * Shared behaviour of the record pickers: a subclass supplies recordId and recordNumber for source
 * rows, and choose writes the current record into the shared state or, when its id is 0, rejects
 * with DialogResult 0. A double-click, Enter in the grid or 确定 all run choose.
 */
#include "documents/forms/list_picker.h"

#include "core/shared_state.h"
#include "ui/data_grid.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace documents::forms {

ListPicker::ListPicker(QWidget *parent)
    : QDialog(parent)
    , m_grid(new ui::DataGrid(this))
{
    setWindowTitle(QStringLiteral("单据引用"));
    // Without a close button the dialog ends through its buttons, which set the shared result
    // before closing.
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    m_grid->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->view()->setSortingEnabled(false);
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, &ListPicker::choose);
    // The filter catches Enter on the grid so it chooses the current record.
    m_grid->view()->installEventFilter(this);
}

QHBoxLayout *ListPicker::buttonRow(QPushButton *view)
{
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    connect(ok, &QPushButton::clicked, this, &ListPicker::choose);
    connect(cancel, &QPushButton::clicked, this, [this] {
        core::shared().DialogResult = 0;
        reject();
    });
    auto *row = new QHBoxLayout;
    row->addWidget(view);
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

qint64 ListPicker::currentId() const
{
    const int row = m_grid->currentSourceRow();
    // No current row counts like a filler row: id 0.
    return row < 0 ? 0 : recordId(row);
}

void ListPicker::choose()
{
    core::SharedState &s = core::shared();
    const qint64 id = currentId();
    if (id == 0) {
        s.DialogResult = 0;
        reject();
        return;
    }
    s.OpenId = id;
    s.Result1 = recordNumber(m_grid->currentSourceRow());
    s.DialogResult = 2;
    accept();
}

bool ListPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid->view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace documents::forms
