#pragma once

#include "db/dialect.h"

#include <QString>

#include <mutex>
#include <unordered_map>

namespace db {

// Statement texts built from the program's own parts (never from input) that stay the same
// save after save: each is made once per backend and key and kept for the life of the
// program, so that a save does not write its texts anew every time. Shared by every
// connection and thread.
template <typename Made>
class RememberedSql
{
public:
    template <typename Make>
    Made get(Backend backend, const QString &key, Make make)
    {
        const std::lock_guard<std::mutex> lock(m_guard);
        auto &made = m_made[backend == Backend::Postgres ? 1 : 0];
        auto it = made.find(key);
        if (it == made.end())
            it = made.emplace(key, make()).first;
        return it->second;
    }

private:
    std::mutex m_guard;
    std::unordered_map<QString, Made> m_made[2];
};

} // namespace db
