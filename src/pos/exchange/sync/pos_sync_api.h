#pragma once

// The C interface between the program and the POS sync library, a shared object of ours
// that the program loads at run time from its own folder. The library brings master data
// from a central account set down to the POS site's set and uploads the site's sales.
// Texts are UTF-8.

#ifdef __cplusplus
extern "C" {
#endif

// Called while an operation works, on the caller's thread: what is being done and how far
// it is (0 to 100).
typedef void (*JxcSyncProgress)(const char *text, int position, void *context);

typedef struct JxcPosSync JxcPosSync;

// The operations of a sync object. Operations that answer return 1 for done and 0 for
// failed (lastError says why); each download replaces the site's rows in one transaction.
typedef struct JxcPosSyncOps
{
    unsigned size;  // sizeof(JxcPosSyncOps) of the library, checked by the program
    void (*release)(JxcPosSync *self);
    int (*downloadGoods)(JxcPosSync *self, JxcSyncProgress progress, void *context);
    int (*downloadEmployees)(JxcPosSync *self, JxcSyncProgress progress, void *context);
    // Members, warehouses, cash accounts and the login users with their rights.
    int (*downloadMembers)(JxcPosSync *self, JxcSyncProgress progress, void *context);
    // Sends the sales not sent before, in short central transactions of a few hundred
    // documents each; marks each one's documents sent only after the central set committed
    // it, so that a repeated upload sends nothing twice and completes one cut short.
    int (*uploadSales)(JxcPosSync *self, JxcSyncProgress progress, void *context);
    int (*connected)(JxcPosSync *self);
    void (*connect)(JxcPosSync *self, int reconnect);
    const char *(*lastError)(JxcPosSync *self);
} JxcPosSyncOps;

struct JxcPosSync
{
    const JxcPosSyncOps *ops;
};

// The factory export. `settings` holds "key=value" lines naming the two sets:
//   site.driver / central.driver    "sqlite" or "postgres"
//   site.database / central.database the SQLite file, or the server's database name
//   site.host, site.port, site.user, site.password (and central.*) for a server
//   site.id                          the till's site number: the origin of its sales
//   upload.chunk                     documents per central transaction of an upload
//                                    (default 250)
// Returns 1 and the new object in *out, or 0 (nothing made) for settings it cannot read.
typedef int (*JxcPosSyncFactory)(const char *settings, JxcPosSync **out);

#define JXC_POS_SYNC_FACTORY "zltPosSynObj"

#ifdef __cplusplus
}
#endif
