// The cashier window: its controls and function keys, whether the till is ready to sell,
// and leaving it.

#include "pos/forms/cashier_window.h"

#include "core/prompt_port.h"
#include "core/window_registry.h"
#include "pos/forms/cashier_keys.h"
#include "pos/forms/cashier_message_line.h"
#include "pos/forms/checkout_dialog.h"
#include "pos/forms/held_invoice_picker.h"
#include "pos/forms/pos_options_dialog.h"
#include "pos/pos_data_module.h"
#include "pos/pos_sale_engine.h"
#include "pos/pos_settings.h"
#include "pos/raw_output.h"
#include "pos/till_start_check.h"
#include "ui/data_grid.h"

#include <QAction>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace pos {

namespace {

// Builds a bold label whose font is growBy points larger than the default, for the values the
// cashier reads from a distance.
QLabel *valueLabel(const QString &text, int growBy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPointSize(f.pointSize() + growBy);
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

// The layout is stacked top to bottom, then the function keys are wired and the default dialogs
// set. Only after that are the clock, receipt layout, state handler and first invoice started, so
// every label they touch already exists.
TFrm_Main::TFrm_Main(PosDataModule &dm, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_clock([] { return QDateTime::currentDateTime(); })
{
    const PosSettings &settings = m_dm.settings();
    // A blank OEM title falls back to the title of a default PosOemInfo.
    setWindowTitle(settings.oem.Title.trimmed().isEmpty() ? PosOemInfo().Title
                                                          : settings.oem.Title);
    setWindowState(Qt::WindowMaximized);

    PnlTitle = valueLabel(settings.oem.Title, 10, this);
    PnlTitle->setStyleSheet(QStringLiteral("background: black; color: white; padding: 8px;"));

    auto *other = new QHBoxLayout;
    lblDjbh = valueLabel(QString(), 2, this);
    // Label14 and Label11 both receive the total quantity from refreshTotals.
    Label14 = valueLabel(QStringLiteral("0.0"), 2, this);
    other->addWidget(new QLabel(QStringLiteral("流水号"), this));
    other->addWidget(lblDjbh);
    other->addStretch();
    other->addWidget(new QLabel(QStringLiteral("合计数量"), this));
    other->addWidget(Label14);

    Grid = new ui::DataGrid(this);
    // The grid never takes focus, so keys stay in edtCore, the only widget whose key presses the
    // event filter handles.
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
    // The entry box is light blue when it does not have focus and white when it does, so the
    // cashier can see whether a scan will reach it.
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
    // Every message() call passes through m_messages, so it is created before anything below can
    // show a message.
    m_messages = std::make_unique<CashierMessageLine>(lblError);
    // The sale state is always on screen: a cashier must see that a practice sale records
    // nothing and that a return pays money out.
    Label2 = valueLabel(QStringLiteral("销售状态："), 2, this);
    lbl_SaleState = valueLabel(QString(), 6, this);
    // Hidden; refreshTotals writes the bill discount factor here.
    Label12 = new QLabel(QStringLiteral("1.0"), this);
    Label12->hide();
    messages->addWidget(lblError, 1);
    messages->addWidget(Label2);
    messages->addWidget(lbl_SaleState);

    PnlAcckey = new QWidget(this);
    memAccKeyInfo = new QPlainTextEdit(PnlAcckey);
    memAccKeyInfo->setReadOnly(true);
    memAccKeyInfo->setFocusPolicy(Qt::NoFocus);
    // The key help is built once, from the settings in force when the window is made.
    memAccKeyInfo->setPlainText(actionKeyHelp(settings));
    auto *help = new QVBoxLayout(PnlAcckey);
    help->setContentsMargins(0, 0, 0, 0);
    help->addWidget(memAccKeyInfo);
    PnlAcckey->hide();

    sb_pos = new QStatusBar(this);
    sb_pos->setSizeGripEnabled(false);
    // There are four status panels. The last is permanent, at the right, and holds the clock that
    // tick updates.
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
        // Window-wide shortcuts, so the F keys work while edtCore has the focus.
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        return a;
    };
    acPosOptions = action(QStringLiteral("选项 [F3]"), Qt::Key_F3);
    acAcckeyHelp = action(QStringLiteral("快捷键帮助 [F4]"), Qt::Key_F4);
    acInfoQuery = action(QStringLiteral("acInfoQuery"), Qt::Key_F5);
    acLearnMode = action(QStringLiteral("练习模式 [F12]"), Qt::Key_F12);
    acSyncToServer = action(QStringLiteral("数据同步 [F8]"), Qt::Key_F8);
    // F6 has no caption. It returns focus to the entry box and selects its text rather than
    // clearing it.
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

    // The default checkout dialog is told whether the sale is a return. It may change due and paid
    // through the references it is given.
    m_dialogs.checkOut = [this](Money &due, Money &paid, qint64 quantity, double factor) {
        return ShowCheckOut(this, m_dm.settings().role, due, paid, quantity, factor,
                            engine().saleState() == PosSaleState::StateReturn);
    };
    m_dialogs.pickHeld = [this] { return SelectHoldInvoice(this, engine().HeldHeaders()); };
    m_dialogs.options = [this] {
        TFrm_PosOptions dialog(m_dm.settings(), m_dm.connection(), this);
        dialog.exec();
    };
    // The sync window is opened by its registry name.
    m_dialogs.sync = [] { core::windows().open(QStringLiteral("TFrm_Sync")); };

    // Routes the entry box's key presses to eventFilter, where Enter, the arrows and the command
    // keys are handled.
    edtCore->installEventFilter(this);
    m_time = new QTimer(this);
    connect(m_time, &QTimer::timeout, this, &TFrm_Main::tick);
    // The clock ticks every 1000 ms and once at once, so the panel is never blank in its first
    // second.
    m_time->start(1000);
    tick();

    // The receipt layout is loaded here, before any checkout can print with it.
    m_layout.load(m_dm.connection());
    // The handler is set before NewInvoice, so the state label follows the new invoice. It is
    // cleared in the destructor so the engine, reached through the data module, never calls
    // showState on a window that is gone.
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

// Only non-empty functions replace the defaults. An empty member keeps the constructor's dialog.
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

// With m_ready set and always false, this returns true without checking anything. A checkout
// passes true, so the settings are checked again before each sale is taken.
bool TFrm_Main::checkReady(bool always)
{
    if (m_ready && !always)
        return true;
    // On failure the cashier is warned, offered the options dialog once, and the settings are
    // checked again. The result stands even if still not ready.
    if (!recheckSettings()) {
        core::prompts().message(CashierCaption, tillStartMessage(m_problems),
                                core::PromptPort::Icon::Warning);
        if (m_dialogs.options)
            m_dialogs.options();
        recheckSettings();
    }
    // When ready, the entry box is cleared; when not, its text is left selected for retyping.
    focusEntry(m_ready);
    return m_ready;
}

bool TFrm_Main::recheckSettings()
{
    // The problems come from the connection, the settings and the printer queues; an empty list
    // means the till is ready.
    m_problems = tillStartProblems(m_dm.connection(), m_dm.settings(), printerQueues());
    const bool wasReady = m_ready;
    m_ready = m_problems.isEmpty();
    // The message line is cleared only on the change from not ready to ready, so a ready recheck
    // does not wipe an unrelated message.
    if (!m_ready)
        message(tillStartMessage(m_problems));
    else if (!wasReady)
        message(QString());
    // Only an empty invoice is renewed, so a sale in progress keeps its number and warehouse.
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
    // The flag limits the start check to the first show. The zero-delay timer runs it once the
    // window is on screen.
    m_startChecked = true;
    // Before the first scan, once the window is on screen to own the message and options.
    QTimer::singleShot(0, this, [this] { checkReady(true); });
}

// Esc or closing the window comes here. The window closes only when the cashier confirms, and the
// prompt defaults to No.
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
    // The lost sale and the held invoices are listed first, each on its own line above the
    // question.
    if (core::prompts().ask(CashierCaption, text.join(QLatin1Char('\n')),
                            core::PromptPort::Default::No))
        QDialog::reject();
}

// Every message goes through the message line; a new one replaces whatever it showed, checkout
// failures included.
void TFrm_Main::message(const QString &text)
{
    m_messages->show(text);
}

void TFrm_Main::tick()
{
    // The clock is formatted to the second, in the permanent right-hand panel.
    sbPanel[3]->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

} // namespace pos
