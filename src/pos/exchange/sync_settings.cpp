/*
 * Reads the exchange's settings through a caller-supplied lookup, and builds the newline-separated
 * key=value text that configures the sync library for two account sets. Each set's keys carry a
 * prefix, "site." or "central.", followed by the driver and database, and for a server the host,
 * port, user, password and any TLS options copied from the program's own connection. The site
 * number is appended only when one is given.
 */
#include "pos/exchange/sync_settings.h"

#include "db/connection.h"

#include <QStringList>

namespace pos {

SyncSettings readSyncSettings(const SettingLookup &value)
{
    SyncSettings s;
    s.centralSet = value(QStringLiteral("Sync"), QStringLiteral("CentralSet"), QString()).trimmed();
    bool ok = false;
    const uint key = value(QStringLiteral("Sync"), QStringLiteral("IntegrityKey"),
                           QString::number(DefaultIntegrityKey))
                         .trimmed()
                         .toUInt(&ok);
    // A key that is not a number or does not fit 16 bits keeps the default: "70000" parses but
    // exceeds 0xFFFF, so integrityKey stays DefaultIntegrityKey.
    if (ok && key <= 0xFFFF)
        s.integrityKey = quint16(key);
    return s;
}

namespace {

QStringList setLines(const QString &which, const db::Connection &conn)
{
    // Every key gets the set's prefix, e.g. "site.driver=sqlite" or "central.port=5432".
    const QString p = which + QLatin1Char('.');
    // SQLite needs only the driver and the database file name.
    if (conn.backend() == db::Backend::Sqlite) {
        return {p + QStringLiteral("driver=sqlite"), p + QStringLiteral("database=") + conn.databaseName()};
    }
    const QSqlDatabase d = conn.database();
    // A port of 0 or less falls back to 5432, PostgreSQL's default.
    QStringList lines{p + QStringLiteral("driver=postgres"),
                      p + QStringLiteral("database=") + conn.databaseName(),
                      p + QStringLiteral("host=") + d.hostName(),
                      p + QStringLiteral("port=%1").arg(d.port() > 0 ? d.port() : 5432),
                      p + QStringLiteral("user=") + d.userName(),
                      p + QStringLiteral("password=") + d.password()};
    // The library connects as the program does: with the same TLS mode and root certificate.
    for (const auto &option : db::connectOptionsOf(d)) {
        if (option.first == QLatin1String("sslmode")
            || option.first == QLatin1String("sslrootcert"))
            lines << p + option.first + QLatin1Char('=') + option.second;
    }
    return lines;
}

} // namespace

QString syncLibrarySettings(const db::Connection &site, const db::Connection &central,
                            const QString &siteId)
{
    QStringList lines = setLines(QStringLiteral("site"), site)
                        + setLines(QStringLiteral("central"), central);
    if (!siteId.trimmed().isEmpty())
        lines << QStringLiteral("site.id=") + siteId.trimmed();
    // Site lines come first, then central ones, then site.id.
    return lines.join(QLatin1Char('\n'));
}

} // namespace pos
