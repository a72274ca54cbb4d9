#include "masterdata/goods_store.h"

#include "core/data_module.h"
#include "core/numeric.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "masterdata/code_use.h"
#include "masterdata/goods_partner_texts.h"

#include <QSqlQuery>

namespace masterdata {

namespace {

const QString EditorColumns = QStringLiteral(
    "spbm, spjc, spmc, jbdw, spxh, spgg, spcd, ysj1, ysj2, ysj3, lsj, cbsf, sptm, BZQ, kcsx, "
    "kcxx, bz, zz, fl");
constexpr int EditorColumnCount = 19;

QString textOf(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

// The barcode as saved: none when it is blank.
QString barcodeAsStored(const QString &typed)
{
    return typed.trimmed().isEmpty() ? QString() : codeAsStored(typed);
}

QVariantList editorValues(const GoodsItem &g)
{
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
            g.zz ? 1 : 0,
            g.fl.isEmpty() ? QVariant() : QVariant(g.fl)};
}

} // namespace

bool costMethodLocked(const GoodsItem &goods)
{
    return goods.gzbz || goods.qckcsl > 0;
}

BoundStatement goodsListStatement()
{
    return {QStringLiteral("SELECT  g.*, c.flmc\nFROM spbm g, flbm c\nWHERE g.fl = c.flbm"),
            {}};
}

BoundStatement goodsFilterStatement(const GoodsFilter &filter)
{
    const BoundStatement where = filter.where();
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
    if (categoryName)
        categoryName->clear();
    QSqlQuery q = m_conn.exec(QStringLiteral("SELECT flbm, flmc FROM flbm WHERE flbm = ?")
                                  + m_conn.dialect().limitClause(1),
                              {groupCode});
    if (q.next()) {
        g.fl = q.value(0).toString();
        if (categoryName)
            *categoryName = textOf(q.value(1));
    }
    g.cbsf = defaultCostMethod;
    g.spbm = nextCode(false);
    return g;
}

std::optional<GoodsItem> GoodsStore::read(const QString &code)
{
    QSqlQuery q = m_conn.exec(QStringLiteral("select ") + EditorColumns
                                  + QStringLiteral(", gzbz, qckcsl from spbm where spbm = ?"),
                              {code});
    if (!q.next())
        return std::nullopt;
    GoodsItem g;
    g.spbm = textOf(q.value(0));
    g.spjc = textOf(q.value(1));
    g.spmc = textOf(q.value(2));
    g.jbdw = textOf(q.value(3));
    g.spxh = textOf(q.value(4));
    g.spgg = textOf(q.value(5));
    g.spcd = textOf(q.value(6));
    g.ysj1 = q.value(7).toDouble();
    g.ysj2 = q.value(8).toDouble();
    g.ysj3 = q.value(9).toDouble();
    g.lsj = q.value(10).toDouble();
    g.cbsf = textOf(q.value(11));
    g.sptm = textOf(q.value(12));
    g.BZQ = q.value(13).toInt();
    g.kcsx = q.value(14).toInt();
    g.kcxx = q.value(15).toInt();
    g.bz = textOf(q.value(16));
    g.zz = q.value(17).toInt() != 0;
    g.fl = textOf(q.value(18));
    g.gzbz = q.value(EditorColumnCount).toInt() != 0;
    g.qckcsl = q.value(EditorColumnCount + 1).toDouble();
    return g;
}

QString GoodsStore::categoryName(const QString &code)
{
    if (code.isEmpty())
        return {};
    return textOf(m_conn.scalar(QStringLiteral("select flmc from flbm where flbm = ?"), {code}));
}

QStringList GoodsStore::units()
{
    QStringList out;
    QSqlQuery q = m_conn.exec(QStringLiteral(" SELECT DISTINCT JBDW FROM spbm "));
    while (q.next()) {
        const QString unit = textOf(q.value(0));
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
    if (!oldCode.isEmpty() && isInUse(oldCode))
        return std::nullopt;
    return nextCode(noStock);
}

CheckResult GoodsStore::check(EditorMode mode, const GoodsItem &goods, const QString &oldCode)
{
    namespace f = goodsfield;
    if (goods.spbm.trimmed().isEmpty())
        return Refusal{texts::GoodsCodeMissing, f::Code};
    const QString barcode = barcodeAsStored(goods.sptm);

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
    const QString code = codeAsStored(goods.spbm);
    const qint64 codeTaken =
        adding ? m_conn.scalar(QStringLiteral("select count(*) from spbm where spbm = ?"), {code})
                     .toLongLong()
               : m_conn.scalar(QStringLiteral("select count(*) from spbm where spbm = ? "
                                              "and spbm <> ?"),
                               {code, oldCode})
                     .toLongLong();
    if (codeTaken > 0)
        return Refusal{texts::GoodsCodeTaken, f::Code};

    if (!barcode.isEmpty()) {
        const qint64 barcodeTaken =
            adding ? m_conn.scalar(QStringLiteral("select count(*) from spbm where sptm = ?"),
                                   {barcode})
                         .toLongLong()
                   : m_conn.scalar(QStringLiteral("select count(*) from spbm where sptm = ? "
                                                  "and spbm <> ?"),
                                   {barcode, oldCode})
                         .toLongLong();
        if (barcodeTaken > 0)
            return Refusal{texts::BarcodeTaken, f::Barcode};
    }

    if (goods.spmc.trimmed().isEmpty())
        return Refusal{texts::GoodsNameMissing, f::Name};
    return std::nullopt;
}

GoodsStore::SaveResult GoodsStore::save(EditorMode mode, const GoodsItem &goods,
                                        const QString &oldCode)
{
    SaveResult result;
    result.refusal = check(mode, goods, oldCode);
    if (result.refusal)
        return result;

    QVariantList params = editorValues(goods);
    const QStringList columns = EditorColumns.split(QStringLiteral(", "));
    if (mode == EditorMode::Add) {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        m_conn.execute(QStringLiteral("insert into spbm (%1, gzbz, qckcsl) values (%2, 0, 0)")
                           .arg(EditorColumns, marks.join(QStringLiteral(", "))),
                       params);
    } else {
        QStringList sets;
        for (const QString &c : columns)
            sets << c + QStringLiteral(" = ?");
        params << oldCode;
        m_conn.execute(QStringLiteral("update spbm set %1 where spbm = ?")
                           .arg(sets.join(QStringLiteral(", "))),
                       params);
    }
    result.code = codeAsStored(goods.spbm);
    return result;
}

bool GoodsStore::remove(const QString &code)
{
    try {
        m_conn.execute(QStringLiteral("delete from spbm where spbm = ?"), {code});
    } catch (const db::DbError &) {
        if (isInUse(code))
            return false;
        throw;
    }
    return true;
}

} // namespace masterdata
