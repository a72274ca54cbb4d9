#pragma once

#include "masterdata/save_refusal.h"
#include "masterdata/sql_text.h"

#include <QDate>
#include <QString>

#include <QVariant>
#include <QVector>

#include <optional>
#include <vector>

namespace core {
class RightsCache;
}
namespace db {
class Connection;
}

namespace documents {

// What the business-document query looks for. Every value is bound into the statement,
// never written into its text. Codes are compared whole, except the department, which
// also takes in the departments below it (codes beginning with it); the number, summary
// and maker are found where they are contained, '%' and '_' being plain characters.
// Empty fields (after trimming) set no condition.
struct DocumentCriteria
{
    QDate start;
    QDate end;
    QString partner;     // dwbm
    QString warehouse;   // ckbm
    QString department;  // bmbm
    QString handler;     // jsr
    QString account;     // xjyhbm
    QString number;      // djbh
    QString summary;     // zy
    QString maker;       // zdr

    // The 30 days up to `today`, both ends included, and nothing else.
    static DocumentCriteria lastDays(const QDate &today);
};

// The first criterion that no statement can be handed (a NUL, half of a surrogate pair),
// refused by its box's label ("单据编号含有不能保存的字符。   ") and field (the column);
// nothing when every criterion can be looked for.
masterdata::CheckResult checkCriteria(const DocumentCriteria &criteria);

// The headers of `prindx` that match, in id order, with the names of the partner
// (dwmc), the handler (jsrxm) and the department (bmmc) beside them.
masterdata::BoundStatement documentQuery(const DocumentCriteria &criteria);

// The columns of the query's list: the shown ones first (date, number, the type's caption
// "lb", partner name, summary, amount, handler's name, department's name, maker, origin
// "ly": the till and its number for a document an import stored), then what
// the window needs of each row (id, type, reversed flag, department and handler codes).
const QStringList &documentListFields();
constexpr int DocumentListFirstHidden = 10;

// The rows of documentQuery(criteria) in the columns of documentListFields(). Database
// errors are thrown (db::DbError).
std::vector<QVector<QVariant>> documentRows(db::Connection &conn,
                                            const DocumentCriteria &criteria);

// The right the query's list and its partial edit need.
inline const QString DocumentQueryRight = QStringLiteral("业务单据查询");

// A correction of four header fields of a saved document; nothing else of the document
// (lines, amounts, balances, date, partner) changes. Empty codes clear the department and
// the handler.
struct HeaderCorrection
{
    qint64 id = 0;
    QString department;  // bmbm
    QString handler;     // jsr
    QString number;      // djbh
    QString summary;     // zy
};

inline const QString EmptyNumberMessage = QStringLiteral("单据编号不能为空。");
inline const QString TakenNumberMessage =
    QStringLiteral("单据编号已被同类的另一张单据使用，请重新输入。");
inline const QString NoDocumentMessage = QStringLiteral("该单据已经不存在。");
inline const QString NoDepartmentMessage = QStringLiteral("部门不存在，请重新选择。");
inline const QString NoHandlerMessage = QStringLiteral("经手人不存在，请重新选择。");

// Writes `correction` in one transaction when the operator holds the query's right, the
// number is not empty and no other document of the same type has it, and the department
// and handler exist; otherwise nothing is written and the refusal names the box
// (field "bmbm", "jsr", "djbh", "zy"; "" for the right). The number is kept without
// blanks at either end. Database errors are thrown (db::DbError).
masterdata::CheckResult correctHeader(db::Connection &conn, const core::RightsCache &rights,
                                      const HeaderCorrection &correction);

} // namespace documents
