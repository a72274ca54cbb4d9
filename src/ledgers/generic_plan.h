#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace ledgers {

// While it lives, a PostgreSQL server runs the connection's kept statements on their generic
// plan, without parallel workers, instead of planning them again for every set of values.
// A ledger's UNION of many branches of a few dozen lines each costs more to plan, and to
// start workers for, than to run; its generic plan (each branch from the goods' line index
// to the header by id) suits every goods and period. The settings are put back afterwards.
// Does nothing on SQLite, inside a write transaction (a refused setting would fail it) or on
// a server that does not know the settings.
class GenericPlan
{
public:
    explicit GenericPlan(db::Connection &conn);
    ~GenericPlan();
    GenericPlan(const GenericPlan &) = delete;
    GenericPlan &operator=(const GenericPlan &) = delete;

private:
    db::Connection &m_conn;
    bool m_set = false;
    QString m_planMode;
    QString m_workers;
};

} // namespace ledgers
