// Line entry of the document frame: goods lookup by code, barcode or name, the goods
// picker, adding and deleting lines.

#include "documents/forms/document_frame.h"

#include "core/master_lookup.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "documents/forms/line_grid_view.h"
#include "documents/goods_entry.h"
#include "documents/line_arithmetic.h"

#include <QHeaderView>

namespace documents::forms {

namespace {

// Whether the goods last looked up are costed by batch.
bool costedByBatch()
{
    // The result depends on the shared Goods of the last lookup, so each caller asks right after a
    // findGoods, before takeCost or any other lookup.
    return isCostedByBatch(core::shared().Goods);
}

} // namespace

// Tries the line's spbm against each lookup kind in turn and stops at the first hit. With "tm" the
// order is tm, bm, mc; with any other `by` it is bm, tm, mc. An out-of-range row or no hit returns
// false and leaves the line untouched. Example: a text found only by mc, looked up with "tm",
// misses tm and bm, and then mc supplies the goods.
bool DocumentFrame::findGoods(int row, const QString &by)
{
    if (row < 0 || row >= m_doc.lines.size())
        return false;
    DocumentLine &line = m_doc.lines[row];
    const QString code = line.spbm;
    const QStringList order = by == QLatin1String("tm")
                                  ? QStringList{"tm", "bm", "mc"}
                                  : QStringList{"bm", "tm", "mc"};
    std::optional<core::GoodsRecord> found;
    for (const QString &b : order) {
        found = core::LookupGoods(m_conn, code, b);
        if (found)
            break;
    }
    if (!found)
        return false;
    // The goods set gets one entry per GoodsCode, so a second line with the same goods adds
    // nothing to it.
    if (!m_doc.goods.contains(found->GoodsCode)) {
        GoodsInfo info;
        info.spbm = found->GoodsCode;
        info.spmc = found->GoodsName;
        info.spgg = found->GoodsSpec;
        info.spxh = found->GoodsModel;
        info.spcd = found->GoodsOrigin;
        info.jbdw = found->GoodsUnit;
        info.zdsj = found->GoodsMinPrice;
        m_doc.goods.insert(info);
    }
    // With entry closed, the goods are still recorded, but the line keeps its code, price and
    // defaults.
    if (entryOpen()) {
        line.spbm = found->GoodsCode;
        applyPriceDefault(line);
        applyFoundDefaults(line);
    }
    m_model->lineChanged(row);
    return true;
}

// settings() is read afresh on each call, so changed defaults apply to the next goods found.
void DocumentFrame::applyFoundDefaults(DocumentLine &line)
{
    const DocumentSettings s = settings();
    applyFoundGoodsDefaults(line, columnFlags(), s.defaultTaxRate, s.priceFormat);
}

// Rows out of range are ignored; the clear uses the current price format, and then the row is
// redrawn.
void DocumentFrame::clearRow(int row)
{
    if (row < 0 || row >= m_doc.lines.size())
        return;
    clearLine(m_doc.lines[row], settings().priceFormat);
    m_model->lineChanged(row);
}

// Replaces every line, then reloads and pads the model before moving the cursor; the cursor lands
// on row 0 only when the model has rows.
void DocumentFrame::setLines(const QVector<DocumentLine> &lines)
{
    m_doc.lines = lines;
    m_model->reload();
    m_model->padBlankLines(m_config.blankLines);
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, m_grid->firstColumn()));
}

// The trimmed text becomes the code and is looked up with tm first. If that fails, or the text is
// empty, the picker opens. An empty text puts the previous code back first, so typing only spaces
// over "A1" opens the picker on "A1".
void DocumentFrame::goodsCodeEntered(int row, const QString &text)
{
    if (!entryOpen() || row < 0 || row >= m_doc.lines.size())
        return;
    const QString previous = m_doc.lines[row].spbm;
    m_doc.lines[row].spbm = text.trimmed();
    if (!m_doc.lines[row].spbm.isEmpty() && findGoods(row, QStringLiteral("tm"))) {
        // The batch flag is read before takeCost, while the shared Goods still holds this lookup.
        const bool batch = costedByBatch();
        takeCost(row);
        m_model->lineChanged(row);
        // A line still blank after the lookup keeps the cursor where it is.
        if (!m_doc.lines[row].isBlank())
            m_grid->goToEntryAfterGoods(row, batch);
        return;
    }
    m_doc.lines[row].spbm = text.trimmed().isEmpty() ? previous : text.trimmed();
    pickGoods(row);
}

// The goods picker for line `row`: a choice fills the line and goes on to its quantity; a
// cancelled picker keeps a line whose code still finds its goods and empties it otherwise.
void DocumentFrame::pickGoods(int row)
{
    if (!entryOpen() || row < 0 || row >= m_doc.lines.size())
        return;
    DocumentLine &line = m_doc.lines[row];
    // On a cancel the code is retried by bm only. A line whose code still finds goods keeps them
    // and takes their cost; otherwise the row is cleared.
    if (!showGoodsPicker(line.spbm)) {
        if (findGoods(row, QStringLiteral("bm")))
            takeCost(row);
        else
            clearRow(row);
        m_grid->setFocus();
        return;
    }
    // The picker's choice is read from the shared Result1 and looked up by bm.
    m_doc.lines[row].spbm = core::shared().Result1;
    findGoods(row, QStringLiteral("bm"));
    const bool batch = costedByBatch();
    m_grid->setFocus();
    m_grid->goToEntryAfterGoods(row, batch);
    takeCost(row);
    m_model->lineChanged(row);
}

// The code column opens the code picker on any row; the other columns react only on lines that are
// not blank. The field name is lowercased before it is compared.
void DocumentFrame::gridDoubleClicked(const QModelIndex &index)
{
    if (!entryOpen() || !index.isValid())
        return;
    const QString field = m_model->column(index.column()).field.toLower();
    if (field == m_model->codeField()) {
        pickLineCode(index.row());
        return;
    }
    if (!m_doc.lines[index.row()].isBlank())
        cellDoubleClicked(index.row(), field);
}

// The picker is seeded with the current row's code, or an empty text when there is no current row;
// a cancel adds nothing.
void DocumentFrame::newLine()
{
    if (!entryOpen())
        return;
    const int cur = currentRow();
    const QString typed = cur >= 0 ? m_doc.lines[cur].spbm : QString();
    if (!showGoodsPicker(typed))
        return;
    // The chosen goods go on the first blank line, the place a new line takes.
    int row = 0;
    while (row < m_doc.lines.size() && !m_doc.lines[row].isBlank())
        ++row;
    // When every line is filled, the loop stops at size(), and blank lines are appended so that
    // `row` exists.
    if (row == m_doc.lines.size())
        m_model->appendBlankLines(m_config.blankLines);
    m_doc.lines[row].spbm = core::shared().Result1;
    findGoods(row, QStringLiteral("bm"));
    const bool batch = costedByBatch();
    // Padding again leaves blank lines below the line just filled.
    m_model->padBlankLines(m_config.blankLines);
    m_grid->setFocus();
    m_grid->goToEntryAfterGoods(row, batch);
    takeCost(row);
    m_model->lineChanged(row);
}

// After the removal, the cursor stays on the same index, clamped to the last row. Example: with 4
// rows left after deleting row 4, it goes to row 3.
void DocumentFrame::deleteLine()
{
    const int row = currentRow();
    if (!entryOpen() || row < 0)
        return;
    m_doc.lines.remove(row);
    m_model->reload();
    m_model->padBlankLines(m_config.blankLines);
    m_grid->setCurrentIndex(m_model->index(qMin(row, m_model->rowCount() - 1),
                                           m_grid->firstColumn()));
}

bool DocumentFrame::showGoodsPicker(const QString &typed)
{
    return m_dialogs.goodsPicker(currentWarehouse(), typed);
}

// The header is read first, so the picker sees a warehouse typed but not yet taken into m_doc.
QString DocumentFrame::currentWarehouse()
{
    readHeader();
    return m_doc.header.ckbm;
}

} // namespace documents::forms
