#pragma once

#include "pos/exchange/sync/pos_sync_api.h"

#include <QString>

#include <functional>

namespace pos {

// The POS sync library as the program sees it: loaded from one absolute path (the
// program's own folder, never a search path), its factory looked up and called, its
// object released and the library unloaded again when this object goes.
class SyncLibrary
{
public:
    static inline const QString FileName = QStringLiteral("SynObj.so");

    // Loads `folder`/SynObj.so and makes a sync object over the two sets that `settings`
    // names (see pos_sync_api.h). On failure isLoaded() is false and error() says why.
    SyncLibrary(const QString &folder, const QString &settings);
    ~SyncLibrary();
    SyncLibrary(const SyncLibrary &) = delete;
    SyncLibrary &operator=(const SyncLibrary &) = delete;

    bool isLoaded() const { return m_object != nullptr; }
    QString error() const { return m_error; }

    using Progress = std::function<void(const QString &text, int position)>;

    void connect();
    bool connected();
    bool downloadGoods(const Progress &progress);
    bool downloadEmployees(const Progress &progress);
    bool downloadMembers(const Progress &progress);
    bool uploadSales(const Progress &progress);
    // Why the last operation failed.
    QString lastError() const;

private:
    using Operation = int (*)(JxcPosSync *, JxcSyncProgress, void *);
    bool run(Operation op, const Progress &progress);

    void *m_handle = nullptr;
    JxcPosSync *m_object = nullptr;
    QString m_error;
};

} // namespace pos
