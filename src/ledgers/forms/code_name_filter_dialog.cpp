/*
 * Implements the code-and-name filter and its dialog. Each time the program shows the dialog, both
 * boxes are cleared and DialogResult is set to 0. 确定 trims the two texts into a CodeNameFilter
 * kept as filter(), writes its text form over bm/mc into Result1 and over dwbm/dwmc into Result2,
 * and sets DialogResult to 1 before accepting.
 */
#include "ledgers/forms/code_name_filter_dialog.h"

#include "core/shared_state.h"
#include "ui/keyboard_flow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace ledgers::forms {

bool CodeNameFilter::matches(const QString &rowCode, const QString &rowName) const
{
    // A case-insensitive substring match, so code "a1" passes row code "XA10". An empty part lets
    // every row through.
    return (code.isEmpty() || rowCode.contains(code, Qt::CaseInsensitive))
           && (name.isEmpty() || rowName.contains(name, Qt::CaseInsensitive));
}

// For example, code "a" and name "b" over bm/mc give "bm like '%a%' and mc like '%b%'". With only
// the name given, the result is "mc like '%b%'".
QString CodeNameFilter::text(const QString &codeColumn, const QString &nameColumn) const
{
    QString f;
    if (!code.isEmpty())
        f = codeColumn + QStringLiteral(" like '%") + code + QStringLiteral("%'");
    if (!name.isEmpty()) {
        const QString n = nameColumn + QStringLiteral(" like '%") + name + QStringLiteral("%'");
        f = f.isEmpty() ? n : f + QStringLiteral(" and ") + n;
    }
    return f;
}

Tbmcxtj::Tbmcxtj(QWidget *parent)
    : QDialog(parent)
    , m_code(new QLineEdit(this))
    , m_name(new QLineEdit(this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setWindowTitle(QStringLiteral("过滤条件"));
    // The box lengths cap what the filter can hold: 20 characters for the code and 60 for the
    // name.
    m_code->setMaxLength(20);
    m_name->setMaxLength(60);
    // Without auto-default, Enter in a box is not taken by a button, so the EnterChain can move
    // the focus.
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("编码："), m_code);
    form->addRow(QStringLiteral("名称："), m_name);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(320, sizeHint().height());

    new ui::EnterChain({m_code, m_name, m_ok}, this);
    connect(m_ok, &QPushButton::clicked, this, &Tbmcxtj::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tbmcxtj::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show, such as the system restoring the window, keeps the texts. Only a show by
    // the program starts over, which is why 取消 or closing the dialog leaves DialogResult at 0.
    if (event->spontaneous())
        return;
    m_code->clear();
    m_name->clear();
    core::shared().DialogResult = 0;
    m_code->setFocus();
}

void Tbmcxtj::okClicked()
{
    m_filter = CodeNameFilter{m_code->text().trimmed(), m_name->text().trimmed()};
    core::SharedState &s = core::shared();
    // Both condition texts are built from the same filter, one for each pair of column names.
    s.Result1 = m_filter.text(QStringLiteral("bm"), QStringLiteral("mc"));
    s.Result2 = m_filter.text(QStringLiteral("dwbm"), QStringLiteral("dwmc"));
    s.DialogResult = 1;
    accept();
}

} // namespace ledgers::forms
