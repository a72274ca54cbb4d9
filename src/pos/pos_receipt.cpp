/*
 * Builds the receipt as text lines and as the GBK bytes sent to the printer. Printer columns are
 * counted in GBK bytes, so a Chinese character takes two columns. padToWidth uses that count to
 * fill each cell. ReceiptLayout reads its columns from table lpz and turns an invoice line into
 * one padded row, taking each cell from lineFieldText. receiptLines puts the header block, the
 * table, the totals and the print settings' title and footer into one list. receiptBytes then
 * encodes that list.
 */
#include "pos/pos_receipt.h"

#include "core/gbk.h"
#include "core/numeric.h"
#include "db/connection.h"
#include "pos/pos_settings.h"

#include <QSqlQuery>

namespace pos {

namespace {

// "%2f": at least two characters, two decimals, no thousands separators.
QString amountText(double value)
{
    return QStringLiteral("%1").arg(value, 2, 'f', 2);
}

} // namespace

int printWidth(const QString &text)
{
    return int(core::toGbk(text).size());
}

QString padToWidth(const QString &text, int width, bool leftAligned)
{
    // A text already at or beyond `width` comes back unchanged, and so does any text when `width`
    // is 0.
    const int missing = width - printWidth(text);
    if (missing <= 0)
        return text;
    const QString blanks(missing, QLatin1Char(' '));
    return leftAligned ? text + blanks : blanks + text;
}

void ReceiptLayout::load(db::Connection &conn)
{
    db::Rows q = conn.exec(
        QStringLiteral("SELECT zh, Width, zdlm, ZDM FROM lpz WHERE djlx = ? ORDER BY zh, hh"),
        {ReceiptLayoutNo});
    QVector<ReceiptColumn> columns;
    while (q.next()) {
        // load never sets leftAligned, so every loaded column keeps false and is padded on the
        // left.
        ReceiptColumn c;
        c.order = q.value(0).toInt();
        // A width that does not fit a byte would be read as its low bits by the printer
        // layout; a negative one as none.
        c.width = qBound(0, q.value(1).toInt(), 255);
        c.field = q.value(2).toString().trimmed();
        c.caption = q.value(3).toString();
        columns.append(c);
    }
    if (!columns.isEmpty())
        m_columns = columns;
}

QString ReceiptLayout::headerLine() const
{
    QString text;
    for (const ReceiptColumn &c : m_columns)
        text += padToWidth(c.caption, c.width, c.leftAligned);
    return text;
}

QString ReceiptLayout::rowLine(const PosLine &line) const
{
    QString text;
    for (const ReceiptColumn &c : m_columns) {
        // The customer reads the barcode on the goods, not the shop's own code.
        const QString value = c.field.compare(QLatin1String("SPBM"), Qt::CaseInsensitive) == 0
                                  ? line.SPTM
                                  : lineFieldText(line, c.field);
        text += padToWidth(value, c.width, c.leftAligned);
    }
    return text;
}

QString lineFieldText(const PosLine &line, const QString &field)
{
    // A field name not listed below gives an empty text, which padToWidth turns into a blank cell
    // of the column's width.
    const QString f = field.trimmed().toUpper();
    if (f == QLatin1String("SPBM"))
        return line.SPBM;
    if (f == QLatin1String("SPMC"))
        return line.SPMC;
    if (f == QLatin1String("SPXH"))
        return line.SPXH;
    if (f == QLatin1String("SPGG"))
        return line.SPGG;
    if (f == QLatin1String("SPTM"))
        return line.SPTM;
    if (f == QLatin1String("PH"))
        return line.PH;
    if (f == QLatin1String("SCRQ"))
        return line.SCRQ.isValid() ? line.SCRQ.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    if (f == QLatin1String("SL"))
        return QString::number(line.SL);
    if (f == QLatin1String("DJ"))
        return moneyText(line.DJ);
    if (f == QLatin1String("JE"))
        return moneyText(line.JE);
    // The discount is printed with at most 10 significant digits after rounding to four decimals:
    // 0.85 prints "0.85".
    if (f == QLatin1String("ZK"))
        return QString::number(core::roundTo(line.ZK, 4), 'g', 10);
    if (f == QLatin1String("CBJJ"))
        return QString::number(core::roundTo(line.CBJJ, 6), 'g', 15);
    return {};
}

QStringList receiptLines(const ReceiptContent &content, const ReceiptLayout &layout,
                         const PosSettings &settings)
{
    const PosPrintSetting &print = settings.print;
    QStringList out;
    for (int i = 0; i < print.BeginSpaceLine; ++i)
        out << QString();
    out << print.titleLines();

    // A normal sale prints no state line. Member, return and practice sales name their state.
    if (content.state != PosSaleState::StateNormal)
        out << QStringLiteral("销售状态: ") + saleStateName(content.state);
    out << QStringLiteral("流水: ") + content.header.DJBH;
    out << QStringLiteral("收银: ") + content.header.JSR;
    const QString dateLine = QStringLiteral("日期: ")
                             + content.printedAt.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    out << dateLine;
    // The rule is as wide as the date line. "日期: " takes 6 columns and the date 16, so the rule
    // has 22 '='.
    out << QString(printWidth(dateLine), QLatin1Char('='));

    out << layout.headerLine();
    for (const PosLine &line : content.lines)
        out << layout.rowLine(line);

    const QString indent(6, QLatin1Char(' '));
    // With the 22-column date line this adds 12 dashes after "[合计]". qMax keeps the count from
    // going negative.
    out << QStringLiteral("[合计]") + QString(qMax(0, printWidth(dateLine) - 10), QLatin1Char('-'));
    const double f = content.billDiscount;
    // A discount of 1 means none, so only a factor strictly between 0 and 1 is printed.
    if (f > 0 && f < 1)
        out << indent + QStringLiteral("|整单折扣: ") + amountText(f);
    out << indent + QStringLiteral("|总计: %1 元").arg(amountText(toYuan(content.header.je)));
    // The amount received appears only when it differs from the total.
    if (content.header.SFJE != content.header.je)
        out << indent + QStringLiteral("|实收: %1 元").arg(amountText(toYuan(content.header.SFJE)));
    // Payment and change print only for overpayment: 100.00 paid on 87.50 received prints a change
    // of 12.50.
    const Money change = content.paid - content.header.SFJE;
    if (change > 0) {
        out << indent + QStringLiteral("|付款: %1 元").arg(amountText(toYuan(content.paid)));
        out << indent + QStringLiteral("|找零: %1 元").arg(amountText(toYuan(change)));
    }

    out << print.footerLines();
    for (int i = 0; i < print.EndSpaceLine; ++i)
        out << QString();
    return out;
}

QByteArray receiptBytes(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += core::toGbk(line) + "\r\n";
    return bytes;
}

} // namespace pos
