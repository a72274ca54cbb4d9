// The POS sync library: the factory export and the operations of a sync object, over two
// account sets named in the settings text, the POS site's and the central one.
#include "pos/exchange/sync/pos_sync_api.h"
#include "pos/exchange/sync/sync_operations.h"

#include "db/connection.h"
#include "db/db_error.h"

#include <QFileInfo>
#include <QHash>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>

namespace {

// The object the factory hands out behind the C interface: settings parsed once at creation, the
// two connections opened on first need by connectBoth and dropped after any failure, and lastError
// holding the UTF-8 text that lastError() returns.
struct SyncObject : JxcPosSync
{
    QHash<QString, QString> settings;
    std::unique_ptr<db::Connection> site;
    std::unique_ptr<db::Connection> central;
    QByteArray lastError;
};

// Each JxcPosSync the library hands out is a SyncObject made by zltPosSynObj, so this downcast
// relies on callers passing only such objects.
SyncObject *self(JxcPosSync *s)
{
    return static_cast<SyncObject *>(s);
}

// Keys are read as "<which>.<key>", so which "site" reads "site.driver" and "site.database". Any
// driver other than "postgres", including none, is taken as SQLite.
std::unique_ptr<db::Connection> openSet(const QHash<QString, QString> &settings,
                                        const QString &which)
{
    const auto value = [&](const char *key) {
        return settings.value(which + QLatin1Char('.') + QLatin1String(key));
    };
    const QString database = value("database");
    if (value("driver") == QLatin1String("postgres")) {
        db::ServerParams server;
        server.host = value("host");
        // An empty port falls back to 5432.
        server.port = value("port").isEmpty() ? 5432 : value("port").toInt();
        server.user = value("user");
        server.password = value("password");
        server.sslMode = value("sslmode");
        server.sslRootCert = value("sslrootcert");
        return db::Connection::openPostgres(server, database);
    }
    // Opening a missing SQLite file would create an empty database.
    if (database.isEmpty() || !QFileInfo(database).isFile())
        throw db::DbError(QStringLiteral("找不到账套文件 \"%1\"").arg(database));
    return db::Connection::openSqlite(database);
}

// Only a missing connection is opened, so a call after success reuses both. If central fails after
// site opened, site stays open until the caller resets it.
void connectBoth(SyncObject *s)
{
    if (!s->site)
        s->site = openSet(s->settings, QStringLiteral("site"));
    if (!s->central)
        s->central = openSet(s->settings, QStringLiteral("central"));
}

// Runs one operation; failures become the object's last error and the answer 0.
template<typename Body>
int guarded(JxcPosSync *object, const char *what, Body body)
{
    SyncObject *s = self(object);
    // Cleared first so that a call that succeeds leaves an empty error text.
    s->lastError.clear();
    try {
        connectBoth(s);
        body(s);
        return 1;
    } catch (const db::DbError &e) {
        s->lastError = (QString::fromUtf8(what) + QStringLiteral("失败: ") + e.message()).toUtf8();
    } catch (const std::exception &e) {
        // UploadRefused derives from std::runtime_error and lands here, giving "上传销售数据失败: "
        // followed by the document's refusal.
        s->lastError = QByteArray(what) + "失败: " + e.what();
    }
    // A connection that failed is opened afresh next time.
    s->site.reset();
    s->central.reset();
    return 0;
}

// The returned function keeps copies of callback and context. A null callback turns progress into
// a no-op, and the UTF-8 text passed to it lives only for that call.
possync::Progress progressOf(JxcSyncProgress callback, void *context)
{
    return [=](const QString &text, int position) {
        if (callback)
            callback(text.toUtf8().constData(), position, context);
    };
}

void release(JxcPosSync *object)
{
    delete self(object);
}

int downloadGoods(JxcPosSync *object, JxcSyncProgress progress, void *context)
{
    return guarded(object, "同步商品数据", [&](SyncObject *s) {
        possync::downloadGoods(*s->site, *s->central, progressOf(progress, context));
    });
}

int downloadEmployees(JxcPosSync *object, JxcSyncProgress progress, void *context)
{
    return guarded(object, "同步员工数据", [&](SyncObject *s) {
        possync::downloadEmployees(*s->site, *s->central, progressOf(progress, context));
    });
}

int downloadMembers(JxcPosSync *object, JxcSyncProgress progress, void *context)
{
    return guarded(object, "同步会员数据", [&](SyncObject *s) {
        possync::downloadMembers(*s->site, *s->central, progressOf(progress, context));
    });
}

int uploadSales(JxcPosSync *object, JxcSyncProgress progress, void *context)
{
    return guarded(object, "上传销售数据", [&](SyncObject *s) {
        // A missing, non-numeric or non-positive "upload.chunk" gives 0 or less here, so the
        // default chunk size is used.
        const int chunk = s->settings.value(QStringLiteral("upload.chunk")).toInt();
        possync::uploadSales(*s->site, *s->central, s->settings.value(QStringLiteral("site.id")),
                             progressOf(progress, context),
                             chunk > 0 ? chunk : pos::ChunkedOriginStore::DefaultChunkDocuments);
    });
}

// Reports state only and opens nothing: 1 only when both connections exist and are open.
int connected(JxcPosSync *object)
{
    SyncObject *s = self(object);
    return s->site && s->central && s->site->database().isOpen()
           && s->central->database().isOpen();
}

void connect(JxcPosSync *object, int reconnect)
{
    SyncObject *s = self(object);
    // A nonzero reconnect drops both connections first, so connectBoth opens both afresh.
    if (reconnect) {
        s->site.reset();
        s->central.reset();
    }
    s->lastError.clear();
    try {
        connectBoth(s);
    } catch (const db::DbError &e) {
        s->lastError = (QStringLiteral("连接服务器失败: ") + e.message()).toUtf8();
        s->site.reset();
        s->central.reset();
    }
}

const char *lastError(JxcPosSync *object)
{
    // The pointer stays valid until the next operation on this object clears or replaces
    // lastError.
    return self(object)->lastError.constData();
}

// The initializers follow the member order of JxcPosSyncOps. size lets the program check that both
// sides agree on the struct layout.
const JxcPosSyncOps operations = {
    sizeof(JxcPosSyncOps), release,   downloadGoods, downloadEmployees, downloadMembers,
    uploadSales,           connected, connect,       lastError,
};

} // namespace

extern "C" __attribute__((visibility("default"))) int zltPosSynObj(const char *settings,
                                                                   JxcPosSync **out)
{
    if (!out)
        return 0;
    *out = nullptr;
    auto object = std::make_unique<SyncObject>();
    object->ops = &operations;
    // Each line is split at its first '=': the key is trimmed and the value is kept as written, so
    // "site.id = 7" gives key "site.id" and value " 7". Lines without '=' or starting with it are
    // skipped, and a repeated key keeps its last value.
    for (const QString &line : QString::fromUtf8(settings ? settings : "").split(QLatin1Char('\n'))) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            object->settings.insert(line.left(eq).trimmed(), line.mid(eq + 1));
    }
    // Only the presence of both database names is checked here; nothing is opened until an
    // operation or connect(). On this return the unique_ptr deletes the object.
    if (object->settings.value(QStringLiteral("site.database")).isEmpty()
        || object->settings.value(QStringLiteral("central.database")).isEmpty())
        return 0;
    *out = object.release();
    return 1;
}
