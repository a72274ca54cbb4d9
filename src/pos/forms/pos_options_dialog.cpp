/*
 * Builds the till options dialog from three pages in a stacked widget, switched by a list: keys,
 * rules and receipt printing, each a TFrm_OptionRoot editing the same PosSettings. Each page loads
 * from the settings in its constructor. accept runs every page's checkOptions in order, and stores
 * all pages and saves the settings only when every check passes; a failing page is brought forward
 * and its failedField gets focus. Key boxes hold one upper-case character whose code is written
 * into the settings' int fields, and the rules page fills its employee, account and warehouse
 * lists from the database.
 */
#include "pos/forms/pos_options_dialog.h"

#include "core/prompt_port.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "pos/pos_settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pos {

namespace {

const QString Caption = QStringLiteral("提示");

} // namespace

// --- keys -------------------------------------------------------------------------------

TFrm_OptionActionKey::TFrm_OptionActionKey(PosSettings &settings, QWidget *parent)
    : TFrm_OptionRoot(settings, parent)
{
    // Each caption is paired with a pointer into m_settings.keys, so loading, checking and storing
    // walk one table instead of naming each field again.
    PosActionKeys &k = m_settings.keys;
    struct Group
    {
        QString title;
        QVector<QPair<QString, int *>> keys;
    };
    const Group groups[] = {
        {QStringLiteral("商品操作"),
         {{QStringLiteral("整单折扣"), &k.BillDiscount},
          {QStringLiteral("改折扣"), &k.ChangeDiscount},
          {QStringLiteral("改单价"), &k.ChangePrice},
          {QStringLiteral("改数量"), &k.ChangeQty},
          {QStringLiteral("减数量"), &k.DecQty},
          {QStringLiteral("删一项"), &k.DeleteItem},
          {QStringLiteral("加数量"), &k.IncQty}}},
        {QStringLiteral("其它操作"),
         {{QStringLiteral("交易取消"), &k.CancelInv},
          {QStringLiteral("结帐"), &k.CheckOut},
          {QStringLiteral("挂单"), &k.Hold},
          {QStringLiteral("开钱箱"), &k.OpenCashBox},
          {QStringLiteral("销售状态"), &k.ChangeSaleState},
          {QStringLiteral("解挂"), &k.UnHold},
          {QStringLiteral("会员卡"), &k.CheckMumberCard}}},
    };
    auto *layout = new QHBoxLayout(this);
    for (const Group &g : groups) {
        auto *box = new QGroupBox(g.title, this);
        auto *form = new QFormLayout(box);
        for (const auto &[caption, key] : g.keys) {
            auto *edit = new QLineEdit(box);
            // Each action is one character, and its code is what StoreOptions writes into the
            // setting.
            edit->setMaxLength(1);
            edit->setFixedWidth(40);
            QFont f = edit->font();
            f.setBold(true);
            edit->setFont(f);
            // Keys are shown and kept in upper case, as they are matched.
            connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
                // setText does not emit textEdited, so rewriting the text in this handler does not
                // call it again.
                if (text != text.toUpper())
                    edit->setText(text.toUpper());
            });
            form->addRow(caption, edit);
            // The member-card key is kept but not offered.
            if (key == &k.CheckMumberCard) {
                edit->hide();
                form->labelForField(edit)->hide();
            }
            boxes.append({caption, key, edit});
        }
        layout->addWidget(box);
    }
    LoadOptions();
}

QLineEdit *TFrm_OptionActionKey::box(const QString &caption) const
{
    for (const KeyBox &b : boxes) {
        if (b.caption == caption)
            return b.box;
    }
    return nullptr;
}

void TFrm_OptionActionKey::LoadOptions()
{
    for (const KeyBox &b : boxes) {
        const int code = *b.key;
        // Codes outside 1 to 255, including 0, show an empty box, which checkOptions then refuses
        // until a key is typed.
        b.box->setText(code > 0 && code < 256 ? QString(QChar(code)).toUpper() : QString());
    }
}

bool TFrm_OptionActionKey::checkOptions()
{
    for (const KeyBox &b : boxes) {
        if (b.box->text().trimmed().isEmpty()) {
            core::prompts().message(Caption, QStringLiteral("请设置\"%1\"的快捷键!").arg(b.caption),
                                    core::PromptPort::Icon::Warning);
            // A hidden box, such as the member-card key, cannot take focus, so failedField stays
            // null and only the message tells the cashier what is wrong.
            failedField = b.box->isVisibleTo(this) ? b.box : nullptr;
            return false;
        }
    }
    // One key, one action: the dispatcher would run only the first of two on a shared key.
    QVector<QPair<QString, int>> keys;
    for (const KeyBox &b : boxes)
        keys.append({b.caption, int(b.box->text().trimmed().at(0).unicode())});
    const QString shared = PosActionKeys::sharedKeyMessage(keys);
    if (!shared.isEmpty()) {
        core::prompts().message(Caption, shared, core::PromptPort::Icon::Warning);
        // The second of the pair is the box to change (unless it is not shown).
        for (int i = boxes.size() - 1; i >= 0; --i) {
            // The second box of the pair is found by searching the message for 和“caption”, from
            // the last box back, so this depends on the wording sharedKeyMessage produces.
            if (shared.contains(QStringLiteral("和“%1”").arg(boxes.at(i).caption))) {
                failedField = boxes.at(i).box->isVisibleTo(this) ? boxes.at(i).box : nullptr;
                break;
            }
        }
        return false;
    }
    return true;
}

void TFrm_OptionActionKey::StoreOptions()
{
    for (const KeyBox &b : boxes) {
        const QString text = b.box->text().trimmed();
        // Empty boxes are skipped and keep their old code; checkOptions refuses them before accept
        // reaches this.
        if (!text.isEmpty())
            *b.key = text.at(0).unicode();
    }
}

// --- rules ------------------------------------------------------------------------------

TFrm_OptionRole::TFrm_OptionRole(PosSettings &settings, db::Connection &conn, QWidget *parent)
    : TFrm_OptionRoot(settings, parent), m_conn(conn)
{
    auto *rules = new QGroupBox(QStringLiteral("业务规则"), this);
    auto *rulesLayout = new QVBoxLayout(rules);
    ckCanChangePrice = new QCheckBox(QStringLiteral("允许改单价(&P)"), rules);
    ckCanChangeDiscount = new QCheckBox(QStringLiteral("允许改折扣(&D)"), rules);
    ckCheckLimitPrice = new QCheckBox(QStringLiteral("检查最低限价(&L)"), rules);
    // The box is checked for merging, the opposite of SameGoodsAddNewLine, so both LoadOptions and
    // StoreOptions invert the value.
    ckAwaysNewRow = new QCheckBox(QStringLiteral("同一商品合并成一行(&M)"), rules);
    ckBillDiscount = new QCheckBox(QStringLiteral("允许整单折扣(&Z)"), rules);
    for (QCheckBox *c : {ckCanChangePrice, ckCanChangeDiscount, ckCheckLimitPrice, ckAwaysNewRow,
                         ckBillDiscount})
        rulesLayout->addWidget(c);

    auto *codes = new QGroupBox(QStringLiteral("系统默认值"), this);
    auto *codesLayout = new QGridLayout(codes);
    edtSite = new QLineEdit(codes);
    edtEmp = new QLineEdit(codes);
    edtAccount = new QLineEdit(codes);
    edtDepot = new QLineEdit(codes);
    edtCustomer = new QLineEdit(codes);
    cbx_Emp = new QComboBox(codes);
    cbx_Account = new QComboBox(codes);
    cbx_Depot = new QComboBox(codes);
    // Employee, account and warehouse are chosen from their lists only.
    for (QLineEdit *e : {edtEmp, edtAccount, edtDepot})
        e->setReadOnly(true);
    const struct
    {
        QString caption;
        QLineEdit *edit;
        QComboBox *combo;
    } rows[] = {{QStringLiteral("收银台编号"), edtSite, nullptr},
                {QStringLiteral("经办人编号"), edtEmp, cbx_Emp},
                {QStringLiteral("收款帐户编号"), edtAccount, cbx_Account},
                {QStringLiteral("出货仓库编号"), edtDepot, cbx_Depot},
                {QStringLiteral("默认客户编号"), edtCustomer, nullptr}};
    int row = 0;
    for (const auto &r : rows) {
        codesLayout->addWidget(new QLabel(r.caption, codes), row, 0);
        codesLayout->addWidget(r.edit, row, 1);
        if (r.combo) {
            codesLayout->addWidget(r.combo, row, 2);
            QLineEdit *edit = r.edit;
            QComboBox *combo = r.combo;
            connect(combo, qOverload<int>(&QComboBox::activated), edit, [edit, combo](int i) {
                const QString item = combo->itemText(i);
                // Picking an item copies its code part before the bar, e.g. "01 | Main store"
                // gives "01"; an item without a bar gives its whole trimmed text, because left(-1)
                // keeps the full string.
                edit->setText(item.left(item.indexOf(QLatin1Char('|'))).trimmed());
            });
        }
        ++row;
    }

    auto *erase = new QGroupBox(QStringLiteral("收款抹零"), this);
    auto *eraseLayout = new QVBoxLayout(erase);
    ckEraseDibs = new QCheckBox(QStringLiteral("允许抹零(&E)"), erase);
    auto *eraseType = new QGroupBox(QStringLiteral("规则"), erase);
    auto *typeLayout = new QHBoxLayout(eraseType);
    auto *typeGroup = new QButtonGroup(this);
    rgEraseType[0] = new QRadioButton(QStringLiteral("抹到分"), eraseType);
    rgEraseType[1] = new QRadioButton(QStringLiteral("抹到角"), eraseType);
    for (int i = 0; i < 2; ++i) {
        typeGroup->addButton(rgEraseType[i], i);
        typeLayout->addWidget(rgEraseType[i]);
    }
    ckAutoErase = new QCheckBox(QStringLiteral("自动抹零(&A)"), erase);
    eraseLayout->addWidget(ckEraseDibs);
    eraseLayout->addWidget(eraseType);
    eraseLayout->addWidget(ckAutoErase);
    connect(ckEraseDibs, &QCheckBox::toggled, this, &TFrm_OptionRole::eraseEnabled);

    rgNetMode = new QGroupBox(QStringLiteral("连接方式"), this);
    rgNetMode->hide();

    auto *layout = new QGridLayout(this);
    layout->addWidget(rules, 0, 0);
    layout->addWidget(erase, 0, 1);
    layout->addWidget(codes, 1, 0, 1, 2);
    LoadOptions();
}

void TFrm_OptionRole::fillCodes(QComboBox *combo, const QString &sql)
{
    combo->clear();
    db::Rows q = m_conn.exec(sql);
    while (q.next()) {
        // Each row's first two columns become one "code | name" item, the form the combo handler
        // splits.
        combo->addItem(QStringLiteral("%1 | %2").arg(q.value(0).toString().trimmed(),
                                                     q.value(1).toString().trimmed()));
    }
    // No item starts selected, so filling the list does not override the code loaded into the edit
    // box.
    combo->setCurrentIndex(-1);
}

void TFrm_OptionRole::eraseEnabled()
{
    const bool on = ckEraseDibs->isChecked();
    // The radio buttons' parent is the 规则 group box, so this enables or disables both rules
    // together with the auto-erase box.
    rgEraseType[0]->parentWidget()->setEnabled(on);
    ckAutoErase->setEnabled(on);
}

void TFrm_OptionRole::LoadOptions()
{
    fillCodes(cbx_Depot, QStringLiteral("SELECT ckbm, ckmc FROM ckbm ORDER BY ckbm"));
    fillCodes(cbx_Emp, QStringLiteral("SELECT ygbm, ygmc FROM ygbm ORDER BY ygbm"));
    fillCodes(cbx_Account, QStringLiteral("SELECT bm, mc FROM xjyhbm ORDER BY bm"));
    const PosRole &r = m_settings.role;
    ckCanChangePrice->setChecked(r.ChangePriceAble);
    ckCanChangeDiscount->setChecked(r.ChangeDiscountAble);
    ckCheckLimitPrice->setChecked(r.LimitLowPrice);
    ckAwaysNewRow->setChecked(!r.SameGoodsAddNewLine);
    ckBillDiscount->setChecked(r.CanBillDiscount);
    ckEraseDibs->setChecked(r.EraseDibsAble);
    // Any EraseDibsType other than 1 selects the first button, and StoreOptions writes back only 0
    // or 1.
    rgEraseType[r.EraseDibsType == 1 ? 1 : 0]->setChecked(true);
    ckAutoErase->setChecked(r.AutoErase);
    // Called directly because setChecked emits toggled only on a change: with erasing off, the box
    // stays unchecked and the erase widgets would otherwise stay enabled.
    eraseEnabled();
    const PosDefValue &d = m_settings.defaults;
    edtSite->setText(d.SiteID);
    edtEmp->setText(d.EmployeeID);
    edtAccount->setText(d.AccountID);
    edtDepot->setText(d.DepotID);
    edtCustomer->setText(d.CustomerID);
}

void TFrm_OptionRole::StoreOptions()
{
    PosRole &r = m_settings.role;
    r.ChangePriceAble = ckCanChangePrice->isChecked();
    r.ChangeDiscountAble = ckCanChangeDiscount->isChecked();
    r.LimitLowPrice = ckCheckLimitPrice->isChecked();
    r.SameGoodsAddNewLine = !ckAwaysNewRow->isChecked();
    r.CanBillDiscount = ckBillDiscount->isChecked();
    r.EraseDibsAble = ckEraseDibs->isChecked();
    r.EraseDibsType = rgEraseType[1]->isChecked() ? 1 : 0;
    r.AutoErase = ckAutoErase->isChecked();
    PosDefValue &d = m_settings.defaults;
    // Codes are trimmed on storing, so surrounding spaces typed in a box never reach the settings.
    d.SiteID = edtSite->text().trimmed();
    d.EmployeeID = edtEmp->text().trimmed();
    d.AccountID = edtAccount->text().trimmed();
    d.DepotID = edtDepot->text().trimmed();
    d.CustomerID = edtCustomer->text().trimmed();
}

// --- the dialog -------------------------------------------------------------------------

TFrm_PosOptions::TFrm_PosOptions(PosSettings &settings, db::Connection &conn, QWidget *parent)
    : QDialog(parent), m_settings(settings)
{
    setWindowTitle(QStringLiteral("参数设置"));
    auto *band = new QLabel(QStringLiteral("POS设置    "), this);
    band->setStyleSheet(QStringLiteral("background: black; color: white; padding: 6px;"));
    band->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    lvNav = new QListWidget(this);
    lvNav->setViewMode(QListView::IconMode);
    lvNav->setMovement(QListView::Static);
    lvNav->setFixedWidth(110);
    pnlContainer = new QStackedWidget(this);
    keyPage = new TFrm_OptionActionKey(settings, this);
    rolePage = new TFrm_OptionRole(settings, conn, this);
    printPage = new TFrm_PosPrintDesign(settings, conn, this);
    const QPair<QString, QWidget *> pages[] = {{QStringLiteral("键设置"), keyPage},
                                               {QStringLiteral("业务规则"), rolePage},
                                               {QStringLiteral("小票打印"), printPage}};
    for (const auto &[caption, page] : pages) {
        pnlContainer->addWidget(page);
        lvNav->addItem(caption);
    }
    // The list row equals the stacked index because captions and pages are added in the same
    // order.
    connect(lvNav, &QListWidget::currentRowChanged, pnlContainer,
            &QStackedWidget::setCurrentIndex);
    lvNav->setCurrentRow(0);

    Button1 = new QPushButton(QStringLiteral("取消(&C)"), this);
    // Button1 cancels and Button2 accepts; the layout puts the OK button first.
    Button2 = new QPushButton(QStringLiteral("确定(&O)"), this);
    Button2->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button2, &QPushButton::clicked, this, &TFrm_PosOptions::accept);

    auto *middle = new QHBoxLayout;
    middle->addWidget(lvNav);
    middle->addWidget(pnlContainer, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(band);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);
    lvNav->setFocus();
}

void TFrm_PosOptions::accept()
{
    // Nothing is stored until every page can be.
    TFrm_OptionRoot *order[] = {keyPage, rolePage, printPage};
    // The index i is also the page's list row, since order follows the order the pages were added.
    for (int i = 0; i < 3; ++i) {
        order[i]->failedField = nullptr;
        if (!order[i]->checkOptions()) {
            lvNav->setCurrentRow(i);
            if (order[i]->failedField)
                order[i]->failedField->setFocus();
            return;
        }
    }
    // A DbError from any page's StoreOptions keeps the dialog open, while pages stored before it
    // have already written into m_settings.
    try {
        for (TFrm_OptionRoot *page : order)
            page->StoreOptions();
    } catch (const db::DbError &error) {
        core::prompts().message(Caption, error.message(), core::PromptPort::Icon::Error);
        return;
    }
    // A failed save only warns: the dialog still closes, and the changed settings stay in memory.
    if (!m_settings.save())
        core::prompts().message(Caption, m_settings.saveFailureMessage(),
                                core::PromptPort::Icon::Warning);
    QDialog::accept();
}

} // namespace pos
