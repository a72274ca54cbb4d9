/*
 * Turns a database failure into the sentence shown to a person, by sorting it into a FailureKind
 * from the backend's error code and, failing that, from the words of the message. failureKind
 * tries serverCodeKind for PostgreSQL SQLSTATE codes or sqliteCodeKind for SQLite result codes,
 * then falls back to textKind; failureSentence maps each kind to a fixed sentence. failureMessage
 * puts that sentence above the simplified original text, unless the text already starts with a
 * known sentence or is in Chinese. databaseFailure wraps the result in a DbError, and
 * splitFailureMessage later separates the sentence line from the detail line.
 */
#include "db/failure_text.h"

#include <QRegularExpression>
#include <QStringList>

#include <initializer_list>

namespace db {

namespace {

bool containsAny(const QString &text, std::initializer_list<const char *> parts)
{
    for (const char *part : parts) {
        if (text.contains(QLatin1String(part), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// "... \"name\" does not exist" for `what` ("role", "database").
bool namesMissing(const QString &text, const char *what)
{
    // The phrase "does not exist" must come after the quoted name, so 'role "x" does not exist'
    // matches while 'does not exist: role "x"' does not.
    const int at = text.indexOf(QLatin1String(what) + QLatin1String(" \""), 0, Qt::CaseInsensitive);
    return at >= 0 && text.indexOf(QLatin1String("does not exist"), at, Qt::CaseInsensitive) > at;
}

FailureKind serverCodeKind(const QString &code, const QString &text)
{
    // SQLSTATE codes are five characters; anything else is left for the text to decide.
    if (code.size() != 5)
        return FailureKind::Other;
    // Every code of class 08 counts as the server gone by the prefix test; the others are matched
    // one by one.
    if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01")
        || code == QLatin1String("57P02") || code == QLatin1String("57P03")
        || code == QLatin1String("57P05") || code == QLatin1String("25P03"))
        return FailureKind::ServerGone;
    if (code == QLatin1String("57P04") || code == QLatin1String("3D000"))
        return FailureKind::DatabaseMissing;
    if (code == QLatin1String("57014"))
        return FailureKind::StatementTimeout;
    if (code == QLatin1String("53300"))
        return FailureKind::OutOfConnections;
    if (code == QLatin1String("53100"))
        return FailureKind::DiskFull;
    if (code == QLatin1String("28P01"))
        return FailureKind::LoginRefused;
    if (code == QLatin1String("28000")) {
        // The server's access rules refuse: for want of TLS, an unknown role, or the rest.
        if (text.contains(QLatin1String("no encryption"), Qt::CaseInsensitive))
            return FailureKind::TlsRefused;
        return namesMissing(text, "role") ? FailureKind::LoginRefused : FailureKind::AccessRefused;
    }
    if (code == QLatin1String("XX001") || code == QLatin1String("XX002"))
        return FailureKind::Damaged;
    // These three codes become Busy, which failureMessage shows without the server's text.
    if (code == QLatin1String("55P03") || code == QLatin1String("40P01")
        || code == QLatin1String("40001"))
        return FailureKind::Busy;
    return FailureKind::Other;
}

FailureKind sqliteCodeKind(const QString &code)
{
    bool ok = false;
    // The primary result code sits in the low byte of an extended code, so e.g. 261, which is 256
    // plus 5, masks to 5 and counts as Busy; a non-numeric code gives Other.
    const int primary = code.toInt(&ok) & 0xff;
    if (!ok)
        return FailureKind::Other;
    switch (primary) {
    case 5:   // SQLITE_BUSY
    case 6:   // SQLITE_LOCKED
        return FailureKind::Busy;
    case 11:  // SQLITE_CORRUPT
    case 26:  // SQLITE_NOTADB
        return FailureKind::Damaged;
    case 13:  // SQLITE_FULL
        return FailureKind::DiskFull;
    case 3:   // SQLITE_PERM
    case 8:   // SQLITE_READONLY
    case 10:  // SQLITE_IOERR
    case 14:  // SQLITE_CANTOPEN
        return FailureKind::FileUnusable;
    default:
        return FailureKind::Other;
    }
}

// The kind by the words of the text alone: the client libraries' own failures carry no
// code, and neither does a connection refused on the way in.
FailureKind textKind(const QString &text)
{
    // The first matching group wins, so a text naming both "certificate" and "connection refused"
    // becomes TlsRefused, not ServerGone.
    if (containsAny(text, {"remaining connection slots are reserved", "too many clients already",
                           "too many connections for role", "too many connections for database"}))
        return FailureKind::OutOfConnections;
    if (containsAny(text, {"no encryption", "server does not support ssl", "ssl error",
                           "certificate", "sslmode", "sslrootcert", "ssl negotiation", "tlsv1",
                           "ssl connection is required", "ssl is not enabled"}))
        return FailureKind::TlsRefused;
    // An unknown role counts as a failed login here, as it does under code 28000.
    if (containsAny(text, {"password authentication failed", "no password supplied",
                           "authentication failed"})
        || namesMissing(text, "role"))
        return FailureKind::LoginRefused;
    if (containsAny(text, {"pg_hba.conf", "not permitted to log in",
                           "permission denied for database"}))
        return FailureKind::AccessRefused;
    if (namesMissing(text, "database"))
        return FailureKind::DatabaseMissing;
    if (containsAny(text, {"database disk image is malformed", "file is not a database",
                           "invalid page in block"}))
        return FailureKind::Damaged;
    if (containsAny(text, {"database or disk is full", "no space left on device"}))
        return FailureKind::DiskFull;
    if (containsAny(text, {"unable to open database file", "disk i/o error",
                           "attempt to write a readonly database"}))
        return FailureKind::FileUnusable;
    if (containsAny(text, {"database is locked", "database table is locked"}))
        return FailureKind::Busy;
    if (containsAny(text, {"statement timeout"}))
        return FailureKind::StatementTimeout;
    if (containsAny(text, {"server closed the connection", "no connection to the server",
                           "terminating connection", "connection refused",
                           "could not connect to server", "could not translate host name",
                           "timeout expired", "no route to host", "network is unreachable",
                           "connection timed out", "connection reset by peer", "broken pipe",
                           "could not send data to server", "could not receive data from server",
                           "eof detected", "the database system is", "lost synchronization",
                           "connection to server"}))
        return FailureKind::ServerGone;
    return FailureKind::Other;
}

// Whether the text says it in Chinese, leaving out the note Qt's driver adds in the
// program's language ("(QPSQL: 无法创建查询)"): that one does not make a database's English
// words the program's own.
bool saysChinese(QString text)
{
    // Every bracketed QPSQL or QSQLITE note is removed before the text is searched for Han
    // characters.
    static const QRegularExpression driverNote(QStringLiteral("\\((QPSQL|QSQLITE)[^)]*\\)"));
    text.remove(driverNote);
    for (const QChar c : text) {
        if (c.script() == QChar::Script_Han)
            return true;
    }
    return false;
}

const QString &outOfConnectionsSentence()
{
    static const QString text = QStringLiteral(
        "数据库服务器的连接已经用完，现在不能登录。请稍后再试；经常出现时，请服务器"
        "管理员调大服务器的 max_connections：每台工作站一个，加上保留的连接，再加三个"
        "（每台工作站四个时，各工作站都能分段同时读取统计）。");
    return text;
}

// Every kind, walked by failureMessage and splitFailureMessage to recognise sentences this file
// has already produced.
constexpr FailureKind AllKinds[] = {
    FailureKind::Other,           FailureKind::ServerGone,       FailureKind::LoginRefused,
    FailureKind::AccessRefused,   FailureKind::TlsRefused,       FailureKind::DatabaseMissing,
    FailureKind::StatementTimeout, FailureKind::DiskFull,        FailureKind::Damaged,
    FailureKind::FileUnusable,    FailureKind::OutOfConnections, FailureKind::Busy,
};

} // namespace

FailureKind failureKind(Backend backend, const QString &code, const QString &text)
{
    // An empty code, or one that maps to Other, falls through to the words, so a text with an
    // unknown code can still be classified.
    if (!code.isEmpty()) {
        const FailureKind byCode = backend == Backend::Postgres ? serverCodeKind(code, text)
                                                                : sqliteCodeKind(code);
        if (byCode != FailureKind::Other)
            return byCode;
    }
    return textKind(text);
}

QString failureSentence(FailureKind kind, Backend backend)
{
    switch (kind) {
    case FailureKind::ServerGone:
        return QStringLiteral("连接不上数据库服务器：服务器没有运行、网络不通，"
                              "或者连接被服务器断开了。请等服务器恢复后再试；"
                              "一直连不上时，请找系统管理员。");
    case FailureKind::LoginRefused:
        return QStringLiteral("数据库服务器拒绝登录：用户名或密码不对，请检查后重新输入。");
    case FailureKind::AccessRefused:
        return QStringLiteral("数据库服务器不允许本工作站或这个用户登录，"
                              "请服务器管理员检查访问设置。");
    case FailureKind::TlsRefused:
        return QStringLiteral("与数据库服务器的加密连接没有建立：加密方式或证书没有通过验证，"
                              "请检查加密方式（sslmode）和根证书的设置。");
    case FailureKind::DatabaseMissing:
        return backend == Backend::Sqlite
                   ? QStringLiteral("这个帐套的数据库文件不存在，请检查数据文件夹，或从备份恢复。")
                   : QStringLiteral("数据库服务器上没有这个帐套的数据库，请检查服务器和帐套。");
    case FailureKind::StatementTimeout:
        return QStringLiteral("数据库执行的时间超过了服务器的限制，已被取消，操作没有完成。"
                              "请稍后再试。");
    case FailureKind::DiskFull:
        return QStringLiteral("数据库所在的磁盘已满，操作没有完成。请清理出磁盘空间后再试。");
    case FailureKind::Damaged:
        return backend == Backend::Sqlite
                   ? QStringLiteral("帐套文件已损坏，请从备份恢复。")
                   : QStringLiteral("服务器上的帐套数据已损坏，请从备份恢复。");
    case FailureKind::FileUnusable:
        return QStringLiteral("帐套文件不能打开或读写，请检查文件所在的磁盘和本账户对文件的权限。");
    case FailureKind::OutOfConnections:
        return outOfConnectionsSentence();
    case FailureKind::Busy:
        return QStringLiteral("数据正忙，请稍后再试。");
    case FailureKind::Other:
        break;
    }
    // Other, and any value outside the cases, gets the general sentence.
    return GeneralFailureSentence;
}

QString failureMessage(Backend backend, const QString &code, const QString &text)
{
    // A text that already begins with one of this backend's sentences has been through here once,
    // so it is returned as it is rather than wrapped twice.
    for (const FailureKind kind : AllKinds) {
        if (text.startsWith(failureSentence(kind, backend)))
            return text;
    }
    const FailureKind kind = failureKind(backend, code, text);
    // The program's own refusals, and a server that speaks Chinese, say it already.
    if (kind == FailureKind::Other && saysChinese(text))
        return text;
    const QString sentence = failureSentence(kind, backend);
    const QString original = text.simplified();
    // Busy drops the original text, and an empty or all-whitespace text leaves the sentence
    // standing alone.
    if (kind == FailureKind::Busy || original.isEmpty())
        return sentence;
    return sentence + QLatin1Char('\n') + original;
}

DbError databaseFailure(Backend backend, const QString &text, const QString &sql,
                        const QString &code)
{
    const FailureKind kind = failureKind(backend, code, text);
    QString known = code;
    // Without a code, a connection loss or connection shortage found in the text still gets the
    // matching SQLSTATE in the DbError, while failureMessage is given the original, possibly
    // empty, code.
    if (known.isEmpty() && kind == FailureKind::ServerGone)
        known = QStringLiteral("08006");
    else if (known.isEmpty() && kind == FailureKind::OutOfConnections)
        known = QStringLiteral("53300");
    return DbError(failureMessage(backend, code, text), sql, known);
}

QString dataBusyMessage()
{
    // Busy's sentence is the same for both backends, so the SQLite one serves for all.
    return failureSentence(FailureKind::Busy, Backend::Sqlite);
}

QString connectionRefusalMessage(const QString &serverText)
{
    // Only a shortage of connections is rewritten; any other refusal is passed on word for word.
    return textKind(serverText) == FailureKind::OutOfConnections ? outOfConnectionsSentence()
                                                                   : serverText;
}

SplitMessage splitFailureMessage(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The last line is never tested, since a sentence line needs a detail line after it.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        bool sentence = false;
        for (const Backend backend : {Backend::Sqlite, Backend::Postgres}) {
            for (const FailureKind kind : AllKinds) {
                // The test uses endsWith because a line may carry text before the sentence; Busy
                // is left out because its messages never carry details.
                if (kind != FailureKind::Busy && lines.at(i).endsWith(failureSentence(kind, backend)))
                    sentence = true;
            }
        }
        if (!sentence)
            continue;
        QStringList said = lines;
        // Only the line right after the first sentence line becomes the details, and the rest stay
        // in the message: e.g. "S\nX\nY" with S a sentence gives "S\nY" and "X".
        const QString details = said.takeAt(i + 1);
        return {said.join(QLatin1Char('\n')), details};
    }
    // With no sentence line followed by another line, the whole text comes back with empty
    // details.
    return {text, {}};
}

} // namespace db
