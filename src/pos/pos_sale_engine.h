#pragma once

#include "pos/pos_money.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

namespace documents {
struct UnsettledSave;
}

namespace pos {

class PosDataModule;

// The sale state of the open invoice.
enum class PosSaleState {
    StateNormal = 0,    // "正常销售"
    StateMember = 1,    // "会员卡": a member card was read for this sale
    StateReturn = 2,    // "销售退货": checkout posts a sales return
    StatePractice = 3,  // "练习模式": checkout posts nothing
};
QString saleStateName(PosSaleState state);

// One goods line of the open invoice.
struct PosLine
{
    QString SPBM;  // goods code
    QString SPMC;  // name
    QString SPXH;  // model
    QString SPGG;  // 规格, the goods' size
    QString SPTM;  // barcode
    qint64 SL = 0;    // quantity, always whole
    Money DJ = 0;     // unit price
    double ZK = 1;    // discount factor in (0, 1]; 1 is no discount
    Money JE = 0;     // ZK x SL x DJ
    double CBJJ = 0;  // cost price (the batch's cost for batch goods)
    QString PH;       // batch number, empty for other goods
    QDate SCRQ;       // production date, null when none
    bool batchGoods = false;  // costed "指定批次法"
};

// The header of the open invoice.
struct PosHeader
{
    qint64 ID = 0;     // working id; the posting takes the real one
    QDate RQ;
    QString DJBH;      // working number; the posting takes the real one
    int DJLX = 4;      // 4 sale, 5 sales return
    QString JSR;       // handler
    QString CKBM;      // warehouse
    QString DWBM;      // customer
    QString KH;        // member card, empty when none was read
    Money je = 0;      // total of the lines (before checkout), amount due (after)
    Money SFJE = 0;    // amount received
    Money YE = 0;
};

// A checkout whose COMMIT was cut off with the server connection, so that whether the sale
// was posted is not known yet: the document layer's mark, and the header and lines of the
// basket as that checkout posted them.
struct PosCutCheckout
{
    std::shared_ptr<const documents::UnsettledSave> save;
    PosHeader header;
    QVector<PosLine> lines;
};

// The cashier's word when the cut checkout turns out posted but the basket had been changed
// since: the sale posted is the one of the cut checkout; the changes were not.
inline const QString CutSaleChangedMessage =
    QStringLiteral("上次结账已经保存（单号 %1），之后对这笔销售的改动没有保存。");
// The refusal to cancel a basket whose cut checkout may have been posted.
inline const QString CutSaleCancelMessage =
    QStringLiteral("上次结账时与数据库服务器的连接中断，不能确定这笔销售是否已经保存，"
                   "不能取消。服务器恢复后请再按结账：先查明是否已经保存，不会重复保存。");

// A held invoice: its hold number, header and lines (kept from the last line to the first,
// so a resumed invoice lists its lines in reverse order), its bill discount and its sale
// state (a held return comes back as a return, a practice sale as practice).
struct HeldInvoice
{
    int holdNo = 0;
    PosHeader header;
    QVector<PosLine> lines;
    double billDiscount = 1;
    PosSaleState state = PosSaleState::StateNormal;
    std::optional<PosCutCheckout> cut;  // the held basket's cut checkout, if any
};

// The answer to a typed command: accepted, or refused with the message for the cashier's
// message line (the entry text then stays selected for retyping).
struct PosCommandResult
{
    bool accepted = true;
    QString message;
    static PosCommandResult refused(const QString &text) { return {false, text}; }
};

// What the batch picker is asked: the till's warehouse, the goods, and the picker's mode
// word ("lrdj": a sale line takes a batch out of stock).
struct PosBatchRequest
{
    QString ckbm;
    QString spbm;
    QString mode;
};
// The batch chosen in the picker.
struct PosBatchChoice
{
    QString ph;
    QDate scrq;      // null when the batch has none
    double jj = 0;   // batch cost price
};
using PosBatchPicker = std::function<std::optional<PosBatchChoice>(const PosBatchRequest &)>;

// The outcome of a checkout's posting.
struct PosPostResult
{
    bool posted = false;   // false: refused (message says why) or practice mode
    QString message;       // the refusal for the cashier; when posted, empty or a note
    qint64 id = 0;         // the posted document's id and number
    QString djbh;
    bool earlier = false;  // posted is a cut checkout found committed: nothing posted now
};

// What a scan did.
enum class PosScanResult {
    Added,    // a line was added or increased
    Unknown,  // no goods carry the barcode
    Refused,  // refused (stock, no batch chosen): the engine has said why
};

// The cashier's message for a barcode that no goods carry.
inline const QString UnknownBarcodeMessage = QStringLiteral("没有检索到指定商品 。  ");

// The refusal of a scan or quantity beyond the till warehouse's stock of the goods.
QString stockShortMessage(const QString &goodsName, double available);

// The sale engine of the till: the invoice being built (header, lines, current line), goods
// lines from barcodes, quantity, price and discount of the current line, the bill discount,
// totals, held invoices (in memory, lost with the data module), the sale states and the
// checkout's posting. It reads goods and stock on the till's connection and asks its
// questions through the prompt port; it never shows a window (the batch picker is a port).
class PosSaleEngine
{
public:
    // The largest quantity and unit price a line takes: beyond them a typed value is refused,
    // so that no amount outgrows what the till computes and the database stores.
    static constexpr qint64 MaxLineQuantity = 99999;
    static constexpr Money MaxUnitPrice = 9999999 * MoneyScale + 9999;

    explicit PosSaleEngine(PosDataModule &dm);

    // --- the invoice ---
    void NewInvoice();
    // Refused while the basket's checkout was cut off at its COMMIT and is not settled yet:
    // the sale may have been posted (CutSaleCancelMessage).
    PosCommandResult CancelInvoice();
    // Shows again the number the sale at hand will be saved under: an import on this set
    // (the sync dialog) may have taken the one shown.
    void RenewBillNo();
    const PosHeader &header() const { return m_header; }
    const QVector<PosLine> &lines() const { return m_lines; }
    bool HasLines() const { return !m_lines.isEmpty(); }
    // The current line (-1 on an empty invoice); the window's arrows move it.
    int currentLine() const { return m_current; }
    void setCurrentLine(int row);

    // Adds goods by barcode (or goods code): the same goods again adds 1 to its line unless
    // every scan makes a new line (SameGoodsAddNewLine); batch goods ask the batch picker
    // and share a line only with the same batch. True when a line changed. Goods without
    // stock are refused with "商品数量不足！" (a return takes them back whatever the stock).
    bool AddByBarcode(const QString &text) { return scan(text) == PosScanResult::Added; }
    // The same, telling an unknown barcode apart from a refused one.
    PosScanResult scan(const QString &text);

    // Changes of the current line; each does nothing on an empty invoice.
    void SetLineQty(qint64 n);        // 1 <= n <= MaxLineQuantity
    bool IncLineQty();                // + 1 within the stock limit, else "库存数量不足!"
    void DecLineQty();                // - 1 while above 1
    void SetLinePrice(Money price);   // 0 <= price <= MaxUnitPrice
    void SetLineDiscount(double zk);  // outside (0, 1] means no discount
    void DeleteLine();
    void RecalcLine(bool recalcTotals = true);
    void RecalcTotals();

    // The quantity of the line's goods in the till's warehouse (the warehouse of the
    // settings in force), or for batch goods the chosen batch's own quantity there. Goods
    // kept out of stock (services) have no limit.
    double stockLimit(const PosLine &line);
    // Checks every line against the till's warehouse, lines of the same goods (and batch)
    // together; refused with the name of the first goods short of stock. A return takes goods
    // back and checks nothing.
    PosCommandResult checkStock();

    // --- the bill discount and totals ---
    double billDiscount() const { return m_billDiscount; }
    qint64 totalQuantity() const;
    // The bill discount x the lines' total, to four decimals.
    Money amountDue() const;

    // --- the cashier's typed commands (text from the entry box) ---
    PosCommandResult commandQuantity(const QString &text);
    PosCommandResult commandPrice(const QString &text);
    PosCommandResult commandDiscount(const QString &text);
    PosCommandResult commandBillDiscount(const QString &text);
    // The sale-state key: normal <-> return, only on an empty invoice.
    PosCommandResult commandSaleState();
    // The practice key: into practice mode, or out of it to a normal sale, only on an
    // empty invoice.
    PosCommandResult commandPractice();
    // Resume held invoice `holdNo`; refused while the open invoice has lines.
    PosCommandResult commandUnHold(int holdNo);

    // --- held invoices ---
    bool HoldInvoice();                 // only with lines; opens a new invoice
    bool UnHoldInvoice(int holdNo);     // opens the held invoice; false when unknown
    bool HasHeldInvoices() const { return !m_held.isEmpty(); }
    const QVector<HeldInvoice> &HeldHeaders() const { return m_held; }

    // --- states ---
    PosSaleState saleState() const { return m_state; }
    void SetSaleState(PosSaleState state);
    void SetStateHandler(std::function<void(PosSaleEngine &)> handler);
    // Whether `card` is a member card of the account set; a known card is recorded on the
    // sale and puts it into StateMember.
    bool CheckMemberCard(const QString &card);
    // The member-card key: a card that is no card of the set gives "没有找到会员卡 " and the
    // text in double quotes; a card that is disabled or expired is refused as such.
    PosCommandResult commandMemberCard(const QString &text);

    // --- checkout ---
    // Fills the header for posting with the amount due (after bill discount and dropped
    // change): type 4, or 5 in return mode, and the amount received; warehouse, handler and
    // customer are those of the settings in force now (the options may have changed them
    // since the sale began or was held).
    void FillCheckoutHeader(Money due);
    // Posts the filled invoice through the document layer in one transaction on the till's
    // connection, unless in practice mode (then nothing is written and `posted` is false
    // without a message). A refusal (a line's stock, a missing cash account or warehouse) or
    // a database error writes nothing and says why. When posted, the header holds the
    // document's id and number (for the receipt).
    //
    // A checkout whose COMMIT is cut off with the server connection leaves the basket marked
    // (cutCheckout(); a held basket keeps its mark): its next checkout settles it before
    // anything else is posted. Posted, the header and lines become those of the sale as
    // posted then (a basket changed since says so in the result's message); undone, the
    // basket is posted as it is now; while the server cannot tell, nothing is posted.
    PosPostResult PostUnlessPractice();
    const std::optional<PosCutCheckout> &cutCheckout() const { return m_cut; }

    // --- ports ---
    void setBatchPicker(PosBatchPicker picker) { m_batchPicker = std::move(picker); }
    // The business date of new invoices; today by default (tests fix it).
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }
    QDate today() const;

    PosDataModule &dataModule() const { return m_dm; }

private:
    PosLine *current();
    int locateGoodsLine(const PosLine &candidate) const;
    // Whether `quantity` of the goods of line `row` (or of `candidate` for a new line, row
    // -1) fits the warehouse next to what the other lines of the same goods and batch hold;
    // else says so naming the goods and returns false.
    bool stockAllows(const PosLine &candidate, int row, qint64 quantity);
    bool sameStock(const PosLine &a, const PosLine &b) const;
    // Warehouse, handler and customer from the settings in force.
    void takeCurrentDefaults();

    PosDataModule &m_dm;
    PosHeader m_header;
    QVector<PosLine> m_lines;
    int m_current = -1;
    double m_billDiscount = 1;
    PosSaleState m_state = PosSaleState::StateNormal;
    std::function<void(PosSaleEngine &)> m_onStateChange;
    QVector<HeldInvoice> m_held;
    int m_holdCount = 0;
    PosBatchPicker m_batchPicker;
    std::function<QDate()> m_today;
    std::optional<PosCutCheckout> m_cut;
};

} // namespace pos
