#include "db/server_pipeline.h"

#include "db/answer_wait.h"
#include "db/failure_text.h"
#include "db/server_copy.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSqlDriver>

#include <libpq-fe.h>

#include <charconv>
#include <cmath>
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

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

int serverSocket(const QSqlDatabase &database)
{
    PGconn *conn = serverHandle(database);
    return conn ? PQsocket(conn) : -1;
}

std::size_t SqlTextHash::operator()(const QString &sql) const noexcept
{
    constexpr qsizetype Ends = 48;
    const auto *text = reinterpret_cast<const char16_t *>(sql.constData());
    const qsizetype size = sql.size();
    const qsizetype head = std::min(size, Ends);
    std::size_t h = std::hash<std::u16string_view>{}(std::u16string_view(text, std::size_t(head)));
    if (size > head) {
        const qsizetype tail = std::min(size - head, Ends);
        h = h * 31
            + std::hash<std::u16string_view>{}(
                std::u16string_view(text + size - tail, std::size_t(tail)));
    }
    return h * 31 + std::size_t(size);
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

// The shortest text that reads back as the same double, written as Qt's driver writes it
// ('g', shortest): the standard library's shortest form is the same text below 1e16
// (beyond, it writes every digit of the integer where Qt pads with zeros), and a negative
// zero is written "0".
void appendNumberText(std::string &out, double d)
{
    if (d == 0) {
        out += '0';
        return;
    }
    if (std::fabs(d) < 1e16) {
        char text[32];
        const std::to_chars_result r = std::to_chars(text, text + sizeof text, d);
        out.append(text, r.ptr);
        return;
    }
    out += QString::number(d, 'g', QLocale::FloatingPointShortest).toStdString();
}

void appendLatin1(std::string &out, const QString &s)
{
    for (const QChar c : s)
        out += char(c.unicode());
}

// The bound values of one statement as libpq takes them, written into one buffer that
// serves statement after statement: text (ending in a NUL, as libpq reads text), bytes for
// binary data, no value for null.
class ParamBuffer
{
public:
    void clear()
    {
        m_bytes.clear();
        m_offsets.clear();
        m_lengths.clear();
        m_formats.clear();
    }

    void add(const QVariant &v)
    {
        if (!v.isValid() || v.isNull()) {
            m_offsets.push_back(-1);
            m_lengths.push_back(0);
            m_formats.push_back(0);
            return;
        }
        const std::size_t start = m_bytes.size();
        int format = 0;
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            appendDouble(v.toDouble());
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            appendInteger(v.toLongLong());
            break;
        case QMetaType::Bool:
            m_bytes += v.toBool() ? '1' : '0';
            break;
        case QMetaType::QDate:
            appendLatin1(v.toDate().toString(Qt::ISODate));
            break;
        case QMetaType::QDateTime:
            appendLatin1(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            m_bytes.append(bytes.constData(), std::size_t(bytes.size()));
            format = 1;
            break;
        }
        case QMetaType::QString:
            appendText(v.toString());
            break;
        default:
            appendText(v.toString());
            break;
        }
        m_offsets.push_back(std::ptrdiff_t(start));
        m_lengths.push_back(int(m_bytes.size() - start));
        m_formats.push_back(format);
        if (format == 0)
            m_bytes += '\0';
    }

    // The pointers into the buffer, once every value is in it.
    void point(std::vector<const char *> &values) const
    {
        values.clear();
        for (const std::ptrdiff_t offset : m_offsets)
            values.push_back(offset < 0 ? nullptr : m_bytes.data() + offset);
    }
    int count() const { return int(m_offsets.size()); }
    const int *lengths() const { return m_lengths.data(); }
    const int *formats() const { return m_formats.data(); }

private:
    void appendDouble(double d) { appendNumberText(m_bytes, d); }
    void appendInteger(qint64 n)
    {
        char text[24];
        const std::to_chars_result r = std::to_chars(text, text + sizeof text, n);
        m_bytes.append(text, r.ptr);
    }
    void appendLatin1(const QString &s)
    {
        for (const QChar c : s)
            m_bytes += char(c.unicode());
    }
    // Codes are mostly ASCII: written as they are, anything else through UTF-8.
    void appendText(const QString &s)
    {
        const std::size_t start = m_bytes.size();
        for (const QChar c : s) {
            if (c.unicode() >= 0x80) {
                m_bytes.resize(start);
                const QByteArray utf8 = s.toUtf8();
                m_bytes.append(utf8.constData(), std::size_t(utf8.size()));
                return;
            }
            m_bytes += char(c.unicode());
        }
    }

    std::string m_bytes;
    std::vector<std::ptrdiff_t> m_offsets;
    std::vector<int> m_lengths;
    std::vector<int> m_formats;
};

// One element of an array parameter: numbers as a statement's number is sent, dates as ISO
// dates, anything else as its text, quoted with its quotes and backslashes escaped.
void appendArrayElement(std::string &out, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        out += "NULL";
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        appendNumberText(out, v.toDouble());
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
        out += std::to_string(v.toLongLong());
        return;
    case QMetaType::QDate:
        out += v.toDate().toString(Qt::ISODate).toStdString();
        return;
    case QMetaType::QDateTime:
        // As a statement's own parameter gives it.
        out += '"';
        out += v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString();
        out += '"';
        return;
    default:
        break;
    }
    const QByteArray text = v.toString().toUtf8();
    out += '"';
    for (const char c : text) {
        // A statement's own text parameter ends at a NUL: so does the element.
        if (c == '\0')
            break;
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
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

// The answers up to the end of the statement at hand: the first failure's text and SQLSTATE
// into `error` and `code` (a failure without a SQLSTATE, the connection gone, leaves `code`
// empty), the command tag of success into `tag`.
void readCopyAnswers(PGconn *conn, QString &error, QString &code, QByteArray *tag)
{
    while (PGresult *raw = PQgetResult(conn)) {
        const Result r(raw);
        const ExecStatusType status = PQresultStatus(r.get());
        if (status == PGRES_COMMAND_OK) {
            if (tag)
                *tag = PQcmdStatus(r.get());
        } else if (error.isEmpty()) {
            error = QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed();
            code = QString::fromLatin1(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE));
            if (error.isEmpty())
                error = errorText(conn);
        }
    }
}

// Sends the statement of a COPY ... FROM STDIN, without waiting for the server to take it.
void sendCopyStatement(PGconn *conn, const QString &sql)
{
    if (!PQsendQuery(conn, sql.toUtf8().constData()))
        throw serverFailure(conn, errorText(conn), sql);
}

// Sends `rows` to the COPY `sql` whose statement was sent, once the server takes them; a
// failure to send them into `sendError`. Throws the server's refusal to start it.
void sendCopyRows(PGconn *conn, const QString &sql, const std::string &rows, QString &sendError)
{
    QString error, code;
    Result started(PQgetResult(conn));
    if (!started || PQresultStatus(started.get()) != PGRES_COPY_IN) {
        if (started) {
            error = QString::fromUtf8(PQresultErrorMessage(started.get())).trimmed();
            code = QString::fromLatin1(PQresultErrorField(started.get(), PG_DIAG_SQLSTATE));
        }
        started.reset();
        readCopyAnswers(conn, error, code, nullptr);
        throw serverFailure(conn, error.isEmpty() ? errorText(conn) : error, sql, code);
    }
    started.reset();
    // In pieces the library's length takes.
    constexpr std::size_t Piece = std::size_t(1) << 20;
    for (std::size_t at = 0; at < rows.size() && sendError.isEmpty(); at += Piece) {
        if (PQputCopyData(conn, rows.data() + at, int(std::min(Piece, rows.size() - at))) != 1)
            sendError = errorText(conn);
    }
    if (PQputCopyEnd(conn, nullptr) != 1 && sendError.isEmpty())
        sendError = errorText(conn);
}

// Starts one COPY ... FROM STDIN and sends its rows; a failure to send them into
// `sendError`. Throws the server's refusal to start it.
void sendCopy(PGconn *conn, const PipelinedStatement &s, QString &sendError)
{
    sendCopyStatement(conn, s.sql);
    sendCopyRows(conn, s.sql, *s.copyRows, sendError);
}

// Reads the answer of the COPY `sql` whose rows were sent; throws its failure.
void finishCopyAnswer(PGconn *conn, const QString &sql, const QString &sendError, QByteArray *tag)
{
    QString error, code;
    readCopyAnswers(conn, error, code, tag);
    if (!sendError.isEmpty())
        throw serverFailure(conn, sendError, sql);
    if (!error.isEmpty())
        throw serverFailure(conn, error, sql, code);
}

// One COPY ... FROM STDIN with its rows, answered before anything else is sent.
void runCopy(PGconn *conn, const PipelinedStatement &s, QByteArray *tag,
             const std::function<void()> &afterSend)
{
    QString sendError;
    sendCopy(conn, s, sendError);
    if (afterSend)
        afterSend();
    finishCopyAnswer(conn, s.sql, sendError, tag);
}

} // namespace

DbError serverFailure(pg_conn *conn, const QString &text, const QString &sql,
                      const QString &code)
{
    const bool gone = code.isEmpty() && (!conn || PQstatus(conn) == CONNECTION_BAD);
    return databaseFailure(Backend::Postgres, text, sql, gone ? QStringLiteral("08006") : code);
}

QString arrayParameter(const QVariantList &values)
{
    std::string out = "{";
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += ',';
        appendArrayElement(out, values.at(i));
    }
    out += '}';
    return QString::fromStdString(out);
}

void appendCopyValue(std::string &row, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        row += "\\N";
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        appendNumberText(row, v.toDouble());
        return;
    case QMetaType::Int:
    case QMetaType::LongLong: {
        char text[24];
        row.append(text, std::to_chars(text, text + sizeof text, v.toLongLong()).ptr);
        return;
    }
    case QMetaType::QDate:
        appendLatin1(row, v.toDate().toString(Qt::ISODate));
        return;
    case QMetaType::QDateTime:
        appendLatin1(row, v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
        return;
    case QMetaType::QString: {
        // Codes and numbers are mostly ASCII without anything to escape: written as they are.
        const QString &s = *static_cast<const QString *>(v.constData());
        const std::size_t start = row.size();
        for (const QChar c : s) {
            const char16_t u = c.unicode();
            if (u >= 0x80 || u < 0x20 || u == u'\\') {
                row.resize(start);
                const QByteArray utf8 = s.toUtf8();
                appendCopyText(row, utf8.constData(), std::size_t(utf8.size()));
                return;
            }
            row += char(u);
        }
        return;
    }
    default:
        break;
    }
    const QByteArray text = v.toString().toUtf8();
    appendCopyText(row, text.constData(), std::size_t(text.size()));
}

bool ServerPipeline::available(const QSqlDatabase &database)
{
    return serverHandle(database) != nullptr;
}

ServerPipeline::ServerPipeline(const QSqlDatabase &database)
    : m_db(database)
{}

std::vector<std::vector<QVariantList>> ServerPipeline::run(
    const std::vector<PipelinedStatement> &statements, std::vector<QByteArray> *commandTags,
    const std::function<void()> &afterSend)
{
    std::vector<std::vector<QVariantList>> rows(statements.size());
    if (commandTags)
        commandTags->assign(statements.size(), QByteArray());
    if (statements.empty())
        return rows;
    PGconn *conn = serverHandle(m_db);
    if (!conn)
        throw DbError(failureSentence(FailureKind::ServerGone, Backend::Postgres), {},
                      QStringLiteral("08003"));
    finishCopy();
    readLeftResults(conn);
    // Part after part: a failure throws before anything after it is sent.
    std::size_t from = 0;
    while (from < statements.size()) {
        if (statements[from].copyRows) {
            runCopy(conn, statements[from], commandTags ? &(*commandTags)[from] : nullptr,
                    from + 1 == statements.size() ? afterSend : std::function<void()>());
            ++from;
            continue;
        }
        std::size_t to = from + 1;
        while (to < statements.size() && !statements[to].copyRows)
            ++to;
        runPipelined(conn, statements, from, to, rows, commandTags,
                     to == statements.size() ? afterSend : std::function<void()>());
        from = to;
    }
    return rows;
}

PGconn *ServerPipeline::freeConnection()
{
    finishCopy();
    PGconn *conn = serverHandle(m_db);
    if (!conn)
        throw DbError(failureSentence(FailureKind::ServerGone, Backend::Postgres), {},
                      QStringLiteral("08003"));
    readLeftResults(conn);
    return conn;
}

void ServerPipeline::dropPrepared()
{
    if (m_prepared.empty())
        return;
    PGconn *conn = freeConnection();
    QString sql;
    for (const auto &kept : m_prepared)
        sql += QStringLiteral("DEALLOCATE %1;").arg(QString::fromLatin1(kept.second));
    m_prepared.clear();
    runOnServer(conn, sql);
}

quint64 ServerPipeline::openCopy(const QString &sql)
{
    PGconn *conn = freeConnection();
    sendCopyStatement(conn, sql);
    m_copyOpening = sql;
    return ++m_lastOpened;
}

bool ServerPipeline::feedOpenedCopy(quint64 opened, std::string &rows, bool wait)
{
    if (!copyOpen(opened))
        return false;
    PGconn *conn = serverHandle(m_db);
    if (!conn)
        return false;
    // Whether the server is ready for the rows, read without waiting; a connection that
    // fails here fails where the rows are sent below.
    if (!wait && PQconsumeInput(conn) && PQisBusy(conn))
        return false;
    sendOpenedRows(conn, rows);
    rows.clear();
    return true;
}

void ServerPipeline::sendOpenedRows(PGconn *conn, const std::string &rows)
{
    const QString sql = std::exchange(m_copyOpening, QString());
    QString sendError;
    sendCopyRows(conn, sql, rows, sendError);
    if (!sendError.isEmpty())
        finishCopyAnswer(conn, sql, sendError, nullptr);
    m_copyInFlight = sql;
}

bool ServerPipeline::copyBusy()
{
    if (!m_copyOpening.isEmpty())
        return true;
    if (m_copyInFlight.isEmpty())
        return false;
    PGconn *conn = serverHandle(m_db);
    if (!conn)
        return false;
    // Whatever the server has answered so far, read without waiting.
    if (!PQconsumeInput(conn))
        return false;
    return PQisBusy(conn) != 0;
}

void ServerPipeline::finishCopy()
{
    if (m_copyInFlight.isEmpty() && m_copyOpening.isEmpty())
        return;
    PGconn *conn = serverHandle(m_db);
    if (!conn) {
        const QString sql = m_copyInFlight.isEmpty() ? m_copyOpening : m_copyInFlight;
        m_copyOpening.clear();
        m_copyInFlight.clear();
        throw DbError(failureSentence(FailureKind::ServerGone, Backend::Postgres), sql,
                      QStringLiteral("08003"));
    }
    // A COPY opened for rows that were not handed over takes none: they go with the
    // deferred writes, which come after this.
    if (!m_copyOpening.isEmpty())
        sendOpenedRows(conn, std::string());
    const QString sql = std::exchange(m_copyInFlight, QString());
    finishCopyAnswer(conn, sql, {}, nullptr);
}

void ServerPipeline::runPipelined(PGconn *conn, const std::vector<PipelinedStatement> &statements,
                                  std::size_t from, std::size_t to,
                                  std::vector<std::vector<QVariantList>> &rows,
                                  std::vector<QByteArray> *commandTags,
                                  const std::function<void()> &afterSend)
{
    // Within a save's bound, a round trip whose answer does not come (or whose statements the
    // server stops taking) ends as on a lost connection.
    AnswerDeadline deadline(PQsocket(conn));
    if (PQenterPipelineMode(conn) != 1)
        throw serverFailure(conn, errorText(conn));

    // What is sent, in order: a statement's preparation (its first time) and its run.
    struct Sent
    {
        int statement;
        bool preparation;
        QByteArray name;
    };
    std::vector<Sent> sent;
    // Statements prepared in this round trip: a text that comes twice is prepared once.
    std::unordered_map<QString, QByteArray, SqlTextHash> preparing;
    ParamBuffer params;
    std::vector<const char *> values;
    sent.reserve(to - from);
    QString sendError;
    for (int i = int(from); i < int(to) && sendError.isEmpty(); ++i) {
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
        params.clear();
        for (const QVariant &v : s.params)
            params.add(v);
        params.point(values);
        if (!PQsendQueryPrepared(conn, name.constData(), params.count(), values.data(),
                                 params.lengths(), params.formats(), 0)) {
            sendError = errorText(conn);
            break;
        }
        sent.push_back({i, false, name});
    }
    if (sendError.isEmpty() && !PQpipelineSync(conn))
        sendError = errorText(conn);
    if (afterSend)
        afterSend();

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
    readAnswersBounded(deadline, [&] {
        for (const Sent &s : sent) {
            // A statement's answer: one result, or one per row and a last one without rows
            // when the driver left single-row mode switched on.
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
    });
    PQexitPipelineMode(conn);
    if (!sendError.isEmpty())
        throw serverFailure(conn, sendError);
    if (!error.isEmpty())
        throw serverFailure(conn, error, errorSql, errorCode);
}

} // namespace db
