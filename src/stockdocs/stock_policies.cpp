/*
 * Defines the document-layer policies of stock documents 9 to 16, and registers them with the
 * document layer together with the loan, consignment, cash-transfer and item policies. Each policy
 * derives from StockPolicyBase, which fixes the type code, the non-negative price rule, the
 * amount-based line total and the line recalculation. The subclasses add their header and line
 * checks and a postLine that hands each line to core::StockOut or core::StockIn on the context's
 * connection. Transfers and assemblies keep the second warehouse in the header's extra columns,
 * and assembly lines carry their direction in the line's extra columns.
 */
#include "stockdocs/stock_policies.h"

#include "documents/document_inputs.h"
#include "documents/line_arithmetic.h"
#include "core/balance_postings.h"
#include "core/document_types.h"
#include "stockdocs/consignment_policies.h"
#include "stockdocs/item_policies.h"
#include "stockdocs/loan_policies.h"
#include "stockdocs/money_policies.h"

#include <algorithm>

namespace stockdocs {

namespace {

using documents::CheckFailure;
using documents::CheckRules;
using documents::Direction;
using documents::Document;
using documents::DocumentHeader;
using documents::DocumentLine;
using documents::DocumentSettings;
using documents::Field;
using documents::PolicyContext;
using documents::PriceRule;

// The code is trimmed, so a second warehouse of only blanks counts as none in the checks below.
QString secondWarehouse(const DocumentHeader &h)
{
    return h.extra.value(SecondWarehouse).toString().trimmed();
}

// What every stock document shares: the warehouse check, prices not below 0, the line
// amount as the total, no outstanding amount.
class StockPolicyBase : public documents::DocumentPolicy
{
public:
    explicit StockPolicyBase(int djlx) : m_djlx(djlx) {}

    int djlx() const override { return m_djlx; }
    // Only the price rule is set; every other field keeps its CheckRules default, and
    // AssemblyPolicy builds on this result.
    CheckRules checkRules() const override
    {
        CheckRules r;
        r.priceRule = PriceRule::NotNegative;
        return r;
    }
    double lineTotal(const DocumentLine &line) const override { return line.je; }
    void deriveLine(DocumentLine &line, const DocumentSettings &) const override
    {
        documents::recalcStockLine(line);
    }

protected:
    int m_djlx;
};

// Types 9 to 13: one warehouse, each line in or out at its unit cost `dj`.
class InternalStockPolicy : public StockPolicyBase
{
public:
    using StockPolicyBase::StockPolicyBase;

    // A reversal line carries the negated quantity: the same routine undoes the save.
    bool postLine(PolicyContext &ctx, const DocumentHeader &h, const DocumentLine &line,
                  Direction) const override
    {
        // The type alone picks the direction: requisitions and losses leave ckbm, the other
        // internal types enter it, in both cases with the line's dj, batch number and production
        // date.
        if (isOutgoingStockDocument(m_djlx))
            return core::StockOut(ctx.conn, line.spbm, h.ckbm, line.ph, line.scrq, line.dj,
                                  line.sl);
        return core::StockIn(ctx.conn, line.spbm, h.ckbm, line.ph, line.scrq, line.dj, line.sl);
    }
};

// Types 14 and 15: out of `ckbm` at the recorded cost `cbjj`, into `ckbm2` at `dj`.
class TransferPolicy : public StockPolicyBase
{
public:
    using StockPolicyBase::StockPolicyBase;

    bool requiresField(Field field, const DocumentSettings &settings) const override
    {
        // Only a transfer demands the second warehouse on entry; a cost adjustment fills it itself
        // in completeHeader.
        return (field == Field::SecondWarehouse
                && m_djlx == core::djlx(core::DocumentType::StockTransfer))
            || StockPolicyBase::requiresField(field, settings);
    }

    std::optional<CheckFailure> checkHeaderFields(PolicyContext &,
                                                  const Document &doc) const override
    {
        // A cost adjustment has nothing to check here, since its second warehouse is always its
        // first.
        if (m_djlx != core::djlx(core::DocumentType::StockTransfer))
            return std::nullopt;
        const QString to = secondWarehouse(doc.header);
        // An empty target gets the same message as a missing first warehouse, but the failure
        // points at the second warehouse field.
        if (to.isEmpty())
            return CheckFailure{checkRules().warehouseMessage, Field::SecondWarehouse, -1};
        // Codes are compared as the masters compare them: "ck001 " is CK001.
        if (documents::sameCode(doc.header.ckbm, to))
            return CheckFailure{SameWarehouseMessage, Field::Warehouse, -1};
        return std::nullopt;
    }

    // A cost adjustment revalues inside its one warehouse.
    void completeHeader(DocumentHeader &h) const override
    {
        if (m_djlx == core::djlx(core::DocumentType::CostAdjustment))
            h.extra.insert(SecondWarehouse, h.ckbm);
    }

    bool postLine(PolicyContext &ctx, const DocumentHeader &h, const DocumentLine &line,
                  Direction) const override
    {
        // For a cost adjustment the in warehouse is taken straight from ckbm rather than from the
        // stored ckbm2, so its posting does not depend on that column.
        const QString to = m_djlx == core::djlx(core::DocumentType::CostAdjustment)
                               ? h.ckbm
                               : secondWarehouse(h);
        // The line goes out at the old cost cbjj and then in at dj. The && skips StockIn when
        // StockOut returns false, so the in half is not booked after a failed out half.
        return core::StockOut(ctx.conn, line.spbm, h.ckbm, line.ph, line.scrq, line.cbjj,
                              line.sl)
            && core::StockIn(ctx.conn, line.spbm, to, line.ph, line.scrq, line.dj, line.sl);
    }

    DocumentHeader reversalHeader(const DocumentHeader &saved,
                                  const DocumentSettings &settings) const override
    {
        // ckbm2 is copied from the saved header, so the reversal posts back through the same
        // second warehouse.
        DocumentHeader r = DocumentPolicy::reversalHeader(saved, settings);
        r.extra.insert(SecondWarehouse, saved.extra.value(SecondWarehouse));
        return r;
    }
};

// Type 16: components out of `ckbm`, products into `ckbm2`, both at `dj`. The window keeps
// the out lines before the in lines; each direction is numbered 1..n.
class AssemblyPolicy : public StockPolicyBase
{
public:
    AssemblyPolicy() : StockPolicyBase(core::djlx(core::DocumentType::AssemblyDisassembly)) {}

    CheckRules checkRules() const override
    {
        CheckRules r = StockPolicyBase::checkRules();
        r.requiresLines = false;  // the two directions are checked apart
        return r;
    }

    bool requiresField(Field field, const DocumentSettings &settings) const override
    {
        // Required unconditionally, even though it may equal ckbm.
        return field == Field::SecondWarehouse || StockPolicyBase::requiresField(field, settings);
    }

    std::optional<CheckFailure> checkHeaderFields(PolicyContext &,
                                                  const Document &doc) const override
    {
        // The two warehouses may be the same.
        if (secondWarehouse(doc.header).isEmpty())
            return CheckFailure{checkRules().warehouseMessage, Field::SecondWarehouse, -1};
        return std::nullopt;
    }

    // The first in line reached without an out line before it: no components.
    std::optional<CheckFailure> checkLine(PolicyContext &, const Document &doc,
                                          int index) const override
    {
        // An in line is refused when every non-blank line before it is also an in line. Blank
        // lines are skipped, so a blank out line ahead of it does not count, and the failure
        // carries no line index.
        if (!isAssemblyInLine(doc.lines.at(index)))
            return std::nullopt;
        for (int i = 0; i < index; ++i) {
            const DocumentLine &l = doc.lines.at(i);
            if (!l.isBlank() && !isAssemblyInLine(l))
                return std::nullopt;
        }
        return CheckFailure{NoOutLinesMessage, Field::Lines, -1};
    }

    std::optional<CheckFailure> checkDocument(PolicyContext &, const Document &doc) const override
    {
        bool out = false;
        bool in = false;
        // The refusal points at the first line of the missing direction (a blank one the
        // window offers there), or at none.
        int firstOut = -1;
        int firstIn = -1;
        for (int i = 0; i < doc.lines.size(); ++i) {
            const DocumentLine &l = doc.lines.at(i);
            const bool isIn = isAssemblyInLine(l);
            int &first = isIn ? firstIn : firstOut;
            if (first < 0)
                first = i;
            if (!l.isBlank())
                (isIn ? in : out) = true;
        }
        if (!out)
            return CheckFailure{NoOutLinesMessage, Field::Lines, firstOut};
        if (!in)
            return CheckFailure{NoInLinesMessage, Field::Lines, firstIn};
        return std::nullopt;
    }

    // Each direction is numbered from 1 on its own, and every line's flag is rewritten as "0" or
    // "1", so an unrecognised flag is stored as out. Lines out, in, out, in get hh 1, 1, 2, 2.
    void numberLines(QVector<DocumentLine> &lines) const override
    {
        int out = 0;
        int in = 0;
        for (DocumentLine &l : lines) {
            const bool isIn = isAssemblyInLine(l);
            l.extra.insert(AssemblyDirection, isIn ? AssemblyIn : AssemblyOut);
            l.hh = isIn ? ++in : ++out;
        }
    }

    // The header total is what went into stock.
    double lineTotal(const DocumentLine &line) const override
    {
        return isAssemblyInLine(line) ? line.je : 0.0;
    }

    bool postLine(PolicyContext &ctx, const DocumentHeader &h, const DocumentLine &line,
                  Direction) const override
    {
        if (isAssemblyInLine(line))
            return core::StockIn(ctx.conn, line.spbm, secondWarehouse(h), line.ph, line.scrq,
                                 line.dj, line.sl);
        return core::StockOut(ctx.conn, line.spbm, h.ckbm, line.ph, line.scrq, line.dj, line.sl);
    }

    QString refusalMessage(const DocumentLine &line) const override
    {
        return (isAssemblyInLine(line) ? QStringLiteral("入库商品") : QStringLiteral("出库商品"))
            + DocumentPolicy::refusalMessage(line);
    }

    DocumentHeader reversalHeader(const DocumentHeader &saved,
                                  const DocumentSettings &settings) const override
    {
        DocumentHeader r = DocumentPolicy::reversalHeader(saved, settings);
        r.extra.insert(SecondWarehouse, saved.extra.value(SecondWarehouse));
        return r;
    }
};

} // namespace

// Any other code, including one outside 9 to 13, counts as incoming.
bool isOutgoingStockDocument(int djlx)
{
    return djlx == core::djlx(core::DocumentType::MaterialRequisition)
        || djlx == core::djlx(core::DocumentType::LossWriteOff);
}

bool isAssemblyInLine(const DocumentLine &line)
{
    // Only "1" after trimming means in; a missing, empty or other value means out.
    return line.extra.value(AssemblyDirection).toString().trimmed() == AssemblyIn;
}

QVector<DocumentLine> assemblyPrintLines(const QVector<DocumentLine> &lines)
{
    // There are two passes, out lines and then in lines. Each pass keeps the non-blank copies of
    // its direction, orders them stably by their stored hh, normalises the flag and appends them.
    // The last loop renumbers the copies. Out lines with hh 2 and 1 and an in line with hh 1 print
    // as out(1)=1, out(2)=2, in=3.
    QVector<DocumentLine> printed;
    for (const bool in : {false, true}) {
        QVector<DocumentLine> part;
        for (const DocumentLine &l : lines) {
            if (!l.isBlank() && isAssemblyInLine(l) == in)
                part << l;
        }
        std::stable_sort(part.begin(), part.end(),
                         [](const DocumentLine &a, const DocumentLine &b) { return a.hh < b.hh; });
        for (DocumentLine &l : part)
            l.extra.insert(AssemblyDirection, in ? AssemblyIn : AssemblyOut);
        printed << part;
    }
    for (int i = 0; i < printed.size(); ++i)
        printed[i].hh = i + 1;
    return printed;
}

std::vector<std::shared_ptr<const documents::DocumentPolicy>> stockPolicies()
{
    std::vector<std::shared_ptr<const documents::DocumentPolicy>> policies;
    // Types 9 to 13 each get their own InternalStockPolicy instance; 14 and 15 share
    // TransferPolicy, which branches on the code.
    for (int t = 9; t <= 13; ++t)
        policies.push_back(std::make_shared<InternalStockPolicy>(t));
    policies.push_back(std::make_shared<TransferPolicy>(14));
    policies.push_back(std::make_shared<TransferPolicy>(15));
    policies.push_back(std::make_shared<AssemblyPolicy>());
    return policies;
}

void registerStockPolicies()
{
    // The lambda runs only to initialise the function-local static, which C++ performs once even
    // under concurrent calls, so nothing is registered twice.
    static const bool done = [] {
        for (auto &p : stockPolicies())
            documents::registerPolicy(p);
        for (auto &p : loanPolicies())
            documents::registerPolicy(p);
        for (auto &p : consignmentPolicies())
            documents::registerPolicy(p);
        documents::registerPolicy(cashTransferPolicy());
        for (auto &p : itemPolicies())
            documents::registerPolicy(p);
        return true;
    }();
    (void)done;
}

} // namespace stockdocs
