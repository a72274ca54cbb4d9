#include "documents/document_query.h"

#include "core/document_types.h"
#include "core/like_pattern.h"
#include "core/rights_cache.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "masterdata/value_checks.h"

#include <QSqlQuery>

namespace documents {

DocumentCriteria DocumentCriteria::lastDays(const QDate &today)
{
    DocumentCriteria c;
    c.start = today.addDays(-30);
    c.end = today;
    return c;
}

masterdata::CheckResult checkCriteria(const DocumentCriteria &c)
{
    const std::pair<const char *, std::pair<const char *, const QString *>> texts[] = {
        {"dwbm", {"单位", &c.partner}},      {"ckbm", {"仓库", &c.warehouse}},
        {"bmbm", {"部门", &c.department}},   {"jsr", {"经手人", &c.handler}},
        {"xjyhbm", {"账户", &c.account}},    {"djbh", {"单据编号", &c.number}},
        {"zy", {"摘要", &c.summary}},        {"zdr", {"制单人", &c.maker}},
    };
    for (const auto &[field, box] : texts) {
        if (!db::isStorableText(*box.second))
            return masterdata::Refusal{
                masterdata::texts::textNotStorable(QString::fromUtf8(box.first)),
                QString::fromLatin1(field)};
    }
    return std::nullopt;
}

masterdata::BoundStatement documentQuery(const DocumentCriteria &criteria)
{
    masterdata::BoundStatement s;
    s.sql = QStringLiteral(
        "select p.id, p.rq, p.djbh, p.djlx, p.dwbm, w.dwmc, p.zy, p.je, p.jsr,"
        " y.YGMC as jsrxm, p.bmbm, b.bmmc, p.zdr, p.hcbz, p.hcd, p.djgs, p.xjyhbm, p.sfje,"
        " p.ye, p.ckbm"
        " from prindx p"
        " left join wldwbm w on w.dwbm = p.dwbm"
        " left join ygbm y on y.YGBM = p.jsr"
        " left join bmbm b on b.bmbm = p.bmbm"
        " where p.rq >= ? and p.rq <= ?");
    s.params << criteria.start << criteria.end;
    const auto equals = [&s](const char *column, const QString &value) {
        const QString v = masterdata::codeAsStored(value.trimmed());
        if (v.isEmpty())
            return;
        s.sql += QStringLiteral(" and p.%1 = ?").arg(QLatin1String(column));
        s.params << v;
    };
    const auto like = [&s](const char *column, const QString &pattern) {
        s.sql += QStringLiteral(" and p.%1 like ?").arg(QLatin1String(column)) + core::LikeEscape;
        s.params << pattern;
    };
    equals("dwbm", criteria.partner);
    equals("ckbm", criteria.warehouse);
    const QString department = masterdata::codeAsStored(criteria.department.trimmed());
    if (!department.isEmpty())
        like("bmbm", masterdata::prefixPattern(department));
    equals("jsr", criteria.handler);
    equals("xjyhbm", criteria.account);
    for (const auto &[column, text] :
         {std::pair{"djbh", criteria.number}, std::pair{"zy", criteria.summary},
          std::pair{"zdr", criteria.maker}}) {
        if (!text.trimmed().isEmpty())
            like(column, masterdata::containsPattern(text.trimmed()));
    }
    s.sql += QStringLiteral(" order by p.id");
    return s;
}

const QStringList &documentListFields()
{
    static const QStringList names{
        QStringLiteral("rq"),   QStringLiteral("djbh"), QStringLiteral("lb"),
        QStringLiteral("dwmc"), QStringLiteral("zy"),   QStringLiteral("je"),
        QStringLiteral("jsrxm"), QStringLiteral("bmmc"), QStringLiteral("zdr"),
        QStringLiteral("id"),   QStringLiteral("djlx"), QStringLiteral("hcbz"),
        QStringLiteral("bmbm"), QStringLiteral("jsr")};
    return names;
}

std::vector<QVector<QVariant>> documentRows(db::Connection &conn,
                                            const DocumentCriteria &criteria)
{
    const masterdata::BoundStatement s = documentQuery(criteria);
    QSqlQuery q = conn.exec(s.sql, s.params);
    // The result's columns for the list's, by number, looked up once ("lb" is made here).
    enum { Rq, Djbh, Dwmc, Zy, Je, Jsrxm, Bmmc, Zdr, Id, Djlx, Hcbz, Bmbm, Jsr };
    const QVector<int> at = db::columnNumbers(
        q, {QStringLiteral("rq"), QStringLiteral("djbh"), QStringLiteral("dwmc"),
            QStringLiteral("zy"), QStringLiteral("je"), QStringLiteral("jsrxm"),
            QStringLiteral("bmmc"), QStringLiteral("zdr"), QStringLiteral("id"),
            QStringLiteral("djlx"), QStringLiteral("hcbz"), QStringLiteral("bmbm"),
            QStringLiteral("jsr")});
    // The captions of the types, once.
    QVector<QString> captions(32);
    for (int djlx = 0; djlx < captions.size(); ++djlx) {
        if (const core::DocumentTypeInfo *info = core::documentTypeInfo(djlx))
            captions[djlx] = info->caption;
    }
    const auto text = [&q, &at](int column) {
        const QVariant v = q.value(at[column]);
        return v.isNull() ? QString() : v.toString();
    };
    std::vector<QVector<QVariant>> rows;
    while (q.next()) {
        const int djlx = q.value(at[Djlx]).toInt();
        rows.push_back({q.value(at[Rq]).toDate(), text(Djbh),
                        djlx >= 0 && djlx < captions.size() ? captions.at(djlx) : QString(),
                        text(Dwmc), text(Zy), q.value(at[Je]).toDouble(), text(Jsrxm),
                        text(Bmmc), text(Zdr), q.value(at[Id]).toLongLong(), djlx,
                        q.value(at[Hcbz]).toInt(), text(Bmbm), text(Jsr)});
    }
    return rows;
}

namespace {

masterdata::CheckResult refusal(const QString &message, const char *field)
{
    return masterdata::Refusal{message, QString::fromLatin1(field)};
}

QVariant noText()
{
    return QVariant(QMetaType(QMetaType::QString));
}

bool exists(db::Connection &conn, const QString &sql, const QVariantList &params)
{
    return conn.scalar(sql, params).toLongLong() > 0;
}

} // namespace

masterdata::CheckResult correctHeader(db::Connection &conn, const core::RightsCache &rights,
                                      const HeaderCorrection &correction)
{
    if (!rights.CheckRight(DocumentQueryRight))
        return masterdata::Refusal{core::rightRefusalText(DocumentQueryRight), QString()};
    const QString number = correction.number.trimmed();
    if (number.isEmpty())
        return refusal(EmptyNumberMessage, "djbh");
    if (masterdata::CheckResult r = masterdata::checkTexts(
            QStringLiteral("prindx"),
            {{QStringLiteral("djbh"), QStringLiteral("单据编号"), number},
             {QStringLiteral("zy"), QStringLiteral("摘要"), correction.summary}}))
        return r;
    const QString department = masterdata::codeAsStored(correction.department.trimmed());
    const QString handler = masterdata::codeAsStored(correction.handler.trimmed());

    masterdata::CheckResult refused;
    db::runInWriteTransaction(conn, [&] {
        refused.reset();
        // The saves number their documents under this lock too: no other workstation can
        // give the number to a document between the check below and the update.
        conn.lockTable(QStringLiteral("prindx"));
        QSqlQuery self = conn.exec(
            QStringLiteral("select djlx, djbh, hcbz, hcd from prindx where id = ?"),
            {correction.id});
        if (!self.next()) {
            refused = refusal(NoDocumentMessage, "");
            return false;
        }
        const QVariant djlx = self.value(0);
        // A reversal shares the number of the document it reverses: the two halves of the
        // pair keep one number, and neither counts as the other's duplicate.
        qint64 pair = 0;
        if (self.value(2).toInt() != 0) {
            const bool reversal = self.value(3).toInt() != 0;
            QSqlQuery other = conn.exec(
                QStringLiteral("select id from prindx where djlx = ? and djbh = ? and hcbz = 1"
                               " and hcd = ? and id %1 ? order by id %2")
                    .arg(reversal ? QStringLiteral("<") : QStringLiteral(">"),
                         reversal ? QStringLiteral("desc") : QStringLiteral("asc")),
                {djlx, self.value(1), reversal ? 0 : 1, correction.id});
            if (other.next())
                pair = other.value(0).toLongLong();
        }
        if (exists(conn,
                   QStringLiteral("select count(*) from prindx where djlx = ? and djbh = ?"
                                  " and id <> ? and id <> ?"),
                   {djlx, number, correction.id, pair})) {
            refused = refusal(TakenNumberMessage, "djbh");
            return false;
        }
        if (!department.isEmpty()
            && !exists(conn, QStringLiteral("select count(*) from bmbm where bmbm = ?"),
                       {department})) {
            refused = refusal(NoDepartmentMessage, "bmbm");
            return false;
        }
        if (!handler.isEmpty()
            && !exists(conn, QStringLiteral("select count(*) from ygbm where YGBM = ?"),
                       {handler})) {
            refused = refusal(NoHandlerMessage, "jsr");
            return false;
        }
        conn.execute(QStringLiteral("update prindx set bmbm = ?, jsr = ?, djbh = ?, zy = ?"
                                    " where id = ?"),
                     {department.isEmpty() ? noText() : QVariant(department),
                      handler.isEmpty() ? noText() : QVariant(handler), number,
                      correction.summary, correction.id});
        if (pair != 0)
            conn.execute(QStringLiteral("update prindx set djbh = ? where id = ?"), {number, pair});
        return true;
    });
    return refused;
}

} // namespace documents
