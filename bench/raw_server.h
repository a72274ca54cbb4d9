#pragma once

// A connection of libpq's own to a database of the benches' server, for the raw counterparts.
#include "generated_sets.h"

#include <libpq-fe.h>

#include <stdexcept>
#include <string>

namespace bench {

// Connects to `database` on benchServer(); throws when it cannot.
inline PGconn *connectRaw(const QString &database)
{
    const db::ServerParams server = benchServer();
    const std::string info = "host=" + server.host.toStdString() + " port="
        + std::to_string(server.port) + " user=" + server.user.toStdString() + " dbname="
        + database.toStdString()
        + (server.password.isEmpty() ? std::string() : " password=" + server.password.toStdString());
    PGconn *pg = PQconnectdb(info.c_str());
    if (PQstatus(pg) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(pg));
    return pg;
}

} // namespace bench
