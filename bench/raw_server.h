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

// Writes out everything the server holds changed (a CHECKPOINT) on a connection of its own,
// before a timed phase: one that falls due during a phase would charge that phase alone
// with the writing of what the phases before it changed. Throws when it cannot.
inline void checkpointServer()
{
    PGconn *pg = connectRaw(QStringLiteral("postgres"));
    PGresult *r = PQexec(pg, "CHECKPOINT");
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    const std::string error = PQerrorMessage(pg);
    PQclear(r);
    PQfinish(pg);
    if (!ok)
        throw std::runtime_error(error);
}

} // namespace bench
