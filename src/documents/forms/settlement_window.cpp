/*
 * Builds the supplier payment (type 3) and customer receipt (type 6) windows on DocumentFrame.
 * Each line names one settled document and carries its amounts in `extra` under the grid's column
 * keys; only `jsje`, the settled amount, is typed or spread by allocate(). In a new document,
 * choosing the partner runs listOpenDocuments, which passes the partner's open documents to
 * showDocuments and from there to setLines. For a saved document, documentReplaced refreshes the
 * lines through describeSavedLines. `m_reselected` is the one piece of state the methods share:
 * reselect sets it, while modeApplied and a successful saveResettlement clear it. updateButtons
 * reads it together with mode() to decide which buttons work and whether lines can be edited.
 */
#include "documents/forms/settlement_window.h"

#include "core/data_module.h"
#include "core/bill_forms.h"
#include "core/message_boxes.h"
#include "core/numeric.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "documents/document_query.h"
#include "documents/forms/save_failure_text.h"
#include "documents/document_service.h"
#include "documents/forms/document_formats.h"
#include "documents/forms/line_grid_view.h"
#include "documents/line_arithmetic.h"
#include "documents/settlement_allocation.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/number_box.h"

#include <QPushButton>
#include <QSqlQuery>

namespace documents::forms {

const QString SettlementWindow::ReselectQuestion = QStringLiteral("确认重新结算票据？   ");
const QString SettlementWindow::ExitQuestion = QStringLiteral("单据是否保存。   ");

namespace {

const QString ReselectButton = QStringLiteral("reselect");
const QString AllocateButton = QStringLiteral("allocate");

// A row of the form is blank when it names no document.
bool namesNoDocument(const DocumentLine &line)
{
    // The line model takes this as its blank test, and allocate and openSettled use it to skip
    // lines that name no document.
    return settledDocument(line) == 0;
}

// The settled amount typed on a line: any finite amount on a line with a document, kept
// to six decimals; a line without a document keeps 0.
bool setSettledCell(DocumentLine &line, const QString &text, const QString &)
{
    // On a line without a document the cell is forced to 0 and accepted, so text typed on a blank
    // line never leaves an amount behind.
    if (settledDocument(line) == 0) {
        line.extra.insert(QStringLiteral("jsje"), 0.0);
        return true;
    }
    const std::optional<double> v = readCellNumber(text);
    // Returns false, leaving `jsje` untouched here, when readCellNumber cannot read the text or
    // core::fitsAmount refuses the value.
    if (!v || !core::fitsAmount(*v))
        return false;
    // Kept to six decimals, so a typed 12.3456789 is stored as 12.345679.
    line.extra.insert(QStringLiteral("jsje"), core::roundTo(*v, 6));
    return true;
}

// How a listed document shows on a line: its date, number, summary, amount and balance
// (in the shown sign), the settled amount to be typed.
void describe(DocumentLine &line, const OpenDocument &d)
{
    // `jsje` is not set here; showDocuments gives it 0 through settlementLine. `djlx` is kept so
    // openSettled knows which window opens the document.
    line.extra.insert(QStringLiteral("rq"), d.rq);
    line.extra.insert(QStringLiteral("djbh"), d.djbh);
    line.extra.insert(QStringLiteral("zy"), d.zy);
    line.extra.insert(QStringLiteral("ye"), d.ye);
    line.extra.insert(QStringLiteral("djlx"), d.djlx);
    line.je = d.je;
}

// Type 3 gets the payment captions and the fkd report; any other type, including 6, gets the
// receipt ones. Of the six columns, only `jsje` has its editable flag set.
FrameConfig settlementConfig(int djlx)
{
    const bool payment = djlx == 3;
    FrameConfig c;
    c.djlx = djlx;
    c.title = payment ? QStringLiteral("____付款单____") : QStringLiteral("____收款单____");
    c.reportKey = payment ? QStringLiteral("fkd") : QStringLiteral("skd");
    c.header = {{HeaderSlot::Partner, payment ? QStringLiteral("收款单位")
                                              : QStringLiteral("付款单位")},
                {HeaderSlot::Handler, QStringLiteral("经手人")},
                {HeaderSlot::Department, QStringLiteral("部门")},
                {HeaderSlot::Account, payment ? QStringLiteral("付款账户")
                                              : QStringLiteral("收款账户")}};
    c.amountCaption = payment ? QStringLiteral("付款金额") : QStringLiteral("收款金额");
    const QString money = amountFormat();
    c.columns = {
        {QStringLiteral("rq"), QStringLiteral("日期"), false, {}, {}, 90},
        {QStringLiteral("djbh"), QStringLiteral("单据编号"), false, {}, {}, 150},
        {QStringLiteral("zy"), QStringLiteral("摘要"), false, {}, {}, 220},
        {QStringLiteral("je"), QStringLiteral("票据金额"), false, money, money, 100},
        {QStringLiteral("ye"), QStringLiteral("余额"), false, money, money, 100},
        {QStringLiteral("jsje"), QStringLiteral("结算金额"), true, money, money, 100},
    };
    c.columns[0].footerLabel = QStringLiteral("合计");
    c.buttons = {{ReselectButton, QStringLiteral("重选单据"), ButtonMode::Always},
                 {AllocateButton, QStringLiteral("自动分配"), ButtonMode::Always}};
    c.exitQuestion = SettlementWindow::ExitQuestion;
    c.goodsLines = false;
    c.blankLines = 11;
    return c;
}

} // namespace

SettlementWindow::SettlementWindow(db::Connection &conn, int djlx, QWidget *parent)
    : DocumentFrame(conn, parent)
{
    build(settlementConfig(djlx));
    lineModel()->setBlankTest(&namesNoDocument);
    lineModel()->setCellRule(QStringLiteral("jsje"), &setSettledCell);
    button(QStringLiteral("config"))->hide();
    connect(button(ReselectButton), &QPushButton::clicked, this, &SettlementWindow::reselect);
    connect(button(AllocateButton), &QPushButton::clicked, this, &SettlementWindow::allocate);
    // After the frame's reversal: a reversed document is not settled anew.
    connect(button(QStringLiteral("hc")), &QPushButton::clicked, this,
            &SettlementWindow::updateButtons);
    // Relisting happens only in a new document (mode 1), so a saved document's lines are never
    // replaced by the partner's open documents.
    connect(headerEdit(HeaderSlot::Partner), &HeaderCodeEdit::changed, this, [this] {
        if (mode() == 1)
            listOpenDocuments();
    });
    // A double-click on a line opens the document that line settles.
    connect(grid(), &QAbstractItemView::doubleClicked, this, &SettlementWindow::openSettled);
}

void SettlementWindow::newHeaderDefaults(DocumentHeader &header)
{
    // Money moves through an account, never through a warehouse.
    header.ckbm.clear();
}

void SettlementWindow::modeApplied()
{
    // Any change of mode drops a pending resettlement before the buttons are worked out again.
    m_reselected = false;
    updateButtons();
}

void SettlementWindow::updateButtons()
{
    const DocumentHeader &h = document().header;
    // For example, mode 1 disables 重选单据 and enables 自动分配 and editing. Mode 2 while reselected
    // disables hc, prev and next, so the window cannot move away from a resettlement that has not
    // been saved.
    const bool settledOne = mode() == 2 && h.id > 0 && !h.hcbz && !h.hcd;
    button(ReselectButton)->setEnabled(settledOne && !m_reselected);
    button(AllocateButton)->setEnabled(mode() == 1 || m_reselected);
    if (m_reselected) {
        for (const char *key : {"hc", "prev", "next"})
            button(QLatin1String(key))->setEnabled(false);
    } else if (mode() != 1) {
        for (const char *key : {"prev", "next"})
            button(QLatin1String(key))->setEnabled(true);
    }
    lineModel()->setEditable(mode() == 1 || m_reselected);
}

void SettlementWindow::documentReplaced()
{
    // Only saved documents are described; a new one keeps the lines that listOpenDocuments showed.
    if (document().header.id <= 0)
        return;
    describeSavedLines();
    updateButtons();
}

// A saved document's lines, each with its document's current balance.
void SettlementWindow::describeSavedLines()
{
    Document &doc = document();
    const bool described = std::any_of(doc.lines.cbegin(), doc.lines.cend(),
                                       [](const DocumentLine &l) { return !namesNoDocument(l); });
    if (!described) {
        // Just saved: the layer keeps no settlement lines in the document; read them back.
        DocumentService service(connection(), settings());
        if (std::optional<Document> saved = service.load(doc.header.id))
            doc.lines = saved->lines;
    }
    // Each named document is read again from prindx, so `je` and `ye` show current values. A
    // document no longer found leaves its line as it was.
    for (DocumentLine &line : doc.lines) {
        const qint64 djid = settledDocument(line);
        if (djid == 0)
            continue;
        db::Rows q = connection().exec(
            QStringLiteral("SELECT rq, djbh, zy, je, ye, djlx FROM prindx WHERE id = ?"), {djid});
        if (!q.next())
            continue;
        OpenDocument d;
        d.id = djid;
        d.rq = q.value(0).toDate();
        d.djbh = q.value(1).toString();
        d.zy = q.value(2).toString();
        d.djlx = q.value(5).toInt();
        // Both amounts pass through shownBalance with the listed document's type and this window's
        // type, as the open-document list does.
        d.je = shownBalance(q.value(3).toDouble(), d.djlx, djlx());
        d.ye = shownBalance(q.value(4).toDouble(), d.djlx, djlx());
        describe(line, d);
    }
}

void SettlementWindow::listOpenDocuments()
{
    // The header is read first, so the query uses the partner just chosen.
    readHeader();
    try {
        showDocuments(openDocuments(connection(), djlx(), document().header.dwbm));
    } catch (const db::DbError &e) {
        // No document of the partner chosen before stays listed as the new one's.
        showDocuments({});
        masterdata::forms::showDbError(e);
    }
}

void SettlementWindow::showDocuments(const QVector<OpenDocument> &documents)
{
    QVector<DocumentLine> lines;
    for (int i = 0; i < documents.size(); ++i) {
        // Lines are numbered from 1 in list order, each with a settled amount of 0. setLines
        // replaces every line, so amounts typed earlier are lost when the list is shown again.
        DocumentLine line = settlementLine(i + 1, documents.at(i).id, 0.0);
        describe(line, documents.at(i));
        lines << line;
    }
    setLines(lines);
}

void SettlementWindow::allocate()
{
    // In a new document the header is read so that `sfje` is the amount just typed. In a saved
    // one, allocation works only while reselected.
    if (mode() == 1)
        readHeader();
    else if (!m_reselected)
        return;
    QVector<int> rows;
    QVector<double> shown;
    Document &doc = document();
    for (int r = 0; r < doc.lines.size(); ++r) {
        if (namesNoDocument(doc.lines.at(r)))
            continue;
        rows << r;
        shown << doc.lines.at(r).extra.value(QStringLiteral("ye")).toDouble();
    }
    const Allocation a = allocateSettlement(doc.header.sfje, shown);
    for (int i = 0; i < rows.size(); ++i)
        doc.lines[rows.at(i)].extra.insert(QStringLiteral("jsje"), a.settled.at(i));
    // Amounts were written straight into the document's lines, bypassing the cell rule, so the
    // model must reload to show them.
    lineModel()->reload();
}

void SettlementWindow::reselect()
{
    const DocumentHeader &h = document().header;
    // These guards repeat updateButtons' conditions, so a call while the button would be disabled
    // does nothing.
    if (mode() != 2 || m_reselected || h.id <= 0 || h.hcbz || h.hcd)
        return;
    if (!core::Confirm(ReselectQuestion))
        return;
    // Nothing is written yet: the settlement saved stays until the new one replaces it.
    try {
        // If the query throws, showDocuments is never reached: the lines stay as they were and the
        // flag stays false.
        showDocuments(resettlementDocuments(connection(), djlx(), h.dwbm, h.id));
    } catch (const db::DbError &e) {
        masterdata::forms::showDbError(e);
        return;
    }
    // The flag is set only after the documents are listed; updateButtons then makes the lines
    // editable and locks hc, prev and next.
    m_reselected = true;
    updateButtons();
    grid()->setFocus();
}

bool SettlementWindow::saveResettlement()
{
    // When the check refuses, the resettlement stays pending and nothing is written.
    if (!runCheckOnly())
        return false;
    DocumentService service(connection(), settings());
    const qint64 id = document().header.id;
    const SaveResult result = service.resettle(id, document().lines, core::dm1().rights(),
                                                    DocumentQueryRight);
    // On failure the flag stays set, so the user can correct the lines and leave again.
    if (!result.saved()) {
        core::ShowInfo(notSavedText(result.message, connection()));
        return false;
    }
    m_reselected = false;
    showSaved(id);
    updateButtons();
    return true;
}

void SettlementWindow::exitWindow()
{
    // A new document asks only once a partner is chosen. Yes followed by a failed save keeps the
    // window open; No, or no partner, closes it unsaved.
    if (mode() == 1) {
        readHeader();
        if (!document().header.dwbm.isEmpty() && core::Confirm(ExitQuestion)
            && !checkAndSave()) {
            return;
        }
        reject();
        return;
    }
    // A saved document asks only while reselected. No closes it and drops the resettlement, since
    // nothing was written.
    if (m_reselected && core::Confirm(ExitQuestion) && !saveResettlement())
        return;
    reject();
}

QList<QPair<QString, QString>> SettlementWindow::printVariables()
{
    // The partner's six, the account, the amount, the date and the number.
    return DocumentFrame::printVariables().mid(0, 10);
}

void SettlementWindow::openSettled(const QModelIndex &index)
{
    // Rows past the document's lines are ignored.
    if (!index.isValid() || index.row() >= document().lines.size())
        return;
    const DocumentLine &line = document().lines.at(index.row());
    const qint64 djid = settledDocument(line);
    if (djid == 0)
        return;
    // Opens in mode 2 the window for the type that describe stored in `extra`.
    core::OpenBillForm(line.extra.value(QStringLiteral("djlx")).toInt(), 2, djid);
}

} // namespace documents::forms

// Registers both windows, each shown modally through showModal.
JXC_REGISTER_WINDOW(Tfkd, masterdata::forms::showModal<documents::forms::Tfkd>)
JXC_REGISTER_WINDOW(Tskd, masterdata::forms::showModal<documents::forms::Tskd>)
