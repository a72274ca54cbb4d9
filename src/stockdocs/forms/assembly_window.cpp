/*
 * Edits an assembly/dismantling document in two grids. The frame's own grid and document hold the
 * lines taken out; a second model and view pair over the private document m_in holds the lines put
 * in. The two are joined only at the edges. draftDocument tags every line with its
 * AssemblyDirection and appends the in lines after the out lines. documentReplaced splits a loaded
 * document back apart with isAssemblyInLine. Combined line numbers therefore count the out lines
 * first, which is how focusLine maps them. Lower-grid goods entry runs through inGoodsEntered,
 * pickInGoods and findInGoods.
 */
#include "stockdocs/forms/assembly_window.h"

#include "core/formats.h"
#include "core/master_lookup.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "documents/document_store.h"
#include "documents/forms/line_grid_model.h"
#include "documents/forms/line_grid_view.h"
#include "documents/goods_entry.h"
#include "documents/line_arithmetic.h"
#include "masterdata/forms/form_support.h"
#include "stockdocs/stock_policies.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace stockdocs::forms {

using documents::Document;
using documents::DocumentLine;
using documents::forms::FrameConfig;
using documents::forms::HeaderSlot;
using documents::forms::LineGridModel;
using documents::forms::LineGridView;

namespace {

// Key under which the frame creates the 引入清单 button and under which button() finds it again.
const QString PullButton = QStringLiteral("bom");

} // namespace

Tzzcx::Tzzcx(db::Connection &conn, QWidget *parent)
    : StockDocumentFrame(conn, parent)
    , m_inModel(new LineGridModel(m_in, this))
    , m_inView(new LineGridView(this))
{
    // Document type 16, with both warehouses, department and handler in the header.
    FrameConfig c = stockConfig(16, QStringLiteral("____组装拆卸单____"), QStringLiteral("zzcx"));
    c.layout = 16;
    c.header = {{HeaderSlot::Warehouse, QStringLiteral("出货仓库")},
                {HeaderSlot::SecondWarehouse, QStringLiteral("入货仓库")},
                {HeaderSlot::Department, QStringLiteral("部门")},
                {HeaderSlot::Handler, QStringLiteral("经手人")}};
    c.columns = stockColumns(false, false, false);
    // In the upper grid the dj column shows the cost price that takeCost fills in.
    for (documents::forms::LineColumn &col : c.columns) {
        if (col.field == QLatin1String("dj"))
            col.caption = QStringLiteral("成本价");
    }
    c.buttons = {{PullButton, QStringLiteral("引入清单")}};
    buildStock(c);

    // The lower grid: the same columns, cost, batch and date typed.
    QVector<documents::forms::LineColumn> inColumns = c.columns;
    // The lower grid copies the upper columns but makes cost, batch and production date editable,
    // because in lines are costed by hand.
    for (documents::forms::LineColumn &col : inColumns) {
        if (col.field == QLatin1String("dj") || col.field == QLatin1String("ph")
            || col.field == QLatin1String("scrq"))
            col.editable = true;
    }
    m_inModel->setColumns(inColumns);
    installStockCellRules(m_inModel);
    m_inView->setLineModel(m_inModel);
    for (int i = 0; i < inColumns.size(); ++i)
        m_inView->setColumnWidth(i, inColumns[i].width);

    // At is the upper grid's position: its label goes above it, the grid shifts to at + 1, and the
    // lower label and grid follow at at + 2 and at + 3, the grid with stretch 1.
    auto *box = static_cast<QVBoxLayout *>(layout());
    const int at = box->indexOf(grid()->container());
    box->insertWidget(at, new QLabel(QStringLiteral("出库商品"), this));
    box->insertWidget(at + 2, new QLabel(QStringLiteral("入库商品"), this));
    box->insertWidget(at + 3, m_inView->container(), 1);
    resize(1000, 720);
    // Tab goes from the out grid to the in grid and Shift+Tab back; Enter moves within one.
    grid()->setTabKeyNavigation(false);
    m_inView->setTabKeyNavigation(false);
    setTabOrder(grid(), m_inView);

    connect(m_inView, &LineGridView::goodsCodeEntered, this, &Tzzcx::inGoodsEntered);
    connect(m_inView, &LineGridView::goodsPickRequested, this, [this](int row) {
        // value(row) yields an empty line for a row outside m_in, and pickInGoods then returns at
        // its own bounds check.
        pickInGoods(row, m_in.lines.value(row).spbm);
    });
    connect(m_inView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        // Double-clicking a goods code cell opens the picker only in mode 1.
        if (mode() == 1 && i.isValid()
            && m_inModel->column(i.column()).field == QLatin1String("spbm"))
            pickInGoods(i.row(), m_in.lines.value(i.row()).spbm);
    });
    connect(button(PullButton), &QPushButton::clicked, this, &Tzzcx::pullList);
    // 配置 shows or hides a column in both grids alike (after the frame applied it above).
    connect(button(QStringLiteral("config")), &QPushButton::clicked, this,
            &Tzzcx::matchInColumns);
}

void Tzzcx::matchInColumns()
{
    // Matches columns by index, which holds because the lower grid's columns are a copy of the
    // upper grid's.
    for (int c = 0; c < m_inModel->columnCount(); ++c)
        m_inView->setColumnHidden(c, grid()->isColumnHidden(c));
}

// Mode 1 is the editing mode: only then can the lower grid be edited and a list be pulled in.
void Tzzcx::modeApplied()
{
    matchInColumns();
    m_inModel->setEditable(mode() == 1);
    button(PullButton)->setEnabled(mode() == 1);
}

void Tzzcx::takeCost(int row)
{
    // Out lines get their cost from the goods' costing method, and the amounts are then
    // recomputed.
    DocumentLine &line = document().lines[row];
    costByMethod(line, false);
    documents::recalcStockLine(line);
    lineModel()->lineChanged(row);
}

Document Tzzcx::draftDocument() const
{
    // Example: 3 out lines and 2 in lines give a draft of 5 lines, out first; the in lines' goods
    // info is added to the draft's cache.
    Document draft = DocumentFrame::draftDocument();
    for (DocumentLine &l : draft.lines)
        l.extra.insert(AssemblyDirection, AssemblyOut);
    // Taken by value so that tagging the copy leaves m_in unmarked.
    for (DocumentLine l : m_in.lines) {
        l.extra.insert(AssemblyDirection, AssemblyIn);
        draft.lines << l;
        if (const documents::GoodsInfo *g = m_in.goods.find(l.spbm))
            draft.goods.insert(*g);
    }
    return draft;
}

void Tzzcx::documentReplaced()
{
    // The in lines move into m_in and only the out lines stay in the frame's document; m_in takes
    // the whole goods cache, and the lower grid is padded to 16 rows.
    Document &doc = document();
    QVector<DocumentLine> out;
    m_in.lines.clear();
    for (const DocumentLine &l : std::as_const(doc.lines))
        (isAssemblyInLine(l) ? m_in.lines : out) << l;
    doc.lines = out;
    m_in.goods = doc.goods;
    m_inModel->reload();
    m_inModel->padBlankLines(16);
    m_inModel->setEditable(mode() == 1);
    if (m_inModel->rowCount() > 0)
        m_inView->setCurrentIndex(m_inModel->index(0, m_inView->firstColumn()));
}

bool Tzzcx::focusLine(int line)
{
    const int outCount = document().lines.size();
    if (line < outCount)
        return false;
    m_inView->setFocus();
    m_inView->setCurrentIndex(m_inModel->index(line - outCount, m_inView->firstColumn()));
    return true;
}

bool Tzzcx::findInGoods(int row, const QString &text, const QStringList &kinds)
{
    // Kinds are tried in order, and the first match sets the code, refreshes m_in's goods cache
    // and recomputes the amounts without costing.
    for (const QString &by : kinds) {
        const std::optional<core::GoodsRecord> g = core::LookupGoods(connection(), text, by);
        if (!g)
            continue;
        DocumentLine &line = m_in.lines[row];
        line.spbm = g->GoodsCode;
        documents::fillGoodsCache(connection(), m_in);
        // An in line is costed by hand: its cost stays as typed.
        documents::recalcStockLine(line);
        m_inModel->lineChanged(row);
        return true;
    }
    return false;
}

void Tzzcx::inGoodsEntered(int row, const QString &text)
{
    // Ignored outside editing and for rows the lower document does not hold.
    if (mode() != 1 || row < 0 || row >= m_in.lines.size())
        return;
    const QString typed = text.trimmed();
    // A typed text is tried as barcode, then code, then name; on a match the cursor moves on, to a
    // target that depends on whether the shared goods are costed by batch.
    if (!typed.isEmpty()
        && findInGoods(row, typed, {QStringLiteral("tm"), QStringLiteral("bm"),
                                    QStringLiteral("mc")})) {
        m_inView->goToEntryAfterGoods(row, documents::isCostedByBatch(core::shared().Goods));
        return;
    }
    // With no match, the picker opens on the typed text, or on the line's current code if nothing
    // was typed.
    pickInGoods(row, typed.isEmpty() ? m_in.lines[row].spbm : typed);
}

void Tzzcx::pickInGoods(int row, const QString &text)
{
    if (mode() != 1 || row < 0 || row >= m_in.lines.size())
        return;
    // Reads the header first so the picker gets the receiving warehouse as it is currently
    // entered.
    readHeader();
    const QString to = document().header.extra.value(SecondWarehouse).toString();
    const QStringList codeFirst{QStringLiteral("bm"), QStringLiteral("tm"), QStringLiteral("mc")};
    // If the picker is accepted, its Result1 is resolved code first; if it is cancelled, the text
    // is tried the same way, and when nothing matches the line is cleared.
    if (dialogs().goodsPicker(to, text)) {
        findInGoods(row, core::shared().Result1, codeFirst);
        m_inView->goToEntryAfterGoods(row, documents::isCostedByBatch(core::shared().Goods));
    } else if (!findInGoods(row, text, codeFirst)) {
        documents::clearLine(m_in.lines[row], settings().priceFormat);
        m_inModel->lineChanged(row);
    }
    m_inView->setFocus();
}

void Tzzcx::pullList()
{
    // pullBom returns both directions together; the out lines go to the upper grid, the in lines
    // replace the lower grid and are resolved by code to fill the goods cache and amounts, and
    // then blanks are padded to 10.
    const QVector<DocumentLine> lines = pullBom(true);
    if (lines.isEmpty())
        return;
    QVector<DocumentLine> out;
    QVector<DocumentLine> in;
    for (const DocumentLine &l : lines)
        (isAssemblyInLine(l) ? in : out) << l;
    showPulledLines(out);
    m_in.lines = in;
    m_inModel->reload();
    for (int i = 0; i < in.size(); ++i)
        findInGoods(i, in.at(i).spbm, {QStringLiteral("bm")});
    m_inModel->padBlankLines(10);
}

// The print lists the lines taken out, then those put in, numbered on through both and
// each marked with its direction.
void Tzzcx::preparePrint(Document &printed, LineGridModel &lines) const
{
    // Adds the direction and line-number columns, each 40 wide and not editable, only when the
    // print grid lacks them.
    printed.lines = assemblyPrintLines(printed.lines);
    QVector<documents::forms::LineColumn> columns = lines.columns();
    for (const auto &[field, caption] :
         {std::pair{AssemblyDirection, QStringLiteral("入库出库标志")},
          std::pair{QStringLiteral("hh"), QStringLiteral("行号")}}) {
        if (lines.columnOf(field) < 0)
            columns.append({field, caption, false, {}, {}, 40});
    }
    lines.setColumns(columns);
    lines.reload();
}

QList<QPair<QString, QString>> Tzzcx::printVariables()
{
    // Each warehouse is printed with its header text, and the date is printed in short format.
    const documents::DocumentHeader &h = document().header;
    return {{QStringLiteral("出货仓库"), headerText(HeaderSlot::Warehouse)},
            {QStringLiteral("入货仓库"), headerText(HeaderSlot::SecondWarehouse)},
            {QStringLiteral("制单日期"), core::formatShortDate(h.rq)},
            {QStringLiteral("单据编号"), h.djbh},
            {QStringLiteral("摘要"), h.zy}};
}

} // namespace stockdocs::forms

// Registers the window under its class name, and it is opened modally.
JXC_REGISTER_WINDOW(Tzzcx, masterdata::forms::showModal<stockdocs::forms::Tzzcx>)
