#pragma once

#include <QString>

#include <array>
#include <optional>

namespace db {
class Connection;
}

namespace pos {

// What a site's data file held when the set last imported it in full (zdwj): the bytes of
// its documents, from the first one's Invoice line to the end of the last one's closing
// line, each document of them held by the set under the site's origins. A till that
// exports everything each time begins the next day's file with the same bytes: those
// documents are then passed over unread. The schema's triggers drop it once an origin of the
// site, or a document that has one, changes or goes.
struct ImportedContents
{
    qint64 length = 0;              // bytes
    std::array<char, 16> digest{};  // their MD5
    int documents = 0;              // documents among them

    bool operator==(const ImportedContents &o) const
    {
        return length == o.length && digest == o.digest && documents == o.documents;
    }
};

// What the set remembers of site `site`'s last file; nothing when it remembers none.
std::optional<ImportedContents> readImportedContents(db::Connection &conn, const QString &site);

// The same, read by an import before it reads any origin of the site. Where the set remembers
// nothing, a row that says so is put in first: a change of an origin or a received document
// from then on takes that row away as it takes a remembered file away, and the import's
// rememberImportedContents then finds nothing to write over. Without that row, a sale deleted
// while the import ran would be remembered as held, and not come back with the next file.
std::optional<ImportedContents> readImportedContentsForImport(db::Connection &conn,
                                                              const QString &site);

// Remembers `now` for site `site` in a write transaction of its own, provided the set still
// remembers what `before` says it did when the file was read (nothing: the row of nothing
// readImportedContentsForImport put in): a change the triggers dropped it for since then
// leaves nothing remembered. Whether it was written.
bool rememberImportedContents(db::Connection &conn, const QString &site,
                              const std::optional<ImportedContents> &before,
                              const ImportedContents &now);

} // namespace pos
