#pragma once

#include "pos/exchange/content_bytes_digest.h"
#include "pos/exchange/export_layout_lines.h"
#include "pos/exchange/line_bytes_digest.h"

#include <QByteArray>
#include <QIODevice>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace pos::detail {

class ExportLayoutDigests;

// The attribute names of the export's Invoice and Item lines, in the order it writes them.
struct ExportLayoutNames
{
    ExportLayoutNames();

    std::vector<AttributeName> invoice, relayed, set, item;
    // The Item's columns the digest of a document's lines is made of.
    std::vector<int> digestColumns;

    // The values of an Invoice's line [p, end) into `values`, with where its origin's begin
    // among them, whether they are a received document's, and whether the line closes it;
    // false when it is not laid out as the export writes it. Either thread's.
    bool invoiceValues(const char *p, const char *end,
                       std::vector<std::pair<const char *, const char *>> &values,
                       size_t &origin, bool &received, bool &whole) const;
};

// A line of the file as the scanning thread checked it.
struct LayoutLine
{
    enum Kind { Invoice, OfDocument, Always };
    qsizetype from, to;  // in the piece's bytes, its CR LF included
    Kind kind;
    // An Invoice: where its values are among the piece's and how many, which of them is
    // its origin's first, whether a received document's origin is among them, and
    // whether it closes on its own line (a document without lines). An Item: where its
    // goods, quantity, price and amount are among the piece's values.
    int values = 0, count = 0, origin = 0;
    bool received = false;
    bool whole = false;
    bool closes = false;  // the end of an Invoice
    // The end of an Invoice (that line, or an Invoice that closes on its own line): the
    // digest of all its document stores, where every value of it was one of its column's,
    // and that of its lines (documents::LinesDigest), where each of theirs read.
    std::optional<std::array<char, 16>> content = std::nullopt;
    std::optional<std::array<char, 16>> lines = std::nullopt;
};

// The lines checked of a piece of the file, handed over whole.
struct LayoutPiece
{
    QByteArray bytes;
    std::vector<LayoutLine> lines;
    // Invoices' and Items' values, each from where to where in its line (no longer than
    // MaxLine): every value of a file of years is noted, in a few pieces' room.
    std::vector<std::pair<qint32, qint32>> values;
    bool failed = false;  // the layout is not the export's after the last line
    bool done = false;    // the root's end was the last line
};

// The bytes of a data file after its head read and their layout checked, a line at a time,
// on a thread of its own, a piece ahead of the reader, who tells the documents the set holds:
// so that reading a year's origins and telling each document by them go on while the lines
// are checked, and the digest of all each document stores is worked out. Every piece read
// goes to `digests` first.
class ExportLayoutScanner
{
public:
    ExportLayoutScanner(QIODevice &in, const ExportLayoutNames &names,
                        ExportLayoutDigests &digests);
    ~ExportLayoutScanner();
    ExportLayoutScanner(const ExportLayoutScanner &) = delete;
    ExportLayoutScanner &operator=(const ExportLayoutScanner &) = delete;

    // Reads the head, which the digests take apart: the bytes up to the first document, to
    // be handed on as they are; nothing when the head is not the export's.
    std::optional<QByteArray> readHead();
    // Starts the scanning of the bytes after the head; false when no thread could be had.
    bool start();
    // The first `bytes` of the documents are read for the digests only, their lines neither
    // checked nor handed over: the scanning begins where they end, which must be where a
    // document begins or the documents end (else the reading fails). Set before readHead().
    void passOver(qint64 bytes) { m_passOver = bytes; }
    // The next piece checked, waiting for it.
    LayoutPiece take();
    // Ends the scanning, wherever it is: called once the reader has read what it wants.
    void stop();
    // Whether the documents scanned from now on want the digest of all they store (at
    // first they do): either thread's.
    void wantContent(bool wanted) { m_contentWanted.store(wanted, std::memory_order_relaxed); }
    // The same for the digest of their lines (at first they do).
    void wantLines(bool wanted) { m_linesWanted.store(wanted, std::memory_order_relaxed); }

    // Longer lines are not the export's: no document's header or line comes near.
    static constexpr qsizetype MaxLine = 1 << 20;
    // Pieces checked but not yet taken by the reader, at most this many: few, so that the
    // bytes read are still in the processor's cache when the threads beside take them, and
    // the memory of a reading stays a few megabytes whatever the file.
    static constexpr size_t MaxPieces = 8;

private:
    enum class State { Contents, Document, Tail, Done };

    QByteArray room(qsizetype size, size_t &slot);
    bool more();
    bool skipPassedOver();
    qsizetype lineEnd(qsizetype from) const;
    void scan();
    bool line(LayoutPiece &piece, qsizetype from, qsizetype to, const char *p, const char *end);
    bool invoice(LayoutPiece &piece, const char *p, const char *end);
    bool item(LayoutPiece &piece, const char *p, const char *end);
    bool put(LayoutPiece &&piece);

    QIODevice &m_in;
    const ExportLayoutNames &m_names;
    ExportLayoutDigests &m_digests;

    // The scanning thread's, once it runs.
    std::thread m_thread;
    QByteArray m_buffer;  // read, from m_from on not yet looked at
    qint64 m_bufferAt = 0;  // where it begins in the file
    qint64 m_passOver = 0;  // bytes of the documents passed over (passOver())
    qint64 m_scanFrom = -1;  // ... up to here in the file, once the head is read
    // The room of the pieces read, used again (room()): as many as the reader and the
    // threads beside it hold at most, and a few.
    static constexpr size_t MaxRooms = MaxPieces + 12;
    static constexpr qsizetype RoomBytes = (1 << 20) + (64 << 10);
    std::vector<QByteArray> m_rooms;
    size_t m_nextRoom = 0;
    qsizetype m_from = 0;
    State m_state = State::Contents;
    std::vector<std::pair<const char *, const char *>> m_values;
    ContentBytesDigest m_content;  // of the document being scanned
    bool m_digesting = false;      // ... if it wants it
    LineBytesDigest m_lines;       // of its lines
    bool m_digestingLines = false; // ... if it wants it and they read so far

    // Between the two.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<LayoutPiece> m_pieces;
    bool m_stop = false;
    std::atomic<bool> m_contentWanted{true};
    std::atomic<bool> m_linesWanted{true};
};

} // namespace pos::detail
