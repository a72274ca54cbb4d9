#include "masterdata/partner_store.h"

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
    "dwbm, dwjc, dwmc, lxr, dh, yb, dz, dq, sh, khh, skqx, ysksx, cz, bz, zz");

QString textOf(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

// A number box's text as the number saved: empty (or not a number) is 0.
QString numberText(const QVariant &v)
{
    return QString::number(v.toDouble(), 'g', 15);
}

QVariantList editorValues(const Partner &p)
{
    return {codeAsStored(p.dwbm),
            p.dwjc,
            p.dwmc,
            p.lxr,
            p.dh,
            p.yb,
            p.dz,
            p.dq.isEmpty() ? QVariant() : QVariant(p.dq),
            p.sh,
            p.khh,
            p.skqx.trimmed().toInt(),
            core::roundAmount(p.ysksx.trimmed().toDouble()),
            p.cz,
            p.bz,
            p.zz ? 1 : 0};
}

} // namespace

BoundStatement partnerListStatement()
{
    return {QStringLiteral("SELECT c.*, d.dqmc\nFROM wldwbm c, dqbm d \nWHERE c.dq = d.dqbm"),
            {}};
}

BoundStatement partnerQueryStatement(const QString &code, const QString &name)
{
    return containsQuery(QStringLiteral(" select * from wldwbm where 1=1 "),
                         {{QStringLiteral("dwbm"), code}, {QStringLiteral("dwmc"), name}},
                         QStringLiteral(" order by zz DESC,dwbm"));
}

QString partnerPickerSql()
{
    return QStringLiteral("select  dwbm,dwmc,qmys-qmyf as ysye,dq as dqbm\nfrom wldwbm\n"
                          "where zz=0 \norder by dwbm");
}

PartnerStore::PartnerStore(db::Connection &conn)
    : m_conn(conn)
{}

QString PartnerStore::nextCode()
{
    core::DataModule dm(&m_conn);
    return dm.GetNextCode(QStringLiteral("wldwbm"), QStringLiteral("dwbm"), PartnerPrefix,
                          PartnerCodeDigits);
}

Partner PartnerStore::newPartner(const QString &groupCode, QString *categoryName)
{
    Partner p;
    if (categoryName)
        categoryName->clear();
    QSqlQuery q = m_conn.exec(QStringLiteral("SELECT DQBM, DQMC FROM dqbm WHERE DQBM = ?")
                                  + m_conn.dialect().limitClause(1),
                              {groupCode});
    if (q.next()) {
        p.dq = q.value(0).toString();
        if (categoryName)
            *categoryName = textOf(q.value(1));
    }
    p.dwbm = nextCode();
    p.skqx = QStringLiteral("0");
    p.ysksx = QStringLiteral("0");
    return p;
}

std::optional<Partner> PartnerStore::read(const QString &code)
{
    QSqlQuery q = m_conn.exec(QStringLiteral("select ") + EditorColumns
                                  + QStringLiteral(" from wldwbm where dwbm = ?"),
                              {code});
    if (!q.next())
        return std::nullopt;
    Partner p;
    p.dwbm = textOf(q.value(0));
    p.dwjc = textOf(q.value(1));
    p.dwmc = textOf(q.value(2));
    p.lxr = textOf(q.value(3));
    p.dh = textOf(q.value(4));
    p.yb = textOf(q.value(5));
    p.dz = textOf(q.value(6));
    p.dq = textOf(q.value(7));
    p.sh = textOf(q.value(8));
    p.khh = textOf(q.value(9));
    p.skqx = numberText(q.value(10));
    p.ysksx = numberText(q.value(11));
    p.cz = textOf(q.value(12));
    p.bz = textOf(q.value(13));
    p.zz = q.value(14).toInt() != 0;
    return p;
}

QString PartnerStore::categoryName(const QString &code)
{
    if (code.isEmpty())
        return {};
    return textOf(m_conn.scalar(QStringLiteral("select dqmc from dqbm where dqbm = ?"), {code}));
}

bool PartnerStore::isInUse(const QString &code)
{
    return isCodeInUse(m_conn, QStringLiteral("wldwbm"), code);
}

CheckResult PartnerStore::check(EditorMode mode, const Partner &partner, const QString &oldCode)
{
    namespace f = partnerfield;
    if (partner.dwbm.trimmed().isEmpty())
        return Refusal{texts::PartnerCodeMissing, f::Code};
    if (partner.skqx.trimmed().startsWith(QLatin1Char('-')))
        return Refusal{texts::TermNegative, f::Term};
    if (partner.ysksx.trimmed().startsWith(QLatin1Char('-')))
        return Refusal{texts::CreditNegative, f::Credit};

    const QString code = codeAsStored(partner.dwbm);
    const qint64 taken =
        mode == EditorMode::Add
            ? m_conn.scalar(QStringLiteral("select count(*) from wldwbm where dwbm = ?"), {code})
                  .toLongLong()
            : m_conn.scalar(QStringLiteral("select count(*) from wldwbm where dwbm = ? "
                                           "and dwbm <> ?"),
                            {code, oldCode})
                  .toLongLong();
    if (taken > 0)
        return Refusal{texts::PartnerCodeTaken, f::Code};

    if (partner.dwmc.trimmed().isEmpty())
        return Refusal{texts::PartnerNameMissing, f::Name};
    return std::nullopt;
}

PartnerStore::SaveResult PartnerStore::save(EditorMode mode, const Partner &partner,
                                            const QString &oldCode)
{
    SaveResult result;
    result.refusal = check(mode, partner, oldCode);
    if (result.refusal)
        return result;

    QVariantList params = editorValues(partner);
    const QStringList columns = EditorColumns.split(QStringLiteral(", "));
    if (mode == EditorMode::Add) {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        m_conn.execute(QStringLiteral("insert into wldwbm (%1) values (%2)")
                           .arg(EditorColumns, marks.join(QStringLiteral(", "))),
                       params);
    } else {
        QStringList sets;
        for (const QString &c : columns)
            sets << c + QStringLiteral(" = ?");
        params << oldCode;
        m_conn.execute(QStringLiteral("update wldwbm set %1 where dwbm = ?")
                           .arg(sets.join(QStringLiteral(", "))),
                       params);
    }
    result.code = codeAsStored(partner.dwbm);
    return result;
}

bool PartnerStore::remove(const QString &code)
{
    try {
        m_conn.execute(QStringLiteral("delete from wldwbm where dwbm = ?"), {code});
    } catch (const db::DbError &) {
        if (isInUse(code))
            return false;
        throw;
    }
    return true;
}

} // namespace masterdata
