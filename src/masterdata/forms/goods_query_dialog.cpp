/*
 * Collects code, name and barcode conditions in a modal dialog. On 确定 it gives the goods list
 * window, through Tspbm::setStatement, the statement built from the three texts, then accepts. 取消
 * only rejects and leaves the list's statement as it was.
 */
#include "masterdata/forms/goods_query_dialog.h"

#include "masterdata/forms/form_support.h"
#include "masterdata/forms/goods_list_window.h"
#include "masterdata/goods_store.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace masterdata::forms {

Tspbm2::Tspbm2(QWidget *parent)
    : QDialog(parent)
    , m_code(new QLineEdit(this))
    , m_name(new QLineEdit(this))
    , m_barcode(new QLineEdit(this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
{
    setWindowTitle(QStringLiteral("查询条件"));
    m_code->setMaxLength(20);
    m_name->setMaxLength(60);
    m_barcode->setMaxLength(20);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("商品编码"), m_code);
    form->addRow(QStringLiteral("商品名称"), m_name);
    form->addRow(QStringLiteral("商品条码"), m_barcode);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {m_ok, cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    new EnterChain({m_code, m_name, m_barcode, m_ok}, this);
    connect(m_ok, &QPushButton::clicked, this, &Tspbm2::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tspbm2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus returns to the code box on every showing, not only the first.
    m_code->setFocus();
}

BoundStatement Tspbm2::statement() const
{
    // The texts are passed as typed, without trimming; goodsQueryStatement decides how an empty
    // box counts.
    return goodsQueryStatement(m_code->text(), m_name->text(), m_barcode->text());
}

void Tspbm2::confirm()
{
    // Set before accept, so the statement is in place when the caller's exec returns.
    Tspbm::setStatement(statement());
    accept();
}

} // namespace masterdata::forms
