#pragma once

#include <QStringList>

namespace db {
class Connection;
}

namespace masterdata {

// The units of measure (table `jbdwbm`): a plain list of names whose `bm` is the row's
// place in the list, 1, 2, 3 ...
class UnitsStore
{
public:
    explicit UnitsStore(db::Connection &conn);

    // The names in list order.
    QStringList names();
    // Writes the list as it stands now: the names in this order numbered from 1. Names
    // are kept as typed, empty and repeated ones too. One transaction.
    void saveAll(const QStringList &names);

private:
    db::Connection &m_conn;
};

} // namespace masterdata
