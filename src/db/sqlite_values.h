#pragma once

#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace db {

// The values of a statement that runs to its end at once, as SQLite binds them, told once:
// whole numbers and doubles as they are, texts in UTF-8 one after another, each ended by a
// nought, where SQLite reads them from while it runs (SQLITE_STATIC). Bound as its own
// copies (SQLITE_TRANSIENT), each text of each row of a till's history was taken and let go
// again inside SQLite. A statement kept for later is bound anew, every value, before it runs
// again, so that what it still points at then is never read.
//
// Told without the connection, on any thread: a receiving tells a document's values on the
// thread that reads them (Connection::deferTold), while the one that stores is busy with the
// documents before.
class SqliteValues
{
public:
    enum class Kind : char {
        Null,
        Whole,
        Number,
        Text,
        Other,  // bound from the value itself when it runs (deferValues only)
        Given   // the value handed to deferTold in its place, at `whole`
    };
    struct Value
    {
        Kind kind;
        std::uint32_t size;  // Text: how many bytes, without the nought that ends it
        qint64 whole;        // Whole; for Text where its bytes start; for Given which one
        double number;       // Number
    };

    void clear()
    {
        m_bytes.clear();
        m_values.clear();
    }
    // Room for `values` values of `bytes` bytes of text in all.
    void reserve(std::size_t values, std::size_t bytes)
    {
        m_values.reserve(values);
        m_bytes.reserve(bytes);
    }
    // A value given as it is stored (SqliteDialect::storesAsGiven): throws DbError for one
    // that cannot be stored (requireStorable); a kind other than a null, a whole number, a
    // double or a text is told as Other.
    void add(const QVariant &value);
    // A number of a column that keeps decimals, as it keeps them: DbError when not finite.
    void addNumber(double number);
    void addOther() { m_values.push_back({Kind::Other, 0, 0, 0}); }
    void addGiven(int which) { m_values.push_back({Kind::Given, 0, which, 0}); }

    qsizetype size() const { return m_values.size(); }
    const Value &at(qsizetype i) const { return m_values[std::size_t(i)]; }
    const char *textAt(const Value &v) const { return m_bytes.data() + v.whole; }

private:
    std::string m_bytes;
    std::vector<Value> m_values;
};

} // namespace db
