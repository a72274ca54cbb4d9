#include "ledgers/generic_plan.h"

#include "db/connection.h"

namespace ledgers {

GenericPlan::GenericPlan(db::Connection &conn) : m_conn(conn)
{
    if (conn.backend() != db::Backend::Postgres || conn.inTransaction())
        return;
    try {
        // One round trip: the settings as they were, then the ones the read wants. A server
        // without plan_cache_mode (before version 12) answers NULL for it and is left to its
        // own choice: an error here would abort the read snapshot the computation is in.
        const QVariantList was = conn.firstRow(QStringLiteral(
            "SELECT current_setting('plan_cache_mode', true), "
            "current_setting('max_parallel_workers_per_gather'), "
            "CASE WHEN current_setting('plan_cache_mode', true) IS NOT NULL "
            "THEN set_config('plan_cache_mode', 'force_generic_plan', false) END, "
            "set_config('max_parallel_workers_per_gather', '0', false)"));
        if (was.size() < 2)
            return;
        m_planMode = was.at(0).toString();
        m_workers = was.at(1).toString();
        m_set = true;
    } catch (const db::DbError &) {
        // An older server: its own choice of plans stands.
    }
}

GenericPlan::~GenericPlan()
{
    if (!m_set)
        return;
    try {
        if (m_planMode.isEmpty())
            m_conn.firstRow(
                QStringLiteral("SELECT set_config('max_parallel_workers_per_gather', ?, false)"),
                {m_workers});
        else
            m_conn.firstRow(QStringLiteral("SELECT set_config('plan_cache_mode', ?, false), "
                                           "set_config('max_parallel_workers_per_gather', ?, "
                                           "false)"),
                            {m_planMode, m_workers});
    } catch (const db::DbError &) {
    }
}

} // namespace ledgers
