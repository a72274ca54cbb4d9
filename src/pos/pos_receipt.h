#pragma once

#include "pos/pos_money.h"
#include "pos/pos_sale_engine.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

namespace db {
class Connection;
}

namespace pos {

class PosSettings;

// The layout number of the receipt's goods table in table lpz.
constexpr int ReceiptLayoutNo = 300;

// One column of the receipt's goods table.
struct ReceiptColumn
{
    int order = 0;      // ZH
    int width = 0;      // in printer columns: a Chinese character takes two
    QString field;      // ZDLM: a field of the invoice lines (SPMC, SL, JE, ...)
    QString caption;    // ZDM
    bool leftAligned = false;
};

// The number of printer columns `text` takes: its length in GBK bytes.
int printWidth(const QString &text);
// `text` padded with blanks to `width` printer columns, on the left unless `leftAligned`;
// a longer text is kept whole (the rest of the row moves right).
QString padToWidth(const QString &text, int width, bool leftAligned = false);

// The receipt's goods table: its columns in print order, read once per till opening.
class ReceiptLayout
{
public:
    ReceiptLayout() = default;
    explicit ReceiptLayout(QVector<ReceiptColumn> columns) : m_columns(std::move(columns)) {}

    // The rows of layout ReceiptLayoutNo, by ZH; an empty table keeps the columns as they were.
    void load(db::Connection &conn);
    const QVector<ReceiptColumn> &columns() const { return m_columns; }

    QString headerLine() const;
    // A row of one invoice line; a column on the goods code SPBM prints the barcode.
    QString rowLine(const PosLine &line) const;

private:
    QVector<ReceiptColumn> m_columns;
};

// The text of one field of an invoice line as the receipt prints it (money "#,##0.00").
QString lineFieldText(const PosLine &line, const QString &field);

// What a receipt tells.
struct ReceiptContent
{
    PosHeader header;            // as filled for the checkout (number, handler, amount due)
    QVector<PosLine> lines;
    PosSaleState state = PosSaleState::StateNormal;
    double billDiscount = 1;
    Money paid = 0;              // what the customer handed over
    QDateTime printedAt;
};

// The receipt's lines: blank lines, the title, number, cashier and date, the goods table,
// the totals (bill discount, total, amount received, paid and change), the footer and the
// closing blank lines.
QStringList receiptLines(const ReceiptContent &content, const ReceiptLayout &layout,
                         const PosSettings &settings);

// The bytes sent to the printer: every line ended by CR LF, in GBK.
QByteArray receiptBytes(const QStringList &lines);

} // namespace pos
