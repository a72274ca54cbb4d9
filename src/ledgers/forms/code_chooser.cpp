/*
 * Implements the clickable label and the code chooser. The chooser keeps a code beside a read-only
 * name box. A click on the label, or Delete or Backspace in the box, resets it to the kind's text
 * for all with an empty code. The button, F4, Space or Alt+Down run the kind's picker through the
 * window registry and take the code and name it leaves in Result1 and Result2. A change of the
 * shown text emits changed().
 */
#include "ledgers/forms/code_chooser.h"

#include "core/shared_state.h"
#include "core/window_registry.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>

namespace ledgers::forms {

ClickLabel::ClickLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Only a left-button release inside the label counts, so pressing and then dragging off the
    // label gives no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

// Maps each kind to the window class the registry opens. The empty return after the switch is
// reached only by a value outside the enum.
QString CodeChooser::pickerName(ChooserKind kind)
{
    switch (kind) {
    case ChooserKind::Partner:
        return QStringLiteral("Twldwbmcx");
    case ChooserKind::Goods:
        return QStringLiteral("Tspbmcx");
    case ChooserKind::Warehouse:
        return QStringLiteral("Tckbmcx");
    case ChooserKind::Handler:
        return QStringLiteral("Tygbmcx");
    case ChooserKind::Department:
        return QStringLiteral("Tbmbmcx");
    }
    return {};
}

QString CodeChooser::labelText(ChooserKind kind)
{
    switch (kind) {
    case ChooserKind::Partner:
        return QStringLiteral("全部单位：");
    case ChooserKind::Goods:
        return QStringLiteral("全部商品：");
    case ChooserKind::Warehouse:
        return QStringLiteral("全部仓库：");
    case ChooserKind::Handler:
        return QStringLiteral("经手人：");
    case ChooserKind::Department:
        return QStringLiteral("全部部门：");
    }
    return {};
}

QString CodeChooser::resetText(ChooserKind kind)
{
    switch (kind) {
    case ChooserKind::Partner:
        return QStringLiteral("全部单位");
    case ChooserKind::Goods:
        return QStringLiteral("全部商品");
    case ChooserKind::Warehouse:
        return QStringLiteral("全部仓库");
    case ChooserKind::Handler:
        return QStringLiteral("全体人员");
    case ChooserKind::Department:
        return QStringLiteral("全部部门");
    }
    return {};
}

CodeChooser::CodeChooser(ChooserKind kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_label(new ClickLabel(labelText(kind), this))
    , m_name(new QLineEdit(this))
    , m_button(new QToolButton(this))
{
    m_name->setReadOnly(true);
    m_button->setText(QStringLiteral("…"));
    m_button->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_label);
    layout->addWidget(m_name, 1);
    layout->addWidget(m_button);
    // Focus given to the chooser lands in the name box, where the event filter watches for the
    // picker and reset keys.
    setFocusProxy(m_name);
    m_name->installEventFilter(this);
    connect(m_label, &ClickLabel::clicked, this, &CodeChooser::reset);
    connect(m_button, &QToolButton::clicked, this, &CodeChooser::pick);
    // Starts on the reset choice. Because the box is still empty, this emits changed() once,
    // before any outside connection can exist.
    reset();
}

QString CodeChooser::name() const
{
    return m_name->text();
}

void CodeChooser::reset()
{
    setChoice(QString(), resetText(m_kind));
}

void CodeChooser::setChoice(const QString &code, const QString &name)
{
    // changed() fires only when the shown name differs. Picking the same name again, or another
    // code under the same name, stays silent, though the code is stored either way.
    const bool changedText = m_name->text() != name;
    m_code = code;
    m_name->setText(name);
    // Keeps the start of a long name in view.
    m_name->setCursorPosition(0);
    if (changedText)
        Q_EMIT changed();
}

void CodeChooser::pick()
{
    core::SharedState &s = core::shared();
    // Param1 is emptied for every picker. For goods, Param2 also gets the current code, which is
    // empty when all goods are chosen.
    s.Param1.clear();
    // The goods picker opens on the goods chosen now, over the stock of all warehouses.
    if (m_kind == ChooserKind::Goods)
        s.Param2 = m_code;
    // Zeroed before the picker opens, so a value left behind by an earlier dialog is not taken as
    // the picker's acceptance.
    s.DialogResult = 0;
    core::windows().open(pickerName(m_kind));
    if (s.DialogResult > 0)
        setChoice(s.Result1, s.Result2);
    s.DialogResult = 0;
    // m_afterPick is a QPointer, so a target that has been deleted falls back to the name box.
    if (m_afterPick)
        m_afterPick->setFocus();
    else
        m_name->setFocus();
}

bool CodeChooser::eventFilter(QObject *watched, QEvent *event)
{
    // Keys that are handled are swallowed and not passed on. Every other key, and every other
    // watched object, goes to the base filter.
    if (watched == m_name && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool alt = key->modifiers() & Qt::AltModifier;
        if (key->key() == Qt::Key_F4 || key->key() == Qt::Key_Space
            || (alt && key->key() == Qt::Key_Down)) {
            pick();
            return true;
        }
        if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) {
            reset();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ledgers::forms
