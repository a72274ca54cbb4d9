#include "stockdocs/forms/retail_desk.h"

#include "core/data_module.h"
#include "core/formats.h"
#include "core/master_lookup.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "documents/forms/batch_picker_window.h"
#include "documents/forms/goods_line_columns.h"
#include "documents/forms/line_grid_view.h"
#include "documents/forms/price_reference_dialog.h"
#include "documents/goods_entry.h"
#include "documents/line_arithmetic.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/number_box.h"
#include "stockdocs/forms/held_bill_picker.h"
#include "stockdocs/retail_held_bills.h"
#include "ui/date_box.h"

#include <algorithm>
#include <tuple>

#include <QCheckBox>
#include <QShowEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace stockdocs::forms {

using documents::DocumentLine;
using documents::forms::FrameButton;
using documents::forms::FrameConfig;
using documents::forms::HeaderSlot;
using masterdata::forms::NumberBox;

namespace {

constexpr int RetailSale = 7;
const QString HoldKey = QStringLiteral("hold");
const QString ResumeKey = QStringLiteral("resume");
const QString PrintKey = QStringLiteral("deskPrint");
const QString TicketKey = QStringLiteral("ticket");
const QString OptionsKey = QStringLiteral("options");
const QString DeleteKey = QStringLiteral("deskDelete");

FrameConfig deskConfig(int djlx)
{
    const bool sale = djlx == RetailSale;
    FrameConfig c;
    c.djlx = djlx;
    c.title = sale ? QStringLiteral("零售单") : QStringLiteral("零售退货单");
    // Both desks show the retail layout.
    c.layout = 7;
    c.ownLayout = true;
    c.header = {{HeaderSlot::Partner, sale ? QStringLiteral("购货单位") : QStringLiteral("退货单位")},
                {HeaderSlot::Warehouse,
                 sale ? QStringLiteral("出货仓库") : QStringLiteral("入货仓库")},
                {HeaderSlot::Account, sale ? QStringLiteral("收款账户") : QStringLiteral("付款账户")}};
    c.amountCaption = sale ? QStringLiteral("收款金额(F11)") : QStringLiteral("付款金额(F11)");
    // Money shows to the cent, as every document window shows it: 15.50, not 15.5.
    c.columns = documents::forms::goodsLineColumns();
    c.columns.append({QStringLiteral("kpje"), QStringLiteral("开票金额"), false,
                      documents::forms::amountFormat(), QString()});
    c.buttons = {{HoldKey, QStringLiteral("挂单(&E)")},
                 {ResumeKey, QStringLiteral("解挂(&W)")},
                 {PrintKey, QStringLiteral("打印(F9)")},
                 {TicketKey, QStringLiteral("小票设置(&A)")},
                 {OptionsKey, QStringLiteral("设置(&D)")},
                 {DeleteKey, QStringLiteral("删除(&F)")}};
    c.exitQuestion = QStringLiteral("单据是否保存。   ");
    c.saveQuestion = false;
    c.memberCard = true;
    return c;
}

QString amountText(double v)
{
    return core::formatNumber(v, documents::forms::amountFormat());
}

} // namespace

QString ticketNotPrintedQuestion(const QString &djbh, const QString &reason)
{
    QString text = QStringLiteral("单据 %1 已经保存，但小票没有打印").arg(djbh);
    if (!reason.isEmpty())
        text += QStringLiteral("（%1）").arg(reason);
    return text + QStringLiteral("。是否重新打印小票？");
}

RetailDesk::RetailDesk(db::Connection &conn, int djlx, QWidget *parent)
    : DocumentFrame(conn, parent)
    , m_djlx(djlx)
    , m_policy(std::make_unique<RetailPolicy>(djlx))
{
    build(deskConfig(djlx));
    setObjectName(isSaleDesk() ? QStringLiteral("Tlsd") : QStringLiteral("Tlsthd"));
    m_deskDialogs.batchPicker = [this] {
        documents::forms::Txzpc picker(connection(), this);
        picker.exec();
        return core::shared().DialogResult >= 1;
    };
    m_deskDialogs.priceReference = [this] {
        documents::forms::Tjgck dialog(connection(), this);
        dialog.exec();
        return core::shared().DialogResult > 0;
    };
    m_deskDialogs.heldBillPicker = [this] {
        Tlsdcgyy picker(connection(), this);
        picker.exec();
        return core::shared().DialogResult > 0;
    };
    m_deskDialogs.ticketPrinter = [this](qint64 id, const RetailTicketTexts &texts,
                                         QString *error) {
        return printRetailTicket(connection(), id, texts, error);
    };
    m_deskDialogs.ticketDesigner = [this] {
        QString error;
        const RetailTicketTexts texts = ticketTexts(amountBox()->text(), m_change->text());
        if (!designRetailTicket(ticketRows(document()), texts, this, &error))
            core::ShowInfo(error);
    };
    m_deskDialogs.readOptions = [this] { return readRetailOptions(connection()); };
    m_options = m_deskDialogs.readOptions();
    buildDesk();
    setWindowState(windowState() | Qt::WindowMaximized);
}

RetailDesk::~RetailDesk() = default;

void RetailDesk::setDeskDialogs(const RetailDeskDialogs &dialogs)
{
    if (dialogs.batchPicker)
        m_deskDialogs.batchPicker = dialogs.batchPicker;
    if (dialogs.priceReference)
        m_deskDialogs.priceReference = dialogs.priceReference;
    if (dialogs.heldBillPicker)
        m_deskDialogs.heldBillPicker = dialogs.heldBillPicker;
    if (dialogs.ticketPrinter)
        m_deskDialogs.ticketPrinter = dialogs.ticketPrinter;
    if (dialogs.options)
        m_deskDialogs.options = dialogs.options;
    if (dialogs.ticketDesigner)
        m_deskDialogs.ticketDesigner = dialogs.ticketDesigner;
    if (dialogs.readOptions) {
        // Options are read when the desk is shown; a test sets them before that.
        m_deskDialogs.readOptions = dialogs.readOptions;
        m_options = m_deskDialogs.readOptions();
    }
    arrangeButtons();
}

QLineEdit *RetailDesk::tenderedBox() const
{
    return amountBox();
}

QPushButton *RetailDesk::deskButton(const QString &key) const
{
    return button(key);
}

void RetailDesk::buildDesk()
{
    auto *vbox = static_cast<QVBoxLayout *>(layout());

    // The tendered box moves from the header to the panel right of the lines.
    QLabel *tenderedCaption = nullptr;
    for (int i = 0; i < vbox->count(); ++i) {
        auto *grid = qobject_cast<QGridLayout *>(vbox->itemAt(i)->layout());
        const int at = grid ? grid->indexOf(amountBox()) : -1;
        if (at < 0)
            continue;
        int row, col, rs, cs;
        grid->getItemPosition(at, &row, &col, &rs, &cs);
        if (QLayoutItem *label = grid->itemAtPosition(row, col - 1))
            tenderedCaption = qobject_cast<QLabel *>(label->widget());
        grid->removeWidget(amountBox());
        if (tenderedCaption)
            grid->removeWidget(tenderedCaption);
    }
    auto big = [this](QLabel *l) {
        QFont f = l->font();
        f.setPointSize(f.pointSize() + 10);
        f.setBold(true);
        l->setFont(f);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(180);
        return l;
    };
    m_due = big(new QLabel(QStringLiteral("0"), this));
    m_change = big(new QLabel(QStringLiteral("0"), this));
    QFont tf = amountBox()->font();
    tf.setPointSize(tf.pointSize() + 8);
    amountBox()->setFont(tf);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(isSaleDesk() ? QStringLiteral("应收金额")
                                             : QStringLiteral("应付金额"), this));
    right->addWidget(m_due);
    if (tenderedCaption)
        right->addWidget(tenderedCaption);
    right->addWidget(amountBox());
    right->addWidget(new QLabel(QStringLiteral("找零"), this));
    right->addWidget(m_change);
    right->addStretch();

    const int gridAt = vbox->indexOf(grid()->container());
    vbox->removeWidget(grid()->container());
    auto *middle = new QHBoxLayout;
    middle->addWidget(grid()->container(), 1);
    middle->addLayout(right);
    vbox->insertLayout(gridAt, middle, 1);

    m_barcode = new QLineEdit(this);
    m_barcode->setMaxLength(30);
    m_quantity = new NumberBox(6, 5, documents::forms::quantityFormat(), this);
    m_discount = new NumberBox(0, 3, QStringLiteral("0"), this);
    m_discount->setText(QStringLiteral("100"));
    m_card = new QLabel(QStringLiteral("会员卡(F2)"), this);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("条码(F5)"), this));
    bottom->addWidget(m_barcode, 2);
    bottom->addWidget(new QLabel(QStringLiteral("数量(F6)"), this));
    bottom->addWidget(m_quantity, 1);
    bottom->addWidget(new QLabel(QStringLiteral("折扣(F7)"), this));
    bottom->addWidget(m_discount, 1);
    bottom->addWidget(new QLabel(QStringLiteral("%"), this));
    bottom->addWidget(m_card, 1);
    if (isSaleDesk()) {
        m_noTicket = new QCheckBox(QStringLiteral("暂时不打印"), this);
        bottom->addWidget(m_noTicket);
    }
    // Above the button bar, the last item.
    vbox->insertLayout(vbox->count() - 1, bottom);

    for (QWidget *w : {static_cast<QWidget *>(m_barcode), static_cast<QWidget *>(m_quantity),
                       static_cast<QWidget *>(m_discount)})
        w->installEventFilter(this);
    grid()->installEventFilter(this);
    grid()->viewport()->installEventFilter(this);
    grid()->setTakenKeys({Qt::Key_F2, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F9,
                          Qt::Key_F11});
    connect(grid(), &documents::forms::LineGridView::keyTaken, this,
            [this](int key) { functionKey(key); });

    // A quantity or discount left empty or at 0 or below goes back to its default.
    connect(m_quantity, &QLineEdit::editingFinished, this, [this] {
        if (!(static_cast<NumberBox *>(m_quantity)->value() > 0))
            m_quantity->setText(QStringLiteral("1"));
    });
    connect(m_discount, &QLineEdit::editingFinished, this, [this] {
        if (!(static_cast<NumberBox *>(m_discount)->value() > 0))
            m_discount->setText(QStringLiteral("100"));
    });
    connect(amountBox(), &QLineEdit::textEdited, this, [this] { refreshChange(); });
    connect(amountBox(), &QLineEdit::editingFinished, this, [this] {
        const auto *tendered = static_cast<NumberBox *>(amountBox());
        amountBox()->setText(amountText(amountBox()->text().trimmed().isEmpty()
                                            ? 0.0
                                            : tendered->value()));
        refreshChange();
    });
    connect(lineModel(), &documents::forms::LineGridModel::linesChanged, this,
            [this] { refreshTotals(); });

    // Enter from the warehouse goes to the account, from the account to the barcode.
    connect(headerEdit(HeaderSlot::Warehouse), &documents::forms::HeaderCodeEdit::movedOn, this,
            [this] { headerEdit(HeaderSlot::Account)->setFocus(); });
    connect(headerEdit(HeaderSlot::Account), &documents::forms::HeaderCodeEdit::movedOn, this,
            [this] { focusBarcode(); });

    connect(button(PrintKey), &QPushButton::clicked, this, [this] { saveAndPrint(); });
    connect(button(HoldKey), &QPushButton::clicked, this, &RetailDesk::hold);
    connect(button(ResumeKey), &QPushButton::clicked, this, &RetailDesk::resume);
    connect(button(DeleteKey), &QPushButton::clicked, this, &RetailDesk::deleteCurrentLine);
    connect(button(OptionsKey), &QPushButton::clicked, this, [this] {
        if (m_deskDialogs.options) {
            m_deskDialogs.options();
            rereadOptions();
        }
        focusBarcode();
    });
    connect(button(TicketKey), &QPushButton::clicked, this, [this] {
        if (m_deskDialogs.ticketDesigner)
            m_deskDialogs.ticketDesigner();
        focusBarcode();
    });
    button(QStringLiteral("config"))->setText(QStringLiteral("列配置(&S)"));
    connect(button(QStringLiteral("config")), &QPushButton::clicked, this,
            [this] { focusBarcode(); });
    arrangeButtons();
}

// The bottom bar in the desk's order; the frame's browsing, reversal, line and save
// buttons have no place on a desk that always works on one new bill.
void RetailDesk::arrangeButtons()
{
    for (const char *key : {"newLine", "deleteLine", "hc", "prev", "next", "print", "save"}) {
        if (QPushButton *b = button(QLatin1String(key)))
            b->hide();
    }
    const QStringList order{HoldKey, ResumeKey, PrintKey, QStringLiteral("exit"), TicketKey,
                            QStringLiteral("config"), OptionsKey, DeleteKey};
    for (const QString &key : order)
        buttonBar()->removeWidget(button(key));
    for (const QString &key : order)
        buttonBar()->addWidget(button(key));
}

void RetailDesk::modeApplied()
{
    arrangeButtons();
    grid()->setContextMenuPolicy(Qt::NoContextMenu);
    const bool sale = isSaleDesk();
    for (const QString &key : {HoldKey, ResumeKey, TicketKey, QStringLiteral("config")})
        button(key)->setEnabled(sale);
    button(OptionsKey)->setEnabled(m_deskDialogs.options
                                   || core::windows().isRegistered(QStringLiteral("Tpospz")));
    if (!m_deskDialogs.options && button(OptionsKey)->isEnabled())
        m_deskDialogs.options = [] { core::windows().open(QStringLiteral("Tpospz")); };
    newSale();
    focusBarcode();
}

// What the options allow. A header box the options leave empty can always be chosen: a
// bill cannot be saved without it, and a clerk must not be stuck before a locked box.
void RetailDesk::applyPermissions()
{
    const RetailOptions &o = m_options;
    const auto open = [this](HeaderSlot slot) {
        return headerEdit(slot)->code().trimmed().isEmpty()
               || headerEdit(slot)->text().trimmed().isEmpty();
    };
    headerEdit(HeaderSlot::Partner)->setEditable(o.XGDW || open(HeaderSlot::Partner));
    headerEdit(HeaderSlot::Warehouse)->setEditable(o.XGCK || open(HeaderSlot::Warehouse));
    headerEdit(HeaderSlot::Account)->setEditable(o.XGZH || open(HeaderSlot::Account));
    dateBox()->setReadOnly(!o.XGRQ);
    m_discount->setEnabled(o.XGZK);
    lineModel()->setEditable(o.JRBBJ);
}

// The options as just saved under 设置 reach the bill on screen: its permissions, and the
// defaults in each header box that is empty or still shows the former default.
void RetailDesk::rereadOptions()
{
    RetailOptions fresh;
    try {
        fresh = m_deskDialogs.readOptions();
    } catch (const db::DbError &e) {
        masterdata::forms::showDbError(e);
        return;
    }
    readHeader();
    documents::DocumentHeader formerDefaults;
    fillDefaults(formerDefaults, m_options);
    m_options = fresh;
    documents::DocumentHeader defaults;
    fillDefaults(defaults, m_options);
    documents::DocumentHeader &h = document().header;
    const std::tuple<HeaderSlot, QString *, QString, QString> boxes[] = {
        {HeaderSlot::Partner, &h.dwbm, defaults.dwbm, formerDefaults.dwbm},
        {HeaderSlot::Warehouse, &h.ckbm, defaults.ckbm, formerDefaults.ckbm},
        {HeaderSlot::Account, &h.xjyhbm, defaults.xjyhbm, formerDefaults.xjyhbm}};
    for (const auto &[slot, code, now, former] : boxes) {
        if (now.isEmpty() || !(code->trimmed().isEmpty() || *code == former))
            continue;
        *code = now;
        headerEdit(slot)->setCode(now);
    }
    applyPermissions();
    if (m_options.JRBBJ)
        lineModel()->padBlankLines(1);
}

bool RetailDesk::hasEntries()
{
    // Scanned goods are never dropped without a word, whatever the header holds.
    return std::any_of(document().lines.cbegin(), document().lines.cend(),
                       [](const DocumentLine &l) { return !l.isBlank(); });
}

void RetailDesk::newHeaderDefaults(documents::DocumentHeader &h)
{
    fillDefaults(h, m_options);
}

void RetailDesk::fillDefaults(documents::DocumentHeader &h, const RetailOptions &o)
{
    h.dwbm = o.dwbm;
    h.ckbm = o.ckbm;
    h.xjyhbm = o.zhbm;
    core::DataModule dm(&connection());
    QString code;
    QString name;
    if (dm.GetFirstCashAccount(code, name))
        h.xjyhbm = code;
}

// A new bill: no lines (the barcode box adds them), quantity 1, nothing due.
void RetailDesk::newSale()
{
    startNew();
    document().lines.clear();
    lineModel()->reload();
    setResumedHeldId(0);
    m_barcode->clear();
    m_quantity->setText(QStringLiteral("1"));
    // A discount is given to one customer: the next bill starts at none.
    m_discount->setText(QStringLiteral("100"));
    applyPermissions();
    refreshTotals();
    refreshCard();
}

void RetailDesk::setResumedHeldId(qint64 id)
{
    if (m_policy->resumedHeldId() != id)
        m_policy = std::make_unique<RetailPolicy>(m_djlx, id);
}

void RetailDesk::applyPriceDefault(DocumentLine &line)
{
    if (line.dj == 0)
        line.dj = core::shared().Goods.GoodsRetailPrice;
}

void RetailDesk::applyFoundDefaults(DocumentLine &line)
{
    // A desk's line has no tax unless one is typed in its (hidden) tax column.
    if (line.zk == 0)
        line.zk = 1;
    documents::recalcLine(line, settings().priceFormat);
}

void RetailDesk::takeCost(int row)
{
    if (isSaleDesk()) {
        takeCostByMethod(row, m_deskDialogs.batchPicker);
        return;
    }
    documents::takeCost(document().lines[row], core::shared().Goods,
                        documents::CostRule::LastCostElseCostPrice);
    lineModel()->lineChanged(row);
}

void RetailDesk::cellDoubleClicked(int row, const QString &field)
{
    if (field != QLatin1String("dj") || !m_options.JRBBJ)
        return;
    core::shared().Param1 = document().lines[row].spbm;
    if (!m_deskDialogs.priceReference())
        return;
    DocumentLine &line = document().lines[row];
    line.dj = core::shared().ResultFloat;
    documents::recalcLine(line, settings().priceFormat);
    lineModel()->lineChanged(row);
}

void RetailDesk::scan()
{
    const QString text = m_barcode->text().trimmed();
    if (text.isEmpty())
        return;
    std::optional<core::GoodsRecord> found = core::LookupGoods(connection(), text,
                                                               QStringLiteral("tm"));
    if (!found)
        found = core::LookupGoods(connection(), text, QStringLiteral("bm"));
    if (!found) {
        core::ShowInfo(UnknownBarcodeMessage);
        m_barcode->clear();
        focusBarcode();
        return;
    }
    // A quantity or discount typed that is no number is mended before the goods go in.
    if (!static_cast<NumberBox *>(m_quantity)->confirmTyped()
        || !static_cast<NumberBox *>(m_discount)->confirmTyped())
        return;
    const double quantity = static_cast<NumberBox *>(m_quantity)->value();
    const double discount = static_cast<NumberBox *>(m_discount)->value();
    // The scanned goods go after the last line with goods (on the blank line kept for
    // typing in the grid, when there is one).
    int row = int(document().lines.size());
    while (row > 0 && document().lines[row - 1].isBlank())
        --row;
    if (row == document().lines.size())
        lineModel()->appendBlankLines(1);
    DocumentLine &line = document().lines[row];
    line.spbm = found->GoodsCode;
    line.sl = quantity > 0 ? quantity : 1;
    line.zk = discount > 0 ? discount / 100 : 1;
    findGoods(row, QStringLiteral("bm"));
    takeCost(row);
    grid()->setCurrentIndex(lineModel()->index(row, grid()->firstColumn()));
    m_barcode->clear();
    m_quantity->setText(QStringLiteral("1"));
    focusBarcode();
}

void RetailDesk::refreshTotals()
{
    // With the right to edit the lines, a blank line at the end takes typed goods.
    if (m_options.JRBBJ)
        lineModel()->padBlankLines(1);
    const double due = retailAmountDue(document().lines);
    m_due->setText(amountText(due));
    amountBox()->setText(amountText(due));
    m_change->setText(amountText(0));
}

void RetailDesk::refreshChange()
{
    const double due = retailAmountDue(document().lines);
    const double tendered = static_cast<NumberBox *>(amountBox())->value();
    m_change->setText(amountText(retailChange(tendered, due)));
}

void RetailDesk::refreshCard()
{
    const QString kh = document().header.textExtra(QStringLiteral("kh"));
    m_card->setText(kh.isEmpty() ? QStringLiteral("会员卡(F2)")
                                 : QStringLiteral("会员卡(F2)：%1").arg(kh));
}

void RetailDesk::focusBarcode()
{
    m_barcode->setFocus();
}

void RetailDesk::deleteCurrentLine()
{
    const int row = currentRow();
    if (row >= 0 && row < document().lines.size()) {
        document().lines.remove(row);
        lineModel()->reload();
        refreshTotals();
    }
    focusBarcode();
}

RetailTicketTexts RetailDesk::ticketTexts(const QString &tendered, const QString &change) const
{
    RetailTicketTexts t;
    t.date = dateBox()->text();
    t.number = document().header.djbh;
    t.cashier = core::shared().OperatorName;
    t.account = headerEdit(HeaderSlot::Account)->text();
    t.tendered = tendered;
    t.change = change;
    return t;
}

bool RetailDesk::saveAndPrint()
{
    // F9 pressed again while a bill is being saved or its ticket printed does nothing.
    if (m_saving)
        return false;
    m_saving = true;
    button(PrintKey)->setFocus();
    const QString tendered = amountBox()->text();
    const QString change = m_change->text();
    const bool saved = checkAndSave();
    if (saved) {
        const qint64 id = savedId();
        const RetailTicketTexts texts = ticketTexts(tendered, change);
        const bool print = !(m_noTicket && m_noTicket->isChecked());
        // The bill is stored: the desk moves on whatever the printer does, so that the
        // same bill can never be saved a second time.
        newSale();
        if (print)
            printTicket(id, texts);
        focusBarcode();
    }
    m_saving = false;
    return saved;
}

void RetailDesk::printTicket(qint64 id, const RetailTicketTexts &texts)
{
    for (;;) {
        QString error;
        if (m_deskDialogs.ticketPrinter(id, texts, &error))
            return;
        if (!core::Confirm(ticketNotPrintedQuestion(texts.number, error)))
            return;
    }
}

void RetailDesk::savedOrRefused(const documents::SaveResult &result)
{
    // The held bill was taken elsewhere: the sale on the desk no longer stands for it.
    if (!result.saved() && result.message == HeldBillGoneMessage)
        setResumedHeldId(0);
}

void RetailDesk::hold()
{
    if (!isSaleDesk())
        return;
    readHeader();
    if (std::all_of(document().lines.cbegin(), document().lines.cend(),
                    [](const DocumentLine &l) { return l.isBlank(); }))
        return;
    const documents::DocumentHeader &h = document().header;
    const std::pair<QString, HeaderSlot> required[] = {
        {QStringLiteral("必须录入购货单位！   "), HeaderSlot::Partner},
        {QStringLiteral("必须录入收货仓库！   "), HeaderSlot::Warehouse},
        {QStringLiteral("必须录入收款账户！   "), HeaderSlot::Account}};
    for (const auto &[message, slot] : required) {
        const QString &code = slot == HeaderSlot::Partner     ? h.dwbm
                              : slot == HeaderSlot::Warehouse ? h.ckbm
                                                              : h.xjyhbm;
        if (code.trimmed().isEmpty()) {
            core::ShowInfo(message);
            headerEdit(slot)->edit()->setFocus();
            return;
        }
    }
    if (!core::Confirm(HoldQuestion))
        return;
    documents::Document held = document();
    held.header.je = retailAmountDue(held.lines);
    try {
        holdRetailBill(connection(), held, resumedHeldId());
    } catch (const db::DbError &) {
        core::ShowInfo(HoldFailedMessage);
        return;
    }
    newSale();
    focusBarcode();
}

void RetailDesk::resume()
{
    if (!isSaleDesk())
        return;
    if (!m_deskDialogs.heldBillPicker()) {
        focusBarcode();
        return;
    }
    const qint64 id = core::shared().OpenId;
    std::optional<documents::Document> held;
    try {
        held = loadHeldRetailBill(connection(), id);
    } catch (const db::DbError &e) {
        masterdata::forms::showDbError(e);
        return;
    }
    if (!held) {
        core::ShowInfo(HeldBillMissingMessage);
        focusBarcode();
        return;
    }
    newSale();
    documents::DocumentHeader &h = document().header;
    const documents::DocumentHeader &k = held->header;
    h.rq = k.rq;
    h.dwbm = k.dwbm;
    h.zy = k.zy;
    h.jsr = k.jsr;
    h.bmbm = k.bmbm;
    h.je = k.je;
    h.zdr = k.zdr;
    h.djgs = k.djgs;
    h.xjyhbm = k.xjyhbm;
    h.sfje = k.sfje;
    h.ye = k.ye;
    h.ckbm = k.ckbm;
    h.extra.insert(QStringLiteral("kh"), k.extra.value(QStringLiteral("kh")));
    for (const DocumentLine &from : std::as_const(held->lines)) {
        lineModel()->appendBlankLines(1);
        const int row = int(document().lines.size()) - 1;
        DocumentLine &line = document().lines[row];
        line.spbm = from.spbm;
        line.sl = from.sl;
        line.dj = from.dj;
        line.cbjj = from.cbjj;
        line.zk = from.zk;
        line.sll = from.sll;
        line.bz = from.bz;
        // The goods as they are now, and the cost of now (a batch is chosen again).
        if (findGoods(row, QStringLiteral("bm"))) {
            documents::recalcLine(line, settings().priceFormat);
            takeCost(row);
        }
    }
    document().lines.erase(std::remove_if(document().lines.begin(), document().lines.end(),
                                          [](const DocumentLine &l) { return l.isBlank(); }),
                           document().lines.end());
    lineModel()->reload();
    setResumedHeldId(id);
    // The boxes show the restored header; the number stays the new provisional one.
    headerEdit(HeaderSlot::Partner)->setCode(h.dwbm);
    headerEdit(HeaderSlot::Warehouse)->setCode(h.ckbm);
    headerEdit(HeaderSlot::Account)->setCode(h.xjyhbm);
    dateBox()->setValue(h.rq);
    summaryEdit()->setText(h.zy);
    refreshTotals();
    refreshCard();
    focusBarcode();
}

bool RetailDesk::functionKey(int key)
{
    switch (key) {
    case Qt::Key_F5: focusBarcode(); return true;
    case Qt::Key_F6: m_quantity->setFocus(); m_quantity->selectAll(); return true;
    case Qt::Key_F7:
        if (m_discount->isEnabled()) {
            m_discount->setFocus();
            m_discount->selectAll();
        }
        return true;
    case Qt::Key_F11: amountBox()->setFocus(); amountBox()->selectAll(); return true;
    case Qt::Key_F9: saveAndPrint(); return true;
    case Qt::Key_F2:
        enterMemberCard();
        refreshCard();
        return true;
    default: return false;
    }
}

bool RetailDesk::eventFilter(QObject *watched, QEvent *event)
{
    const bool lockedGrid = !m_options.JRBBJ
                            && (watched == grid() || watched == grid()->viewport());
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::NoModifier && functionKey(key->key()))
            return true;
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter) {
            if (watched == m_barcode) {
                scan();
                return true;
            }
            if (watched == m_quantity || watched == m_discount || watched == summaryEdit()) {
                if (watched != summaryEdit()
                    && !static_cast<NumberBox *>(watched)->confirmTyped())
                    return true;
                focusBarcode();
                return true;
            }
            if (watched == amountBox()) {
                button(PrintKey)->setFocus();
                return true;
            }
        }
        // Without the right to edit the lines the grid only shows them.
        if (lockedGrid && (enter || key->key() == Qt::Key_F2 || key->key() == Qt::Key_Insert))
            return true;
    }
    if (lockedGrid && event->type() == QEvent::MouseButtonDblClick)
        return true;
    return DocumentFrame::eventFilter(watched, event);
}

void RetailDesk::takeOpeningState()
{
    // The desk always works on one new bill of its own type, whatever the shared state
    // held for the window shown before.
    core::shared().OpenMode = 1;
    core::shared().Param1 = QString::number(m_djlx);
}

void RetailDesk::showEvent(QShowEvent *event)
{
    const bool first = !m_shown;
    m_shown = true;
    DocumentFrame::showEvent(event);
    // The cashier starts at the barcode box, not at the partner.
    if (first)
        focusBarcode();
}

void RetailDesk::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() == Qt::NoModifier && functionKey(event->key()))
        return;
    DocumentFrame::keyPressEvent(event);
}

} // namespace stockdocs::forms

JXC_REGISTER_WINDOW(Tlsd, masterdata::forms::showModal<stockdocs::forms::Tlsd>)
JXC_REGISTER_WINDOW(Tlsthd, masterdata::forms::showModal<stockdocs::forms::Tlsthd>)
