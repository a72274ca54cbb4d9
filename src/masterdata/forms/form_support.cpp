#include "masterdata/forms/form_support.h"

#include "core/data_module.h"
#include "core/message_boxes.h"
#include "core/prompt_port.h"
#include "db/db_error.h"

#include <QKeyEvent>
#include <QWidget>

namespace masterdata::forms {

db::Connection &accountConnection()
{
    return core::dm1().connection();
}

void showDbError(const db::DbError &error)
{
    core::prompts().message(QStringLiteral("错误"), error.message(),
                            core::PromptPort::Icon::Error);
}

void showRefusal(const Refusal &refusal, const QHash<QString, QWidget *> &boxes)
{
    core::ShowInfo(refusal.message);
    if (QWidget *w = boxes.value(refusal.field.toLower()))
        w->setFocus();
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
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && key->modifiers() == Qt::NoModifier) {
            const int i = int(m_chain.indexOf(static_cast<QWidget *>(watched)));
            for (int j = i + 1; j >= 1 && j < m_chain.size(); ++j) {
                if (m_chain[j]->isEnabled() && m_chain[j]->isVisible()) {
                    m_chain[j]->setFocus();
                    return true;
                }
            }
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace masterdata::forms
