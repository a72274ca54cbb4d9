#include "pos/exchange/document_pipe.h"

#include <QScopeGuard>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace pos {

namespace {

// Documents handed over together, and at most this many waiting: the reading runs ahead of
// the storing by about two of the store's chunks, in little memory.
constexpr size_t BatchDocuments = 64;
constexpr size_t MaxWaitingDocuments = 512;

// What the reading answers its taker once the storing has ended: the reading stops there.
const QString StoppedReading = QStringLiteral("stopped");

// One hand-over: documents, or a read for the reading to run on the storing thread.
struct Item
{
    std::vector<TransferDocument> documents;
    std::function<void()> task;
};

class Pipe
{
public:
    // The reading's side.
    QString take(TransferDocument &d)
    {
        letGoHere();
        if (m_stop.load(std::memory_order_relaxed))
            return StoppedReading;
        m_batch.push_back(std::move(d));
        if (m_batch.size() >= BatchDocuments)
            flush();
        return m_stop.load(std::memory_order_relaxed) ? StoppedReading : QString();
    }
    void load(const std::function<void()> &read)
    {
        // After the documents taken before it, as it would have run between them.
        flush();
        std::promise<void> done;
        std::future<void> ran = done.get_future();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_items.push_back({{}, [&read, &done] {
                                   try {
                                       read();
                                       done.set_value();
                                   } catch (...) {
                                       done.set_exception(std::current_exception());
                                   }
                               }});
        }
        m_itemsChanged.notify_one();
        ran.get();
    }
    void tell(std::function<void()> told)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_items.push_back({{}, std::move(told)});
        }
        m_itemsChanged.notify_one();
    }
    void flush()
    {
        if (m_batch.empty())
            return;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_spaceChanged.wait(lock, [this] {
            return m_stop.load(std::memory_order_relaxed)
                   || m_waiting.load(std::memory_order_relaxed) < MaxWaitingDocuments;
        });
        if (m_stop.load(std::memory_order_relaxed)) {
            m_batch.clear();
            return;
        }
        m_waiting.fetch_add(m_batch.size(), std::memory_order_relaxed);
        m_items.push_back({std::move(m_batch), {}});
        m_batch = {};
        // Room for the next batch taken once, not grown again and again.
        m_batch.reserve(BatchDocuments);
        lock.unlock();
        m_itemsChanged.notify_one();
    }
    void readingEnded(QString result, std::exception_ptr error)
    {
        flush();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_result = std::move(result);
            m_error = error;
            m_ended = true;
        }
        m_itemsChanged.notify_one();
    }

    // The storing side: the next hand-over, or false once the reading ended and all is handed.
    bool next(Item &item)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_itemsChanged.wait(lock, [this] { return !m_items.empty() || m_ended; });
        if (m_items.empty())
            return false;
        item = std::move(m_items.front());
        m_items.pop_front();
        m_waiting.fetch_sub(item.documents.size(), std::memory_order_relaxed);
        lock.unlock();
        m_spaceChanged.notify_one();
        return true;
    }
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop.store(true);
        }
        m_spaceChanged.notify_all();
    }
    QString result() const { return m_result; }
    std::exception_ptr error() const { return m_error; }

    // The storing side's documents done with, for the reading to let go: the memory the
    // reading took for them goes back where the reading takes its next from. Let go on the
    // storing's thread, each of their pieces would wait for the reading's allocations, and
    // the reading for them. Once the reading ended, let go here.
    void letGo(QVector<TransferDocument> &&documents)
    {
        QVector<TransferDocument> here = std::move(documents);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_ended)
                return;
        }
        std::lock_guard<std::mutex> lock(m_doneMutex);
        m_done.push_back(std::move(here));
        m_hasDone.store(true, std::memory_order_release);
    }
    // Asked by the reading for each document: read without the lock the storing takes for
    // each hand-over, as a hint that may be a hand-over late.
    bool storingBehind() const
    {
        return m_waiting.load(std::memory_order_relaxed) >= MaxWaitingDocuments / 2;
    }
    // The reading's side: lets them go, on its own thread.
    void letGoHere()
    {
        if (!m_hasDone.load(std::memory_order_acquire))
            return;
        std::vector<QVector<TransferDocument>> done;
        {
            std::lock_guard<std::mutex> lock(m_doneMutex);
            done.swap(m_done);
            m_hasDone.store(false, std::memory_order_relaxed);
        }
    }

private:
    std::vector<TransferDocument> m_batch;  // the reading's, not handed over yet
    std::mutex m_mutex;
    std::condition_variable m_itemsChanged, m_spaceChanged;
    std::deque<Item> m_items;
    // Documents in m_items: changed under m_mutex.
    std::atomic<size_t> m_waiting{0};
    std::atomic<bool> m_stop{false};
    bool m_ended = false;
    QString m_result;
    std::exception_ptr m_error;
    // Let go by the reading, or, once it ended, with the pipe.
    std::mutex m_doneMutex;
    std::vector<QVector<TransferDocument>> m_done;
    std::atomic<bool> m_hasDone{false};
};

// The pipe this thread stores for, or reads for, while it does.
thread_local Pipe *storingFor = nullptr;
thread_local Pipe *readingFor = nullptr;

} // namespace

bool DocumentPipe::storingBehind()
{
    return readingFor && readingFor->storingBehind();
}

void DocumentPipe::letGo(QVector<TransferDocument> &&documents)
{
    if (storingFor)
        storingFor->letGo(std::move(documents));
    else
        QVector<TransferDocument>().swap(documents);
}

QString DocumentPipe::run(const Reading &reading, const Store &store)
{
    Pipe pipe;
    std::thread reader;
    try {
        reader = std::thread([&pipe, &reading] {
            readingFor = &pipe;
            QString result;
            std::exception_ptr error;
            try {
                result = reading([&pipe](TransferDocument &d) { return pipe.take(d); },
                                 [&pipe](const std::function<void()> &read) { pipe.load(read); },
                                 [&pipe](std::function<void()> told) { pipe.tell(std::move(told)); });
            } catch (...) {
                error = std::current_exception();
            }
            try {
                pipe.readingEnded(std::move(result), error);
            } catch (...) {
                pipe.readingEnded({}, std::current_exception());
            }
        });
    } catch (const std::system_error &) {
        // No thread to be had: read here, each document stored as it is taken.
        const auto here = [](const std::function<void()> &f) { f(); };
        return reading([&store](TransferDocument &d) { return store(std::move(d)); }, here,
                       [](std::function<void()> told) { told(); });
    }
    QString refused;
    std::exception_ptr failed;
    Pipe *const storingBefore = std::exchange(storingFor, &pipe);
    const auto storingEnded = qScopeGuard([storingBefore] { storingFor = storingBefore; });
    Item item;
    // Every hand-over is taken until the reading ends, the reads it asks for run even after
    // the storing ended, so that it never waits for good.
    while (pipe.next(item)) {
        if (item.task) {
            item.task();
            continue;
        }
        if (!refused.isEmpty() || failed)
            continue;
        try {
            for (TransferDocument &d : item.documents) {
                refused = store(std::move(d));
                if (!refused.isEmpty()) {
                    pipe.stop();
                    break;
                }
            }
        } catch (...) {
            failed = std::current_exception();
            pipe.stop();
        }
    }
    reader.join();
    if (failed)
        std::rethrow_exception(failed);
    if (!refused.isEmpty())
        return refused;
    if (pipe.error())
        std::rethrow_exception(pipe.error());
    return pipe.result();
}

} // namespace pos
