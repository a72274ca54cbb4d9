#pragma once

#include "db/db_error.h"
#include "db/dialect.h"

#include <QString>

namespace db {

// What a database failure means to the person at the workstation. Every failure that the
// database or its client library reports is told by one of these, whatever its language or
// wording: the sentence of its kind comes first, the original text after it for the
// administrator.
enum class FailureKind {
    Other,             // anything else: the general sentence
    ServerGone,        // the connection was lost, or the server cannot be reached
    LoginRefused,      // the user name or the password was refused
    AccessRefused,     // the server lets neither this workstation nor this user in
    TlsRefused,        // the TLS mode or a certificate was refused, by either side
    DatabaseMissing,   // the set's database is not on the server
    StatementTimeout,  // a statement ran past the server's time limit and was cancelled
    DiskFull,          // the disk under the database is full
    Damaged,           // the set's file or the server's data of it is damaged
    FileUnusable,      // the set's file cannot be opened, read or written
    OutOfConnections,  // the server has no connection left for a workstation
    Busy,              // another workstation held the data longer than the wait
};

// The kind of a failure by its code (the server's SQLSTATE, SQLite's result code, plain or
// extended) and, where the code says nothing (a connection that could not be made, the
// client library's own errors), by the original text.
FailureKind failureKind(Backend backend, const QString &code, const QString &text);

// The house's sentence for `kind` on `backend`.
QString failureSentence(FailureKind kind, Backend backend);

// What a person is shown for a failure: its kind's sentence, then the original text (on one
// line) on a line of its own. The busy sentence says all there is and stands alone. A text
// that is already one of the house's messages is left as it is.
QString failureMessage(Backend backend, const QString &code, const QString &text);

// The exception for a failure of the database or its client library: failureMessage() with
// `sql`, and `code`, or, when the code is empty and the failure is a lost connection, the
// SQLSTATE of a lost connection (08006), so that the connection knows to open again.
DbError databaseFailure(Backend backend, const QString &text, const QString &sql = {},
                        const QString &code = {});

// The message of a write that waited for another workstation longer than the busy time-out
// (the busy sentence).
QString dataBusyMessage();
// The sentence for a server's refusal of a new connection, `serverText`, when the server has
// no connection left for it (FailureKind::OutOfConnections); else the server's text as it is.
QString connectionRefusalMessage(const QString &serverText);

// A message as a person reads it: what the house says, and apart from it the database's or
// its client library's own words, for the administrator (a 详细信息 part of the box, the
// operation log). The line right after one of the house's failure sentences (a line that
// ends with one) is those words (failureMessage() puts them there), wherever the message was
// passed on and wrapped; the busy sentence stands alone. A message without such a line is said whole.
struct SplitMessage
{
    QString said;
    QString details;
};
SplitMessage splitFailureMessage(const QString &text);

} // namespace db
