#pragma once

#include <QtGlobal>

#include <string>

namespace db::pgbinary {

// How a column's value arrives in PostgreSQL's binary form, by its type.
enum class Kind { Int, Float, Numeric, Date, Bool, Text, Unsupported };

// The kind of the type with object id `oid`. Text is text, varchar, bpchar and name, whose
// binary form is their UTF-8 bytes; types outside these kinds are Unsupported.
Kind kindOf(unsigned oid);

// The value `v` of `size` bytes as a number: a date as its days after 2000-01-01, a
// numeric as the double its text would read back as.
qint64 toInt64(Kind kind, const char *v, int size);
double toDouble(Kind kind, const char *v, int size);

// The text form the server would have sent (a date as yyyy-MM-dd, a number as its shortest
// digits), written to `out`.
void toText(Kind kind, const char *v, int size, std::string &out);

} // namespace db::pgbinary
