#include "ui/keyboard_flow.h"

#include "ui/typed_entry.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QRadioButton>

namespace ui {

namespace {

// Presses the focused push or tool button on Enter.
class ButtonEnter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        // Check and radio boxes keep Enter for the chains that pass over them.
        if (!button || qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
            return false;
        if (!isEnterKey(static_cast<QKeyEvent *>(event)) || !button->isEnabled())
            return false;
        button->click();
        return true;
    }
};

} // namespace

bool isEnterKey(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
           && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

void installKeyboardFlow(QApplication &app)
{
    static const char Installed[] = "jxcKeyboardFlow";
    if (app.property(Installed).toBool())
        return;
    app.setProperty(Installed, true);
    app.installEventFilter(new ButtonEnter(&app));
}

EnterChain::EnterChain(const QWidgetList &chain, QObject *parent)
    : QObject(parent)
{
    setChain(chain);
}

void EnterChain::setChain(const QWidgetList &chain)
{
    for (QWidget *w : std::as_const(m_chain))
        w->removeEventFilter(this);
    m_chain = chain;
    for (QWidget *w : std::as_const(m_chain))
        w->installEventFilter(this);
}

bool EnterChain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !isEnterKey(static_cast<QKeyEvent *>(event)))
        return QObject::eventFilter(watched, event);
    // Enter in a cell's editor is the editor's: its view takes the cell once the key is
    // handled and may refuse it with a message box. Moving the focus now would take the
    // cell a second time, and the view would close and destroy the editor under that
    // box while the first taking still uses it.
    if (auto *view = qobject_cast<QAbstractItemView *>(watched)) {
        const QWidget *focus = QApplication::focusWidget();
        if (focus && focus != view && view->isAncestorOf(focus))
            return false;
    }
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (button && !qobject_cast<QCheckBox *>(button) && !qobject_cast<QRadioButton *>(button)) {
        button->click();
        return true;
    }
    // A date that does not exist, a number that is none, is told and keeps the focus until
    // mended.
    if (auto *entry = dynamic_cast<TypedEntry *>(watched); entry && !entry->confirmTyped())
        return true;
    const int i = int(m_chain.indexOf(static_cast<QWidget *>(watched)));
    for (int j = i + 1; j >= 1 && j < m_chain.size(); ++j) {
        if (m_chain[j]->isEnabled() && m_chain[j]->isVisible()) {
            // Marked as a keyboard move, the window draws the focus frame of the button.
            m_chain[j]->window()->setAttribute(Qt::WA_KeyboardFocusChange);
            m_chain[j]->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return true;
}

} // namespace ui
