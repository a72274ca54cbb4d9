/*
 * Builds the two small dialogs the document query runs: Tywdjcx1 gathers the query criteria and
 * Tywdjcx2 corrects a few header fields of one saved document. Tywdjcx1 keeps its last accepted
 * criteria in one shared static that its constructor reads back, confirm() overwrites and an
 * account-set change resets. Both dialogs pass Enter from box to box through focus-moving
 * connections that end on 确定, and neither button is auto-default. Database errors are shown with
 * showDbError and are not thrown on.
 */
#include "documents/forms/document_query_dialogs.h"

#include "core/account_session.h"
#include "core/data_module.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "masterdata/forms/form_support.h"
#include "ui/date_box.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace documents::forms {

namespace {

// First entry of the maker combo; criteria() turns it into an empty maker, so choosing it sets no
// maker.
const QString AllMakers = QStringLiteral("全部");

// What the criteria dialog showed last, for the next use.
struct KeptCriteria
{
    QDate start, end;
    // The maker is not kept: showEvent rebuilds the combo and selects 全部 on every show.
    QString partner, department, warehouse, handler, account;
    QString number, summary;
};

// Built on first call, so the set-change handler below and every dialog use one instance, whatever
// order this unit's statics are set up in.
KeptCriteria &kept()
{
    static KeptCriteria criteria;
    return criteria;
}

// The codes kept belong to one account set: opening another set forgets them.
const bool forgetsOnSetChange = [] {
    // Runs once while this unit's statics are set up; the bool exists only so that this
    // registration happens.
    core::AccountSession::addSetChangeHandler([] { kept() = KeptCriteria(); });
    return true;
}();

// Enter in a text box moves the focus to `next`.
void enterMovesTo(QLineEdit *box, QWidget *next)
{
    // `next` is the connection's context object, so the connection is dropped when `next` is
    // destroyed.
    QObject::connect(box, &QLineEdit::returnPressed, next,
                     [next] { next->setFocus(Qt::TabFocusReason); });
}

// Code edits announce that they are done through movedOn rather than returnPressed, so they are
// chained through that signal instead.
void chainCodeBox(HeaderCodeEdit *box, QWidget *next)
{
    QObject::connect(box, &HeaderCodeEdit::movedOn, next,
                     [next] { next->setFocus(Qt::TabFocusReason); });
}

QHBoxLayout *okCancelRow(QPushButton *ok, QPushButton *cancel)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    // With auto-default off, no button becomes the dialog's default, so Enter in a box goes to
    // these chains rather than pressing a button.
    for (QPushButton *b : {ok, cancel})
        b->setAutoDefault(false);
    return row;
}

} // namespace

Tywdjcx1::Tywdjcx1(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_start(new ui::DateBox(this))
    , m_end(new ui::DateBox(this))
    , m_partner(new HeaderCodeEdit(conn, QStringLiteral("wldw"), this))
    , m_department(new HeaderCodeEdit(conn, QStringLiteral("bmbm"), this))
    , m_warehouse(new HeaderCodeEdit(conn, QStringLiteral("ckbm"), this))
    , m_handler(new HeaderCodeEdit(conn, QStringLiteral("ygbm"), this))
    , m_number(new QLineEdit(this))
    , m_account(new HeaderCodeEdit(conn, QStringLiteral("xjyhbm"), this))
    , m_summary(new QLineEdit(this))
    , m_maker(new QComboBox(this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setWindowTitle(QStringLiteral("查询条件"));
    m_number->setMaxLength(20);
    m_summary->setMaxLength(60);
    // Typed maker names are accepted but never added to the list; criteria() reads currentText, so
    // a typed name still counts.
    m_maker->setEditable(true);
    m_maker->setInsertPolicy(QComboBox::NoInsert);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("开始日期："), m_start);
    form->addRow(QStringLiteral("结束日期："), m_end);
    form->addRow(QStringLiteral("往来单位："), m_partner);
    form->addRow(QStringLiteral("部门："), m_department);
    form->addRow(QStringLiteral("收货仓库："), m_warehouse);
    form->addRow(QStringLiteral("经手人："), m_handler);
    form->addRow(QStringLiteral("单据编号："), m_number);
    form->addRow(QStringLiteral("付款账户："), m_account);
    form->addRow(QStringLiteral("摘要："), m_summary);
    form->addRow(QStringLiteral("制单人："), m_maker);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(okCancelRow(m_ok, m_cancel));

    // The dates lead straight to 确定; the other fields follow one another to it.
    enterMovesTo(m_start, m_end);
    enterMovesTo(m_end, m_ok);
    chainCodeBox(m_partner, m_department);
    chainCodeBox(m_department, m_warehouse);
    chainCodeBox(m_warehouse, m_handler);
    chainCodeBox(m_handler, m_number);
    enterMovesTo(m_number, m_account);
    chainCodeBox(m_account, m_summary);
    enterMovesTo(m_summary, m_ok);
    connect(m_ok, &QPushButton::clicked, this, &Tywdjcx1::confirm);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // DialogResult is shared state that the caller checks after exec, and askCriteria needs 1
        // or more; setting 0 here means an earlier 1 can never survive a cancel.
        core::shared().DialogResult = 0;
        reject();
    });

    // Dates kept from a previous use survive, because fillEmptyDates only replaces empty or
    // invalid ones; on first use both are empty and are filled on show.
    const KeptCriteria &k = kept();
    m_start->setValue(k.start);
    m_end->setValue(k.end);
    m_partner->setCode(k.partner);
    m_department->setCode(k.department);
    m_warehouse->setCode(k.warehouse);
    m_handler->setCode(k.handler);
    m_account->setCode(k.account);
    m_number->setText(k.number);
    m_summary->setText(k.summary);
}

void Tywdjcx1::forgetKeptCriteria()
{
    kept() = KeptCriteria();
}

void Tywdjcx1::setPicker(const CodePicker &picker)
{
    // Only the code edits get the picker; the maker is a plain combo.
    for (HeaderCodeEdit *box : {m_partner, m_department, m_warehouse, m_handler, m_account})
        box->setPicker(picker);
}

void Tywdjcx1::fillEmptyDates()
{
    const QDate today = core::shared().BusinessDate;
    // A date counts as missing when the box is empty or holds an invalid date; the start then
    // becomes 30 days before the business date and the end the business date itself.
    if (m_start->isEmpty() || !m_start->value().isValid())
        m_start->setValue(today.addDays(-30));
    if (m_end->isEmpty() || !m_end->value().isValid())
        m_end->setValue(today);
}

void Tywdjcx1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Reset on every show, so closing the window by Esc or its close button (which sets nothing)
    // reports 0.
    core::shared().DialogResult = 0;
    fillEmptyDates();
    // The maker list is rebuilt from czyxx in id order on each show; if the query fails, only 全部
    // is left, and index 0 still selects it.
    m_maker->clear();
    m_maker->addItem(AllMakers);
    try {
        db::Rows q = m_conn.exec(QStringLiteral("select name from czyxx order by id"));
        while (q.next())
            m_maker->addItem(q.value(0).toString());
    } catch (const db::DbError &e) {
        masterdata::forms::showDbError(e);
    }
    m_maker->setCurrentIndex(0);
    m_start->setFocus();
}

DocumentCriteria Tywdjcx1::criteria() const
{
    DocumentCriteria c;
    c.start = m_start->value();
    c.end = m_end->value();
    c.partner = m_partner->code();
    c.department = m_department->code();
    c.warehouse = m_warehouse->code();
    c.handler = m_handler->code();
    c.account = m_account->code();
    c.number = m_number->text();
    c.summary = m_summary->text();
    // Trimmed before comparing, so 全部 typed with surrounding spaces also leaves the maker empty.
    const QString maker = m_maker->currentText().trimmed();
    c.maker = maker == AllMakers ? QString() : maker;
    return c;
}

void Tywdjcx1::confirm()
{
    // Filled again because the clerk may have cleared a date after the dialog was shown.
    fillEmptyDates();
    const DocumentCriteria c = criteria();
    // A criterion no statement can carry is refused here, not by the database.
    if (const masterdata::CheckResult refused = checkCriteria(c)) {
        core::ShowInfo(refused->message);
        // Only the number and summary refusals get the focus; any other refused field just shows
        // its message. Either way the dialog stays open.
        if (refused->field == QLatin1String("djbh"))
            m_number->setFocus();
        else if (refused->field == QLatin1String("zy"))
            m_summary->setFocus();
        return;
    }
    // The maker is not kept, since showEvent rebuilds its list anyway.
    kept() = KeptCriteria{c.start,   c.end,     c.partner, c.department, c.warehouse,
                          c.handler, c.account, c.number,  c.summary};
    // Set before accept() so that it is already in place when the caller's exec returns.
    core::shared().DialogResult = 1;
    accept();
}

Tywdjcx2::Tywdjcx2(db::Connection &conn, const HeaderCorrection &edit, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_id(edit.id)
    , m_department(new HeaderCodeEdit(conn, QStringLiteral("bmbm"), this))
    , m_handler(new HeaderCodeEdit(conn, QStringLiteral("ygbm"), this))
    , m_number(new QLineEdit(this))
    , m_summary(new QLineEdit(this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setWindowTitle(QStringLiteral("部分数据修改"));
    m_number->setMaxLength(20);
    m_summary->setMaxLength(60);
    // Prefilled with the values the caller passes in; m_id is never editable, so only these four
    // fields can change.
    m_department->setCode(edit.department);
    m_handler->setCode(edit.handler);
    m_number->setText(edit.number);
    m_summary->setText(edit.summary);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("部门："), m_department);
    form->addRow(QStringLiteral("经手人："), m_handler);
    form->addRow(QStringLiteral("单据编号："), m_number);
    form->addRow(QStringLiteral("摘要："), m_summary);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(okCancelRow(m_ok, m_cancel));

    chainCodeBox(m_department, m_handler);
    chainCodeBox(m_handler, m_number);
    enterMovesTo(m_number, m_summary);
    enterMovesTo(m_summary, m_ok);
    connect(m_ok, &QPushButton::clicked, this, &Tywdjcx2::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_department->setFocus();
}

void Tywdjcx2::setPicker(const CodePicker &picker)
{
    m_department->setPicker(picker);
    m_handler->setPicker(picker);
}

void Tywdjcx2::confirm()
{
    // All four values are sent at once; correctHeader decides with the current user's rights
    // whether to write them.
    const HeaderCorrection edit{m_id, m_department->code(), m_handler->code(),
                                m_number->text(), m_summary->text()};
    masterdata::CheckResult refused;
    try {
        refused = correctHeader(m_conn, core::dm1().rights(), edit);
    } catch (const db::DbError &e) {
        masterdata::forms::showDbError(e);
        return;
    }
    if (refused) {
        // Maps each refusal field name to its box, so showRefusal can focus the refused one; the
        // handler is refused under jsr, not under its edit's ygbm.
        masterdata::forms::showRefusal(*refused, {{QStringLiteral("bmbm"), m_department},
                                                  {QStringLiteral("jsr"), m_handler},
                                                  {QStringLiteral("djbh"), m_number},
                                                  {QStringLiteral("zy"), m_summary}});
        return;
    }
    // Reached only after the write went through; the caller reloads only on Accepted.
    accept();
}

} // namespace documents::forms
