#pragma once

#include "pos/exchange/data_file_scan.h"
#include "pos/exchange/data_file_xml.h"
#include "pos/exchange/export_layout_digests.h"
#include "pos/exchange/export_layout_documents.h"
#include "pos/exchange/export_layout_scanner.h"
#include "pos/exchange/file_origins.h"
#include "pos/exchange/line_bytes_digest.h"

#include <QIODevice>
#include <QString>
#include <QVector>

#include <functional>
#include <utility>
#include <vector>

namespace pos::detail {

// A data file read as the export lays it out, line by line, the Invoices the set holds
// passed over by their origin found with a byte scan (and, where the set holds copies of
// their header only, by the digests of their lines and of all they store); the others are read from their bytes
// and handed to the scan (LayoutDocument): what it hands on to the XML reader is the file
// without its documents. Every byte is taken into the integrity code's digest, into the
// digest of the file marked imported and, where a copy is asked for, into the file marked
// imported itself, the digests and the copy each on a thread of its own beside the reading
// (ExportLayoutDigests); the lines are checked on a thread of their own a piece ahead
// (ExportLayoutScanner). Whatever is not laid out exactly as the export writes it
// (attributes in another order, an element over more lines, anything more) ends the
// reading as failed(): such a file is read whole as any other.
class ExportLayoutReader : public QIODevice
{
public:
    // `known` tells the documents the set holds (nullptr: none) of the file's site, which
    // `site` gives once the head is read. The documents it does not hold go to `scan`;
    // `tick` is called after each piece of the file taken. The file marked imported is
    // written to `copy` (nullptr: none), unless the file is marked so already, its code left
    // blank (see copyCodeAt()).
    ExportLayoutReader(QIODevice &in, KnownOrigins *known, std::function<QString()> site,
                       FileScan &scan, std::function<void()> tick, QIODevice *copy = nullptr);
    ~ExportLayoutReader() override;

    // Ends the scanning of the bytes, wherever it is: called once the reader has read what
    // it wants, before anything else looks at the device read.
    void finish() { m_scanner.stop(); }
    bool failed() const { return m_failed; }
    // Whether the reader took every line, up to the end of the file.
    bool complete() const { return m_done; }
    int recognised() const { return m_recognised; }
    // The documents whose lines it took, and how many of them a set received before
    // passing them on (they carry the origin they were received under).
    int documents() const { return m_documents; }
    int relayed() const { return m_relayed; }
    // The MD5 of the file's documents is worked out beside the reading, with that of their
    // first `remembered` bytes (ExportLayoutDigests::digestContents), in a file of `fileSize`
    // bytes; with `passOver`, those are read for the digests alone
    // (ExportLayoutScanner::passOver). Set before the reading.
    void digestContents(qint64 fileSize, qint64 remembered, bool passOver)
    {
        m_digests.digestContents(fileSize, remembered);
        if (passOver)
            m_scanner.passOver(remembered);
    }
    qint64 contentsLength() const { return m_digests.contentsLength(); }
    QByteArray contentsDigest()
    {
        finish();
        return m_digests.contentsDigest();
    }
    QByteArray rememberedDigest()
    {
        finish();
        return m_digests.rememberedDigest();
    }
    // MD5 (hexadecimal) of the file without its Hase line, and of the same marked imported
    // (empty after leaveStamped(), which is called before the reading).
    QByteArray plainDigest();
    QByteArray stampedDigest();
    void leaveStamped() { m_digests.leaveStamped(); }
    quint64 fingerprint();
    // The fingerprint of the bytes read so far after each piece is noted in `record`
    // (nullptr: not noted); where `expected` (nullptr: anything) noted another, the reading
    // ends as failed() before any line of that piece is handed on. Set before the reading.
    void notePieces(std::vector<quint64> *record, const std::vector<quint64> *expected)
    {
        m_digests.notePieces(record, expected);
    }
    // The digest of all each document stores is had otherwise (a verification of the same
    // bytes worked it out): not worked out again. Set before the reading.
    void contentGiven(bool given)
    {
        m_contentGiven = given;
        if (given) {
            m_scanner.wantContent(false);
            m_scanner.wantLines(false);
        }
    }
    // Where the copy's code goes (its 43 characters left blank), once every byte of the file
    // is written to it; -1 when there is no such copy (none asked for, the file marked
    // imported already, or the copy could not be written).
    qint64 copyCodeAt();
    // The 43 characters of a code, as the copy leaves them to be written.
    static constexpr int CodeSize = ExportLayoutDigests::CodeSize;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // A document kept back holds at most this many bytes of lines: whatever no document the
    // set holds could be is handed on to be read in full.
    static constexpr qsizetype MaxKeptBack = 64 << 20;

    void take();
    KnownOrigins::Held held(const LayoutPiece &piece, const LayoutLine &l);
    void keepBack(const LayoutPiece &piece, const LayoutLine &l);
    void handOnKept(bool linesDecide);
    void readInvoice(const LayoutPiece &piece, const LayoutLine &l);
    void readLine(const LayoutPiece &piece, const LayoutLine &l);

    KnownOrigins *m_known;
    std::function<QString()> m_site;
    FileScan &m_scan;
    std::function<void()> m_tick;
    ExportLayoutNames m_names;
    QVector<std::pair<int, QString>> m_toldColumns;  // header columns the origins need
    ExportLayoutDigests m_digests;
    ExportLayoutScanner m_scanner;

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
        std::optional<std::array<char, 16>> content, lines;  // LayoutLine's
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
    int m_documents = 0;
    int m_relayed = 0;
    bool m_contentGiven = false;
};

} // namespace pos::detail
