// A data file laid out as the export writes it, read: the reader's side of it, and the scan
// of such a file that its verification and import run.

#include "pos/exchange/export_layout_reader.h"

#include "db/schema.h"
#include "pos/exchange/data_file_value_guard.h"
#include "pos/exchange/integrity_code.h"
#include "pos/exchange/pos_data_file.h"
#include "pos/exchange/received_checks.h"
#include "pos/exchange/transfer_documents.h"

#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>

#include <cstring>
#include <memory>
#include <optional>

namespace pos {

namespace detail {

ExportLayoutReader::ExportLayoutReader(QIODevice &in, KnownOrigins *known,
                                       std::function<QString()> site, FileScan &scan,
                                       std::function<void()> tick, QIODevice *copy)
    : m_known(known), m_site(std::move(site)), m_scan(scan), m_tick(std::move(tick)),
      m_digests(copy), m_scanner(in, m_names, m_digests), m_document(scan, known)
{
    // What KnownOrigins::invoiceHeld tells a document by, beside its origin.
    for (const char *name : {"id", "djlx", "djbh", "rq", "dwbm", "je"})
        m_toldColumns.append({headerTableDef().columnIndex(QString::fromLatin1(name)), QString::fromLatin1(name)});
    // Without the set's origins the digest of all a document stores tells nothing here; a
    // reading that takes no document wants neither.
    if (!m_known)
        m_scanner.wantContent(false);
    if (!m_scan.takesAny())
        m_scanner.wantLines(false);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

ExportLayoutReader::~ExportLayoutReader()
{
    finish();
    m_digests.finishLanes();
}

QByteArray ExportLayoutReader::plainDigest()
{
    finish();
    return m_digests.plainDigest();
}

QByteArray ExportLayoutReader::stampedDigest()
{
    finish();
    return m_digests.stampedDigest();
}

quint64 ExportLayoutReader::fingerprint()
{
    finish();
    m_digests.finishLanes();
    return m_digests.fingerprint();
}

qint64 ExportLayoutReader::copyCodeAt()
{
    finish();
    return m_digests.copyCodeAt();
}

qint64 ExportLayoutReader::readData(char *data, qint64 maxSize)
{
    if (!m_started) {
        // The head alone first: the reader knows the file's site before any document.
        m_started = true;
        const std::optional<QByteArray> head = m_scanner.readHead();
        if (!head)
            m_failed = true;
        else if (!m_scanner.start())
            m_failed = true;  // no thread to be had: the whole reading instead
        else
            m_out = *head;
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
// The reader's side: the next piece's lines, the documents the set holds left out.
void ExportLayoutReader::take()
{
    const LayoutPiece piece = m_scanner.take();
    // The reader takes less than a piece at a time: what it took already goes before
    // more is added, so that what waits for it stays about a piece long.
    m_out.remove(0, m_outFrom);
    m_outFrom = 0;
    for (const LayoutLine &l : piece.lines) {
        if (l.kind == LayoutLine::Invoice) {
            ++m_documents;
            m_relayed += l.received ? 1 : 0;
            const KnownOrigins::Held h = held(piece, l);
            m_recognised += h == KnownOrigins::Held::Yes ? 1 : 0;
            m_passDocument = h != KnownOrigins::Held::Yes;
            if (h == KnownOrigins::Held::IfLines)
                keepBack(piece, l);
            else if (m_passDocument)
                readInvoice(piece, l);
        } else if (l.kind == LayoutLine::OfDocument) {
            if (m_passDocument && m_keeping)
                keepBack(piece, l);
            else if (m_passDocument)
                readLine(piece, l);
        } else {
            m_out.append(piece.bytes.constData() + l.from, l.to - l.from);
        }
    }
    m_failed = piece.failed;
    m_done = piece.done;
}

// How the set holds the document whose Invoice is `l`.
KnownOrigins::Held ExportLayoutReader::held(const LayoutPiece &piece, const LayoutLine &l)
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
    if (!m_known)
        return KnownOrigins::Held::No;
    const KnownOrigins::Held h = m_known->invoiceHeld(m_site(), m_told);
    // A set whose origins of the site were recorded before all a document stores was
    // compared has it worked out for nothing: the storing works it out for the few it
    // stores.
    m_scanner.wantContent(!m_contentGiven && m_known->contentTells());
    // The digest of the lines is wanted for the documents read (their check against the set
    // and their storing take it), not for those passed over nor for those whose lines decide
    // (kept back, their digest is worked out here as their lines come): while the documents
    // met are held, the scanning leaves it to the few that are not, read beside it.
    m_scanner.wantLines(!m_contentGiven && m_scan.takesAny() && h == KnownOrigins::Held::No);
    return h;
}

// The reader's side of a document whose header the set holds with lines of their own:
// kept back while its lines are read, then passed over or handed on.
// Whatever no document the set holds could be, more lines than a document may have or
// more bytes than they come to, is handed on to be read in full.
void ExportLayoutReader::keepBack(const LayoutPiece &piece, const LayoutLine &l)
{
    if (l.kind == LayoutLine::Invoice) {
        m_keeping = true;
        m_keptLines.clear();
        m_linesRead = true;
        m_keptCount = 0;
        m_keptBytes = 0;
    }
    // Where the line is among the bytes read: a piece is shared, not copied.
    m_kept.push_back({piece.bytes, l.from, l.to, l.content, l.lines});
    m_keptBytes += l.to - l.from;
    if (l.kind == LayoutLine::Invoice ? l.whole : l.closes) {
        // The digests of its lines and of all it stores tell.
        if (m_known->copyHeld(m_linesRead ? KnownOrigins::Digest(m_keptLines.bytes())
                                          : std::nullopt,
                              l.content)) {
            m_passDocument = false;
            ++m_recognised;
            m_kept.clear();
            m_keeping = false;
        } else {
            handOnKept(false);
        }
        return;
    }
    if (l.kind != LayoutLine::Invoice && m_linesRead) {
        // Read where the piece holds them.
        const char *const line = piece.bytes.constData() + l.from;
        const auto value = [&](int i) {
            const int column = m_names.digestColumns[size_t(i)];
            const auto &[from, to] = piece.values[size_t(l.values + column)];
            return QByteArrayView(line + from, line + to);
        };
        m_linesRead = m_keptLines.add(value(0), value(1), value(2), value(3));
    }
    if (++m_keptCount > MaxDocumentLines || m_keptBytes > MaxKeptBack)
        handOnKept(true);
}
// The document kept back goes on to be read in full, its lines told to decide still
// (`linesDecide`, while they have not all been read) or not.
void ExportLayoutReader::handOnKept(bool linesDecide)
{
    bool first = true;
    for (const KeptLine &k : m_kept) {
        const char *p = k.bytes.constData() + k.from;
        const char *end = k.bytes.constData() + k.to - 2;
        if (first) {
            size_t origin = 0;
            bool received = false, whole = false;
            m_names.invoiceValues(p, end, m_readValues, origin, received, whole);
            m_document.begin(m_readValues.data(), int(m_readValues.size()), int(origin),
                             received, linesDecide);
            if (whole)
                m_recognised += m_document.end(k.content, k.lines) ? 1 : 0;
            first = false;
        } else if (QByteArrayView(p, end) == "        </Invoice>") {
            m_recognised += m_document.end(k.content, k.lines) ? 1 : 0;
        } else {
            // Checked by the scanning thread already: its values found again here.
            m_readValues.clear();
            row(p, end, "            <Item", m_names.item, "></Item>", &m_readValues);
            m_document.line(m_readValues.data());
        }
    }
    m_kept.clear();
    m_keeping = false;
}

// A document's Invoice not held, read into its values (LayoutDocument).
void ExportLayoutReader::readInvoice(const LayoutPiece &piece, const LayoutLine &l)
{
    const char *const line = piece.bytes.constData() + l.from;
    m_readValues.clear();
    for (int i = 0; i < l.count; ++i) {
        const auto &[from, to] = piece.values[size_t(l.values + i)];
        m_readValues.emplace_back(line + from, line + to);
    }
    m_document.begin(m_readValues.data(), l.count, l.origin, l.received, false);
    if (l.whole)
        m_recognised += m_document.end(l.content, l.lines) ? 1 : 0;
}
// One of its lines after the Invoice, `l` of `piece`: an Item, or its end (with the digests
// the scanning worked out).
void ExportLayoutReader::readLine(const LayoutPiece &piece, const LayoutLine &l)
{
    if (l.closes) {
        m_recognised += m_document.end(l.content, l.lines) ? 1 : 0;
        return;
    }
    // Its values where the scanning found them.
    const char *const line = piece.bytes.constData() + l.from;
    m_readValues.clear();
    for (int i = 0; i < l.count; ++i) {
        const auto &[from, to] = piece.values[size_t(l.values + i)];
        m_readValues.emplace_back(line + from, line + to);
    }
    m_document.line(m_readValues.data());
}

} // namespace detail

using namespace detail;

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
// Past the documents the set remembers, none is told by the set's origins: none of them is
// held (their ids are asked about once the reading ends), and a year's origins are not read.
ExportLayoutReader reader(limited, m_passOver > 0 ? nullptr : known,
                          [this, &scan] {
                              if (!m_scanSite)
                                  m_scanSite = scan.siteId.value_or(QString()).trimmed();
                              return *m_scanSite;
                          },
                          scan, m_readTick, copy);
std::vector<quint64> pieces;
reader.notePieces(&pieces, m_comparePieces ? &m_pieces : nullptr);
reader.contentGiven(m_comparePieces && !m_checkedDigests.empty());
// The digest of the documents a verification reads, for the set to remember them by; that of
// the file marked imported the verification's alone: a reading after it does not use it.
const bool verifying = m_layout == Layout::Unknown;
reader.digestContents(verifying ? f.size() : -1, m_passOver, m_passOver > 0);
if (!verifying)
    reader.leaveStamped();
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
    takeOutcome(outcome, scan, code, reader.recognised() + m_passedDocuments);
    outcome->documents = reader.documents() + m_passedDocuments;
    outcome->relayed = reader.relayed();
    outcome->contentsLength = reader.contentsLength();
    outcome->contentsDigest = reader.contentsDigest();
    outcome->rememberedDigest = reader.rememberedDigest();
    if (verifying)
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
