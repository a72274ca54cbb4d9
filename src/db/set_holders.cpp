/*
 * Keeps one mutex-guarded list of the marks alive in the process, each a set code with the name of
 * the SetUse in force on the thread that made it. SetUse swaps a thread-local name and restores
 * the previous one, so nested uses stack; markSetHeld copies it into a Mark that stays listed
 * while its shared_ptr lives.
 */
#include "db/set_holders.h"

#include <QMutex>
#include <QMutexLocker>

#include <list>

namespace db {

namespace {

struct Holder
{
    QString code;
    QString what;
};

// The marks alive, of every thread.
struct Holders
{
    QMutex mutex;
    std::list<Holder> marks;
};

Holders &holders()
{
    static Holders h;
    return h;
}

thread_local QString t_use;

class Mark
{
public:
    Mark(const QString &code, const QString &what)
    {
        Holders &h = holders();
        const QMutexLocker lock(&h.mutex);
        // List iterators survive other marks' insertions and erasures, so each Mark can erase its
        // own entry directly.
        m_at = h.marks.insert(h.marks.end(), Holder{code, what});
    }
    ~Mark()
    {
        Holders &h = holders();
        const QMutexLocker lock(&h.mutex);
        h.marks.erase(m_at);
    }
    Mark(const Mark &) = delete;
    Mark &operator=(const Mark &) = delete;

private:
    std::list<Holder>::iterator m_at;
};

} // namespace

SetUse::SetUse(const QString &what)
    : m_previous(t_use)
{
    t_use = what;
}

SetUse::~SetUse()
{
    t_use = m_previous;
}

std::shared_ptr<void> markSetHeld(const QString &code)
{
    return std::make_shared<Mark>(code, t_use);
}

QStringList setHoldersHere(const QString &code)
{
    Holders &h = holders();
    const QMutexLocker lock(&h.mutex);
    QStringList out;
    for (const Holder &holder : h.marks) {
        // Codes match without regard to case; unnamed marks are skipped and repeated names kept
        // once.
        if (!holder.what.isEmpty() && holder.code.compare(code, Qt::CaseInsensitive) == 0
            && !out.contains(holder.what))
            out << holder.what;
    }
    return out;
}

} // namespace db
