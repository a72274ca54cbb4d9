#pragma once

#include "ledgers/sql_condition.h"

#include <QString>

namespace ledgers {

// The filters of a ledger or statistics read: partner, goods, warehouse, handler and
// department codes, each empty for "all". The text "其它" asks for the documents that
// record none (null or blank alike). Codes are bound values and match case-insensitively;
// a department matches with its sub-departments (its code as a prefix) or exactly.
struct DocumentFilter
{
    static inline const QString Other = QStringLiteral("其它");

    QString partner;     // header dwbm
    QString goods;       // line spbm
    QString warehouse;   // header ckbm (or the column a movement kind names)
    QString handler;     // header jsr
    QString department;  // header bmbm
    bool departmentWithSubs = true;

    bool isEmpty() const
    {
        return partner.isEmpty() && goods.isEmpty() && warehouse.isEmpty()
            && handler.isEmpty() && department.isEmpty();
    }

    // The conditions over the header alias `header` and the line alias `lines` (goods is
    // left out when `lines` is empty). `warehouseColumn` replaces ckbm, for the incoming
    // side of transfers and assembly (ckbm2).
    SqlCondition render(const QString &header = QStringLiteral("b"),
                        const QString &lines = QStringLiteral("a"),
                        const QString &warehouseColumn = QStringLiteral("ckbm")) const;

    // One code condition: empty code none, "其它" none recorded, else equal.
    static SqlCondition codeCondition(const QString &column, const QString &code);
    // A code and the codes under it (LIKE code%, the code's own % and _ escaped).
    static SqlCondition prefixCondition(const QString &column, const QString &code);
    // Whether a key read from the database counts as "none recorded".
    static bool isNone(const QString &code) { return code.trimmed().isEmpty(); }
};

} // namespace ledgers
