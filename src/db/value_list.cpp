#include "db/value_list.h"

#include "db/connection.h"
#include "db/server_pipeline.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace db {

namespace {

// `values` as a JSON array written by hand where they are whole numbers and texts of
// printable ASCII without a quote or backslash, as a chunk's ids and numbers are: the JSON
// library's document costs some thousands of instructions a value. False for anything
// else, which the library writes.
bool plainJsonArray(const QVariantList &values, QByteArray &out)
{
    out.reserve(2 + values.size() * 24);
    out += '[';
    for (const QVariant &v : values) {
        if (out.size() > 1)
            out += ',';
        switch (v.typeId()) {
        case QMetaType::Int:
            out += QByteArray::number(*static_cast<const int *>(v.constData()));
            break;
        case QMetaType::LongLong:
            out += QByteArray::number(*static_cast<const qlonglong *>(v.constData()));
            break;
        case QMetaType::QString: {
            const QString &text = *static_cast<const QString *>(v.constData());
            if (text.isNull())
                return false;
            out += '"';
            for (const QChar c : text) {
                if (c.unicode() < 0x20 || c.unicode() >= 0x7f || c == u'"' || c == u'\\')
                    return false;
                out += char(c.unicode());
            }
            out += '"';
            break;
        }
        default:
            return false;
        }
    }
    out += ']';
    return true;
}

} // namespace

std::pair<QString, QVariant> oneOf(const Connection &conn, const QString &expression,
                                   const QVariantList &values, const QString &serverType)
{
    // The expression and the type are the program's text, never outside input.
    if (conn.backend() == Backend::Postgres) {
        return {QStringLiteral("%1 = ANY(CAST(? AS %2[]))").arg(expression, serverType),
                arrayParameter(values)};
    }
    QByteArray json;
    if (!plainJsonArray(values, json))
        json = QJsonDocument(QJsonArray::fromVariantList(values)).toJson(QJsonDocument::Compact);
    return {QStringLiteral("%1 IN (SELECT value FROM json_each(?))").arg(expression),
            QString::fromUtf8(json)};
}

} // namespace db
