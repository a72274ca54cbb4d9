/*
 * Lists the posted document headers of one type within a period, and parses a document type passed
 * between windows as text. readTypeDocuments checks the scope, builds one condition from the type,
 * the period and a narrowed copy of the filter, and loads three code-to-name maps from the master
 * lists. It then reads prindx in id order and fills each row's partner, handler and department
 * names from those maps. namesOf and nameOf build and look up the same trimmed, folded key, so a
 * code matches its master record however it is padded or cased.
 */
#include "statistics/type_documents.h"

#include "core/document_types.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "ledgers/read_snapshot.h"
#include "db/folded_key.h"

#include <QHash>
#include <QSqlQuery>

namespace statistics {

namespace {

// Code -> name of one master list; codes compare as the database does (case and trailing
// blanks do not count).
QHash<QString, QString> namesOf(db::Connection &conn, const QString &sql)
{
    QHash<QString, QString> names;
    db::Rows q = conn.exec(sql);
    while (q.next()) {
        const QString code = db::foldedKey(q.value(0).toString().trimmed());
        // When two master codes fold to the same key, the name of the first row read is kept.
        if (!names.contains(code))
            names.insert(code, q.value(1).toString());
    }
    return names;
}

QString nameOf(const QHash<QString, QString> &names, const QString &code)
{
    // A blank code returns an empty name without a lookup, so a document that records no partner,
    // handler or department shows an empty name.
    if (code.trimmed().isEmpty())
        return {};
    return names.value(db::foldedKey(code.trimmed()));
}

} // namespace

std::optional<int> documentTypeFromText(const QString &text)
{
    bool ok = false;
    // For example " 13 " gives 13, while "13a", "1.5" or a number outside the posted-document
    // range gives nothing.
    const int type = text.trimmed().toInt(&ok);
    if (!ok || type < core::FirstDocumentType || type > core::LastDocumentType)
        return std::nullopt;
    return type;
}

std::vector<TypeDocumentRow> readTypeDocuments(db::Connection &conn, const TypeDocumentScope &scope)
{
    const ledgers::ReadSnapshot snapshot(conn);
    std::vector<TypeDocumentRow> rows;
    // An out-of-range type or an invalid period returns an empty list without running any query.
    if (scope.djlx < core::FirstDocumentType || scope.djlx > core::LastDocumentType
        || !scope.period.isValid())
        return rows;
    // The copy clears goods because only prindx header rows are read, and it turns off
    // sub-departments so that the department matches exactly its code.
    ledgers::DocumentFilter filter = scope.filter;
    filter.goods.clear();
    filter.departmentWithSubs = false;
    ledgers::SqlCondition where;
    where.add(QStringLiteral("djlx = ?"), {scope.djlx});
    where.add(scope.period.within(QStringLiteral("rq")), scope.period.withinValues());
    where.add(filter.render(QString(), QString()));

    // Names through the master lists, not joins: a document whose partner, handler or
    // department record is gone is still listed, with an empty name.
    const QHash<QString, QString> partners =
        namesOf(conn, QStringLiteral("SELECT dwbm, dwmc FROM wldwbm"));
    const QHash<QString, QString> employees =
        namesOf(conn, QStringLiteral("SELECT ygbm, ygmc FROM ygbm"));
    const QHash<QString, QString> departments =
        namesOf(conn, QStringLiteral("SELECT bmbm, bmmc FROM bmbm"));

    db::Rows q = conn.exec(
        QStringLiteral("SELECT id, rq, djbh, djlx, dwbm, zy, je, jsr, bmbm, zdr, ckbm, hcd, hcbz "
                       "FROM prindx")
            + where.where() + QStringLiteral(" ORDER BY id"),
        where.values());
    while (q.next()) {
        TypeDocumentRow r;
        r.id = q.value(0).toLongLong();
        r.rq = db::toDate(q.value(1));
        r.djbh = q.value(2).toString();
        r.djlx = q.value(3).toInt();
        r.dwbm = q.value(4).toString();
        r.dwmc = nameOf(partners, r.dwbm);
        r.zy = q.value(5).toString();
        r.je = q.value(6).toDouble();
        r.jsr = q.value(7).toString();
        r.jsrxm = nameOf(employees, r.jsr);
        r.bmbm = q.value(8).toString();
        r.bmmc = nameOf(departments, r.bmbm);
        // Only the preparer is trimmed here; the other codes stay as read, since nameOf trims them
        // for its own lookup.
        r.zdr = q.value(9).toString().trimmed();
        r.ckbm = q.value(10).toString();
        // Any nonzero flag counts as true.
        r.hcd = q.value(11).toInt() != 0;
        r.hcbz = q.value(12).toInt() != 0;
        rows.push_back(std::move(r));
    }
    return rows;
}

} // namespace statistics
