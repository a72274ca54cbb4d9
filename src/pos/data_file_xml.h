#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <vector>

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

enum class XmlReadStatus { Ok, NotGbk, Malformed };

// The data files nest four levels deep (POSDATA, Contents, Invoice, Item). A file nested
// deeper than this is no data file and is refused while it is read, before its tree costs
// memory or stack.
constexpr int MaxXmlDepth = 8;

// Reads the bytes written by writeXmlDocument: GBK whatever the declaration says. Text
// between elements that is only white space is dropped. `error` gets the reader's
// complaint when the bytes are not well-formed or nest deeper than MaxXmlDepth.
XmlReadStatus readXmlDocument(const QByteArray &bytes, XmlElement *root, QString *error = nullptr);

} // namespace pos
