/*
 * Builds the type statistics windows of five families (trade, loans, stock, transfers, cost
 * adjustments) on one TypeStatisticsWindow. familyConfig derives the columns from each family's
 * titles in lookOf and the fields of TypeStatistics::measureFields; takeParameters picks the kind
 * from OpenMode, and loadRows reads and retitles for that kind or, with none, shows an empty
 * table. showDetail either opens 购销明细 through openTradeDetail (trade) or hands Param1 … Param8 to
 * Tmldjcx (the others).
 */
#include "statistics/forms/type_statistics_window.h"

#include "core/formats.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "masterdata/forms/form_support.h"
#include "statistics/forms/trade_statistics_windows.h"

#include <QLabel>
#include <QPushButton>

#include <vector>

namespace statistics::forms {

using ledgers::Period;
using ledgers::forms::QueryColumn;
using ledgers::forms::QueryConfig;
using Footer = ui::DataGrid::Footer;

namespace {

// The filter codes are named in this order: goods, partner, warehouse, handler, department.
const QString LabelOrder = QStringLiteral("gpwhd");

// The look of one family before any type is chosen.
struct FamilyLook
{
    const char *caption;   // the caption before a type is chosen
    const char *printKey;
    // The measure columns' titles at design, in the order of measureFields().
    std::vector<const char *> titles;
};

// A family outside the switch gets empty captions, key and titles.
FamilyLook lookOf(TypeFamily family)
{
    switch (family) {
    case TypeFamily::Trade:
        return {"进货销售单统计", "jhxsdjtj",
                {"进货数量", "均价", "进货金额", "税额", "含税价", "含税金额"}};
    case TypeFamily::Loans:
        return {"借进借出单统计", "jjjcdjtj", {"数量", "金额"}};
    case TypeFamily::Stock:
        return {"领料退料等单统计", "lldjtj", {"数量", "金额"}};
    case TypeFamily::Transfers:
        return {"移库主组装单统计", "ykdjtj", {"出库数量", "出库金额", "入库数量", "入库金额"}};
    case TypeFamily::CostAdjustments:
        return {"调价单统计", "tjdjtj", {"调价数量", "调价前金额", "调价后金额", "差额"}};
    }
    return {"", "", {}};
}

// The trade average prices, shown to two decimals and never summed.
bool isAverage(const QString &field)
{
    return field == QLatin1String("jhjj") || field == QLatin1String("hsdj");
}

// Pairs each title with the measure field of the same index: averages round to two decimals
// without a footer, fields ending in sl get the quantity format with a sum, and all others the
// amount format with a sum; a field such as jhsl therefore becomes a summed quantity column.
QueryConfig familyConfig(TypeFamily family)
{
    const FamilyLook look = lookOf(family);
    QueryConfig c;
    c.kind = QueryConfig::Kind::List;
    c.title = QString::fromUtf8(look.caption);
    c.period = ledgers::forms::PeriodSource::FirstShowDefault;
    c.printKey = QString::fromLatin1(look.printKey);
    c.goodsDetail = true;
    c.periodDialog = ledgers::forms::PeriodDialogKind::Txzrq3;
    c.filterDialog = ledgers::forms::FilterDialogKind::Goods;
    c.goodsField = QStringLiteral("bm");
    c.columns = {{QStringLiteral("bm"), QStringLiteral("商品编码"), {}, Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("mc"), QStringLiteral("商品名称"), {}, Footer::Count}};
    const QStringList fields = TypeStatistics::measureFields(family);
    int i = 0;
    for (const char *title : look.titles) {
        // With more titles than fields the missing field reads as an empty string and becomes an
        // amount column.
        const QString field = fields.value(i++);
        if (isAverage(field))
            c.columns << QueryColumn{field, QString::fromUtf8(title), core::FormatRound2};
        else if (field.endsWith(QLatin1String("sl")))
            c.columns << QueryColumn{field, QString::fromUtf8(title), core::FormatQuantity,
                                     Footer::Sum};
        else
            c.columns << QueryColumn{field, QString::fromUtf8(title), core::FormatAmount,
                                     Footer::Sum};
    }
    return c;
}

} // namespace

TypeStatisticsWindow::TypeStatisticsWindow(db::Connection &conn, TypeFamily family,
                                           QWidget *parent)
    : GoodsStatisticsWindow(conn, familyConfig(family), QStringLiteral("只显示不为0"), parent)
    , m_family(family)
{
    const bool trade = family == TypeFamily::Trade;
    // Trade calls the button 明细, the others 查看明细; both run showDetail.
    addButton(trade ? QStringLiteral("明细") : QStringLiteral("查看明细"), [this] { showDetail(); });
    // Trade and loans hide 商品详情.
    if (trade || family == TypeFamily::Loans)
        button(QStringLiteral("商品详情"))->hide();
    // A row shows while any of its measures is not 0.
    const QStringList fields = TypeStatistics::measureFields(family);
    // The fields are copied into the test, so it does not depend on the window.
    setNonZeroTest([fields](const ui::GridModel &m, int row) {
        for (const QString &f : fields) {
            if (m.value(row, f).toDouble() != 0)
                return true;
        }
        return false;
    });
}

void TypeStatisticsWindow::takeParameters()
{
    QueryWindow::takeParameters();
    // The kind may be none when the family has no type for OpenMode; loadRows, showDetail and
    // printVariables check it.
    m_kind = typeStatisticsKind(m_family, core::shared().OpenMode);
    // Every opening starts without filters; the borrowing and lending keep the codes they
    // are handed (a menu opening hands none).
    m_filter = m_family == TypeFamily::Loans ? filterFromParameters() : ledgers::DocumentFilter{};
}

void TypeStatisticsWindow::takePeriodResults(const ui::Txzrq &dialog)
{
    GoodsStatisticsWindow::takePeriodResults(dialog);
    // A family without partners drops any partner the dialog handed.
    if (!hasPartner())
        m_filter.partner.clear();
}

void TypeStatisticsWindow::loadRows()
{
    const Period period(periodStart(), periodEnd());
    TypeStatistics s;
    // With a kind the statistics are read and the window and its quantity and amount columns take
    // the kind's titles.
    if (m_kind) {
        s = TypeStatistics::read(conn(), *m_kind, period, m_filter);
        setWindowTitle(period.caption(m_kind->title));
        const QStringList fields = TypeStatistics::measureFields(m_family);
        if (!m_kind->quantityTitle.isEmpty()) {
            // The quantity and the amount of the type: jhsl and jhje, or sl and je.
            const bool trade = m_family == TypeFamily::Trade;
            grid()->setCaption(fields.at(0), m_kind->quantityTitle);
            // Trade names its amount at index 2, because index 1 is its average price.
            grid()->setCaption(fields.at(trade ? 2 : 1), m_kind->amountTitle);
        }
    } else {
        // Without a kind an empty table still gets each measure (precision 2), so the grid keeps
        // its columns; the title stays the family's caption.
        for (const QString &f : TypeStatistics::measureFields(m_family))
            s.measures.push_back(s.table.addMeasure(f, 2));
        setWindowTitle(config().title);
    }
    // The purchases, sales and loans hide their zero rows after every showing.
    showRows(std::move(s.table), LabelOrder,
             m_family == TypeFamily::Trade || m_family == TypeFamily::Loans);
}

void TypeStatisticsWindow::activateRow()
{
    // Trade drills into its lines; the other families show the goods details.
    if (m_family == TypeFamily::Trade)
        showDetail();
    else
        showGoodsDetail();
}

void TypeStatisticsWindow::showDetail()
{
    // Does nothing while no row is shown or no kind was chosen.
    if (grid()->shownRowCount() == 0 || !m_kind)
        return;
    const Period period(periodStart(), periodEnd());
    if (m_family == TypeFamily::Trade) {
        // The line drill-down of the type's own table: modes 3 to 8.
        ledgers::DocumentFilter f = m_filter;
        f.goods = currentValue(QStringLiteral("bm")).toString();
        // The trade detail mode is the kind's mode plus 2, so mode 1 opens detail mode 3.
        openTradeDetail(m_kind->mode + 2, period, f);
        grid()->view()->setFocus();
        return;
    }
    // The documents of the type, of every goods item.
    core::SharedState &s = core::shared();
    s.Param1 = period.startText();
    s.Param2 = period.endText();
    // Only loans hand a partner; the goods is cleared, and Tmldjcx limits by the document type
    // written to Param8.
    s.Param3 = m_family == TypeFamily::Loans ? m_filter.partner : QString();
    s.Param4.clear();
    s.Param5 = m_filter.warehouse;
    s.Param6 = m_filter.handler;
    s.Param7 = m_filter.department;
    s.Param8 = QString::number(m_kind->djlx);
    core::windows().open(QStringLiteral("Tmldjcx"));
    grid()->view()->setFocus();
}

QList<QPair<QString, QString>> TypeStatisticsWindow::printVariables() const
{
    QList<QPair<QString, QString>> vars{{QStringLiteral("期间"), printPeriod()},
                                        {QStringLiteral("小标题"), filterLabel()->text()}};
    // Without a kind only the period and the label are printed; the type and title are added only
    // when the kind gives them.
    if (!m_kind)
        return vars;
    if (!m_kind->printType.isEmpty())
        vars.append({QStringLiteral("类型"), m_kind->printType});
    if (!m_kind->printTitle.isEmpty())
        vars.append({QStringLiteral("标题"), m_kind->printTitle});
    return vars;
}

// The five family windows are registered under their class names and opened through showModal.
JXC_REGISTER_WINDOW(Tjhxsdjtj, masterdata::forms::showModal<Tjhxsdjtj>)
JXC_REGISTER_WINDOW(Tjjjcdjtj, masterdata::forms::showModal<Tjjjcdjtj>)
JXC_REGISTER_WINDOW(Tlldjtj, masterdata::forms::showModal<Tlldjtj>)
JXC_REGISTER_WINDOW(Tykdjtj, masterdata::forms::showModal<Tykdjtj>)
JXC_REGISTER_WINDOW(Ttjdjtj, masterdata::forms::showModal<Ttjdjtj>)

} // namespace statistics::forms
