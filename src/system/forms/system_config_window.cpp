/*
 * A modal dialog that shows one stored configuration row on two tabs, company entries and eleven
 * switches, and writes it back. Each non-spontaneous show reloads the row into m_row and the
 * widgets. typedRow() lays the widgets over m_row, and that result is what leaving compares and
 * what saving writes. A save that meets a row changed elsewhere may reread and merge instead. A
 * failed read blocks saving until the next show.
 */
#include "system/forms/system_config_window.h"

#include "core/data_module.h"
#include "core/message_boxes.h"
#include "core/prompt_port.h"
#include "core/window_registry.h"
#include "db/db_error.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace core::forms {

namespace {

// Decides whether leaving must ask. Only the fields the window edits count, so the hidden decimals
// (DJXS) are not compared. The rate is compared as a number, so a NULL stored rate equals a typed
// 0.
bool sameConfig(const SystemConfigRow &a, const SystemConfigRow &b)
{
    return a.DWJC == b.DWJC && a.DWQC == b.DWQC && a.DH == b.DH && a.CZDH == b.CZDH
           && a.DZ == b.DZ && a.SWDJH == b.SWDJH && a.KHH == b.KHH && a.CBHSFF == b.CBHSFF
           && a.YB == b.YB && a.SLL.toInt() == b.SLL.toInt() && a.KG == b.KG;
}

const char *const SwitchCaptions[11] = {
    "进货（退货）的单价从商品库中读最新进价",
    "销售（退货）的单价从商品库中读预设销价",
    "销售单价自动修改商品预设售价",
    "销售价底于最低售价提示",
    "选择库存商品时显示库存余量",
    "选择往来时显示应收应付余额",
    "录入单据时必须录入经手人",
    "录入单据时必须录入部门",
    "销售商品时显示批次信息中的进价",
    "允许负库存",
    "启动时显示库存报警、应收应付和商品保质期状况",
};

} // namespace

Txtpz::Txtpz(db::Connection &conn, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint)
    , m_conn(conn)
    , m_pages(new QTabWidget(this))
    , m_dwjc(new QLineEdit(this))
    , m_dwqc(new QLineEdit(this))
    , m_dh(new QLineEdit(this))
    , m_czdh(new QLineEdit(this))
    , m_dz(new QLineEdit(this))
    , m_swdjh(new QLineEdit(this))
    , m_khh(new QLineEdit(this))
    , m_yb(new QLineEdit(this))
    , m_cbhsff(new QComboBox(this))
    , m_sll(new QSpinBox(this))
    , m_djxs(new QSpinBox(this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setObjectName(QStringLiteral("Txtpz"));
    setWindowTitle(QStringLiteral("系统配置"));
    m_dwjc->setMaxLength(50);
    m_dwqc->setMaxLength(100);
    m_dh->setMaxLength(50);
    m_czdh->setMaxLength(50);
    m_dz->setMaxLength(100);
    m_swdjh->setMaxLength(50);
    m_khh->setMaxLength(100);
    m_yb->setMaxLength(10);
    m_cbhsff->addItems({QStringLiteral("加权平均法"), QStringLiteral("指定批次法")});
    // setValue clamps to these ranges: a stored rate of 120 shows as 90, and then counts as a
    // change when leaving.
    m_sll->setRange(0, 90);
    m_djxs->setRange(0, 6);

    auto *company = new QWidget;
    auto *form = new QFormLayout(company);
    form->addRow(QStringLiteral("单位简称："), m_dwjc);
    form->addRow(QStringLiteral("本软件使用单位全称："), m_dwqc);
    form->addRow(QStringLiteral("电话："), m_dh);
    form->addRow(QStringLiteral("传真："), m_czdh);
    form->addRow(QStringLiteral("地址："), m_dz);
    form->addRow(QStringLiteral("税务登记号："), m_swdjh);
    form->addRow(QStringLiteral("开户银行及帐号："), m_khh);
    form->addRow(QStringLiteral("成本核算："), m_cbhsff);
    form->addRow(QStringLiteral("邮编："), m_yb);
    form->addRow(QStringLiteral("增值税率(％)："), m_sll);
    auto *decimalsCaption = new QLabel(QStringLiteral("单价小数点位数："), company);
    form->addRow(decimalsCaption, m_djxs);
    // The decimals field exists but is hidden with its caption, so nothing typed can reach it.
    decimalsCaption->setVisible(false);
    m_djxs->setVisible(false);
    m_pages->addTab(company, QStringLiteral("本单位信息"));

    auto *options = new QWidget;
    auto *optionsLayout = new QVBoxLayout(options);
    for (int i = 0; i < 11; ++i) {
        m_kg[i] = new QCheckBox(QString::fromUtf8(SwitchCaptions[i]), options);
        optionsLayout->addWidget(m_kg[i]);
    }
    // The tenth switch is hidden and the eleventh greyed, yet showRow and typedRow still load and
    // write back both, so their stored values survive a save.
    m_kg[9]->setVisible(false);
    m_kg[10]->setEnabled(false);
    optionsLayout->addStretch();
    m_pages->addTab(options, QStringLiteral("配置选项"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    // Enter moves through the fields in the order the page shows them, so that what is
    // typed after a caption lands in that caption's field; it stays in the last one.
    const QList<QWidget *> order{m_dwjc,  m_dwqc, m_dh,     m_czdh, m_dz,
                                 m_swdjh, m_khh,  m_cbhsff, m_yb,   m_sll};
    for (int i = 0; i + 1 < order.size(); ++i)
        m_next.insert(order[i], order[i + 1]);
    m_next.insert(m_sll, m_sll);
    // Only the mapped fields get the filter; the switches and buttons keep their normal Enter
    // handling.
    for (QWidget *w : m_next.keys())
        w->installEventFilter(this);

    connect(m_ok, &QPushButton::clicked, this, &Txtpz::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool Txtpz::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        auto *w = qobject_cast<QWidget *>(watched);
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_next.contains(w)) {
            m_next.value(w)->setFocus();
            // Returning true ends the key press here, so neither the field nor the dialog acts on
            // this Enter.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Txtpz::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events from the window system, such as restoring from minimized, must not reload and
    // discard what was typed. Only an explicit show or exec reads the row again.
    if (event->spontaneous())
        return;
    load();
    m_pages->setCurrentIndex(0);
    m_dwjc->setFocus();
}

void Txtpz::load()
{
    m_readFailed = false;
    try {
        m_row = readSystemConfig(m_conn);
    } catch (const db::DbError &e) {
        m_readFailed = true;
        prompts().message(programTitle(), e.message(), PromptPort::Icon::Error);
        // An empty row is shown and kept so the widgets are cleared. m_readFailed stays set until
        // the next load and blocks save.
        m_row = SystemConfigRow();
    }
    showRow(m_row);
}

void Txtpz::showRow(const SystemConfigRow &row)
{
    m_dwjc->setText(row.DWJC);
    m_dwqc->setText(row.DWQC);
    m_dh->setText(row.DH);
    m_czdh->setText(row.CZDH);
    m_dz->setText(row.DZ);
    m_swdjh->setText(row.SWDJH);
    m_khh->setText(row.KHH);
    m_yb->setText(row.YB);
    // Only the two methods can be chosen; another stored text shows none of them.
    m_cbhsff->setCurrentIndex(m_cbhsff->findText(row.CBHSFF));
    m_sll->setValue(row.SLL.isNull() ? 0 : row.SLL.toInt());
    m_djxs->setValue(row.DJXS.isNull() ? 0 : row.DJXS.toInt());
    for (int i = 0; i < 11; ++i)
        m_kg[i]->setChecked(row.KG[i]);
}

void Txtpz::reject()
{
    // Settings that could not be read cannot be saved: there is nothing to ask about.
    const bool changed = !m_readFailed && !sameConfig(typedRow(), m_row);
    // The window closes only when MayLeave allows it. save() is passed so that it can be called
    // from there.
    if (MayLeave(changed, [this] { return save(); }))
        QDialog::reject();
}

void Txtpz::okClicked()
{
    if (save())
        accept();
}

void Txtpz::reread()
{
    try {
        const SystemConfigRow fresh = readSystemConfig(m_conn);
        // The merge is built against the old m_row before m_row moves on, so later compares and
        // saves use what the database now holds. On an error nothing changes.
        showRow(keepTypedChanges(m_row, typedRow(), fresh));
        m_row = fresh;
    } catch (const db::DbError &e) {
        prompts().message(programTitle(), e.message(), PromptPort::Icon::Error);
    }
}

SystemConfigRow Txtpz::typedRow() const
{
    SystemConfigRow row = m_row;
    row.DWJC = m_dwjc->text();
    row.DWQC = m_dwqc->text();
    row.DH = m_dh->text();
    row.CZDH = m_czdh->text();
    row.DZ = m_dz->text();
    row.SWDJH = m_swdjh->text();
    row.KHH = m_khh->text();
    row.YB = m_yb->text();
    // With no item chosen (a stored text not in the list), the stored text is kept rather than an
    // empty one.
    row.CBHSFF = m_cbhsff->currentIndex() >= 0 ? m_cbhsff->currentText() : m_row.CBHSFF;
    row.SLL = m_sll->value();
    // The hidden price decimals keep what the row held (NULL is stored as 6).
    for (int i = 0; i < 11; ++i)
        row.KG[i] = m_kg[i]->isChecked();
    return row;
}

bool Txtpz::save()
{
    if (m_readFailed) {
        ShowInfo(SettingsNotReadMessage);
        return false;
    }
    const SystemConfigRow row = typedRow();
    try {
        const std::optional<RowWrite> written =
            saveSystemConfig(m_conn, m_row, row, dm1().rights());
        // No result means nothing was written; false is returned with no reread.
        if (!written)
            return false;
        // Any other outcome means the stored row did not match. The user may reread, and the
        // window stays open either way.
        if (*written != RowWrite::Written) {
            if (askToReread(*written))
                reread();
            return false;
        }
        // m_row takes the saved values so later comparisons see no change. The configuration is
        // then reloaded from the connection.
        m_row = row;
        LoadSystemConfig(m_conn);
    } catch (const db::DbError &e) {
        // Nothing was saved; the entries stay for another try.
        prompts().message(programTitle(), e.message(), PromptPort::Icon::Error);
        return false;
    }
    RefreshStatusBar();
    return true;
}

} // namespace core::forms

// Each run builds a new window on the data module's connection, runs it modally and destroys it
// when exec returns.
JXC_REGISTER_WINDOW(Txtpz, [] {
    core::forms::Txtpz window(core::dm1().connection());
    window.exec();
})
