#include "db/server_pipeline.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSqlDriver>

#include <libpq-fe.h>

#include <memory>

namespace db {

PGconn *serverHandle(const QSqlDatabase &database)
{
    const QSqlDriver *driver = database.driver();
    if (!driver || database.driverName() != QLatin1String("QPSQL"))
        return nullptr;
    const QVariant handle = driver->handle();
    // The driver declares the handle as PGconn*, which the meta-type system names by the
    // structure behind the typedef.
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "PGconn*") != 0
            && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

QByteArray numberedPlaceholders(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++n);
        } else {
            out += c;
        }
    }
    return out.toUtf8();
}

namespace {

// A bound value as libpq takes it: text (or bytes for binary data), no value for null.
struct Param
{
    QByteArray value;
    bool null = false;
    bool binary = false;
};

Param paramOf(const QVariant &v)
{
    Param p;
    if (!v.isValid() || v.isNull()) {
        p.null = true;
        return p;
    }
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // The shortest text that reads back as the same double, as the driver writes it.
        p.value = QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest).toLatin1();
        break;
    case QMetaType::Bool:
        p.value = v.toBool() ? "1" : "0";
        break;
    case QMetaType::QDate:
        p.value = v.toDate().toString(Qt::ISODate).toLatin1();
        break;
    case QMetaType::QDateTime:
        p.value = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
        break;
    case QMetaType::QByteArray:
        p.value = v.toByteArray();
        p.binary = true;
        break;
    default:
        p.value = v.toString().toUtf8();
        break;
    }
    return p;
}

// A column's value as the driver would give it, by the column's type.
QVariant valueOf(const PGresult *r, int row, int column)
{
    const Oid type = PQftype(r, column);
    if (PQgetisnull(r, row, column))
        return QVariant();
    const char *text = PQgetvalue(r, row, column);
    switch (type) {
    case 16:  // bool
        return QVariant(text[0] == 't');
    case 20:  // int8
        return QVariant(QByteArray(text).toLongLong());
    case 21:  // int2
    case 23:  // int4
        return QVariant(QByteArray(text).toInt());
    case 700:   // float4
    case 701:   // float8
    case 1700:  // numeric
        return QVariant(QByteArray(text).toDouble());
    case 1082:  // date
        return QVariant(QDate::fromString(QString::fromLatin1(text), Qt::ISODate));
    case 1114:  // timestamp
        return QVariant(QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate));
    default:
        return QVariant(QString::fromUtf8(text));
    }
}

struct ResultDeleter
{
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

QString errorText(PGconn *conn)
{
    return QString::fromUtf8(PQerrorMessage(conn)).trimmed();
}

} // namespace

bool ServerPipeline::available(const QSqlDatabase &database)
{
    return serverHandle(database) != nullptr;
}

ServerPipeline::ServerPipeline(const QSqlDatabase &database)
    : m_db(database)
{}

std::vector<std::vector<QVariantList>> ServerPipeline::run(
    const std::vector<PipelinedStatement> &statements, std::vector<QByteArray> *commandTags)
{
    std::vector<std::vector<QVariantList>> rows(statements.size());
    if (commandTags)
        commandTags->assign(statements.size(), QByteArray());
    if (statements.empty())
        return rows;
    PGconn *conn = serverHandle(m_db);
    if (!conn)
        throw DbError(QStringLiteral("no server connection for a pipeline"));
    // The driver reads a finished result's end only when it runs its next statement: that
    // end is read here, as the driver would, so that the connection is idle.
    while (PQtransactionStatus(conn) == PQTRANS_ACTIVE && !PQisBusy(conn)) {
        PGresult *left = PQgetResult(conn);
        if (!left)
            break;
        PQclear(left);
    }
    if (PQenterPipelineMode(conn) != 1)
        throw DbError(errorText(conn));

    // What is sent, in order: a statement's preparation (its first time) and its run.
    struct Sent
    {
        int statement;
        bool preparation;
        QByteArray name;
    };
    std::vector<Sent> sent;
    // Statements prepared in this round trip: a text that comes twice is prepared once.
    std::unordered_map<QString, QByteArray> preparing;
    QString sendError;
    for (int i = 0; i < int(statements.size()) && sendError.isEmpty(); ++i) {
        const PipelinedStatement &s = statements[size_t(i)];
        QByteArray name;
        if (const auto kept = m_prepared.find(s.sql); kept != m_prepared.end()) {
            name = kept->second;
        } else if (const auto now = preparing.find(s.sql); now != preparing.end()) {
            name = now->second;
        } else {
            name = "jxc_p" + QByteArray::number(++m_nextName);
            preparing.emplace(s.sql, name);
            const QByteArray text = numberedPlaceholders(s.sql);
            if (!PQsendPrepare(conn, name.constData(), text.constData(), 0, nullptr)) {
                sendError = errorText(conn);
                break;
            }
            sent.push_back({i, true, name});
        }
        std::vector<Param> params;
        params.reserve(size_t(s.params.size()));
        for (const QVariant &v : s.params)
            params.push_back(paramOf(v));
        std::vector<const char *> values;
        std::vector<int> lengths;
        std::vector<int> formats;
        for (const Param &p : params) {
            values.push_back(p.null ? nullptr : p.value.constData());
            lengths.push_back(int(p.value.size()));
            formats.push_back(p.binary ? 1 : 0);
        }
        if (!PQsendQueryPrepared(conn, name.constData(), int(values.size()), values.data(),
                                 lengths.data(), formats.data(), 0)) {
            sendError = errorText(conn);
            break;
        }
        sent.push_back({i, false, name});
    }
    if (sendError.isEmpty() && !PQpipelineSync(conn))
        sendError = errorText(conn);

    // Every answer is read, up to the end of the pipeline, whatever failed on the way.
    QString error;
    QString errorCode;
    QString errorSql;
    const auto fail = [&](const PGresult *r, int statement) {
        if (!error.isEmpty())
            return;
        error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        errorCode = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
        errorSql = statement >= 0 ? statements[size_t(statement)].sql : QString();
        if (error.isEmpty())
            error = QStringLiteral("statement skipped after an earlier failure");
    };
    for (const Sent &s : sent) {
        // A statement's answer: one result, or one per row and a last one without rows when
        // the driver left single-row mode switched on.
        while (PGresult *raw = PQgetResult(conn)) {
            const Result r(raw);
            const ExecStatusType status = PQresultStatus(r.get());
            if (s.preparation) {
                if (status == PGRES_COMMAND_OK)
                    m_prepared.emplace(statements[size_t(s.statement)].sql, s.name);
                else
                    fail(r.get(), s.statement);
                continue;
            }
            if (status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE) {
                if (statements[size_t(s.statement)].wantsRows) {
                    auto &out = rows[size_t(s.statement)];
                    const int n = PQntuples(r.get());
                    const int columns = PQnfields(r.get());
                    for (int row = 0; row < n; ++row) {
                        QVariantList values;
                        values.reserve(columns);
                        for (int c = 0; c < columns; ++c)
                            values << valueOf(r.get(), row, c);
                        out.push_back(std::move(values));
                    }
                }
            } else if (status != PGRES_COMMAND_OK) {
                fail(r.get(), s.statement);
            }
            if (commandTags && status != PGRES_SINGLE_TUPLE)
                (*commandTags)[size_t(s.statement)] = PQcmdStatus(r.get());
        }
    }
    if (sendError.isEmpty()) {
        // The end of the pipeline.
        while (PGresult *raw = PQgetResult(conn)) {
            const Result r(raw);
            if (PQresultStatus(r.get()) == PGRES_PIPELINE_SYNC)
                break;
        }
    }
    PQexitPipelineMode(conn);
    if (!sendError.isEmpty())
        throw DbError(sendError);
    if (!error.isEmpty())
        throw DbError(error, errorSql, errorCode);
    return rows;
}

} // namespace db
