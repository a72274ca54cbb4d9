#include "pos/exchange/data_file_xml.h"

#include "core/gbk.h"

#include <QHash>
#include <QIODevice>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>

namespace pos {

XmlElement *XmlElement::child(const QString &childName)
{
    for (XmlElement &c : children) {
        if (c.name == childName)
            return &c;
    }
    return nullptr;
}

const XmlElement *XmlElement::child(const QString &childName) const
{
    return const_cast<XmlElement *>(this)->child(childName);
}

XmlElement &XmlElement::add(const QString &childName, const QString &childText)
{
    children.emplace_back(childName);
    children.back().text = childText;
    return children.back();
}

bool XmlElement::remove(const QString &childName)
{
    const auto end = std::remove_if(children.begin(), children.end(),
                                    [&](const XmlElement &c) { return c.name == childName; });
    const bool found = end != children.end();
    children.erase(end, children.end());
    return found;
}

void XmlElement::setAttribute(const QString &attributeName, const QString &value)
{
    for (Attribute &a : attributes) {
        if (a.name == attributeName) {
            a.value = value;
            return;
        }
    }
    attributes.append({attributeName, value});
}

namespace {

const QByteArray Declaration = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>";
const QByteArray LineEnd = "\r\n";

const char *gbkName()
{
    static const char *const name = QStringEncoder("GBK").isValid() ? "GBK" : "GB18030";
    return name;
}

// A character beyond ASCII as the file holds it: its GBK bytes, or a character reference
// when GBK cannot hold it. Remembered per character: a file repeats few of them.
QByteArray encodedChar(const QString &piece)
{
    thread_local QHash<QString, QByteArray> known;
    const auto it = known.constFind(piece);
    if (it != known.constEnd())
        return *it;
    QStringEncoder encoder(gbkName(), QStringConverter::Flag::Stateless);
    const QByteArray encoded = encoder.encode(piece);
    QByteArray out;
    if (!encoder.hasError() && core::fromGbk(encoded) == piece)
        out = encoded;
    else
        out = "&#" + QByteArray::number(piece.toUcs4().value(0)) + ';';
    if (known.size() < 65536)
        known.insert(piece, out);
    return out;
}

// An ASCII character as the file holds it.
inline void appendEscapedAscii(QByteArray &out, char16_t u)
{
    switch (u) {
    case '&': out += "&amp;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    case '\'': out += "&apos;"; return;
    case '"': out += "&quot;"; return;
    case '\t': out += "&#9;"; return;
    case '\n': out += "&#10;"; return;
    case '\r': out += "&#13;"; return;
    default: break;
    }
    // Not allowed in an XML document at all, not even as a reference.
    out += u < 0x20 ? ' ' : char(u);
}

void appendEscaped(QByteArray &out, const QString &text)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u < 0x80) {
            appendEscapedAscii(out, u);
            continue;
        }
        const int len = (c.isHighSurrogate() && i + 1 < text.size()
                         && text.at(i + 1).isLowSurrogate())
                            ? 2
                            : 1;
        out += encodedChar(text.mid(i, len));
        i += len - 1;
    }
}

QByteArray escaped(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() + 8);
    appendEscaped(out, text);
    return out;
}

class Writer
{
public:
    QByteArray bytes;

    void element(const XmlElement &e, int level)
    {
        const QByteArray indent(level * 4, ' ');
        bytes += indent + '<' + escaped(e.name);
        for (const XmlElement::Attribute &a : e.attributes)
            bytes += ' ' + escaped(a.name) + "=\"" + escaped(a.value) + '"';
        bytes += '>';
        if (e.children.empty()) {
            bytes += escaped(e.text) + "</" + escaped(e.name) + '>' + LineEnd;
            return;
        }
        bytes += LineEnd;
        for (const XmlElement &c : e.children)
            element(c, level + 1);
        bytes += indent + "</" + escaped(e.name) + '>' + LineEnd;
    }
};

} // namespace

void appendXmlText(QByteArray &out, const QString &text)
{
    appendEscaped(out, text);
}

void appendXmlTextUtf8(QByteArray &out, const char *utf8, qsizetype size)
{
    qsizetype i = 0;
    while (i < size) {
        const uchar c = uchar(utf8[i]);
        if (c >= 0x80) {
            // A run of bytes beyond ASCII decodes on its own as within the whole text: no
            // ASCII byte is part of a longer character.
            qsizetype end = i + 1;
            while (end < size && uchar(utf8[end]) >= 0x80)
                ++end;
            appendEscaped(out, QString::fromUtf8(utf8 + i, end - i));
            i = end;
            continue;
        }
        appendEscapedAscii(out, c);
        ++i;
    }
}

QByteArray writeXmlDocument(const XmlElement &root)
{
    Writer w;
    w.bytes = Declaration + LineEnd;
    w.element(root, 0);
    return w.bytes;
}

XmlReadStatus readXmlDocument(const QByteArray &bytes, XmlElement *root, QString *error)
{
    // GBK holds no NUL byte in a text, and GBK bytes decode and encode back unchanged;
    // anything else was written in another encoding.
    const QString text = core::fromGbk(bytes);
    if (bytes.contains('\0') || core::toGbk(text) != bytes)
        return XmlReadStatus::NotGbk;

    QXmlStreamReader reader(text);
    std::vector<XmlElement *> open;
    bool haveRoot = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (open.size() >= size_t(MaxXmlDepth)) {
                if (error)
                    *error = QStringLiteral("nested deeper than %1 levels").arg(MaxXmlDepth);
                return XmlReadStatus::Malformed;
            }
            XmlElement *e = nullptr;
            if (open.empty()) {
                if (haveRoot)
                    return XmlReadStatus::Malformed;
                *root = XmlElement(reader.name().toString());
                e = root;
                haveRoot = true;
            } else {
                e = &open.back()->add(reader.name().toString());
            }
            for (const QXmlStreamAttribute &a : reader.attributes())
                e->attributes.append({a.qualifiedName().toString(), a.value().toString()});
            open.push_back(e);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            // No data file declares anything: a declaration would change what its elements
            // read as (defaults of attributes, entities) where a reading of its bytes does not.
            if (error)
                *error = QStringLiteral("a document type declaration");
            return XmlReadStatus::Malformed;
        case QXmlStreamReader::Characters:
            if (!open.empty() && !reader.isWhitespace())
                open.back()->text += reader.text();
            else if (!open.empty() && open.back()->children.empty())
                open.back()->text += reader.text();
            break;
        default:
            break;
        }
    }
    if (reader.hasError() || !haveRoot) {
        if (error)
            *error = reader.errorString();
        return XmlReadStatus::Malformed;
    }
    // White space kept while an element might still have turned out to be a leaf.
    std::vector<XmlElement *> todo{root};
    while (!todo.empty()) {
        XmlElement *e = todo.back();
        todo.pop_back();
        if (!e->children.empty()) {
            e->text.clear();
            for (XmlElement &c : e->children)
                todo.push_back(&c);
        }
    }
    return XmlReadStatus::Ok;
}

void XmlDocumentWriter::start(int, const QString &name,
                              const QVector<XmlElement::Attribute> &attributes)
{
    if (m_open.empty()) {
        m_bytes += Declaration;
        m_bytes += LineEnd;
    } else if (!m_open.back().children) {
        m_open.back().children = true;
        m_bytes += LineEnd;
    }
    m_bytes += QByteArray(int(m_open.size()) * 4, ' ');
    m_bytes += '<';
    appendEscaped(m_bytes, name);
    for (const XmlElement::Attribute &a : attributes) {
        m_bytes += ' ';
        appendEscaped(m_bytes, a.name);
        m_bytes += "=\"";
        appendEscaped(m_bytes, a.value);
        m_bytes += '"';
    }
    m_bytes += '>';
    m_open.push_back({name, false});
}

void XmlDocumentWriter::end(int, const QString &text)
{
    const Open closed = std::move(m_open.back());
    m_open.pop_back();
    if (closed.children)
        m_bytes += QByteArray(int(m_open.size()) * 4, ' ');
    else
        appendEscaped(m_bytes, text);
    m_bytes += "</";
    appendEscaped(m_bytes, closed.name);
    m_bytes += '>';
    m_bytes += LineEnd;
    if (m_bytes.size() >= 64 * 1024) {
        m_out(m_bytes);
        m_bytes.clear();
    }
}

void XmlDocumentWriter::finish()
{
    if (!m_bytes.isEmpty())
        m_out(m_bytes);
    m_bytes.clear();
}

XmlReadStatus readXmlStream(QIODevice &in, XmlEvents &events, bool *readsAsUtf8, QString *error,
                            qint64 pieceBytes)
{
    QXmlStreamReader reader;
    QStringDecoder utf8(QStringDecoder::Utf8);
    bool beyondAscii = false;
    bool malformed = false;
    bool haveRoot = false;
    QString problem;
    // Per open element, whether a child opened in it; the text of the innermost one while
    // it has none (an element with children keeps no text).
    std::vector<bool> hasChildren;
    QString text;
    // The reader ends the document where its data ran out after the root closed; what
    // follows in later parts may only be what may follow a root (blanks, comments,
    // processing instructions), checked inside an element of its own.
    bool ended = false;
    std::unique_ptr<QXmlStreamReader> tail;
    int tailDepth = 0;
    const auto parseTail = [&] {
        while (!malformed) {
            const QXmlStreamReader::TokenType token = tail->readNext();
            if (tail->hasError()) {
                if (tail->error() != QXmlStreamReader::PrematureEndOfDocumentError)
                    malformed = true;
                return;
            }
            switch (token) {
            case QXmlStreamReader::StartElement:
                if (tailDepth++ > 0)
                    malformed = true;
                break;
            case QXmlStreamReader::EndElement:
                --tailDepth;
                break;
            case QXmlStreamReader::Characters:
                if (!tail->isWhitespace() || tail->isCDATA())
                    malformed = true;
                break;
            case QXmlStreamReader::DTD:
            case QXmlStreamReader::EntityReference:
                malformed = true;
                break;
            case QXmlStreamReader::EndDocument:
                return;
            default:
                break;
            }
        }
    };

    const auto parse = [&] {
        while (!malformed && !events.stopped()) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (reader.hasError()) {
                if (reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                    malformed = true;
                return;
            }
            switch (token) {
            case QXmlStreamReader::StartElement: {
                if (hasChildren.size() >= size_t(MaxXmlDepth)) {
                    problem = QStringLiteral("nested deeper than %1 levels").arg(MaxXmlDepth);
                    malformed = true;
                    return;
                }
                if (hasChildren.empty()) {
                    if (haveRoot) {
                        malformed = true;
                        return;
                    }
                    haveRoot = true;
                } else {
                    hasChildren.back() = true;
                }
                text.clear();
                QVector<XmlElement::Attribute> attributes;
                for (const QXmlStreamAttribute &a : reader.attributes())
                    attributes.append({a.qualifiedName().toString(), a.value().toString()});
                events.start(int(hasChildren.size()), reader.name().toString(), attributes);
                hasChildren.push_back(false);
                break;
            }
            case QXmlStreamReader::EndElement: {
                const bool leaf = !hasChildren.back();
                hasChildren.pop_back();
                events.end(int(hasChildren.size()), leaf ? text : QString());
                text.clear();
                break;
            }
            case QXmlStreamReader::Characters:
                if (!hasChildren.empty() && !hasChildren.back())
                    text += reader.text();
                break;
            case QXmlStreamReader::DTD:
            case QXmlStreamReader::EntityReference:
                // No data file declares anything: a declaration would change what its
                // elements read as (defaults of attributes, entities) where the reading of
                // the export's layout, which reads its bytes, does not.
                problem = QStringLiteral("a document type declaration");
                malformed = true;
                return;
            case QXmlStreamReader::EndDocument:
                ended = true;
                return;
            default:
                break;
            }
        }
    };

    // The bytes are taken up to the last one below 0x30, which no GBK character continues:
    // so each part decodes on its own exactly as it does within the whole file.
    QByteArray pending;
    bool last = false;
    while (!last) {
        const QByteArray piece = in.read(pieceBytes);
        last = piece.isEmpty();
        pending += piece;
        qsizetype cut = pending.size();
        if (!last) {
            while (cut > 0 && uchar(pending.at(cut - 1)) >= 0x30)
                --cut;
            if (cut == 0)
                continue;
        }
        const QByteArray part = pending.left(cut);
        pending.remove(0, cut);
        // GBK holds no NUL byte in a text, and GBK bytes decode and encode back unchanged;
        // anything else was written in another encoding.
        if (part.contains('\0'))
            return XmlReadStatus::NotGbk;
        const QString decoded = core::fromGbk(part);
        if (core::toGbk(decoded) != part)
            return XmlReadStatus::NotGbk;
        for (const char c : part) {
            if (uchar(c) >= 0x80) {
                beyondAscii = true;
                break;
            }
        }
        const QString asUtf8 = utf8.decode(part);  // only its errors count
        if (malformed || events.stopped())
            continue;
        if (ended) {
            if (!tail) {
                tail = std::make_unique<QXmlStreamReader>();
                tail->addData(QStringLiteral("<r>"));
            }
            tail->addData(decoded);
            parseTail();
        } else {
            reader.addData(decoded);
            parse();
        }
    }
    if (tail && !malformed) {
        tail->addData(QStringLiteral("</r>"));
        parseTail();
        if (!malformed
            && (tail->hasError() || tail->tokenType() != QXmlStreamReader::EndDocument))
            malformed = true;
    }
    if (readsAsUtf8)
        *readsAsUtf8 = beyondAscii && !utf8.hasError();
    if (events.stopped() && !malformed)
        return XmlReadStatus::Ok;
    if (malformed || (reader.hasError() && !(ended && tail)) || !haveRoot
        || !hasChildren.empty()) {
        if (error)
            *error = problem.isEmpty() ? reader.errorString() : problem;
        return XmlReadStatus::Malformed;
    }
    return XmlReadStatus::Ok;
}

} // namespace pos
