/*
 * Sets a data file's Completed flag and rewrites its integrity code to match. rawLayout finds, in
 * the head of a file laid out as the export writes it, the byte offsets of the Completed text and
 * of the Hase line. rawDigests then works out two MD5 digests from those offsets: one over the
 * bytes without the Hase line, and one with Completed replaced as well. stampFile tries three
 * paths in turn: a copy prepared during verification, a rewrite of the file's bytes, and a
 * two-pass XML rewrite through FileScan. Every writing path writes to a QSaveFile and finishes
 * with db::commitReplacement.
 */
#include "pos/exchange/pos_data_file.h"
#include "pos/exchange/integrity_code.h"

#include "pos/exchange/data_file_raw.h"
#include "pos/exchange/data_file_scan.h"
#include "pos/exchange/data_file_value_guard.h"
#include "db/file_replacement.h"

#include <QFile>
#include <QSaveFile>

namespace pos {

namespace detail {

std::optional<RawLayout> rawLayout(const QByteArray &head)
{
    // Info is everything before this marker, and the offsets below are all taken within it.
    const qsizetype contents = head.indexOf("\r\n    <Contents>");
    if (contents < 0)
        return std::nullopt;
    const QByteArray info = head.left(contents);
    const QByteArray completedTag = "\r\n        <Completed>";
    const QByteArray completedEnd = "</Completed>";
    const QByteArray haseTag = "\r\n        <Hase>";
    const QByteArray infoEnd = "</Hase>\r\n    </Info>";
    const qsizetype c = info.indexOf(completedTag);
    const qsizetype h = info.indexOf(haseTag);
    // Each tag must occur exactly once, and Info must end with the Hase close followed by the Info
    // close; otherwise the layout is not recognised.
    if (c < 0 || h < 0 || info.indexOf(completedTag, c + 1) >= 0
        || info.indexOf(haseTag, h + 1) >= 0 || !info.endsWith(infoEnd))
        return std::nullopt;
    RawLayout l;
    l.completedFrom = c + completedTag.size();
    l.completedTo = info.indexOf(completedEnd, l.completedFrom);
    // Completed's close tag must be followed directly by the Hase line, so the flag and the code
    // are adjacent.
    if (l.completedTo < 0 || l.completedTo + completedEnd.size() != h)
        return std::nullopt;
    // The +2 skips the "\r\n" before the tag, so the Hase line starts at its indentation.
    l.haseLineFrom = h + 2;
    const qsizetype haseText = h + haseTag.size();
    const qsizetype haseEnd = info.size() - infoEnd.size();
    if (haseEnd < haseText)
        return std::nullopt;
    // haseLineTo lands just past the Hase line's line end, at the start of the Info close.
    l.haseLineTo = haseEnd + 9;  // "</Hase>" and its line end
    l.hase = info.mid(haseText, haseEnd - haseText);
    // A '<' inside either text would mean the offsets do not bound plain text, so the layout is
    // refused.
    if (l.hase.contains('<') || info.mid(l.completedFrom, l.completedTo - l.completedFrom).contains('<'))
        return std::nullopt;
    return l;
}

std::pair<QByteArray, QByteArray> rawDigests(QIODevice &in, const RawLayout &l,
                                             const QByteArray &stamp)
{
    Md5 plain;
    Md5 stamped;
    in.seek(0);
    // Reads again from the start; haseLineTo comes from the same file's head.
    const QByteArray head = in.read(l.haseLineTo);
    // The plain digest covers only what precedes the Hase line, while the stamped digest puts
    // `stamp` in place of the Completed text. Everything after the Hase line is added to both.
    plain.addData(head.left(l.haseLineFrom));
    stamped.addData(head.left(l.completedFrom));
    stamped.addData(stamp);
    stamped.addData(head.mid(l.completedTo, l.haseLineFrom - l.completedTo));
    for (QByteArray piece = in.read(1 << 20); !piece.isEmpty(); piece = in.read(1 << 20)) {
        plain.addData(piece);
        stamped.addData(piece);
    }
    return {plain.result().toHex(), stamped.result().toHex()};
}

} // namespace detail

using namespace detail;

QString TPosDataInExport::writeStamped(QSaveFile &out) const
{
    QFile in(m_fileName);
    if (!in.open(QIODevice::ReadOnly))
        return Tampered;
    const QByteArray head = in.read(64 * 1024);
    const std::optional<RawLayout> l = rawLayout(head);
    // The file's Hase must still be the code that verification read, and verification must have
    // worked out a stamped code.
    if (!l || l->hase != m_code || m_stampedCode.isEmpty())
        return Tampered;
    if (!out.isOpen() && !out.open(QIODevice::WriteOnly))
        return QStringLiteral("无法写入文件 \"%1\": %2").arg(m_fileName, out.errorString());
    // Copied as it is but for the flag and the code, whose digest the verification took;
    // the fingerprint of what is copied tells whether it is still the file verified.
    Fingerprint copied;
    // The fingerprint covers the bytes as read, not the stamped output, so it can be compared with
    // what verification saw.
    copied.add(head);
    // Only the 64 KiB head is rebuilt; the rest of the file is copied unchanged.
    const QByteArray stamped = head.left(l->completedFrom) + "True"
                               + head.mid(l->completedTo, l->haseLineFrom - l->completedTo)
                               + "        <Hase>" + m_stampedCode + "</Hase>\r\n"
                               + head.mid(l->haseLineTo);
    bool written = out.write(stamped) == stamped.size();
    for (QByteArray piece = in.read(1 << 20); written && !piece.isEmpty(); piece = in.read(1 << 20)) {
        copied.add(piece);
        written = out.write(piece) == piece.size();
    }
    if (!written)
        return QStringLiteral("无法写入文件 \"%1\": %2").arg(m_fileName, out.errorString());
    // Tampered when the bytes copied differ from the ones fingerprinted at verification.
    return copied.value() == m_fingerprint ? QString() : Tampered;
}

QString TPosDataInExport::stampedCopy(std::unique_ptr<QSaveFile> &out)
{
    if (!m_copy) {
        out = std::make_unique<QSaveFile>(m_fileName);
        return writeStamped(*out);
    }
    // Takes ownership of the copy prepared at verification, so it is handed out at most once.
    out = std::move(m_copy);
    // The copy holds the bytes verified: the file must still be them.
    return unchangedSinceVerified() ? QString() : Tampered;
}

bool TPosDataInExport::unchangedSinceVerified() const
{
    QFile in(m_fileName);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    Fingerprint now;
    QByteArray piece(1 << 20, Qt::Uninitialized);
    // One 1 MiB buffer is reused for every read; only its first n bytes are fingerprinted.
    for (qint64 n; (n = in.read(piece.data(), piece.size())) > 0;)
        now.add(QByteArrayView(piece.constData(), n));
    return now.value() == m_fingerprint;
}

// Returns nullopt when this path does not apply, letting the XML path decide. Otherwise it returns
// a string: empty on success, or the error.
std::optional<QString> TPosDataInExport::stampBytes(bool completed)
{
    QFile in(m_fileName);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<RawLayout> layout = rawLayout(in.read(64 * 1024));
    if (!layout)
        return std::nullopt;
    const QByteArray flag = completed ? "True" : "False";
    const auto [plain, stamped] = rawDigests(in, *layout, flag);
    // The file's own code must equal the scrambled plain digest; if not, the byte rewrite is not
    // used.
    if (ScrambleAndEncode(plain, m_key) != layout->hase)
        return std::nullopt;
    QSaveFile out(m_fileName);
    if (!out.open(QIODevice::WriteOnly))
        return QStringLiteral("无法写入文件 \"%1\": %2").arg(m_fileName, out.errorString());
    in.seek(0);
    const QByteArray head = in.read(layout->haseLineTo);
    QByteArray bytes = head.left(layout->completedFrom) + flag
                       + head.mid(layout->completedTo, layout->haseLineFrom - layout->completedTo)
                       + "        <Hase>" + ScrambleAndEncode(stamped, m_key) + "</Hase>\r\n";
    bool written = true;
    // Writes the rebuilt head first, then the rest of the file in 1 MiB pieces until a read
    // returns empty.
    for (; !bytes.isEmpty() && written; bytes = in.read(1 << 20))
        written = out.write(bytes) == bytes.size();
    if (!written || !db::commitReplacement(out))
        return QStringLiteral("无法写入文件 \"%1\": %2").arg(m_fileName, out.errorString());
    return QString();
}

QString TPosDataInExport::stampFile(bool completed)
{
    // Read in the export's layout: copied once, under the code the verification worked out.
    if (completed && m_layout == Layout::Export && !m_stampedCode.isEmpty()) {
        std::unique_ptr<QSaveFile> out;
        const QString problem = stampedCopy(out);
        // Tampered is reported to the user as a file modified during the import.
        if (problem == Tampered)
            return QStringLiteral("文件在导入期间被修改");
        if (!problem.isEmpty())
            return problem;
        return db::commitReplacement(*out)
                   ? QString()
                   : QStringLiteral("无法写入文件 \"%1\": %2").arg(m_fileName, out->errorString());
    }
    // On its bytes when it is laid out as the export writes it: two quick readings.
    if (const std::optional<QString> done = stampBytes(completed))
        return *done;
    // The code of the stamped document first, then the document with it: two readings.
    QByteArray code;
    // Pass 0 feeds the written document only into the MD5, while pass 1 writes it to disk with the
    // code from pass 0. The QSaveFile is opened only in pass 1.
    for (int pass = 0; pass < 2; ++pass) {
        QFile in(m_fileName);
        if (!in.open(QIODevice::ReadOnly))
            return QStringLiteral("无法读取文件 \"%1\": %2").arg(m_fileName, in.errorString());
        Md5 md5;
        QSaveFile out(m_fileName);
        bool written = true;
        if (pass == 1 && !out.open(QIODevice::WriteOnly))
            return QStringLiteral("无法写入文件 \"%1\": %2").arg(m_fileName, out.errorString());
        XmlDocumentWriter writer([&](const QByteArray &bytes) {
            if (pass == 0)
                md5.addData(bytes);
            else
                written = written && out.write(bytes) == bytes.size();
        });
        FileScan scan(&writer, false);
        // FileScan leaves out the file's Hase, so the digest of pass 0 excludes the code it
        // replaces.
        scan.stampCompleted(completed);
        if (pass == 1)
            scan.writeCode(code);
        // Reading beyond the size the file had when it was opened counts as a read failure.
        LimitedDevice limited(&in, in.size());
        if (readXmlStream(limited, scan) != XmlReadStatus::Ok || limited.exceeded())
            return QStringLiteral("无法读取文件 \"%1\"").arg(m_fileName);
        writer.finish();
        if (pass == 0) {
            // The code is worked out from the hex digest and used by pass 1.
            code = ScrambleAndEncode(md5.result().toHex(), m_key);
        } else if (!written || !db::commitReplacement(out)) {
            return QStringLiteral("无法写入文件 \"%1\": %2").arg(m_fileName, out.errorString());
        }
    }
    return {};
}

} // namespace pos
