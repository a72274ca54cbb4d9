#pragma once

#include "db/server_limits.h"

#include <functional>

namespace testsupport {

// Server limits short enough for a test to wait for, for the connections opened while this
// lives; the program's own put back afterwards.
class LimitsChange
{
public:
    explicit LimitsChange(const std::function<void(db::ServerLimits &)> &change)
        : m_before(db::serverLimits())
    {
        db::ServerLimits limits = m_before;
        change(limits);
        db::setServerLimits(limits);
    }
    ~LimitsChange() { db::setServerLimits(m_before); }
    LimitsChange(const LimitsChange &) = delete;
    LimitsChange &operator=(const LimitsChange &) = delete;

private:
    db::ServerLimits m_before;
};

} // namespace testsupport
