#include "pos/exchange/pos_data_file.h"
#include "pos/exchange/integrity_code.h"

#include "db/schema.h"
#include "pos/exchange/data_file_raw.h"
#include "pos/exchange/data_file_scan.h"
#include "pos/exchange/data_file_value_guard.h"
#include "pos/exchange/document_origins.h"
#include "pos/exchange/export_layout_documents.h"
#include "pos/exchange/export_layout_lines.h"
#include "pos/exchange/export_layout_values.h"
#include "pos/exchange/line_bytes_digest.h"
#include "pos/exchange/piece_lane.h"
#include "pos/exchange/read_progress.h"
#include "pos/exchange/received_checks.h"
#include "pos/exchange/transfer_documents.h"

#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace pos {

using namespace detail;

namespace {

// A data file read as the export lays it out, line by line, the Invoices the set holds
// passed over by their origin found with a byte scan (and, where the set holds copies of
// their header only, by the digest of their lines); the others are read from their bytes
// and handed to the scan (LayoutDocument): what it hands on to the XML reader is the file
// without its documents. Every byte is taken into the integrity code's digest, into the
// digest of the file marked imported and, where a copy is asked for, into the file marked
// imported itself, the digests and the copy each on a thread of its own beside the reading.
// Whatever is not laid out exactly as the export writes it (attributes in another order, an
// element over more lines, anything more) ends the reading as failed(): such a file is read
// whole as any other.
class ExportLayoutReader : public QIODevice
{
public:
    // `known` tells the documents the set holds (nullptr: none) of the file's site, which
    // `site` gives once the head is read. The documents it does not hold go to `scan`;
    // `tick` is called after each piece of the file taken. The file marked imported is
    // written to `copy` (nullptr: none), unless the file is marked so already, its code left
    // blank (see copyCodeAt()).
    ExportLayoutReader(QIODevice &in, KnownOrigins *known, std::function<QString()> site,
                       FileScan &scan, std::function<void()> tick, QIODevice *copy = nullptr)
        : m_in(in), m_known(known), m_site(std::move(site)), m_scan(scan), m_tick(std::move(tick)),
          m_copy(copy), m_document(scan, known)
    {
        for (const db::ColumnDef &c : headerTableDef().columns)
            m_invoiceNames.emplace_back(' ' + c.name.toLatin1() + "=\"");
        const QStringList &origin = originAttributeNames();
        for (int i = 0; i < origin.size(); ++i)
            (i < 3 ? m_relayedNames : m_setNames).emplace_back(' ' + origin.at(i).toLatin1() + "=\"");
        // What KnownOrigins::invoiceHeld tells a document by, beside its origin.
        for (const char *name : {"id", "djlx", "djbh", "rq", "dwbm", "je"})
            m_toldColumns.append({headerTableDef().columnIndex(QString::fromLatin1(name)), QString::fromLatin1(name)});
        for (const db::ColumnDef &c : lineTableDef().columns)
            m_itemNames.emplace_back(' ' + c.name.toLatin1() + "=\"");
        // What the digest of a document's lines is made of.
        for (const char *name : {"spbm", "sl", "dj", "je"})
            m_digestColumns.push_back(lineTableDef().columnIndex(QString::fromLatin1(name)));
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~ExportLayoutReader() override
    {
        finish();
        finishLanes();
    }
    // Ends the scanning of the bytes, wherever it is: called once the reader has read what
    // it wants, before anything else looks at the device read.
    void finish()
    {
        if (!m_scanner.joinable())
            return;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_scanner.join();
    }
    bool failed() const { return m_failed; }
    // Whether the reader took every line, up to the end of the file.
    bool complete() const { return m_done; }
    int recognised() const { return m_recognised; }
    // MD5 (hexadecimal) of the file without its Hase line, and of the same marked imported.
    QByteArray plainDigest()
    {
        finish();
        finishLanes();
        return m_plain.result().toHex();
    }
    QByteArray stampedDigest()
    {
        finish();
        finishLanes();
        return m_stamped.result().toHex();
    }
    quint64 fingerprint()
    {
        finish();
        finishLanes();
        return m_fingerprint.value();
    }
    // The fingerprint of the bytes read so far after each piece is noted in `record`
    // (nullptr: not noted); where `expected` (nullptr: anything) noted another, the reading
    // ends as failed() before any line of that piece is handed on. Set before the reading.
    void notePieces(std::vector<quint64> *record, const std::vector<quint64> *expected)
    {
        m_recordPieces = record;
        m_expectedPieces = expected;
    }
    // Where the copy's code goes (its 43 characters left blank), once every byte of the file
    // is written to it; -1 when there is no such copy (none asked for, the file marked
    // imported already, or the copy could not be written).
    qint64 copyCodeAt()
    {
        finish();
        finishLanes();
        return m_copyWritten ? m_copyCodeAt : -1;
    }
    // The 43 characters of a code, as the copy leaves them to be written.
    static constexpr int CodeSize = 43;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (!m_started) {
            // The head alone first: the reader knows the file's site before any document.
            m_started = true;
            head();
            try {
                if (!m_failed)
                    m_scanner = std::thread([this] { scan(); });
            } catch (const std::system_error &) {
                m_failed = true;  // no thread to be had: the whole reading instead
            }
        } else {
            // A document refused ends the reading.
            while (m_out.size() - m_outFrom < maxSize && !m_done && !m_failed && !m_scan.stopped()) {
                take();
                if (m_tick)
                    m_tick();
            }
        }
        if (m_failed)
            return 0;
        const qint64 n = qMin<qint64>(maxSize, m_out.size() - m_outFrom);
        std::memcpy(data, m_out.constData() + m_outFrom, size_t(n));
        m_outFrom += n;
        if (m_outFrom == m_out.size()) {
            m_out.clear();
            m_outFrom = 0;
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    enum class State { Contents, Document, Tail, Done };
    // Longer lines are not the export's: no document's header or line comes near.
    static constexpr qsizetype MaxLine = 1 << 20;

    // The bytes are read and their layout checked on a thread of their own, a piece ahead
    // of the reader, who tells the documents the set holds: so that reading a year's origins
    // and telling each document by them go on while the lines are checked. A piece's lines
    // are handed over whole.
    struct Line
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
    };
    struct Piece
    {
        QByteArray bytes;
        std::vector<Line> lines;
        // Invoices' and Items' values in bytes
        std::vector<std::pair<qsizetype, qsizetype>> values;
        bool failed = false;  // the layout is not the export's after the last line
        bool done = false;    // the root's end was the last line
    };
    // Pieces checked but not yet taken by the reader, at most this many.
    static constexpr size_t MaxPieces = 32;

    // Reads the next piece of the file after the bytes not yet looked at, straight into
    // the bytes the piece handed over will keep: no copy of it is made.
    bool more()
    {
        constexpr qsizetype PieceBytes = 1 << 20;
        const qsizetype kept = m_buffer.size();
        QByteArray bytes(kept + PieceBytes, Qt::Uninitialized);
        std::memcpy(bytes.data(), m_buffer.constData(), size_t(kept));
        const qint64 n = qMax<qint64>(0, m_in.read(bytes.data() + kept, PieceBytes));
        bytes.truncate(kept + n);
        // The bytes before are let go here, after the threads that shared them let go, in a
        // way a thread checker follows (a copy's assignment inside Qt's library hides it).
        const QByteArray before = std::exchange(m_buffer, bytes);
        if (n == 0)
            return false;
        // The fingerprint is taken here, where a piece not as verified stops the lines
        // before they are handed on; the digests and the copy beside the reading.
        m_fingerprint.add(QByteArrayView(bytes).sliced(kept));
        notePiece();
        for (const std::unique_ptr<PieceLane> &lane : m_lanes)
            lane->add(bytes, kept);
        return true;
    }
    void notePiece()
    {
        const quint64 v = m_fingerprint.value();
        if (m_recordPieces)
            m_recordPieces->push_back(v);
        if (m_expectedPieces
            && (m_piece >= m_expectedPieces->size() || m_expectedPieces->at(m_piece) != v))
            m_piecesDiffer = true;
        ++m_piece;
    }
    // The digests and the copy of the bytes after the head, each on a thread of its own.
    void startLanes()
    {
        m_lanes.push_back(std::make_unique<PieceLane>([this](QByteArrayView bytes) {
            m_plain.addData(bytes);
            return true;
        }));
        m_lanes.push_back(std::make_unique<PieceLane>([this](QByteArrayView bytes) {
            m_stamped.addData(bytes);
            return true;
        }));
        if (m_copyWritten) {
            m_lanes.push_back(std::make_unique<PieceLane>([this](QByteArrayView bytes) {
                return m_copy->write(bytes.data(), bytes.size()) == bytes.size();
            }));
        }
    }
    void finishLanes()
    {
        // Only the copy's lane can fail.
        for (const std::unique_ptr<PieceLane> &lane : m_lanes) {
            if (!lane->finish())
                m_copyWritten = false;
        }
    }

    void head()
    {
        m_buffer = m_in.read(64 * 1024);
        m_fingerprint.add(m_buffer);
        notePiece();
        const std::optional<RawLayout> l = rawLayout(m_buffer);
        const QByteArray infoEnd = "    </Info>\r\n    <Contents>\r\n";
        if (!l || m_buffer.indexOf(infoEnd, l->haseLineTo) != l->haseLineTo || m_piecesDiffer) {
            m_failed = true;
            return;
        }
        const qsizetype end = l->haseLineTo + infoEnd.size();
        const QByteArrayView bytes(m_buffer);
        m_plain.addData(bytes.first(l->haseLineFrom));
        m_plain.addData(bytes.sliced(l->haseLineTo));
        // Marked imported: "True" in Completed, and a code of its own.
        const QByteArray stampedHead =
            bytes.first(l->completedFrom).toByteArray() + "True"
            + bytes.sliced(l->completedTo, l->haseLineFrom - l->completedTo).toByteArray();
        m_stamped.addData(stampedHead);
        m_stamped.addData(bytes.sliced(l->haseLineTo));
        if (m_copy && bytes.sliced(l->completedFrom, l->completedTo - l->completedFrom) != "True") {
            const QByteArray haseOpen = "        <Hase>";
            m_copyCodeAt = stampedHead.size() + haseOpen.size();
            const QByteArray copied = stampedHead + haseOpen + QByteArray(CodeSize, ' ')
                                      + "</Hase>\r\n" + bytes.sliced(l->haseLineTo).toByteArray();
            m_copyWritten = m_copy->write(copied) == copied.size();
        }
        try {
            startLanes();
        } catch (const std::exception &) {
            m_failed = true;  // out of memory: the whole reading instead
            return;
        }
        m_out = m_buffer.left(end);
        m_from = end;
        m_state = State::Contents;
    }

    // Where the line from `from` on ends (its CR LF), or -1.
    qsizetype lineEnd(qsizetype from) const
    {
        const char *begin = m_buffer.constData();
        const char *end = begin + m_buffer.size();
        for (const char *p = begin + from; p < end;) {
            const char *cr = static_cast<const char *>(std::memchr(p, '\r', size_t(end - p)));
            if (!cr || cr + 1 == end)
                return -1;
            if (cr[1] == '\n')
                return cr - begin;
            p = cr + 1;
        }
        return -1;
    }

    // The scanning thread: the bytes after the head a line at a time, handed over a piece of
    // whole lines at a time, until the end, a line not laid out as the export writes it, or
    // the reader's finish().
    void scan()
    {
        Piece piece;
        // Hands over the lines checked so far; false once the reader wants no more.
        const auto handOver = [&]() {
            // The piece keeps the bytes read, where its lines are placed; what is left of
            // them, a line begun, starts the bytes to come.
            piece.bytes = std::exchange(m_buffer, m_buffer.sliced(m_from));
            const bool wanted = put(std::exchange(piece, Piece()));
            m_from = 0;
            return wanted;
        };
        try {
            for (;;) {
                if (m_piecesDiffer) {
                    piece.failed = true;
                    handOver();
                    return;
                }
                const qsizetype eol = lineEnd(m_from);
                if (eol < 0) {
                    if (!handOver())
                        return;
                    if (m_buffer.size() > MaxLine) {
                        piece.failed = true;
                        handOver();
                        return;
                    }
                    if (!more()) {
                        // The end of the file: right after the root's end, or not the export's.
                        if (m_state == State::Tail && m_buffer.isEmpty())
                            piece.done = true;
                        else
                            piece.failed = true;
                        handOver();
                        return;
                    }
                    continue;
                }
                if (!line(piece, m_from, eol, m_buffer.constData() + m_from,
                          m_buffer.constData() + eol)) {
                    piece.failed = true;
                    handOver();
                    return;
                }
                m_from = eol + 2;
                if (m_state == State::Done) {
                    if (m_from < m_buffer.size() || more() || m_piecesDiffer)
                        piece.failed = true;  // more after the root
                    else
                        piece.done = true;
                    handOver();
                    return;
                }
            }
        } catch (...) {
            // Out of memory, say: the file is read the whole way instead, which says why.
            piece = Piece();
            piece.failed = true;
            put(std::move(piece));
        }
    }

    // The line [p, end) at `from` in the piece: noted in it, false when it is not the
    // export's.
    bool line(Piece &piece, qsizetype from, qsizetype to, const char *p, const char *end)
    {
        Line::Kind kind = Line::Always;
        switch (m_state) {
        case State::Contents:
            if (QByteArrayView(p, end) == "    </Contents>") {
                m_state = State::Tail;
            } else {
                kind = Line::Invoice;
                if (!invoice(piece, p, end))
                    return false;
            }
            break;
        case State::Document:
            kind = Line::OfDocument;
            if (QByteArrayView(p, end) == "        </Invoice>") {
                m_state = State::Contents;
                piece.lines.push_back({from, to + 2, kind});
                piece.lines.back().closes = true;
                return true;
            }
            if (!item(piece, p, end))
                return false;
            piece.lines.back().from = from;
            piece.lines.back().to = to + 2;
            return true;
        case State::Tail:
            if (QByteArrayView(p, end) != "</POSDATA>")
                return false;
            m_state = State::Done;
            break;
        default:
            return false;
        }
        if (kind == Line::Invoice) {
            piece.lines.back().from = from;
            piece.lines.back().to = to + 2;
        } else {
            piece.lines.push_back({from, to + 2, kind});
        }
        return true;
    }

    // Hands a piece to the reader, waiting while it has enough; false once it wants no more.
    bool put(Piece &&piece)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stop || m_pieces.size() < MaxPieces; });
        if (m_stop)
            return false;
        m_pieces.push_back(std::move(piece));
        lock.unlock();
        m_changed.notify_all();
        return true;
    }

    // The reader's side: the next piece's lines, the documents the set holds left out.
    void take()
    {
        Piece piece;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_pieces.empty(); });
            piece = std::move(m_pieces.front());
            m_pieces.pop_front();
        }
        m_changed.notify_all();
        // The reader takes less than a piece at a time: what it took already goes before
        // more is added, so that what waits for it stays about a piece long.
        m_out.remove(0, m_outFrom);
        m_outFrom = 0;
        for (const Line &l : piece.lines) {
            if (l.kind == Line::Invoice) {
                const KnownOrigins::Held h = held(piece, l);
                m_recognised += h == KnownOrigins::Held::Yes ? 1 : 0;
                m_passDocument = h != KnownOrigins::Held::Yes;
                if (h == KnownOrigins::Held::IfLines)
                    keepBack(piece, l);
                else if (m_passDocument)
                    readInvoice(piece, l);
            } else if (l.kind == Line::OfDocument) {
                if (m_passDocument && m_keeping)
                    keepBack(piece, l);
                else if (m_passDocument)
                    readLine(piece.bytes.constData() + l.from, piece.bytes.constData() + l.to - 2);
            } else {
                m_out.append(piece.bytes.constData() + l.from, l.to - l.from);
            }
        }
        m_failed = piece.failed;
        m_done = piece.done;
    }

    // The values of an Invoice's line [p, end) into `values`, with where its origin's begin
    // among them, whether they are a received document's, and whether the line closes it;
    // false when it is not laid out as the export writes it. Either thread's.
    bool invoiceValues(const char *p, const char *end,
                       std::vector<std::pair<const char *, const char *>> &values,
                       size_t &origin, bool &received, bool &whole) const
    {
        const QByteArrayView start = "        <Invoice";
        if (!QByteArrayView(p, end).startsWith(start))
            return false;
        p += start.size();
        values.clear();
        if (!attributes(p, end, m_invoiceNames, &values))
            return false;
        // The origin's attributes: those of a received document all or none, then the set
        // it was first made in, where that is known.
        origin = values.size();
        received = m_relayedNames.front().at(p, end);
        if (received && !attributes(p, end, m_relayedNames, &values))
            return false;
        const bool set = m_setNames.front().at(p, end);
        if (set && !attributes(p, end, m_setNames, &values))
            return false;
        const QByteArrayView rest(p, end);
        whole = rest == "></Invoice>";
        return whole || rest == ">";
    }

    // An Invoice's line, its values noted in the piece for the reader.
    bool invoice(Piece &piece, const char *p, const char *end)
    {
        const char *const line = p;
        size_t origin = 0;
        bool received = false, whole = false;
        if (!invoiceValues(p, end, m_values, origin, received, whole))
            return false;
        Line l{0, 0, Line::Invoice};
        l.values = int(piece.values.size());
        l.count = int(m_values.size());
        l.origin = int(origin);
        l.received = received;
        l.whole = whole;
        // By their place in the line.
        for (const auto &[from, to] : m_values)
            piece.values.emplace_back(from - line, to - line);
        piece.lines.push_back(l);
        if (!whole)
            m_state = State::Document;
        return true;
    }

    // An Item's line, the values of its digest noted in the piece for the reader.
    bool item(Piece &piece, const char *p, const char *end)
    {
        m_values.clear();
        if (!row(p, end, "            <Item", m_itemNames, "></Item>", &m_values))
            return false;
        Line l{0, 0, Line::OfDocument};
        l.values = int(piece.values.size());
        for (const int column : m_digestColumns)
            piece.values.emplace_back(m_values[size_t(column)].first - p,
                                      m_values[size_t(column)].second - p);
        piece.lines.push_back(l);
        return true;
    }

    // How the set holds the document whose Invoice is `l`.
    KnownOrigins::Held held(const Piece &piece, const Line &l)
    {
        // What tells the document: where it was first made, and what it holds.
        // Each value is read into the string the Invoice before left there, whose room it
        // reuses: a file of years is passed over without a string made per value.
        const char *const line = piece.bytes.constData() + l.from;
        qsizetype told = 0;
        const auto tell = [&](const QString &name, int i) {
            if (m_told.size() == told)
                m_told.append({name, QString()});
            XmlElement::Attribute &a = m_told[told++];
            if (a.name.constData() != name.constData())
                a.name = name;
            const auto &[from, to] = piece.values[size_t(l.values + i)];
            readValueText(line + from, line + to, a.value);
        };
        for (const auto &[column, name] : m_toldColumns)
            tell(name, column);
        const QStringList &names = originAttributeNames();
        for (int i = l.origin; i < l.count; ++i)
            tell(names.at(i - l.origin + (l.received ? 0 : 3)), i);
        m_told.resize(told);
        return m_known ? m_known->invoiceHeld(m_site(), m_told) : KnownOrigins::Held::No;
    }

    // The reader's side of a document whose header the set holds with lines of their own:
    // kept back while its lines are read, then passed over or handed on.
    // Whatever no document the set holds could be, more lines than a document may have or
    // more bytes than they come to, is handed on to be read in full.
    static constexpr qsizetype MaxKeptBack = 64 << 20;
    void keepBack(const Piece &piece, const Line &l)
    {
        if (l.kind == Line::Invoice) {
            m_keeping = true;
            m_keptLines.clear();
            m_linesRead = true;
            m_keptCount = 0;
            m_keptBytes = 0;
        }
        // Where the line is among the bytes read: a piece is shared, not copied.
        m_kept.push_back({piece.bytes, l.from, l.to});
        m_keptBytes += l.to - l.from;
        if (l.kind == Line::Invoice ? l.whole : l.closes) {
            // Its lines tell.
            if (m_linesRead && m_known->linesHeld(m_keptLines.bytes())) {
                m_passDocument = false;
                ++m_recognised;
                m_kept.clear();
                m_keeping = false;
            } else {
                handOnKept(false);
            }
            return;
        }
        if (l.kind != Line::Invoice && m_linesRead) {
            // Read where the piece holds them.
            const char *const line = piece.bytes.constData() + l.from;
            const auto value = [&](int i) {
                const auto &[from, to] = piece.values[size_t(l.values + i)];
                return QByteArrayView(line + from, line + to);
            };
            m_linesRead = m_keptLines.add(value(0), value(1), value(2), value(3));
        }
        if (++m_keptCount > MaxDocumentLines || m_keptBytes > MaxKeptBack)
            handOnKept(true);
    }
    // The document kept back goes on to be read in full, its lines told to decide still
    // (`linesDecide`, while they have not all been read) or not.
    void handOnKept(bool linesDecide)
    {
        bool first = true;
        for (const KeptLine &k : m_kept) {
            const char *p = k.bytes.constData() + k.from;
            const char *end = k.bytes.constData() + k.to - 2;
            if (first) {
                size_t origin = 0;
                bool received = false, whole = false;
                invoiceValues(p, end, m_readValues, origin, received, whole);
                m_document.begin(m_readValues.data(), int(m_readValues.size()), int(origin),
                                 received, linesDecide);
                if (whole)
                    m_recognised += m_document.end() ? 1 : 0;
                first = false;
            } else {
                readLine(p, end);
            }
        }
        m_kept.clear();
        m_keeping = false;
    }

    // A document's Invoice not held, read into its values (LayoutDocument).
    void readInvoice(const Piece &piece, const Line &l)
    {
        const char *const line = piece.bytes.constData() + l.from;
        m_readValues.clear();
        for (int i = 0; i < l.count; ++i) {
            const auto &[from, to] = piece.values[size_t(l.values + i)];
            m_readValues.emplace_back(line + from, line + to);
        }
        m_document.begin(m_readValues.data(), l.count, l.origin, l.received, false);
        if (l.whole)
            m_recognised += m_document.end() ? 1 : 0;
    }
    // One of its lines [p, end) after the Invoice: an Item, or its end.
    void readLine(const char *p, const char *end)
    {
        if (QByteArrayView(p, end) == "        </Invoice>") {
            m_recognised += m_document.end() ? 1 : 0;
            return;
        }
        // Checked by the scanning thread already: read again here for all its values.
        m_readValues.clear();
        row(p, end, "            <Item", m_itemNames, "></Item>", &m_readValues);
        m_document.line(m_readValues.data());
    }

    QIODevice &m_in;
    KnownOrigins *m_known;
    std::function<QString()> m_site;
    FileScan &m_scan;
    std::function<void()> m_tick;
    std::vector<int> m_digestColumns;
    std::vector<AttributeName> m_invoiceNames, m_relayedNames, m_setNames, m_itemNames;
    QVector<std::pair<int, QString>> m_toldColumns;  // header columns the origins need
    Fingerprint m_fingerprint;
    std::vector<quint64> *m_recordPieces = nullptr;
    const std::vector<quint64> *m_expectedPieces = nullptr;
    size_t m_piece = 0;
    bool m_piecesDiffer = false;
    Md5 m_plain;
    Md5 m_stamped;
    QIODevice *m_copy;
    qint64 m_copyCodeAt = -1;
    bool m_copyWritten = false;  // the copy is written, every byte so far
    std::vector<std::unique_ptr<PieceLane>> m_lanes;

    // The scanning thread's, once it runs.
    std::thread m_scanner;
    QByteArray m_buffer;  // read, from m_from on not yet looked at
    qsizetype m_from = 0;
    State m_state = State::Contents;
    std::vector<std::pair<const char *, const char *>> m_values;

    // Between the two.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Piece> m_pieces;
    bool m_stop = false;

    // The reader's.
    bool m_started = false;
    QByteArray m_out;  // for the reader, from m_outFrom on
    qsizetype m_outFrom = 0;
    QVector<XmlElement::Attribute> m_told;
    bool m_passDocument = true;
    // The document kept back, while it is: its lines where the pieces read hold them.
    struct KeptLine
    {
        QByteArray bytes;
        qsizetype from, to;
    };
    bool m_keeping = false;
    std::vector<KeptLine> m_kept;
    qsizetype m_keptBytes = 0;
    LineBytesDigest m_keptLines;  // its lines' digest, while they read
    bool m_linesRead = false;     // ... and every line of it read as its columns read them
    int m_keptCount = 0;          // its lines so far
    // The document not held being read, and the values of its line at hand.
    LayoutDocument m_document;
    std::vector<std::pair<const char *, const char *>> m_readValues;
    bool m_failed = false;
    bool m_done = false;
    int m_recognised = 0;
};

} // namespace

std::optional<QString> TPosDataInExport::scanExportLayout(QFile &f, const Take &take,
                                                          ScanOutcome *outcome,
                                                          KnownOrigins *known)
{
    LimitedDevice limited(&f, f.size());
    m_scanSite.reset();
    // Only the documents the set does not hold reach the scan.
    FileScan scan(nullptr, true, take);
    // Verified for a set, the file is to be imported next: the file marked imported is
    // written beside this reading, which reads every byte once. Never by a reading of the
    // import, which keeps the copy the verification wrote.
    QSaveFile *copy = nullptr;
    // Made and let go on the caller's thread, whose object it is once the reading ends.
    const auto onCallersThread = [this](const std::function<void()> &f) {
        if (m_readingLoader)
            m_readingLoader(f);
        else
            f();
    };
    if (m_receiving && m_layout == Layout::Unknown) {
        onCallersThread([this] {
            m_copy = std::make_unique<QSaveFile>(m_fileName);
            if (!m_copy->open(QIODevice::WriteOnly))
                m_copy.reset();  // the import writes it, or says why it cannot
        });
        copy = m_copy.get();
    }
    // Dropped unless the reading passes (after the reader, which writes to it, is gone).
    auto dropCopy = qScopeGuard([&] { onCallersThread([this] { m_copy.reset(); }); });
    if (!copy)
        dropCopy.dismiss();
    // The reader hands on the head, and the scan takes the file's site from it, before the
    // first document is looked at.
    ExportLayoutReader reader(limited, known,
                              [this, &scan] {
                                  if (!m_scanSite)
                                      m_scanSite = scan.siteId.value_or(QString()).trimmed();
                                  return *m_scanSite;
                              },
                              scan, m_readTick, copy);
    std::vector<quint64> pieces;
    reader.notePieces(&pieces, m_comparePieces ? &m_pieces : nullptr);
    bool utf8 = false;
    const XmlReadStatus status = readXmlStream(reader, scan, &utf8);
    reader.finish();
    if (limited.exceeded())
        return Tampered;
    if (scan.stopped())
        return scan.documentProblem;
    const QByteArray code = ScrambleAndEncode(reader.plainDigest(), m_key);
    // Not laid out as the export writes it, or its code does not check out: the whole
    // reading tells why.
    if (reader.failed() || !reader.complete() || !scan.hase
        || QString::fromLatin1(code) != *scan.hase)
        return std::nullopt;
    const QString problem = verdict(status, utf8, scan, code);
    if (problem.isEmpty() && outcome) {
        takeOutcome(outcome, scan, code, reader.recognised());
        outcome->stampedCode = ScrambleAndEncode(reader.stampedDigest(), m_key);
        outcome->fingerprint = reader.fingerprint();
        outcome->pieces = std::move(pieces);
        outcome->exportLayout = true;
    }
    // The copy's code in its place, where it was left blank.
    const qint64 codeAt = copy ? reader.copyCodeAt() : -1;
    if (problem.isEmpty() && outcome && codeAt >= 0
        && outcome->stampedCode.size() == ExportLayoutReader::CodeSize && m_copy->seek(codeAt)
        && m_copy->write(outcome->stampedCode) == outcome->stampedCode.size())
        dropCopy.dismiss();
    return problem;
}

} // namespace pos
