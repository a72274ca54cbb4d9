#include "db/backup_checks.h"

#include "db/account_set_store.h"
#include "db/backup_file.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "db/failure_text.h"
#include "db/schema.h"
#include "db/sqlite_functions.h"

#include <QHash>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace db {

namespace {

// A piece of an SQL text as SQLite reads it.
struct Token
{
    enum Kind {
        Word,    // a bare identifier or keyword
        Name,    // a quoted identifier, without its quotes
        Text,    // a string literal, without its quotes
        Number,  // a numeric literal as written
        Mark,    // an operator or punctuation
    };
    Kind kind = Mark;
    QString text;
};

bool isWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c.unicode() >= 0x80;
}

bool isWordPart(QChar c)
{
    return isWordStart(c) || c.isDigit() || c == QLatin1Char('$');
}

// The tokens of `sql`, comments and blanks left out; nothing for a quote or comment left open.
std::optional<QVector<Token>> tokensOf(const QString &sql)
{
    QVector<Token> out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // The text up to the quote `end` closing what starts at `i`, a doubled quote standing
    // for itself.
    const auto quoted = [&](QChar end, Token::Kind kind) -> bool {
        QString text;
        for (++i; i < n; ++i) {
            if (sql[i] != end) {
                text += sql[i];
            } else if (end != QLatin1Char(']') && i + 1 < n && sql[i + 1] == end) {
                text += end;
                ++i;
            } else {
                ++i;
                out.append({kind, text});
                return true;
            }
        }
        return false;
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                return std::nullopt;
            i = end + 2;
        } else if (c == QLatin1Char('\'')) {
            if (!quoted(QLatin1Char('\''), Token::Text))
                return std::nullopt;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`')) {
            if (!quoted(c, Token::Name))
                return std::nullopt;
        } else if (c == QLatin1Char('[')) {
            if (!quoted(QLatin1Char(']'), Token::Name))
                return std::nullopt;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && sql[i + 1].isDigit())) {
            const qsizetype from = i;
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == QLatin1Char('.')
                             || ((sql[i] == QLatin1Char('+') || sql[i] == QLatin1Char('-'))
                                 && (sql[i - 1] == QLatin1Char('e')
                                     || sql[i - 1] == QLatin1Char('E')))))
                ++i;
            out.append({Token::Number, sql.mid(from, i - from)});
        } else if (isWordStart(c)) {
            const qsizetype from = i;
            while (i < n && isWordPart(sql[i]))
                ++i;
            out.append({Token::Word, sql.mid(from, i - from)});
        } else {
            static const QStringList pairs{QStringLiteral("<="), QStringLiteral(">="),
                                           QStringLiteral("<>"), QStringLiteral("!="),
                                           QStringLiteral("=="), QStringLiteral("||"),
                                           QStringLiteral("<<"), QStringLiteral(">>")};
            const QString two = sql.mid(i, 2);
            const qsizetype size = pairs.contains(two) ? 2 : 1;
            out.append({Token::Mark, sql.mid(i, size)});
            i += size;
        }
    }
    return out;
}

using Tokens = QVector<Token>;

bool isWord(const Tokens &t, qsizetype i, const char *word)
{
    return i < t.size() && t[i].kind == Token::Word
        && t[i].text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isMark(const Tokens &t, qsizetype i, const char *mark)
{
    return i < t.size() && t[i].kind == Token::Mark && t[i].text == QLatin1String(mark);
}

bool isIdentifier(const Tokens &t, qsizetype i)
{
    return i < t.size() && (t[i].kind == Token::Word || t[i].kind == Token::Name);
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The tokens from `from` as a message shows them: the start of a long definition.
QString shown(const Tokens &t, qsizetype from)
{
    QString s;
    for (qsizetype i = from; i < t.size(); ++i) {
        // Blanks as SQL is written: none inside parentheses, nor between a function and its
        // arguments.
        const bool call = i > from && isMark(t, i, "(") && t[i - 1].kind == Token::Word
            && !isWord(t, i - 1, "CHECK") && !isWord(t, i - 1, "AS") && !isWord(t, i - 1, "KEY")
            && !isWord(t, i - 1, "UNIQUE") && !isWord(t, i - 1, "ON");
        if (i > from && !call && !isMark(t, i, ")") && !isMark(t, i, ",")
            && !isMark(t, i - 1, "("))
            s += QLatin1Char(' ');
        s += t[i].kind == Token::Text ? QStringLiteral("'%1'").arg(t[i].text) : t[i].text;
    }
    constexpr int Most = 40;
    return s.size() > Most ? s.left(Most) + QStringLiteral("…") : s;
}

// After "CREATE [UNIQUE] TABLE|INDEX [IF NOT EXISTS]" at `i`: the position after the name.
qsizetype afterObjectName(const Tokens &t, qsizetype i)
{
    if (isWord(t, i, "IF") && isWord(t, i + 1, "NOT") && isWord(t, i + 2, "EXISTS"))
        i += 3;
    if (!isIdentifier(t, i))
        return -1;
    ++i;
    if (isMark(t, i, ".")) {
        if (!isIdentifier(t, i + 1))
            return -1;
        i += 2;
    }
    return i;
}

// The parts of the parenthesised list opening at `open`, split at its own commas, and the
// position after its closing parenthesis (-1 when it has none).
QVector<Tokens> listParts(const Tokens &t, qsizetype open, qsizetype *after)
{
    QVector<Tokens> parts(1);
    int depth = 0;
    for (qsizetype i = open; i < t.size(); ++i) {
        if (isMark(t, i, "(")) {
            if (depth++ == 0)
                continue;
        } else if (isMark(t, i, ")")) {
            if (--depth == 0) {
                *after = i + 1;
                return parts;
            }
        } else if (depth == 1 && isMark(t, i, ",")) {
            parts.append(Tokens());
            continue;
        }
        parts.last().append(t[i]);
    }
    *after = -1;
    return {};
}

bool startsConstraint(const Tokens &t, qsizetype i)
{
    for (const char *w : {"CONSTRAINT", "PRIMARY", "NOT", "NULL", "UNIQUE", "CHECK", "DEFAULT",
                          "COLLATE", "REFERENCES", "GENERATED", "AS", "FOREIGN"}) {
        if (isWord(t, i, w))
            return true;
    }
    return false;
}

// Why the column definition `def` of `table` is none of the program's: empty when it is.
// Its type is a name the column's values are read by, which the checks of the values judge
// whatever it says; of its clauses, only those the program writes pass: NOT NULL, the
// schema's DEFAULT literal, COLLATE NOCASE, the text's width check and the key.
QString refusedColumn(const TableDef &table, const Tokens &def)
{
    if (def.isEmpty() || !isIdentifier(def, 0))
        return QStringLiteral("“%1”").arg(shown(def, 0));
    const ColumnDef *column = table.column(def[0].text);
    if (!column)
        return QStringLiteral("列 %1 是本程序的帐套所没有的").arg(def[0].text);
    // The clause from `from` on, up to the next one.
    const auto refused = [&](qsizetype from) {
        Tokens clause;
        int depth = 0;
        for (qsizetype k = from; k < def.size(); ++k) {
            if (k > from && depth == 0 && startsConstraint(def, k) && !isWord(def, k - 1, "NOT")
                && !isWord(def, k - 1, "GENERATED") && !isWord(def, k - 1, "ALWAYS"))
                break;
            depth += isMark(def, k, "(") ? 1 : isMark(def, k, ")") ? -1 : 0;
            clause.append(def[k]);
        }
        return QStringLiteral("列 %1 的“%2”").arg(column->name, shown(clause, 0));
    };
    qsizetype i = 1;
    while (i < def.size() && def[i].kind == Token::Word && !startsConstraint(def, i))
        ++i;
    if (i > 1 && isMark(def, i, "(")) {
        const qsizetype from = i;
        ++i;
        if (i < def.size() && def[i].kind == Token::Number)
            ++i;
        if (isMark(def, i, ",") && i + 1 < def.size() && def[i + 1].kind == Token::Number)
            i += 2;
        if (!isMark(def, i, ")"))
            return refused(from);
        ++i;
    }
    while (i < def.size()) {
        const qsizetype from = i;
        if (isWord(def, i, "NOT") && isWord(def, i + 1, "NULL")) {
            i += 2;
        } else if (isWord(def, i, "NULL")) {
            ++i;
        } else if (isWord(def, i, "DEFAULT") && !column->defaultValue.isEmpty()) {
            ++i;
            if (isMark(def, i, "-") || isMark(def, i, "+"))
                ++i;
            if (i < def.size()
                && (def[i].kind == Token::Number || def[i].kind == Token::Text
                    || isWord(def, i, "NULL")))
                ++i;
            else
                return refused(from);
        } else if (isWord(def, i, "COLLATE") && isWord(def, i + 1, "NOCASE")) {
            i += 2;
        } else if (isWord(def, i, "CHECK") && column->width > 0 && isMark(def, i + 1, "(")
                   && isWord(def, i + 2, "length") && isMark(def, i + 3, "(")
                   && isIdentifier(def, i + 4) && sameName(def[i + 4].text, column->name)
                   && isMark(def, i + 5, ")") && isMark(def, i + 6, "<=")
                   && i + 7 < def.size() && def[i + 7].kind == Token::Number
                   && isMark(def, i + 8, ")")) {
            i += 9;
        } else if (isWord(def, i, "PRIMARY") && isWord(def, i + 1, "KEY")
                   && table.primaryKey.size() == 1
                   && sameName(table.primaryKey.first(), column->name)) {
            i += 2;
            if (isWord(def, i, "AUTOINCREMENT"))
                ++i;
        } else {
            return refused(from);
        }
    }
    return {};
}

// Why the table constraint `part` of `table` is none of the program's: only its key passes.
QString refusedTableConstraint(const TableDef &table, const Tokens &part)
{
    const QString refused = QStringLiteral("“%1”").arg(shown(part, 0));
    if (!isWord(part, 0, "PRIMARY") || !isWord(part, 1, "KEY") || !isMark(part, 2, "("))
        return refused;
    QSet<QString> named;
    qsizetype i = 3;
    while (isIdentifier(part, i)) {
        named.insert(part[i].text.toLower());
        ++i;
        if (!isMark(part, i, ","))
            break;
        ++i;
    }
    QSet<QString> key;
    for (const QString &c : table.primaryKey)
        key.insert(c.toLower());
    if (!isMark(part, i, ")") || i + 1 != part.size() || named != key)
        return refused;
    return {};
}

// Why the CREATE TABLE statement `sql` is none of the program's for `table`.
QString refusedTable(const TableDef &table, const QString &sql)
{
    const std::optional<Tokens> t = tokensOf(sql);
    if (!t || !isWord(*t, 0, "CREATE") || !isWord(*t, 1, "TABLE"))
        return QStringLiteral("它不是一张普通的表");
    const qsizetype open = afterObjectName(*t, 2);
    qsizetype after = -1;
    const QVector<Tokens> parts = open < 0 || !isMark(*t, open, "(")
                                      ? QVector<Tokens>()
                                      : listParts(*t, open, &after);
    if (after < 0)
        return QStringLiteral("它不是一张普通的表");
    if (after != t->size())
        return QStringLiteral("“%1”").arg(shown(*t, after));
    for (const Tokens &part : parts) {
        const bool constraint = isWord(part, 0, "PRIMARY") || isWord(part, 0, "CONSTRAINT")
            || isWord(part, 0, "UNIQUE") || isWord(part, 0, "CHECK") || isWord(part, 0, "FOREIGN");
        const QString why = constraint ? refusedTableConstraint(table, part)
                                       : refusedColumn(table, part);
        if (!why.isEmpty())
            return why;
    }
    return {};
}

// Whether `a` and `b` are the same statement: the same tokens, words and names without
// regard to case.
bool sameStatement(const Tokens &a, const Tokens &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const bool names = (a[i].kind == Token::Word || a[i].kind == Token::Name)
            && (b[i].kind == Token::Word || b[i].kind == Token::Name);
        if (names ? !sameName(a[i].text, b[i].text)
                  : a[i].kind != b[i].kind || a[i].text != b[i].text)
            return false;
    }
    return true;
}

// Why the CREATE INDEX statement `sql` of `table` is none of the program's: it passes as
// the schema renders the index of its name, or as an index on columns of the table alone
// (as older versions made theirs).
QString refusedIndex(const TableDef &table, const QString &name, const QString &sql,
                     const QStringList &rendered)
{
    const QString refused = QStringLiteral("索引 %1").arg(name);
    const std::optional<Tokens> t = tokensOf(sql);
    if (!t)
        return refused;
    for (const QString &r : rendered) {
        const std::optional<Tokens> own = tokensOf(r);
        if (own && sameStatement(*t, *own))
            return {};
    }
    qsizetype i = 1;
    if (isWord(*t, i, "UNIQUE"))
        ++i;
    const qsizetype on = isWord(*t, 0, "CREATE") && isWord(*t, i, "INDEX")
                             ? afterObjectName(*t, i + 1)
                             : -1;
    qsizetype after = -1;
    const QVector<Tokens> parts = on >= 0 && isWord(*t, on, "ON") && isIdentifier(*t, on + 1)
                                          && sameName(t->at(on + 1).text, table.name)
                                          && isMark(*t, on + 2, "(")
                                      ? listParts(*t, on + 2, &after)
                                      : QVector<Tokens>();
    bool plain = after == t->size() && !parts.isEmpty();
    for (const Tokens &p : parts) {
        if (p.isEmpty() || !isIdentifier(p, 0) || !table.column(p[0].text)) {
            plain = false;
            break;
        }
        qsizetype k = 1;
        if (isWord(p, k, "COLLATE") && (isWord(p, k + 1, "NOCASE") || isWord(p, k + 1, "BINARY")))
            k += 2;
        if (isWord(p, k, "ASC") || isWord(p, k, "DESC"))
            ++k;
        if (k != p.size())
            plain = false;
    }
    return plain ? QString() : refused;
}

} // namespace

QString foreignDefinition(Connection &conn)
{
    const auto sqlite = makeDialect(Backend::Sqlite);
    const auto refusal = [](const QString &table, const QString &why) {
        return QStringLiteral("备份文件中表 %1 的定义有本程序的帐套所没有的内容（%2），"
                              "不能恢复。帐套没有改变。")
            .arg(table, why);
    };
    struct Object
    {
        QString type, name, table, sql;
    };
    QVector<Object> objects;
    {
        KeptRows q = conn.rows(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                              "WHERE type IN ('table', 'index')"),
                               {});
        while (q.next())
            objects.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString()});
    }
    QHash<QString, QStringList> renderedIndexes;
    for (const Object &o : objects) {
        const TableDef *table = findAccountTable(o.table);
        if (!table)
            continue;  // SQLite's own tables; any other is no backup at all
        if (o.type == QLatin1String("table")) {
            if (const QString why = refusedTable(*table, o.sql); !why.isEmpty())
                return refusal(table->name, why);
            // Hidden and generated columns too, which the list of a table's columns leaves
            // out: every one the schema's.
            KeptRows columns = conn.rows(
                QStringLiteral("SELECT name, hidden FROM pragma_table_xinfo(?)"), {o.table});
            while (columns.next()) {
                if (columns.value(1).toInt() != 0 || !table->column(columns.value(0).toString()))
                    return refusal(table->name,
                                   QStringLiteral("列 %1").arg(columns.value(0).toString()));
            }
        } else if (!o.sql.isEmpty()) {
            if (!renderedIndexes.contains(table->name))
                renderedIndexes.insert(table->name, renderTable(*table, *sqlite).mid(1));
            if (const QString why = refusedIndex(*table, o.name, o.sql, renderedIndexes.value(table->name));
                !why.isEmpty())
                return refusal(table->name, why);
        }
    }
    return {};
}

const QString CheckTooLongMessage = QStringLiteral(
    "备份文件的检查超过了这样大小的文件应有的工作量，文件可能被改动过，不能恢复。帐套没有改变。");

qint64 checkBudget(qint64 bytes)
{
    // A backup's check takes about 1 step for every 2 bytes whatever its rows hold; the
    // budget leaves room many times that, and enough for the smallest of files.
    constexpr qint64 PerByte = 16;
    constexpr qint64 Least = 50'000'000;
    return std::max<qint64>(Least, bytes * PerByte);
}

namespace {

struct CheckWork
{
    qint64 budget = 0;
    qint64 steps = 0;
    bool overrun = false;
    const CopyProgressReport *progress = nullptr;
};

constexpr int StepsPerCall = 10000;
constexpr int CallsPerReport = 100;

int checkStepped(void *data)
{
    auto *work = static_cast<CheckWork *>(data);
    work->steps += StepsPerCall;
    if (work->steps > work->budget) {
        work->overrun = true;
        return 1;
    }
    if (*work->progress && work->steps % (qint64(StepsPerCall) * CallsPerReport) == 0) {
        CopyProgress p;
        p.step = CopyProgress::Step::Check;
        p.done = work->steps;
        p.total = work->budget;
        try {
            (*work->progress)(p);
        } catch (...) {
            // Nothing goes on through SQLite's own frames.
            return 1;
        }
    }
    return 0;
}

} // namespace

QString boundedQuickCheck(const QString &path, qint64 budget, const CopyProgressReport &progress)
{
    const BackupFile file(path);
    return boundedQuickCheck(file, budget, progress);
}

QString boundedQuickCheck(const BackupFile &file, qint64 budget, const CopyProgressReport &progress)
{
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> db(file.openRaw(0), sqlite3_close);
    CheckWork work;
    work.budget = budget;
    work.progress = &progress;
    sqlite3_progress_handler(db.get(), StepsPerCall, checkStepped, &work);
    sqlite3_stmt *raw = nullptr;
    const auto failed = [&] {
        return databaseFailure(Backend::Sqlite, QString::fromUtf8(sqlite3_errmsg(db.get())),
                               QStringLiteral("PRAGMA quick_check"),
                               QString::number(sqlite3_extended_errcode(db.get())));
    };
    if (sqlite3_prepare_v2(db.get(), "PRAGMA quick_check", -1, &raw, nullptr) != SQLITE_OK)
        throw failed();
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> check(raw, sqlite3_finalize);
    QStringList found;
    int rc;
    while ((rc = sqlite3_step(check.get())) == SQLITE_ROW)
        found << QString::fromUtf8(
            reinterpret_cast<const char *>(sqlite3_column_text(check.get(), 0)));
    if (work.overrun)
        throw BackupRefusedError(BackupCheck::CheckTooLong, CheckTooLongMessage);
    if (rc != SQLITE_DONE)
        throw failed();
    if (progress) {
        CopyProgress p;
        p.step = CopyProgress::Step::Check;
        p.done = p.total = work.budget;
        progress(p);
    }
    return found.join(QLatin1Char('\n'));
}

} // namespace db
