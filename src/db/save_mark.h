#pragma once

#include <QString>

#include <chrono>

namespace db {

// The mark a server write transaction commits with (table jxc_save_mark): a token the
// workstation made, so that a COMMIT whose answer was lost is settled by looking the token
// up once the server answers again. A server's own transaction ids prove nothing then: a
// server that crashed hands the lost transaction's id to the next one after its recovery.
// `note` is what the caller said it saved (a document's id and number); `session` and
// `sessionTag` name the server session that sent it, so that a session the server still
// runs for a cut connection is ended before the mark is looked up.
struct SaveMark
{
    QString token;
    QString note;
    int session = 0;
    QString sessionTag;
    // When the workstation began the transaction: a mark older than the server keeps marks
    // may be gone for that alone, and then proves nothing.
    std::chrono::steady_clock::time_point made = std::chrono::steady_clock::now();

    bool isValid() const { return !token.isEmpty(); }
};

} // namespace db
