/*
 * Turns the table, index, use-guard and trigger definitions into DDL text for SQLite or
 * PostgreSQL, picking each form by the dialect's backend(). Nothing is run here: each function
 * returns statements in the order they must be executed. renderAccountSchema strings the rest
 * together, starting with the dialect's prelude, then each table with its indexes and statistics
 * settings, then the triggers. The triggers come after the tables because they name them. Column
 * types, identity clauses and the prelude come from the Dialect.
 */
#include "db/schema.h"

namespace db {

namespace {

// A key of one identity column is written as name plus the dialect's identity clause alone, with
// no NOT NULL, default or width check. renderTable then adds no PRIMARY KEY line. An identity
// column in any other key is rendered like a plain column.
QString renderColumn(const ColumnDef &c, const Dialect &dialect, bool singleIdentityKey)
{
    if (c.identity && singleIdentityKey)
        return c.name + QLatin1Char(' ') + dialect.identityColumn(c.kind);
    return renderColumn(c, dialect);
}

} // namespace

QString renderColumn(const ColumnDef &c, const Dialect &dialect)
{
    // Parts go in a fixed order: type, NOT NULL, DEFAULT, then the width check. For a text column
    // mc of width 20 on SQLite, the tail is "CHECK (length(mc) <= 20)".
    QString s = c.name + QLatin1Char(' ') + dialect.columnType(c.kind, c.width);
    if (c.notNull)
        s += QStringLiteral(" NOT NULL");
    if (!c.defaultValue.isEmpty())
        s += QStringLiteral(" DEFAULT ") + c.defaultValue;
    if (c.checksWidth())
        s += QLatin1Char(' ') + widthCheckSql(c, dialect);
    return s;
}

namespace {

QString renderIndex(const TableDef &table, const IndexDef &index, const Dialect &dialect)
{
    QStringList parts;
    for (const QString &col : index.columns) {
        // SQLite is given coalesce(col, '') for listed nullable columns so that two nulls collide
        // in the unique index. This also makes a null clash with an empty text.
        if (index.unique && index.nullsEqual.contains(col) && dialect.backend() == Backend::Sqlite)
            parts << QStringLiteral("coalesce(%1, '')").arg(col);
        else
            parts << col;
    }
    QString sql = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                      .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), index.name,
                           table.name, parts.join(QStringLiteral(", ")));
    // On PostgreSQL the listed columns stay bare and the whole index gets NULLS NOT DISTINCT
    // instead.
    if (index.unique && !index.nullsEqual.isEmpty() && dialect.backend() == Backend::Postgres)
        sql += QStringLiteral(" NULLS NOT DISTINCT");
    return sql;
}

// Builds one EXISTS test per user, joined by OR. For users (a, x) and (b, y) with oldRef OLD.bm,
// the result is "EXISTS (SELECT 1 FROM a WHERE x = OLD.bm) OR EXISTS (SELECT 1 FROM b WHERE y =
// OLD.bm)".
QString existsClause(const UseGuard &guard, const QString &oldRef)
{
    QStringList tests;
    for (const UseGuard::User &u : guard.users) {
        tests << QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2 = %3)")
                     .arg(u.table, u.column, oldRef);
    }
    return tests.join(QStringLiteral(" OR "));
}

} // namespace

// The first arg() fills the function and the column name, and the second fills the width, which is
// a number.
QString widthCheckSql(const ColumnDef &column, const Dialect &dialect)
{
    // Characters, not bytes, on both backends.
    return QStringLiteral("CHECK (%1(%2) <= %3)")
        .arg(dialect.backend() == Backend::Postgres ? QStringLiteral("char_length")
                                                    : QStringLiteral("length"),
             column.name)
        .arg(column.width);
}

QStringList unplannedColumnsSql(const TableDef &table, const Dialect &dialect)
{
    QStringList out;
    if (dialect.backend() != Backend::Postgres)
        return out;
    for (const ColumnDef &c : table.columns) {
        // SET STATISTICS 0 makes the server's analysis skip the column. SQLite gets an empty list.
        if (!c.planned)
            out << QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 SET STATISTICS 0").arg(table.name, c.name);
    }
    return out;
}

QStringList renderTable(const TableDef &table, const Dialect &dialect)
{
    // True only when the key has exactly one column, that column exists in the table, and it is an
    // identity column.
    const bool singleIdentityKey = table.primaryKey.size() == 1
        && table.column(table.primaryKey.first()) && table.column(table.primaryKey.first())->identity;
    QStringList cols;
    for (const ColumnDef &c : table.columns)
        cols << renderColumn(c, dialect, singleIdentityKey);
    // Any other key becomes a table constraint after the last column. A table with no key gets
    // none.
    if (!table.primaryKey.isEmpty() && !singleIdentityKey)
        cols << QStringLiteral("PRIMARY KEY (%1)").arg(table.primaryKey.join(QStringLiteral(", ")));
    QStringList out;
    out << QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(table.name, cols.join(QStringLiteral(",\n  ")));
    for (const IndexDef &index : table.indexes)
        out << renderIndex(table, index, dialect);
    // Statistics settings come after the CREATE TABLE, since ALTER TABLE needs the table to exist.
    out << unplannedColumnsSql(table, dialect);
    return out;
}

QStringList renderUseGuard(const UseGuard &guard, const Dialect &dialect)
{
    // The refusal text is only for the log: the windows show their own message.
    const QString message = QStringLiteral("row of %1 is in use").arg(guard.table);
    QStringList out;
    // SQLite gets two triggers. The update trigger fires only when the key really changes and some
    // user row names the old value. RAISE(ABORT) undoes the statement.
    if (dialect.backend() == Backend::Sqlite) {
        out << QStringLiteral("CREATE TRIGGER guard_del_%1 BEFORE DELETE ON %1 WHEN %2 "
                              "BEGIN SELECT RAISE(ABORT, '%3'); END")
                   .arg(guard.table, existsClause(guard, QStringLiteral("OLD.") + guard.keyColumn),
                        message);
        out << QStringLiteral("CREATE TRIGGER guard_upd_%1 BEFORE UPDATE OF %2 ON %1 "
                              "WHEN OLD.%2 <> NEW.%2 AND (%3) "
                              "BEGIN SELECT RAISE(ABORT, '%4'); END")
                   .arg(guard.table, guard.keyColumn,
                        existsClause(guard, QStringLiteral("OLD.") + guard.keyColumn), message);
    } else {
        // Names are written in lower case, the way PostgreSQL folds unquoted identifiers, so the
        // function and trigger names line up.
        const QString fn = QStringLiteral("guard_%1").arg(guard.table.toLower());
        // One function serves both delete and update. An update that leaves the key equal passes
        // without the EXISTS tests. A BEFORE row trigger must return OLD or NEW for the row's
        // change to go ahead.
        out << QStringLiteral(
                   "CREATE FUNCTION %1() RETURNS trigger AS $$ BEGIN "
                   "IF TG_OP = 'UPDATE' AND OLD.%2 = NEW.%2 THEN RETURN NEW; END IF; "
                   "IF %3 THEN RAISE EXCEPTION '%4'; END IF; "
                   "IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; "
                   "END $$ LANGUAGE plpgsql")
                   .arg(fn, guard.keyColumn.toLower(),
                        existsClause(guard, QStringLiteral("OLD.") + guard.keyColumn.toLower()),
                        message);
        out << QStringLiteral("CREATE TRIGGER %1 BEFORE DELETE OR UPDATE OF %2 ON %3 "
                              "FOR EACH ROW EXECUTE FUNCTION %1()")
                   .arg(fn, guard.keyColumn.toLower(), guard.table.toLower());
    }
    return out;
}

QStringList renderBillCounter(const Dialect &dialect)
{
    // A document without a date has no number to count towards.
    if (dialect.backend() == Backend::Sqlite) {
        // Per-row triggers for SQLite. Rows with hcd = 1 or a null hcd fail "hcd <> 1" and are not
        // counted. Moving a document from date d1 to d2 takes one from (djlx, d1) and adds one to
        // (djlx, d2). A counter that falls to zero keeps its row.
        return {
            QStringLiteral(
                "CREATE TRIGGER djbhjs_ins AFTER INSERT ON prindx "
                "WHEN NEW.hcd <> 1 AND NEW.rq IS NOT NULL BEGIN "
                "INSERT INTO djbhjs (djlx, rq, js) VALUES (NEW.djlx, NEW.rq, 1) "
                "ON CONFLICT (djlx, rq) DO UPDATE SET js = js + 1; END"),
            QStringLiteral(
                "CREATE TRIGGER djbhjs_del AFTER DELETE ON prindx "
                "WHEN OLD.hcd <> 1 AND OLD.rq IS NOT NULL BEGIN "
                "UPDATE djbhjs SET js = js - 1 WHERE djlx = OLD.djlx AND rq = OLD.rq; END"),
            QStringLiteral(
                "CREATE TRIGGER djbhjs_upd AFTER UPDATE OF djlx, rq, hcd ON prindx BEGIN "
                "UPDATE djbhjs SET js = js - 1 WHERE OLD.hcd <> 1 AND djlx = OLD.djlx "
                "AND rq = OLD.rq; "
                "INSERT INTO djbhjs (djlx, rq, js) SELECT NEW.djlx, NEW.rq, 1 "
                "WHERE NEW.hcd <> 1 AND NEW.rq IS NOT NULL "
                "ON CONFLICT (djlx, rq) DO UPDATE SET js = js + 1; END"),
        };
    }
    // One trigger per statement: a cleanup deleting many documents moves each counter once.
    // The rows that count, with +1 for a row added and -1 for one taken away.
    const QString counted = QStringLiteral(
        "SELECT djlx, rq, %1 AS n FROM %2 WHERE hcd <> 1 AND rq IS NOT NULL");
    // Sums the +1 and -1 rows per (djlx, rq) and writes only sums that are not zero. An update
    // moving three documents of one type from d1 to d2 writes -3 at d1 and +3 at d2. An update
    // touching no counted column sums to zero and writes nothing.
    const QString apply = QStringLiteral(
        "INSERT INTO djbhjs (djlx, rq, js) SELECT djlx, rq, sum(n) FROM (%1) d "
        "GROUP BY djlx, rq HAVING sum(n) <> 0 "
        "ON CONFLICT (djlx, rq) DO UPDATE SET js = djbhjs.js + excluded.js; ");
    // The update branch unions new_rows and old_rows, so one statement settles both sides. The
    // return value of an AFTER statement trigger is ignored, hence RETURN NULL.
    return {
        QStringLiteral("CREATE FUNCTION djbhjs_count() RETURNS trigger AS $$ BEGIN "
                       "IF TG_OP = 'INSERT' THEN %1"
                       "ELSIF TG_OP = 'DELETE' THEN %2"
                       "ELSE %3"
                       "END IF; RETURN NULL; END $$ LANGUAGE plpgsql")
            .arg(apply.arg(counted.arg(QStringLiteral("1"), QStringLiteral("new_rows"))),
                 apply.arg(counted.arg(QStringLiteral("-1"), QStringLiteral("old_rows"))),
                 apply.arg(counted.arg(QStringLiteral("1"), QStringLiteral("new_rows"))
                           + QStringLiteral(" UNION ALL ")
                           + counted.arg(QStringLiteral("-1"), QStringLiteral("old_rows")))),
        QStringLiteral("CREATE TRIGGER djbhjs_ins AFTER INSERT ON prindx "
                       "REFERENCING NEW TABLE AS new_rows "
                       "FOR EACH STATEMENT EXECUTE FUNCTION djbhjs_count()"),
        QStringLiteral("CREATE TRIGGER djbhjs_del AFTER DELETE ON prindx "
                       "REFERENCING OLD TABLE AS old_rows "
                       "FOR EACH STATEMENT EXECUTE FUNCTION djbhjs_count()"),
        QStringLiteral("CREATE TRIGGER djbhjs_upd AFTER UPDATE ON prindx "
                       "REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows "
                       "FOR EACH STATEMENT EXECUTE FUNCTION djbhjs_count()"),
    };
}

QStringList renderImportedContentsGuards(const Dialect &dialect)
{
    // What an import recognised by the origins of a site, and a document's facts beside
    // them, holds only while those stay as they were: any origin changed or taken away, or a
    // document with origins changed in what recognises it or taken away, drops what zdwj
    // remembers of the sites concerned. Added rows change nothing it remembers.
    const QString facts = QStringLiteral("id, djlx, djbh, rq, dwbm, je");
    // SQLite compares each fact with IS NOT, which treats a change to or from NULL as a change.
    if (dialect.backend() == Backend::Sqlite) {
        QStringList changed;
        for (const QString &c : facts.split(QStringLiteral(", ")))
            changed << QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(c);
        // An origin update drops both the old and the new site, because the site code itself may
        // have changed.
        return {
            QStringLiteral("CREATE TRIGGER zdwj_origin_del AFTER DELETE ON djly BEGIN "
                           "DELETE FROM zdwj WHERE zdbh = OLD.zdbh; END"),
            QStringLiteral("CREATE TRIGGER zdwj_origin_upd AFTER UPDATE ON djly BEGIN "
                           "DELETE FROM zdwj WHERE zdbh IN (OLD.zdbh, NEW.zdbh); END"),
            QStringLiteral("CREATE TRIGGER zdwj_document_del AFTER DELETE ON prindx "
                           "WHEN EXISTS (SELECT 1 FROM djly WHERE id = OLD.id) BEGIN "
                           "DELETE FROM zdwj WHERE zdbh IN (SELECT zdbh FROM djly WHERE id = OLD.id); END"),
            QStringLiteral("CREATE TRIGGER zdwj_document_upd AFTER UPDATE OF %1 ON prindx "
                           "WHEN (%2) AND EXISTS (SELECT 1 FROM djly WHERE id = OLD.id) BEGIN "
                           "DELETE FROM zdwj WHERE zdbh IN (SELECT zdbh FROM djly WHERE id = OLD.id); END")
                .arg(facts, changed.join(QStringLiteral(" OR "))),
        };
    }
    // Per statement where the rows can be taken together; a document's facts per row, so
    // that the many updates that change none of them cost a comparison.
    QStringList changed;
    // IS DISTINCT FROM is the null-safe comparison on PostgreSQL, so the row trigger runs its
    // function only when a fact changes.
    for (const QString &c : facts.split(QStringLiteral(", ")))
        changed << QStringLiteral("OLD.%1 IS DISTINCT FROM NEW.%1").arg(c);
    // UNION removes duplicate site codes before the delete. The prindx delete trigger joins djly
    // with the deleted rows to find their sites.
    return {
        QStringLiteral("CREATE FUNCTION zdwj_origins() RETURNS trigger AS $$ BEGIN "
                       "IF TG_OP = 'DELETE' THEN "
                       "DELETE FROM zdwj WHERE zdbh IN (SELECT zdbh FROM old_rows); "
                       "ELSE DELETE FROM zdwj WHERE zdbh IN (SELECT zdbh FROM old_rows "
                       "UNION SELECT zdbh FROM new_rows); "
                       "END IF; RETURN NULL; END $$ LANGUAGE plpgsql"),
        QStringLiteral("CREATE TRIGGER zdwj_origin_del AFTER DELETE ON djly "
                       "REFERENCING OLD TABLE AS old_rows "
                       "FOR EACH STATEMENT EXECUTE FUNCTION zdwj_origins()"),
        QStringLiteral("CREATE TRIGGER zdwj_origin_upd AFTER UPDATE ON djly "
                       "REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows "
                       "FOR EACH STATEMENT EXECUTE FUNCTION zdwj_origins()"),
        QStringLiteral("CREATE FUNCTION zdwj_documents() RETURNS trigger AS $$ BEGIN "
                       "DELETE FROM zdwj WHERE zdbh IN (SELECT o.zdbh FROM djly o "
                       "JOIN old_rows r ON o.id = r.id); "
                       "RETURN NULL; END $$ LANGUAGE plpgsql"),
        QStringLiteral("CREATE TRIGGER zdwj_document_del AFTER DELETE ON prindx "
                       "REFERENCING OLD TABLE AS old_rows "
                       "FOR EACH STATEMENT EXECUTE FUNCTION zdwj_documents()"),
        QStringLiteral("CREATE FUNCTION zdwj_document() RETURNS trigger AS $$ BEGIN "
                       "DELETE FROM zdwj WHERE zdbh IN (SELECT zdbh FROM djly WHERE id = OLD.id); "
                       "RETURN NULL; END $$ LANGUAGE plpgsql"),
        QStringLiteral("CREATE TRIGGER zdwj_document_upd AFTER UPDATE OF %1 ON prindx "
                       "FOR EACH ROW WHEN (%2) EXECUTE FUNCTION zdwj_document()")
            .arg(facts, changed.join(QStringLiteral(" OR "))),
    };
}

QString billCounterFillSql()
{
    // Uses the same filter as the triggers, so the filled counts match what the triggers would
    // have built. The ON CONFLICT in the triggers shows (djlx, rq) is unique, so a pair already
    // present in djbhjs makes this insert fail.
    return QStringLiteral("INSERT INTO djbhjs (djlx, rq, js) SELECT djlx, rq, count(*) FROM prindx "
                          "WHERE hcd <> 1 AND rq IS NOT NULL GROUP BY djlx, rq");
}

QStringList renderAccountSchema(const Dialect &dialect)
{
    // The prelude goes first and the triggers last, after every table they read or write exists.
    QStringList out = dialect.schemaPreludeSql();
    for (const TableDef &t : accountTables())
        out << renderTable(t, dialect);
    for (const UseGuard &g : useGuards())
        out << renderUseGuard(g, dialect);
    out << renderBillCounter(dialect);
    out << renderImportedContentsGuards(dialect);
    return out;
}

} // namespace db
