#include "db/value_list.h"

#include "db/connection.h"
#include "db/server_pipeline.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace db {

std::pair<QString, QVariant> oneOf(const Connection &conn, const QString &expression,
                                   const QVariantList &values, const QString &serverType)
{
    // The expression and the type are the program's text, never outside input.
    if (conn.backend() == Backend::Postgres) {
        return {QStringLiteral("%1 = ANY(CAST(? AS %2[]))").arg(expression, serverType),
                arrayParameter(values)};
    }
    return {QStringLiteral("%1 IN (SELECT value FROM json_each(?))").arg(expression),
            QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(values))
                                  .toJson(QJsonDocument::Compact))};
}

} // namespace db
