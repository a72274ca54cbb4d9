#pragma once

#include "pos/exchange/integrity_code.h"

#include <QString>

#include <functional>

namespace db {
class Connection;
}

namespace pos {

// What the data exchange reads from the POS settings file: the central account set the
// sync library works with (section "Sync", key "CentralSet": the set's code on the same
// server as the till's own set; empty: none), the key of the data files' integrity code
// ("Sync", "IntegrityKey", 816 unless set).
struct SyncSettings
{
    QString centralSet;
    quint16 integrityKey = DefaultIntegrityKey;
};

// Reads the settings through `value(section, key, default)`.
using SettingLookup =
    std::function<QString(const QString &section, const QString &key, const QString &def)>;
SyncSettings readSyncSettings(const SettingLookup &value);

// The sync library's settings text for the till's set and the central set: driver,
// database and, for a server, host, port, user and password of each; and the till's site
// number (site.id), under which the central set keeps the origin of its uploaded sales.
QString syncLibrarySettings(const db::Connection &site, const db::Connection &central,
                            const QString &siteId = {});

} // namespace pos
