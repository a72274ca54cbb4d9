/*
 * Builds the two stock query windows: the stock ledger of one goods item or batch (Tkcmxz) and the
 * count sheet of the stock list's goods (Tpczk). Tkcmxz turns the shared parameters into a
 * StockLedgerScope in takeParameters, loads a StockLedger in loadRows and hands its rows to the
 * grid through one accessor per field. recompute then applies the reversed-entry choice to the
 * loaded ledger and has the grid reread its running columns. Tpczk takes its goods and warehouse
 * from the active Tqcsp list, builds the sheet with stocktakingSheet and fills the grid with plain
 * rows.
 */
#include "ledgers/forms/stock_ledger_windows.h"

#include "core/formats.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/opening_stock_list.h"
#include "ui/grid_model.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QHash>
#include <QLineEdit>
#include <QLabel>

namespace ledgers::forms {

namespace {

using Footer = ui::DataGrid::Footer;

// The date column's footer shows 合计, the number column counts the rows, and only the in and out
// quantities are summed; running stock, price and amount have no footer.
QueryConfig stockLedgerConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::Ledger;
    c.title = QStringLiteral("库存商品明细账");
    c.period = PeriodSource::Parameters;
    c.printKey = QStringLiteral("kcmxz");
    c.viewDocument = true;
    c.columns = {{QStringLiteral("rq"), QStringLiteral("日期"), {}, Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("djbh"), QStringLiteral("编号"), {}, Footer::Count},
                 {QStringLiteral("djlx"), QStringLiteral("类别")},
                 {QStringLiteral("zy"), QStringLiteral("摘要")},
                 {QStringLiteral("rksl"), QStringLiteral("入库数量"), core::FormatQuantity,
                  Footer::Sum},
                 {QStringLiteral("cksl"), QStringLiteral("出库数量"), core::FormatQuantity,
                  Footer::Sum},
                 {QStringLiteral("kcsl"), QStringLiteral("库存余量"), core::FormatRound6},
                 {QStringLiteral("cbjj"), QStringLiteral("价格"), core::FormatRound6},
                 {QStringLiteral("je"), QStringLiteral("库存金额"), core::FormatRound2}};
    return c;
}

// The order must match the accessors in stockLedgerRows one for one. The first nine fields are the
// configured columns; id, hh, hcbz and hcd follow them without a column in stockLedgerConfig.
const QStringList &stockLedgerFields()
{
    static const QStringList fields{
        QStringLiteral("rq"),   QStringLiteral("djbh"), QStringLiteral("djlx"),
        QStringLiteral("zy"),   QStringLiteral("rksl"), QStringLiteral("cksl"),
        QStringLiteral("kcsl"), QStringLiteral("cbjj"), QStringLiteral("je"),
        QStringLiteral("id"),   QStringLiteral("hh"),   QStringLiteral("hcbz"),
        QStringLiteral("hcd")};
    return fields;
}
// Positions of kcsl and je in stockLedgerFields, counted from 0 (rq is 0, kcsl 6, je 8);
// reordering the fields means changing these too.
constexpr int QuantityColumn = 6;
constexpr int AmountColumn = 8;

// The ledger's rows as the grid reads them, by stockLedgerFields().
std::unique_ptr<ui::GridRows> stockLedgerRows(const std::vector<StockLedger::Row> &rows)
{
    using R = StockLedger::Row;
    // Each lambda reads one field of a row, in stockLedgerFields order; hcbz and hcd go into the
    // QVariant as int.
    return std::make_unique<ui::GridRowsOf<R>>(
        rows, std::vector<ui::GridRowsOf<R>::Column>{
                  [](const R &r) { return QVariant(r.rq); },
                  [](const R &r) { return QVariant(r.djbh); },
                  [](const R &r) { return QVariant(r.djlx); },
                  [](const R &r) { return QVariant(r.zy); },
                  [](const R &r) { return QVariant(r.rksl); },
                  [](const R &r) { return QVariant(r.cksl); },
                  [](const R &r) { return QVariant(r.kcsl); },
                  [](const R &r) { return QVariant(r.cbjj); },
                  [](const R &r) { return QVariant(r.je); },
                  [](const R &r) { return QVariant(r.id); },
                  [](const R &r) { return QVariant(r.hh); },
                  [](const R &r) { return QVariant(int(r.hcbz)); },
                  [](const R &r) { return QVariant(int(r.hcd)); }});
}

QueryConfig stocktakingConfig()
{
    QueryConfig c;
    // A ledger without 不显示红冲: the header label and print only.
    c.kind = QueryConfig::Kind::Ledger;
    c.title = QStringLiteral("库存商品盘点表");
    c.printKey = QStringLiteral("pczk");
    // The code column carries the indented total label; quantity and amount are summed, while the
    // average cost is not.
    c.columns = {{QStringLiteral("spbm"), QStringLiteral("商品编码"), {}, Footer::Text,
                  QStringLiteral("    合计")},
                 {QStringLiteral("spmc"), QStringLiteral("商品名称")},
                 {QStringLiteral("spgg"), QStringLiteral("规格")},
                 {QStringLiteral("spxh"), QStringLiteral("型号")},
                 {QStringLiteral("spcd"), QStringLiteral("产地")},
                 {QStringLiteral("sptm"), QStringLiteral("条码")},
                 {QStringLiteral("jbdw"), QStringLiteral("单位")},
                 {QStringLiteral("qckcsl"), QStringLiteral("库存数量"), core::FormatRound6,
                  Footer::Sum},
                 {QStringLiteral("qckcje"), QStringLiteral("库存金额"), core::FormatRound2,
                  Footer::Sum},
                 {QStringLiteral("qccbjj"), QStringLiteral("成本均价"), core::FormatRound6},
                 {QStringLiteral("ph"), QStringLiteral("批号")},
                 {QStringLiteral("scrq"), QStringLiteral("生产日期")}};
    return c;
}

// The goods rows a stock list shows, as values, in its order.
std::vector<StockListGoods> shownGoods(const QAbstractItemModel &model)
{
    // Maps each column's lowercased field name to its index, so fields are found by name whatever
    // the list's column order or case; with two columns of one name, the later one wins.
    QHash<QString, int> column;
    for (int c = 0; c < model.columnCount(); ++c)
        column.insert(model.headerData(c, Qt::Horizontal, ui::FieldNameRole).toString().toLower(),
                      c);
    const auto at = [&](int row, const char *field) {
        // A field the list lacks gives a null QVariant, so its text reads as empty and its number
        // as 0.
        const int c = column.value(QLatin1String(field), -1);
        // RawValueRole takes the stored value, not the formatted display text.
        return c < 0 ? QVariant() : model.index(row, c).data(ui::RawValueRole);
    };
    std::vector<StockListGoods> rows;
    rows.reserve(size_t(model.rowCount()));
    for (int r = 0; r < model.rowCount(); ++r) {
        StockListGoods g;
        g.spbm = at(r, "spbm").toString();
        g.spmc = at(r, "spmc").toString();
        g.spgg = at(r, "spgg").toString();
        g.spxh = at(r, "spxh").toString();
        g.spcd = at(r, "spcd").toString();
        g.sptm = at(r, "sptm").toString();
        g.jbdw = at(r, "jbdw").toString();
        g.qckcsl = at(r, "qckcsl").toDouble();
        g.qckcje = at(r, "qckcje").toDouble();
        g.qccbjj = at(r, "qccbjj").toDouble();
        g.cbsf = at(r, "cbsf").toString();
        rows.push_back(std::move(g));
    }
    return rows;
}

} // namespace

// Three header labels in order: the subject (at least 240 wide), an unnamed one at least 24 wide,
// and the opening quantity.
Tkcmxz::Tkcmxz(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, stockLedgerConfig(), parent)
{
    m_subject = addHeaderLabel();
    m_subject->setMinimumWidth(240);
    addHeaderLabel()->setMinimumWidth(24);
    m_opening = addHeaderLabel();
}

void Tkcmxz::takeParameters()
{
    QueryWindow::takeParameters();
    const core::SharedState &s = core::shared();
    // Reset on every call, so a batch from an earlier call does not remain in the scope.
    m_scope = StockLedgerScope{};
    m_scope.goods = s.Param3;
    m_scope.warehouse = s.Param4;
    // Any Param5 other than NoBatch, an empty one included, makes a batch scope, with its cost
    // taken from ResultFloat and its quantity from ResultFloat2.
    if (s.Param5 != NoBatch) {
        MovementBatch batch;
        batch.cost = s.ResultFloat;
        batch.ph = s.Param5;
        // An empty or unreadable date: the batch without a production date.
        batch.scrq = core::parseShortDate(s.Param6.trimmed());
        m_scope.batch = batch;
        m_scope.batchQuantity = s.ResultFloat2;
    }
}

void Tkcmxz::loadRows()
{
    // Read aside and taken over at once: the grid reads the kept rows until the new ones
    // replace them, also when the read fails half-way.
    StockLedger ledger;
    ledger.load(conn(), m_scope, Period(periodStart(), periodEnd()));
    m_ledger = std::move(ledger);
    setRows(stockLedgerFields(), stockLedgerRows(m_ledger.rows()));
    QString subject;
    // The subject starts empty when the goods item is not found; for an unknown warehouse only the
    // goods part shows, otherwise it reads as "商品名称：… 仓库名称：…".
    if (m_ledger.goodsFound())
        subject = QStringLiteral("商品名称：") + m_ledger.goodsName();
    if (m_scope.warehouse.isEmpty())
        subject += QStringLiteral("  全部仓库");
    else if (m_ledger.warehouseFound())
        subject += QStringLiteral("  仓库名称：") + m_ledger.warehouseName();
    m_subject->setText(subject);
    m_opening->setText(QStringLiteral("期初数量：")
                       + core::formatGeneral(m_ledger.openingQuantity()));
    // Amount is shown only when the ledger keeps amounts; the price column is hidden in batch
    // mode.
    grid()->setColumnVisible(QStringLiteral("je"), m_ledger.keepsAmount());
    grid()->setColumnVisible(QStringLiteral("cbjj"), !m_ledger.batchMode());

    const Period period(periodStart(), periodEnd());
    // In batch mode the title adds cost, batch number and production date, the date left empty
    // when invalid.
    if (m_scope.batch) {
        setWindowTitle(period.caption(QStringLiteral("批次商品明细账"))
                       + QStringLiteral(" 进价") + core::formatGeneral(m_scope.batch->cost)
                       + QStringLiteral(" 批号") + m_scope.batch->ph + QStringLiteral(" 生产日期")
                       + (m_scope.batch->scrq.isValid()
                              ? core::formatShortDate(m_scope.batch->scrq)
                              : QString()));
    } else {
        setWindowTitle(period.caption(QStringLiteral("库存商品明细账")));
    }
}

// Applies 不显示红冲 to the ledger already loaded, with no new read, then has the grid reread kcsl and
// je in place.
void Tkcmxz::recompute()
{
    m_ledger.hideReversed(hidesReversed());
    showRunning();
}

void Tkcmxz::showRunning()
{
    grid()->gridModel()->valuesChanged(QuantityColumn);
    grid()->gridModel()->valuesChanged(AmountColumn);
}

// Replaces the config's print key: kcmxz for all warehouses, kcmxzck for one.
QString Tkcmxz::printKey() const
{
    return m_scope.warehouse.isEmpty() ? QStringLiteral("kcmxz") : QStringLiteral("kcmxzck");
}

QList<QPair<QString, QString>> Tkcmxz::printVariables() const
{
    return {{QStringLiteral("小标题1"), m_subject->text()},
            {QStringLiteral("小标题2"), printPeriod()}};
}

// The opening row carries the opening quantity under kcsl and, only when amounts are kept, the
// opening amount under je, matching when the je column is visible.
OpeningLine Tkcmxz::openingLine() const
{
    OpeningLine line{QStringLiteral("期初结存"),
                     {{QStringLiteral("kcsl"), m_ledger.openingQuantity()}}};
    if (m_ledger.keepsAmount())
        line.values.append({QStringLiteral("je"), m_ledger.openingAmount()});
    return line;
}

// ---------------------------------------------------------------------------------------

Tpczk::Tpczk(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, stocktakingConfig(), parent)
{
    // The stocktaking sheet has no reversed entries to hide; the first column (goods code) stays
    // in place while scrolling.
    hideReversedBox()->hide();
    m_warehouse = addHeaderLabel();
    grid()->setFrozenColumns(1);
}

void Tpczk::loadRows()
{
    masterdata::forms::Tqcsp *list = masterdata::forms::Tqcsp::active();
    std::vector<StocktakingRow> sheet;
    QString warehouse;
    // With no active stock list the sheet stays empty and the warehouse label is cleared, so the
    // grid shows no rows.
    if (list) {
        // The list's current goods code is taken before building the sheet and set again
        // afterwards, so the list ends on the row it was on.
        const QString current = list->currentGoodsCode();
        warehouse = list->warehouseCode();
        sheet = stocktakingSheet(conn(), shownGoods(*list->shownGoods()), warehouse);
        list->setCurrentGoods(current);
        m_warehouse->setText(list->warehouseBox()->text());
    } else {
        m_warehouse->clear();
    }
    std::vector<ui::GridModel::Row> rows;
    rows.reserve(sheet.size());
    for (const StocktakingRow &r : sheet) {
        const StockListGoods &g = r.goods;
        // Values in the order of the field names below; an invalid production date becomes empty
        // text.
        rows.push_back({g.spbm, g.spmc, g.spgg, g.spxh, g.spcd, g.sptm, g.jbdw, g.qckcsl,
                        g.qckcje, g.qccbjj, r.ph,
                        r.scrq.isValid() ? core::formatShortDate(r.scrq) : QString()});
    }
    setRows({QStringLiteral("spbm"), QStringLiteral("spmc"), QStringLiteral("spgg"),
             QStringLiteral("spxh"), QStringLiteral("spcd"), QStringLiteral("sptm"),
             QStringLiteral("jbdw"), QStringLiteral("qckcsl"), QStringLiteral("qckcje"),
             QStringLiteral("qccbjj"), QStringLiteral("ph"), QStringLiteral("scrq")},
            std::move(rows));
    // The saved layout is applied after the rows are set; the amount column is hidden afterwards
    // for a single warehouse, so that choice comes last.
    grid()->applyColumnLayout(conn(), Layout);
    if (!warehouse.isEmpty())
        grid()->setColumnVisible(QStringLiteral("qckcje"), false);
}

// The warehouse text is empty when no stock list was active.
QList<QPair<QString, QString>> Tpczk::printVariables() const
{
    return {{QStringLiteral("仓库"), m_warehouse->text()}};
}

JXC_REGISTER_WINDOW(Tkcmxz, masterdata::forms::showModal<Tkcmxz>)
JXC_REGISTER_WINDOW(Tpczk, masterdata::forms::showModal<Tpczk>)

} // namespace ledgers::forms
