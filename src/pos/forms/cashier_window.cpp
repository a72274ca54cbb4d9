#include "pos/forms/cashier_window.h"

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
// number. Anything else is a barcode being typed, and its letters stay letters.
bool commandArgument(const QString &text)
{
    double value = 0;
    return text.trimmed().isEmpty() || parseNumber(text, &value);
}

} // namespace

TFrm_Main::TFrm_Main(PosDataModule &dm, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_clock([] { return QDateTime::currentDateTime(); })
{
    const PosSettings &settings = m_dm.settings();
    setWindowTitle(QStringLiteral("Pos"));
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
    Label2 = new QLabel(QStringLiteral("销售状态："), this);
    lbl_SaleState = new QLabel(this);
    Label2->hide();
    lbl_SaleState->hide();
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
    });
    connect(acAcckeyHelp, &QAction::triggered, this, &TFrm_Main::toggleKeyHelp);
    connect(acLearnMode, &QAction::triggered, this, &TFrm_Main::practiceMode);
    connect(acSyncToServer, &QAction::triggered, this, [this] {
        if (m_dialogs.sync)
            m_dialogs.sync();
        focusEntry(true);
    });

    m_dialogs.checkOut = [this](Money &due, Money &paid, qint64 quantity, double factor) {
        return ShowCheckOut(this, m_dm.settings().role, due, paid, quantity, factor);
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
    if (!commandArgument(text))
        return false;
    auto is = [&](int code) { return PosActionKeys::matches(code, ch); };
    // A refused value stays selected for retyping; the totals stay as they were.
    auto refused = [&](const PosCommandResult &r) {
        if (r.accepted)
            return false;
        message(r.message);
        focusEntry(false);
        return true;
    };

    if (is(k.ChangeQty)) {
        const PosCommandResult r = e.commandQuantity(text);
        if (!r.accepted) {
            message(r.message);
            focusEntry(false);
        } else {
            focusEntry(true);
        }
    } else if (role.ChangePriceAble && is(k.ChangePrice)) {
        if (refused(e.commandPrice(text)))
            return true;
        focusEntry(true);
    } else if (role.ChangeDiscountAble && is(k.ChangeDiscount)) {
        if (refused(e.commandDiscount(text)))
            return true;
        focusEntry(true);
    } else if (is(k.IncQty)) {
        e.IncLineQty();
        focusEntry(true);
    } else if (is(k.DecQty)) {
        e.DecLineQty();
        focusEntry(true);
    } else if (is(k.DeleteItem)) {
        e.DeleteLine();
        focusEntry(true);
    } else if (is(k.CheckMumberCard)) {
        const PosCommandResult r = e.commandMemberCard(text);
        if (r.accepted) {
            focusEntry(true);
        } else {
            message(r.message);
            focusEntry(false);
        }
    } else if (role.CanBillDiscount && is(k.BillDiscount)) {
        if (refused(e.commandBillDiscount(text)))
            return true;
        focusEntry(true);
    } else if (is(k.CancelInv)) {
        if (e.HasLines()
            && core::prompts().ask(Caption, QStringLiteral("确认取消本次交易"),
                                   core::PromptPort::Default::No))
            e.CancelInvoice();
        focusEntry(true);
    } else if (is(k.CheckOut)) {
        RunCheckOut();
    } else if (is(k.Hold)) {
        e.HoldInvoice();
        focusEntry(true);
    } else if (is(k.UnHold)) {
        resumeHeld();
        focusEntry(true);
    } else if (is(k.ChangeSaleState)) {
        const PosCommandResult r = e.commandSaleState();
        if (!r.accepted) {
            message(r.message);
            focusEntry(true);
            return true;
        }
    } else if (is(k.OpenCashBox)) {
        // The key help names this key: it opens the drawer when the till has one.
        if (settings.print.CashBoxAvaiable) {
            const QString failure = openCashDrawer(settings);
            if (!failure.isEmpty())
                message(QStringLiteral("开钱箱出错：\"%1\"").arg(failure));
        }
        focusEntry(true);
    } else {
        return false;
    }
    refreshLines();
    refreshTotals();
    return true;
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
    if (engine().AddByBarcode(text))
        focusEntry(true);
    else
        focusEntry(false);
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
    double typed = 0;
    if (!parseNumber(entryText(), &typed))
        typed = 0;
    Money paid = moneyOf(typed);
    if (paid < 0) {
        message(QStringLiteral("输入付款必须大于 0"));
        focusEntry(false);
        return false;
    }
    e.RecalcTotals();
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

    ReceiptContent content;
    content.header = e.header();
    content.lines = e.lines();
    content.state = e.saleState();
    content.billDiscount = factor;
    content.paid = paid;
    content.printedAt = m_clock();
    const PosPrintSetting &print = m_dm.settings().print;
    if (print.CashBoxAvaiable) {
        const QString failure = openCashDrawer(m_dm.settings());
        if (!failure.isEmpty())
            message(QStringLiteral("开钱箱出错：\"%1\"").arg(failure));
        QThread::msleep(100);
    }
    if (print.PrinterAbaiable) {
        if (print.Printer.trimmed().isEmpty())
            message(QStringLiteral("打印出错， 没有选择打印机!"));
        else
            printAfterCheckout(content);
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
        message(failure);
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
    if (core::prompts().ask(Caption, QStringLiteral("确认退出 POS 前台 ?"),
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
    const QStringList fields{QStringLiteral("SPMC"), QStringLiteral("SPGG"), QStringLiteral("SPXH"),
                             QStringLiteral("PH"), QStringLiteral("SCRQ"), QStringLiteral("SL"),
                             QStringLiteral("DJ"), QStringLiteral("JE"), QStringLiteral("ZK")};
    Grid->gridModel()->setData(fields, std::move(rows));
    Grid->setCaptions({{QStringLiteral("SPMC"), QStringLiteral("商品名称")},
                       {QStringLiteral("SPGG"), QStringLiteral("商品规格")},
                       {QStringLiteral("SPXH"), QStringLiteral("商品型号")},
                       {QStringLiteral("PH"), QStringLiteral("批号")},
                       {QStringLiteral("SCRQ"), QStringLiteral("生产日期")},
                       {QStringLiteral("SL"), QStringLiteral("数量")},
                       {QStringLiteral("DJ"), QStringLiteral("单价")},
                       {QStringLiteral("JE"), QStringLiteral("金额")},
                       {QStringLiteral("ZK"), QStringLiteral("折扣")}});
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
    lbl_SaleState->setText(saleStateName(engine().saleState()));
}

void TFrm_Main::tick()
{
    sbPanel[3]->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

} // namespace pos
