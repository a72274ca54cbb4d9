// What the document layer refuses whatever the caller hands it: codes that name nothing,
// derived values handed wrong, numbers that are no numbers, texts that do not fit. Each
// family runs over the document families of every folder (trade, stock, loan, money,
// settlement), through check() and through save() called without a check.
#include "core/document_types.h"
#include "core/rights_cache.h"
#include "document_fixture.h"
#include "documents/document_inputs.h"
#include "documents/line_arithmetic.h"
#include "masterdata/value_checks.h"
#include "stockdocs/money_policies.h"
#include "stockdocs/stock_policies.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {

using documents::Document;
using documents::DocumentLine;
using documents::Field;
using documents::SaveResult;
using stockdocs::SecondWarehouse;

// The tests rely on this code naming no row in any master they touch, so putting it in a code box
// must draw the unknown-code refusal.
const QString Nope = QStringLiteral("NOPE03");

// Extends DocumentTest with the masters that valid() needs to build a savable document of each
// family. expectRefused then checks that a refused document leaves headers, balances and
// invariants as they were.
class Unpostable : public testsupport::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // Once the base fixture has skipped the test, none of the inserts below run.
        if (IsSkipped())
            return;
        // Registered in every SetUp, before any check or save in a test body, so stock families
        // such as 14 (which carries SecondWarehouse) are checked by their policies.
        stockdocs::registerStockPolicies();
        db::Connection &c = conn();
        // A second account besides YH001, so the family 23 document in valid() moves money between
        // two distinct accounts; the same-account refusal in CodesCompareAsTheMastersDo relies on
        // this.
        c.execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc, qcye, qmye) "
                                 "VALUES ('YH002', '银行', 0, 0)"));
        // BM01 and YG01 are set on every document valid() builds, so tests that spoil bmbm or jsr
        // start from codes that exist.
        c.execute(QStringLiteral("INSERT INTO bmbm (PARENT, bmbm, bmmc) VALUES (0, 'BM01', '门市')"));
        c.execute(QStringLiteral("INSERT INTO ygbm (YGBM, YGMC) VALUES ('YG01', '李四')"));
        // FY01 and SR01 are the items that money lines name: FY01 for 21 and 27, SR01 for 22 and
        // 26. The items test also uses each as the wrong item for the other direction.
        c.execute(QStringLiteral("INSERT INTO fybm (fybm, fymc) VALUES ('FY01', '运费')"));
        c.execute(QStringLiteral("INSERT INTO sybm (sybm, symc) VALUES ('SR01', '租金')"));
    }

    // A document of type `djlx` that saves as it stands, with department and handler.
    Document valid(int djlx)
    {
        // A djlx not listed in the switch leaves a default Document that gets only a department
        // and a handler; Families lists only types the switch handles.
        Document d;
        switch (djlx) {
        case 1:
        case 4:
        case 5:
        case 7:
            // ComputedValuesAreTheLayers reads this document as 2 x 10 = 20 sold with 5 paid. That
            // leaves 15 open, except for retail (7), where the open balance is 0.
            d = document(djlx, {line(QStringLiteral("SP01"), 2, 10, 5)}, 5);
            break;
        case 6:
            // Family 6 has no lines, only the header amount of 10, and carries no warehouse, so
            // UnknownCodes spoils only its partner, account and handler.
            d = document(6, {}, 10);
            d.header.ckbm.clear();
            break;
        case 9:
        case 13:
        case 14:
        case 17: {
            DocumentLine l = line(QStringLiteral("SP01"), 2, 5, 5);
            // Fills the line's derived values before the document is built.
            // ComputedValuesAreTheLayers later expects je = 2 x 5 = 10 for 9, 14 and 17.
            documents::recalcStockLine(l);
            d = document(djlx, {l});
            d.header.xjyhbm.clear();
            // Only 17 keeps a partner, which is why UnknownCodes spoils dwbm on 17 but not on 9,
            // 13 or 14.
            if (djlx != 17)
                d.header.dwbm.clear();
            if (djlx == 14)
                d.header.extra.insert(SecondWarehouse, QStringLiteral("CK002"));
            break;
        }
        case 21:
        case 22:
        case 26:
        case 27: {
            // Money out names an expense item, money in an income item.
            DocumentLine l;
            // The bm value picks the item master: FY01 for 21 and 27, SR01 for 22 and 26, matching
            // the expense and income labels in the items test.
            l.extra.insert(QStringLiteral("bm"), djlx == 21 || djlx == 27
                                                     ? QStringLiteral("FY01")
                                                     : QStringLiteral("SR01"));
            l.je = 30;
            d = document(djlx, {l});
            d.header.ckbm.clear();
            // 21 and 22 drop the partner and keep the account; 26 and 27 drop the account and keep
            // the partner.
            if (djlx <= 22)
                d.header.dwbm.clear();
            else
                d.header.xjyhbm.clear();
            break;
        }
        case 23:
            // Family 23 comes from newDocument, not document(), and has no lines. It moves 10 from
            // YH001 to the account held under the SecondWarehouse key. NumbersThatAreNoNumbers
            // therefore spoils its header je and expects Field::Amount.
            d = service().newDocument(23);
            d.header.xjyhbm = QStringLiteral("YH001");
            d.header.extra.insert(SecondWarehouse, QStringLiteral("YH002"));
            d.header.je = 10;
            break;
        }
        // Set after the switch so every family, including ones whose builder cleared other codes,
        // names a department and handler that SetUp inserted.
        d.header.bmbm = QStringLiteral("BM01");
        d.header.jsr = QStringLiteral("YG01");
        return d;
    }

    // Counts rows in prindx; expectRefused and MasterDeletedAfterTheCheck compare it before and
    // after to show that a refusal wrote no header.
    qint64 headers() { return qint64(scalarOf(QStringLiteral("SELECT count(*) FROM prindx"))); }

    // `doc` is refused by the check and, handed to save() unchecked, by the save, with
    // `message`; nothing is written and the balances agree with the documents.
    void expectRefused(const Document &doc, const QString &message, Field field,
                       const std::string &label)
    {
        // Tags every assertion below with the caller's case label, since expectRefused runs inside
        // loops.
        SCOPED_TRACE(label);
        const QStringList before = balances();
        const qint64 count = headers();
        // check() and save() each get their own copy, so whatever the check does to the document
        // (checkDocumentCodes rewrites codes to their master spelling) cannot make the save see a
        // different input.
        Document checked = doc;
        const std::optional<documents::CheckFailure> f = service().check(checked);
        // ASSERT rather than EXPECT, because f is dereferenced on the next lines.
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(f->message.toStdString(), message.toStdString());
        // Fields are compared as ints so gtest can print them on failure.
        EXPECT_EQ(int(f->field), int(field));
        Document unchecked = doc;
        const SaveResult r = service().save(unchecked);
        EXPECT_EQ(int(r.status), int(SaveResult::Status::Refused));
        EXPECT_EQ(r.message.toStdString(), message.toStdString());
        // An id of 0 shows the refused save assigned none.
        EXPECT_EQ(unchecked.header.id, 0);
        EXPECT_EQ(headers(), count);
        EXPECT_EQ(balances(), before);
        // checkInvariants returns one text per broken invariant; joining an empty list gives "",
        // so any violation appears in the failure output.
        EXPECT_EQ(documents::checkInvariants(conn()).join(QLatin1Char('\n')).toStdString(), "");
    }
};

// Every family valid() builds. The order puts the goods families first and the account transfer
// (23) last.
const int Families[] = {1, 4, 5, 7, 6, 9, 13, 14, 17, 21, 22, 26, 27, 23};

// The baseline for the refusal tests: if a family's untouched document fails here, the fault lies
// in valid(), not in the rule a later test spoils.
TEST_F(Unpostable, EveryFamilySavesAsBuilt)
{
    for (int djlx : Families) {
        SCOPED_TRACE(djlx);
        Document d = valid(djlx);
        checkAndSave(d);
    }
    EXPECT_EQ(documents::checkInvariants(conn()).join(QLatin1Char('\n')).toStdString(), "");
}

// A code that names no master row is refused by the box it came from and by its code,
// on every family that carries it.
TEST_F(Unpostable, UnknownCodes)
{
    // column names the box to spoil, label the master's name in the expected message, and field
    // what CheckFailure must point at.
    struct Case
    {
        int djlx;
        const char *column;
        QString label;
        Field field;
    };
    const QString partner = QStringLiteral("单位编码");
    const QString warehouse = QStringLiteral("仓库编码");
    const QString account = QStringLiteral("账户编码");
    const QString dept = QStringLiteral("部门编码");
    const QString handler = QStringLiteral("经手人编码");
    const QString card = QStringLiteral("会员卡号");
    // The kh cases expect Field::None. On 23, ckbm2 carries the second account, so its message
    // uses the account label while the field stays SecondWarehouse.
    const Case cases[] = {
        {4, "dwbm", partner, Field::Partner},     {1, "dwbm", partner, Field::Partner},
        {5, "dwbm", partner, Field::Partner},     {6, "dwbm", partner, Field::Partner},
        {17, "dwbm", partner, Field::Partner},    {4, "ckbm", warehouse, Field::Warehouse},
        {1, "ckbm", warehouse, Field::Warehouse}, {7, "ckbm", warehouse, Field::Warehouse},
        {9, "ckbm", warehouse, Field::Warehouse}, {13, "ckbm", warehouse, Field::Warehouse},
        {14, "ckbm", warehouse, Field::Warehouse},
        {14, "ckbm2", warehouse, Field::SecondWarehouse},
        {23, "ckbm2", account, Field::SecondWarehouse},
        {4, "xjyhbm", account, Field::Account},   {1, "xjyhbm", account, Field::Account},
        {6, "xjyhbm", account, Field::Account},   {21, "xjyhbm", account, Field::Account},
        {23, "xjyhbm", account, Field::Account},  {4, "bmbm", dept, Field::Department},
        {9, "bmbm", dept, Field::Department},     {21, "bmbm", dept, Field::Department},
        {4, "jsr", handler, Field::Handler},      {14, "jsr", handler, Field::Handler},
        {6, "jsr", handler, Field::Handler},
        {4, "kh", card, Field::None},             {7, "kh", card, Field::None},
        {5, "kh", card, Field::None},
    };
    for (const Case &c : cases) {
        Document d = valid(c.djlx);
        const QString column = QString::fromLatin1(c.column);
        // Header members for the columns they have; any other column (ckbm2, kh) goes into the
        // header's extra map under its own name.
        if (column == QLatin1String("dwbm")) d.header.dwbm = Nope;
        else if (column == QLatin1String("ckbm")) d.header.ckbm = Nope;
        else if (column == QLatin1String("bmbm")) d.header.bmbm = Nope;
        else if (column == QLatin1String("jsr")) d.header.jsr = Nope;
        else if (column == QLatin1String("xjyhbm")) d.header.xjyhbm = Nope;
        else d.header.extra.insert(column, Nope);
        expectRefused(d, documents::unknownCodeMessage(c.label, Nope), c.field,
                      std::to_string(c.djlx) + " " + c.column);
    }
    // Unknown goods, by name, on every family with goods lines.
    for (int djlx : {1, 4, 5, 7, 9, 13, 14, 17}) {
        Document d = valid(djlx);
        d.lines.prepend(DocumentLine{});  // a blank line first: the refusal names line 1
        // Index 1 is the original goods line from valid(), now behind the blank one.
        d.lines[1].spbm = QStringLiteral("SP99");
        expectRefused(d, documents::unknownGoodsMessage(QStringLiteral("SP99")), Field::Lines,
                      "goods " + std::to_string(djlx));
    }
    // Item codes, against the item master of the money's direction: an expense item is no
    // income item.
    const QString expense = QStringLiteral("费用项目编码");
    const QString income = QStringLiteral("收入项目编码");
    // The last two rows swap the items: FY01 on 22 must fail the income lookup and SR01 on 21 the
    // expense lookup, although both codes exist.
    const struct
    {
        int djlx;
        QString code;
        QString label;
    } items[] = {
        {21, Nope, expense}, {27, Nope, expense}, {22, Nope, income}, {26, Nope, income},
        {22, QStringLiteral("FY01"), income}, {21, QStringLiteral("SR01"), expense},
    };
    for (const auto &c : items) {
        Document d = valid(c.djlx);
        d.lines.prepend(DocumentLine{});
        // The trailing blank is ignored when codes are compared, yet the expected message names
        // the code without it.
        d.lines[1].extra.insert(QStringLiteral("bm"), c.code + QStringLiteral(" "));
        expectRefused(d, documents::unknownCodeMessage(c.label, c.code), Field::Lines,
                      "item " + std::to_string(c.djlx) + " " + c.code.toStdString());
    }
}

// A document from outside (a data file) is held to this set's masters: every code it names
// is looked up, the first one missing named, and the codes found take their rows' spelling.
TEST_F(Unpostable, DocumentCodesFromOutside)
{
    // spoil damages one code; an empty message means checkDocumentCodes must find nothing missing.
    const struct
    {
        int djlx;
        std::function<void(Document &)> spoil;
        QString message;
    } cases[] = {
        {4, [](Document &) {}, QString()},
        {4, [](Document &d) { d.header.dwbm = Nope; },
         documents::unknownCodeMessage(QStringLiteral("单位编码"), Nope)},
        {5, [](Document &d) { d.header.ckbm = Nope; },
         documents::unknownCodeMessage(QStringLiteral("仓库编码"), Nope)},
        {4, [](Document &d) { d.header.xjyhbm = Nope; },
         documents::unknownCodeMessage(QStringLiteral("账户编码"), Nope)},
        {7, [](Document &d) { d.header.extra.insert(QStringLiteral("kh"), Nope); },
         documents::unknownCodeMessage(QStringLiteral("会员卡号"), Nope)},
        {4, [](Document &d) { d.lines[0].spbm = Nope; }, documents::unknownGoodsMessage(Nope)},
        {21, [](Document &d) { d.lines[0].extra.insert(QStringLiteral("bm"), Nope); },
         documents::unknownCodeMessage(QStringLiteral("费用项目编码"), Nope)},
        {99, [](Document &) {}, documents::NoPolicyMessage},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // Type 99 has no policy, so its body is taken from valid(4) and only djlx is changed,
        // which must give NoPolicyMessage.
        Document d = c.djlx == 99 ? valid(4) : valid(c.djlx);
        d.header.djlx = c.djlx;
        // Lower-casing the partner lets the passing case show that checkDocumentCodes rewrites a
        // found code to its row's spelling, CT001.
        d.header.dwbm = d.header.dwbm.toLower();
        c.spoil(d);
        // Called directly rather than through service(), so only the code lookup is under test.
        const std::optional<documents::CheckFailure> f = documents::checkDocumentCodes(conn(), d);
        EXPECT_EQ(f ? f->message.toStdString() : std::string(), c.message.toStdString());
        // Skipped when a failure was reported or when the family has no partner (21 clears dwbm).
        if (!f && !d.header.dwbm.isEmpty()) {
            EXPECT_EQ(d.header.dwbm, QStringLiteral("CT001"));
        }
    }
}

// A reversal and a re-settlement check in the logic the rights that enable their commands:
// the document type's own, or the right of the query that opened the document.
TEST_F(Unpostable, ReversalAndResettlementNeedTheirRights)
{
    Document sale = valid(4);
    const qint64 id = checkAndSave(sale);
    const QString typeRight = core::documentTypeInfo(4)->right;
    const QString query = QStringLiteral("业务单据查询");
    // Holds no rights at all; otherType holds only type 1's right, not the sale's.
    const core::RightsCache none(2, {});
    const core::RightsCache otherType(2, {core::documentTypeInfo(1)->right});
    const QStringList before = balances();
    // Each refusal, including the one with an opener whose right is not held, names the document
    // type's right.
    const QString refusal = core::rightRefusalText(typeRight);
    const struct
    {
        const char *what;
        const core::RightsCache &rights;
        QString opener;
        QString message;
    } refusals[] = {
        {"no rights", none, QString(), refusal},
        {"another type's", otherType, QString(), refusal},
        {"opener not held", none, query, refusal},
    };
    for (const auto &c : refusals) {
        SCOPED_TRACE(c.what);
        const SaveResult r = service().reverse(id, c.rights, c.opener);
        EXPECT_EQ(int(r.status), int(SaveResult::Status::Refused));
        EXPECT_EQ(r.message.toStdString(), c.message.toStdString());
        // The re-settlement is refused for the same rights, whatever it is given to settle.
        const SaveResult s = service().resettle(id, {}, c.rights, c.opener);
        EXPECT_EQ(int(s.status), int(SaveResult::Status::Refused));
        EXPECT_EQ(s.message.toStdString(), c.message.toStdString());
        // Nothing moved and the loaded header's hcbz is still false, so a refused reversal or
        // re-settlement left the sale untouched.
        EXPECT_EQ(balances(), before);
        EXPECT_FALSE(service().load(id)->header.hcbz);
    }
    // The opener's right alone allows it, as the type's right does.
    EXPECT_TRUE(service().reverse(id, core::RightsCache(2, {query}), query).saved());
    // A second sale, because the first was just reversed; this one is reversed with the type's
    // right and no opener.
    Document other = valid(4);
    const qint64 second = checkAndSave(other);
    EXPECT_TRUE(service().reverse(second, core::RightsCache(2, {typeRight})).saved());
}

// A master deleted by another workstation after the check is refused by the save, which
// looks the codes up again behind the document id lock.
TEST_F(Unpostable, MasterDeletedAfterTheCheck)
{
    struct Case
    {
        const char *deletion;
        QString message;
    };
    const Case cases[] = {
        {"DELETE FROM ckbm WHERE ckbm = 'CK009'",
         documents::unknownCodeMessage(QStringLiteral("仓库编码"), QStringLiteral("CK009"))},
        {"DELETE FROM ygbm WHERE YGBM = 'YG09'",
         documents::unknownCodeMessage(QStringLiteral("经手人编码"), QStringLiteral("YG09"))},
        {"DELETE FROM spbm WHERE spbm = 'SP09'",
         documents::unknownGoodsMessage(QStringLiteral("SP09"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.deletion);
        // Each pass deletes and re-inserts CK009, YG09 and SP09, so every case starts with all
        // three present, whichever one the previous pass deleted.
        conn().execute(QStringLiteral("DELETE FROM ckbm WHERE ckbm = 'CK009'"));
        conn().execute(QStringLiteral("DELETE FROM ygbm WHERE YGBM = 'YG09'"));
        conn().execute(QStringLiteral("DELETE FROM spbm WHERE spbm = 'SP09'"));
        conn().execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK009', '临时')"));
        conn().execute(QStringLiteral("INSERT INTO ygbm (YGBM, YGMC) VALUES ('YG09', '临时')"));
        addGoods(QStringLiteral("SP09"), Average);
        // Family 1 with one SP09 line, whose warehouse and handler are then moved to the temporary
        // codes.
        Document d = document(1, {line(QStringLiteral("SP09"), 1, 3, 0)});
        d.header.ckbm = QStringLiteral("CK009");
        d.header.jsr = QStringLiteral("YG09");
        // The check must pass first, so the later refusal comes from the save's own lookup and not
        // from the check.
        ASSERT_FALSE(service().check(d).has_value());
        // Deleting one master between the check and the save stands for another workstation's
        // delete.
        conn().execute(QString::fromLatin1(c.deletion));
        const qint64 count = headers();
        const SaveResult r = service().save(d);
        EXPECT_EQ(int(r.status), int(SaveResult::Status::Refused));
        EXPECT_EQ(r.message.toStdString(), c.message.toStdString());
        EXPECT_EQ(headers(), count);
        EXPECT_EQ(documents::checkInvariants(conn()).join(QLatin1Char('\n')).toStdString(), "");
    }
}

// Codes compare as the masters compare them: trailing blanks and ASCII case carry no
// meaning. A code so typed is stored in its master's spelling, and two such spellings of
// one warehouse or account are the same one.
TEST_F(Unpostable, CodesCompareAsTheMastersDo)
{
    Document sale = valid(4);
    // Two trailing blanks and lower case; all four codes must load back in their master spelling.
    sale.header.ckbm = QStringLiteral("ck001  ");
    sale.header.dwbm = QStringLiteral("ct001");
    sale.header.jsr = QStringLiteral("yg01 ");
    sale.lines[0].spbm = QStringLiteral("sp01 ");
    const qint64 id = checkAndSave(sale);
    const std::optional<Document> saved = service().load(id);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->header.ckbm, QStringLiteral("CK001"));
    EXPECT_EQ(saved->header.dwbm, QStringLiteral("CT001"));
    EXPECT_EQ(saved->header.jsr, QStringLiteral("YG01"));
    EXPECT_EQ(saved->lines.at(0).spbm, QStringLiteral("SP01"));

    Document transfer = valid(14);
    // Differs from the header's CK001 only by case and a trailing blank, so it counts as the same
    // warehouse and is refused.
    transfer.header.extra.insert(SecondWarehouse, QStringLiteral("ck001 "));
    expectRefused(transfer, stockdocs::SameWarehouseMessage, Field::Warehouse, "transfer");
    Document cash = valid(23);
    cash.header.extra.insert(SecondWarehouse, QStringLiteral("yh001 "));
    expectRefused(cash, stockdocs::SameAccountMessage, Field::Account, "cash transfer");

    EXPECT_TRUE(documents::sameCode(QStringLiteral("CK001"), QStringLiteral("ck001  ")));
    // A leading blank and an extra character both make a different code; only trailing blanks and
    // ASCII case are ignored.
    EXPECT_FALSE(documents::sameCode(QStringLiteral("CK001"), QStringLiteral(" CK001")));
    EXPECT_FALSE(documents::sameCode(QStringLiteral("CK001"), QStringLiteral("CK0011")));
}

// Whatever a caller put into the values the layer computes, the save stores what the
// type's arithmetic gives for the entered values.
TEST_F(Unpostable, ComputedValuesAreTheLayers)
{
    struct Case
    {
        int djlx;
        std::function<void(Document &)> spoil;
        // lineJe, headerJe and ye are the values the save must store, whatever spoil wrote.
        double lineJe;   // what the first line's je must be
        double headerJe;
        double ye;
    };
    const Case cases[] = {
        // 2 x 10 sold, 5 paid.
        {4, [](Document &d) { d.lines[0].je = 9.99e13; }, 20, 20, 15},
        {4, [](Document &d) { d.lines[0].hsje = 9.99e13; d.lines[0].zkje = 1; }, 20, 20, 15},
        {4, [](Document &d) { d.header.je = 9.99e13; d.header.ye = -4; }, 20, 20, 15},
        {1, [](Document &d) { d.lines[0].sj = 77; d.lines[0].zkdj = 0.5; }, 20, 20, 15},
        {5, [](Document &d) { d.header.ye = 1e15; }, 20, 20, 15},
        // Retail keeps nothing open.
        {7, [](Document &d) { d.header.ye = 300; d.lines[0].hsje = 1; }, 20, 20, 0},
        {9, [](Document &d) { d.lines[0].je = 1e13; d.header.je = 1; }, 10, 10, 0},
        {14, [](Document &d) { d.lines[0].je = -3; d.header.ye = 8; }, 10, 10, 0},
        {17, [](Document &d) { d.lines[0].je = 0.01; }, 10, 10, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.djlx);
        Document d = valid(c.djlx);
        c.spoil(d);
        const SaveResult r = service().save(d);
        ASSERT_TRUE(r.saved()) << r.message.toStdString();
        const std::optional<Document> saved = service().load(r.id);
        ASSERT_TRUE(saved);
        EXPECT_DOUBLE_EQ(saved->lines.at(0).je, c.lineJe);
        EXPECT_DOUBLE_EQ(saved->header.je, c.headerJe);
        EXPECT_DOUBLE_EQ(saved->header.ye, c.ye);
        // Covers the cases for 4, 1, 5 and 7: the line's discount, tax and price fields are
        // restored to 20, 20, 0 and 10 despite spoils such as zkje = 1, sj = 77 and zkdj = 0.5.
        if (c.djlx <= 7) {
            EXPECT_DOUBLE_EQ(saved->lines.at(0).zkje, 20);
            EXPECT_DOUBLE_EQ(saved->lines.at(0).hsje, 20);
            EXPECT_DOUBLE_EQ(saved->lines.at(0).sj, 0);
            EXPECT_DOUBLE_EQ(saved->lines.at(0).zkdj, 10);
        }
        EXPECT_EQ(documents::checkInvariants(conn()).join(QLatin1Char('\n')).toStdString(), "");
    }
    // An amount paid that its check refused is refused by the save too.
    Document d = valid(4);
    // Unlike the derived values above, sfje is entered, so it is refused rather than recomputed.
    d.header.sfje = -1e15;
    expectRefused(d, QStringLiteral("付款金额不能小于0。  "), Field::Amount, "sfje");
}

// No number makes check() or save() throw: a value that is no number gets the cell's
// text, one its column cannot hold a message naming it.
TEST_F(Unpostable, NumbersThatAreNoNumbers)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        int djlx;
        const char *what;
        double value;
        QString message;
        Field field;
    };
    const QString notANumber = documents::NotANumberMessage;
    // Builds the out-of-range message naming the column's label.
    const auto range = [](const char *label) {
        return documents::rangeMessage(QString::fromUtf8(label));
    };
    // NaN and either infinity give NotANumberMessage; a finite value too large (1e300) gives the
    // range message naming the column.
    const std::vector<Case> cases = {
        {4, "sfje", nan, notANumber, Field::Amount},
        {4, "sfje", inf, notANumber, Field::Amount},
        {1, "sfje", -inf, notANumber, Field::Amount},
        {4, "sfje", 1e300, range("付款金额"), Field::Amount},
        {4, "sl", nan, notANumber, Field::Lines},
        {4, "sl", 1e300, range("数量"), Field::Lines},
        {1, "sl", -inf, notANumber, Field::Lines},
        {4, "dj", inf, notANumber, Field::Lines},
        {5, "dj", 1e300, range("单价"), Field::Lines},
        {4, "zk", nan, notANumber, Field::Lines},
        {1, "zk", 1e300, range("折扣"), Field::Lines},
        {4, "sll", inf, notANumber, Field::Lines},
        {7, "sll", 1e300, range("税率"), Field::Lines},
        {9, "sl", nan, notANumber, Field::Lines},
        {14, "dj", 1e300, range("单价"), Field::Lines},
        {21, "je", nan, notANumber, Field::Lines},
        {21, "je", 1e300, range("金额"), Field::Lines},
        {23, "je", inf, notANumber, Field::Amount},
        {23, "je", 1e300, range("金额"), Field::Amount},
        // Each fits, but not what they make: 1e11 x 1e11 is no amount.
        {4, "sl+dj", 1e11, range("金额"), Field::Lines},
    };
    for (const Case &c : cases) {
        Document d = valid(c.djlx);
        const std::string what = c.what;
        // Null for 23, which has no lines, so its je case falls through to the header amount.
        DocumentLine *l = d.lines.isEmpty() ? nullptr : &d.lines[0];
        if (what == "sfje") d.header.sfje = c.value;
        else if (what == "sl") l->sl = c.value;
        else if (what == "dj") l->dj = c.value;
        else if (what == "zk") l->zk = c.value;
        else if (what == "sll") l->sll = c.value;
        else if (what == "je" && l) l->je = c.value;
        else if (what == "je") d.header.je = c.value;
        else if (what == "sl+dj") l->sl = l->dj = c.value;
        expectRefused(d, c.message, c.field, std::to_string(c.djlx) + " " + what);
    }
}

// A text its column cannot hold is refused by name: one character beyond the width, a NUL,
// half of a surrogate pair, 10,000 characters in every header and line text.
TEST_F(Unpostable, TextsFitTheirColumns)
{
    using masterdata::texts::textNotStorable;
    using masterdata::texts::textTooLong;
    struct Case
    {
        int djlx;
        const char *column;
        QString value;
        QString message;
        Field field;
    };
    // 10,000 characters, far over every width listed in widths.
    const QString huge(10000, QChar(u'长'));
    const QString nul = QStringLiteral("甲") + QChar(0) + QStringLiteral("乙");
    // A high surrogate with no low half after it.
    const QString lone = QStringLiteral("甲") + QChar(0xD800);
    const QString summary = QStringLiteral("摘要");
    std::vector<Case> cases = {
        {4, "zy", QString(61, QChar(u'字')), textTooLong(summary, 60), Field::Summary},
        {14, "zy", QString(61, QLatin1Char('a')), textTooLong(summary, 60), Field::Summary},
        {4, "zy", nul, textNotStorable(summary), Field::Summary},
        {23, "zy", lone, textNotStorable(summary), Field::Summary},
        {4, "jsr", QString(11, QLatin1Char('Y')), textTooLong(QStringLiteral("经手人"), 10),
         Field::Handler},
        {4, "bz", QString(51, QChar(u'注')), textTooLong(QStringLiteral("备注"), 50), Field::Lines},
        {9, "bz", lone, textNotStorable(QStringLiteral("备注")), Field::Lines},
        {4, "ph", nul, textNotStorable(QStringLiteral("批号")), Field::Lines},
        {21, "bz", QString(41, QChar(u'注')), textTooLong(QStringLiteral("备注"), 40),
         Field::Lines},
    };
    // Each column's label and width. The huge text is tried in each of them on a family 4
    // document.
    const std::pair<const char *, std::pair<QString, int>> widths[] = {
        {"zy", {summary, 60}},
        {"jsr", {QStringLiteral("经手人"), 10}},
        {"bmbm", {QStringLiteral("部门编码"), 10}},
        {"djgs", {QStringLiteral("打印格式"), 6}},
        {"zdr", {QStringLiteral("制单人"), 10}},
        {"kh", {QStringLiteral("会员卡号"), 30}},
        {"bz", {QStringLiteral("备注"), 50}},
        {"ph", {QStringLiteral("批号"), 50}},
    };
    // Header columns that have their own Field; any other column starts as Field::None.
    const QHash<QString, Field> fields{{QStringLiteral("zy"), Field::Summary},
                                       {QStringLiteral("jsr"), Field::Handler},
                                       {QStringLiteral("bmbm"), Field::Department}};
    for (const auto &[column, w] : widths)
        cases.push_back({4, column, huge, textTooLong(w.first, w.second),
                         fields.value(QString::fromLatin1(column), Field::None)});
    for (Case &c : cases) {
        // Line columns (bz, ph) are then mapped to Field::Lines; kh, djgs and zdr keep
        // Field::None.
        if (c.field == Field::None)
            c.field = (QByteArray(c.column) == "bz" || QByteArray(c.column) == "ph")
                          ? Field::Lines
                          : Field::None;
        Document d = valid(c.djlx);
        const QString column = QString::fromLatin1(c.column);
        // Appends a blank line when the family has none (23), so l always refers to an existing
        // line.
        DocumentLine &l = d.lines.isEmpty() ? *d.lines.insert(d.lines.end(), DocumentLine{})
                                            : d.lines[0];
        if (column == QLatin1String("zy")) d.header.zy = c.value;
        else if (column == QLatin1String("jsr")) d.header.jsr = c.value;
        else if (column == QLatin1String("bmbm")) d.header.bmbm = c.value;
        else if (column == QLatin1String("djgs")) d.header.djgs = c.value;
        else if (column == QLatin1String("zdr")) d.header.zdr = c.value;
        else if (column == QLatin1String("kh")) d.header.extra.insert(column, c.value);
        else if (column == QLatin1String("bz")) l.bz = c.value;
        else if (column == QLatin1String("ph")) l.ph = c.value;
        expectRefused(d, c.message, c.field, std::to_string(c.djlx) + " " + c.column);
    }
}

} // namespace
