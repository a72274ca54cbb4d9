/*
 * Holds the report templates of one key in memory between loading and saving, and reads and writes
 * template files. load fills the entries from table report; append, setReport and remove change
 * the list and mark what must be written; hasChanges compares each row with its place in the list;
 * save writes everything and renumbers the ids 1..n in one transaction. The file helpers are
 * static and use no list state.
 */
#include "ui/report_store.h"

#include "db/connection.h"
#include "db/file_replacement.h"
#include "ui/report_template.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlQuery>

namespace ui {

void ReportTemplateList::load(db::Connection &conn, const QString &key)
{
    // clear also empties the key and the pending removals, so the key is set only after it;
    // reloading drops removals that were never saved.
    clear();
    m_key = key;
    db::Rows q = conn.exec(
        QStringLiteral("select id, reportname, report from report where form=? order by id"),
        {key});
    while (q.next()) {
        Entry e;
        // A loaded row keeps its table id and starts unchanged; ids may have gaps, which
        // hasChanges then reports.
        e.storedId = q.value(0).toInt();
        e.name = q.value(1).toString();
        e.report = q.value(2).toByteArray();
        m_entries << e;
    }
}

void ReportTemplateList::clear()
{
    m_key.clear();
    m_entries.clear();
    m_removedIds.clear();
}

void ReportTemplateList::append(const QString &name, const QByteArray &report)
{
    Entry e;
    e.name = name;
    e.report = report;
    // storedId stays -1, so save inserts this row instead of updating one.
    e.changed = true;
    m_entries << e;
}

void ReportTemplateList::setReport(int row, const QByteArray &report)
{
    // A row outside the list is ignored without any signal.
    if (row < 0 || row >= m_entries.size())
        return;
    m_entries[row].report = report;
    m_entries[row].changed = true;
}

bool ReportTemplateList::remove(int row)
{
    // canRemove already rejects row 0 and negative rows; only a row that came from the table
    // leaves an id for save to delete.
    if (!canRemove(row) || row >= m_entries.size())
        return false;
    if (m_entries.at(row).storedId >= 0)
        m_removedIds << m_entries.at(row).storedId;
    m_entries.removeAt(row);
    return true;
}

bool ReportTemplateList::hasChanges() const
{
    if (!m_removedIds.isEmpty())
        return true;
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries.at(i);
        // Example: removing the middle row of ids [1,2,3] leaves [1,3]; row 1 holds 3 instead of
        // 2, so a renumbering is due.
        if (e.changed || e.storedId != i + 1)
            return true;
    }
    return false;
}

void ReportTemplateList::save(db::Connection &conn)
{
    if (!hasChanges())
        return;
    db::Transaction tx(conn);
    for (int id : std::as_const(m_removedIds))
        conn.execute(QStringLiteral("delete from report where form=? and id=?"), {m_key, id});
    // Each row first takes the negative of its new number, so that no renumbering step
    // meets an id the key still holds; the last statement turns them positive.
    for (int i = 0; i < m_entries.size(); ++i) {
        // Example: rows with stored ids 3 and 1 followed by a new row become -1, -2 and -3, and
        // then 1, 2 and 3 after the last statement.
        const Entry &e = m_entries.at(i);
        const int interim = -(i + 1);
        if (e.storedId < 0) {
            conn.execute(QStringLiteral("insert into report (id, form, reportname, report) "
                                        "values (?, ?, ?, ?)"),
                         {interim, m_key, e.name, e.report});
        } else if (e.changed) {
            conn.execute(QStringLiteral("update report set id=?, reportname=?, report=? "
                                        "where form=? and id=?"),
                         {interim, e.name, e.report, m_key, e.storedId});
        } else {
            conn.execute(QStringLiteral("update report set id=? where form=? and id=?"),
                         {interim, m_key, e.storedId});
        }
    }
    conn.execute(QStringLiteral("update report set id=-id where form=? and id<0"), {m_key});
    tx.commit();

    // Memory is updated only after the commit, so a statement that throws leaves the ids and
    // removals as they were and a later save writes the same changes again.
    m_removedIds.clear();
    for (int i = 0; i < m_entries.size(); ++i) {
        m_entries[i].storedId = i + 1;
        m_entries[i].changed = false;
    }
}

QString ReportTemplateList::nameFromFile(const QString &path)
{
    const QString file = QFileInfo(path).fileName();
    // The first dot counts, so "a.b.rep" gives "a".
    const int dot = file.indexOf(QLatin1Char('.'));
    // The name column holds 50 characters; a longer file name would make the whole save fail.
    return (dot < 0 ? file : file.left(dot)).left(50);
}

std::optional<QByteArray> ReportTemplateList::readFile(const QString &path, QString *error)
{
    QString name = path;
    const QFileInfo info(path);
    // Only a name that does not exist and has no extension gets ".rep"; an existing file without
    // an extension is read as it is.
    if (!info.exists() && info.suffix().isEmpty())
        name += QStringLiteral(".rep");
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取文件“%1”。").arg(QFileInfo(name).fileName());
        return std::nullopt;
    }
    const QByteArray bytes = f.readAll();
    // The template is parsed only to check it; the raw bytes are returned so that they are stored
    // exactly as read.
    if (!ReportTemplate::fromJson(bytes, error))
        return std::nullopt;
    return bytes;
}

QString ReportTemplateList::writeFile(const QString &path, const QByteArray &report,
                                      QString *error)
{
    QString name = path;
    // Unlike readFile, ".rep" is added even when a file without an extension already exists under
    // that name.
    if (QFileInfo(path).suffix().isEmpty())
        name += QStringLiteral(".rep");
    // Replaced whole: a failed or killed write leaves the file that was there.
    QSaveFile f(name);
    // A short write counts as a failure as well.
    if (!f.open(QIODevice::WriteOnly) || f.write(report) != report.size()
        || !db::commitReplacement(f)) {
        *error = QStringLiteral("无法写入文件“%1”。").arg(QFileInfo(name).fileName());
        return QString();
    }
    return name;
}

} // namespace ui
