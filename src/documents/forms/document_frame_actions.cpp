// The other buttons of the document frame: red reversal, browsing, column settings,
// printing and the member card; and the services the windows use to bring lines in.

#include "documents/forms/document_frame.h"

#include "core/data_module.h"
#include "core/document_types.h"
#include "core/formats.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "documents/document_query.h"
#include "documents/document_service.h"
#include "documents/goods_entry.h"
#include "documents/forms/line_grid_view.h"
#include "documents/forms/save_failure_text.h"
#include "documents/line_arithmetic.h"
#include "documents/sales_policies.h"
#include "ui/date_box.h"
#include "masterdata/forms/number_box.h"
#include "ui/typed_entry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace documents::forms {

// Reverses the shown saved document through the document layer after a question, then marks it
// reversed here without reloading it.
void DocumentFrame::reverse()
{
    // Only a saved document shown for viewing (mode 2) with a database id can be reversed, and
    // only when rightToReverse passes; anything else returns without a message.
    if (m_mode != 2 || m_doc.header.id <= 0 || !rightToReverse())
        return;
    // The question defaults to no, so a stray Enter does not reverse the document.
    if (!core::ConfirmDefaultNo(ReverseQuestion))
        return;
    DocumentService service(m_conn, settings());
    // The service reverses by id, not from the shown copy. A refusal is shown through notSavedText
    // and leaves the shown document and its buttons as they were.
    const SaveResult result = service.reverse(m_doc.header.id, core::dm1().rights(), DocumentQueryRight);
    if (!result.saved()) {
        core::ShowInfo(notSavedText(result.message, m_conn));
        return;
    }
    // Only the in-memory flag is set; RefreshKey "hc" goes into the shared state, and the reverse
    // button is updated from the new flag.
    m_doc.header.hcbz = true;
    core::shared().RefreshKey = QStringLiteral("hc");
    updateReverseButton();
}

bool DocumentFrame::browse(bool forward)
{
    // Browsing needs a saved document (mode not 1, an id above 0), and leaveChangedOrder must
    // agree first, so that a changed order is not replaced unasked.
    if (m_mode == 1 || m_doc.header.id <= 0 || !leaveChangedOrder())
        return false;
    DocumentService service(m_conn, settings());
    const qint64 at = m_doc.header.id;
    std::optional<qint64> id;
    // Orders step through their own id sequence, other types through the plain one, both from the
    // current id within type djlx().
    if (m_config.order)
        id = forward ? service.nextOrderId(djlx(), at) : service.previousOrderId(djlx(), at);
    else
        id = forward ? service.nextId(djlx(), at) : service.previousId(djlx(), at);
    // With no neighbour in that direction the window stays on the current document.
    if (!id)
        return false;
    // The result of showSaved is not checked: true comes back whenever a neighbour id was found.
    showSaved(*id);
    return true;
}

void DocumentFrame::previous()
{
    browse(false);
}

void DocumentFrame::next()
{
    browse(true);
}

void DocumentFrame::configureColumns()
{
    // Columns can be set only on a new document or in an order window.
    if (m_mode != 1 && !m_config.order)
        return;
    // The column dialog reads the layout number from Param1, e.g. layout 12 is passed as "12".
    core::shared().Param1 = QString::number(columnLayout());
    m_dialogs.columnSettings();
    applyLayout();
    // On a new document, lines already entered are passed through applyHiddenColumns, and the
    // model reloads only when it reports at least one changed line.
    if (m_mode == 1 && applyHiddenColumns(m_doc.lines, columnFlags(), settings().priceFormat) > 0)
        m_model->reload();
}

QList<QPair<QString, QString>> DocumentFrame::printVariables()
{
    // Seven empty strings, one per selected column, so an unknown partner prints blanks.
    QStringList partner(7);
    db::Rows q = m_conn.exec(
        QStringLiteral("SELECT dwmc, dz, lxr, dh, khh, sh, yb FROM wldwbm WHERE dwbm = ?"),
        {m_doc.header.dwbm});
    const bool found = q.next();
    if (found) {
        for (int i = 0; i < 7; ++i)
            partner[i] = q.value(i).toString();
    }
    auto text = [](QWidget *w) {
        if (auto *edit = qobject_cast<HeaderCodeEdit *>(w))
            return edit->text();
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            return edit->text();
        return QString();
    };
    // Summary and handler are printed only when the partner row was found.
    const QString summary = found ? m_doc.header.zy : QString();
    return {
        {QStringLiteral("单位名称"), partner[0]},
        {QStringLiteral("单位地址"), partner[1]},
        {QStringLiteral("单位电话"), partner[3]},
        {QStringLiteral("单位帐号"), partner[4]},
        {QStringLiteral("单位税号"), partner[5]},
        {QStringLiteral("单位邮编"), partner[6]},
        {QStringLiteral("收付款账户"), text(headerEdit(HeaderSlot::Account))},
        {QStringLiteral("收付金额"), amountBox() ? amountBox()->text() : QString()},
        {QStringLiteral("制单日期"), core::formatShortDate(m_doc.header.rq)},
        {QStringLiteral("单据编号"), m_doc.header.djbh},
        {QStringLiteral("仓库"), text(headerEdit(HeaderSlot::Warehouse))},
        {QStringLiteral("客户联系人"), partner[2]},
        {QStringLiteral("单据经办人"), found ? text(headerEdit(HeaderSlot::Handler)) : QString()},
        {QStringLiteral("备注"), summary},
    };
}

void DocumentFrame::print()
{
    if (m_mode == 1) {
        // A new document is saved first; then it is printed and the window goes on to a new
        // one, whatever fails on the way.
        if (!checkAndSave())
            return;
        // afterSave reports a failure of printing or of starting the new document, while the
        // document stays saved under its number.
        afterSave(PrintStep, [this] {
            printShown();
            startNew();
            focusPartner();
        });
        return;
    }
    printShown();
}

void DocumentFrame::printShown()
{
    // Only the document's own lines are printed, never the blank ones.
    Document printed = draftDocument();
    // Blank lines are judged by the grid model's own test, so the padding rows never reach the
    // report.
    printed.lines.erase(std::remove_if(printed.lines.begin(), printed.lines.end(),
                                       [this](const DocumentLine &l) {
                                           return m_model->isBlankLine(l);
                                       }),
                        printed.lines.end());
    LineGridModel lines(printed);
    lines.setColumns(m_config.goodsLines ? LineGridModel::withEveryLineColumn(m_model->columns())
                                         : m_model->columns());
    lines.setBlankTest(m_model->blankTest());
    // The window's hook may change both the printed copy and its columns before the report sees
    // them.
    preparePrint(printed, lines);
    core::SharedState &s = core::shared();
    s.PrintFormKey = reportKey();
    const QList<QPair<QString, QString>> vars = printVariables();
    // Pairs beyond PrintVarCapacity are dropped; with a capacity of 10, only the first 10 of the
    // fourteen default pairs would pass.
    s.PrintVarCount = int(qMin(vars.size(), qsizetype(core::PrintVarCapacity)));
    for (int i = 0; i < s.PrintVarCount; ++i) {
        s.PrintVarNames[i] = vars[i].first;
        s.PrintVarValues[i] = vars[i].second;
    }
    m_dialogs.printDialog(&lines);
}

void DocumentFrame::enterMemberCard()
{
    // Only a new document in a window with member cards enabled takes a card.
    if (m_mode != 1 || !m_config.memberCard)
        return;
    if (!m_dialogs.memberCard())
        return;
    const QString kh = core::shared().Result1;
    // The card is checked against the shared business date, not the document date.
    if (!memberCardUsable(m_conn, kh, core::shared().BusinessDate)) {
        core::ShowInfo(MemberCardRefusedMessage);
        return;
    }
    // The accepted card goes into the header's extra columns under "kh", replacing any card set
    // before.
    m_doc.header.extra.insert(QStringLiteral("kh"), kh);
}

std::optional<Document> DocumentFrame::pickEarlierOfPartner(int djlx)
{
    // The header edits are read first, so a partner just typed counts.
    readHeader();
    core::SharedState &s = core::shared();
    if (document().header.dwbm.isEmpty()) {
        core::ShowInfo(QStringLiteral("请选择往来单位。  "));
        headerEdit(HeaderSlot::Partner)->setFocus();
        return std::nullopt;
    }
    s.Param1 = QString::number(djlx);
    s.Param2 = document().header.dwbm;
    // DialogResult is reset so that a value left from an earlier dialog cannot pass as a choice.
    s.Param3 = QStringLiteral("Enabled");
    s.DialogResult = 0;
    if (!core::windows().open(QStringLiteral("Tdjyy")) || s.DialogResult == 0)
        return std::nullopt;
    DocumentService service(connection(), settings());
    // The picker leaves the chosen document's id in OpenId; when the load returns nothing, nothing
    // is returned to the caller.
    std::optional<Document> earlier = service.load(s.OpenId);
    if (earlier) {
        // Only goods of the picked document's lines are copied into this window's goods cache.
        for (const DocumentLine &line : earlier->lines) {
            if (const GoodsInfo *g = earlier->goods.find(line.spbm))
                document().goods.insert(*g);
        }
    }
    return earlier;
}

void DocumentFrame::takeCostByMethod(int row, const std::function<bool()> &batchPicker)
{
    core::SharedState &s = core::shared();
    // Batch-costed goods ask for a batch; for other results no picker is shown.
    if (documents::takeCost(document().lines[row], s.Goods, CostRule::ByCostMethod)
        == CostStep::PickBatch) {
        // The warehouse is read from the header edit now, since it may have changed since the last
        // read.
        readHeader();
        s.Param1 = document().header.ckbm;
        s.Param2 = s.Goods.GoodsCode;
        s.Param3 = QStringLiteral("lrdj");
        s.DialogResult = 0;
        std::optional<BatchChoice> choice;
        if (batchPicker()) {
            BatchChoice c;
            c.ph = s.Result1;
            c.scrqText = s.Result2;
            c.scrq = s.ResultDate;
            c.jj = s.ResultFloat;
            choice = c;
        }
        applyBatchChoice(document().lines[row], choice);
    }
    // The row is redrawn in every case, whether a batch was asked for or not.
    lineModel()->lineChanged(row);
}

} // namespace documents::forms
