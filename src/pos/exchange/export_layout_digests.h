#pragma once

#include "pos/exchange/data_file_raw.h"
#include "pos/exchange/integrity_code.h"
#include "pos/exchange/md5_pair.h"
#include "pos/exchange/piece_lane.h"

#include <QByteArray>
#include <QIODevice>

#include <memory>
#include <vector>

namespace pos::detail {

// What is worked out of a data file's bytes beside their reading, every byte read once: the
// fingerprint of the bytes read after each piece (noted, or compared with those a reading
// before noted), the MD5 of the file without its Hase line and of the same marked imported,
// and the copy of the file marked imported; the digests and the copy each on a thread of its
// own.
class ExportLayoutDigests
{
public:
    // The file marked imported is written to `copy` (nullptr: none), unless the file is
    // marked so already, its code left blank (see copyCodeAt()).
    explicit ExportLayoutDigests(QIODevice *copy) : m_copy(copy) {}

    // The fingerprint after each piece is noted in `record` (nullptr: not noted); where
    // `expected` (nullptr: anything) noted another, piecesDiffer(). Set before the reading.
    void notePieces(std::vector<quint64> *record, const std::vector<quint64> *expected)
    {
        m_recordPieces = record;
        m_expectedPieces = expected;
    }
    // The MD5 of the file's documents (from `contentsAt`, where startAfterHead says the head
    // ends, to the line that closes Contents, the export's last two lines after it) is
    // worked out beside the others, with that of their first `remembered` bytes, in a file of
    // `fileSize` bytes. Set before the reading.
    void digestContents(qint64 fileSize, qint64 remembered)
    {
        m_fileSize = fileSize;
        m_remembered = remembered;
    }
    // The MD5 of the file marked imported is not wanted (a reading after the verification,
    // which worked it out): stampedDigest() is empty. Set before the reading.
    void leaveStamped() { m_digests.leaveSecond(); }
    // The file's first piece, its head in it.
    void addHead(const QByteArray &bytes);
    // The head laid out as `l` taken apart for the digests and the copy, the documents from
    // `contentsAt` on, and the threads of the bytes after it started; false when they could
    // not be (out of memory).
    bool startAfterHead(const QByteArray &head, const RawLayout &l, qsizetype contentsAt);
    // `bytes` from `from` on, the next piece after the head.
    void addPiece(const QByteArray &bytes, qsizetype from);
    // Whether a piece's fingerprint was not the one expected.
    bool piecesDiffer() const { return m_piecesDiffer; }
    // Waits for the threads to take every piece added.
    void finishLanes();

    // MD5 (hexadecimal) of the file without its Hase line, and of the same marked imported.
    QByteArray plainDigest();
    QByteArray stampedDigest();
    quint64 fingerprint() const { return m_fingerprint.value(); }
    // The documents' bytes (digestContents): how many, their MD5 (16 bytes) and that of the
    // first of them remembered; empty where not worked out.
    qint64 contentsLength() const { return m_contentsLength; }
    QByteArray contentsDigest();
    QByteArray rememberedDigest();
    // What the export writes after the documents: the end of Contents and of the root.
    static constexpr qsizetype TailSize = sizeof("    </Contents>\r\n</POSDATA>\r\n") - 1;
    // Where the copy's code goes (its 43 characters left blank), once every byte of the file
    // is written to it; -1 when there is no such copy (none asked for, the file marked
    // imported already, or the copy could not be written).
    qint64 copyCodeAt();

    // The 43 characters of a code, as the copy leaves them to be written.
    static constexpr int CodeSize = 43;

private:
    void notePiece();
    void startLanes();

    Fingerprint m_fingerprint;
    std::vector<quint64> *m_recordPieces = nullptr;
    const std::vector<quint64> *m_expectedPieces = nullptr;
    size_t m_piece = 0;
    bool m_piecesDiffer = false;
    Md5Pair m_digests;  // first the plain, second that of the file marked imported
    qint64 m_fileSize = -1, m_remembered = 0, m_contentsLength = -1;
    QIODevice *m_copy;
    qint64 m_copyCodeAt = -1;
    bool m_copyWritten = false;  // the copy is written, every byte so far
    std::vector<std::unique_ptr<PieceLane>> m_lanes;
};

} // namespace pos::detail
