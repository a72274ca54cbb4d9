/*
 * A modal dialog for the retail desk options, on two tabs: default partner, warehouse and account
 * codes with six permission check boxes, and four barcode digit counts with a prefix. Each time
 * the program shows it, it reads the stored options into the boxes, and 确定 builds a RetailOptions
 * from the boxes and saves it. When the save is refused, the dialog stays open with focus on the
 * refused box. Enter walks a fixed chain of fields through the event filter and m_next, bringing
 * up the other tab when the next field is on it.
 */
#include "stockdocs/forms/retail_options_window.h"

#include "core/data_module.h"
#include "core/message_boxes.h"
#include "core/prompt_port.h"
#include "core/window_registry.h"
#include "db/db_error.h"
#include "ui/keyboard_flow.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace stockdocs::forms {

namespace {

// Order matters: index i captions m_rights[i], which load() and options() pair with XGRQ, XGDW,
// XGCK, XGZH, XGZK, JRBBJ in that order.
const char *const RightCaptions[6] = {
    "允许修改日期", "允许修改购货单位", "允许修改仓库",
    "允许修改账户", "允许修改折扣",     "允许进入表编辑",
};

// Same rule for m_digits: SBMWS, TMWS, SJWS, ZLWS by index.
const char *const DigitCaptions[4] = {"识别码位数：", "条码位数：", "售价位数：", "重量位数："};

} // namespace

// With CustomizeWindowHint, the frame gets only the hints listed here: a title and a system menu.
Tpospz::Tpospz(db::Connection &conn, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint)
    , m_conn(conn)
    , m_pages(new QTabWidget(this))
    , m_partner(new documents::forms::HeaderCodeEdit(conn, QStringLiteral("wldw"), this))
    , m_warehouse(new documents::forms::HeaderCodeEdit(conn, QStringLiteral("ckbm"), this))
    , m_account(new documents::forms::HeaderCodeEdit(conn, QStringLiteral("xjyhbm"), this))
    , m_prefix(new QLineEdit(this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setObjectName(QStringLiteral("Tpospz"));
    setWindowTitle(QStringLiteral("POS配置"));
    // One picker serves all three code boxes.
    setPicker(documents::forms::defaultCodePicker(conn, this));

    auto *options = new QWidget;
    auto *form = new QFormLayout(options);
    form->addRow(QStringLiteral("默认购货单位："), m_partner);
    form->addRow(QStringLiteral("默认供货仓库："), m_warehouse);
    form->addRow(QStringLiteral("默认收款账户："), m_account);
    // The loop runs over m_rights, so RightCaptions needs at least as many entries.
    for (size_t i = 0; i < m_rights.size(); ++i) {
        m_rights[i] = new QCheckBox(QString::fromUtf8(RightCaptions[i]), options);
        form->addRow(m_rights[i]);
    }
    m_pages->addTab(options, QStringLiteral("配置选项"));

    auto *scale = new QWidget;
    auto *scaleForm = new QFormLayout(scale);
    for (size_t i = 0; i < m_digits.size(); ++i) {
        m_digits[i] = new QSpinBox(scale);
        // Each digit count is limited to 0..MaxBarcodeDigits.
        m_digits[i]->setRange(0, MaxBarcodeDigits);
        scaleForm->addRow(QString::fromUtf8(DigitCaptions[i]), m_digits[i]);
    }
    m_prefix->setMaxLength(10);
    scaleForm->addRow(QStringLiteral("识别码："), m_prefix);
    m_pages->addTab(scale, QStringLiteral("称重码"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);
    resize(420, 360);

    // The code boxes move on after a choice; the check boxes, then the weighing-code page
    // and 确定 follow on Enter.
    connect(m_partner, &documents::forms::HeaderCodeEdit::movedOn, this,
            [this] { moveTo(m_warehouse->edit()); });
    connect(m_warehouse, &documents::forms::HeaderCodeEdit::movedOn, this,
            [this] { moveTo(m_account->edit()); });
    connect(m_account, &documents::forms::HeaderCodeEdit::movedOn, this,
            [this] { moveTo(m_rights[0]); });
    // The chain runs: six check boxes, four spin boxes, prefix, 确定. Every entry but 确定 gets a
    // filter and a successor, so Enter on 确定 reaches the button itself. The code boxes chain
    // through movedOn instead.
    QWidgetList order(m_rights.begin(), m_rights.end());
    order << m_digits[0] << m_digits[1] << m_digits[2] << m_digits[3] << m_prefix << m_ok;
    for (int i = 0; i + 1 < order.size(); ++i) {
        m_next.insert(order[i], order[i + 1]);
        order[i]->installEventFilter(this);
    }

    connect(m_ok, &QPushButton::clicked, this, &Tpospz::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tpospz::setPicker(const documents::forms::CodePicker &picker)
{
    for (documents::forms::HeaderCodeEdit *box : {m_partner, m_warehouse, m_account})
        box->setPicker(picker);
}

bool Tpospz::eventFilter(QObject *watched, QEvent *event)
{
    // Only watched widgets in m_next are handled. Their Enter is consumed, so it never reaches the
    // widget or the dialog's default button.
    if (event->type() == QEvent::KeyPress && ui::isEnterKey(static_cast<QKeyEvent *>(event))) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (m_next.contains(w)) {
            moveTo(m_next.value(w));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// For 确定, which lies on no page, the current tab stays as it is.
void Tpospz::moveTo(QWidget *next)
{
    // A field on the other page brings its page up first.
    for (int i = 0; i < m_pages->count(); ++i) {
        if (m_pages->widget(i)->isAncestorOf(next))
            m_pages->setCurrentIndex(i);
    }
    next->setFocus(Qt::TabFocusReason);
}

void Tpospz::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A show from the window system, such as restoring a minimised window, does not reload, so
    // unsaved entries survive it.
    if (event->spontaneous())
        return;
    load();
    m_pages->setCurrentIndex(0);
    m_partner->edit()->setFocus();
}

void Tpospz::load()
{
    // On a read failure the boxes show RetailOptions defaults, and m_readFailed keeps okClicked
    // from saving those defaults over the stored options.
    m_readFailed = false;
    try {
        m_loaded = readRetailOptions(m_conn);
    } catch (const db::DbError &e) {
        m_readFailed = true;
        core::prompts().message(core::programTitle(), e.message(), core::PromptPort::Icon::Error);
        m_loaded = RetailOptions();
    }
    const RetailOptions &o = m_loaded;
    m_partner->setCode(o.dwbm);
    m_warehouse->setCode(o.ckbm);
    m_account->setCode(o.zhbm);
    const bool rights[6] = {o.XGRQ, o.XGDW, o.XGCK, o.XGZH, o.XGZK, o.JRBBJ};
    for (size_t i = 0; i < m_rights.size(); ++i)
        m_rights[i]->setChecked(rights[i]);
    const int digits[4] = {o.SBMWS, o.TMWS, o.SJWS, o.ZLWS};
    for (size_t i = 0; i < m_digits.size(); ++i)
        m_digits[i]->setValue(digits[i]);
    m_prefix->setText(o.SBM);
}

// Every field is taken from the boxes, not from m_loaded.
RetailOptions Tpospz::options() const
{
    RetailOptions o;
    o.dwbm = m_partner->code();
    o.ckbm = m_warehouse->code();
    o.zhbm = m_account->code();
    o.XGRQ = m_rights[0]->isChecked();
    o.XGDW = m_rights[1]->isChecked();
    o.XGCK = m_rights[2]->isChecked();
    o.XGZH = m_rights[3]->isChecked();
    o.XGZK = m_rights[4]->isChecked();
    o.JRBBJ = m_rights[5]->isChecked();
    o.SBMWS = m_digits[0]->value();
    o.TMWS = m_digits[1]->value();
    o.SJWS = m_digits[2]->value();
    o.ZLWS = m_digits[3]->value();
    o.SBM = m_prefix->text();
    return o;
}

void Tpospz::okClicked()
{
    // Saving is refused while the options could not be read at the last show.
    if (m_readFailed) {
        core::ShowInfo(core::SettingsNotReadMessage);
        return;
    }
    masterdata::CheckResult refused;
    try {
        refused = saveRetailOptions(m_conn, options());
    } catch (const db::DbError &e) {
        // Nothing was written; the entries stay for another try.
        core::prompts().message(core::programTitle(), e.message(), core::PromptPort::Icon::Error);
        return;
    }
    // A refusal carries a message and the name of the offending field.
    if (refused) {
        core::ShowInfo(refused->message);
        const QHash<QString, QWidget *> boxes{{QStringLiteral("dwbm"), m_partner->edit()},
                                              {QStringLiteral("ckbm"), m_warehouse->edit()},
                                              {QStringLiteral("zhbm"), m_account->edit()},
                                              {QStringLiteral("sbm"), m_prefix}};
        // An unknown field name yields null from value(), and focus then stays where it is.
        if (QWidget *box = boxes.value(refused->field))
            moveTo(box);
        return;
    }
    // The dialog closes only after a save that was neither refused nor failed.
    accept();
}

} // namespace stockdocs::forms

// Each open builds a fresh dialog on the stack and runs it modally on core::dm1()'s connection. It
// is destroyed when exec() returns.
JXC_REGISTER_WINDOW(Tpospz, [] {
    stockdocs::forms::Tpospz window(core::dm1().connection());
    window.exec();
})
