#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace pos {

// An ini file held in memory, stored as GBK text: "[section]" lines and "key=value" lines.
// Sections and keys compare without regard to case; the order of sections, keys and comment
// lines is kept when the file is written again, and keys nobody reads stay as they were.
class GbkIniFile
{
public:
    // Reads `path`; a missing file reads as empty (not an error). Lines that cannot be read
    // (bytes that are not GBK, lines that are neither a section, a key nor a comment) are
    // left out and named in unreadable() as "[section] key" or "第 N 行".
    bool load(const QString &path);
    // The same from bytes (the file's content).
    void loadBytes(const QByteArray &bytes);
    // Writes the whole file, replacing it at once, readable and writable by its owner only
    // (it holds the integrity key); false when it cannot be written.
    bool save(const QString &path) const;
    QByteArray toBytes() const;

    bool fileExisted() const { return m_existed; }
    const QStringList &unreadable() const { return m_unreadable; }
    // Whether the named key (or section) has a line that could not be read.
    bool isUnreadable(const QString &section, const QString &key) const;

    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key,
                  const QString &defaultValue = QString()) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    // The keys of a section in file order.
    QStringList keys(const QString &section) const;

private:
    struct Line
    {
        QString key;    // empty for a comment or blank line
        QString value;  // or the comment's text
    };
    struct Section
    {
        QString name;
        QVector<Line> lines;
    };
    const Section *find(const QString &section) const;
    Section &findOrAdd(const QString &section);

    QVector<Section> m_sections;  // the first one has an empty name: lines before any section
    QStringList m_unreadable;
    QStringList m_unreadableKeys;  // "section\nkey" in lower case
    bool m_existed = false;
};

} // namespace pos
