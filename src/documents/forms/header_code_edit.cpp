#include "documents/forms/header_code_edit.h"

#include "core/master_lookup.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "masterdata/forms/flat_master_windows.h"
#include "masterdata/forms/item_pickers.h"
#include "masterdata/forms/partner_picker.h"
#include "masterdata/forms/tree_master_windows.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

#include <memory>

namespace documents::forms {

namespace {

std::unique_ptr<QDialog> makePicker(db::Connection &conn, const QString &kind, QWidget *parent)
{
    using namespace masterdata::forms;
    if (kind == QLatin1String("wldw"))
        return std::make_unique<Twldwbmcx>(conn, parent);
    if (kind == QLatin1String("ckbm"))
        return std::make_unique<Tckbmcx>(conn, parent);
    if (kind == QLatin1String("bmbm"))
        return std::make_unique<Tbmbmcx>(conn, parent);
    if (kind == QLatin1String("ygbm"))
        return std::make_unique<Tygbmcx>(conn, parent);
    if (kind == QLatin1String("xjyhbm"))
        return std::make_unique<Txjyhbmcx>(conn, parent);
    if (kind == QLatin1String("fybm"))
        return std::make_unique<Tfybmcx>(conn, parent);
    if (kind == QLatin1String("sybm"))
        return std::make_unique<Tsybmcx>(conn, parent);
    return nullptr;
}

// What a record of master `kind` is called in a message.
QString masterName(const QString &kind)
{
    static const struct
    {
        const char *kind;
        const char *name;
    } names[] = {{"wldw", "往来单位"}, {"ckbm", "仓库"},     {"bmbm", "部门"},
                 {"ygbm", "职员"},     {"xjyhbm", "帐户"},   {"fybm", "费用项目"},
                 {"sybm", "收入项目"}};
    for (const auto &n : names) {
        if (kind == QLatin1String(n.kind))
            return QString::fromUtf8(n.name);
    }
    return QStringLiteral("记录");
}

} // namespace

QString unknownTypedCodeMessage(const QString &kind, const QString &typed)
{
    return QStringLiteral("没有找到代码或名称是“%1”的%2。请改正后再按回车，或按 F4 选择。")
        .arg(typed, masterName(kind));
}

CodePicker defaultCodePicker(db::Connection &conn, QWidget *parent)
{
    QPointer<QWidget> owner(parent);
    return [&conn, owner](const QString &kind, const QString &typed) {
        core::SharedState &s = core::shared();
        s.Param1 = typed;
        s.DialogResult = 0;
        std::unique_ptr<QDialog> picker = makePicker(conn, kind, owner.data());
        if (!picker)
            return false;
        picker->exec();
        return s.DialogResult > 0;
    };
}

HeaderCodeEdit::HeaderCodeEdit(db::Connection &conn, const QString &kind, QWidget *parent)
    : QWidget(parent)
    , m_conn(conn)
    , m_kind(kind)
    , m_edit(new QLineEdit(this))
    , m_button(new QToolButton(this))
{
    m_picker = defaultCodePicker(conn, this);
    m_button->setText(QStringLiteral("…"));
    m_button->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_edit);
    layout->addWidget(m_button);
    setFocusProxy(m_edit);
    m_edit->installEventFilter(this);
    connect(m_button, &QToolButton::clicked, this, &HeaderCodeEdit::pick);
}

QString HeaderCodeEdit::text() const
{
    return m_edit->text();
}

void HeaderCodeEdit::setCode(const QString &code)
{
    m_code = code;
    const auto found = code.isEmpty() ? std::nullopt
                                      : core::lookupCodeName(m_conn, m_kind, code,
                                                             QStringLiteral("bm"));
    m_shown = found ? found->name : QString();
    m_edit->setText(m_shown);
}

void HeaderCodeEdit::setChoice(const QString &code, const QString &name)
{
    m_code = code;
    m_shown = name;
    m_edit->setText(name);
}

void HeaderCodeEdit::clearChoice()
{
    setChoice(QString(), QString());
}

void HeaderCodeEdit::setEditable(bool editable)
{
    m_editable = editable;
    m_edit->setReadOnly(!editable);
    m_button->setEnabled(editable);
}

void HeaderCodeEdit::take(const QString &code, const QString &name)
{
    setChoice(code, name);
    emit changed();
    emit movedOn();
}

void HeaderCodeEdit::pick()
{
    runPicker();
}

void HeaderCodeEdit::runPicker()
{
    if (!m_editable || m_picking)
        return;
    m_picking = true;
    const bool chosen = m_picker && m_picker(m_kind, m_edit->text().trimmed());
    m_picking = false;
    if (!chosen) {
        m_edit->setFocus();
        return;
    }
    const core::SharedState &s = core::shared();
    take(s.Result1, s.Result2);
}

void HeaderCodeEdit::enterPressed()
{
    const QString typed = m_edit->text().trimmed();
    if (typed == m_shown.trimmed() && !m_code.isEmpty()) {
        emit movedOn();  // the choice shown is confirmed as it stands
        return;
    }
    if (typed.isEmpty() && !m_required) {
        // Nothing is asked of an empty field the document can do without.
        const bool hadCode = !m_code.isEmpty();
        clearChoice();
        if (hadCode)
            emit changed();
        emit movedOn();
        return;
    }
    for (const QString &by : {QStringLiteral("bm"), QStringLiteral("mc")}) {
        if (const auto found = core::lookupCodeName(m_conn, m_kind, typed, by)) {
            take(found->code, found->name);
            return;
        }
    }
    runPicker();
}

bool HeaderCodeEdit::confirmTyped()
{
    if (!m_editable || m_picking || m_edit->text() == m_shown)
        return true;
    const QString previous = m_code;
    const QString typed = m_edit->text().trimmed();
    if (typed.isEmpty()) {
        clearChoice();
        if (!previous.isEmpty())
            emit changed();
        return true;
    }
    for (const QString &by : {QStringLiteral("bm"), QStringLiteral("mc")}) {
        if (const auto found = core::lookupCodeName(m_conn, m_kind, typed, by)) {
            setChoice(found->code, found->name);
            if (m_code != previous)
                emit changed();
            return true;
        }
    }
    // What was typed stays to be mended; the choice before it stays until then.
    core::RefuseTypedValue(unknownTypedCodeMessage(m_kind, typed));
    m_edit->setFocus();
    m_edit->selectAll();
    // Left by Tab or a click, the edit ends its leaving after this (and drops the selection):
    // selected again once that is done.
    QMetaObject::invokeMethod(m_edit, &QLineEdit::selectAll, Qt::QueuedConnection);
    return false;
}

void HeaderCodeEdit::leave(Qt::FocusReason reason)
{
    // An emptied field clears the choice however it is left. Typed text is taken or refused
    // when the operator leaves the field (Tab, a click elsewhere, a shortcut); the focus
    // going to a box or another window, or away with a closing window, leaves it as it is,
    // for the window's own confirming (保存, 确定) to take or refuse.
    const bool byOperator = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                            || reason == Qt::MouseFocusReason
                            || reason == Qt::ShortcutFocusReason;
    if (byOperator || m_edit->text().trimmed().isEmpty())
        confirmTyped();
}

bool HeaderCodeEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && m_editable) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // An Enter held down past the save that put the focus here is no request
                // for this field's picker.
                if (!key->isAutoRepeat())
                    enterPressed();
                return true;
            }
            const bool alt = key->modifiers() & Qt::AltModifier;
            if (key->key() == Qt::Key_F4 || (alt && key->key() == Qt::Key_Down)) {
                pick();
                return true;
            }
            break;
        }
        case QEvent::MouseButtonDblClick:
            pick();
            return true;
        case QEvent::FocusOut:
            leave(static_cast<QFocusEvent *>(event)->reason());
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace documents::forms
