#pragma once

#include "db/folded_key.h"
#include "db/save_mark.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QVector>
#include <QtGlobal>

#include <memory>

namespace core {
class SharedState;
}

namespace documents {

// The header row of a posted document (table `prindx`). The columns every document has are
// typed; the columns only some types use (`skrq` and `kh` of the sales, `ckbm2` of the
// transfers, ...) are kept in `extra` under their lower-case column names. Empty codes are
// stored as null.
struct DocumentHeader
{
    qint64 id = 0;
    int djlx = 0;
    QString djbh;
    QDate rq;
    QString dwbm;     // partner
    QString ckbm;     // warehouse
    QString bmbm;     // department
    QString jsr;      // handler
    QString xjyhbm;   // cash or bank account
    QString zy;       // summary
    double je = 0;    // total
    double sfje = 0;  // paid or received now
    double ye = 0;    // outstanding part
    QString zdr;      // maker
    QString djgs = QStringLiteral("自定义");
    bool hcbz = false;  // reversed (or, with hcd, a reversal)
    bool hcd = false;   // a reversal document
    QVariantMap extra;

    // A reversal document: both flags set.
    bool isReversal() const { return hcbz && hcd; }
    // A document that has been reversed.
    bool isReversed() const { return hcbz && !hcd; }

    QDate dateExtra(const QString &column) const { return extra.value(column).toDate(); }
    QString textExtra(const QString &column) const { return extra.value(column).toString(); }
};

// One line of a document. The typed members are the goods-line columns of the trade
// documents; the stock documents use spbm, ph, scrq, sl, dj, je, bz of them and keep their
// own columns (`rkckbz`, ...) in `extra`, as do the settlement and item lines.
struct DocumentLine
{
    int hh = 0;
    QString spbm;
    QString ph;
    QDate scrq;       // null: none
    double sl = 0;    // quantity
    double dj = 0;    // unit price
    double je = 0;    // amount
    double zk = 0;    // discount ratio, 1 = none (0 on a fresh line, until goods are found)
    double zkdj = 0;  // discounted price
    double zkje = 0;  // discounted amount
    double sll = 0;   // tax rate, percent
    double sj = 0;    // tax
    double hsdj = 0;  // tax-inclusive price
    double hsje = 0;  // tax-inclusive amount
    QString bz;       // note
    double kpje = 0;  // invoiced amount
    double cbjj = 0;  // unit cost the line is posted at
    qint64 yyid = 0;  // order (or source document) the line was taken from, 0 = none
    int yyhh = 0;     // line of that order
    QVariantMap extra;

    // A blank line (no goods code, nor, on an item line, an item code `bm` in `extra`) is
    // never checked, posted or stored.
    bool isBlank() const
    {
        return spbm.trimmed().isEmpty()
            && extra.value(QStringLiteral("bm")).toString().trimmed().isEmpty();
    }
};

// The describing columns of a goods item, as a document shows them beside its lines.
struct GoodsInfo
{
    QString spbm;
    QString spmc;
    QString spgg;
    QString spxh;
    QString spcd;
    QString jbdw;
    double zdsj = 0;  // lowest sale price
};

// Goods cache of a document: keyed by the goods code folded to lower case, since codes
// compare without regard to case.
class GoodsCache
{
public:
    void clear() { m_rows.clear(); }
    void insert(const GoodsInfo &info) { m_rows.insert(db::foldedKey(info.spbm), info); }
    bool contains(const QString &spbm) const { return m_rows.contains(db::foldedKey(spbm)); }
    const GoodsInfo *find(const QString &spbm) const;
    int size() const { return m_rows.size(); }

private:
    QHash<QString, GoodsInfo> m_rows;
};

struct UnsettledSave;

struct Document
{
    DocumentHeader header;
    QVector<DocumentLine> lines;
    GoodsCache goods;
    // A save of this document whose COMMIT was cut off with the server connection, so that
    // whether it was saved is not known yet: the next save asks the server first.
    std::shared_ptr<const UnsettledSave> unsettled;
};

// The save that may have been committed: the mark it committed with on the server, the
// header and lines it wrote, and the document as it was given to that save (what a later
// save compares with, to tell whether the document was changed since).
struct UnsettledSave
{
    db::SaveMark mark;
    DocumentHeader header;
    QVector<DocumentLine> lines;
    DocumentHeader enteredHeader;
    QVector<DocumentLine> enteredLines;
};

// The control a refused check sends the operator to.
enum class Field {
    None,
    Date,            // document date
    Partner,         // dwbm
    Warehouse,       // ckbm
    SecondWarehouse, // ckbm2
    Department,      // bmbm
    Handler,         // jsr
    Account,         // xjyhbm
    Amount,          // sfje
    CollectionDate,  // skrq
    Summary,         // zy
    Lines,           // the line grid (`line` says which line, -1 none)
};

// A refused check: the message to show (empty when the operator answered a question No and
// nothing more is to be said), the field to focus and, for a line, its index in
// Document::lines.
struct CheckFailure
{
    QString message;
    Field field = Field::None;
    int line = -1;
};

// The configuration and login values the document rules depend on. Windows fill it from
// the shared state with fromShared(); tests and other callers set what they need.
struct DocumentSettings
{
    QDate businessDate;
    QString operatorName;
    QDate openAccountDate;
    QDate lastCloseDate;
    QString priceFormat = QStringLiteral("0.##");
    double defaultTaxRate = 0;
    bool salesPriceFromGoods = false;     // new sales lines take the first preset price
    bool salesPriceUpdatesGoods = false;  // a sale writes its discounted price back
    bool warnBelowMinPrice = false;       // a sale below the lowest price asks first
    bool handlerRequired = false;
    bool deptRequired = false;

    static DocumentSettings fromShared(const core::SharedState &state);
};

// Which columns of a document's line layout are shown: a hidden discount or tax rate never
// stays on a new document's lines.
struct ColumnFlags
{
    bool discountShown = true;
    bool taxShown = true;
};

} // namespace documents
