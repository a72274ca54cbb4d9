#include "core/failure_log.h"

#include "core/account_session.h"
#include "core/operation_log.h"
#include "core/shared_state.h"
#include "db/connection.h"
#include "db/db_error.h"

namespace core {

void LogFailureDetails(const QString &details)
{
    db::Connection *conn = AccountSession::instance().connection();
    if (!conn || conn->isLost() || conn->inTransaction() || conn->inReadSnapshot())
        return;
    QString title = QStringLiteral("数据库出错：") + details.simplified();
    if (title.size() > OperationLogTitleLength) {
        // Cut between characters, never inside a pair of surrogates.
        const int at = title.at(OperationLogTitleLength - 1).isHighSurrogate()
                           ? OperationLogTitleLength - 1
                           : OperationLogTitleLength;
        title.truncate(at);
    }
    try {
        LogOperation(*conn, shared().OperatorName, title);
    } catch (const db::DbError &) {
        // Not kept then; what the box showed stays the word.
    }
}

} // namespace core
