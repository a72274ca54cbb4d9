#include "documents/document_query.h"

#include "core/document_types.h"
#include "core/like_pattern.h"
#include "core/rights_cache.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "db/row_stream.h"
#include "documents/document_service.h"
#include "documents/document_store.h"
#include "documents/received_documents.h"
#include "masterdata/value_checks.h"

#include <QHash>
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

namespace {

// The criteria as conditions on prindx p, after `head`, in id order.
masterdata::BoundStatement headersWhere(const QString &head, const DocumentCriteria &criteria)
{
    masterdata::BoundStatement s;
    s.sql = head + QStringLiteral(" where p.rq >= ? and p.rq <= ?");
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
    // The number a clerk reads off a till's receipt is the till's: a document an import
    // stored is found by it too (its origin, as 来源 shows it), whatever number it got here.
    if (const QString number = criteria.number.trimmed(); !number.isEmpty()) {
        s.sql += QStringLiteral(" and (p.djbh like ?") + core::LikeEscape
                 + QStringLiteral(" or exists (select 1 from djly t where ")
                 + originOf(QStringLiteral("t"), QStringLiteral("p.id"))
                 + QStringLiteral(" and t.ydjbh like ?") + core::LikeEscape
                 + QStringLiteral("))");
        s.params << masterdata::containsPattern(number) << masterdata::containsPattern(number);
    }
    for (const auto &[column, text] :
         {std::pair{"zy", criteria.summary}, std::pair{"zdr", criteria.maker}}) {
        if (!text.trimmed().isEmpty())
            like(column, masterdata::containsPattern(text.trimmed()));
    }
    s.sql += QStringLiteral(" order by p.id");
    return s;
}

} // namespace

masterdata::BoundStatement documentQuery(const DocumentCriteria &criteria)
{
    return headersWhere(
        QStringLiteral(
            "select p.id, p.rq, p.djbh, p.djlx, p.dwbm, w.dwmc, p.zy, p.je, p.jsr,"
            " y.YGMC as jsrxm, p.bmbm, b.bmmc, p.zdr, p.hcbz, p.hcd, p.djgs, p.xjyhbm, p.sfje,"
            " p.ye, p.ckbm"
            " from prindx p"
            " left join wldwbm w on w.dwbm = p.dwbm"
            " left join ygbm y on y.YGBM = p.jsr"
            " left join bmbm b on b.bmbm = p.bmbm"),
        criteria);
}

const QStringList &documentListFields()
{
    static const QStringList names{
        QStringLiteral("rq"),   QStringLiteral("djbh"), QStringLiteral("lb"),
        QStringLiteral("dwmc"), QStringLiteral("zy"),   QStringLiteral("je"),
        QStringLiteral("jsrxm"), QStringLiteral("bmmc"), QStringLiteral("zdr"),
        QStringLiteral("ly"),   QStringLiteral("id"),   QStringLiteral("djlx"), QStringLiteral("hcbz"),
        QStringLiteral("bmbm"), QStringLiteral("jsr")};
    return names;
}

namespace {

// The names of one master by code, looked up as the database joins them: trailing blanks
// carry no meaning and ASCII case is ignored. Most headers hold a code exactly as its
// master does, so that is tried first; the names come out shared, not copied.
class NamesByCode
{
public:
    NamesByCode(db::Connection &conn, const QString &sql)
    {
        db::Rows q = conn.exec(sql);
        while (q.next()) {
            const QString code = q.value(0).toString();
            const QString name = q.value(1).toString();
            m_exact.insert(code, name);
            m_folded.insert(fold(code), name);
        }
    }

    QString operator()(const QString &code) const
    {
        if (code.isEmpty())
            return {};
        const auto it = m_exact.constFind(code);
        if (it != m_exact.cend())
            return *it;
        return m_folded.value(fold(code));
    }

private:
    static QString fold(const QString &code)
    {
        QString out = masterdata::codeAsStored(code);
        for (QChar &c : out) {
            if (c.unicode() >= 'A' && c.unicode() <= 'Z')
                c = QChar(c.unicode() + ('a' - 'A'));
        }
        return out;
    }

    QHash<QString, QString> m_exact;
    QHash<QString, QString> m_folded;
};

// "yyyy-MM-dd..." as both databases give a date as text; an invalid date when it is not one.
QDate dateOfText(const char *t, int size)
{
    const auto digits = [t](int from, int count) {
        int v = 0;
        for (int i = from; i < from + count; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return -1;
            v = v * 10 + (t[i] - '0');
        }
        return v;
    };
    if (size < 10 || t[4] != '-' || t[7] != '-')
        return {};
    const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    if (y < 0 || m < 0 || d < 0)
        return {};
    return QDate(y, m, d);
}

} // namespace

std::vector<QVector<QVariant>> documentRows(db::Connection &conn,
                                            const DocumentCriteria &criteria)
{
    // A hundred thousand rows are read through the database's own library, and the names
    // are taken from the masters in memory instead of three joins per row: through
    // QSqlQuery most of the time went into building and dropping a QVariant per value and,
    // on SQLite, into the joins' index look-ups. The columns by their place in the list.
    const NamesByCode partners(conn, QStringLiteral("select dwbm, dwmc from wldwbm"));
    const NamesByCode employees(conn, QStringLiteral("select YGBM, YGMC from ygbm"));
    const NamesByCode departments(conn, QStringLiteral("select bmbm, bmmc from bmbm"));
    enum { Id, Rq, Djbh, Djlx, Dwbm, Zy, Je, Jsr, Bmbm, Zdr, Hcbz, Site, Number };
    const masterdata::BoundStatement s = headersWhere(
        QStringLiteral("select p.id, p.rq, p.djbh, p.djlx, p.dwbm, p.zy, p.je, p.jsr, p.bmbm,"
                       " p.zdr, p.hcbz, o.zdbh, o.ydjbh from prindx p")
            + originJoin(QStringLiteral("o"), QStringLiteral("p.id")),
        criteria);
    // The captions of the types, once.
    QVector<QString> captions(32);
    for (int djlx = 0; djlx < captions.size(); ++djlx) {
        if (const core::DocumentTypeInfo *info = core::documentTypeInfo(djlx))
            captions[djlx] = info->caption;
    }
    std::vector<QVector<QVariant>> rows;
    db::RowStream q(conn, s.sql, s.params);
    const auto text = [&q](int column) {
        return q.isNull(column) ? QString() : q.toString(column);
    };
    while (q.next()) {
        const int djlx = int(q.toInt64(Djlx));
        const QString jsr = text(Jsr);
        const QString bmbm = text(Bmbm);
        rows.push_back({dateOfText(q.text(Rq), q.textSize(Rq)), text(Djbh),
                        djlx >= 0 && djlx < captions.size() ? captions.at(djlx) : QString(),
                        partners(text(Dwbm)), text(Zy), q.toDouble(Je), employees(jsr),
                        departments(bmbm), text(Zdr),
                        q.isNull(Site) ? QString() : originText(text(Site), text(Number)),
                        q.toInt64(Id), djlx,
                        int(q.toInt64(Hcbz)), bmbm, jsr});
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
    if (importedFromTill(conn, correction.id))
        return refusal(ImportedDocumentMessage, "");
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
        db::Rows self = conn.exec(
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
            db::Rows other = conn.exec(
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
