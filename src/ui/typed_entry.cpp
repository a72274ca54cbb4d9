#include "ui/typed_entry.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>

namespace ui {

bool confirmTypedEntries(QWidget *window)
{
    for (QWidget *w : window->findChildren<QWidget *>()) {
        auto *entry = dynamic_cast<TypedEntry *>(w);
        if (!entry || !w->isVisibleTo(window) || !w->isEnabled())
            continue;
        if (auto *edit = qobject_cast<QLineEdit *>(w); edit && edit->isReadOnly())
            continue;
        if (!entry->confirmTyped())
            return false;
    }
    return true;
}

void reopenCellEditor(QAbstractItemView *view, const QModelIndex &index, const QString &typed)
{
    // The view closes the editor that was refused after the model was told; the new one
    // opens once it is gone.
    const QPersistentModelIndex cell(index);
    QTimer::singleShot(0, view, [view = QPointer<QAbstractItemView>(view), cell, typed] {
        if (!view || !cell.isValid())
            return;
        view->setCurrentIndex(cell);
        view->setFocus();
        view->edit(cell);
        if (auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(cell))) {
            editor->setText(typed);
            editor->selectAll();
        }
    });
}

} // namespace ui
