/*
 * Builds sale lines and documents for the document service tests, saves them through the service's
 * check-then-save path, and renders every ledger balance a document can move as sorted text. A
 * test compares a before list with an after list. The Ledgers table drives balances: each entry
 * names a table, its key columns and its balance columns, and textOf turns each cell into one
 * comparable string.
 */
#include "document_fixture.h"

#include "core/numeric.h"
#include "documents/line_arithmetic.h"

#include <QSqlRecord>

namespace testsupport {

namespace {

// One balance read: the table, its comma-separated key columns and its balance columns, spliced as
// written into a SELECT.
struct Ledger
{
    const char *table;
    const char *keys;    // identify the row
    const char *values;  // the balances; a row where all are 0 is left out
    // False for balances a reversal does not put back; balances(UndoneByReversal) skips those
    // entries.
    bool undoneByReversal;
};

// A table may appear more than once with different value columns, so each value set of a row shows
// as its own line.
const Ledger Ledgers[] = {
    {"spbm", "spbm", "kcsl, kcje, cbjj", true},
    {"spbm", "spbm", "ysj1", false},
    {"spbm", "spbm", "zxjj", false},
    {"sptz", "ckbm, spbm", "sl", true},
    {"sppctz", "CKBM, SPBM, JJ, PH, SCRQ", "SL", true},
    {"wldwbm", "dwbm", "qmys, qmyf", true},
    {"xjyhbm", "bm", "qmye", true},
    {"jjsptz", "dwbm, spbm", "sl, cbje", true},
    {"jcsptz", "dwbm, spbm", "sl, cbje", true},
    {"wtdxtz", "dwbm, spbm", "sl, cbje, dxje", true},
    {"hyk", "kh", "ljje, scje", false},
    {"hyk", "kh, scrq", "ljje", false},
    {"xsdd", "id, hh", "jhsl", true},
    {"jhdd", "id, hh", "jhsl", true},
    {"prindxdd", "id", "wcbz", true},
    {"prindxdd", "id", "yzxbz", false},
};

QString textOf(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("null");
    bool ok = false;
    const double d = v.toDouble(&ok);
    // Strings and dates stay out of the numeric branch, so a code such as "0101" stays text
    // instead of printing as 101.000000. Numbers go through core::roundQuantity and print with six
    // decimals, giving one text per value.
    if (ok && v.typeId() != QMetaType::QString && v.typeId() != QMetaType::QDate)
        return QString::number(core::roundQuantity(d), 'f', 6);
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return v.toDate().toString(Qt::ISODate);
    return v.toString();
}

} // namespace

documents::DocumentLine DocumentTest::line(const QString &spbm, double sl, double dj,
                                           double cbjj, const QString &ph, const QDate &scrq)
{
    documents::DocumentLine l;
    l.spbm = spbm;
    l.sl = sl;
    l.dj = dj;
    // zk of 1 means no discount; recalcLine then fills the line's computed fields with the price
    // format "0.##".
    l.zk = 1;
    l.cbjj = cbjj;
    l.ph = ph;
    l.scrq = scrq;
    documents::recalcLine(l, QStringLiteral("0.##"));
    return l;
}

documents::Document DocumentTest::document(int djlx,
                                           const QVector<documents::DocumentLine> &lines,
                                           double sfje)
{
    // A new document of the type, given the partner, warehouse and account that the fixture's
    // SetUp inserted.
    documents::Document doc = service().newDocument(djlx);
    doc.header.dwbm = QStringLiteral("CT001");
    doc.header.ckbm = QStringLiteral("CK001");
    doc.header.xjyhbm = QStringLiteral("YH001");
    doc.header.sfje = sfje;
    doc.lines = lines;
    return doc;
}

qint64 DocumentTest::checkAndSave(documents::Document &doc)
{
    const auto failure = service().check(doc);
    // EXPECT rather than ASSERT: a refused check still lets the save run, and the id is returned
    // even when the save failed.
    EXPECT_FALSE(failure.has_value()) << (failure ? failure->message.toStdString() : "");
    const documents::SaveResult r = service().save(doc);
    EXPECT_TRUE(r.saved()) << r.message.toStdString();
    return r.id;
}

QStringList DocumentTest::balances(Scope scope)
{
    QStringList rows;
    for (const Ledger &l : Ledgers) {
        if (scope == UndoneByReversal && !l.undoneByReversal)
            continue;
        const QString keys = QString::fromLatin1(l.keys);
        // Columns come back keys first. For example, "dwbm, spbm" has one comma, so keyCount is 2
        // and the rest of the record are values.
        const int keyCount = keys.count(QLatin1Char(',')) + 1;
        // Ordering by the keys makes two calls over the same data give the same list.
        db::Rows q = conn().exec(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1")
                                      .arg(keys, QString::fromLatin1(l.values),
                                           QString::fromLatin1(l.table)));
        while (q.next()) {
            QStringList key;
            QStringList values;
            bool allZero = true;
            const int n = q.record().count();
            for (int i = 0; i < n; ++i) {
                const QString t = textOf(q.value(i));
                if (i < keyCount) {
                    key << t;
                    continue;
                }
                values << t;
                // A null counts as zero, so a row that a document created and its reversal brought
                // back to 0 is dropped.
                allZero = allZero && (q.value(i).isNull() || q.value(i).toDouble() == 0);
            }
            if (!allZero)
                rows << QStringLiteral("%1[%2] %3 = %4")
                            .arg(QString::fromLatin1(l.table), key.join(QLatin1Char('/')),
                                 QString::fromLatin1(l.values), values.join(QLatin1Char(' ')));
        }
    }
    return rows;
}

} // namespace testsupport
