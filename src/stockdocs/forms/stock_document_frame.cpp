/*
 * Gives the stock document windows the behaviour they share on top of DocumentFrame: builders for
 * their columns and configuration, the cell rules of quantity and cost, and the batch and
 * bill-of-materials pickers. The constructor registers the stock policies and installs the real
 * pickers, and setStockDialogs may swap either of them. The pickers answer through core::shared():
 * costByMethod and pullBom set Param and Result fields before and after each call, so those fields
 * carry data between the dialogs and this code.
 */
#include "stockdocs/forms/stock_document_frame.h"

#include "core/formats.h"
#include "core/message_boxes.h"
#include "core/numeric.h"
#include "core/shared_state.h"
#include "documents/document_store.h"
#include "documents/forms/batch_picker_window.h"
#include "documents/forms/document_formats.h"
#include "documents/line_arithmetic.h"
#include "stockdocs/bom_pull_in.h"
#include "stockdocs/forms/bom_list_window.h"
#include "stockdocs/stock_line_rules.h"
#include "stockdocs/stock_policies.h"

#include <QLineEdit>

namespace stockdocs::forms {

using documents::DocumentLine;
using documents::forms::FrameConfig;
using documents::forms::LineColumn;

namespace {

// Quantity and cost cells of a stock line: stored to six decimals, the amount follows; a
// line without goods keeps 0. A number beyond what the column holds is refused like a text
// that is no number.
bool setStockCell(DocumentLine &line, const QString &text, double DocumentLine::*field)
{
    // A text that is no number, or a number too large for the column, returns false and leaves the
    // line as it was. On a line without goods the field is forced to 0; otherwise the value is
    // rounded to six decimals and the amount is recalculated from it.
    const std::optional<double> v = documents::readCellNumber(text);
    if (!v || !core::fitsQuantity(*v))
        return false;
    line.*field = line.isBlank() ? 0.0 : core::roundQuantity(*v);
    documents::recalcStockLine(line);
    return true;
}

// The third argument is part of the model's cell-rule signature and is not used here.
bool quantityCell(DocumentLine &line, const QString &text, const QString &)
{
    return setStockCell(line, text, &DocumentLine::sl);
}

bool costCell(DocumentLine &line, const QString &text, const QString &)
{
    return setStockCell(line, text, &DocumentLine::dj);
}

} // namespace

StockDocumentFrame::StockDocumentFrame(db::Connection &conn, QWidget *parent)
    : DocumentFrame(conn, parent)
{
    // Registered before this frame can load or save a stock document.
    registerStockPolicies();
    // The real pickers run modally and report a choice through the shared DialogResult: the batch
    // picker at 1 or more, the list picker above 0.
    m_stock.batchPicker = [this] {
        documents::forms::Txzpc picker(connection(), this);
        picker.exec();
        return core::shared().DialogResult >= 1;
    };
    m_stock.bomPicker = [this] {
        Tbom list(connection(), this);
        list.exec();
        return core::shared().DialogResult > 0;
    };
}

void StockDocumentFrame::setStockDialogs(const StockDialogs &dialogs)
{
    // An empty function leaves the current picker in place, so a test may replace just one of
    // them.
    if (dialogs.batchPicker)
        m_stock.batchPicker = dialogs.batchPicker;
    if (dialogs.bomPicker)
        m_stock.bomPicker = dialogs.bomPicker;
}

int StockDocumentFrame::openedType(std::initializer_list<int> types)
{
    bool ok = false;
    // An unreadable Param1, or one not in `types`, gives the first type. For {14, 15}, "15" gives
    // 15, while "abc" or "9" gives 14. `types` must not be empty, since its first element is read.
    const int t = core::shared().Param1.toInt(&ok);
    for (const int type : types) {
        if (ok && type == t)
            return t;
    }
    return *types.begin();
}

QVector<LineColumn> StockDocumentFrame::stockColumns(bool priceEditable, bool batchEditable,
                                                     bool withRecordedCost)
{
    const QString quantity = documents::forms::quantityFormat();
    const QString cost = documents::forms::unitCostFormat();
    const QString amount = documents::forms::amountFormat();
    // The code, quantity and remark columns are always editable and the goods' names never are;
    // batch number and date follow batchEditable. The amount column is read-only in every case.
    QVector<LineColumn> c{
        {QStringLiteral("spbm"), QStringLiteral("商品编码"), true, {}, {}, 100},
        {QStringLiteral("spmc"), QStringLiteral("商品名称"), false, {}, {}, 140},
        {QStringLiteral("spgg"), QStringLiteral("规格"), false, {}, {}, 70},
        {QStringLiteral("spxh"), QStringLiteral("型号"), false, {}, {}, 70},
        {QStringLiteral("spcd"), QStringLiteral("产地"), false, {}, {}, 70},
        {QStringLiteral("jbdw"), QStringLiteral("单位"), false, {}, {}, 50},
        {QStringLiteral("ph"), QStringLiteral("批号"), batchEditable, {}, {}, 80},
        {QStringLiteral("scrq"), QStringLiteral("生产日期"), batchEditable, {}, {}, 85},
        {QStringLiteral("sl"), QStringLiteral("数量"), true, quantity, quantity, 80},
    };
    // withRecordedCost puts a read-only recorded cost before dj, and dj is then captioned 现成本价.
    if (withRecordedCost) {
        c << LineColumn{QStringLiteral("cbjj"), QStringLiteral("成本价"), false, cost, {}, 80}
          << LineColumn{QStringLiteral("dj"), QStringLiteral("现成本价"), priceEditable, cost, {},
                        80};
    } else {
        c << LineColumn{QStringLiteral("dj"), QStringLiteral("单价"), priceEditable, cost, {}, 80};
    }
    c << LineColumn{QStringLiteral("je"), QStringLiteral("金额"), false, amount, amount, 90}
      << LineColumn{QStringLiteral("bz"), QStringLiteral("备注"), true, {}, {}, 120};
    return c;
}

FrameConfig StockDocumentFrame::stockConfig(int djlx, const QString &title,
                                            const QString &reportKey)
{
    FrameConfig c;
    c.djlx = djlx;
    c.title = title;
    c.reportKey = reportKey;
    c.exitQuestion = QStringLiteral("单据是否保存。   ");
    // Leaving asks whether to save, but saving itself asks nothing.
    c.saveQuestion = false;
    return c;
}

void StockDocumentFrame::installStockCellRules(documents::forms::LineGridModel *model)
{
    // Only quantity and cost get stock rules; other editable cells keep the model's own handling.
    model->setCellRule(QStringLiteral("sl"), &quantityCell);
    model->setCellRule(QStringLiteral("dj"), &costCell);
}

void StockDocumentFrame::buildStock(const FrameConfig &config)
{
    build(config);
    // The rules go on the frame's line model once build has run.
    installStockCellRules(lineModel());
}

void StockDocumentFrame::newHeaderDefaults(documents::DocumentHeader &header)
{
    // No warehouse is preset: the operator chooses where goods leave or enter.
    header.ckbm.clear();
    // A new document also starts with no account and no second warehouse.
    header.xjyhbm.clear();
    header.extra.remove(SecondWarehouse);
}

QVector<DocumentLine> StockDocumentFrame::pullBom(bool withInLines)
{
    core::SharedState &s = core::shared();
    // Reset first, so a cancelled or skipped picker cannot leave a stale list id behind. Nothing
    // is pulled unless the frame is in mode 1.
    s.DialogResult = 0;
    if (mode() != 1 || !m_stock.bomPicker())
        return {};
    // The chosen list's id is read from DialogResult and the set count from ResultInt; a refusal
    // is shown and yields no lines.
    const PullIn pull = pullInBom(connection(), s.DialogResult, s.ResultInt);
    if (!pull.refusal.isEmpty()) {
        core::ShowInfo(pull.refusal);
        return {};
    }
    return pulledDocumentLines(pull, withInLines,
                               [this](DocumentLine &line, const core::GoodsRecord &goods) {
                                   // costByMethod reads the goods from the shared record, so each
                                   // out line's goods are put there before it is costed.
                                   core::shared().Goods = goods;
                                   costByMethod(line, false);
                               });
}

void StockDocumentFrame::costByMethod(DocumentLine &line, bool recordedCost)
{
    core::SharedState &s = core::shared();
    const core::GoodsRecord goods = s.Goods;
    std::optional<documents::BatchChoice> choice;
    if (needsBatchChoice(goods)) {
        // The header is read first, so the warehouse passed to the picker is the one in the box
        // now.
        readHeader();
        s.Param1 = document().header.ckbm;
        s.Param2 = goods.GoodsCode;
        s.Param3 = QStringLiteral("lrdj");
        s.DialogResult = 0;
        // On a choice, the batch's cost, number, date text and date come back through the shared
        // Result fields. On cancel, choice stays empty and the cost is set without a batch.
        if (m_stock.batchPicker()) {
            documents::BatchChoice c;
            c.jj = s.ResultFloat;
            c.ph = s.Result1;
            c.scrqText = s.Result2;
            c.scrq = s.ResultDate;
            choice = c;
        }
    }
    applyCostByMethod(line, goods, choice,
                      recordedCost ? CostColumn::RecordedCost : CostColumn::Price);
}

void StockDocumentFrame::showPulledLines(const QVector<DocumentLine> &lines)
{
    // The goods cache is filled after the lines are set, so the reloaded grid can show their
    // names.
    setLines(lines);
    documents::fillGoodsCache(connection(), document());
    lineModel()->reload();
}

QString StockDocumentFrame::headerText(documents::forms::HeaderSlot slot) const
{
    const documents::forms::HeaderCodeEdit *edit = headerEdit(slot);
    // A slot with no edit on this window gives an empty text.
    return edit ? edit->text() : QString();
}

} // namespace stockdocs::forms
