#pragma once

#include "db/connection.h"

#include <QString>

namespace postest {

// Writes a sale (djlx 4) or sales return (5) with `lines` goods lines straight into the
// tables, as a till would have saved it; amounts 10.5 per line.
void insertSale(db::Connection &conn, qint64 id, int djlx = 4, int lines = 2,
                const QString &zy = QStringLiteral("零售"));

int rowCount(db::Connection &conn, const QString &table);

} // namespace postest
