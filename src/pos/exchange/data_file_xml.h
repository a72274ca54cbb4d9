#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>
#include <vector>

class QIODevice;

namespace pos {

// A small element tree of the POS data files, written in the files' fixed layout and read
// back with Qt's XML stream reader.
struct XmlElement
{
    struct Attribute
    {
        QString name;
        QString value;
    };

    QString name;
    QVector<Attribute> attributes;
    QString text;                    // elements without children only
    std::vector<XmlElement> children;

    explicit XmlElement(QString elementName = {}) : name(std::move(elementName)) {}

    XmlElement *child(const QString &childName);
    const XmlElement *child(const QString &childName) const;
    // Appends a child and returns it.
    XmlElement &add(const QString &childName, const QString &childText = {});
    // Removes every child of that name; true when there was one.
    bool remove(const QString &childName);
    void setAttribute(const QString &attributeName, const QString &value);
};

// The file's bytes: the declaration, then every element on a line of its own with four
// blanks of indent per level, lines ended by CR LF, texts in GBK. An element without
// children or text is written with a start and an end tag. & < > ' " are written as
// entities; tab, CR and LF inside a value and characters GBK cannot hold as character
// references, so that reading gives back exactly what was written.
QByteArray writeXmlDocument(const XmlElement &root);

// Appends a text or attribute value to `out` as writeXmlDocument writes it.
void appendXmlText(QByteArray &out, const QString &text);
// The same for a text given as UTF-8 bytes, as a database hands it over: the same bytes as
// appendXmlText of its QString::fromUtf8, without making one for a text of ASCII only.
void appendXmlTextUtf8(QByteArray &out, const char *utf8, qsizetype size);

enum class XmlReadStatus { Ok, NotGbk, Malformed };

// The data files nest four levels deep (POSDATA, Contents, Invoice, Item). A file nested
// deeper than this is no data file and is refused while it is read, before its tree costs
// memory or stack.
constexpr int MaxXmlDepth = 8;

// Reads the bytes written by writeXmlDocument: GBK whatever the declaration says. Text
// between elements that is only white space is dropped. `error` gets the reader's
// complaint when the bytes are not well-formed, nest deeper than MaxXmlDepth or declare a
// document type (which no data file does).
XmlReadStatus readXmlDocument(const QByteArray &bytes, XmlElement *root, QString *error = nullptr);

// What readXmlStream reports, element by element, of the tree readXmlDocument would build.
class XmlEvents
{
public:
    virtual ~XmlEvents() = default;
    // An element opens `depth` levels below the root (the root at 0).
    virtual void start(int depth, const QString &name,
                       const QVector<XmlElement::Attribute> &attributes) = 0;
    // It closes; `text` is its text when it has no children, else empty.
    virtual void end(int depth, const QString &text) = 0;
    // Polled after each event: true ends the reading (the result is then Ok or Malformed as
    // far as it got).
    virtual bool stopped() const { return false; }
};

// Reads the bytes of `in` a piece of `pieceBytes` at a time and reports what
// readXmlDocument would make of them all, keeping no more than a piece and the open
// elements: the status, NotGbk before Malformed, and whether the bytes read as UTF-8 with
// characters beyond ASCII (`readsAsUtf8`).
XmlReadStatus readXmlStream(QIODevice &in, XmlEvents &events, bool *readsAsUtf8 = nullptr,
                            QString *error = nullptr, qint64 pieceBytes = 256 * 1024);

// Writes the elements it is told of as writeXmlDocument writes the same tree, to `out` in
// pieces; finish() hands on the last piece.
class XmlDocumentWriter : public XmlEvents
{
public:
    using Sink = std::function<void(const QByteArray &)>;
    explicit XmlDocumentWriter(Sink out) : m_out(std::move(out)) {}
    void start(int depth, const QString &name,
               const QVector<XmlElement::Attribute> &attributes) override;
    void end(int depth, const QString &text) override;
    void finish();

private:
    struct Open
    {
        QString name;
        bool children = false;
    };
    Sink m_out;
    std::vector<Open> m_open;
    QByteArray m_bytes;
};

} // namespace pos
