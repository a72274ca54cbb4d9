#include "pos/forms/cashier_window.h"

#include "core/formats.h"
#include "core/prompt_port.h"
#include "core/window_registry.h"
#include "db/db_error.h"
#include "pos/forms/checkout_dialog.h"
#include "pos/forms/held_invoice_picker.h"
#include "pos/forms/pos_options_dialog.h"
#include "pos/pos_data_module.h"
#include "pos/pos_sale_engine.h"
#include "pos/pos_settings.h"
#include "pos/raw_output.h"
#include "pos/till_start_check.h"
#include "ui/data_grid.h"
#include "ui/grid_model.h"

#include <QAction>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace pos {

namespace {

const QString Caption = QStringLiteral("提示");
const QString SystemCaption = QStringLiteral("系统提示");

QLabel *valueLabel(const QString &text, int growBy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPointSize(f.pointSize() + growBy);
    f.setBold(true);
    label->setFont(f);
    return label;
}

QString keyText(int code)
{
    return code > 0 && code < 256 ? QString(QChar(code)) : QString();
}

// Whether the text before a command character can be that command's value: nothing, or a
// number.
bool commandArgument(const QString &text)
{
    return core::parseTypedNumber(text).has_value();
}

// The caption of an invoice field: the settings' FieldDisplay entry, else `def`.
QString fieldCaption(const PosSettings &settings, const QString &field, const QString &def)
{
    const QString caption = settings.fieldCaption(field);
    return caption == field ? def : caption;
}

// The default captions of the lines grid; a FieldDisplay entry of the settings replaces one.
struct GridColumn
{
    const char *field;
    const char *caption;
};
const GridColumn GridColumns[] = {
    {"SPMC", "商品名称"}, {"SPGG", "商品规格"}, {"SPXH", "商品型号"},
    {"PH", "批号"},       {"SCRQ", "生产日期"}, {"SL", "数量"},
    {"DJ", "单价"},       {"JE", "金额"},       {"ZK", "折扣"},
};

} // namespace

TFrm_Main::TFrm_Main(PosDataModule &dm, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_clock([] { return QDateTime::currentDateTime(); })
{
    const PosSettings &settings = m_dm.settings();
    setWindowTitle(settings.oem.Title.trimmed().isEmpty() ? PosOemInfo().Title
                                                          : settings.oem.Title);
    setWindowState(Qt::WindowMaximized);

    PnlTitle = valueLabel(settings.oem.Title, 10, this);
    PnlTitle->setStyleSheet(QStringLiteral("background: black; color: white; padding: 8px;"));

    auto *other = new QHBoxLayout;
    lblDjbh = valueLabel(QString(), 2, this);
    Label14 = valueLabel(QStringLiteral("0.0"), 2, this);
    other->addWidget(new QLabel(QStringLiteral("流水号"), this));
    other->addWidget(lblDjbh);
    other->addStretch();
    other->addWidget(new QLabel(QStringLiteral("合计数量"), this));
    other->addWidget(Label14);

    Grid = new ui::DataGrid(this);
    Grid->setFocusPolicy(Qt::NoFocus);
    Grid->setFilterRowVisible(false);

    auto *current = new QHBoxLayout;
    spmc = valueLabel(QString(), 4, this);
    DJ = valueLabel(QString(), 4, this);
    ZK = valueLabel(QString(), 4, this);
    Label11 = valueLabel(QStringLiteral("0.0"), 4, this);
    current->addWidget(new QLabel(QStringLiteral("品名"), this));
    current->addWidget(spmc, 3);
    current->addWidget(new QLabel(QStringLiteral("售价"), this));
    current->addWidget(DJ, 1);
    current->addWidget(new QLabel(QStringLiteral("折扣"), this));
    current->addWidget(ZK, 1);
    current->addWidget(Label11, 1);

    auto *entry = new QHBoxLayout;
    edtCore = new QLineEdit(this);
    QFont big = edtCore->font();
    big.setPointSize(big.pointSize() + 10);
    edtCore->setFont(big);
    edtCore->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(166, 202, 240); } "
                                          "QLineEdit:focus { background: white; }"));
    Label13 = valueLabel(QStringLiteral("0.00"), 16, this);
    Label13->setStyleSheet(QStringLiteral("color: red;"));
    entry->addWidget(new QLabel(QStringLiteral("条型码[F6] "), this));
    entry->addWidget(edtCore, 2);
    entry->addWidget(new QLabel(QStringLiteral("合计金额"), this));
    entry->addWidget(Label13, 1);

    auto *messages = new QHBoxLayout;
    lblError = valueLabel(QString(), 2, this);
    lblError->setStyleSheet(QStringLiteral("color: red;"));
    // A long failure, or two of one checkout, wrap rather than widen the till.
    lblError->setWordWrap(true);
    // The sale state is always on screen: a cashier must see that a practice sale records
    // nothing and that a return pays money out.
    Label2 = valueLabel(QStringLiteral("销售状态："), 2, this);
    lbl_SaleState = valueLabel(QString(), 6, this);
    Label12 = new QLabel(QStringLiteral("1.0"), this);
    Label12->hide();
    messages->addWidget(lblError, 1);
    messages->addWidget(Label2);
    messages->addWidget(lbl_SaleState);

    PnlAcckey = new QWidget(this);
    memAccKeyInfo = new QPlainTextEdit(PnlAcckey);
    memAccKeyInfo->setReadOnly(true);
    memAccKeyInfo->setFocusPolicy(Qt::NoFocus);
    memAccKeyInfo->setPlainText(BuildActionKeyHelp(settings));
    auto *help = new QVBoxLayout(PnlAcckey);
    help->setContentsMargins(0, 0, 0, 0);
    help->addWidget(memAccKeyInfo);
    PnlAcckey->hide();

    sb_pos = new QStatusBar(this);
    sb_pos->setSizeGripEnabled(false);
    const int widths[4] = {200, 180, 400, 50};
    const QString texts[4] = {settings.oem.Company, QString(),
                              QStringLiteral("快捷键帮助[F4]   退出[ESC]"), QString()};
    for (int i = 0; i < 4; ++i) {
        sbPanel[i] = new QLabel(texts[i], sb_pos);
        sbPanel[i]->setMinimumWidth(widths[i]);
        if (i == 3)
            sb_pos->addPermanentWidget(sbPanel[i]);
        else
            sb_pos->addWidget(sbPanel[i]);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PnlTitle);
    layout->addLayout(other);
    layout->addWidget(Grid, 1);
    layout->addLayout(current);
    layout->addLayout(entry);
    layout->addLayout(messages);
    layout->addWidget(PnlAcckey);
    layout->addWidget(sb_pos);

    // The captions name the keys that run the actions.
    auto action = [this](const QString &text, const QKeySequence &key) {
        auto *a = new QAction(text, this);
        if (!key.isEmpty())
            a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        return a;
    };
    acPosOptions = action(QStringLiteral("选项 [F3]"), Qt::Key_F3);
    acAcckeyHelp = action(QStringLiteral("快捷键帮助 [F4]"), Qt::Key_F4);
    acInfoQuery = action(QStringLiteral("acInfoQuery"), Qt::Key_F5);
    acLearnMode = action(QStringLiteral("练习模式 [F12]"), Qt::Key_F12);
    acSyncToServer = action(QStringLiteral("数据同步 [F8]"), Qt::Key_F8);
    auto *focusEntryKey = action(QString(), Qt::Key_F6);
    connect(focusEntryKey, &QAction::triggered, this, [this] { focusEntry(false); });
    connect(acPosOptions, &QAction::triggered, this, [this] {
        if (m_dialogs.options)
            m_dialogs.options();
        focusEntry(true);
        // Changed codes act at once: the till checks them again for the next scan.
        recheckSettings();
    });
    connect(acAcckeyHelp, &QAction::triggered, this, &TFrm_Main::toggleKeyHelp);
    connect(acLearnMode, &QAction::triggered, this, &TFrm_Main::practiceMode);
    connect(acSyncToServer, &QAction::triggered, this, [this] {
        if (m_dialogs.sync)
            m_dialogs.sync();
        // An import stores under this set's next numbers: the one shown may be taken now.
        engine().RenewBillNo();
        refreshTotals();
        focusEntry(true);
    });

    m_dialogs.checkOut = [this](Money &due, Money &paid, qint64 quantity, double factor) {
        return ShowCheckOut(this, m_dm.settings().role, due, paid, quantity, factor,
                            engine().saleState() == PosSaleState::StateReturn);
    };
    m_dialogs.pickHeld = [this] { return SelectHoldInvoice(this, engine().HeldHeaders()); };
    m_dialogs.options = [this] {
        TFrm_PosOptions dialog(m_dm.settings(), m_dm.connection(), this);
        dialog.exec();
    };
    m_dialogs.sync = [] { core::windows().open(QStringLiteral("TFrm_Sync")); };

    edtCore->installEventFilter(this);
    m_time = new QTimer(this);
    connect(m_time, &QTimer::timeout, this, &TFrm_Main::tick);
    m_time->start(1000);
    tick();

    m_layout.load(m_dm.connection());
    engine().SetStateHandler([this](PosSaleEngine &) { showState(); });
    showState();
    engine().NewInvoice();
    refreshLines();
    refreshTotals();
    edtCore->setFocus();
}

TFrm_Main::~TFrm_Main()
{
    engine().SetStateHandler({});
}

void TFrm_Main::setDialogs(const CashierDialogs &dialogs)
{
    if (dialogs.checkOut)
        m_dialogs.checkOut = dialogs.checkOut;
    if (dialogs.pickHeld)
        m_dialogs.pickHeld = dialogs.pickHeld;
    if (dialogs.options)
        m_dialogs.options = dialogs.options;
    if (dialogs.sync)
        m_dialogs.sync = dialogs.sync;
}

PosSaleEngine &TFrm_Main::engine() const
{
    return m_dm.engine();
}

QString TFrm_Main::BuildActionKeyHelp(const PosSettings &settings)
{
    const PosActionKeys &k = settings.keys;
    auto pair = [](const QString &caption, int code) {
        return caption + keyText(code) + QStringLiteral("]    ");
    };
    QString text = QString(38, QLatin1Char(' ')) + QStringLiteral("!快捷键一览表\n");
    text += pair(QStringLiteral("改单价  ["), k.ChangePrice) + pair(QStringLiteral("改数量  ["), k.ChangeQty)
            + pair(QStringLiteral("改折扣  ["), k.ChangeDiscount)
            + pair(QStringLiteral("加数量  ["), k.IncQty) + pair(QStringLiteral("减数量  ["), k.DecQty)
            + pair(QStringLiteral("删一项  ["), k.DeleteItem) + QLatin1Char('\n');
    text += pair(QStringLiteral("交易取消["), k.CancelInv) + pair(QStringLiteral("挂单    ["), k.Hold)
            + pair(QStringLiteral("解挂    ["), k.UnHold) + pair(QStringLiteral("开钱箱  ["), k.OpenCashBox)
            + QStringLiteral("结帐    [") + keyText(k.CheckOut)
            + QStringLiteral("]    或 直接按 \"回车(Enter)\"键  \n\n");
    text += QStringLiteral("系统设置[F3]   快捷键帮助[F4].");
    return text;
}

bool TFrm_Main::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != edtCore || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        message(QString());
        enterPressed();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        engine().setCurrentLine(engine().currentLine() + (key->key() == Qt::Key_Up ? -1 : 1));
        refreshLines();
        return true;
    default:
        break;
    }
    const QString text = key->text();
    if (text.size() != 1 || !text.at(0).isPrint()
        || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return QDialog::eventFilter(watched, event);
    message(QString());
    return DispatchKey(text.at(0));
}

bool TFrm_Main::DispatchKey(QChar ch)
{
    PosSaleEngine &e = engine();
    const PosSettings &settings = m_dm.settings();
    const PosActionKeys &k = settings.keys;
    const PosRole &role = settings.role;
    const QString text = entryText();
    auto is = [&](int code) { return PosActionKeys::matches(code, ch); };
    // A refused value stays selected for retyping; the totals stay as they were.
    auto refused = [&](const PosCommandResult &r) {
        if (r.accepted)
            return false;
        message(r.message);
        focusEntry(false);
        return true;
    };

    enum class Command {
        None, Quantity, Price, Discount, IncQty, DecQty, Delete, MemberCard, BillDiscount,
        Cancel, CheckOut, Hold, UnHold, SaleState, CashBox
    };
    Command command = Command::None;
    if (is(k.ChangeQty))
        command = Command::Quantity;
    else if (role.ChangePriceAble && is(k.ChangePrice))
        command = Command::Price;
    else if (role.ChangeDiscountAble && is(k.ChangeDiscount))
        command = Command::Discount;
    else if (is(k.IncQty))
        command = Command::IncQty;
    else if (is(k.DecQty))
        command = Command::DecQty;
    else if (is(k.DeleteItem))
        command = Command::Delete;
    else if (is(k.CheckMumberCard))
        command = Command::MemberCard;
    else if (role.CanBillDiscount && is(k.BillDiscount))
        command = Command::BillDiscount;
    else if (is(k.CancelInv))
        command = Command::Cancel;
    else if (is(k.CheckOut))
        command = Command::CheckOut;
    else if (is(k.Hold))
        command = Command::Hold;
    else if (is(k.UnHold))
        command = Command::UnHold;
    else if (is(k.ChangeSaleState))
        command = Command::SaleState;
    else if (is(k.OpenCashBox))
        command = Command::CashBox;
    if (command == Command::None)
        return false;

    // A command key after text that is no number: the value commands refuse it with their
    // own words; a key that takes no value says that the text is in the way. The member
    // card key takes any text.
    if (!commandArgument(text) && command != Command::MemberCard && command != Command::Quantity
        && command != Command::Price && command != Command::Discount
        && command != Command::BillDiscount) {
        message(QStringLiteral("“%1”不是数量、售价或折扣，“%2”键没有执行：商品条码请按回车键，"
                               "或者清除后再按“%2”键!")
                    .arg(text, QString(ch.toUpper())));
        focusEntry(false);
        return true;
    }

    switch (command) {
    case Command::Quantity: {
        const PosCommandResult r = e.commandQuantity(text);
        if (!r.accepted) {
            message(r.message);
            focusEntry(false);
        } else {
            focusEntry(true);
        }
        break;
    }
    case Command::Price:
        if (refused(e.commandPrice(text)))
            return true;
        focusEntry(true);
        break;
    case Command::Discount:
        if (refused(e.commandDiscount(text)))
            return true;
        focusEntry(true);
        break;
    case Command::IncQty:
        e.IncLineQty();
        focusEntry(true);
        break;
    case Command::DecQty:
        e.DecLineQty();
        focusEntry(true);
        break;
    case Command::Delete:
        e.DeleteLine();
        focusEntry(true);
        break;
    case Command::MemberCard: {
        const PosCommandResult r = e.commandMemberCard(text);
        if (r.accepted) {
            focusEntry(true);
        } else {
            message(r.message);
            focusEntry(false);
        }
        break;
    }
    case Command::BillDiscount:
        if (refused(e.commandBillDiscount(text)))
            return true;
        focusEntry(true);
        break;
    case Command::Cancel:
        if (e.HasLines()
            && core::prompts().ask(Caption, QStringLiteral("确认取消本次交易"),
                                   core::PromptPort::Default::No)
            && refused(e.CancelInvoice()))
            return true;
        focusEntry(true);
        break;
    case Command::CheckOut:
        RunCheckOut();
        break;
    case Command::Hold:
        if (e.HoldInvoice())
            message(QStringLiteral("已挂单，挂单号 %1。按“%2”键取回挂单。")
                        .arg(e.HeldHeaders().last().holdNo)
                        .arg(keyText(k.UnHold)));
        focusEntry(true);
        break;
    case Command::UnHold:
        resumeHeld();
        focusEntry(true);
        break;
    case Command::SaleState: {
        const PosCommandResult r = e.commandSaleState();
        if (!r.accepted) {
            message(r.message);
            focusEntry(true);
            return true;
        }
        refreshTotals();
        break;
    }
    case Command::CashBox:
        // The key help names this key: it opens the drawer when the till has one.
        if (settings.print.CashBoxAvaiable) {
            const QString failure = openCashDrawer(settings);
            if (!failure.isEmpty())
                message(QStringLiteral("开钱箱出错：%1").arg(failure));
        }
        focusEntry(true);
        break;
    case Command::None:
        return false;
    }
    refreshLines();
    refreshTotals();
    return true;
}

bool TFrm_Main::checkReady(bool always)
{
    if (m_ready && !always)
        return true;
    if (!recheckSettings()) {
        core::prompts().message(Caption, tillStartMessage(m_problems),
                                core::PromptPort::Icon::Warning);
        if (m_dialogs.options)
            m_dialogs.options();
        recheckSettings();
    }
    focusEntry(m_ready);
    return m_ready;
}

bool TFrm_Main::recheckSettings()
{
    m_problems = tillStartProblems(m_dm.connection(), m_dm.settings(), printerQueues());
    const bool wasReady = m_ready;
    m_ready = m_problems.isEmpty();
    if (!m_ready)
        message(tillStartMessage(m_problems));
    else if (!wasReady)
        message(QString());
    if (m_ready && !engine().HasLines()) {
        // The empty invoice shows the warehouse and number of the settings now in force.
        engine().NewInvoice();
        refreshLines();
        refreshTotals();
    }
    return m_ready;
}

void TFrm_Main::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_startChecked)
        return;
    m_startChecked = true;
    // Before the first scan, once the window is on screen to own the message and options.
    QTimer::singleShot(0, this, [this] { checkReady(true); });
}

void TFrm_Main::enterPressed()
{
    const QString text = entryText();
    if (text.isEmpty()) {
        RunCheckOut();
        refreshLines();
        refreshTotals();
        return;
    }
    if (!checkReady(false))
        return;
    switch (engine().scan(text)) {
    case PosScanResult::Added:
        focusEntry(true);
        break;
    case PosScanResult::Unknown:
        message(UnknownBarcodeMessage);
        focusEntry(false);
        break;
    case PosScanResult::Refused:
        focusEntry(false);
        break;
    }
    refreshLines();
    refreshTotals();
}

bool TFrm_Main::RunCheckOut()
{
    PosSaleEngine &e = engine();
    if (!e.HasLines()) {
        focusEntry(false);
        return false;
    }
    Money paid = moneyOf(core::parseTypedNumber(entryText()).value_or(0));
    if (paid < 0) {
        message(QStringLiteral("输入付款必须大于 0"));
        focusEntry(false);
        return false;
    }
    // The settings may have changed since the sale began; its goods are checked against
    // the warehouse it will now be taken from before any money changes hands.
    if (!checkReady(true))
        return false;
    e.RecalcTotals();
    const PosCommandResult stock = e.checkStock();
    if (!stock.accepted) {
        message(stock.message);
        core::prompts().message(SystemCaption, stock.message, core::PromptPort::Icon::Warning);
        focusEntry(false);
        return false;
    }
    Money due = e.amountDue();
    const double factor = e.billDiscount();
    if (!m_dialogs.checkOut(due, paid, e.totalQuantity(), factor))
        return false;

    e.FillCheckoutHeader(due);
    PosPostResult posted;
    try {
        posted = e.PostUnlessPractice();
    } catch (const db::DbError &error) {
        posted.message = error.message();
    }
    if (!posted.posted && !posted.message.isEmpty()) {
        // Nothing was written: the sale stays on screen for the cashier to mend or cancel.
        message(posted.message);
        core::prompts().message(SystemCaption, posted.message, core::PromptPort::Icon::Warning);
        e.RecalcTotals();
        focusEntry(false);
        return false;
    }

    if (!posted.message.isEmpty())  // a cut checkout found posted, its basket changed since
        message(posted.message);
    ReceiptContent content;
    content.header = e.header();
    content.lines = e.lines();
    content.state = e.saleState();
    content.billDiscount = factor;
    content.paid = paid;
    content.printedAt = m_clock();
    // The drawer's and the printer's failures after the posting each have their line: one
    // never hides the other.
    m_checkoutFailures.clear();
    const PosPrintSetting &print = m_dm.settings().print;
    if (print.CashBoxAvaiable) {
        const QString failure = openCashDrawer(m_dm.settings());
        if (!failure.isEmpty())
            tellCheckoutFailure(QStringLiteral("开钱箱出错：%1").arg(failure));
        QThread::msleep(100);
    }
    if (print.PrinterAbaiable) {
        if (!print.Printer.trimmed().isEmpty()) {
            printAfterCheckout(content);
        } else if (!m_noPrinterTold) {
            // The till prints only on a printer of its own options. Said once: a cashier
            // who goes on selling has seen it, and the message line stays free for the
            // next sale's words.
            tellCheckoutFailure(QStringLiteral("打印出错， 没有选择打印机!"));
            m_noPrinterTold = true;
        }
    }
    e.NewInvoice();
    focusEntry(true);
    return true;
}

void TFrm_Main::printAfterCheckout(const ReceiptContent &content)
{
    m_lastReceipt = receiptBytes(receiptLines(content, m_layout, m_dm.settings()));
    for (;;) {
        const QString failure = printReceiptBytes(m_dm.settings(), m_lastReceipt);
        if (failure.isEmpty())
            return;
        tellCheckoutFailure(failure);
        // The sale is posted whatever the printer does; only the receipt is tried again.
        const QString question = QStringLiteral("销售已保存，小票没有打印：\n%1\n\n是否重新打印小票?")
                                     .arg(failure);
        if (!core::prompts().ask(SystemCaption, question, core::PromptPort::Default::Yes))
            return;
    }
}

void TFrm_Main::resumeHeld()
{
    PosSaleEngine &e = engine();
    if (!e.HasHeldInvoices())
        return;
    if (e.HasLines()) {
        message(QStringLiteral("当前有交易数据, 不能取单! 请先完成或者取消本次交易!"));
        return;
    }
    const QString number = e.HeldHeaders().size() == 1
                               ? QString::number(e.HeldHeaders().first().holdNo)
                               : m_dialogs.pickHeld();
    if (number.isEmpty())
        return;
    e.UnHoldInvoice(number.toInt());
    // Held under other settings, perhaps: the lines are checked against the warehouse the
    // sale now comes out of, and the cashier told before the checkout.
    const PosCommandResult stock = e.checkStock();
    if (!stock.accepted)
        message(stock.message);
}

void TFrm_Main::practiceMode()
{
    message(QString());
    const PosCommandResult r = engine().commandPractice();
    if (!r.accepted)
        message(r.message);
    focusEntry(true);
}

void TFrm_Main::toggleKeyHelp()
{
    // The panel sits above the status bar, which the layout keeps at the bottom.
    PnlAcckey->setVisible(!PnlAcckey->isVisible());
    focusEntry(false);
}

void TFrm_Main::reject()
{
    // What leaving throws away is said first.
    QStringList text;
    if (engine().HasLines())
        text << QStringLiteral("本次交易还没有结帐，退出将放弃本次交易!");
    if (engine().HasHeldInvoices())
        text << QStringLiteral("还有 %1 张挂单没有取回，退出后挂单将丢失!")
                    .arg(engine().HeldHeaders().size());
    text << QStringLiteral("确认退出 POS 前台 ?");
    if (core::prompts().ask(Caption, text.join(QLatin1Char('\n')),
                            core::PromptPort::Default::No))
        QDialog::reject();
}

QString TFrm_Main::entryText() const
{
    return edtCore->text().trimmed();
}

void TFrm_Main::message(const QString &text)
{
    lblError->setText(text);
}

void TFrm_Main::tellCheckoutFailure(const QString &text)
{
    // A receipt tried again and failing alike is the same cause, told once.
    if (m_checkoutFailures.contains(text))
        return;
    m_checkoutFailures << text;
    message(m_checkoutFailures.join(QLatin1Char('\n')));
}

void TFrm_Main::focusEntry(bool clear)
{
    edtCore->setFocus();
    if (clear)
        edtCore->clear();
    else
        edtCore->selectAll();
}

void TFrm_Main::refreshTotals()
{
    const PosSaleEngine &e = engine();
    const QString quantity = QString::number(double(e.totalQuantity()), 'f', 1);
    Label11->setText(quantity);
    Label14->setText(quantity);
    Label12->setText(QString::number(e.billDiscount(), 'f', 2));
    Label13->setText(QString::number(toYuan(e.amountDue()), 'f', 2));
    lblDjbh->setText(e.header().DJBH);
}

void TFrm_Main::refreshLines()
{
    const PosSaleEngine &e = engine();
    std::vector<ui::GridModel::Row> rows;
    for (const PosLine &line : e.lines()) {
        rows.push_back({line.SPMC, line.SPGG, line.SPXH, line.PH,
                        line.SCRQ.isValid() ? QVariant(line.SCRQ) : QVariant(),
                        double(line.SL), toYuan(line.DJ), toYuan(line.JE), line.ZK});
    }
    QStringList fields;
    QList<QPair<QString, QString>> captions;
    for (const GridColumn &c : GridColumns) {
        const QString field = QString::fromLatin1(c.field);
        fields << field;
        captions.append({field, fieldCaption(m_dm.settings(), field, QString::fromUtf8(c.caption))});
    }
    Grid->gridModel()->setData(fields, std::move(rows));
    Grid->setCaptions(captions);
    Grid->setDisplayFormat(QStringLiteral("DJ"), QStringLiteral("#,##0.00"));
    Grid->setDisplayFormat(QStringLiteral("JE"), QStringLiteral("#,##0.00"));
    Grid->setDisplayFormat(QStringLiteral("SL"), QStringLiteral("0"));
    for (const QString &f : fields)
        Grid->setColumnWidth(f, 80);
    Grid->setColumnWidth(QStringLiteral("SPMC"), 240);
    Grid->setFrozenColumns(1);
    Grid->setFooter(QStringLiteral("SPMC"), ui::DataGrid::Footer::Text, QStringLiteral("合计"));
    Grid->setFooter(QStringLiteral("SL"), ui::DataGrid::Footer::Sum);
    Grid->setFooter(QStringLiteral("JE"), ui::DataGrid::Footer::Sum);
    if (e.currentLine() >= 0)
        Grid->setCurrentSourceRow(e.currentLine());

    if (e.currentLine() >= 0) {
        const PosLine &line = e.lines().at(e.currentLine());
        spmc->setText(line.SPMC);
        DJ->setText(moneyText(line.DJ));
        ZK->setText(QString::number(line.ZK, 'f', 2));
    } else {
        spmc->clear();
        DJ->clear();
        ZK->clear();
    }
}

void TFrm_Main::showState()
{
    const PosSaleState state = engine().saleState();
    lbl_SaleState->setText(saleStateName(state));
    switch (state) {
    case PosSaleState::StatePractice:
        lbl_SaleState->setStyleSheet(
            QStringLiteral("background: rgb(255, 200, 0); color: black; padding: 2px 12px;"));
        break;
    case PosSaleState::StateReturn:
        lbl_SaleState->setStyleSheet(
            QStringLiteral("background: rgb(200, 0, 0); color: white; padding: 2px 12px;"));
        break;
    default:
        lbl_SaleState->setStyleSheet(QStringLiteral("padding: 2px 12px;"));
        break;
    }
    lblDjbh->setText(engine().header().DJBH);
}

void TFrm_Main::tick()
{
    sbPanel[3]->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

} // namespace pos
