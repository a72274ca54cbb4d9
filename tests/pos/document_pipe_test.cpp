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

// The documents the storing is done with are let go on the reading's thread while it reads
// on, and every one of them is let go by the time the run returns, those the storing let go
// after the reading ended included; outside a run they are let go at once.
TEST(DocumentPipe, DocumentsDoneWithAreLetGoOnTheReadingsThreadAndNoneIsKept)
{
    constexpr int Batches = 3, PerBatch = 64;
    auto freed = std::make_shared<Freed>();
    const auto document = [&freed] {
        TransferDocument d;
        d.header << QVariant::fromValue(std::make_shared<Probe>(freed));
        return d;
    };
    std::mutex mutex;
    std::condition_variable changed;
    int letGo = 0;  // batches the storing let go
    std::thread::id reading;
    QVector<TransferDocument> held;
    const QString result = DocumentPipe::run(
        [&](const std::function<QString(TransferDocument &)> &take, const DocumentPipe::Loader &,
            const DocumentPipe::Teller &) {
            reading = std::this_thread::get_id();
            for (int b = 0; b < Batches; ++b) {
                for (int i = 0; i < PerBatch; ++i) {
                    TransferDocument d = document();
                    if (!take(d).isEmpty())
                        return QStringLiteral("stopped");
                }
                // The next document is read once the storing let these go.
                std::unique_lock<std::mutex> lock(mutex);
                if (b + 1 < Batches)
                    changed.wait(lock, [&] { return letGo > b; });
            }
            return QString();
        },
        [&](TransferDocument &&d) {
            held << std::move(d);
            if (held.size() == PerBatch) {
                DocumentPipe::letGo(std::exchange(held, {}));
                std::lock_guard<std::mutex> lock(mutex);
                ++letGo;
                changed.notify_all();
            }
            return QString();
        });
    EXPECT_EQ(result.toStdString(), "");
    ASSERT_EQ(freed->threads.size(), size_t(Batches * PerBatch));
    // The first batches were let go while the reading read on; the last one, let go after
    // the reading had ended, went with the run.
    int onReading = 0;
    for (const std::thread::id &t : freed->threads)
        onReading += t == reading ? 1 : 0;
    EXPECT_EQ(onReading, (Batches - 1) * PerBatch);

    QVector<TransferDocument> outside{document()};
    DocumentPipe::letGo(std::move(outside));
    EXPECT_EQ(freed->threads.size(), size_t(Batches * PerBatch + 1));
    EXPECT_EQ(freed->threads.back(), std::this_thread::get_id());
}

} // namespace
