#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace db {
class Connection;
}

namespace ui {

// The report templates of one report key as the print dialog edits them: read from
// table `report` when the dialog opens, changed in memory, and written back when it
// closes, renumbered 1..n in list order, in one transaction.
class ReportTemplateList
{
public:
    struct Entry
    {
        int storedId = -1;   // id in `report`; -1 for a template added since loading
        QString name;        // reportname
        QByteArray report;   // the template
        bool changed = false;
    };

    // "select * from report where form=? order by id"
    void load(db::Connection &conn, const QString &key);
    void clear();

    const QString &key() const { return m_key; }
    int count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const Entry &at(int row) const { return m_entries.at(row); }

    void append(const QString &name, const QByteArray &report);
    void setReport(int row, const QByteArray &report);
    // The first template of a key is the one the system provides and stays.
    static bool canRemove(int row) { return row > 0; }
    // Removes a row; false (and nothing removed) for the first row or a row not there.
    bool remove(int row);

    // Whether closing has anything to write: added, changed or removed templates, or
    // ids that are not 1..n in list order.
    bool hasChanges() const;
    // Writes every change and the renumbering in one transaction; throws db::DbError
    // with nothing written when a statement fails. Nothing is run when nothing changed.
    void save(db::Connection &conn);

    // The name a template file gives its template: the file name without its folder,
    // cut before its first ".".
    static QString nameFromFile(const QString &path);
    // Reads a template file. A name that does not exist and has no extension is tried
    // with ".rep". Nothing (and the reason) when the file cannot be read or holds no
    // template of ours.
    static std::optional<QByteArray> readFile(const QString &path, QString *error);
    // Writes a template file, adding ".rep" to a name without extension; the name
    // written, or an empty text (and the reason) when it cannot be written.
    static QString writeFile(const QString &path, const QByteArray &report, QString *error);

private:
    QString m_key;
    QList<Entry> m_entries;
    QList<int> m_removedIds;
};

} // namespace ui
