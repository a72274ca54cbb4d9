/*
 * Reads, checks and writes goods rows of table spbm for the goods editor, and builds the goods
 * list's statements. EditorColumns fixes a 19-column order that editorValues and goodsFromValues
 * both follow, so read, save and keepTypedChanges pass rows around as value lists in that order.
 * read also fetches gzbz and qckcsl after them. save runs check first and passes its result, with
 * the typed and read value lists, to saveEditorRow.
 */
#include "masterdata/goods_store.h"

#include "core/data_module.h"
#include "core/numeric.h"
#include "db/connection.h"
#include "masterdata/code_use.h"
#include "masterdata/goods_partner_texts.h"
#include "masterdata/master_rows.h"
#include "masterdata/value_checks.h"

#include <QSqlQuery>

namespace masterdata {

namespace {

// editorValues, goodsFromValues and EditorColumnCount all follow this order and count, so a column
// added here needs all three changed.
const QString EditorColumns = QStringLiteral(
    "spbm, spjc, spmc, jbdw, spxh, spgg, spcd, ysj1, ysj2, ysj3, lsj, cbsf, sptm, BZQ, kcsx, "
    "kcxx, bz, zz, fl");
// read() finds gzbz at this index and qckcsl just after it.
constexpr int EditorColumnCount = 19;

// A new row starts unposted and without opening stock.
const EditorRowTable GoodsTable{QStringLiteral("spbm"),
                                QStringLiteral("spbm"),
                                EditorColumns,
                                {{QStringLiteral("gzbz"), QStringLiteral("0")},
                                 {QStringLiteral("qckcsl"), QStringLiteral("0")}}};

// The barcode as saved: none when it is blank.
QString barcodeAsStored(const QString &typed)
{
    // Whitespace only becomes a null QString; anything else goes through codeAsStored, like the
    // goods code.
    return typed.trimmed().isEmpty() ? QString() : codeAsStored(typed);
}

QVariantList editorValues(const GoodsItem &g)
{
    // Prices are rounded by core::roundQuantity before being written or compared. An empty
    // category becomes an invalid QVariant instead of an empty string.
    return {codeAsStored(g.spbm),
            g.spjc,
            g.spmc,
            g.jbdw,
            g.spxh,
            g.spgg,
            g.spcd,
            core::roundQuantity(g.ysj1),
            core::roundQuantity(g.ysj2),
            core::roundQuantity(g.ysj3),
            core::roundQuantity(g.lsj),
            g.cbsf,
            barcodeAsStored(g.sptm),
            g.BZQ,
            g.kcsx,
            g.kcxx,
            g.bz,
            g.zz,
            g.fl.isEmpty() ? QVariant() : QVariant(g.fl)};
}

// The editor's columns of `values` (as read or as stored) over `base`.
GoodsItem goodsFromValues(const QVariantList &v, GoodsItem g)
{
    // QVariantList::value gives an invalid QVariant past the end, so a short list leaves the
    // numbers 0. gzbz and qckcsl are not in the list and keep the base's values.
    g.spbm = textOrEmpty(v.value(0));
    g.spjc = textOrEmpty(v.value(1));
    g.spmc = textOrEmpty(v.value(2));
    g.jbdw = textOrEmpty(v.value(3));
    g.spxh = textOrEmpty(v.value(4));
    g.spgg = textOrEmpty(v.value(5));
    g.spcd = textOrEmpty(v.value(6));
    g.ysj1 = v.value(7).toDouble();
    g.ysj2 = v.value(8).toDouble();
    g.ysj3 = v.value(9).toDouble();
    g.lsj = v.value(10).toDouble();
    g.cbsf = textOrEmpty(v.value(11));
    g.sptm = textOrEmpty(v.value(12));
    g.BZQ = v.value(13).toInt();
    g.kcsx = v.value(14).toInt();
    g.kcxx = v.value(15).toInt();
    g.bz = textOrEmpty(v.value(16));
    // Any non-zero zz counts as not in use.
    g.zz = v.value(17).toInt() != 0;
    g.fl = textOrEmpty(v.value(18));
    return g;
}

} // namespace

bool costMethodLocked(const GoodsItem &goods)
{
    // Only a positive opening stock locks the method; zero or negative stock does not.
    return goods.gzbz || goods.qckcsl > 0;
}

BoundStatement goodsListStatement()
{
    return {QStringLiteral("SELECT  g.*, c.flmc\nFROM spbm g, flbm c\nWHERE g.fl = c.flbm\n"
                           "ORDER BY g.spbm"),
            {}};
}

BoundStatement goodsFilterStatement(const GoodsFilter &filter)
{
    const BoundStatement where = filter.where();
    // With no condition, every goods item is listed. Name 笔 gives select * from spbm where spmc
    // like ... order by zz DESC,spbm, with one bound pattern.
    if (where.sql.isEmpty())
        return {QStringLiteral(" select * from spbm order by zz DESC,spbm"), {}};
    return {QStringLiteral(" select * from spbm where ") + where.sql
                + QStringLiteral(" order by zz DESC,spbm"),
            where.params};
}

BoundStatement goodsQueryStatement(const QString &code, const QString &name,
                                   const QString &barcode)
{
    return containsQuery(QStringLiteral(" select * from spbm where 1=1 "),
                         {{QStringLiteral("spbm"), code},
                          {QStringLiteral("spmc"), name},
                          {QStringLiteral("sptm"), barcode}},
                         QStringLiteral(" order by zz DESC,spbm"));
}

GoodsStore::GoodsStore(db::Connection &conn)
    : m_conn(conn)
{}

QString GoodsStore::nextCode(bool noStock)
{
    core::DataModule dm(&m_conn);
    return dm.GetNextCode(QStringLiteral("spbm"), QStringLiteral("spbm"),
                          noStock ? NoStockGoodsPrefix : StockGoodsPrefix, GoodsCodeDigits);
}

GoodsItem GoodsStore::newGoods(const QString &groupCode, const QString &defaultCostMethod,
                               QString *categoryName)
{
    GoodsItem g;
    // Cleared first, so a category that does not exist leaves the caller with nothing.
    if (categoryName)
        categoryName->clear();
    const std::optional<CategoryRow> category =
        findCategory(m_conn, QStringLiteral("flbm"), QStringLiteral("flbm"),
                     QStringLiteral("flmc"), groupCode);
    if (category) {
        g.fl = category->code;
        if (categoryName)
            *categoryName = category->name;
    }
    g.cbsf = defaultCostMethod;
    // Always an SP code; codeForKind gives an FW code when the box is ticked.
    g.spbm = nextCode(false);
    return g;
}

std::optional<GoodsItem> GoodsStore::read(const QString &code)
{
    db::Rows q = m_conn.exec(QStringLiteral("select ") + EditorColumns
                                  + QStringLiteral(", gzbz, qckcsl from spbm where spbm = ?"),
                              {code});
    // No row with that code gives nullopt.
    if (!q.next())
        return std::nullopt;
    QVariantList values;
    for (int i = 0; i < EditorColumnCount; ++i)
        values << q.value(i);
    GoodsItem g = goodsFromValues(values, {});
    g.gzbz = q.value(EditorColumnCount).toInt() != 0;
    g.qckcsl = q.value(EditorColumnCount + 1).toDouble();
    return g;
}

QString GoodsStore::categoryName(const QString &code)
{
    return categoryNameOf(m_conn, QStringLiteral("flbm"), QStringLiteral("flbm"),
                          QStringLiteral("flmc"), code);
}

QStringList GoodsStore::units()
{
    QStringList out;
    // With no ORDER BY, the database decides the list's order. Blank and missing units are
    // dropped.
    db::Rows q = m_conn.exec(QStringLiteral(" SELECT DISTINCT JBDW FROM spbm "));
    while (q.next()) {
        const QString unit = textOrEmpty(q.value(0));
        if (!unit.isEmpty())
            out << unit;
    }
    return out;
}

bool GoodsStore::isInUse(const QString &code)
{
    return isCodeInUse(m_conn, QStringLiteral("spbm"), code);
}

std::optional<QString> GoodsStore::codeForKind(const QString &oldCode, bool noStock)
{
    // New goods (empty oldCode) always get a fresh code; goods in use keep their code and get
    // nothing.
    if (!oldCode.isEmpty() && isInUse(oldCode))
        return std::nullopt;
    return nextCode(noStock);
}

CheckResult GoodsStore::check(EditorMode mode, const GoodsItem &goods, const QString &oldCode)
{
    namespace f = goodsfield;
    // The code's presence is checked before anything else, so an empty code is reported even when
    // other fields are also wrong.
    if (goods.spbm.trimmed().isEmpty())
        return Refusal{texts::GoodsCodeMissing, f::Code};
    const QString barcode = barcodeAsStored(goods.sptm);
    const CheckResult textRefusal = checkTexts(
        GoodsTable.table,
        {{f::Code, QStringLiteral("商品编码"), goods.spbm},
         {QStringLiteral("spjc"), QStringLiteral("简称"), goods.spjc},
         {f::Name, QStringLiteral("商品名称"), goods.spmc},
         {QStringLiteral("jbdw"), QStringLiteral("基本单位"), goods.jbdw},
         {QStringLiteral("spxh"), QStringLiteral("商品型号"), goods.spxh},
         {QStringLiteral("spgg"), QStringLiteral("商品规格"), goods.spgg},
         {QStringLiteral("spcd"), QStringLiteral("产地"), goods.spcd},
         {f::Barcode, QStringLiteral("商品条码"), goods.sptm},
         {QStringLiteral("bz"), QStringLiteral("备注"), goods.bz}});
    if (textRefusal)
        return textRefusal;
    const std::pair<double, std::pair<const char *, QString>> prices[] = {
        {goods.ysj1, {"预售价1", f::Price1}},
        {goods.ysj2, {"预售价2", f::Price2}},
        {goods.ysj3, {"预售价3", f::Price3}},
        {goods.lsj, {"零售价", f::RetailPrice}},
    };
    for (const auto &p : prices) {
        // Every size check here runs before any sign check below.
        if (CheckResult r = checkNumber(p.first, core::QuantityLimit,
                                        QString::fromUtf8(p.second.first), p.second.second))
            return r;
    }
    // The shelf life is kept in a small integer column.
    if (CheckResult r = checkNumber(goods.BZQ, 32768, QStringLiteral("保质期"), f::ShelfLife))
        return r;

    if (goods.ysj1 < 0)
        return Refusal{texts::Price1Negative, f::Price1};
    if (goods.ysj2 < 0)
        return Refusal{texts::Price2Negative, f::Price2};
    if (goods.ysj3 < 0)
        return Refusal{texts::Price3Negative, f::Price3};
    if (goods.lsj < 0)
        return Refusal{texts::RetailPriceNegative, f::RetailPrice};
    if (goods.BZQ < 0)
        return Refusal{texts::ShelfLifeNegative, f::ShelfLife};
    if (goods.kcsx < 0)
        return Refusal{texts::UpperLimitNegative, f::UpperLimit};
    if (goods.kcxx < 0)
        return Refusal{texts::LowerLimitNegative, f::LowerLimit};
    // An upper limit of 0 means none; equal limits pass.
    if (goods.kcsx > 0 && goods.kcsx < goods.kcxx)
        return Refusal{texts::LimitsReversed, f::LowerLimit};

    const bool adding = mode == EditorMode::Add;
    // The code is compared in the stored form it would be written in.
    const QString code = codeAsStored(goods.spbm);
    const auto taken = [&](const QString &column, const QString &value) {
        return isValueTaken(m_conn, GoodsTable.table, column, value, adding,
                            GoodsTable.codeColumn, oldCode);
    };
    if (taken(QStringLiteral("spbm"), code))
        return Refusal{texts::GoodsCodeTaken, f::Code};
    // A blank barcode skips the lookup, so any number of goods may have none.
    if (!barcode.isEmpty() && taken(QStringLiteral("sptm"), barcode))
        return Refusal{texts::BarcodeTaken, f::Barcode};

    // The name is checked last, so a taken code or barcode is reported before a missing name.
    if (goods.spmc.trimmed().isEmpty())
        return Refusal{texts::GoodsNameMissing, f::Name};
    return std::nullopt;
}

GoodsStore::SaveResult GoodsStore::save(EditorMode mode, const GoodsItem &goods,
                                        const GoodsItem &read)
{
    // check gets read.spbm as oldCode. The lambda builds both value lists only when saveEditorRow
    // calls it.
    return saveEditorRow(
        m_conn, GoodsTable, mode, check(mode, goods, read.spbm),
        [&] { return std::pair{editorValues(goods), editorValues(read)}; }, goods.spbm,
        read.spbm);
}

GoodsItem GoodsStore::keepTypedChanges(const GoodsItem &read, const GoodsItem &typed,
                                       const GoodsItem &fresh)
{
    // All three items go through editorValues, so the helper works column by column. fresh is also
    // the base, so gzbz and qckcsl come from it.
    return goodsFromValues(core::keepTypedChanges(editorValues(read), editorValues(typed),
                                                  editorValues(fresh)),
                           fresh);
}

bool GoodsStore::remove(const QString &code)
{
    return removeUnlessInUse(m_conn, GoodsTable.table, GoodsTable.codeColumn, code);
}

} // namespace masterdata
