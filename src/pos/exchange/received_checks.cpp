#include "pos/exchange/received_checks.h"

#include "core/document_types.h"
#include "core/numeric.h"
#include "db/schema.h"

#include <QSet>

#include <algorithm>

namespace pos {

QString documentName(int djlx, const QString &djbh, const QString &idText)
{
    const core::DocumentTypeInfo *info = core::documentTypeInfo(djlx);
    const QString type = info && isTransferType(djlx) ? info->caption : QStringLiteral("单据");
    if (djbh.trimmed().isEmpty())
        return QStringLiteral("%1 (文件中的 id %2)").arg(type, idText);
    return type + QLatin1Char(' ') + djbh;
}

QString documentName(const TransferDocument &d)
{
    static const int djbh = headerTableDef().columnIndex(u"djbh");
    return documentName(d.djlx(), d.header.at(djbh).toString(), QString::number(d.id()));
}

QString refusal(const QString &document, const QString &what)
{
    return QStringLiteral("无法导入, %1 的数据不符合要求: %2").arg(document, what);
}

QString valueProblem(const db::ColumnDef &column, const QString &text)
{
    return QStringLiteral("%1 的值 \"%2\" 无效或超出范围").arg(column.name, text);
}

QString dateProblem(const QVariant &rq)
{
    const QDate d = rq.toDate();
    if (rq.isNull() || !d.isValid())
        return QStringLiteral("单据日期为空");
    if (d < QDate(1900, 1, 1) || d >= QDate(9999, 1, 1))
        return QStringLiteral("单据日期 %1 超出范围").arg(d.toString(QStringLiteral("yyyy-MM-dd")));
    return {};
}

QString headerProblem(const TransferDocument &d)
{
    static const int rq = headerTableDef().columnIndex(u"rq");
    if (d.id() <= 0)
        return refusal(documentName(d), QStringLiteral("id 不是正数"));
    if (!isTransferType(d.djlx()))
        return refusal(documentName(d),
                       QStringLiteral("单据类型 %1 不是销售单、销售退货单、零售单或零售退货单").arg(d.djlx()));
    if (const QString date = dateProblem(d.header.at(rq)); !date.isEmpty())
        return refusal(documentName(d), date);
    return {};
}

QString linesProblem(const TransferDocument &d)
{
    // The line numbers met: a document's few compared one by one, without a hash of their
    // own; a long one's hashed.
    constexpr qsizetype FewLines = 16;
    qlonglong few[FewLines];
    QSet<qlonglong> many;
    const qint64 id = d.id();
    for (qsizetype i = 0; i < d.lines.size(); ++i) {
        const QVariantList &line = d.lines.at(i);
        // A line names its document; one that names another would end up under a header it
        // does not belong to.
        if (line.at(0).toLongLong() != id)
            return refusal(documentName(d), QStringLiteral("第 %1 行属于另一张单据 (id %2)")
                                                .arg(line.at(1).toLongLong())
                                                .arg(line.at(0).toLongLong()));
        const qlonglong hh = line.at(1).toLongLong();
        if (i == FewLines)
            many = QSet<qlonglong>(few, few + FewLines);
        const bool twice = i < FewLines ? std::find(few, few + i, hh) != few + i
                                        : many.contains(hh);
        if (twice)
            return refusal(documentName(d), QStringLiteral("行号 %1 出现了两次").arg(hh));
        if (i < FewLines)
            few[i] = hh;
        else
            many.insert(hh);
    }
    if (const QString broken = inconsistency(d); !broken.isEmpty())
        return refusal(documentName(d), broken);
    return {};
}

// What disagrees in a document, in words; empty when it is whole. A sale or return holds
// what a save of the document layer or the till's checkout stores: each line's amount its
// quantity times its price, its tax-inclusive amount its discounted amount plus tax, the
// header's amount the sum of those, and an open amount between nothing and the amount less
// what was paid at the sale (later receipts settle it further; a return mirrors a sale when
// its amounts are negative). The till shares its bill discount and the small change it
// drops out over the lines, so that they add up to the amount due.
QString inconsistency(const TransferDocument &d)
{
    const db::TableDef &header = headerTableDef();
    const db::TableDef &line = lineTableDef();
    static const int je = header.columnIndex(u"je");
    static const int sfje = header.columnIndex(u"sfje");
    static const int ye = header.columnIndex(u"ye");
    static const int sl = line.columnIndex(u"sl");
    static const int dj = line.columnIndex(u"dj");
    static const int lineJe = line.columnIndex(u"je");
    static const int zkje = line.columnIndex(u"zkje");
    static const int sj = line.columnIndex(u"sj");
    static const int hsje = line.columnIndex(u"hsje");
    const auto value = [](const QVariantList &row, int i) { return row.at(i).toDouble(); };
    // Compared to the cent; what no amount column holds agrees with nothing.
    const auto fits = [](double a) { return core::fitsAmount(a); };
    const auto cents = [](double a) { return core::roundAmount(a); };
    const auto same = [&](double a, double b) { return fits(a) && fits(b) && cents(a) == cents(b); };
    const auto money = [](double v) { return QString::number(v, 'f', 2); };
    double total = 0;
    for (const QVariantList &l : d.lines) {
        const int hh = l.at(1).toInt();
        const double product = value(l, sl) * value(l, dj);
        if (!same(product, value(l, lineJe)))
            return QStringLiteral("第 %1 行的金额 %2 不等于数量乘单价")
                .arg(hh)
                .arg(money(value(l, lineJe)));
        if (!same(value(l, zkje) + value(l, sj), value(l, hsje)))
            return QStringLiteral("第 %1 行的含税金额 %2 不等于折后金额加税额")
                .arg(hh)
                .arg(money(value(l, hsje)));
        total += value(l, hsje);
    }
    if (!same(total, value(d.header, je)))
        return QStringLiteral("金额 %1 不等于各行含税金额之和 %2")
            .arg(money(value(d.header, je)), money(total));
    const double open = value(d.header, je) - value(d.header, sfje);
    const double rest = value(d.header, ye);
    if (!fits(open) || !fits(rest) || cents(rest) < qMin(0.0, cents(open))
        || cents(rest) > qMax(0.0, cents(open)))
        return QStringLiteral("未结金额 %1 不在 0 与金额减已付金额 %2 之间")
            .arg(money(rest), money(open));
    return {};
}

namespace {

// The row as a data file carries it: every value through its text. Why a value's text stands
// for no value of its column, or empty.
QString throughText(QVariantList &row, const db::TableDef &table)
{
    for (int i = 0; i < table.columns.size() && i < row.size(); ++i) {
        const db::ColumnDef &c = table.columns.at(i);
        const QString text = columnText(c, row.at(i));
        const std::optional<QVariant> v = columnValue(c, text);
        if (!v)
            return valueProblem(c, text);
        row[i] = *v;
    }
    return {};
}

} // namespace

QString documentProblem(const TransferDocument &document)
{
    TransferDocument d = document;
    const QString name = documentName(d);
    if (const QString problem = throughText(d.header, headerTableDef()); !problem.isEmpty())
        return refusal(name, problem);
    for (int i = 0; i < d.lines.size(); ++i) {
        if (const QString problem = throughText(d.lines[i], lineTableDef()); !problem.isEmpty())
            return refusal(name, QStringLiteral("第 %1 行的 ").arg(i + 1) + problem);
    }
    if (const QString header = headerProblem(d); !header.isEmpty())
        return header;
    return linesProblem(d);
}

} // namespace pos
