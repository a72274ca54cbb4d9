#include "pos/pos_sale_engine.h"

#include "core/balance_postings.h"
#include "core/formats.h"
#include "core/numeric.h"
#include "core/prompt_port.h"
#include "db/connection.h"
#include "documents/sales_policies.h"
#include "pos/pos_checkout_posting.h"
#include "pos/pos_data_module.h"
#include "pos/pos_settings.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <QLocale>

#include <algorithm>
#include <limits>

namespace pos {

namespace {

const QString BatchCostMethod = QStringLiteral("指定批次法");
const QString SystemCaption = QStringLiteral("系统提示");

void stockMessage(const QString &text)
{
    core::prompts().message(SystemCaption, text, core::PromptPort::Icon::Warning);
}

// Two decimals, as the bill discount is shown and used.
double twoDecimals(double value)
{
    return core::roundTo(value, 2);
}

} // namespace

QString saleStateName(PosSaleState state)
{
    switch (state) {
    case PosSaleState::StateNormal:
        return QStringLiteral("正常销售");
    case PosSaleState::StateMember:
        return QStringLiteral("会员卡");
    case PosSaleState::StateReturn:
        return QStringLiteral("销售退货");
    case PosSaleState::StatePractice:
        return QStringLiteral("练习模式");
    }
    return {};
}

namespace {

// Whether two baskets hold the same goods lines, as a checkout posts them, in whatever
// order (a held basket comes back with its lines turned round).
bool sameBasket(const QVector<PosLine> &a, const QVector<PosLine> &b)
{
    const auto keys = [](const QVector<PosLine> &lines) {
        QStringList k;
        for (const PosLine &l : lines)
            k << QStringLiteral("%1\x1f%2\x1f%3\x1f%4\x1f%5\x1f%6")
                     .arg(l.SPBM, l.PH)
                     .arg(l.SL)
                     .arg(l.DJ)
                     .arg(l.ZK, 0, 'g', 17)
                     .arg(l.JE);
        k.sort();
        return k;
    };
    return keys(a) == keys(b);
}

} // namespace

PosSaleEngine::PosSaleEngine(PosDataModule &dm) : m_dm(dm) {}

QDate PosSaleEngine::today() const
{
    return m_today ? m_today() : QDate::currentDate();
}

void PosSaleEngine::NewInvoice()
{
    // The sale before is gone first: what asks the database below may fail, and a posted
    // basket must never stay to be checked out again.
    m_header = PosHeader{};
    m_header.RQ = today();
    takeCurrentDefaults();
    m_lines.clear();
    m_current = -1;
    m_cut.reset();
    // A bill discount belongs to the sale it was given for.
    m_billDiscount = 1;
    if (m_state == PosSaleState::StateMember || m_state == PosSaleState::StateReturn)
        SetSaleState(PosSaleState::StateNormal);
    RecalcTotals();
    m_header.ID = m_dm.NextPosBillId();
    m_header.DJBH = m_dm.MakePosBillNo(m_header.DJLX, m_header.RQ);
}

PosCommandResult PosSaleEngine::CancelInvoice()
{
    if (m_cut)
        return PosCommandResult::refused(CutSaleCancelMessage);
    NewInvoice();
    return {};
}

void PosSaleEngine::RenewBillNo()
{
    if (m_header.RQ.isValid())
        m_header.DJBH = m_dm.MakePosBillNo(m_header.DJLX, m_header.RQ);
}

void PosSaleEngine::takeCurrentDefaults()
{
    const PosDefValue &defaults = m_dm.settings().defaults;
    m_header.CKBM = defaults.DepotID;
    m_header.JSR = defaults.EmployeeID;
    m_header.DWBM = defaults.CustomerID;
}

void PosSaleEngine::setCurrentLine(int row)
{
    if (row >= 0 && row < m_lines.size())
        m_current = row;
}

PosLine *PosSaleEngine::current()
{
    if (m_current < 0 || m_current >= m_lines.size())
        return nullptr;
    return &m_lines[m_current];
}

bool PosSaleEngine::sameStock(const PosLine &a, const PosLine &b) const
{
    // Batch goods share stock (and a line) only within one batch.
    return a.SPBM.compare(b.SPBM, Qt::CaseInsensitive) == 0
        && (!a.batchGoods
            || (a.PH == b.PH && a.SCRQ == b.SCRQ
                && core::roundQuantity(a.CBJJ) == core::roundQuantity(b.CBJJ)));
}

int PosSaleEngine::locateGoodsLine(const PosLine &candidate) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        if (sameStock(m_lines.at(i), candidate))
            return i;
    }
    return -1;
}

QString stockShortMessage(const QString &goodsName, double available)
{
    return QStringLiteral("商品“%1”库存数量不足！本仓库库存: %2")
        .arg(goodsName,
             QString::number(core::roundQuantity(available), 'f', QLocale::FloatingPointShortest));
}

bool PosSaleEngine::stockAllows(const PosLine &candidate, int row, qint64 quantity)
{
    if (core::IsNoStockGoodsCode(candidate.SPBM))
        return true;
    double total = double(quantity);
    for (int i = 0; i < m_lines.size(); ++i) {
        if (i != row && sameStock(m_lines.at(i), candidate))
            total += double(m_lines.at(i).SL);
    }
    const double available = stockLimit(candidate);
    if (core::roundQuantity(total) <= core::roundQuantity(available))
        return true;
    stockMessage(stockShortMessage(candidate.SPMC, available));
    return false;
}

PosCommandResult PosSaleEngine::checkStock()
{
    // A cut checkout may have taken the goods already: its posting settles it first and
    // checks the stock itself.
    if (m_state == PosSaleState::StateReturn || m_cut)
        return {};
    for (int i = 0; i < m_lines.size(); ++i) {
        const PosLine &line = m_lines.at(i);
        if (core::IsNoStockGoodsCode(line.SPBM))
            continue;
        double total = 0;
        for (const PosLine &other : m_lines) {
            if (sameStock(other, line))
                total += double(other.SL);
        }
        const double available = stockLimit(line);
        if (core::roundQuantity(total) > core::roundQuantity(available))
            return PosCommandResult::refused(stockShortMessage(line.SPMC, available));
    }
    return {};
}

PosScanResult PosSaleEngine::scan(const QString &text)
{
    const QString code = text.trimmed();
    if (code.isEmpty())
        return PosScanResult::Unknown;
    db::Connection &conn = m_dm.connection();
    db::Rows q = conn.exec(
        QStringLiteral("SELECT spbm, spmc, spxh, spgg, sptm, lsj, cbjj, kcsl, cbsf FROM spbm "
                       "WHERE sptm = ? ORDER BY spbm"),
        {code});
    if (!q.next())
        return PosScanResult::Unknown;
    QVariantList row;
    for (int i = 0; i < 9; ++i)
        row << q.value(i);
    q.finish();

    PosLine line;
    line.SPBM = row.at(0).toString();
    line.SPMC = row.at(1).toString();
    line.SPXH = row.at(2).toString();
    line.SPGG = row.at(3).toString();
    line.SPTM = row.at(4).toString();
    line.DJ = moneyOf(row.at(5).toDouble());
    line.CBJJ = row.at(6).toDouble();
    line.SL = 1;
    line.ZK = 1;
    line.batchGoods = row.at(8).toString().trimmed() == BatchCostMethod;
    const bool returning = m_state == PosSaleState::StateReturn;

    if (line.batchGoods) {
        if (!m_batchPicker)
            return PosScanResult::Refused;
        const std::optional<PosBatchChoice> choice = m_batchPicker(
            PosBatchRequest{m_dm.settings().defaults.DepotID, line.SPBM, QStringLiteral("lrdj")});
        // Without a batch the line could never be posted: nothing is added.
        if (!choice)
            return PosScanResult::Refused;
        line.PH = choice->ph;
        line.SCRQ = choice->scrq;
        line.CBJJ = choice->jj;
        line.DJ = moneyOf(choice->jj);
    }

    // The stock that counts is the till's own warehouse's (the chosen batch's there), never
    // the goods' total over all warehouses: the sale takes it out of that warehouse only.
    const int found = m_dm.settings().role.SameGoodsAddNewLine ? -1 : locateGoodsLine(line);
    if (found >= 0 && m_lines.at(found).SL >= MaxLineQuantity)
        return PosScanResult::Refused;
    const qint64 quantity = found >= 0 ? m_lines.at(found).SL + 1 : 1;
    if (!returning && !stockAllows(found >= 0 ? m_lines.at(found) : line, found, quantity))
        return PosScanResult::Refused;

    if (found >= 0) {
        m_current = found;
        m_lines[found].SL = quantity;
    } else {
        m_lines.append(line);
        m_current = m_lines.size() - 1;
    }
    RecalcLine(true);
    return PosScanResult::Added;
}

void PosSaleEngine::SetLineQty(qint64 n)
{
    PosLine *line = current();
    if (line == nullptr || n < 1 || n > MaxLineQuantity)
        return;
    line->SL = n;
    RecalcLine(true);
}

double PosSaleEngine::stockLimit(const PosLine &line)
{
    if (core::IsNoStockGoodsCode(line.SPBM))
        return std::numeric_limits<double>::infinity();
    db::Connection &conn = m_dm.connection();
    const QString warehouse = m_dm.settings().defaults.DepotID;
    if (line.batchGoods) {
        const bool dated = line.SCRQ.isValid();
        QVariantList key{warehouse, line.SPBM, core::roundQuantity(line.CBJJ), line.PH};
        if (dated)
            key << line.SCRQ;
        const QVariant sl = conn.scalar(
            QStringLiteral("SELECT SL FROM sppctz WHERE CKBM = ? AND SPBM = ? AND JJ = ? "
                           "AND PH = ? AND ")
                + (dated ? QStringLiteral("SCRQ = ?") : QStringLiteral("SCRQ IS NULL")),
            key);
        return sl.toDouble();
    }
    return conn.scalar(QStringLiteral("SELECT sl FROM sptz WHERE ckbm = ? AND spbm = ?"),
                       {warehouse, line.SPBM})
        .toDouble();
}

bool PosSaleEngine::IncLineQty()
{
    PosLine *line = current();
    if (line == nullptr || line->SL >= MaxLineQuantity)
        return false;
    if (m_state != PosSaleState::StateReturn && !stockAllows(*line, m_current, line->SL + 1))
        return false;
    SetLineQty(line->SL + 1);
    return true;
}

void PosSaleEngine::DecLineQty()
{
    PosLine *line = current();
    if (line == nullptr || line->SL <= 1)
        return;
    line->SL -= 1;
    RecalcLine(true);
}

void PosSaleEngine::SetLinePrice(Money price)
{
    PosLine *line = current();
    if (line == nullptr || price < 0 || price > MaxUnitPrice)
        return;
    line->DJ = price;
    RecalcLine(true);
}

void PosSaleEngine::SetLineDiscount(double zk)
{
    PosLine *line = current();
    if (line == nullptr)
        return;
    line->ZK = zk;
    RecalcLine(true);
}

void PosSaleEngine::DeleteLine()
{
    if (current() == nullptr)
        return;
    m_lines.removeAt(m_current);
    if (m_current >= m_lines.size())
        m_current = m_lines.size() - 1;
    RecalcTotals();
}

void PosSaleEngine::RecalcLine(bool recalcTotals)
{
    if (PosLine *line = current()) {
        if (!(line->ZK > 0 && line->ZK <= 1))
            line->ZK = 1;
        line->JE = scaleMoney(line->DJ * line->SL, line->ZK);
    }
    if (recalcTotals)
        RecalcTotals();
}

void PosSaleEngine::RecalcTotals()
{
    Money total = 0;
    for (PosLine &line : m_lines)
        total += line.JE;
    m_header.je = total;
    m_header.DWBM = m_dm.settings().defaults.CustomerID;
    if (m_state == PosSaleState::StateNormal)
        m_header.DJLX = 4;
    else if (m_state == PosSaleState::StateReturn)
        m_header.DJLX = 5;
}

qint64 PosSaleEngine::totalQuantity() const
{
    qint64 total = 0;
    for (const PosLine &line : m_lines)
        total += line.SL;
    return total;
}

Money PosSaleEngine::amountDue() const
{
    return scaleMoney(m_header.je, m_billDiscount);
}

PosCommandResult PosSaleEngine::commandQuantity(const QString &text)
{
    qint64 n = -1;
    if (!parseWholeNumber(text, &n) || n < 1 || n > MaxLineQuantity)
        return PosCommandResult::refused(QStringLiteral("请输入正确的数量!"));
    PosLine *line = current();
    if (line == nullptr)
        return {};
    if (m_state != PosSaleState::StateReturn && !stockAllows(*line, m_current, n))
        return {};
    SetLineQty(n);
    return {};
}

PosCommandResult PosSaleEngine::commandPrice(const QString &text)
{
    const std::optional<double> p = core::parseTypedNumber(text);
    if (!p || moneyOf(*p) <= 0 || *p > toYuan(MaxUnitPrice))
        return PosCommandResult::refused(QStringLiteral("请输入正确的售价!"));
    const Money price = moneyOf(*p);
    PosLine *line = current();
    if (line == nullptr)
        return {};
    if (m_dm.settings().role.LimitLowPrice && price < line->DJ)
        return PosCommandResult::refused(QStringLiteral("售价不能低于最低限价!"));
    SetLinePrice(price);
    return {};
}

PosCommandResult PosSaleEngine::commandDiscount(const QString &text)
{
    // Nothing typed means no discount; typed text that is no number is a mistake.
    const double d = core::parseTypedNumber(text).value_or(-1);
    if (d < 0 || d > 1)
        return PosCommandResult::refused(QStringLiteral("请输入正确的折扣!"));
    SetLineDiscount(d);
    return {};
}

PosCommandResult PosSaleEngine::commandBillDiscount(const QString &text)
{
    // Nothing typed means no discount; typed text that is no number is a mistake.
    double d = core::parseTypedNumber(text).value_or(-1);
    if (d < 0 || d > 1)
        return PosCommandResult::refused(QStringLiteral("请输入正确的折扣!"));
    // As a line discount, 0 (or text that is no number) means no discount: the till never
    // gives goods away through the discount key.
    d = twoDecimals(d);
    m_billDiscount = d > 0 ? d : 1;
    return {};
}

PosCommandResult PosSaleEngine::commandSaleState()
{
    if (HasLines())
        return PosCommandResult::refused(QStringLiteral("更改销售模式前必须结束当前单据!"));
    SetSaleState(m_state == PosSaleState::StateNormal ? PosSaleState::StateReturn
                                                      : PosSaleState::StateNormal);
    return {};
}

PosCommandResult PosSaleEngine::commandPractice()
{
    // The practice key leaves practice mode as it entered it: a cashier who pressed it
    // twice is selling for real, not still practising while the next key seems to do
    // nothing. Practice lines never become a real sale.
    if (m_state == PosSaleState::StatePractice) {
        if (HasLines())
            return PosCommandResult::refused(
                QStringLiteral("请先结束当前单据, 再退出练习模式!"));
        SetSaleState(PosSaleState::StateNormal);
        return {};
    }
    if (HasLines())
        return PosCommandResult::refused(QStringLiteral("请先结束当前单据, 再进入学习模式!"));
    SetSaleState(PosSaleState::StatePractice);
    return {};
}

PosCommandResult PosSaleEngine::commandUnHold(int holdNo)
{
    if (HasLines())
        return PosCommandResult::refused(
            QStringLiteral("当前有交易数据, 不能取单! 请先完成或者取消本次交易!"));
    UnHoldInvoice(holdNo);
    return {};
}

bool PosSaleEngine::HoldInvoice()
{
    if (!HasLines())
        return false;
    ++m_holdCount;
    HeldInvoice held;
    held.holdNo = m_holdCount;
    held.header = m_header;
    held.billDiscount = m_billDiscount;
    held.state = m_state;
    held.cut = m_cut;
    for (int i = m_lines.size() - 1; i >= 0; --i)
        held.lines.append(m_lines.at(i));
    m_held.append(held);
    NewInvoice();
    return true;
}

bool PosSaleEngine::UnHoldInvoice(int holdNo)
{
    const auto it = std::find_if(m_held.begin(), m_held.end(),
                                 [&](const HeldInvoice &h) { return h.holdNo == holdNo; });
    if (it == m_held.end())
        return false;
    const HeldInvoice held = *it;
    m_held.erase(it);
    NewInvoice();
    const qint64 workingId = m_header.ID;
    const QString workingNo = m_header.DJBH;
    m_header = held.header;
    m_header.ID = workingId;
    m_header.DJBH = workingNo;
    m_header.RQ = today();
    m_lines = held.lines;
    m_billDiscount = held.billDiscount;
    m_cut = held.cut;
    m_current = m_lines.isEmpty() ? -1 : 0;
    if (held.state != m_state)
        SetSaleState(held.state);
    m_header.KH = held.header.KH;
    // The sale is paid under the settings in force now, not those it was held under.
    takeCurrentDefaults();
    RecalcTotals();
    m_header.DJBH = m_dm.MakePosBillNo(m_header.DJLX, m_header.RQ);
    return true;
}

void PosSaleEngine::SetSaleState(PosSaleState state)
{
    m_state = state;
    if (m_state != PosSaleState::StateMember)
        m_header.KH.clear();
    const int before = m_header.DJLX;
    RecalcTotals();
    // A return shows the return number ("XT-") it will take, a sale its sales number.
    if (m_header.DJLX != before && m_header.RQ.isValid())
        m_header.DJBH = m_dm.MakePosBillNo(m_header.DJLX, m_header.RQ);
    if (m_onStateChange)
        m_onStateChange(*this);
}

void PosSaleEngine::SetStateHandler(std::function<void(PosSaleEngine &)> handler)
{
    m_onStateChange = std::move(handler);
}

bool PosSaleEngine::CheckMemberCard(const QString &card)
{
    const QString kh = card.trimmed();
    if (kh.isEmpty())
        return false;
    const QVariant found = m_dm.connection().scalar(
        QStringLiteral("SELECT kh FROM hyk WHERE kh = ?"), {kh});
    if (found.isNull() || !documents::memberCardUsable(m_dm.connection(), found.toString(),
                                                       today()))
        return false;
    // A return or a practice sale stays what it is; a sale becomes a member's sale.
    if (m_state == PosSaleState::StateNormal || m_state == PosSaleState::StateMember) {
        SetSaleState(PosSaleState::StateMember);
        m_header.KH = found.toString();
    }
    return true;
}

void PosSaleEngine::FillCheckoutHeader(Money due)
{
    m_header.RQ = today();
    m_header.DJLX = m_state == PosSaleState::StateReturn ? 5 : 4;
    m_header.DJBH = m_dm.MakePosBillNo(m_header.DJLX, m_header.RQ);
    m_header.ID = m_dm.NextPosBillId();
    // What is stored and posted is the cent: the cash account gets exactly what the
    // header says, and a reversal takes exactly that out again.
    m_header.je = roundToCent(due);
    m_header.SFJE = m_header.je;
    m_header.YE = 0;
    takeCurrentDefaults();
}

PosCommandResult PosSaleEngine::commandMemberCard(const QString &text)
{
    if (CheckMemberCard(text))
        return {};
    const QString kh = text.trimmed();
    if (!kh.isEmpty()
        && !m_dm.connection()
                .scalar(QStringLiteral("SELECT kh FROM hyk WHERE kh = ?"), {kh})
                .isNull())
        return PosCommandResult::refused(documents::MemberCardRefusedMessage);
    return PosCommandResult::refused(QStringLiteral("没有找到会员卡 \"%1\"").arg(text));
}

PosPostResult PosSaleEngine::PostUnlessPractice()
{
    if (m_state == PosSaleState::StatePractice)
        return {};
    std::shared_ptr<const documents::UnsettledSave> mark = m_cut ? m_cut->save : nullptr;
    PosPostResult result = postCheckout(m_dm, m_header, m_lines, mark);
    if (result.earlier) {
        // The cut checkout was posted: that sale is the one done, as it was posted.
        if (!sameBasket(m_cut->lines, m_lines) || m_cut->header.je != m_header.je)
            result.message = CutSaleChangedMessage.arg(result.djbh);
        m_header = m_cut->header;
        m_lines = m_cut->lines;
        m_current = m_lines.isEmpty() ? -1 : 0;
    }
    if (result.posted) {
        m_header.ID = result.id;
        m_header.DJBH = result.djbh;
    }
    // A mark kept (the server cannot tell yet) stays with the basket as it was posted then.
    if (!mark)
        m_cut.reset();
    else if (!m_cut || m_cut->save != mark)
        m_cut = PosCutCheckout{mark, m_header, m_lines};
    return result;
}

} // namespace pos
