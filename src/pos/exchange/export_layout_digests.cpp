#include "pos/exchange/export_layout_digests.h"

#include <exception>

namespace pos::detail {

void ExportLayoutDigests::addHead(const QByteArray &bytes)
{
    m_fingerprint.add(bytes);
    notePiece();
}

bool ExportLayoutDigests::startAfterHead(const QByteArray &head, const RawLayout &l,
                                         qsizetype contentsAt)
{
    const QByteArrayView bytes(head);
    // The pair takes the bytes from the end of the Hase line on: counted from there.
    if (m_fileSize >= 0 && m_fileSize - TailSize >= contentsAt) {
        m_contentsLength = m_fileSize - TailSize - contentsAt;
        const qint64 from = contentsAt - l.haseLineTo;
        m_digests.alsoDigest(from, from + m_contentsLength, from + m_remembered);
    }
    m_digests.addFirst(bytes.first(l.haseLineFrom));
    // Marked imported: "True" in Completed, and a code of its own.
    const QByteArray stampedHead =
        bytes.first(l.completedFrom).toByteArray() + "True"
        + bytes.sliced(l.completedTo, l.haseLineFrom - l.completedTo).toByteArray();
    m_digests.addSecond(stampedHead);
    m_digests.addBoth(bytes.sliced(l.haseLineTo));
    if (m_copy && bytes.sliced(l.completedFrom, l.completedTo - l.completedFrom) != "True") {
        const QByteArray haseOpen = "        <Hase>";
        m_copyCodeAt = stampedHead.size() + haseOpen.size();
        const QByteArray copied = stampedHead + haseOpen + QByteArray(CodeSize, ' ')
                                  + "</Hase>\r\n" + bytes.sliced(l.haseLineTo).toByteArray();
        m_copyWritten = m_copy->write(copied) == copied.size();
    }
    try {
        startLanes();
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

void ExportLayoutDigests::addPiece(const QByteArray &bytes, qsizetype from)
{
    // The fingerprint is taken here, where a piece not as verified stops the lines before
    // they are handed on; the digests and the copy beside the reading.
    m_fingerprint.add(QByteArrayView(bytes).sliced(from));
    notePiece();
    for (const std::unique_ptr<PieceLane> &lane : m_lanes)
        lane->add(bytes, from);
}

void ExportLayoutDigests::notePiece()
{
    const quint64 v = m_fingerprint.value();
    if (m_recordPieces)
        m_recordPieces->push_back(v);
    if (m_expectedPieces
        && (m_piece >= m_expectedPieces->size() || m_expectedPieces->at(m_piece) != v))
        m_piecesDiffer = true;
    ++m_piece;
}

// The digests of the bytes after the head on a thread of their own, and the copy on another.
void ExportLayoutDigests::startLanes()
{
    m_lanes.push_back(std::make_unique<PieceLane>([this](QByteArrayView bytes) {
        m_digests.addBoth(bytes);
        return true;
    }));
    if (m_copyWritten) {
        m_lanes.push_back(std::make_unique<PieceLane>([this](QByteArrayView bytes) {
            return m_copy->write(bytes.data(), bytes.size()) == bytes.size();
        }));
    }
}

void ExportLayoutDigests::finishLanes()
{
    // Only the copy's lane can fail.
    for (const std::unique_ptr<PieceLane> &lane : m_lanes) {
        if (!lane->finish())
            m_copyWritten = false;
    }
}

QByteArray ExportLayoutDigests::plainDigest()
{
    finishLanes();
    return m_digests.first().toHex();
}

QByteArray ExportLayoutDigests::stampedDigest()
{
    finishLanes();
    return m_digests.second().toHex();
}

QByteArray ExportLayoutDigests::contentsDigest()
{
    finishLanes();
    return m_digests.third();
}

QByteArray ExportLayoutDigests::rememberedDigest()
{
    finishLanes();
    return m_digests.thirdPart();
}

qint64 ExportLayoutDigests::copyCodeAt()
{
    finishLanes();
    return m_copyWritten ? m_copyCodeAt : -1;
}

} // namespace pos::detail
