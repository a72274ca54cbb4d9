#include "pos/exchange/document_pipe.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

using pos::DocumentPipe;
using pos::TransferDocument;

// Tells on which thread the last document that held it let it go.
struct Freed
{
    std::mutex mutex;
    std::vector<std::thread::id> threads;
};

struct Probe
{
    explicit Probe(std::shared_ptr<Freed> f) : freed(std::move(f)) {}
    Probe(const Probe &) = delete;
    std::shared_ptr<Freed> freed;
    ~Probe()
    {
        std::lock_guard<std::mutex> lock(freed->mutex);
        freed->threads.push_back(std::this_thread::get_id());
    }
};

// The documents the storing is done with are let go on the reading's thread as it reads on;
// every document let go is let go by the time the run returns, and outside a run at once.
TEST(DocumentPipe, DocumentsDoneWithAreLetGoOnTheReadingsThreadAndNoneIsKept)
{
    // As many as wait at most, then one more.
    constexpr int Ahead = 512, PerBatch = 64;
    auto freed = std::make_shared<Freed>();
    const auto document = [&freed] {
        TransferDocument d;
        d.header << QVariant::fromValue(std::make_shared<Probe>(freed));
        return d;
    };
    std::mutex mutex;
    std::condition_variable changed;
    bool allWaiting = false, firstLetGo = false;
    std::thread::id reading;
    QVector<TransferDocument> held;
    int stored = 0;
    const QString result = DocumentPipe::run(
        [&](const std::function<QString(TransferDocument &)> &take, const DocumentPipe::Loader &,
            const DocumentPipe::Teller &) {
            reading = std::this_thread::get_id();
            for (int i = 0; i < Ahead; ++i) {
                TransferDocument d = document();
                if (!take(d).isEmpty())
                    return QStringLiteral("stopped");
            }
            std::unique_lock<std::mutex> lock(mutex);
            allWaiting = true;
            changed.notify_all();
            changed.wait(lock, [&] { return firstLetGo; });
            lock.unlock();
            TransferDocument last = document();
            return take(last);
        },
        [&](TransferDocument &&d) {
            if (stored++ == 0) {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return allWaiting; });
            }
            held << std::move(d);
            if (held.size() == PerBatch) {
                DocumentPipe::letGo(std::exchange(held, {}));
                std::lock_guard<std::mutex> lock(mutex);
                firstLetGo = true;
                changed.notify_all();
            }
            return QString();
        });
    EXPECT_EQ(result.toStdString(), "");
    EXPECT_EQ(stored, Ahead + 1);
    // The one left over, let go outside a run.
    ASSERT_EQ(held.size(), 1);
    DocumentPipe::letGo(std::move(held));
    ASSERT_EQ(freed->threads.size(), size_t(Ahead + 1));
    EXPECT_EQ(freed->threads.back(), std::this_thread::get_id());
    // The first batch, let go while the reading read on, went on the reading's thread (with
    // those let go before its last document was read); any after it with the run.
    int onReading = 0;
    for (const std::thread::id &t : freed->threads)
        onReading += t == reading ? 1 : 0;
    EXPECT_GE(onReading, PerBatch);
}

} // namespace
