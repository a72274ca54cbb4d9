/*
 * Holds a small in-memory XML element tree and converts it to and from the bytes of a POS data
 * file. writeXmlDocument walks the tree depth-first through Writer. Writer escapes every name,
 * attribute and text itself and encodes what is left in GBK, falling back to a numeric character
 * reference for any character whose GBK bytes do not decode back to it. readXmlDocument first
 * refuses bytes that do not round-trip as GBK. It then builds the tree with a stack of open
 * elements and finally clears the text of every element that has children.
 */
#include "pos/data_file_xml.h"

#include "core/gbk.h"

#include <QStringEncoder>
#include <QXmlStreamReader>

#include <algorithm>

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
    // Shares the search with the non-const overload; that overload only reads, so casting away
    // const changes nothing.
    return const_cast<XmlElement *>(this)->child(childName);
}

XmlElement &XmlElement::add(const QString &childName, const QString &childText)
{
    // children is a std::vector, so adding may reallocate it and invalidate pointers or references
    // to earlier children of this element.
    children.emplace_back(childName);
    children.back().text = childText;
    return children.back();
}

bool XmlElement::remove(const QString &childName)
{
    // remove_if moves the kept children forward in their order; anything left behind the returned
    // end was a match.
    const auto end = std::remove_if(children.begin(), children.end(),
                                    [&](const XmlElement &c) { return c.name == childName; });
    const bool found = end != children.end();
    children.erase(end, children.end());
    return found;
}

void XmlElement::setAttribute(const QString &attributeName, const QString &value)
{
    // The first attribute with that exact (case-sensitive) name keeps its place and gets the new
    // value; only a new name is appended.
    for (Attribute &a : attributes) {
        if (a.name == attributeName) {
            a.value = value;
            return;
        }
    }
    attributes.append({attributeName, value});
}

namespace {

// Written in front of every document as it stands; readXmlDocument decodes the bytes as GBK itself
// and gives QXmlStreamReader a QString, so the encoding named here plays no part in reading.
const QByteArray Declaration = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>";
const QByteArray LineEnd = "\r\n";

class Writer
{
public:
    QByteArray bytes;

    // A leaf goes on one line as start tag, text and end tag. An element with children gets its
    // start tag, its children one level deeper, and then its end tag at its own indent, and its
    // own text is not written. Recursion goes as deep as the tree.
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

private:
    QByteArray escaped(const QString &text)
    {
        QByteArray out;
        out.reserve(text.size() + 8);
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            const char16_t u = c.unicode();
            switch (u) {
            case '&': out += "&amp;"; continue;
            case '<': out += "&lt;"; continue;
            case '>': out += "&gt;"; continue;
            case '\'': out += "&apos;"; continue;
            case '"': out += "&quot;"; continue;
            // Literal tab, CR and LF would be normalised by an XML reader (to blanks in attribute
            // values, CR LF to LF in text); references come back unchanged.
            case '\t': out += "&#9;"; continue;
            case '\n': out += "&#10;"; continue;
            case '\r': out += "&#13;"; continue;
            default: break;
            }
            if (u < 0x20) {
                // Not allowed in an XML document at all, not even as a reference.
                out += ' ';
                continue;
            }
            if (u < 0x80) {
                out += char(u);
                continue;
            }
            // A surrogate pair is encoded as one piece, and i skips its low half.
            const int len = (c.isHighSurrogate() && i + 1 < text.size()
                             && text.at(i + 1).isLowSurrogate())
                                ? 2
                                : 1;
            const QString piece = text.mid(i, len);
            i += len - 1;
            // The encoder is stateless and made afresh for each piece, so an error flag belongs to
            // this piece alone.
            QStringEncoder encoder(gbkName(), QStringConverter::Flag::Stateless);
            const QByteArray encoded = encoder.encode(piece);
            // A character GBK cannot hold does not decode back to itself, so it is written as its
            // decimal code point, e.g. code point 12345 as "&#12345;".
            if (!encoder.hasError() && core::fromGbk(encoded) == piece)
                out += encoded;
            else
                out += "&#" + QByteArray::number(piece.toUcs4().value(0)) + ';';
        }
        return out;
    }

    static const char *gbkName()
    {
        // Chosen once, on first use: GB18030 only when no GBK encoder is available.
        static const char *const name = QStringEncoder("GBK").isValid() ? "GBK" : "GB18030";
        return name;
    }
};

} // namespace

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
    // Empty bytes pass this test; they then yield no root below and come back as Malformed.
    if (bytes.contains('\0') || core::toGbk(text) != bytes)
        return XmlReadStatus::NotGbk;

    QXmlStreamReader reader(text);
    std::vector<XmlElement *> open;
    bool haveRoot = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            // open holds the elements still open, so with MaxXmlDepth 8 the ninth nested start tag
            // is refused before anything is added for it.
            if (open.size() >= size_t(MaxXmlDepth)) {
                if (error)
                    *error = QStringLiteral("nested deeper than %1 levels").arg(MaxXmlDepth);
                return XmlReadStatus::Malformed;
            }
            XmlElement *e = nullptr;
            if (open.empty()) {
                // A second top-level element is refused without setting error.
                if (haveRoot)
                    return XmlReadStatus::Malformed;
                *root = XmlElement(reader.name().toString());
                e = root;
                haveRoot = true;
            } else {
                // The pointers in open stay valid: only the innermost open element gains children,
                // and the ancestors in open belong to vectors that do not grow while they are
                // open.
                e = &open.back()->add(reader.name().toString());
            }
            for (const QXmlStreamAttribute &a : reader.attributes())
                e->attributes.append({a.qualifiedName().toString(), a.value().toString()});
            open.push_back(e);
            break;
        }
        case QXmlStreamReader::EndElement:
            // The reader reports an end element only for one it reported starting, so open is not
            // empty here.
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Non-blank text is always kept and may arrive in several pieces. Blank text is kept
            // only while the element has no child yet, because it may still turn out to be a leaf
            // whose value is blanks.
            if (!open.empty() && !reader.isWhitespace())
                open.back()->text += reader.text();
            else if (!open.empty() && open.back()->children.empty())
                open.back()->text += reader.text();
            break;
        default:
            break;
        }
    }
    // Also catches input with no element at all, such as empty bytes.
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

} // namespace pos
