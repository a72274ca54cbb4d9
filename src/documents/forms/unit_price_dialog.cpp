#include "documents/forms/unit_price_dialog.h"

#include "core/message_boxes.h"
#include "documents/unit_price.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace documents::forms {

Tnew_danjia_frm::Tnew_danjia_frm(QWidget *parent)
    : QDialog(parent)
    , m_oldPrice(new QLineEdit(QStringLiteral("0"), this))
    , m_discount(new QLineEdit(QStringLiteral("1"), this))
    , m_newPrice(new QLineEdit(QStringLiteral("0"), this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
{
    setWindowTitle(QStringLiteral("单价"));
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("原单价："), this), 0, 0);
    grid->addWidget(m_oldPrice, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("折  扣："), this), 1, 0);
    grid->addWidget(m_discount, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("现单价："), this), 2, 0);
    grid->addWidget(m_newPrice, 2, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(new QLabel(QStringLiteral("提示：0.8代表8折"), this));
    layout->addWidget(m_ok, 0, Qt::AlignCenter);
    setTabOrder(m_oldPrice, m_discount);
    setTabOrder(m_discount, m_newPrice);
    setTabOrder(m_newPrice, m_ok);
    m_ok->setAutoDefault(false);
    for (QWidget *w : {static_cast<QWidget *>(m_oldPrice), static_cast<QWidget *>(m_discount),
                       static_cast<QWidget *>(m_newPrice), static_cast<QWidget *>(m_ok)})
        w->installEventFilter(this);
    connect(m_ok, &QPushButton::clicked, this, &Tnew_danjia_frm::confirm);
    // After the typed character has landed, so that the price shown matches the texts.
    for (QLineEdit *e : {m_oldPrice, m_discount})
        connect(e, &QLineEdit::textChanged, this, [this] { recompute(false); });
    connect(m_newPrice, &QLineEdit::textEdited, this, [this] { m_priceTyped = true; });
}

void Tnew_danjia_frm::confirm()
{
    if (!m_priceTyped && !recompute(true))
        return;
    accept();
}

void Tnew_danjia_frm::setOldPrice(const QString &price)
{
    m_oldPrice->setText(price);
}

QString Tnew_danjia_frm::newPrice() const
{
    return m_newPrice->text().trimmed();
}

bool Tnew_danjia_frm::recompute(bool tell)
{
    const std::optional<QString> price = discountedPrice(m_oldPrice->text(), m_discount->text());
    if (!price) {
        if (!tell)
            return false;
        // The conversion error names the first text that is no number.
        bool oldIsNumber = false;
        m_oldPrice->text().trimmed().toDouble(&oldIsNumber);
        core::RefuseTypedValue(
            notANumberMessage(oldIsNumber ? m_discount->text() : m_oldPrice->text()));
        return false;
    }
    m_newPrice->setText(*price);
    m_priceTyped = false;
    return true;
}

bool Tnew_danjia_frm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // A box reached from the keyboard (the first one when the dialog opens, the next
        // one after Enter or Tab) has its value selected, so that typing replaces it
        // instead of writing "04" after the "0" that was there.
        auto *edit = qobject_cast<QLineEdit *>(watched);
        if (edit && static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason)
            QTimer::singleShot(0, edit, &QLineEdit::selectAll);
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                       && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const QString text = key->text();
    if (enter && watched == m_discount) {
        // The discount is the last value the dialog asks for: once it gives a price, the
        // same Enter takes that price; a text that is no number keeps the dialog open.
        if (m_priceTyped || recompute(true))
            accept();
        return true;
    }
    if (enter) {
        if (watched == m_ok || watched == m_newPrice) {
            m_ok->click();
        } else {
            QWidget *next = watched == m_oldPrice ? m_discount : m_newPrice;
            next->setFocus();
        }
        return true;
    }
    if (watched != m_ok && !text.isEmpty() && key->key() != Qt::Key_Backspace) {
        const QChar c = text.at(0);
        if (c.isPrint() && !acceptsPriceCharacter(c))
            return true;  // discarded
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace documents::forms
