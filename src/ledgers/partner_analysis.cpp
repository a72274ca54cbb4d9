#include "ledgers/partner_analysis.h"

#include "core/numeric.h"
#include "db/connection.h"
#include "db/dialect_sql.h"
#include "db/row_stream.h"
#include "documents/balance_effects.h"
#include "documents/received_documents.h"
#include "ledgers/read_snapshot.h"
#include "db/folded_key.h"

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
    db::Rows q = conn.exec(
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

namespace {

// One partner's figures: the period's sales less returns and money received, and what the
// documents dated after the period's end moved its receivable less payable by.
struct DealingsFigures
{
    double xsje = 0;
    double hkje = 0;
    double later = 0;
};

// Adds documents (one by one or summed per type) into a partner's figures. Each type's
// factors of je and sfje on the receivable less payable are taken once from the postings'
// table, not looked up per document.
class DealingsAdder
{
public:
    DealingsAdder()
    {
        for (int djlx = 0; djlx < Types; ++djlx) {
            m_factors[djlx][0] = receivableMovement(djlx, 1, 0);
            m_factors[djlx][1] = receivableMovement(djlx, 0, 1);
        }
    }

    // `side`: 0 dated in the period, 1 after it, 2 after it but received from another set
    // (it never moved the balance here, so it is not taken back).
    void add(DealingsFigures &f, int djlx, int side, double je, double sfje) const
    {
        if (side == 1) {
            if (djlx > 0 && djlx < Types)
                f.later += m_factors[djlx][0] * je + m_factors[djlx][1] * sfje;
            return;
        }
        if (side != 0)
            return;
        switch (djlx) {
        case 4: case 7: case 29:
            f.xsje += je;
            f.hkje += sfje;
            break;
        case 5: case 8:
            f.xsje -= je;
            f.hkje -= sfje;
            break;
        case 6:
            f.hkje += sfje;
            break;
        default:
            break;
        }
    }

private:
    static constexpr int Types = 30;
    double m_factors[Types][2];
};

// The select list of the dealings read: the partner, the type and the side of the end (2
// for a document received from another set and dated after the end: it counts among the
// period's sales if in it, but never moved the balance here, so it is not taken back).
// The received documents are one set the database builds once for the read, not a probe
// of their origins per document. Its values: the period's end (exclusive), its start.
QString dealingsColumns(const QString &key)
{
    return QStringLiteral("%1, djlx, CASE WHEN rq < ? THEN 0 WHEN id IN (%2) THEN 2 ELSE 1 END")
        .arg(key, documents::importedIds());
}

// Whether the read from `start` on is cheaper as one pass over the whole header table than
// through the index on (djlx, rq): through the index, each document found costs a seek
// into the table, about three rows of a plain pass. Measured on a million lines: the two
// cost the same when three documents in ten are dated from the start on; at a third the
// pass takes a third less, at all of them half. The two counts come from the index on
// (rq, id) and the table's own count: a millisecond on a million lines.
bool readWholeTable(db::Connection &conn, const QDate &start)
{
    const QVariantList n = conn.firstRow(
        QStringLiteral("SELECT (SELECT count(*) FROM prindx WHERE rq >= ?), "
                       "(SELECT count(*) FROM prindx)"),
        {start});
    if (n.size() < 2)
        return false;
    return n.at(0).toLongLong() * 10 > n.at(1).toLongLong() * 3;
}

} // namespace

std::vector<PartnerDealings> readPartnerDealings(db::Connection &conn, const Period &period)
{
    const ReadSnapshot snapshot(conn);
    std::vector<PartnerDealings> out;
    QHash<QString, size_t> byCode;
    {
        db::Rows q = conn.exec(QStringLiteral("SELECT dwbm, dwmc, qmys, qmyf, ysksx FROM wldwbm "
                                               "WHERE coalesce(zz, 0) = 0 ORDER BY dwbm"));
        while (q.next()) {
            PartnerDealings d;
            d.dwbm = q.value(0).toString();
            d.dwmc = q.value(1).toString();
            d.qmys = q.value(2).toDouble();
            d.qmyf = q.value(3).toDouble();
            d.ysksx = q.value(4).toDouble();
            byCode.insert(db::foldedKey(d.dwbm), out.size());
            out.push_back(std::move(d));
        }
    }
    // The documents are found by their dates, not by the ids of the period: a document
    // entered before the period's first one but dated after the end is taken back too.
    // Stopped or removed partners are not analysed.
    std::vector<DealingsFigures> sums(out.size());
    const DealingsAdder adder;
    const QVariantList values{period.endExclusive(), period.start()};
    if (conn.backend() == db::Backend::Postgres) {
        // The server sums per partner, type and side.
        db::Rows q = conn.exec(
            QStringLiteral("SELECT %1, sum(je), sum(sfje) FROM prindx WHERE djlx IN %2 "
                           "AND rq >= ? GROUP BY 1, 2, 3")
                .arg(dealingsColumns(db::groupKey(conn.dialect(), QStringLiteral("dwbm"))),
                     DealingsTypes),
            values);
        while (q.next()) {
            const auto it = byCode.constFind(db::foldedKey(q.value(0).toString()));
            if (it != byCode.constEnd())
                adder.add(sums[it.value()], q.value(1).toInt(), q.value(2).toInt(),
                          q.value(3).toDouble(), q.value(4).toDouble());
        }
    } else {
        // An embedded database groups by sorting every row; the rows are read forward-only
        // and summed here, each partner's code found by its bytes and folded once. A period
        // reaching back over most of the set reads the table in one pass.
        const QString table = readWholeTable(conn, period.start())
                                  ? QStringLiteral("prindx NOT INDEXED")
                                  : QStringLiteral("prindx");
        db::RowStream rows(conn,
                           QStringLiteral("SELECT %1, je, sfje FROM %2 WHERE djlx IN %3 "
                                          "AND rq >= ?")
                               .arg(dealingsColumns(QStringLiteral("dwbm")), table,
                                    DealingsTypes),
                           values);
        QHash<QByteArray, qsizetype> partnerOf;  // -1: not analysed
        while (rows.next()) {
            const QByteArray code = QByteArray::fromRawData(rows.text(0), rows.textSize(0));
            auto it = partnerOf.constFind(code);
            if (it == partnerOf.constEnd()) {
                const auto found = byCode.constFind(db::foldedKey(rows.toString(0)));
                it = partnerOf.insert(QByteArray(code.constData(), code.size()),
                                      found == byCode.constEnd() ? -1
                                                                 : qsizetype(found.value()));
            }
            if (it.value() >= 0)
                adder.add(sums[size_t(it.value())], int(rows.toInt64(1)), int(rows.toInt64(2)),
                          rows.toDouble(3), rows.toDouble(4));
        }
    }
    for (size_t i = 0; i < out.size(); ++i) {
        PartnerDealings &d = out[i];
        const DealingsFigures &f = sums[i];
        d.xsje = core::roundTo(f.xsje, core::AmountDecimals);
        d.hkje = core::roundTo(f.hkje, core::AmountDecimals);
        const double v = core::roundTo(d.qmys - d.qmyf - f.later, core::AmountDecimals);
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
