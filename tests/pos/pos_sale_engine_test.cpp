/*
 * Exercises the point-of-sale sale engine and its helpers with gtest: money at four decimals,
 * scanning, line and bill commands, holding and resuming, sale states, member cards, batch
 * picking, stock limits, till start checks, posting and insert building. Most tests run on the
 * PosTest fixture, whose engine(), line(i), m_prompts, m_settings, m_batchRequests and chooseBatch
 * let a test drive the engine and then read its lines, header, prompts and posted rows. Tests
 * change m_settings mid-test and expect the engine to use the new value on its next call, so the
 * order of steps in each test matters.
 */
#include "pos_fixture.h"

#include "db/db_error.h"
#include "pos/pos_money.h"
#include "pos/till_start_check.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

using pos::Money;
using pos::PosSaleState;
using testsupport::PosTest;

// Shorthand that turns a decimal amount into Money through pos::moneyOf, so expectations can be
// written in yuan and go through the same rounding as the engine.
Money yuan(double v)
{
    return pos::moneyOf(v);
}

// Money holds amounts as integers scaled by 10000; each case gives the input, its four-decimal
// Money and its value rounded to whole cents.
TEST(PosMoney, FourDecimalsAndCents)
{
    struct Case
    {
        double value;
        Money money;
        Money cent;
    };
    // 5.675 gives 56750 and rounds to 56800, and -5.675 gives -56800, so a half cent rounds away
    // from zero. 2.00005 becomes 20001, so the fifth decimal rounds up. 0.1 + 0.2 lands exactly on
    // 3000 despite its binary error, and 1e300, far out of range, gives 0.
    const Case cases[] = {
        {5.6715, 56715, 56700}, {5.675, 56750, 56800}, {2.00005, 20001, 20000},
        {-5.675, -56750, -56800}, {0.1 + 0.2, 3000, 3000}, {1e300, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pos::moneyOf(c.value), c.money) << c.value;
        EXPECT_EQ(pos::roundToCent(c.money), c.cent) << c.value;
    }
    // 33000 scaled by 0.9 is 29700, exactly 2.97.
    EXPECT_EQ(pos::scaleMoney(yuan(3.3), 0.9), yuan(2.97));
    EXPECT_EQ(pos::scaleMoney(yuan(99.9999), 0.5), yuan(50));  // 49.99995 rounds up
    EXPECT_EQ(pos::moneyText(yuan(1234.5)), QStringLiteral("1,234.50"));

    // parseWholeNumber accepts only plain digits; an empty string, a decimal point or trailing
    // letters all fail.
    qint64 n = 0;
    EXPECT_TRUE(pos::parseWholeNumber(QStringLiteral("3"), &n));
    EXPECT_EQ(n, 3);
    for (const char *bad : {"", "2.5", "abc", "3a"})
        EXPECT_FALSE(pos::parseWholeNumber(QString::fromLatin1(bad), &n)) << bad;
}

// A fresh engine's header carries the till's warehouse, handler and customer, invoice type 4 and
// the first sale number of the day, with no lines and no current line.
TEST_F(PosTest, NewInvoiceTakesTheTillDefaults)
{
    const pos::PosHeader &h = engine().header();
    EXPECT_EQ(h.RQ, Today);
    EXPECT_EQ(h.CKBM, QStringLiteral("CK001"));
    EXPECT_EQ(h.JSR, QStringLiteral("YG0001"));
    EXPECT_EQ(h.DWBM, QStringLiteral("CT00001"));
    EXPECT_EQ(h.DJLX, 4);
    EXPECT_EQ(h.DJBH, QStringLiteral("XS-2026-12-12-1"));
    EXPECT_FALSE(engine().HasLines());
    EXPECT_EQ(engine().currentLine(), -1);
}

// Scanning the same barcode twice, once with spaces around it, merges into one line rather than
// adding a second, because the text is trimmed before lookup.
TEST_F(PosTest, ScanningBarcodes)
{
    EXPECT_TRUE(engine().AddByBarcode(QStringLiteral("690001")));
    EXPECT_TRUE(engine().AddByBarcode(QStringLiteral(" 690001 ")));
    ASSERT_EQ(engine().lines().size(), 1);
    EXPECT_EQ(line(0).SL, 2);
    EXPECT_EQ(line(0).DJ, yuan(12.5));
    EXPECT_EQ(line(0).JE, yuan(25));
    EXPECT_EQ(line(0).CBJJ, 8);
    EXPECT_EQ(line(0).SPMC, QStringLiteral("商品A"));
    EXPECT_EQ(engine().header().je, yuan(25));

    // Nothing for an empty text or an unknown barcode, and no message either; a barcode is a
    // bound value, so quotes in it are just characters.
    for (const char *text : {"", "   ", "999", "' OR '1'='1"})
        EXPECT_FALSE(engine().AddByBarcode(QString::fromLatin1(text))) << text;
    // Empty, blank, unknown and quote-laden texts leave m_prompts untouched, so only a stock
    // refusal raises a prompt.
    EXPECT_TRUE(m_prompts.entries().isEmpty());

    // Goods without stock are refused with a message naming them; the scan tells the window
    // an unknown barcode apart from a refusal.
    EXPECT_EQ(engine().scan(QStringLiteral("690009")), pos::PosScanResult::Refused);
    EXPECT_EQ(engine().scan(QStringLiteral("999")), pos::PosScanResult::Unknown);
    // The refusal prompt names the goods and the till warehouse's stock, here 0, under the system
    // caption.
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("商品“商品Z”库存数量不足！本仓库库存: 0"));
    EXPECT_EQ(m_prompts.entries().last().caption, QStringLiteral("系统提示"));
    EXPECT_EQ(engine().lines().size(), 1);

    // A different barcode adds a new line and makes it current; the header total adds 3.3333 to
    // the 25.00 already there.
    EXPECT_TRUE(engine().AddByBarcode(QStringLiteral("690002")));
    EXPECT_EQ(engine().currentLine(), 1);
    EXPECT_EQ(engine().header().je, yuan(25 + 3.3333));
}

// With SameGoodsAddNewLine on, a repeated scan opens a second line of quantity 1 instead of
// raising the first line's quantity.
TEST_F(PosTest, EveryScanANewLineWhenSoSet)
{
    m_settings.role.SameGoodsAddNewLine = true;
    engine().AddByBarcode(QStringLiteral("690001"));
    engine().AddByBarcode(QStringLiteral("690001"));
    ASSERT_EQ(engine().lines().size(), 2);
    EXPECT_EQ(line(0).SL, 1);
    EXPECT_EQ(line(1).SL, 1);
}

// Each case sets quantity and discount on one line of goods B and checks the discount kept, the
// line amount and the header total, which must match because there is one line.
TEST_F(PosTest, LineDiscountsAndAmountsToFourDecimals)
{
    struct Case
    {
        // Discount as passed to SetLineDiscount.
        double zk;         // as given
        // Discount the line holds afterwards: 0 and anything outside 0 to 1 are kept as 1.
        double kept;       // as the line keeps it
        qint64 sl;
        Money je;
    };
    // Goods B at 3.3333.
    const Case cases[] = {
        {0, 1, 3, yuan(9.9999)},    {0.5, 0.5, 3, yuan(4.99995)}, {1, 1, 3, yuan(9.9999)},
        {1.2, 1, 3, yuan(9.9999)},  {-0.3, 1, 3, yuan(9.9999)},   {0.9, 0.9, 3, yuan(8.9999)},
        {0.85, 0.85, 1, yuan(2.8333)},
    };
    engine().AddByBarcode(QStringLiteral("690002"));
    for (const Case &c : cases) {
        // Quantity is set before discount so each case starts from its own quantity whatever the
        // previous case left.
        engine().SetLineQty(c.sl);
        engine().SetLineDiscount(c.zk);
        EXPECT_EQ(line(0).ZK, c.kept) << c.zk;
        EXPECT_EQ(line(0).JE, c.je) << c.zk;
        EXPECT_EQ(engine().header().je, c.je) << c.zk;
    }
}

// Cases run in order on one line and each carries the line state expected after it, so a refused
// command must leave the prior SL, DJ and ZK unchanged.
TEST_F(PosTest, TypedCommandsCheckTheirText)
{
    engine().AddByBarcode(QStringLiteral("690001"));  // 12.50, 10 in stock
    struct Case
    {
        const char *command;
        const char *text;
        // An empty message means the command is accepted with no message; otherwise the command is
        // refused with exactly this text.
        const char *message;  // empty: accepted
        qint64 sl;
        double dj;
        double zk;
    };
    // Quantity must be a whole number from 1 up; 100000 and a number too large for qint64 are
    // refused. Price must be over 0 and below 10000000, and with the low-price limit on, 9.5 is
    // refused for its own reason. Signs, commas, exponents, inf and nan are refused, surrounding
    // spaces and a trailing point are allowed, and 13.45678 is kept as 13.4568.
    const Case cases[] = {
        {"qty", "3", "", 3, 12.5, 1},
        {"qty", "abc", "请输入正确的数量!", 3, 12.5, 1},
        {"qty", "0", "请输入正确的数量!", 3, 12.5, 1},
        {"qty", "2.5", "请输入正确的数量!", 3, 12.5, 1},
        {"qty", "100000", "请输入正确的数量!", 3, 12.5, 1},
        {"qty", "99999999999999999999", "请输入正确的数量!", 3, 12.5, 1},
        {"price", "9.5", "售价不能低于最低限价!", 3, 12.5, 1},
        {"price", "abc", "请输入正确的售价!", 3, 12.5, 1},
        {"price", "0", "请输入正确的售价!", 3, 12.5, 1},
        {"price", "10000000", "请输入正确的售价!", 3, 12.5, 1},
        // The till reads numbers as every other number box of the program does.
        {"price", "", "请输入正确的售价!", 3, 12.5, 1},
        {"price", "+15", "请输入正确的售价!", 3, 12.5, 1},
        {"price", "1,5", "请输入正确的售价!", 3, 12.5, 1},
        {"price", "15,0", "请输入正确的售价!", 3, 12.5, 1},
        {"price", "1e2", "请输入正确的售价!", 3, 12.5, 1},
        {"price", "inf", "请输入正确的售价!", 3, 12.5, 1},
        {"price", "nan", "请输入正确的售价!", 3, 12.5, 1},
        {"price", "1e5x", "请输入正确的售价!", 3, 12.5, 1},
        {"price", " 13. ", "", 3, 13, 1},
        {"price", "13.45678", "", 3, 13.4568, 1},
        {"discount", "1.2", "请输入正确的折扣!", 3, 13.4568, 1},
        {"discount", "-0.1", "请输入正确的折扣!", 3, 13.4568, 1},
        {"discount", "0.5", "", 3, 13.4568, 0.5},
        {"discount", "abc", "请输入正确的折扣!", 3, 13.4568, 0.5},
        {"discount", "+0.5", "请输入正确的折扣!", 3, 13.4568, 0.5},
        {"discount", "0,5", "请输入正确的折扣!", 3, 13.4568, 0.5},
        {"discount", " .8 ", "", 3, 13.4568, 0.8},
        {"discount", "", "", 3, 13.4568, 1},  // nothing typed: no discount
    };
    for (const Case &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        const QString command = QString::fromLatin1(c.command);
        pos::PosCommandResult r;
        // Dispatches each case to the matching typed command; any command other than qty or price
        // is taken as discount.
        if (command == QLatin1String("qty"))
            r = engine().commandQuantity(text);
        else if (command == QLatin1String("price"))
            r = engine().commandPrice(text);
        else
            r = engine().commandDiscount(text);
        const QString expected = QString::fromUtf8(c.message);
        EXPECT_EQ(r.accepted, expected.isEmpty()) << c.command << " " << c.text;
        EXPECT_EQ(r.message, expected) << c.command << " " << c.text;
        EXPECT_EQ(line(0).SL, c.sl) << c.command << " " << c.text;
        EXPECT_EQ(line(0).DJ, yuan(c.dj)) << c.command << " " << c.text;
        EXPECT_EQ(line(0).ZK, c.zk) << c.command << " " << c.text;
    }
    // Without the lower limit a lower price is taken.
    m_settings.role.LimitLowPrice = false;
    EXPECT_TRUE(engine().commandPrice(QStringLiteral("9.5")).accepted);
    EXPECT_EQ(line(0).DJ, yuan(9.5));
}

// Quantity changes are checked against the stock of the goods; exceeding it shows a prompt but
// does not raise the quantity.
TEST_F(PosTest, QuantityStaysWithinStock)
{
    engine().AddByBarcode(QStringLiteral("690001"));  // 10 in stock
    // More than the stock: the box, and the quantity stays.
    EXPECT_TRUE(engine().commandQuantity(QStringLiteral("11")).accepted);
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("商品“商品A”库存数量不足！本仓库库存: 10"));
    EXPECT_EQ(line(0).SL, 1);

    engine().SetLineQty(9);
    // From 9, one step reaches the stock of 10; the next step returns false, shows the prompt and
    // leaves 10.
    EXPECT_TRUE(engine().IncLineQty());
    EXPECT_EQ(line(0).SL, 10);
    m_prompts.clear();
    EXPECT_FALSE(engine().IncLineQty());
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("商品“商品A”库存数量不足！本仓库库存: 10"));
    EXPECT_EQ(line(0).SL, 10);

    engine().SetLineQty(1);
    engine().DecLineQty();
    EXPECT_EQ(line(0).SL, 1);
    // SetLineQty with 0 keeps the quantity at 1, and DecLineQty at 1 does the same.
    engine().SetLineQty(0);  // never below 1
    EXPECT_EQ(line(0).SL, 1);
}

// With no current line every line operation is a no-op; commandQuantity still reports accepted for
// valid text, and the total stays 0.
TEST_F(PosTest, LineOperationsOnAnEmptyInvoiceDoNothing)
{
    engine().SetLineQty(3);
    EXPECT_FALSE(engine().IncLineQty());
    engine().DecLineQty();
    engine().SetLinePrice(yuan(5));
    engine().SetLineDiscount(0.5);
    engine().DeleteLine();
    EXPECT_TRUE(engine().commandQuantity(QStringLiteral("2")).accepted);
    EXPECT_FALSE(engine().HasLines());
    EXPECT_EQ(engine().header().je, 0);
}

// Deleting the first of two lines leaves goods B at index 0 as current; deleting the last line
// sets the current line to -1 and the total to 0.
TEST_F(PosTest, DeletingLinesMovesTheCurrentLine)
{
    engine().AddByBarcode(QStringLiteral("690001"));
    engine().AddByBarcode(QStringLiteral("690002"));
    engine().setCurrentLine(0);
    engine().DeleteLine();
    ASSERT_EQ(engine().lines().size(), 1);
    EXPECT_EQ(line(0).SPBM, QStringLiteral("B"));
    EXPECT_EQ(engine().currentLine(), 0);
    EXPECT_EQ(engine().header().je, yuan(3.3333));
    engine().DeleteLine();
    EXPECT_EQ(engine().currentLine(), -1);
    EXPECT_EQ(engine().header().je, 0);
}

// Four of goods A at 12.50 make 50.00; each case applies a bill discount and checks the factor
// kept and the amount due after it.
TEST_F(PosTest, BillDiscount)
{
    engine().AddByBarcode(QStringLiteral("690001"));
    engine().SetLineQty(4);  // 50.00
    struct Case
    {
        const char *text;
        bool accepted;
        double factor;
        double due;
    };
    // 1.2 and -1 are refused and keep the earlier 0.9. 0.855 is kept as 0.86, so 50 x 0.86 = 43.
    // "0" is taken as no discount, factor 1.
    const Case cases[] = {
        {"0.9", true, 0.9, 45},   {"1.2", false, 0.9, 45}, {"-1", false, 0.9, 45},
        {"0.855", true, 0.86, 43}, {"1", true, 1, 50},     {"0", true, 1, 50},
        {"abc", false, 1, 50},  // text that is no number is a mistake, not "no discount"
    };
    for (const Case &c : cases) {
        const pos::PosCommandResult r = engine().commandBillDiscount(QString::fromLatin1(c.text));
        EXPECT_EQ(r.accepted, c.accepted) << c.text;
        if (!c.accepted) {
            EXPECT_EQ(r.message, QStringLiteral("请输入正确的折扣!"));
        }
        EXPECT_EQ(engine().billDiscount(), c.factor) << c.text;
        EXPECT_EQ(engine().amountDue(), yuan(c.due)) << c.text;
    }
    // The next sale starts without it.
    engine().commandBillDiscount(QStringLiteral("0.5"));
    // Cancelling the invoice resets the bill discount to 1 for the next sale.
    engine().CancelInvoice();
    EXPECT_EQ(engine().billDiscount(), 1);
}

// Holding clears the open invoice and its bill discount; held invoices are listed with hold
// numbers counting from 1.
TEST_F(PosTest, HoldAndResume)
{
    // With no lines there is nothing to hold and HoldInvoice returns false.
    EXPECT_FALSE(engine().HoldInvoice());  // nothing to hold
    engine().AddByBarcode(QStringLiteral("690001"));
    engine().AddByBarcode(QStringLiteral("690002"));
    engine().commandBillDiscount(QStringLiteral("0.9"));
    ASSERT_TRUE(engine().HoldInvoice());
    EXPECT_FALSE(engine().HasLines());
    EXPECT_EQ(engine().billDiscount(), 1);
    engine().AddByBarcode(QStringLiteral("690002"));
    ASSERT_TRUE(engine().HoldInvoice());
    ASSERT_EQ(engine().HeldHeaders().size(), 2);
    EXPECT_EQ(engine().HeldHeaders().at(0).holdNo, 1);
    EXPECT_EQ(engine().HeldHeaders().at(0).header.je, yuan(12.5 + 3.3333));
    EXPECT_EQ(engine().HeldHeaders().at(1).holdNo, 2);

    // Not while the open invoice has lines.
    engine().AddByBarcode(QStringLiteral("690001"));
    // Resuming is refused while the open invoice has lines; the invoice must be finished or
    // cancelled first.
    const pos::PosCommandResult refused = engine().commandUnHold(1);
    EXPECT_FALSE(refused.accepted);
    EXPECT_EQ(refused.message,
              QStringLiteral("当前有交易数据, 不能取单! 请先完成或者取消本次交易!"));
    engine().CancelInvoice();

    // The first comes back with its lines in reverse order and its discount; the second
    // stays held.
    EXPECT_TRUE(engine().commandUnHold(1).accepted);
    ASSERT_EQ(engine().lines().size(), 2);
    EXPECT_EQ(line(0).SPBM, QStringLiteral("B"));
    EXPECT_EQ(line(1).SPBM, QStringLiteral("A"));
    EXPECT_EQ(engine().header().je, yuan(12.5 + 3.3333));
    EXPECT_EQ(engine().billDiscount(), 0.9);
    ASSERT_EQ(engine().HeldHeaders().size(), 1);
    EXPECT_EQ(engine().HeldHeaders().at(0).holdNo, 2);
    // A resumed hold is removed from the list, so resuming number 1 again fails.
    EXPECT_FALSE(engine().UnHoldInvoice(1));  // gone

    // Hold numbers go on counting.
    engine().HoldInvoice();
    EXPECT_EQ(engine().HeldHeaders().last().holdNo, 3);
}

// Each case holds an invoice in one state, switches the till to another and resumes; the invoice
// returns in the state it was held in, with type 5 for a return and 4 otherwise.
TEST_F(PosTest, AHeldInvoiceComesBackInItsSaleState)
{
    struct Case
    {
        PosSaleState held;
        PosSaleState resumedIn;
        int djlx;
    };
    const Case cases[] = {
        {PosSaleState::StateReturn, PosSaleState::StateNormal, 5},
        {PosSaleState::StatePractice, PosSaleState::StateNormal, 4},
        {PosSaleState::StateNormal, PosSaleState::StatePractice, 4},
    };
    for (const Case &c : cases) {
        engine().SetSaleState(c.held);
        engine().AddByBarcode(QStringLiteral("690001"));
        ASSERT_TRUE(engine().HoldInvoice());
        const int holdNo = engine().HeldHeaders().last().holdNo;
        engine().SetSaleState(c.resumedIn);
        ASSERT_TRUE(engine().UnHoldInvoice(holdNo));
        EXPECT_EQ(engine().saleState(), c.held) << int(c.held);
        EXPECT_EQ(engine().header().DJLX, c.djlx) << int(c.held);
        // Resetting to normal and cancelling before the next case keeps the cases from leaking
        // state into one another.
        engine().SetSaleState(PosSaleState::StateNormal);
        engine().CancelInvoice();
    }
    // A member's sale keeps its card.
    engine().CheckMemberCard(QStringLiteral("VIP001"));
    engine().AddByBarcode(QStringLiteral("690001"));
    engine().HoldInvoice();
    engine().UnHoldInvoice(engine().HeldHeaders().last().holdNo);
    EXPECT_EQ(engine().saleState(), PosSaleState::StateMember);
    EXPECT_EQ(engine().header().KH, QStringLiteral("VIP001"));
}

// The state handler is called once for each change of sale state; the list it fills is checked at
// the end against the exact order of changes.
TEST_F(PosTest, SaleStates)
{
    QList<PosSaleState> seen;
    engine().SetStateHandler([&](pos::PosSaleEngine &e) { seen << e.saleState(); });

    EXPECT_EQ(engine().header().DJBH, QStringLiteral("XS-2026-12-12-1"));
    // With no lines, the state key moves from normal to return, and the header switches to the
    // return number series.
    EXPECT_TRUE(engine().commandSaleState().accepted);
    EXPECT_EQ(engine().saleState(), PosSaleState::StateReturn);
    // The invoice shows the return number it will take.
    EXPECT_EQ(engine().header().DJBH, QStringLiteral("XT-2026-12-12-1"));
    engine().AddByBarcode(QStringLiteral("690001"));
    EXPECT_EQ(engine().header().DJLX, 5);
    // Once the invoice has lines, neither the state key nor the practice key may change the sale
    // state.
    const pos::PosCommandResult refused = engine().commandSaleState();
    EXPECT_FALSE(refused.accepted);
    EXPECT_EQ(refused.message, QStringLiteral("更改销售模式前必须结束当前单据!"));
    EXPECT_FALSE(engine().commandPractice().accepted);
    EXPECT_EQ(engine().commandPractice().message,
              QStringLiteral("请先结束当前单据, 再进入学习模式!"));

    // A new invoice ends a return; practice mode stays until the state key ends it.
    engine().NewInvoice();
    EXPECT_EQ(engine().saleState(), PosSaleState::StateNormal);
    EXPECT_EQ(engine().header().DJLX, 4);
    EXPECT_EQ(engine().header().DJBH, QStringLiteral("XS-2026-12-12-1"));
    EXPECT_TRUE(engine().commandPractice().accepted);
    engine().NewInvoice();
    EXPECT_EQ(engine().saleState(), PosSaleState::StatePractice);
    engine().commandSaleState();
    EXPECT_EQ(engine().saleState(), PosSaleState::StateNormal);

    // The practice key pressed again leaves practice mode, never with practice lines.
    EXPECT_TRUE(engine().commandPractice().accepted);
    engine().AddByBarcode(QStringLiteral("690001"));
    EXPECT_EQ(engine().commandPractice().message,
              QStringLiteral("请先结束当前单据, 再退出练习模式!"));
    EXPECT_EQ(engine().saleState(), PosSaleState::StatePractice);
    engine().NewInvoice();
    EXPECT_TRUE(engine().commandPractice().accepted);
    EXPECT_EQ(engine().saleState(), PosSaleState::StateNormal);
    EXPECT_TRUE(engine().commandSaleState().accepted);
    EXPECT_EQ(engine().saleState(), PosSaleState::StateReturn);

    // Seven changes in all: return, normal, practice, normal, practice, normal, return.
    EXPECT_EQ(seen, (QList<PosSaleState>{PosSaleState::StateReturn, PosSaleState::StateNormal,
                                          PosSaleState::StatePractice,
                                          PosSaleState::StateNormal, PosSaleState::StatePractice,
                                          PosSaleState::StateNormal,
                                          PosSaleState::StateReturn}));
    EXPECT_EQ(pos::saleStateName(PosSaleState::StateReturn), QStringLiteral("销售退货"));
    EXPECT_EQ(pos::saleStateName(PosSaleState::StatePractice), QStringLiteral("练习模式"));
}

// In return state goods without stock scan in, and a quantity of 20 is taken without any stock
// prompt.
TEST_F(PosTest, AReturnTakesGoodsBackWhateverTheStock)
{
    engine().commandSaleState();
    EXPECT_TRUE(engine().AddByBarcode(QStringLiteral("690009")));  // no stock
    EXPECT_TRUE(engine().commandQuantity(QStringLiteral("20")).accepted);
    EXPECT_EQ(line(0).SL, 20);
    EXPECT_TRUE(m_prompts.entries().isEmpty());

    // Without a stock limit, the largest line is still one the till computes exactly.
    EXPECT_FALSE(engine().commandQuantity(QStringLiteral("100000")).accepted);
    engine().SetLineQty(pos::PosSaleEngine::MaxLineQuantity);
    engine().SetLinePrice(pos::PosSaleEngine::MaxUnitPrice);
    EXPECT_EQ(line(0).JE, pos::PosSaleEngine::MaxUnitPrice * pos::PosSaleEngine::MaxLineQuantity);
    EXPECT_FALSE(engine().IncLineQty());
    EXPECT_EQ(line(0).SL, pos::PosSaleEngine::MaxLineQuantity);
}

// Unknown cards and text with quotes fail without changing the state. Card lookup ignores case:
// "vip001" is found and stored as "VIP001" on the header, in member state, with invoice type still
// 4.
TEST_F(PosTest, MemberCards)
{
    EXPECT_FALSE(engine().CheckMemberCard(QStringLiteral("NOPE")));
    EXPECT_FALSE(engine().CheckMemberCard(QStringLiteral("' OR 1=1 --")));
    EXPECT_EQ(engine().saleState(), PosSaleState::StateNormal);
    EXPECT_TRUE(engine().CheckMemberCard(QStringLiteral("vip001")));
    EXPECT_EQ(engine().saleState(), PosSaleState::StateMember);
    EXPECT_EQ(engine().header().KH, QStringLiteral("VIP001"));
    EXPECT_EQ(engine().header().DJLX, 4);
    // A new invoice ends member state and clears the card from the header.
    engine().NewInvoice();
    EXPECT_EQ(engine().saleState(), PosSaleState::StateNormal);
    EXPECT_TRUE(engine().header().KH.isEmpty());

    // The command form reports why a card was not taken: not found, quoting the text typed, or a
    // card that is no longer in use; neither changes the state.
    EXPECT_EQ(engine().commandMemberCard(QStringLiteral("NOPE")).message,
              QStringLiteral("没有找到会员卡 \"NOPE\""));
    EXPECT_EQ(engine().commandMemberCard(QStringLiteral("OLD001")).message,
              QStringLiteral("会员卡已停用，请与会员卡管理中心联系！  "));
    EXPECT_EQ(engine().saleState(), PosSaleState::StateNormal);
    EXPECT_TRUE(engine().commandMemberCard(QStringLiteral("VIP001")).accepted);
}

// Goods P are sold by batch: each scan asks the picker, and a scan with no choice queued counts as
// cancelled.
TEST_F(PosTest, BatchGoodsThroughThePicker)
{
    // Cancelled: nothing is added.
    EXPECT_FALSE(engine().AddByBarcode(QStringLiteral("690003")));
    EXPECT_FALSE(engine().HasLines());
    // The request carries the till's warehouse, the goods code and the mode "lrdj".
    ASSERT_EQ(m_batchRequests.size(), 1);
    EXPECT_EQ(m_batchRequests.at(0).ckbm, QStringLiteral("CK001"));
    EXPECT_EQ(m_batchRequests.at(0).spbm, QStringLiteral("P"));
    EXPECT_EQ(m_batchRequests.at(0).mode, QStringLiteral("lrdj"));

    // Choices are queued and used one per scan in order: P1, P2, then P1 again, which merges into
    // the first line to make 2, while P2 gets its own line with its date.
    chooseBatch(QStringLiteral("P1"), {}, 8);
    chooseBatch(QStringLiteral("P2"), QDate(2026, 1, 5), 9);
    chooseBatch(QStringLiteral("P1"), {}, 8);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(engine().AddByBarcode(QStringLiteral("690003")));
    ASSERT_EQ(engine().lines().size(), 2);
    EXPECT_EQ(line(0).PH, QStringLiteral("P1"));
    EXPECT_FALSE(line(0).SCRQ.isValid());
    EXPECT_EQ(line(0).SL, 2);
    EXPECT_EQ(line(0).DJ, yuan(8));  // sold at the batch cost
    EXPECT_EQ(line(1).PH, QStringLiteral("P2"));
    EXPECT_EQ(line(1).SCRQ, QDate(2026, 1, 5));
    EXPECT_EQ(line(1).SL, 1);

    // The limit is the chosen batch in the till's warehouse: P1 holds 3 in CK001 (50 more
    // lie in CK002), P2 holds 1.
    engine().setCurrentLine(0);
    EXPECT_EQ(engine().stockLimit(line(0)), 3);
    EXPECT_TRUE(engine().IncLineQty());
    EXPECT_FALSE(engine().IncLineQty());
    EXPECT_EQ(line(0).SL, 3);
    engine().setCurrentLine(1);
    EXPECT_FALSE(engine().IncLineQty());
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("商品“商品P”库存数量不足！本仓库库存: 1"));
    // A scan of the same batch beyond it is refused at the scan.
    chooseBatch(QStringLiteral("P2"), QDate(2026, 1, 5), 9);
    m_prompts.clear();
    EXPECT_EQ(engine().scan(QStringLiteral("690003")), pos::PosScanResult::Refused);
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("商品“商品P”库存数量不足！本仓库库存: 1"));
    EXPECT_EQ(line(1).SL, 1);
}

// The stock that limits a sale is the till warehouse's, counted over every line of the same
// goods, at the scan and at a quantity change; another warehouse's stock never counts.
TEST_F(PosTest, StockIsTheTillWarehousesAtTheScan)
{
    {
        // Puts 20 of goods A into a second warehouse inside a committed transaction, so later
        // checks can show that this stock never counts for the till warehouse.
        db::Transaction tx(conn());
        core::StockIn(conn(), QStringLiteral("A"), QStringLiteral("CK002"), {}, {}, 8, 20);
        tx.commit();
    }
    // 10 of A in CK001 (30 in all): the eleventh scan is refused, naming the goods.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(engine().scan(QStringLiteral("690001")), pos::PosScanResult::Added) << i;
    EXPECT_TRUE(m_prompts.entries().isEmpty());
    EXPECT_EQ(engine().scan(QStringLiteral("690001")), pos::PosScanResult::Refused);
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("商品“商品A”库存数量不足！本仓库库存: 10"));
    EXPECT_EQ(line(0).SL, 10);

    // Lines of the same goods count together.
    engine().CancelInvoice();
    m_settings.role.SameGoodsAddNewLine = true;
    engine().AddByBarcode(QStringLiteral("690001"));
    engine().AddByBarcode(QStringLiteral("690001"));
    m_prompts.clear();
    // Two lines of A at 1 each: setting the second to 10 would total 11 against 10, so a prompt is
    // shown and it stays 1. Setting it to 9 totals 10 and passes.
    EXPECT_TRUE(engine().commandQuantity(QStringLiteral("10")).accepted);
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("商品“商品A”库存数量不足！本仓库库存: 10"));
    EXPECT_EQ(line(1).SL, 1);
    EXPECT_TRUE(engine().commandQuantity(QStringLiteral("9")).accepted);
    EXPECT_EQ(line(1).SL, 9);
    EXPECT_TRUE(engine().checkStock().accepted);

    // Another warehouse in the options: its own stock is the limit from the next scan on,
    // and the lines already there are checked against it.
    m_settings.defaults.DepotID = QStringLiteral("CK002");
    engine().SetLineQty(19);
    EXPECT_TRUE(engine().checkStock().accepted);
    EXPECT_FALSE(engine().IncLineQty());
    m_settings.defaults.DepotID = QStringLiteral("CK001");
    const pos::PosCommandResult r = engine().checkStock();
    EXPECT_FALSE(r.accepted);
    EXPECT_EQ(r.message, QStringLiteral("商品“商品A”库存数量不足！本仓库库存: 10"));

    // A return takes goods back whatever the stock.
    engine().CancelInvoice();
    engine().commandSaleState();
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(engine().AddByBarcode(QStringLiteral("690001")));
    EXPECT_TRUE(engine().checkStock().accepted);
}

// The till's codes must exist in the set (the handler only when one is set) and its site
// number must be its own before it sells.
TEST_F(PosTest, StartCheckNamesWhatIsMissing)
{
    // Each case starts from a PosDefValue with site MD01, applies one change and expects exactly
    // the listed problems, in that order.
    struct Case
    {
        const char *what;
        std::function<void(pos::PosDefValue &)> change;
        QStringList problems;
    } cases[] = {
        {"ready", [](pos::PosDefValue &) {}, {}},
        {"new set defaults",
         [](pos::PosDefValue &d) { d = pos::PosDefValue(); d.DepotID = QStringLiteral("CK9"); },
         {QStringLiteral("出货仓库编号“CK9”在本账套中不存在"),
          QStringLiteral("收银台编号不能使用初始的“ST01”，每个收银台要有自己的编号")}},
        {"account", [](pos::PosDefValue &d) { d.AccountID = QStringLiteral("YH001"); },
         {QStringLiteral("收款帐户编号“YH001”在本账套中不存在")}},
        {"customer", [](pos::PosDefValue &d) { d.CustomerID = QStringLiteral("KH9"); },
         {QStringLiteral("默认客户编号“KH9”在本账套中不存在")}},
        {"employee", [](pos::PosDefValue &d) { d.EmployeeID = QStringLiteral("YG9"); },
         {QStringLiteral("经办人编号“YG9”在本账套中不存在")}},
        {"no employee", [](pos::PosDefValue &d) { d.EmployeeID.clear(); }, {}},
        {"empty codes",
         [](pos::PosDefValue &d) {
             // A code of only spaces is reported as not set, the same as an empty one.
             d.DepotID = QStringLiteral(" ");
             d.AccountID.clear();
             d.CustomerID.clear();
             d.SiteID.clear();
         },
         {QStringLiteral("出货仓库编号没有设置"), QStringLiteral("收款帐户编号没有设置"),
          QStringLiteral("默认客户编号没有设置"), QStringLiteral("收银台编号没有设置")}},
        {"default site in lower case", [](pos::PosDefValue &d) { d.SiteID = QStringLiteral("st01"); },
         {QStringLiteral("收银台编号不能使用初始的“ST01”，每个收银台要有自己的编号")}},
    };
    // Building d inside the loop keeps each case's change from carrying over into the next.
    for (const Case &c : cases) {
        pos::PosDefValue d;
        d.SiteID = QStringLiteral("MD01");
        c.change(d);
        EXPECT_EQ(pos::tillStartProblems(conn(), d), c.problems) << c.what;
    }
    // The problems are joined under a heading, one per line; no problems gives an empty message.
    EXPECT_EQ(pos::tillStartMessage({QStringLiteral("A"), QStringLiteral("B")}),
              QStringLiteral("收银台的设置不完整，请在选项中设置后再开始销售：\nA\nB"));
    EXPECT_EQ(pos::tillStartMessage({}), QString());
}

// A sale in progress and a held sale take the warehouse, handler and customer in force when
// they are resumed and filled for the checkout, not those they began under.
TEST_F(PosTest, ASaleTakesTheSettingsInForceWhenItIsPaid)
{
    {
        // The second warehouse gets 20 of A, and a second customer and employee are inserted, so
        // the settings switched to below point at rows that exist.
        db::Transaction tx(conn());
        core::StockIn(conn(), QStringLiteral("A"), QStringLiteral("CK002"), {}, {}, 8, 20);
        tx.commit();
    }
    conn().execute(QStringLiteral("INSERT INTO wldwbm (dwbm, dwmc) VALUES ('CT00002', '会员客户')"));
    conn().execute(QStringLiteral("INSERT INTO ygbm (YGBM, YGMC) VALUES ('YG0002', '店长')"));
    engine().AddByBarcode(QStringLiteral("690001"));
    engine().SetLineQty(10);
    // The held sale is resumed after the defaults change, and its header takes the new warehouse,
    // customer and handler.
    ASSERT_TRUE(engine().HoldInvoice());
    m_settings.defaults.DepotID = QStringLiteral("CK002");
    m_settings.defaults.CustomerID = QStringLiteral("CT00002");
    m_settings.defaults.EmployeeID = QStringLiteral("YG0002");
    ASSERT_TRUE(engine().UnHoldInvoice(1));
    EXPECT_EQ(engine().header().CKBM, QStringLiteral("CK002"));
    EXPECT_EQ(engine().header().DWBM, QStringLiteral("CT00002"));
    EXPECT_EQ(engine().header().JSR, QStringLiteral("YG0002"));
    EXPECT_TRUE(engine().checkStock().accepted);
    // 15 fits the 20 in the new warehouse but not the 10 in the old one, so checkStock depends on
    // the warehouse in force when it is called.
    engine().SetLineQty(15);
    m_settings.defaults.DepotID = QStringLiteral("CK001");
    EXPECT_FALSE(engine().checkStock().accepted);
    m_settings.defaults.DepotID = QStringLiteral("CK002");
    // The warehouse is reset and the header filled for checkout right before posting, so the
    // posted row carries the settings in force at payment.
    engine().FillCheckoutHeader(engine().amountDue());
    EXPECT_EQ(engine().header().CKBM, QStringLiteral("CK002"));
    const pos::PosPostResult r = engine().PostUnlessPractice();
    ASSERT_TRUE(r.posted) << r.message.toStdString();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT ckbm || '/' || dwbm || '/' || jsr FROM prindx "
                                           "WHERE id = ?"),
                            {r.id})
                  .toString(),
              QStringLiteral("CK002/CT00002/YG0002"));
    // Posting 15 from the second warehouse leaves 20 - 15 = 5 there and the first warehouse's 10
    // untouched.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT sl FROM sptz WHERE ckbm = 'CK002' AND spbm = 'A'"))
                  .toDouble(),
              5);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT sl FROM sptz WHERE ckbm = 'CK001' AND spbm = 'A'"))
                  .toDouble(),
              10);
}

TEST_F(PosTest, DataModuleRoutines)
{
    // Blank command text gives -1 from execute but makes getDataSet throw a DbError with this
    // message.
    EXPECT_EQ(dm().NewPosInvoiceId(Today), QStringLiteral("02026121200001"));
    EXPECT_EQ(dm().command().execute(QStringLiteral("   ")), -1);
    try {
        dm().command().getDataSet(QStringLiteral(" "));
        FAIL() << "a blank query must throw";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("PosCommand.GetDataSet Params ACommandText is Empty!"));
    }
    // Bill type 5 takes the return number series; the next bill id starts at 1.
    EXPECT_EQ(dm().MakePosBillNo(5, Today), QStringLiteral("XT-2026-12-12-1"));
    EXPECT_EQ(dm().NextPosBillId(), 1);

    // A data module built without a connection reports not open, and running a command on it
    // throws.
    pos::PosDataModule closed(nullptr, m_settings);
    EXPECT_FALSE(closed.isOpen());
    EXPECT_THROW(closed.command().execute(QStringLiteral("SELECT 1")), db::DbError);
}

// In RecordFields mode keys are matched without regard to case and only table columns are named:
// the null kh and the key holding SQL text are left out, and every value is bound as a parameter.
TEST(PosInsertBuilder, BindsValuesAndNamesOnlySchemaColumns)
{
    QVariantMap header{{QStringLiteral("ID"), 7},
                       {QStringLiteral("djbh"), QStringLiteral("XS-'1")},
                       {QStringLiteral("kh"), QVariant()},
                       {QStringLiteral("je) VALUES (1); DROP TABLE prindx; --"), 1}};
    pos::InsertStatement st = pos::buildInsert(QStringLiteral("PRINDX"), header,
                                               pos::InsertMode::RecordFields);
    EXPECT_EQ(st.sql, QStringLiteral("INSERT INTO prindx (id,djbh) VALUES (?,?)"));
    EXPECT_EQ(st.params, (QVariantList{7, QStringLiteral("XS-'1")}));

    // TableColumns mode names every column of the table in order, filling missing values by column
    // type: 0 for a number, an empty string for text and null for a date.
    QVariantMap line{{QStringLiteral("id"), 7}, {QStringLiteral("SPBM"), QStringLiteral("A")},
                     {QStringLiteral("bz"), QVariant()}};
    st = pos::buildInsert(QStringLiteral("xsd"), line, pos::InsertMode::TableColumns);
    EXPECT_TRUE(st.sql.startsWith(QStringLiteral("INSERT INTO xsd (id,hh,spbm,scrq,ph,sl,")));
    EXPECT_EQ(st.params.at(0), 7);
    EXPECT_EQ(st.params.at(1), 0);                     // hh: a number
    EXPECT_EQ(st.params.at(2), QStringLiteral("A"));
    EXPECT_TRUE(st.params.at(3).isNull());             // scrq: no date stays no date
    EXPECT_EQ(st.params.at(4), QStringLiteral(""));    // ph: text
    // The number of placeholders must match the number of bound values.
    EXPECT_EQ(st.sql.count(QLatin1Char('?')), st.params.size());

    // No values gives no statement at all, and a table name that is no table throws rather than
    // being spliced into SQL.
    EXPECT_TRUE(pos::buildInsert(QStringLiteral("xsd"), {}, pos::InsertMode::TableColumns)
                    .sql.isEmpty());
    EXPECT_THROW(pos::buildInsert(QStringLiteral("xsd; DROP TABLE spbm"), line,
                                  pos::InsertMode::TableColumns),
                 db::DbError);
}

} // namespace
