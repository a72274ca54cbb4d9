/*
 * Builds the query dialog of the employee list and turns its two texts into the list's statement
 * through employeeQuery. Two function-local statics hold the code and name texts between uses:
 * each new dialog starts its boxes from them, and done() writes them back whether the dialog was
 * accepted or cancelled.
 */
#include "masterdata/forms/employee_query_dialog.h"

#include "masterdata/forms/form_support.h"
#include "masterdata/master_defs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace masterdata::forms {

namespace {

// What the boxes held when the dialog last closed.
QString &keptCode()
{
    // Created on the first call and shared by every Tygbm2 until the program ends.
    static QString text;
    return text;
}

QString &keptName()
{
    static QString text;
    return text;
}

} // namespace

Tygbm2::Tygbm2(QWidget *parent)
    : QDialog(parent)
    , m_code(new QLineEdit(keptCode(), this))
    , m_name(new QLineEdit(keptName(), this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
{
    setWindowTitle(QStringLiteral("查询条件"));
    m_code->setMaxLength(20);
    m_name->setMaxLength(60);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("员工编码"), m_code);
    form->addRow(QStringLiteral("员工姓名"), m_name);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    m_ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Enter moves from the code box to the name box and then to 确定; autoDefault is off on both
    // buttons, so Enter in a box does not press one of them.
    new EnterChain({m_code, m_name, m_ok}, this);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

BoundStatement Tygbm2::statement() const
{
    return employeeQuery(m_code->text(), m_name->text());
}

void Tygbm2::done(int r)
{
    // Kept on every close, accepted or rejected, before the base class ends the dialog.
    keptCode() = m_code->text();
    keptName() = m_name->text();
    QDialog::done(r);
}

} // namespace masterdata::forms
