/*
 * Keeps an ini file as ordered sections of lines so that a load followed by a save writes back
 * everything it could read, in its order, with edits placed in it. loadBytes decodes each line on
 * its own as GBK, sorts it into a comment or blank line, a section header or a key, and drops
 * anything it cannot read, noting it in m_unreadable and m_unreadableKeys. Lookups and setValue
 * find sections and keys without regard to case through find and findOrAdd. toBytes and save write
 * the lines back in stored order, encoded with core::toGbk.
 */
#include "pos/gbk_ini_file.h"

#include "core/gbk.h"
#include "db/file_replacement.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace pos {

namespace {

// GBK from ICU, or its superset GB18030 where a Qt build lacks GBK.
const char *codecName()
{
    // Worked out once per process: a decoder is built just to ask whether the codec name is known.
    static const char *const name = QStringDecoder("GBK").isValid() ? "GBK" : "GB18030";
    return name;
}

// One line as text; false when it holds bytes that are not GBK.
bool decodeStrict(const QByteArray &bytes, QString *text)
{
    // A fresh decoder for each line, so a bad line leaves no error state behind for the next one.
    QStringDecoder decoder(codecName());
    *text = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    // Some converters replace a bad byte without raising the error flag, and map byte pairs
    // outside the standard GBK table to private-use characters that no settings text holds.
    for (const QChar c : *text) {
        if (c == QChar::ReplacementCharacter || c.category() == QChar::Other_PrivateUse)
            return false;
    }
    return true;
}

// The newline cannot appear in a section or key read from a single line, so each section and key
// pair gives its own lowercase string.
QString unreadableKey(const QString &section, const QString &key)
{
    return section.toLower() + QLatin1Char('\n') + key.toLower();
}

} // namespace

bool GbkIniFile::load(const QString &path)
{
    QFile file(path);
    // A missing file is not an error and gives the empty state, while an open failure gives the
    // same empty state but returns false.
    m_existed = file.exists();
    if (!m_existed) {
        loadBytes({});
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        loadBytes({});
        return false;
    }
    loadBytes(file.readAll());
    m_existed = true;
    return true;
}

void GbkIniFile::loadBytes(const QByteArray &bytes)
{
    m_sections.clear();
    m_sections.append(Section{});
    m_unreadable.clear();
    m_unreadableKeys.clear();
    // Splitting on '\n' and then chopping '\r' reads both LF and CRLF files.
    const QList<QByteArray> rawLines = bytes.split('\n');
    int number = 0;
    int current = 0;  // the section the next key belongs to
    for (QByteArray raw : rawLines) {
        ++number;
        if (raw.endsWith('\r'))
            raw.chop(1);
        QString text;
        const bool readable = decodeStrict(raw, &text);
        text = text.trimmed();
        // Taken before any append in this pass; every branch that appends a section then
        // continues, so the reference is not used after m_sections grows.
        Section &section = m_sections[current];
        if (!readable) {
            // Name the key when the part before '=' still reads.
            const int eq = raw.indexOf('=');
            QString key;
            if (eq > 0 && decodeStrict(raw.left(eq), &key) && !key.trimmed().isEmpty()) {
                key = key.trimmed();
                m_unreadable << QStringLiteral("[%1] %2").arg(section.name, key);
                m_unreadableKeys << unreadableKey(section.name, key);
            } else {
                m_unreadable << QStringLiteral("第 %1 行").arg(number);
            }
            // The line is not kept, so a later save leaves it out of the file.
            continue;
        }
        if (text.isEmpty() || text.startsWith(QLatin1Char(';'))
            || text.startsWith(QLatin1Char('#'))) {
            // A file ending in '\n' splits into a final empty piece; skipping it stops every load
            // and save from adding one more blank line.
            if (!(text.isEmpty() && number == rawLines.size()))
                section.lines.append(Line{QString(), text});
            continue;
        }
        if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'))) {
            // A section named twice goes on where it was first opened.
            const QString name = text.mid(1, text.size() - 2).trimmed();
            const Section *known = find(name);
            if (known == nullptr) {
                m_sections.append(Section{name, {}});
                current = m_sections.size() - 1;
            } else {
                // The pointer returned by find points into m_sections, so subtracting the start
                // gives the section's index.
                current = int(known - m_sections.constData());
            }
            continue;
        }
        const int eq = text.indexOf(QLatin1Char('='));
        // A line with no '=' or with nothing before it is neither a key nor a comment.
        if (eq <= 0) {
            m_unreadable << QStringLiteral("第 %1 行").arg(number);
            continue;
        }
        const QString key = text.left(eq).trimmed();
        const QString value = text.mid(eq + 1).trimmed();
        bool replaced = false;
        for (Line &line : section.lines) {
            // The existing line keeps its place in the file and only its value changes, so each
            // section holds a key just once.
            if (!line.key.isEmpty() && line.key.compare(key, Qt::CaseInsensitive) == 0) {
                line.value = value;  // the last of two equal keys holds
                replaced = true;
            }
        }
        if (!replaced)
            section.lines.append(Line{key, value});
    }
}

bool GbkIniFile::save(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The till's settings hold the data files' integrity key: private before a single
    // byte is written, and a file others could read is replaced by a private one.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        // Without this, the partly opened save file would be kept rather than dropped.
        file.cancelWriting();
        return false;
    }
    const QByteArray bytes = toBytes();
    if (file.write(bytes) != bytes.size())
        return false;
    return db::commitReplacement(file);
}

QByteArray GbkIniFile::toBytes() const
{
    QString text;
    for (const Section &section : m_sections) {
        if (!section.name.isEmpty()) {
            // Puts a blank line before each named section unless the text is empty or already ends
            // with one; e.g. "a=1\n" followed by [S] becomes "a=1\n\n[S]\n".
            if (!text.isEmpty() && !text.endsWith(QLatin1String("\n\n")))
                text += QLatin1Char('\n');
            text += QLatin1Char('[') + section.name + QLatin1String("]\n");
        }
        for (const Line &line : section.lines) {
            if (line.key.isEmpty())
                text += line.value + QLatin1Char('\n');
            else
                text += line.key + QLatin1Char('=') + line.value + QLatin1Char('\n');
        }
    }
    return core::toGbk(text);
}

bool GbkIniFile::isUnreadable(const QString &section, const QString &key) const
{
    // Only lines whose key could still be read were put in m_unreadableKeys; lines reported by
    // line number never match.
    return m_unreadableKeys.contains(unreadableKey(section, key));
}

const GbkIniFile::Section *GbkIniFile::find(const QString &section) const
{
    // The returned pointer is into m_sections and holds only until a section is appended.
    for (const Section &s : m_sections) {
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

GbkIniFile::Section &GbkIniFile::findOrAdd(const QString &section)
{
    // An object that was never loaded has no sections; adding the unnamed one first keeps index 0
    // for lines before any section.
    if (m_sections.isEmpty())
        m_sections.append(Section{});
    for (Section &s : m_sections) {
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            return s;
    }
    m_sections.append(Section{section, {}});
    return m_sections.last();
}

bool GbkIniFile::hasSection(const QString &section) const
{
    // The empty name would match the leading unnamed section, which is not a section of the file.
    return !section.isEmpty() && find(section) != nullptr;
}

bool GbkIniFile::hasKey(const QString &section, const QString &key) const
{
    const Section *s = find(section);
    if (s == nullptr)
        return false;
    for (const Line &line : s->lines) {
        if (!line.key.isEmpty() && line.key.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString GbkIniFile::value(const QString &section, const QString &key,
                          const QString &defaultValue) const
{
    const Section *s = find(section);
    // A key that is present but empty returns the empty value, not defaultValue.
    if (s == nullptr)
        return defaultValue;
    for (const Line &line : s->lines) {
        if (!line.key.isEmpty() && line.key.compare(key, Qt::CaseInsensitive) == 0)
            return line.value;
    }
    return defaultValue;
}

void GbkIniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    Section &s = findOrAdd(section);
    for (Line &line : s.lines) {
        if (!line.key.isEmpty() && line.key.compare(key, Qt::CaseInsensitive) == 0) {
            line.value = value;
            return;
        }
    }
    // New keys go after the section's last key, before any trailing blank lines.
    int at = s.lines.size();
    // E.g. lines a=1, "", "": at drops from 3 to 1 and the key goes right after a=1; a comment
    // line has text in value, so the walk stops there.
    while (at > 0 && s.lines.at(at - 1).key.isEmpty() && s.lines.at(at - 1).value.isEmpty())
        --at;
    s.lines.insert(at, Line{key, value});
}

QStringList GbkIniFile::keys(const QString &section) const
{
    QStringList result;
    if (const Section *s = find(section)) {
        for (const Line &line : s->lines) {
            if (!line.key.isEmpty())
                result << line.key;
        }
    }
    return result;
}

} // namespace pos
