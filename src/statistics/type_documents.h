#pragma once

#include "ledgers/document_filter.h"
#include "ledgers/period.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace statistics {

// The document type handed between windows as text ("9", "13", ...): a whole number of a
// posted-document type (1 to 31), or nothing for any other text.
std::optional<int> documentTypeFromText(const QString &text);

// The posted documents of one type in a period, one row per header, in the order they
// were saved (id), with the names of their partner, handler and department.
struct TypeDocumentScope
{
    ledgers::Period period;
    int djlx = 0;
    // Partner, warehouse, handler and department: each empty for all, else exactly that
    // code (the department without its sub-departments). Goods is not read.
    ledgers::DocumentFilter filter;
};

struct TypeDocumentRow
{
    qint64 id = 0;
    QDate rq;
    QString djbh;
    int djlx = 0;
    QString dwbm;
    QString dwmc;    // empty when the partner record is gone or none is recorded
    QString zy;
    double je = 0;
    QString jsr;
    QString jsrxm;
    QString bmbm;
    QString bmmc;
    QString zdr;
    QString ckbm;
    bool hcd = false;    // this document reverses another
    bool hcbz = false;   // this document was reversed
};

std::vector<TypeDocumentRow> readTypeDocuments(db::Connection &conn, const TypeDocumentScope &scope);

} // namespace statistics
