/*
 * Checks a document before it is saved. Each table case changes a valid sale, its settings or the
 * master rows, and scripts the answers to the questions that may be asked. The test then compares
 * the questions asked, the refusal message, the focused field and the line with what the case
 * expects. A check must store nothing, whether it passes or refuses, so balances and document rows
 * are compared before and after. A second test shows what a passing check fills in: line numbers
 * and totals.
 */
#include "document_fixture.h"

#include "documents/line_arithmetic.h"
#include "documents/sales_policies.h"
#include "support/scripted_prompts.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using documents::Document;
using documents::DocumentSettings;
using documents::Field;

// One row of the check table. The first failing check decides the message, so each case shows the
// order the checks run in.
struct CheckCase
{
    const char *name;
    // Document type. As the case names have it, 4 is a sale, 5 a return and 7 a retail desk.
    int djlx;
    // Changes the settings, the document (a valid one: 2 x SP01 at 10 for CT001 from CK001,
    // nothing received) or the masters.
    std::function<void(DocumentSettings &, Document &, db::Connection &)> setup;
    // Replies given to the questions, used in the order the questions come.
    std::vector<bool> answers;
    QStringList questions;  // asked, in order
    // An empty message means the check stopped after a question was answered no.
    const char *message;    // nullptr: the check passes
    Field field;
    // An index into the lines, blank lines counted, or -1 when no line is at fault.
    int line;
};

// Named in test output by its description.
void PrintTo(const CheckCase &c, std::ostream *os)
{
    *os << c.name;
}

void noop(DocumentSettings &, Document &, db::Connection &) {}

// The first line's discount, with the line recomputed.
void discount(Document &d, double zk)
{
    d.lines[0].zk = zk;
    documents::recalcLine(d.lines[0], QStringLiteral("0.##"));
}

// A fixed day, so that dates, terms and closings compare the same on any run day.
const QDate Today{2024, 3, 5};

// Order shown here: date, then partner, then warehouse, then department and handler, then amounts,
// then lines, then the prices, term and credit questions.
const CheckCase CheckCases[] = {
    {"passes", 4, noop, {}, {}, nullptr, Field::None, -1},
    {"date before the opening date", 4,
     [](auto &s, auto &d, auto &) { s.openAccountDate = Today; d.header.rq = Today.addDays(-1); },
     {}, {}, "单据日期不能小于开帐日期。  ", Field::Date, -1},
    {"date on the opening date", 4, [](auto &s, auto &, auto &) { s.openAccountDate = Today; },
     {}, {}, nullptr, Field::None, -1},
    {"date before the last closing", 4,
     [](auto &s, auto &d, auto &) { s.lastCloseDate = Today; d.header.rq = Today.addDays(-1); },
     {}, {}, "单据日期不能小于上次月结日期。  ", Field::Date, -1},
    {"date before everything and nothing else entered", 4,
     [](auto &s, auto &d, auto &) {
         // With the customer, the warehouse and the lines all cleared as well, the date is still
         // reported first.
         s.openAccountDate = Today;
         d.header.rq = Today.addDays(-1);
         d.header.dwbm.clear();
         d.header.ckbm.clear();
         d.lines.clear();
     },
     {}, {}, "单据日期不能小于开帐日期。  ", Field::Date, -1},
    {"no customer", 4, [](auto &, auto &d, auto &) { d.header.dwbm = QStringLiteral(" "); }, {}, {},
     "购货单位不能为空。  ", Field::Partner, -1},
    {"no customer returning", 5, [](auto &, auto &d, auto &) { d.header.dwbm.clear(); }, {}, {},
     "退货单位不能为空。  ", Field::Partner, -1},
    {"no customer nor warehouse", 4,
     [](auto &, auto &d, auto &) { d.header.dwbm.clear(); d.header.ckbm.clear(); }, {}, {},
     "购货单位不能为空。  ", Field::Partner, -1},
    {"no warehouse before the lines", 4,
     [](auto &, auto &d, auto &) { d.header.ckbm.clear(); d.lines[0].sl = 0; }, {}, {},
     "仓库不能为空。  ", Field::Warehouse, -1},
    {"department required", 4,
     [](auto &s, auto &, auto &) { s.deptRequired = true; s.handlerRequired = true; }, {}, {},
     "部门不能为空。  ", Field::Department, -1},
    {"handler required", 4,
     [](auto &s, auto &d, auto &) { s.handlerRequired = true; d.header.bmbm = "01"; }, {}, {},
     "经手人不能为空。  ", Field::Handler, -1},
    {"retail desks ask for neither", 7,
     [](auto &s, auto &, auto &) { s.deptRequired = true; s.handlerRequired = true; }, {}, {},
     nullptr, Field::None, -1},
    {"amount received below 0", 4, [](auto &, auto &d, auto &) { d.header.sfje = -0.01; }, {}, {},
     "付款金额不能小于0。  ", Field::Amount, -1},
    {"amount received without account", 4,
     [](auto &, auto &d, auto &) { d.header.sfje = 0.01; d.header.xjyhbm.clear(); }, {}, {},
     "付款账户不能为空。  ", Field::Account, -1},
    {"refund without account focuses the refund", 5,
     [](auto &, auto &d, auto &) { d.header.sfje = 0.01; d.header.xjyhbm.clear(); }, {}, {},
     "付款账户不能为空。  ", Field::Amount, -1},
    {"nothing received needs no account", 4,
     [](auto &, auto &d, auto &) { d.header.xjyhbm.clear(); }, {}, {}, nullptr, Field::None, -1},
    {"quantity 0 on the second line with goods", 4,
     [](auto &, auto &d, auto &) {
         // The lines become the goods line, a blank line, then a copy with quantity 0, so the
         // index reported is 2: blank lines are counted.
         d.lines.insert(1, documents::DocumentLine{});
         d.lines << d.lines[0];
         d.lines[2].sl = 0;
     },
     {}, {}, "数量不能小于等于0。  ", Field::Lines, 2},
    {"negative quantity", 5, [](auto &, auto &d, auto &) { d.lines[0].sl = -1; }, {}, {},
     "数量不能小于等于0。  ", Field::Lines, 0},
    {"no line with goods", 4,
     [](auto &, auto &d, auto &) { d.lines = {documents::DocumentLine{}}; }, {}, {},
     "没有录入入库商品。  ", Field::Lines, -1},
    {"retail line without price", 7, [](auto &, auto &d, auto &) { d.lines[0].dj = 0; }, {}, {},
     "单价不能小于等于0。  ", Field::Lines, 0},
    {"below the lowest price, answered no", 4,
     [](auto &s, auto &d, auto &) {
         s.warnBelowMinPrice = true;
         // 2 at 10 with discount 0.49 makes a unit of 4.9, below the lowest price of 5.
         discount(d, 0.49);  // 4.9 against a lowest price of 5
     },
     {false}, {QStringLiteral("SP01商品低于最低售价是否继续？")}, "", Field::Lines, 0},
    {"below the lowest price, answered yes", 4,
     [](auto &s, auto &d, auto &) { s.warnBelowMinPrice = true; discount(d, 0.49); }, {true},
     {QStringLiteral("SP01商品低于最低售价是否继续？")}, nullptr, Field::None, -1},
    {"at the lowest price", 4,
     [](auto &s, auto &d, auto &) { s.warnBelowMinPrice = true; discount(d, 0.5); }, {}, {},
     nullptr, Field::None, -1},
    {"lowest price not asked while the switch is off", 4,
     [](auto &, auto &d, auto &) { discount(d, 0.49); }, {}, {}, nullptr, Field::None, -1},
    {"lowest price not asked on a return", 5,
     [](auto &s, auto &d, auto &) { s.warnBelowMinPrice = true; discount(d, 0.49); }, {}, {},
     nullptr, Field::None, -1},
    {"collection date beyond the term", 4,
     [](auto &, auto &d, auto &c) {
         c.execute(QStringLiteral("UPDATE wldwbm SET skqx = 30"));
         // A term of 30 days with collection 31 days out asks. Answering no refuses and focuses
         // the collection date.
         d.header.extra[QStringLiteral("skrq")] = Today.addDays(31);
     },
     {false}, {documents::CollectionTermQuestion}, "", Field::CollectionDate, -1},
    {"collection date on the last day of the term", 4,
     [](auto &, auto &d, auto &c) {
         c.execute(QStringLiteral("UPDATE wldwbm SET skqx = 30"));
         // Exactly 30 days out passes: the last day of the term is allowed.
         d.header.extra[QStringLiteral("skrq")] = Today.addDays(30);
     },
     {}, {}, nullptr, Field::None, -1},
    {"term not asked when received in full", 4,
     [](auto &, auto &d, auto &c) {
         c.execute(QStringLiteral("UPDATE wldwbm SET skqx = 30"));
         d.header.extra[QStringLiteral("skrq")] = Today.addDays(31);
         // 20 received equals the total of 2 x 10, so nothing is outstanding and the term is not
         // asked.
         d.header.sfje = 20;
     },
     {}, {}, nullptr, Field::None, -1},
    {"no credit: anything outstanding asks", 4,
     [](auto &, auto &d, auto &c) {
         c.execute(QStringLiteral("UPDATE wldwbm SET ysksx = 0"));
         // 10 x 10 makes 100 outstanding against a limit of 0, which is the 100 in the question.
         d.lines[0].sl = 10;
         documents::recalcLine(d.lines[0], QStringLiteral("0.##"));
     },
     {false}, {QStringLiteral("应收款已超过受信额度，累计应收款为100,是否继续？")}, "",
     Field::Amount, -1},
    {"credit exceeded with a balance, answered yes", 4,
     [](auto &, auto &d, auto &c) {
         c.execute(QStringLiteral("UPDATE wldwbm SET ysksx = 50, qcys = 40.5, qmys = 40.5"));
         // 40.5 already owed plus 20 less 5 received gives 55.5, over the limit of 50.
         d.header.sfje = 5;
     },
     {true}, {QStringLiteral("应收款已超过受信额度，累计应收款为55.5,是否继续？")}, nullptr,
     Field::None, -1},
    {"term and credit both asked", 4,
     [](auto &, auto &d, auto &c) {
         c.execute(QStringLiteral("UPDATE wldwbm SET ysksx = 0, skqx = 1"));
         // The term question comes first and is answered yes. The credit question follows, with 20
         // outstanding, and is answered no, so the focus goes to the amount.
         d.header.extra[QStringLiteral("skrq")] = Today.addDays(2);
     },
     {true, false},
     {documents::CollectionTermQuestion,
      QStringLiteral("应收款已超过受信额度，累计应收款为20,是否继续？")},
     "", Field::Amount, -1},
    {"no credit question when received in full", 4,
     [](auto &, auto &d, auto &c) {
         c.execute(QStringLiteral("UPDATE wldwbm SET ysksx = 0"));
         d.header.sfje = 20;
     },
     {}, {}, nullptr, Field::None, -1},
    {"no credit question on a return", 5,
     [](auto &, auto &, auto &c) { c.execute(QStringLiteral("UPDATE wldwbm SET ysksx = 0")); },
     {}, {}, nullptr, Field::None, -1},
};

class DocumentCheck : public testsupport::DocumentTest,
                      public ::testing::WithParamInterface<CheckCase>
{};

TEST_P(DocumentCheck, RefusesInOrderWithMessageAndFocus)
{
    const CheckCase &c = GetParam();
    // Answers are queued before the check, which takes them as it asks.
    testsupport::ScriptedPrompts prompts;
    for (bool answer : c.answers)
        prompts.answer(answer);
    Document doc = document(c.djlx, {line(QStringLiteral("SP01"), 2, 10, 5)});
    // The case changes the settings before applySettings, so the check sees the changed values.
    c.setup(settings(), doc, conn());
    applySettings();
    const QStringList before = balances();

    const std::optional<documents::CheckFailure> failure = service().check(doc);

    EXPECT_EQ(prompts.texts(), c.questions);
    if (!c.message) {
        // The streamed text is built only when the expectation fails, that is when a failure
        // exists, so dereferencing it there is valid.
        EXPECT_FALSE(failure.has_value()) << failure->message.toStdString();
    } else {
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->message, QString::fromUtf8(c.message));
        EXPECT_EQ(failure->field, c.field);
        EXPECT_EQ(failure->line, c.line);
    }
    // Neither a passing check nor a refusal may change a balance or store a document.
    EXPECT_EQ(balances(), before);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM prindx")).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DocumentCheck, ::testing::ValuesIn(CheckCases),
                         [](const ::testing::TestParamInfo<CheckCase> &info) {
                             // Tests are named case0, case1 and so on, since the descriptions
                             // contain spaces. PrintTo still shows the description in the output.
                             return "case" + std::to_string(info.index);
                         });

// A passing check numbers the lines with goods 1..n in their order, skipping blank lines,
// totals their tax-inclusive amounts and leaves the outstanding part.
using CheckTotals = testsupport::DocumentTest;

TEST_F(CheckTotals, PassingCheckNumbersLinesAndSetsTotals)
{
    // 10 at 3.333 with discount 0.9 makes 29.997, and the 17 tax rate brings it to 35.10.
    documents::DocumentLine taxed = line(QStringLiteral("SP02"), 10, 3.333, 4);
    taxed.zk = 0.9;
    taxed.sll = 17;
    documents::recalcLine(taxed, QStringLiteral("0.##"));
    // Blank lines sit at indexes 0 and 2, and 12.5 is received.
    Document doc = document(4, {documents::DocumentLine{}, line(QStringLiteral("SP01"), 2, 10, 5),
                                documents::DocumentLine{}, taxed},
                            12.5);
    ASSERT_FALSE(service().check(doc).has_value());
    // Blank lines keep 0, and the lines with goods are numbered 1 and 2 in their order.
    EXPECT_EQ(doc.lines[0].hh, 0);
    EXPECT_EQ(doc.lines[1].hh, 1);
    EXPECT_EQ(doc.lines[2].hh, 0);
    EXPECT_EQ(doc.lines[3].hh, 2);
    EXPECT_DOUBLE_EQ(doc.header.je, 55.1);  // 20 + 35.10
    // The outstanding part is 55.1 less 12.5 received.
    EXPECT_DOUBLE_EQ(doc.header.ye, 42.6);
    // The check also records which goods the document holds.
    EXPECT_TRUE(doc.goods.contains(QStringLiteral("SP02")));
}

} // namespace
