/*
 * Ends the connection's read snapshot on destruction only when its own construction opened one.
 */
#include "ledgers/read_snapshot.h"

#include "db/connection.h"

namespace ledgers {

ReadSnapshot::ReadSnapshot(db::Connection &conn)
    : m_conn(conn)
    , m_open(conn.beginReadSnapshot())
{
}

ReadSnapshot::~ReadSnapshot()
{
    if (m_open)
        m_conn.endReadSnapshot();
}

} // namespace ledgers
