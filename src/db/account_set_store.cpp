#include "db/account_set_store.h"

#include "db/account_template.h"
#include "db/backup_checks.h"
#include "db/backup_file.h"
#include "db/failure_text.h"
#include "db/schema.h"
#include "db/schema_upgrade.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace db {

bool AccountSetStore::listExists()
{
    return master().tableExists(QStringLiteral("erp_ztmc"));
}

void AccountSetStore::createList()
{
    master().executeScript(renderTable(accountSetListTable(), master().dialect()));
}

bool AccountSetStore::isListed(const QString &code)
{
    return master().scalar(QStringLiteral("SELECT count(*) FROM erp_ztmc WHERE code = ?"), {code})
               .toInt() > 0;
}

QVector<AccountSetInfo> AccountSetStore::listSets()
{
    QVector<AccountSetInfo> out;
    db::Rows q = master().exec(
        QStringLiteral("SELECT id, code, ztmc, IsDefault FROM erp_ztmc ORDER BY IsDefault DESC, id ASC"));
    while (q.next())
        out << AccountSetInfo{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(),
                              q.value(3).toInt() != 0};
    return out;
}

void AccountSetStore::addToList(const QString &code, const QString &name)
{
    Transaction tx(master());
    master().lockTable(QStringLiteral("erp_ztmc"));
    const qint64 id = master().nextId(QStringLiteral("erp_ztmc"));
    master().execute(QStringLiteral("INSERT INTO erp_ztmc (id, code, ztmc) VALUES (?, ?, ?)"),
                     {id, code, name});
    tx.commit();
}

void AccountSetStore::updateListRow(const AccountSetInfo &info)
{
    master().execute(QStringLiteral("UPDATE erp_ztmc SET ztmc = ?, IsDefault = ? WHERE code = ?"),
                     {info.name, info.isDefault ? 1 : 0, info.code});
}

void AccountSetStore::removeFromList(const QString &code)
{
    master().execute(QStringLiteral("DELETE FROM erp_ztmc WHERE code = ?"), {code});
}

namespace {

// The indexes older versions of the schema had and the upgrade drops.
QSet<QString> formerIndexes()
{
    QSet<QString> names{QStringLiteral("ix_prindx_dwbm"), QStringLiteral("ix_prindx_jsr"),
                        QStringLiteral("ix_prindx_xjyhbm"), QStringLiteral("ix_prindx_rq")};
    for (const TableDef &t : accountTables())
        names.insert(QStringLiteral("ix_%1_spbm").arg(t.name).toLower());
    return names;
}

// The first object of the SQLite file `conn` that the account schema does not have, as a
// message names it ("视图 passwords"); empty when every object is the schema's: its tables,
// its indexes (or those of an older version), the triggers it keeps by name and table (a
// restore makes their bodies anew), and SQLite's own tables. A view, a virtual table, or any
// other table, index or trigger makes the file no backup: it would come into the set with
// the rows and act there. How each table and index is defined is foreignDefinition's.
QString foreignObject(Connection &conn)
{
    QHash<QString, QString> triggers;  // name -> table, lower case
    static const QRegularExpression trigger(
        QStringLiteral("^CREATE TRIGGER (\\w+) .*? ON (\\w+) "),
        QRegularExpression::DotMatchesEverythingOption);
    for (const QString &sql : renderAccountSchema(conn.dialect())) {
        const QRegularExpressionMatch m = trigger.match(sql);
        if (m.hasMatch())
            triggers.insert(m.captured(1).toLower(), m.captured(2).toLower());
    }
    QSet<QString> indexes = formerIndexes();
    for (const TableDef &t : accountTables()) {
        for (const IndexDef &i : t.indexes)
            indexes.insert(i.name.toLower());
    }
    static const QRegularExpression own(QStringLiteral("^sqlite_(sequence|stat[1-4])$"));
    static const QRegularExpression virtualTable(QStringLiteral("^\\s*CREATE\\s+VIRTUAL\\s"),
                                                 QRegularExpression::CaseInsensitiveOption);
    KeptRows objects = conn.rows(
        QStringLiteral("SELECT type, name, lower(tbl_name), sql FROM sqlite_master"), {});
    while (objects.next()) {
        const QString type = objects.value(0).toString();
        const QString shownName = objects.value(1).toString();
        const QString name = shownName.toLower();
        const QString table = objects.value(2).toString();
        if (type == QLatin1String("table")) {
            if (virtualTable.match(objects.value(3).toString()).hasMatch())
                return QStringLiteral("虚拟表 %1").arg(shownName);
            if (own.match(name).hasMatch())
                continue;
            if (!findAccountTable(name))
                return QStringLiteral("表 %1").arg(shownName);
        } else if (type == QLatin1String("index")) {
            if (!findAccountTable(table)
                || (!indexes.contains(name) && !name.startsWith(QLatin1String("sqlite_autoindex_"))))
                return QStringLiteral("索引 %1").arg(shownName);
        } else if (type == QLatin1String("trigger")) {
            if (triggers.value(name) != table || table.isEmpty())
                return QStringLiteral("触发器 %1").arg(shownName);
        } else if (type == QLatin1String("view")) {
            return QStringLiteral("视图 %1").arg(shownName);
        } else {
            return QStringLiteral("%1 %2").arg(type, shownName);
        }
    }
    return {};
}

struct Examined
{
    BackupCheck check = BackupCheck::Backup;
    QString message;  // where it names the cause (refusalNamesItsCause)
};

Examined examineBackup(const BackupFile &file, const QString &code,
                       const CopyProgressReport &progress)
{
    // Every backup is an SQLite database file; anything else is some other file.
    static const QByteArray magic("SQLite format 3", 16);
    if (file.read(0, magic.size()) != magic)
        return {BackupCheck::NotABackup, {}};
    // A backup is one file. Changes still in a log beside it (or beside the file a link
    // leads to) would be read with it, or not, as the reader can: what is restored would be
    // neither the backup nor the set. The file itself is read without them.
    if (const QString log = file.logBeside(); !log.isEmpty())
        return {BackupCheck::LogBeside, unmergedLogMessage(log)};
    try {
        auto conn = file.open();
        QSet<QString> present;
        db::Rows q = conn->exec(conn->dialect().tableListSql());
        while (q.next())
            present.insert(q.value(0).toString().toLower());
        // Without the identity table the file is a database of something else.
        if (!present.contains(QStringLiteral("ztxx")))
            return {BackupCheck::NotABackup, {}};
        // A restore replaces every table: a file of a version of the schema that the
        // opening cannot upgrade, or without all tables, would leave the set half empty.
        const int version = conn->scalar(QStringLiteral("PRAGMA user_version")).toInt();
        if (version < OldestUpgradableSchemaVersion || version > AccountSchemaVersion)
            return {BackupCheck::OtherVersion, {}};
        const QStringList later = tablesCreatedAfter(version);
        for (const TableDef &t : accountTables()) {
            if (!present.contains(t.name.toLower())
                && !later.contains(t.name, Qt::CaseInsensitive))
                return {BackupCheck::NotABackup, {}};
        }
        if (const QString object = foreignObject(*conn); !object.isEmpty())
            return {BackupCheck::ForeignObject, foreignObjectMessage(object)};
        // Only once every definition is the program's does anything read a row: SQLite's
        // check works out what a table defines for each of its rows.
        if (const QString why = foreignDefinition(*conn); !why.isEmpty())
            return {BackupCheck::Definition, why};
        if (const QString found = boundedQuickCheck(file, checkBudget(file.size()), progress);
            found != QLatin1String("ok"))
            return {BackupCheck::Damaged, damagedBackupMessage(found)};
        const QVariant stamped = conn->scalar(QStringLiteral("SELECT code FROM ztxx"));
        if (stamped.isNull())
            return {BackupCheck::NotABackup, {}};
        if (stamped.toString().compare(code, Qt::CaseInsensitive) != 0)
            return {BackupCheck::OtherSet, {}};
        return {};
    } catch (const BackupRefusedError &e) {
        return {e.reason(), e.message()};
    } catch (const DbError &e) {
        // The file begins as SQLite's files do, and SQLite cannot read it as one.
        const SplitMessage split = splitFailureMessage(e.message());
        return {BackupCheck::Damaged,
                damagedBackupMessage(split.details.isEmpty() ? split.said : split.details)};
    }
}

// The refusal of a file as a backup of set `code`, in the words of its reason.
QString refusalMessage(const Examined &examined, const QString &file, const QString &code)
{
    if (refusalNamesItsCause(examined.check) || !examined.message.isEmpty())
        return examined.message;
    return QStringLiteral("“%1”不是帐套“%2”的备份。").arg(file, code);
}

} // namespace

QString unmergedLogMessage(const QString &log)
{
    return QStringLiteral("备份文件旁有未合并的日志文件“%1”，这样的备份不完整，不能恢复。"
                          "请重新用“数据备份”做一个备份，再用它恢复。帐套没有改变。")
        .arg(QDir::toNativeSeparators(log));
}

QString damagedBackupMessage(const QString &found)
{
    // What SQLite found, in its own words, on a line of its own below.
    constexpr int Most = 120;
    const QString first = found.section(QLatin1Char('\n'), 0, 0);
    return QStringLiteral("备份文件的格式已损坏，不能恢复。帐套没有改变。\n%1")
        .arg(first.size() > Most ? first.left(Most) + QStringLiteral("…") : first);
}

QString foreignObjectMessage(const QString &object)
{
    return QStringLiteral("备份文件中有本程序不会建立的%1，不能恢复。帐套没有改变。").arg(object);
}

BackupCheck AccountSetStore::checkBackup(const BackupFile &file, const QString &code,
                                         const CopyProgressReport &progress)
{
    return examineBackup(file, code, progress).check;
}

void AccountSetStore::requireBackupOf(const BackupFile &file, const QString &code,
                                      const CopyProgressReport &progress)
{
    const Examined examined = examineBackup(file, code, progress);
    if (examined.check != BackupCheck::Backup)
        throw BackupRefusedError(examined.check, refusalMessage(examined, file.name(), code));
}

BackupCheck AccountSetStore::checkBackup(const QString &file, const QString &code,
                                         const CopyProgressReport &progress)
{
    try {
        const BackupFile opened(file);
        return checkBackup(opened, code, progress);
    } catch (const BackupRefusedError &e) {
        return e.reason();
    }
}

void AccountSetStore::requireBackupOf(const QString &file, const QString &code,
                                      const CopyProgressReport &progress)
{
    const BackupFile opened(file);
    requireBackupOf(opened, code, progress);
}

void stampAccountSet(Connection &conn, const QString &code)
{
    Transaction tx(conn);
    conn.execute(QStringLiteral("DELETE FROM ztxx"));
    conn.execute(QStringLiteral("INSERT INTO ztxx (code) VALUES (?)"), {code});
    renewAccountSetIdentity(conn);
    tx.commit();
}

QString proposedBackupName(const QString &code, const QDate &date)
{
    return QStringLiteral("%1-%2-%3-%4.bak").arg(code).arg(date.year()).arg(date.month()).arg(date.day());
}

QString setInUseMessage(const QString &code, const QStringList &here,
                        const QStringList &elsewhere)
{
    QStringList who;
    if (!here.isEmpty())
        who << QStringLiteral("本程序的“%1”").arg(here.join(QStringLiteral("”、“")));
    if (!elsewhere.isEmpty())
        who << QStringLiteral("其他工作站（%1）").arg(elsewhere.join(QStringLiteral("；")));
    if (who.isEmpty())
        who << QStringLiteral("其他程序或其他工作站");
    return QStringLiteral("帐套“%1”正在被%2使用。请先关闭使用它的窗口或程序，"
                          "在其他工作站上退出这个帐套，然后再试。")
        .arg(code, who.join(QStringLiteral("和")));
}

} // namespace db
