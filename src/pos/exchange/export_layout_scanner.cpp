// The lines of a data file checked against the export's layout on a thread of their own.

#include "pos/exchange/export_layout_scanner.h"

#include "db/schema.h"
#include "pos/exchange/data_file_raw.h"
#include "pos/exchange/export_layout_digests.h"
#include "pos/exchange/file_origins.h"
#include "pos/exchange/transfer_documents.h"

#include <cstring>
#include <system_error>

namespace pos::detail {

ExportLayoutNames::ExportLayoutNames()
{
    for (const db::ColumnDef &c : headerTableDef().columns)
        invoice.emplace_back(' ' + c.name.toLatin1() + "=\"");
    const QStringList &origin = originAttributeNames();
    for (int i = 0; i < origin.size(); ++i)
        (i < 3 ? relayed : set).emplace_back(' ' + origin.at(i).toLatin1() + "=\"");
    for (const db::ColumnDef &c : lineTableDef().columns)
        item.emplace_back(' ' + c.name.toLatin1() + "=\"");
    // What the digest of a document's lines is made of.
    for (const char *name : {"spbm", "sl", "dj", "je"})
        digestColumns.push_back(lineTableDef().columnIndex(QString::fromLatin1(name)));
}

bool ExportLayoutNames::invoiceValues(const char *p, const char *end,
                                      std::vector<std::pair<const char *, const char *>> &values,
                                      size_t &origin, bool &received, bool &whole) const
{
    const QByteArrayView start = "        <Invoice";
    if (!QByteArrayView(p, end).startsWith(start))
        return false;
    p += start.size();
    values.clear();
    if (!attributes(p, end, invoice, &values))
        return false;
    // The origin's attributes: those of a received document all or none, then the set
    // it was first made in, where that is known.
    origin = values.size();
    received = relayed.front().at(p, end);
    if (received && !attributes(p, end, relayed, &values))
        return false;
    const bool named = set.front().at(p, end);
    if (named && !attributes(p, end, set, &values))
        return false;
    const QByteArrayView rest(p, end);
    whole = rest == "></Invoice>";
    return whole || rest == ">";
}

ExportLayoutScanner::ExportLayoutScanner(QIODevice &in, const ExportLayoutNames &names,
                                         ExportLayoutDigests &digests)
    : m_in(in), m_names(names), m_digests(digests)
{
}

ExportLayoutScanner::~ExportLayoutScanner()
{
    stop();
}

std::optional<QByteArray> ExportLayoutScanner::readHead()
{
    m_buffer = m_in.read(64 * 1024);
    m_digests.addHead(m_buffer);
    const std::optional<RawLayout> l = rawLayout(m_buffer);
    const QByteArray infoEnd = "    </Info>\r\n    <Contents>\r\n";
    if (!l || m_buffer.indexOf(infoEnd, l->haseLineTo) != l->haseLineTo
        || m_digests.piecesDiffer())
        return std::nullopt;
    const qsizetype end = l->haseLineTo + infoEnd.size();
    if (!m_digests.startAfterHead(m_buffer, *l, end))
        return std::nullopt;  // out of memory: the whole reading instead
    m_from = end;
    if (m_passOver > 0)
        m_scanFrom = end + m_passOver;
    m_state = State::Contents;
    return m_buffer.left(end);
}

bool ExportLayoutScanner::start()
{
    try {
        m_thread = std::thread([this] { scan(); });
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

void ExportLayoutScanner::stop()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

LayoutPiece ExportLayoutScanner::take()
{
    LayoutPiece piece;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_pieces.empty(); });
        piece = std::move(m_pieces.front());
        m_pieces.pop_front();
    }
    m_changed.notify_all();
    return piece;
}

// Hands a piece to the reader, waiting while it has enough; false once it wants no more.
bool ExportLayoutScanner::put(LayoutPiece &&piece)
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

// Room for `size` bytes: the room of a piece handed over before that nobody holds any more
// (the reader, the digests and the copy let go of it), else new room, which is kept to be
// used again. A file of years is read through a few pieces' room, not through new memory
// for each of its megabytes; `slot` tells where it is kept.
QByteArray ExportLayoutScanner::room(qsizetype size, size_t &slot)
{
    for (slot = 0; slot < m_rooms.size(); ++slot) {
        QByteArray &kept = m_rooms[slot];
        QArrayData *const d = kept.data_ptr().d_ptr();
        // Its count read by an exchange, not a plain look: whoever let it go is done with
        // its bytes before they are written again.
        if (d && kept.capacity() >= size && d->ref_.fetchAndAddAcquire(0) == 1) {
            QByteArray bytes = std::move(kept);
            bytes.resize(size);
            return bytes;
        }
    }
    if (m_rooms.size() < MaxRooms) {
        slot = m_rooms.size();
        m_rooms.emplace_back();
    } else {
        slot = m_nextRoom;
        m_nextRoom = (m_nextRoom + 1) % MaxRooms;
    }
    QByteArray bytes(qMax(size, RoomBytes), Qt::Uninitialized);
    bytes.resize(size);  // its room kept
    return bytes;
}

// Reads the next piece of the file after the bytes not yet looked at, straight into
// the bytes the piece handed over will keep: no copy of it is made.
bool ExportLayoutScanner::more()
{
    constexpr qsizetype PieceBytes = 1 << 20;
    const qsizetype kept = m_buffer.size();
    size_t slot = 0;
    QByteArray bytes = room(kept + PieceBytes, slot);
    std::memcpy(bytes.data(), m_buffer.constData(), size_t(kept));
    const qint64 n = qMax<qint64>(0, m_in.read(bytes.data() + kept, PieceBytes));
    bytes.truncate(kept + n);
    m_rooms[slot] = bytes;
    // The bytes before are let go here, after the threads that shared them let go, in a
    // way a thread checker follows (a copy's assignment inside Qt's library hides it).
    const QByteArray before = std::exchange(m_buffer, bytes);
    if (n == 0)
        return false;
    m_digests.addPiece(bytes, kept);
    return true;
}
// The bytes passed over read for the digests alone, each piece of them handed over without
// a line; false once the reader wants no more (or the file ends before them, the reading
// failed).
bool ExportLayoutScanner::skipPassedOver()
{
    while (m_bufferAt + m_buffer.size() < m_scanFrom) {
        m_from = m_buffer.size();
        LayoutPiece piece;
        piece.bytes = std::exchange(m_buffer, QByteArray());
        m_bufferAt += m_from;
        m_from = 0;
        if (!put(std::move(piece)))
            return false;
        if (!more() || m_digests.piecesDiffer()) {
            LayoutPiece last;
            last.failed = true;
            put(std::move(last));
            return false;
        }
    }
    m_from = qsizetype(m_scanFrom - m_bufferAt);
    return true;
}

// Where the line from `from` on ends (its CR LF), or -1.
qsizetype ExportLayoutScanner::lineEnd(qsizetype from) const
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
// the reader's stop().
void ExportLayoutScanner::scan()
{
    LayoutPiece piece;
    // Hands over the lines checked so far; false once the reader wants no more.
    const auto handOver = [&]() {
        // The piece keeps the bytes read, where its lines are placed; what is left of
        // them, a line begun, starts the bytes to come.
        piece.bytes = std::exchange(m_buffer, m_buffer.sliced(m_from));
        m_bufferAt += m_from;
        // The next piece holds about as many lines and values: its room is taken once, not
        // grown again and again.
        const size_t lines = piece.lines.size(), values = piece.values.size();
        const bool wanted = put(std::exchange(piece, LayoutPiece()));
        piece.lines.reserve(lines);
        piece.values.reserve(values);
        m_from = 0;
        return wanted;
    };
    try {
        if (m_scanFrom >= 0 && !skipPassedOver())
            return;
        for (;;) {
            if (m_digests.piecesDiffer()) {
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
                if (m_from < m_buffer.size() || more() || m_digests.piecesDiffer())
                    piece.failed = true;  // more after the root
                else
                    piece.done = true;
                handOver();
                return;
            }
        }
    } catch (...) {
        // Out of memory, say: the file is read the whole way instead, which says why.
        piece = LayoutPiece();
        piece.failed = true;
        put(std::move(piece));
    }
}

// The line [p, end) at `from` in the piece: noted in it, false when it is not the
// export's.
bool ExportLayoutScanner::line(LayoutPiece &piece, qsizetype from, qsizetype to, const char *p,
                               const char *end)
{
    LayoutLine::Kind kind = LayoutLine::Always;
    switch (m_state) {
    case State::Contents:
        if (QByteArrayView(p, end) == "    </Contents>") {
            m_state = State::Tail;
        } else {
            kind = LayoutLine::Invoice;
            if (!invoice(piece, p, end))
                return false;
        }
        break;
    case State::Document:
        kind = LayoutLine::OfDocument;
        if (QByteArrayView(p, end) == "        </Invoice>") {
            m_state = State::Contents;
            piece.lines.push_back({from, to + 2, kind});
            piece.lines.back().closes = true;
            if (m_digesting)
                piece.lines.back().content = m_content.end();
            if (m_digestingLines)
                piece.lines.back().lines = m_lines.bytes();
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
    if (kind == LayoutLine::Invoice) {
        piece.lines.back().from = from;
        piece.lines.back().to = to + 2;
    } else {
        piece.lines.push_back({from, to + 2, kind});
    }
    return true;
}

// An Invoice's line, its values noted in the piece for the reader.
bool ExportLayoutScanner::invoice(LayoutPiece &piece, const char *p, const char *end)
{
    const char *const line = p;
    size_t origin = 0;
    bool received = false, whole = false;
    if (!m_names.invoiceValues(p, end, m_values, origin, received, whole))
        return false;
    LayoutLine l{0, 0, LayoutLine::Invoice};
    l.values = int(piece.values.size());
    l.count = int(m_values.size());
    l.origin = int(origin);
    l.received = received;
    l.whole = whole;
    // By their place in the line.
    for (const auto &[from, to] : m_values)
        piece.values.emplace_back(qint32(from - line), qint32(to - line));
    m_digesting = m_contentWanted.load(std::memory_order_relaxed);
    if (m_digesting)
        m_content.begin(m_values.data());
    if (whole && m_digesting)
        l.content = m_content.end();
    m_digestingLines = m_linesWanted.load(std::memory_order_relaxed);
    if (m_digestingLines) {
        m_lines.clear();
        if (whole)
            l.lines = m_lines.bytes();
    }
    piece.lines.push_back(l);
    if (!whole)
        m_state = State::Document;
    return true;
}

// An Item's line, the values of its lines' digest noted in the piece for the reader, all of
// them taken into its document's content digest.
bool ExportLayoutScanner::item(LayoutPiece &piece, const char *p, const char *end)
{
    m_values.clear();
    if (!row(p, end, "            <Item", m_names.item, "></Item>", &m_values))
        return false;
    LayoutLine l{0, 0, LayoutLine::OfDocument};
    l.values = int(piece.values.size());
    l.count = int(m_values.size());
    for (const auto &[from, to] : m_values)
        piece.values.emplace_back(qint32(from - p), qint32(to - p));
    if (m_digesting)
        m_content.line(m_values.data());
    if (m_digestingLines) {
        const auto value = [&](size_t i) {
            const auto &[from, to] = m_values[size_t(m_names.digestColumns[i])];
            return QByteArrayView(from, to);
        };
        // A line none of whose values reads leaves its document without the digest: its
        // reading refuses it.
        m_digestingLines = m_lines.add(value(0), value(1), value(2), value(3));
    }
    piece.lines.push_back(l);
    return true;
}

} // namespace pos::detail
