/*
 * Decodes single column values that PostgreSQL sends in binary form into 64-bit integers, doubles
 * and text. kindOf maps a column's type object id to a Kind, and each reader then switches on that
 * Kind. Integers, dates and booleans go through the big-endian readSigned, floats reinterpret
 * their bits, and numerics are parsed by the Numeric view. Text and unsupported kinds are parsed
 * or copied as their bytes. No state is kept between calls, and each call reads only the `size`
 * bytes at `v`.
 */
#include "db/pg_binary_values.h"

#include <QDate>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace db::pgbinary {

namespace {

// Big-endian integers of the wire.
quint64 readUnsigned(const char *v, int size)
{
    quint64 x = 0;
    // Each byte shifts the ones before it up eight bits, so bytes 01 02 give 0x0102 = 258.
    for (int i = 0; i < size; ++i)
        x = (x << 8) | quint8(v[i]);
    return x;
}

qint64 readSigned(const char *v, int size)
{
    const quint64 x = readUnsigned(v, size);
    const int bits = 8 * size;
    // Two's complement by hand: when the top bit of a value narrower than 64 bits is set,
    // subtracting 2^bits makes it negative, so bytes FF FE give 65534 - 65536 = -2; eight bytes
    // need no correction, since the cast keeps their bits.
    if (bits < 64 && (x >> (bits - 1)) != 0)
        return qint64(x) - (qint64(1) << bits);
    return qint64(x);
}

// A numeric: ndigits, weight, sign, dscale, then ndigits base-10,000 digits, the first
// worth 10,000^weight.
struct Numeric
{
    int ndigits = 0;
    int weight = 0;
    bool negative = false;
    bool nan = false;
    int dscale = 0;
    const char *digits = nullptr;

    // Fewer than 8 bytes leave every field at its default, which reads as zero; digits past the
    // bytes given are dropped by cutting ndigits to what `size` holds.
    Numeric(const char *v, int size)
    {
        if (size < 8)
            return;
        ndigits = int(readSigned(v, 2));
        weight = int(readSigned(v + 2, 2));
        const quint64 sign = readUnsigned(v + 4, 2);
        // Sign 0x4000 is negative, 0 is positive, and any other value is taken as NaN.
        negative = sign == 0x4000;
        nan = sign != 0 && sign != 0x4000;
        dscale = int(readSigned(v + 6, 2));
        digits = v + 8;
        if (size < 8 + 2 * ndigits)
            ndigits = (size - 8) / 2;
    }
    int digit(int i) const { return int(readUnsigned(digits + 2 * i, 2)); }

    // Its decimal text, as the server writes it: dscale places after the point.
    std::string text() const
    {
        if (nan)
            return "NaN";
        std::string s;
        if (negative)
            s += '-';
        // A value below one has no integer group and is written as a single 0.
        if (weight < 0) {
            s += '0';
        } else {
            // The integer part has weight + 1 groups, zeros past the stored digits, each after the
            // first padded to four places: weight 1 with digits 12 and 5 gives "120005".
            for (int i = 0; i <= weight; ++i) {
                const int d = i < ndigits ? digit(i) : 0;
                char buf[8];
                std::snprintf(buf, sizeof buf, i == 0 ? "%d" : "%04d", d);
                s += buf;
            }
        }
        if (dscale > 0) {
            std::string fraction;
            // Fraction groups start after the integer part, zeros where i is negative or past the
            // digits: weight 0, digits 12 and 3400, dscale 2 give "12", then "3400" cut to "34",
            // so "12.34".
            for (int i = weight + 1; int(fraction.size()) < dscale; ++i) {
                const int d = i >= 0 && i < ndigits ? digit(i) : 0;
                char buf[8];
                std::snprintf(buf, sizeof buf, "%04d", d);
                fraction += buf;
            }
            s += '.';
            s += fraction.substr(0, size_t(dscale));
        }
        return s;
    }

    double toDouble() const
    {
        if (nan)
            return std::nan("");
        // The digits as one whole number over a power of ten: exact in a double below
        // 2^53, so that one division rounds once, as reading the text does.
        quint64 whole = 0;
        bool exact = true;
        for (int i = 0; i < ndigits; ++i) {
            // Stops before whole * 10000 could pass 2^53, above which a double no longer holds
            // every integer.
            if (whole > (quint64(1) << 53) / 10000) {
                exact = false;
                break;
            }
            whole = whole * 10000 + quint64(digit(i));
        }
        // Power of ten of the last digit group: weight 0 with two digits gives 4 * (0 - 2 + 1) =
        // -4, so 123400 / 1e4 = 12.34.
        const int exponent = 4 * (weight - ndigits + 1);
        // Only exponents whose power of ten is in the table, each exact in a double, take this
        // path; everything else is read from the text.
        if (exact && whole < (quint64(1) << 53) && exponent >= -22 && exponent <= 22) {
            static constexpr double Powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
            double r = double(whole);
            if (exponent < 0)
                r /= Powers[-exponent];
            else if (exponent > 0 && r * Powers[exponent] < 9007199254740992.0)
                r *= Powers[exponent];
            else if (exponent > 0)
                return std::strtod(text().c_str(), nullptr);
            return negative ? -r : r;
        }
        return std::strtod(text().c_str(), nullptr);
    }
};

} // namespace

Kind kindOf(unsigned oid)
{
    switch (oid) {
    case 20:  // int8
    case 21:  // int2
    case 23:  // int4
        return Kind::Int;
    case 700:  // float4
    case 701:  // float8
        return Kind::Float;
    case 1700:
        return Kind::Numeric;
    case 1082:
        return Kind::Date;
    case 16:
        return Kind::Bool;
    case 19:    // name
    case 25:    // text
    case 1042:  // bpchar
    case 1043:  // varchar
        return Kind::Text;
    default:
        return Kind::Unsupported;
    }
}

// Floats and numerics are truncated toward zero by the cast; text is parsed as base-10 digits,
// giving 0 when none lead.
qint64 toInt64(Kind kind, const char *v, int size)
{
    switch (kind) {
    case Kind::Int:
    case Kind::Date:
    case Kind::Bool:
        return readSigned(v, size);
    case Kind::Float:
    case Kind::Numeric:
        return qint64(toDouble(kind, v, size));
    case Kind::Text:
    case Kind::Unsupported:
        break;
    }
    return std::strtoll(std::string(v, size_t(size)).c_str(), nullptr, 10);
}

double toDouble(Kind kind, const char *v, int size)
{
    switch (kind) {
    case Kind::Float:
        // A four-byte value is a float4 widened to double; any other size is read as eight bytes.
        if (size == 4) {
            const quint32 bits = quint32(readUnsigned(v, 4));
            float f;
            std::memcpy(&f, &bits, 4);
            return f;
        } else {
            const quint64 bits = readUnsigned(v, 8);
            double d;
            std::memcpy(&d, &bits, 8);
            return d;
        }
    case Kind::Numeric:
        return Numeric(v, size).toDouble();
    case Kind::Int:
    case Kind::Date:
    case Kind::Bool:
        return double(readSigned(v, size));
    case Kind::Text:
    case Kind::Unsupported:
        break;
    }
    return std::strtod(std::string(v, size_t(size)).c_str(), nullptr);
}

void toText(Kind kind, const char *v, int size, std::string &out)
{
    switch (kind) {
    case Kind::Int:
        out = std::to_string(readSigned(v, size));
        return;
    case Kind::Float: {
        char buf[32];
        // std::to_chars without a precision writes the shortest digits that read back as the same
        // double.
        const auto r = std::to_chars(buf, buf + sizeof buf, toDouble(kind, v, size));
        out.assign(buf, r.ptr);
        return;
    }
    case Kind::Numeric:
        out = Numeric(v, size).text();
        return;
    case Kind::Date:
        // The value counts days from 2000-01-01, so 0 gives 2000-01-01 and -1 gives 1999-12-31.
        out = QDate(2000, 1, 1)
                  .addDays(readSigned(v, size))
                  .toString(Qt::ISODate)
                  .toStdString();
        return;
    case Kind::Bool:
        // Any nonzero value reads as true.
        out = readSigned(v, size) ? "t" : "f";
        return;
    case Kind::Text:
    case Kind::Unsupported:
        out.assign(v, size_t(size));
        return;
    }
}

} // namespace db::pgbinary
