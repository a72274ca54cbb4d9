/*
 * Reads and writes the zdwj row that records a site's last fully imported file. An import first
 * calls readImportedContentsForImport, which makes sure a row exists. Later it calls
 * rememberImportedContents, whose UPDATE lands only if that row still holds what was read. A row
 * of zeros with an empty digest reads back as nothing remembered.
 */
#include "pos/exchange/imported_contents.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "documents/digest_bytes.h"

namespace pos {

std::optional<ImportedContents> readImportedContents(db::Connection &conn, const QString &site)
{
    const QVariantList row =
        conn.firstRow(QStringLiteral("SELECT cd, nrzy, djs FROM zdwj WHERE zdbh = ?"), {site});
    if (row.size() < 3)
        return std::nullopt;
    ImportedContents c;
    c.length = row.at(0).toLongLong();
    c.documents = row.at(2).toInt();
    // The row of nothing has cd 0, djs 0 and an empty nrzy, so it fails here and reads as no
    // remembered file, as does any row whose digest is not hex.
    if (c.length <= 0 || c.documents <= 0
        || !documents::detail::bytesOfHex(QStringView(row.at(1).toString()), c.digest))
        return std::nullopt;
    return c;
}

std::optional<ImportedContents> readImportedContentsForImport(db::Connection &conn,
                                                              const QString &site)
{
    try {
        db::runInWriteTransaction(conn, [&] {
            // ON CONFLICT keeps an existing row, and with it a file already remembered.
            conn.execute(QStringLiteral("INSERT INTO zdwj (zdbh, cd, nrzy, djs) VALUES (?, 0, '', 0) "
                                        "ON CONFLICT (zdbh) DO NOTHING"),
                         {site});
            return true;
        });
    } catch (const db::DbError &) {
        // Nothing can be remembered this time: the file is read whole, as without it.
        return std::nullopt;
    }
    return readImportedContents(conn, site);
}

bool rememberImportedContents(db::Connection &conn, const QString &site,
                              const std::optional<ImportedContents> &before,
                              const ImportedContents &now)
{
    const QString digest = documents::detail::hexOf(now.digest);
    // Over what the reading saw: the file it remembered, or the row of nothing.
    QString where = QStringLiteral("zdbh = ? AND cd = 0");
    QVariantList params{now.length, digest, now.documents, site};
    // The placeholders take the SET values first, then zdbh, then the before values, in the same
    // order params is built.
    if (before) {
        where = QStringLiteral("zdbh = ? AND cd = ? AND nrzy = ? AND djs = ?");
        params << before->length << documents::detail::hexOf(before->digest) << before->documents;
    }
    bool written = false;
    db::runInWriteTransaction(conn, [&] {
        // Zero rows changed means the row was dropped or altered since it was read, and nothing is
        // remembered.
        written = conn.execute(QStringLiteral("UPDATE zdwj SET cd = ?, nrzy = ?, djs = ? WHERE ")
                                   + where,
                               params)
                  == 1;
        return true;
    });
    return written;
}

} // namespace pos
