#pragma once

#include "pos/exchange/chunked_origin_store.h"

#include <QString>

#include <functional>
#include <stdexcept>

namespace db {
class Connection;
}

namespace possync {

// What an operation reports while it works: a text and a position from 0 to 100.
using Progress = std::function<void(const QString &text, int position)>;

// Master data from the central set replaces the site's rows of the same key, one
// transaction on the site per call; the site's own running balances (stock, account and
// member totals) stay as they are. Site rows the central set does not know are kept.
void downloadGoods(db::Connection &site, db::Connection &central, const Progress &progress);
void downloadEmployees(db::Connection &site, db::Connection &central, const Progress &progress);
// Members, warehouses, cash accounts, login users and their rights.
void downloadMembers(db::Connection &site, db::Connection &central, const Progress &progress);

// An upload refused for what a document holds; what() is the refusal in UTF-8, as a data
// file's import words it. Nothing of the chunk at hand was stored.
class UploadRefused : public std::runtime_error
{
public:
    explicit UploadRefused(const QString &refusal)
        : std::runtime_error(refusal.toUtf8().toStdString())
    {
    }
};

// Sends the site's sales and returns that the upload queue holds unsent to the central
// set, in short transactions there of `chunkDocuments` documents each (so that the central
// set's workstations wait for one chunk at most), kept by their first origin (site
// `siteId` and their id here, or the origin a document the site received carries): an
// origin the central set holds is not stored again, a new one under the central set's own
// id and, where its number is taken there, a new number. Every document is checked first as
// a data file's are (values, dates, lines, amounts; the codes against the central set inside
// each chunk), and the first refused throws UploadRefused. A chunk's
// documents are marked sent on the site only after the central set committed it to its
// disk (a power cut there keeps it), so that
// an upload cut short is completed by uploading again. The last progress text says how
// many documents were stored ("上传完成 N 张单据") and how many the central set held
// already, then, a line each, what a person should look at and what was renumbered.
// Returns how many documents the central set holds now of those that were unsent.
int uploadSales(db::Connection &site, db::Connection &central, const QString &siteId,
                const Progress &progress,
                int chunkDocuments = pos::ChunkedOriginStore::DefaultChunkDocuments);

} // namespace possync
