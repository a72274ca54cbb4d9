#pragma once

#include <QIODevice>

#include <optional>

namespace pos::detail {

// Follows the bytes of a file and tells when an attribute value or an element's text runs
// longer than any value the file carries, or a tag longer than any row: the reading ends
// there, before the XML reader holds the whole of it. GBK continues no character with a
// byte below 0x40, so the markup is told apart by its bytes alone.
class ValueLengths
{
public:
    ValueLengths();

    // False once the byte makes a value, a text or a tag too long.
    bool take(uchar c)
    {
        switch (m_state) {
        case In::Text:
            if (c == '<') {
                m_state = In::Tag;
                m_tag = 0;
                return true;
            }
            return counted(c);
        case In::Tag:
            if (m_tag == 0 && (c == '!' || c == '?'))
                m_state = In::Markup;
            else if (c == '"' || c == '\'') {
                m_quote = c;
                m_state = In::Value;
                m_chars = 0;
            } else if (c == '>') {
                m_state = In::Text;
                m_chars = 0;
                m_trail = m_reference = false;
            }
            return ++m_tag <= LongestTag;
        case In::Markup:
            if (c == '>') {
                m_state = In::Text;
                m_chars = 0;
            }
            return ++m_tag <= LongestTag;
        case In::Value:
            if (c == m_quote) {
                m_state = In::Tag;
                m_trail = m_reference = false;
            } else if (!counted(c)) {
                return false;
            }
            return ++m_tag <= LongestTag;
        }
        return true;
    }

private:
    // Longer tags are no row's: a row's values at their widest, each character written as
    // a reference, come to a fraction of this.
    static constexpr int LongestTag = 256 * 1024;
    enum class In { Text, Tag, Value, Markup };

    // A byte of a value or text: false once it holds more characters than any column.
    bool counted(uchar c)
    {
        if (m_trail) {  // the second byte of a GBK character
            m_trail = false;
            return true;
        }
        if (m_reference) {  // a reference counts as the one character it stands for
            m_reference = c != ';';
            return ++m_referenceBytes <= 10;  // "#1114111", the longest a file may hold
        }
        m_trail = c >= 0x81;
        m_reference = c == '&';
        m_referenceBytes = 0;
        return ++m_chars <= m_longest;
    }

    int m_longest;
    In m_state = In::Text;
    uchar m_quote = 0;
    int m_tag = 0;
    int m_chars = 0;
    bool m_trail = false;
    bool m_reference = false;
    int m_referenceBytes = 0;
};

// Hands on at most `limit` bytes of `in`; reading past them ends the reading and is noted.
// Guarding the values' lengths (ValueLengths), a value too long ends it too.
class LimitedDevice : public QIODevice
{
public:
    LimitedDevice(QIODevice *in, qint64 limit, bool guardValues = false) : m_in(in), m_left(limit)
    {
        if (guardValues)
            m_lengths.emplace();
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool exceeded() const { return m_exceeded; }
    bool valueTooLong() const { return m_tooLong; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice *m_in;
    qint64 m_left;
    std::optional<ValueLengths> m_lengths;
    bool m_exceeded = false;
    bool m_tooLong = false;
};

} // namespace pos::detail
