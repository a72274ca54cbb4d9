/*
 * Implements the goods-line arithmetic and the rules for storing edited cells. Each cell setter
 * parses the typed text, rounds it to 6 decimals, applies that cell's clamp and then recomputes
 * the derived amounts through recalcLine. The column helpers read the discount and tax column
 * state from lpz. They either force hidden columns to neutral values (discount 1, tax rate 0) or
 * report which columns a saved document still needs to show.
 */
#include "documents/line_arithmetic.h"

#include "core/formats.h"
#include "db/connection.h"

#include <QSqlQuery>

#include <cmath>

namespace documents {

namespace {

double r2(double v)
{
    return core::roundToPattern(v, core::FormatRound2);
}

// Stores `value` into `member` by the cell rules: a blank line keeps 0.
bool setNumberCell(DocumentLine &line, double DocumentLine::*member, const QString &text,
                   const QString &priceFormat, double (*normalise)(double))
{
    // Text that is not a number returns false before anything is written, so a refused cell leaves
    // the line unchanged.
    const std::optional<double> value = readCellNumber(text);
    if (!value)
        return false;
    // A blank line stores 0 and is not recomputed, but invalid text is still refused first.
    if (line.isBlank()) {
        line.*member = 0;
        return true;
    }
    double v = core::roundToPattern(*value, core::FormatRound6);
    if (normalise)
        v = normalise(v);
    line.*member = v;
    recalcLine(line, priceFormat);
    return true;
}

// A typed 0 or -0.5 is stored as 1, meaning no discount, while 0.9 stays 0.9.
double noDiscountBelowZero(double v)
{
    return v <= 0 ? 1.0 : v;
}

double noTaxBelowZero(double v)
{
    return v < 0 ? 0.0 : v;
}

} // namespace

void recalcLine(DocumentLine &line, const QString &priceFormat)
{
    const auto rp = [&](double v) { return core::roundToPattern(v, priceFormat); };
    // Worked example with sl 3, dj 10, zk 0.9, sll 13 and format "0.##": je 30, zkdj 9, zkje 27,
    // sj 3.51, hsje 30.51, hsdj 1.17 + 9 = 10.17; zkje and hsdj build on the already rounded zkdj,
    // so this order of steps matters.
    line.je = r2(line.sl * line.dj);
    line.zkdj = rp(line.zk * line.dj);
    line.zkje = r2(line.sl * line.zkdj);
    line.sj = r2(line.sll / 100 * line.zkje);
    line.hsje = r2(line.sj + line.zkje);
    line.hsdj = rp(line.sll / 100 * line.zkdj) + line.zkdj;
}

void recalcStockLine(DocumentLine &line)
{
    line.je = r2(line.sl * line.dj);
}

std::optional<double> readCellNumber(const QString &text)
{
    return core::parseTypedNumber(text);
}

bool setQuantityCell(DocumentLine &line, const QString &text, const QString &priceFormat)
{
    return setNumberCell(line, &DocumentLine::sl, text, priceFormat, nullptr);
}

bool setPriceCell(DocumentLine &line, const QString &text, const QString &priceFormat)
{
    return setNumberCell(line, &DocumentLine::dj, text, priceFormat, nullptr);
}

bool setDiscountCell(DocumentLine &line, const QString &text, const QString &priceFormat)
{
    return setNumberCell(line, &DocumentLine::zk, text, priceFormat, noDiscountBelowZero);
}

bool setTaxRateCell(DocumentLine &line, const QString &text, const QString &priceFormat)
{
    return setNumberCell(line, &DocumentLine::sll, text, priceFormat, noTaxBelowZero);
}

bool setReturnDiscountCell(DocumentLine &line, const QString &text, const QString &priceFormat)
{
    const std::optional<double> value = readCellNumber(text);
    if (!value)
        return false;
    // The number is turned back into 2-decimal text and parsed again by setDiscountCell, so the
    // rounding happens before the rule that maps 0 or less to 1.
    return setDiscountCell(line, core::formatNumber(*value, core::FormatRound2), priceFormat);
}

void applyFoundGoodsDefaults(DocumentLine &line, const ColumnFlags &flags, double defaultTaxRate,
                             const QString &priceFormat)
{
    // The default tax rate is applied only while the discount was 0, so a line that already
    // carries a discount keeps its tax rate of 0.
    if (line.zk == 0) {
        line.zk = 1;
        if (line.sll == 0 && flags.taxShown)
            line.sll = defaultTaxRate;
    }
    recalcLine(line, priceFormat);
}

int applyHiddenColumns(QVector<DocumentLine> &lines, const ColumnFlags &flags,
                       const QString &priceFormat)
{
    int changed = 0;
    for (DocumentLine &line : lines) {
        // Blank lines are never altered or counted, and a line is counted once even when both
        // discount and tax rate change.
        if (line.isBlank())
            continue;
        bool touched = false;
        if (!flags.discountShown && line.zk != 1) {
            line.zk = 1;
            touched = true;
        }
        if (!flags.taxShown && line.sll != 0) {
            line.sll = 0;
            touched = true;
        }
        if (touched) {
            recalcLine(line, priceFormat);
            ++changed;
        }
    }
    return changed;
}

ColumnFlags columnsToReveal(const QVector<DocumentLine> &lines)
{
    ColumnFlags reveal{false, false};
    for (const DocumentLine &line : lines) {
        if (line.isBlank())
            continue;
        reveal.discountShown = reveal.discountShown || line.zk != 1;
        reveal.taxShown = reveal.taxShown || line.sll != 0;
    }
    return reveal;
}

ColumnFlags readColumnFlags(db::Connection &conn, int layout)
{
    // Only rows with xtbz 0 are read; a field missing there keeps the ColumnFlags default, and a
    // later duplicate row overrides an earlier one.
    ColumnFlags flags;
    db::Rows q = conn.exec(
        QStringLiteral("SELECT zdlm, xsbz FROM lpz WHERE djlx = ? AND xtbz = 0"), {layout});
    while (q.next()) {
        const QString field = q.value(0).toString().trimmed();
        const bool shown = q.value(1).toInt() != 0;
        // Field names are matched trimmed and case-insensitively, and any field other than ZK and
        // SLL is ignored.
        if (field.compare(QLatin1String("ZK"), Qt::CaseInsensitive) == 0)
            flags.discountShown = shown;
        else if (field.compare(QLatin1String("SLL"), Qt::CaseInsensitive) == 0)
            flags.taxShown = shown;
    }
    return flags;
}

void clearLine(DocumentLine &line, const QString &priceFormat)
{
    line.spbm.clear();
    // An item line's code and the name shown beside it.
    line.extra.remove(QStringLiteral("bm"));
    line.extra.remove(QStringLiteral("mc"));
    // The unit cost and invoiced amount are zeroed too, so the following recalcLine leaves every
    // derived amount at 0.
    line.sl = line.dj = line.zk = line.sll = line.kpje = line.cbjj = 0;
    // Zeroing yyid and yyhh unlinks the line from its source order line or sale.
    line.yyid = 0;
    line.yyhh = 0;
    line.bz.clear();
    line.ph.clear();
    line.scrq = QDate();
    recalcLine(line, priceFormat);
}

} // namespace documents
