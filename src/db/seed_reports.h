#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace db::seed {

// The name of the template a new account set prints each document with.
inline const QString DefaultReportName = QStringLiteral("系统提供模板");

// The print keys of the posted document types and of both order types.
QStringList documentReportKeys();

// The template key `form` prints with out of the box, in the report format of the print
// dialog: the company name and the document's title, its header data under the captions
// its window shows, its lines with their totals, and page numbers. Empty for another key.
QByteArray defaultDocumentReport(const QString &form);

// Adds `report` as the system's template of `form` when the key has no row in `report`;
// false (and nothing written) when it has one.
bool insertReportIfMissing(Connection &conn, const QString &form, const QByteArray &report);

// Adds the default template of every document print key that has no row in `report` yet;
// keys with templates of their own are left as they are. Returns the rows added.
int insertDefaultReports(Connection &conn);

// The print keys of the ledger, query and statistics windows.
QStringList listReportKeys();

// The template a ledger or statistics key prints with out of the box: the company name,
// the report's title, its sub-titles and period as the window hands them over (each
// printing nothing when empty), the columns as the window's grid shows them with the
// sums of its footer, and page numbers. Empty for another key.
QByteArray defaultListReport(const QString &form);

// Adds the default template of every ledger and statistics key that has no row in
// `report` yet. Returns the rows added.
int insertDefaultListReports(Connection &conn);

} // namespace db::seed
