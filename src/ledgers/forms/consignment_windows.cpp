/*
 * Builds three consignment windows on QueryWindow. Twtkh lists consignees with their unsettled and
 * cost amounts. Twtkhmxz shows one consignee's settlement ledger for a period. Twtfx analyses
 * consigned goods per product over a period, for one partner or for all of them. Twtkh asks for a
 * period and hands it in Param1 and Param2, with the partner in Param3, before opening Twtkhmxz.
 * Twtfx hands the period, the goods code and the partner in Param1 to Param4 and raises
 * PeriodHandOff only while Twtmxz is open. Row filters come from radio buttons and check boxes
 * through setWindowFilter, and every change moves to the first row.
 */
#include "ledgers/forms/consignment_windows.h"

#include "core/formats.h"
#include "core/master_lookup.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "ledgers/forms/statistics_rows.h"
#include "masterdata/forms/form_support.h"
#include "ui/period_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

namespace ledgers::forms {

namespace {

using Footer = ui::DataGrid::Footer;

// Shorthand for a summed column. The format defaults to the amount format; the quantity columns
// pass their own.
QueryColumn sum(const char *field, const char *caption, const QString &format = core::FormatAmount)
{
    return {QLatin1String(field), QString::fromUtf8(caption), format, Footer::Sum};
}

// List over dwbm and dwmc: the code-and-name filter dialog works on these two fields. The code
// column's footer reads 合计 and the name column counts the rows.
QueryConfig consigneesConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::List;
    c.title = QStringLiteral("委托代销客户结算查询");
    c.printKey = QStringLiteral("wtkh");
    c.layout = 284;
    c.partnerDetail = true;
    c.filterDialog = FilterDialogKind::CodeName;
    c.codeField = QStringLiteral("dwbm");
    c.nameField = QStringLiteral("dwmc");
    c.columns = {{QStringLiteral("dwbm"), QStringLiteral("单位编码"), {}, Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("dwmc"), QStringLiteral("单位名称"), {}, Footer::Count},
                 sum("dxje", "未结算金额"),
                 sum("cbje", "成本金额"),
                 {QStringLiteral("dh"), QStringLiteral("电话")},
                 {QStringLiteral("lxr"), QStringLiteral("联系人")}};
    return c;
}

// Ledger config, laid out like the cash ledger: the period comes from the parameters and is shown
// in the caption. The balance ye, titled 结算金额 here, is rounded to two places and has no footer
// kind.
QueryConfig settlementConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::Ledger;
    c.title = QStringLiteral("委托代理结算明细");
    c.periodCaption = true;
    c.period = PeriodSource::Parameters;
    c.viewDocument = true;
    c.printKey = QStringLiteral("wtkhmxz");
    c.columns = {{QStringLiteral("rq"), QStringLiteral("日期"), {}, Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("djbh"), QStringLiteral("编号"), {}, Footer::Count},
                 {QStringLiteral("djlx"), QStringLiteral("单据类型")},
                 {QStringLiteral("zy"), QStringLiteral("摘要")},
                 sum("zjje", "增加金额"),
                 sum("jsje", "减少金额"),
                 {QStringLiteral("ye"), QStringLiteral("结算金额"), core::FormatRound2}};
    return c;
}

// The period gets a default on the first showing and is changed through the Txzrq2 dialog. The
// analysis is listed per goods code and name.
QueryConfig analysisConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::List;
    c.title = QStringLiteral("委托代销往来分析");
    c.periodCaption = true;
    c.period = PeriodSource::FirstShowDefault;
    c.periodDialog = PeriodDialogKind::Txzrq2;
    c.goodsDetail = true;
    c.layout = 285;
    c.printKey = QStringLiteral("wtfx");
    c.codeField = QStringLiteral("spbm");
    c.nameField = QStringLiteral("spmc");
    // Quantities show up to six decimals; the two average prices show up to two.
    const QString qty = QStringLiteral("0.######");
    c.columns = {{QStringLiteral("spbm"), QStringLiteral("商品编码"), {}, Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("spmc"), QStringLiteral("商品名称"), {}, Footer::Count},
                 sum("fhsl", "发货数量", qty),
                 {QStringLiteral("fhjj"), QStringLiteral("发货均价"), QStringLiteral("0.##")},
                 sum("fhje", "发货金额"),
                 sum("thsl", "退货数量", qty),
                 sum("thje", "退货金额"),
                 sum("jssl", "结算数量", qty),
                 {QStringLiteral("jsjj"), QStringLiteral("结算均价"), QStringLiteral("0.##")},
                 sum("jsje", "结算金额"),
                 sum("sl", "结存数量", qty),
                 sum("dxje", "未结算金额"),
                 sum("cbje", "成本金额")};
    return c;
}

} // namespace

// ---------------------------------------------------------------------------------------

Twtkh::Twtkh(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, consigneesConfig(), parent)
{
    // Three radios get ids 0, 1 and 2 and are inserted in that order at the start of the top bar.
    // Id 0 shows every row, id 1 shows only rows whose amounts are both 0, and id 2 shows the
    // rest.
    auto *group = new QButtonGroup(this);
    for (const QString &caption :
         {QStringLiteral("全部"), QStringLiteral("金额为0"), QStringLiteral("金额不为0")}) {
        auto *radio = new QRadioButton(caption, this);
        group->addButton(radio, int(m_radios.size()));
        topBar()->insertWidget(int(m_radios.size()), radio);
        m_radios << radio;
    }
    m_radios.at(0)->setChecked(true);
    connect(group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        // idToggled also fires for the radio being turned off. Only the radio turned on sets the
        // filter.
        if (!on)
            return;
        if (id == 0) {
            setWindowFilter({});
        } else {
            const bool zero = id == 1;
            // A row counts as zero only when both amounts are exactly 0. For example, dxje 0 with
            // cbje 5 falls under 金额不为0.
            setWindowFilter([zero](const ui::GridModel &m, int row) {
                const bool isZero = m.value(row, QStringLiteral("dxje")).toDouble() == 0
                                    && m.value(row, QStringLiteral("cbje")).toDouble() == 0;
                return isZero == zero;
            });
        }
        goFirst();
    });
    addButton(QStringLiteral("结算明细"), [this] { showLedger(); });
}

void Twtkh::loadRows()
{
    // Every load starts from 全部 and ends on 金额不为0.
    m_radios.at(0)->setChecked(true);
    std::vector<ui::GridModel::Row> rows;
    for (const Consignee &c : readConsignees(conn()))
        rows.push_back({c.dwbm, c.dwmc, c.dxje, c.cbje, c.dh, c.lxr});
    setRows({QStringLiteral("dwbm"), QStringLiteral("dwmc"), QStringLiteral("dxje"),
             QStringLiteral("cbje"), QStringLiteral("dh"), QStringLiteral("lxr")},
            std::move(rows));
    // Checking 全部 first means this check always toggles, even when 金额不为0 was already on, so its
    // filter is set again over the fresh rows.
    m_radios.at(2)->setChecked(true);
}

bool Twtkh::askPeriod()
{
    // Same period dialog as the cash window; any non-zero DialogResult counts as accepted.
    ui::Txzrq dialog(this);
    dialog.exec();
    return core::shared().DialogResult != 0;
}

void Twtkh::showLedger()
{
    // Does nothing on an empty grid. The focus returns to the grid whether or not a period was
    // accepted.
    if (grid()->shownRowCount() == 0)
        return;
    const QString partner = currentValue(QStringLiteral("dwbm")).toString();
    if (askPeriod()) {
        core::SharedState &s = core::shared();
        // The period results become Param1 and Param2 and the partner becomes Param3 for Twtkhmxz.
        s.Param1 = s.Result1;
        s.Param2 = s.Result2;
        s.Param3 = partner;
        core::windows().open(QStringLiteral("Twtkhmxz"));
    }
    grid()->view()->setFocus();
}

// ---------------------------------------------------------------------------------------

Twtkhmxz::Twtkhmxz(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, settlementConfig(), parent)
{
    // The header reads 单位名称：, then the partner name, an empty label kept at least 24 pixels wide
    // as a gap, and then the opening text.
    addHeaderLabel(QStringLiteral("单位名称："));
    m_name = addHeaderLabel();
    m_name->setMinimumWidth(160);
    addHeaderLabel()->setMinimumWidth(24);
    m_opening = addHeaderLabel();
}

void Twtkhmxz::takeParameters()
{
    QueryWindow::takeParameters();
    // The partner code is trimmed before use.
    m_partner = core::shared().Param3.trimmed();
}

void Twtkhmxz::loadRows()
{
    // Unlike the cash ledger, this loads straight into m_ledger. The labels are set from it before
    // the grid rows are built.
    m_ledger.load(conn(), m_partner, Period(periodStart(), periodEnd()));
    m_name->setText(m_ledger.partnerName());
    m_opening->setText(QStringLiteral("期初结算金额：")
                       + core::formatNumber(m_ledger.opening(), QStringLiteral("0.##")));
    std::vector<ui::GridModel::Row> rows;
    // Each row carries ten fields; only the first seven have columns in settlementConfig().
    for (const ConsignmentLedger::Row &r : m_ledger.rows()) {
        rows.push_back({r.rq, r.djbh, r.djlx, r.zy, r.zjje, r.jsje, r.ye, r.id, int(r.hcbz),
                        r.je});
    }
    setRows({QStringLiteral("rq"), QStringLiteral("djbh"), QStringLiteral("djlx"),
             QStringLiteral("zy"), QStringLiteral("zjje"), QStringLiteral("jsje"),
             QStringLiteral("ye"), QStringLiteral("id"), QStringLiteral("hcbz"),
             QStringLiteral("je")},
            std::move(rows));
}

void Twtkhmxz::recompute()
{
    // After reversed rows are hidden or shown, ye is rewritten by index: grid row r takes the
    // balance of ledger row r, stopping at whichever of the two is shorter.
    m_ledger.hideReversed(hidesReversed());
    ui::GridModel *model = grid()->gridModel();
    const int column = model->columnOf(QStringLiteral("ye"));
    const auto &rows = m_ledger.rows();
    for (int r = 0; r < model->rowCount() && size_t(r) < rows.size(); ++r)
        model->setValue(r, column, rows[size_t(r)].ye);
}

QList<QPair<QString, QString>> Twtkhmxz::printVariables() const
{
    // Printing gets the partner name as its subtitle and the period text.
    return {{QStringLiteral("小标题"), m_name->text()}, {QStringLiteral("期间"), printPeriod()}};
}

OpeningLine Twtkhmxz::openingLine() const
{
    // The opening settlement amount goes under ye in the opening line.
    return {QStringLiteral("期初结算金额"), {{QStringLiteral("ye"), m_ledger.opening()}}};
}

// ---------------------------------------------------------------------------------------

Twtfx::Twtfx(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, analysisConfig(), parent)
{
    // The partner label and the two option boxes take the first three places of the top bar.
    m_label = new QLabel(QStringLiteral("全部单位"), this);
    m_dispatched = new QCheckBox(QStringLiteral("只显示发货商品"), this);
    m_unsettled = new QCheckBox(QStringLiteral("只显示未结算商品"), this);
    topBar()->insertWidget(0, m_label);
    topBar()->insertWidget(1, m_dispatched);
    topBar()->insertWidget(2, m_unsettled);
    connect(m_dispatched, &QCheckBox::toggled, this, [this] { optionToggled(); });
    connect(m_unsettled, &QCheckBox::toggled, this, [this] { optionToggled(); });
    addButton(QStringLiteral("往来明细"), [this] { showDetail(); });
}

void Twtfx::optionToggled()
{
    // The two options exclude each other: either box disables the other while ticked.
    const bool dispatched = m_dispatched->isChecked();
    const bool unsettled = m_unsettled->isChecked();
    m_unsettled->setEnabled(!dispatched);
    m_dispatched->setEnabled(!unsettled);
    // Dispatched is checked first. It keeps rows whose fhsl is non-zero, unsettled keeps rows
    // whose dxje is non-zero, and with neither ticked the filter is cleared.
    if (dispatched) {
        setWindowFilter([](const ui::GridModel &m, int row) {
            return m.value(row, QStringLiteral("fhsl")).toDouble() != 0;
        });
    } else if (unsettled) {
        setWindowFilter([](const ui::GridModel &m, int row) {
            return m.value(row, QStringLiteral("dxje")).toDouble() != 0;
        });
    } else {
        setWindowFilter({});
    }
    goFirst();
}

void Twtfx::takeParameters()
{
    // PeriodHandOff is read before the base call takes the parameters.
    const bool handed = core::shared().PeriodHandOff;
    QueryWindow::takeParameters();
    // The first showing covers every consignee; a period handed on purpose brings its own.
    m_partner = handed ? core::shared().Param3.trimmed() : QString();
}

void Twtfx::takePeriodResults(const ui::Txzrq &dialog)
{
    QueryWindow::takePeriodResults(dialog);
    core::SharedState &s = core::shared();
    // The period dialog's third result becomes both Param3 and the partner, so an empty result
    // means all partners.
    s.Param3 = s.Result3;
    m_partner = s.Result3.trimmed();
}

void Twtfx::loadRows()
{
    const Period period(periodStart(), periodEnd());
    // The analysis is read for the partner (empty means all) and its table goes to the grid
    // through StatisticsRows.
    ConsignmentAnalysis a = readConsignmentAnalysis(conn(), m_partner, period);
    setRows(std::make_unique<StatisticsRows>(std::move(a.table)));
    // With a partner code that is not found in wldw, the label keeps its earlier text.
    if (m_partner.isEmpty()) {
        m_label->setText(QStringLiteral("全部单位"));
    } else if (const auto found = core::lookupCodeName(conn(), QStringLiteral("wldw"), m_partner,
                                                       QStringLiteral("bm"))) {
        m_label->setText(QStringLiteral("单位名称：") + found->name);
    }
    // The notice comes after the rows are set, only when the period has no documents.
    if (!a.periodHasDocuments)
        core::ShowInfo(QStringLiteral("没有符合条件的记录。  "));
}

void Twtfx::showDetail()
{
    // Does nothing on an empty grid. The period goes over as text and the partner may be empty.
    if (grid()->shownRowCount() == 0)
        return;
    core::SharedState &s = core::shared();
    const Period p(periodStart(), periodEnd());
    s.Param1 = p.startText();
    s.Param2 = p.endText();
    s.Param3 = currentValue(QStringLiteral("spbm")).toString();
    s.Param4 = m_partner;
    // The flag is raised only while Twtmxz is open, then lowered again, so later showings are not
    // taken as hand-offs.
    s.PeriodHandOff = true;
    core::windows().open(QStringLiteral("Twtmxz"));
    s.PeriodHandOff = false;
    grid()->view()->setFocus();
}

QList<QPair<QString, QString>> Twtfx::printVariables() const
{
    return {{QStringLiteral("小标题"), m_label->text()}, {QStringLiteral("期间"), printPeriod()}};
}

// Registers each window under its class name to be shown modally.
JXC_REGISTER_WINDOW(Twtkh, masterdata::forms::showModal<Twtkh>)
JXC_REGISTER_WINDOW(Twtkhmxz, masterdata::forms::showModal<Twtkhmxz>)
JXC_REGISTER_WINDOW(Twtfx, masterdata::forms::showModal<Twtfx>)

} // namespace ledgers::forms
