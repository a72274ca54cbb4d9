#include "ledgers/partner_analysis.h"

#include "core/numeric.h"
#include "db/connection.h"
#include "db/dialect_sql.h"
#include "db/row_stream.h"
#include "documents/balance_effects.h"
#include "documents/received_documents.h"
#include "ledgers/read_snapshot.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>

namespace ledgers {

namespace {

QString typeList(const QList<int> &types)
{
    QStringList out;
    for (const int t : types)
        out << QString::number(t);
    return out.join(QLatin1Char(','));
}

const QString ReceivableTypes = QStringLiteral("(1,2,3,4,5,6,24,25,26,27,29)");
const QString DealingsTypes = QStringLiteral("(1,2,3,4,5,6,7,8,24,25,26,27,29)");

} // namespace

bool movesReceivable(int djlx)
{
    return (djlx >= 1 && djlx <= 6) || (djlx >= 24 && djlx <= 27) || djlx == 29;
}

double receivableMovement(int djlx, double je, double sfje)
{
    return movesReceivable(djlx) ? documents::netReceivableMovement(djlx, je, sfje) : 0.0;
}

// ---------------------------------------------------------------------------------------

std::vector<OverdueSale> readOverdueSales(db::Connection &conn, const QDate &businessDate)
{
    const ReadSnapshot snapshot(conn);
    // A left join: a sale whose partner was removed is still owed. A till's sale stored here
    // is owed at the till: this set can neither hold nor settle it.
    QSqlQuery q = conn.exec(
        QStringLiteral("SELECT a.id, a.rq, a.djlx, a.djbh, a.dwbm, b.dwmc, a.je, a.ye, a.skrq "
                       "FROM prindx a LEFT JOIN wldwbm b ON b.dwbm = a.dwbm "
                       "WHERE a.djlx = 4 AND coalesce(a.hcbz, 0) = 0 AND a.ye > 0 "
                       "AND a.skrq < ? AND %1 ORDER BY a.id")
            .arg(documents::postedHere(QStringLiteral("a.id"))),
        {businessDate});
    std::vector<OverdueSale> out;
    while (q.next()) {
        OverdueSale s;
        s.id = q.value(0).toLongLong();
        s.rq = db::toDate(q.value(1));
        s.djlx = q.value(2).toInt();
        s.djbh = q.value(3).toString();
        s.dwbm = q.value(4).toString();
        s.dwmc = q.value(5).toString();
        s.je = q.value(6).toDouble();
        s.ye = q.value(7).toDouble();
        s.ysje = core::roundTo(s.je - s.ye, core::AmountDecimals);
        s.skrq = db::toDate(q.value(8));
        out.push_back(std::move(s));
    }
    return out;
}

// ---------------------------------------------------------------------------------------

bool overCreditLimit(double receivable, double limit)
{
    const double l = core::roundTo(limit, core::AmountDecimals);
    return l > 0 && core::roundTo(receivable, core::AmountDecimals) > l;
}

std::vector<PartnerDealings> readPartnerDealings(db::Connection &conn, const Period &period)
{
    const ReadSnapshot snapshot(conn);
    std::vector<PartnerDealings> out;
    QHash<QString, size_t> byCode;
    {
        QSqlQuery q = conn.exec(QStringLiteral("SELECT dwbm, dwmc, qmys, qmyf, ysksx FROM wldwbm "
                                               "WHERE coalesce(zz, 0) = 0 ORDER BY dwbm"));
        while (q.next()) {
            PartnerDealings d;
            d.dwbm = q.value(0).toString();
            d.dwmc = q.value(1).toString();
            d.qmys = q.value(2).toDouble();
            d.qmyf = q.value(3).toDouble();
            d.ysksx = q.value(4).toDouble();
            byCode.insert(d.dwbm.toCaseFolded(), out.size());
            out.push_back(std::move(d));
        }
    }
    // The documents are found by their dates, not by the ids of the period: a document
    // entered before the period's first one but dated after the end is taken back too.
    // The database sums them per partner, type and side of the end. A till's document
    // stored by an import never moved the balance here: it counts among the period's sales
    // but is not taken back from the balance (side 2). The imported documents are one set
    // that the database builds once for the read, not a probe of their origins per document.
    std::vector<double> later(out.size(), 0.0);
    QSqlQuery q = conn.exec(
        QStringLiteral("SELECT %1, djlx, CASE WHEN rq < ? THEN 0 WHEN id IN (%3) THEN 2 "
                       "ELSE 1 END, sum(je), sum(sfje) FROM prindx WHERE djlx IN %2 AND rq >= ? "
                       "GROUP BY 1, 2, 3")
            .arg(db::groupKey(conn.dialect(), QStringLiteral("dwbm")), DealingsTypes,
                 documents::importedIds()),
        {period.endExclusive(), period.start()});
    while (q.next()) {
        const auto it = byCode.constFind(q.value(0).toString().toCaseFolded());
        if (it == byCode.constEnd())
            continue;  // stopped or removed partners are not analysed
        PartnerDealings &d = out[it.value()];
        const int djlx = q.value(1).toInt();
        const int side = q.value(2).toInt();
        if (side == 2)
            continue;
        const bool after = side != 0;
        const double je = q.value(3).toDouble();
        const double sfje = q.value(4).toDouble();
        if (after) {
            later[it.value()] += receivableMovement(djlx, je, sfje);
            continue;
        }
        switch (djlx) {
        case 4: case 7: case 29:
            d.xsje += je;
            d.hkje += sfje;
            break;
        case 5: case 8:
            d.xsje -= je;
            d.hkje -= sfje;
            break;
        case 6:
            d.hkje += sfje;
            break;
        default:
            break;
        }
    }
    for (size_t i = 0; i < out.size(); ++i) {
        PartnerDealings &d = out[i];
        d.xsje = core::roundTo(d.xsje, core::AmountDecimals);
        d.hkje = core::roundTo(d.hkje, core::AmountDecimals);
        const double v = core::roundTo(d.qmys - d.qmyf - later[i], core::AmountDecimals);
        if (v < 0) {
            d.yfk = -v;
            d.ysk = 0;
        } else {
            d.ysk = v;
            d.yfk = 0;
            d.overLimit = overCreditLimit(d.ysk, d.ysksx);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------

const QList<int> &documentQueryTypes(DocumentQueryKind kind)
{
    static const QList<int> settlement{1, 2, 4, 5, 29};
    static const QList<int> invoicing{4, 5, 7, 8, 29};
    return kind == DocumentQueryKind::Settlement ? settlement : invoicing;
}

std::vector<QueryDocument> readQueryDocuments(db::Connection &conn, DocumentQueryKind kind,
                                              const Period &period)
{
    const ReadSnapshot snapshot(conn);
    // Left joins: a retail document without a partner, or one whose handler left the
    // list, is still listed. A year holds tens of thousands of rows: they are read
    // forward-only through the database's own library, in the order the date index gives.
    db::RowStream q(
        conn,
        QStringLiteral("SELECT a.id, a.rq, a.djlx, a.djbh, a.hcbz, a.dwbm, b.dwmc, a.je, a.ye, "
                       "a.kpje, a.zy, a.jsr, c.ygmc "
                       "FROM prindx a LEFT JOIN wldwbm b ON b.dwbm = a.dwbm "
                       "LEFT JOIN ygbm c ON c.ygbm = a.jsr "
                       "WHERE a.djlx IN (%1) AND ")
                .arg(typeList(documentQueryTypes(kind)))
            + period.within(QStringLiteral("a.rq")),
        period.withinValues());
    std::vector<QueryDocument> out;
    while (q.next()) {
        QueryDocument d;
        d.id = q.toInt64(0);
        d.rq = QDate::fromString(QString::fromLatin1(q.text(1), std::min(q.textSize(1), 10)),
                                 Qt::ISODate);
        d.djlx = int(q.toInt64(2));
        d.djbh = q.toString(3);
        d.hcbz = q.toInt64(4) != 0;
        d.dwbm = q.toString(5);
        d.dwmc = q.toString(6);
        d.je = q.toDouble(7);
        d.ye = q.toDouble(8);
        d.kpje = q.toDouble(9);
        d.wkpje = core::roundTo(d.je - d.kpje, core::AmountDecimals);
        d.zy = q.toString(10);
        d.jsr = q.toString(11);
        d.ygmc = q.toString(12);
        out.push_back(std::move(d));
    }
    // In id order, sorted here: the server would sort a year's rows on disk.
    std::sort(out.begin(), out.end(),
              [](const QueryDocument &x, const QueryDocument &y) { return x.id < y.id; });
    return out;
}

bool DocumentQueryFilter::matches(DocumentQueryKind kind, const QueryDocument &d) const
{
    if (type != 0 && d.djlx != type)
        return false;
    if (!partner.isEmpty() && d.dwbm.compare(partner, Qt::CaseInsensitive) != 0)
        return false;
    const double openAmount = kind == DocumentQueryKind::Settlement ? d.ye : d.wkpje;
    const bool isOpen = core::roundTo(openAmount, core::AmountDecimals) != 0;
    if ((open == Open::Open && !isOpen) || (open == Open::Closed && isOpen))
        return false;
    if ((reversal == Reversal::NotReversed && d.hcbz) || (reversal == Reversal::Reversed && !d.hcbz))
        return false;
    return true;
}

} // namespace ledgers
