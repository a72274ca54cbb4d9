// The sale on screen: its lines, the current line, the totals and the sale state.

#include "pos/forms/cashier_window.h"

#include "pos/pos_data_module.h"
#include "pos/pos_sale_engine.h"
#include "pos/pos_settings.h"
#include "ui/data_grid.h"
#include "ui/grid_model.h"

#include <QLabel>

namespace pos {

namespace {

// The caption of an invoice field: the settings' FieldDisplay entry, else `def`.
QString fieldCaption(const PosSettings &settings, const QString &field, const QString &def)
{
    // A caption equal to the field's own name counts as no FieldDisplay entry. For "SL" with no
    // entry, the grid shows the default 数量.
    const QString caption = settings.fieldCaption(field);
    return caption == field ? def : caption;
}

// The default captions of the lines grid; a FieldDisplay entry of the settings replaces one.
struct GridColumn
{
    const char *field;
    const char *caption;
};
// This order is the grid's column order. It must match the order of the values pushed into each
// row in refreshLines, or cells land under the wrong captions.
const GridColumn GridColumns[] = {
    {"SPMC", "商品名称"}, {"SPGG", "商品规格"}, {"SPXH", "商品型号"},
    {"PH", "批号"},       {"SCRQ", "生产日期"}, {"SL", "数量"},
    {"DJ", "单价"},       {"JE", "金额"},       {"ZK", "折扣"},
};

} // namespace

void TFrm_Main::refreshTotals()
{
    const PosSaleEngine &e = engine();
    // The total quantity is shown with one decimal, in both Label11 and Label14.
    const QString quantity = QString::number(double(e.totalQuantity()), 'f', 1);
    Label11->setText(quantity);
    Label14->setText(quantity);
    // Label12 is hidden, so the bill discount factor is kept on the form without being shown.
    Label12->setText(QString::number(e.billDiscount(), 'f', 2));
    // The amount due is held as Money and converted with toYuan for the two-decimal display.
    Label13->setText(QString::number(toYuan(e.amountDue()), 'f', 2));
    lblDjbh->setText(e.header().DJBH);
}

void TFrm_Main::refreshLines()
{
    const PosSaleEngine &e = engine();
    std::vector<ui::GridModel::Row> rows;
    for (const PosLine &line : e.lines()) {
        // The values follow the GridColumns order. An invalid production date goes in as a null
        // QVariant, so its cell is left blank.
        rows.push_back({line.SPMC, line.SPGG, line.SPXH, line.PH,
                        line.SCRQ.isValid() ? QVariant(line.SCRQ) : QVariant(),
                        double(line.SL), toYuan(line.DJ), toYuan(line.JE), line.ZK});
    }
    QStringList fields;
    QList<QPair<QString, QString>> captions;
    for (const GridColumn &c : GridColumns) {
        const QString field = QString::fromLatin1(c.field);
        fields << field;
        captions.append({field, fieldCaption(m_dm.settings(), field, QString::fromUtf8(c.caption))});
    }
    // The grid is rebuilt in full on each call, so captions, formats, widths, the frozen name
    // column and the sum footers of SL and JE are set again after the data.
    Grid->gridModel()->setData(fields, std::move(rows));
    Grid->setCaptions(captions);
    Grid->setDisplayFormat(QStringLiteral("DJ"), QStringLiteral("#,##0.00"));
    Grid->setDisplayFormat(QStringLiteral("JE"), QStringLiteral("#,##0.00"));
    Grid->setDisplayFormat(QStringLiteral("SL"), QStringLiteral("0"));
    for (const QString &f : fields)
        Grid->setColumnWidth(f, 80);
    Grid->setColumnWidth(QStringLiteral("SPMC"), 240);
    Grid->setFrozenColumns(1);
    Grid->setFooter(QStringLiteral("SPMC"), ui::DataGrid::Footer::Text, QStringLiteral("合计"));
    Grid->setFooter(QStringLiteral("SL"), ui::DataGrid::Footer::Sum);
    Grid->setFooter(QStringLiteral("JE"), ui::DataGrid::Footer::Sum);
    // A current line of -1 means no line: no grid row is selected, and the current-line labels
    // below are cleared.
    if (e.currentLine() >= 0)
        Grid->setCurrentSourceRow(e.currentLine());

    if (e.currentLine() >= 0) {
        const PosLine &line = e.lines().at(e.currentLine());
        spmc->setText(line.SPMC);
        DJ->setText(moneyText(line.DJ));
        ZK->setText(QString::number(line.ZK, 'f', 2));
    } else {
        spmc->clear();
        DJ->clear();
        ZK->clear();
    }
}

void TFrm_Main::showState()
{
    const PosSaleState state = engine().saleState();
    lbl_SaleState->setText(saleStateName(state));
    // Practice sales get an amber label and returns a red one. Every other state gets plain
    // padding, which also removes the colour of an earlier state.
    switch (state) {
    case PosSaleState::StatePractice:
        lbl_SaleState->setStyleSheet(
            QStringLiteral("background: rgb(255, 200, 0); color: black; padding: 2px 12px;"));
        break;
    case PosSaleState::StateReturn:
        lbl_SaleState->setStyleSheet(
            QStringLiteral("background: rgb(200, 0, 0); color: white; padding: 2px 12px;"));
        break;
    default:
        lbl_SaleState->setStyleSheet(QStringLiteral("padding: 2px 12px;"));
        break;
    }
    lblDjbh->setText(engine().header().DJBH);
}

} // namespace pos
