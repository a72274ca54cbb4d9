#pragma once

#include <QString>

class QLabel;

namespace ui {

// How long a round trip waits unseen before the program says what it waits for.
constexpr int AnswerWaitShownAfterMs = 1500;

// What the wait window says while `operation` ("保存单据") waits for the server.
QString answerWaitText(const QString &operation);

// Shows answerWaitText in a small window of its own once a bounded round trip
// (db::BoundedAnswers) has waited AnswerWaitShownAfterMs for its answer, painted while it
// waits, until the wait ends, from the program's start to its end; uninstall() takes it away.
void installAnswerWaitNotice();
void uninstallAnswerWaitNotice();

// Tells `text` in a box of its own (core::ShowInfo) once no save of this thread waits for
// the server's answer: opened inside that wait, a box would hold the save, its transaction
// open on the server, for as long as the clerk leaves it there. Called from a queued call.
void tellOutsideAnswerWaits(const QString &text);

// The wait window on the screen now; none while no wait is shown.
QLabel *answerWaitWindow();

// The notice itself, as the database layer calls it (see db::AnswerWaitNotice).
void answerWaitNotice(const QString &operation, int waitedMs);

} // namespace ui
