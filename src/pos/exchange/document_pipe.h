#pragma once

#include "pos/exchange/transfer_documents.h"

#include <QString>

#include <functional>

namespace pos {

// A file's documents read on a thread of their own while the calling thread stores them: a
// large import spends about as long reading as storing, and the two then overlap. The
// reading never touches the database; what it would read there (KnownOrigins) is read for
// it by the calling thread, in turn with the documents handed over before (a Loader).
class DocumentPipe
{
public:
    // Runs `load` on the calling thread, in its turn, and returns once it ran; what it
    // threw is thrown here.
    using Loader = std::function<void(const std::function<void()> &load)>;
    // Runs what it is given on the calling thread, in its turn, without waiting for it.
    using Teller = std::function<void(std::function<void()> told)>;
    // The reading: hands each document to `take` (which refuses it with a text, ending the
    // reading) and returns why the file is refused, or empty. It uses `loader` for whatever it
    // reads from the database, `teller` for what it tells (its progress).
    using Reading =
        std::function<QString(const std::function<QString(TransferDocument &)> &take,
                              const Loader &loader, const Teller &teller)>;
    // Stores one document on the calling thread: why it was refused (which ends the reading),
    // or empty.
    using Store = std::function<QString(TransferDocument &&)>;

    // Runs `reading` on a new thread and `store` on each document it takes, on this thread,
    // in the order taken. The first refusal of `store`, else what the reading returned. What
    // either throws is thrown here, once the reading has ended; the documents taken before
    // stay stored, as they would be one after another. Without a thread to be had, all of it
    // runs here, one document after another.
    static QString run(const Reading &reading, const Store &store);

    // Documents done with: on the thread that stores for a run, handed to its reading's
    // thread to be let go there (a document's many values take a while to free, and were
    // taken there); anywhere else, or once the reading ended, let go at once.
    static void letGo(QVector<TransferDocument> &&documents);

    // On the thread that reads for a run: whether documents read ahead wait for the storing,
    // so that work either side could do is better done by the reading. False anywhere else.
    static bool storingBehind();
};

} // namespace pos
