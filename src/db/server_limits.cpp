#include "db/server_limits.h"

#include <mutex>

namespace db {

namespace {

std::mutex &limitsMutex()
{
    static std::mutex mutex;
    return mutex;
}

ServerLimits &currentLimits()
{
    static ServerLimits limits;
    return limits;
}

} // namespace

ServerLimits serverLimits()
{
    // Read by the threads that open extra read connections as well.
    std::lock_guard<std::mutex> lock(limitsMutex());
    return currentLimits();
}

void setServerLimits(const ServerLimits &limits)
{
    std::lock_guard<std::mutex> lock(limitsMutex());
    currentLimits() = limits;
}

QString localTimeLimitSql(const char *name, int ms)
{
    return QStringLiteral("SELECT set_config('%1', '%2ms', true)")
        .arg(QLatin1String(name))
        .arg(ms);
}

} // namespace db
