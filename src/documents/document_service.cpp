#include "documents/document_service.h"

#include "core/bill_numbering.h"
#include "core/document_types.h"
#include "core/numeric.h"
#include "db/connection.h"
#include "db/movement_summary.h"
#include "documents/document_inputs.h"
#include "documents/document_saving.h"
#include "documents/document_store.h"

namespace documents {

using saving::failed;
using saving::refused;
using saving::runSaving;
using saving::takeSaved;
using saving::withGoods;

namespace {

bool sameLine(const DocumentLine &a, const DocumentLine &b)
{
    return a.hh == b.hh && a.spbm == b.spbm && a.ph == b.ph && a.scrq == b.scrq && a.sl == b.sl
           && a.dj == b.dj && a.je == b.je && a.zk == b.zk && a.zkdj == b.zkdj
           && a.zkje == b.zkje && a.sll == b.sll && a.sj == b.sj && a.hsdj == b.hsdj
           && a.hsje == b.hsje && a.bz == b.bz && a.kpje == b.kpje && a.cbjj == b.cbjj
           && a.yyid == b.yyid && a.yyhh == b.yyhh && a.extra == b.extra;
}

// Whether `doc` holds what `cut` was given: the same entries, whatever number it showed.
bool sameEntries(const Document &doc, const UnsettledSave &cut)
{
    const DocumentHeader &a = doc.header;
    const DocumentHeader &b = cut.enteredHeader;
    if (a.djlx != b.djlx || a.rq != b.rq || a.dwbm != b.dwbm || a.ckbm != b.ckbm
        || a.bmbm != b.bmbm || a.jsr != b.jsr || a.xjyhbm != b.xjyhbm || a.zy != b.zy
        || a.je != b.je || a.sfje != b.sfje || a.ye != b.ye || a.djgs != b.djgs
        || a.hcbz != b.hcbz || a.hcd != b.hcd || a.extra != b.extra
        || doc.lines.size() != cut.enteredLines.size())
        return false;
    for (int i = 0; i < doc.lines.size(); ++i) {
        if (!sameLine(doc.lines.at(i), cut.enteredLines.at(i)))
            return false;
    }
    return true;
}

CheckFailure failure(const char *message, Field field, int line = -1)
{
    return CheckFailure{QString::fromUtf8(message), field, line};
}

QString lineTableOf(int djlx)
{
    if (const DocumentPolicy *policy = policyFor(djlx))
        return policy->lineTable();
    const core::DocumentTypeInfo *info = core::documentTypeInfo(djlx);
    return info ? info->lineTable : QString();
}

// The index in `lines` of the line that is number `k` (from 0) among the lines with goods.
int indexWithBlanks(const QVector<DocumentLine> &lines, int k)
{
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).isBlank() && k-- == 0)
            return i;
    }
    return -1;
}

} // namespace

DocumentService::DocumentService(db::Connection &conn, DocumentSettings settings)
    : m_conn(conn)
    , m_settings(std::move(settings))
{}

Document DocumentService::newDocument(int djlx)
{
    Document doc;
    DocumentHeader &h = doc.header;
    h.djlx = djlx;
    h.rq = m_settings.businessDate;
    h.zdr = m_settings.operatorName;
    h.dwbm = h.ckbm = h.bmbm = h.jsr = h.xjyhbm = QStringLiteral("");
    if (core::documentTypeInfo(djlx) && m_settings.businessDate.isValid())
        h.djbh = core::NewBillNo(m_conn, djlx, m_settings.businessDate);
    if (const DocumentPolicy *policy = policyFor(djlx))
        policy->fillNewHeader(h, m_settings);
    return doc;
}

std::optional<Document> DocumentService::load(qint64 id)
{
    // Two statements: the header, and the lines joined with the goods they name.
    std::optional<DocumentHeader> header = loadHeader(m_conn, id);
    if (!header)
        return std::nullopt;
    Document doc;
    doc.header = std::move(*header);
    // Codes the join did not find (none, unless a goods went away) are looked up as before.
    if (!loadLinesWithGoods(m_conn, doc, lineTableOf(doc.header.djlx)))
        fillGoodsCache(m_conn, doc);
    return doc;
}

std::optional<CheckFailure> DocumentService::check(Document &doc)
{
    const DocumentPolicy *policy = policyFor(doc.header.djlx);
    if (!policy)
        return CheckFailure{NoPolicyMessage, Field::None, -1};
    return check(doc, *policy);
}

std::optional<CheckFailure> DocumentService::check(Document &doc,
                                                   const DocumentPolicy &typePolicy)
{
    return checkDocument(doc, typePolicy, true);
}

std::optional<CheckFailure> DocumentService::checkDocument(Document &doc,
                                                           const DocumentPolicy &typePolicy,
                                                           bool asking)
{
    DocumentHeader &h = doc.header;
    const DocumentPolicy *policy = &typePolicy;
    const CheckRules rules = policy->checkRules();
    PolicyContext ctx{m_conn, m_settings};
    const bool headerOnly = policy->lineTable().isEmpty();

    storeCodesAsMastersDo(doc);
    // A date is always set (a cleared date edit returns to the business date); a document
    // without one could not be numbered.
    if (!h.rq.isValid())
        return failure("单据日期不能为空。  ", Field::Date);
    if (m_settings.openAccountDate.isValid() && h.rq < m_settings.openAccountDate)
        return failure("单据日期不能小于开帐日期。  ", Field::Date);
    if (m_settings.lastCloseDate.isValid() && h.rq < m_settings.lastCloseDate)
        return failure("单据日期不能小于上次月结日期。  ", Field::Date);
    if (!rules.partnerMessage.isEmpty() && h.dwbm.trimmed().isEmpty())
        return CheckFailure{rules.partnerMessage, Field::Partner, -1};
    if (!rules.warehouseMessage.isEmpty() && h.ckbm.trimmed().isEmpty())
        return CheckFailure{rules.warehouseMessage, Field::Warehouse, -1};
    if (auto f = checkHeaderNumbers(h, headerOnly))
        return f;
    if (auto f = policy->checkHeaderFields(ctx, doc))
        return f;
    if (rules.checksDepartmentAndHandler) {
        if (m_settings.deptRequired && h.bmbm.trimmed().isEmpty())
            return failure("部门不能为空。  ", Field::Department);
        if (m_settings.handlerRequired && h.jsr.trimmed().isEmpty())
            return failure("经手人不能为空。  ", Field::Handler);
    }
    if (rules.checksPayment) {
        if (h.sfje < 0)
            return failure("付款金额不能小于0。  ", Field::Amount);
        // A desk's header keeps the amount due in sfje once checked, whatever was tendered
        // (nothing, without an account): the save leaves this rule to the check.
        if (asking && h.sfje > 0 && h.xjyhbm.trimmed().isEmpty())
            return failure("付款账户不能为空。  ", rules.accountFailureField);
    }
    if (auto f = checkHeaderTexts(h))
        return f;
    // The save looks the codes up again inside its transaction.
    if (asking) {
        if (auto f = checkHeaderCodes(m_conn, h, *policy))
            return f;
        fillGoodsCache(m_conn, doc);
    }

    double total = 0;
    int withGoodsCount = 0;
    for (int i = 0; i < doc.lines.size(); ++i) {
        DocumentLine &line = doc.lines[i];
        if (line.isBlank())
            continue;
        if (auto f = checkLineTexts(line, i, policy->lineTable()))
            return f;
        if (asking && !line.spbm.isEmpty() && !doc.goods.contains(line.spbm))
            return CheckFailure{unknownGoodsMessage(line.spbm), Field::Lines, i};
        if (auto f = derive(line, i, *policy))
            return f;
        if (rules.itemLines) {
            if (!(line.je > 0))
                return CheckFailure{ItemAmountMessage, Field::Lines, i};
        } else if (line.sl <= 0) {
            return failure("数量不能小于等于0。  ", Field::Lines, i);
        }
        if (rules.priceRule == PriceRule::NotNegative && line.dj < 0)
            return failure("单价不能小于0。  ", Field::Lines, i);
        if (rules.priceRule == PriceRule::Positive && line.dj <= 0)
            return failure("单价不能小于等于0。  ", Field::Lines, i);
        if (rules.priceRule == PriceRule::NotNegativeNamingLine && line.dj < 0)
            return CheckFailure{negativePriceMessage(i + 1, line.spbm), Field::Lines, i};
        if (asking) {
            if (auto f = checkItemCode(m_conn, line, i, *policy))
                return f;
            if (auto f = policy->checkLine(ctx, doc, i))
                return f;
        }
        ++withGoodsCount;
        total += policy->lineTotal(line);
    }
    if (withGoodsCount == 0 && rules.requiresLines)
        return failure("没有录入入库商品。  ", Field::Lines);
    // The policy numbers the lines with goods only; blank lines keep no number.
    QVector<DocumentLine> numbered = withGoods(doc.lines);
    policy->numberLines(numbered);
    for (int i = 0, k = 0; i < doc.lines.size(); ++i) {
        if (!doc.lines.at(i).isBlank())
            doc.lines[i].hh = numbered.at(k++).hh;
    }

    // A header-only document keeps the amount entered in its header.
    if (!headerOnly) {
        if (!core::fitsAmount(total))
            return CheckFailure{rangeMessage(QStringLiteral("合计金额")), Field::Lines, -1};
        h.je = core::roundAmount(total);
    }
    if (rules.setsOutstanding && !core::fitsAmount(h.je - h.sfje))
        return CheckFailure{rangeMessage(QStringLiteral("合计金额")), Field::Lines, -1};
    // Nothing stays open but what the type keeps open.
    h.ye = rules.setsOutstanding ? core::roundAmount(h.je - h.sfje) : 0.0;
    policy->completeHeader(h);
    if (auto f = checkTotals(h))
        return f;
    if (!asking)
        return std::nullopt;
    return policy->checkDocument(ctx, doc);
}

std::optional<CheckFailure> DocumentService::derive(DocumentLine &line, int index,
                                                    const DocumentPolicy &policy)
{
    if (auto f = checkLineNumbers(line, index, NumberScope::Entered))
        return f;
    try {
        policy.deriveLine(line, m_settings);
    } catch (const core::InvalidNumber &) {
        return CheckFailure{rangeMessage(QStringLiteral("金额")), Field::Lines, index};
    }
    return checkLineNumbers(line, index, NumberScope::All);
}

SaveResult DocumentService::save(Document &doc)
{
    const DocumentPolicy *policy = policyFor(doc.header.djlx);
    if (!policy)
        return failed(NoPolicyMessage);
    return save(doc, *policy);
}

std::optional<SaveResult> DocumentService::settle(Document &doc)
{
    if (!doc.unsettled)
        return std::nullopt;
    // An earlier save of this document may have been committed: its mark says.
    QString note;
    switch (m_conn.markOutcome(doc.unsettled->mark, &note)) {
    case db::CommitOutcome::Committed: {
        const std::shared_ptr<const UnsettledSave> cut = doc.unsettled;
        doc.unsettled.reset();
        if (sameEntries(doc, *cut)) {
            Document saved;
            saved.header = cut->header;
            saved.lines = cut->lines;
            return takeSaved(doc, saved);
        }
        // Changed since that save: what is stored is the earlier version, under the id and
        // number its mark names. The document becomes that version again, as it was
        // posted: the changes were not saved, and saving them is another document.
        Document saved;
        saved.header = cut->header;
        saved.lines = cut->lines;
        const qsizetype blank = note.indexOf(QLatin1Char(' '));
        if (blank > 0 && note.left(blank).toLongLong() > 0) {
            saved.header.id = note.left(blank).toLongLong();
            saved.header.djbh = note.mid(blank + 1);
        }
        SaveResult r = takeSaved(doc, saved);
        r.earlier = true;
        r.message = EarlierSaveKeptMessage.arg(r.djbh);
        return r;
    }
    case db::CommitOutcome::RolledBack:
        doc.unsettled.reset();
        return std::nullopt;
    case db::CommitOutcome::Unknown:
        break;
    }
    return failed(UnsettledSaveMessage);
}

SaveResult DocumentService::save(Document &doc, const DocumentPolicy &typePolicy)
{
    const DocumentPolicy *policy = &typePolicy;
    if (std::optional<SaveResult> settled = settle(doc))
        return *settled;
    // The save trusts no caller: the rules that need no question are applied again and
    // every derived value is computed anew, on a copy, so that a refusal leaves the
    // document as it was.
    Document entered = doc;
    if (const std::optional<CheckFailure> f = checkDocument(entered, *policy, false))
        return refused(f->message, f->line);
    try {
        requireStorableNumbers(entered);
    } catch (const BadValueError &) {
        return failed(BadNumberMessage);
    }

    PolicyContext ctx{m_conn, m_settings};
    const QString lineTable = policy->lineTable();
    Document work;
    SaveResult result;
    // Re-runnable: every attempt starts again from the document as entered.
    const auto body = [&]() -> bool {
        work = entered;
        work.lines = withGoods(entered.lines);
        DocumentHeader &h = work.header;
        // The masters' lookups and the day's count below go with the round trip that takes
        // the id lock, read after it, instead of taking a round trip each.
        std::vector<db::PipelinedStatement> ahead = codeLookups(m_conn, h, *policy, work.lines);
        if (h.rq.isValid())
            ahead.push_back(core::billCountRead(h.djlx, h.rq));
        m_conn.readAhead(std::move(ahead));
        h.id = core::NextBillId(m_conn);
        // The masters as they are now, behind the id lock: a code deleted by another
        // workstation since the check is refused too.
        if (std::optional<CheckFailure> f = checkHeaderCodes(m_conn, h, *policy)) {
            result = refused(f->message);
            return false;
        }
        if (std::optional<CheckFailure> f = checkGoodsCodes(m_conn, work.lines)) {
            result = refused(f->message, indexWithBlanks(entered.lines, f->line));
            return false;
        }
        if (std::optional<CheckFailure> f = checkItemCodes(m_conn, work.lines, *policy)) {
            result = refused(f->message, indexWithBlanks(entered.lines, f->line));
            return false;
        }
        h.djbh = core::NewBillNo(m_conn, h.djlx, h.rq);
        policy->numberLines(work.lines);
        if (const std::optional<int> bad =
                policy->postLines(ctx, h, work.lines, Direction::Save)) {
            result = refused(policy->refusalMessage(work.lines.at(*bad)),
                             indexWithBlanks(entered.lines, *bad));
            return false;
        }
        policy->postHeader(ctx, h, Direction::Save);
        if (const std::optional<QString> refusal =
                policy->postOtherLines(ctx, h, entered.lines, Direction::Save)) {
            result = refused(*refusal);
            return false;
        }
        insertHeader(m_conn, h);
        insertLines(m_conn, lineTable, h.id, work.lines);
        db::addDocumentToSummary(m_conn, lineTable, h.id, h.rq, +1);
        // The mark of the save says what it saved, should its COMMIT's answer be lost.
        m_conn.setSaveNote(QStringLiteral("%1 %2").arg(h.id).arg(h.djbh));
        return true;
    };
    db::SaveMark unsettled;
    if (const std::optional<SaveResult> ended = runSaving(m_conn, body, result, &unsettled)) {
        if (unsettled.isValid())
            doc.unsettled = std::make_shared<const UnsettledSave>(UnsettledSave{
                unsettled, work.header, work.lines, doc.header, doc.lines});
        return *ended;
    }
    return takeSaved(doc, work);
}

std::optional<qint64> DocumentService::previousId(int djlx, qint64 id)
{
    return neighbourId(m_conn, "prindx", djlx, id, false);
}

std::optional<qint64> DocumentService::nextId(int djlx, qint64 id)
{
    return neighbourId(m_conn, "prindx", djlx, id, true);
}

} // namespace documents
