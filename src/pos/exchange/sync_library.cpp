/*
 * Loads the sync library from one folder, asks its factory for a sync object built from the
 * settings text, and forwards connect, download and upload calls through that object's table of
 * operations. Any failure in the constructor leaves m_object null and records a message in
 * m_error; every operation then returns false, and lastError falls back to that message. The
 * destructor releases the object before closing the library, because release is a function inside
 * the library. Progress reports pass through a plain C callback that unwraps the std::function
 * from the context pointer.
 */
#include "pos/exchange/sync_library.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace pos {

SyncLibrary::SyncLibrary(const QString &folder, const QString &settings)
{
    const QString path = QDir(QFileInfo(folder).absoluteFilePath()).filePath(FileName);
    if (!QFileInfo(path).isFile()) {
        m_error = QStringLiteral("找不到同步组件 \"%1\", 数据上传不能使用。").arg(path);
        return;
    }
    // An absolute path: dlopen searches nothing.
    m_handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        m_error = QStringLiteral("无法加载同步组件 \"%1\": %2")
                      .arg(path, QString::fromLocal8Bit(dlerror()));
        return;
    }
    const auto factory =
        reinterpret_cast<JxcPosSyncFactory>(dlsym(m_handle, JXC_POS_SYNC_FACTORY));
    if (!factory) {
        m_error = QStringLiteral("同步组件 \"%1\" 缺少接口 %2, 数据上传不能使用。")
                      .arg(path, QLatin1String(JXC_POS_SYNC_FACTORY));
        return;
    }
    JxcPosSync *object = nullptr;
    // The object is kept only if the factory reports success, hands back an object with an ops
    // table, and that table is at least as large as this program's JxcPosSyncOps, so every entry
    // the wrapper calls exists in it.
    if (!factory(settings.toUtf8().constData(), &object) || !object || !object->ops
        || object->ops->size < sizeof(JxcPosSyncOps)) {
        // Release is reached through ops, so an object without a table cannot be released.
        if (object && object->ops)
            object->ops->release(object);
        m_error = QStringLiteral("同步组件 \"%1\" 无法使用: 同步服务器的设置不完整或版本不符。")
                      .arg(path);
        return;
    }
    m_object = object;
}

SyncLibrary::~SyncLibrary()
{
    // The object goes first: its release code lives in the library that dlclose may unmap.
    if (m_object)
        m_object->ops->release(m_object);
    if (m_handle)
        dlclose(m_handle);
}

void SyncLibrary::connect()
{
    if (m_object)
        m_object->ops->connect(m_object, 1);
}

bool SyncLibrary::connected()
{
    return m_object && m_object->ops->connected(m_object);
}

namespace {

// Adapts the library's C progress callback: the context is the Progress that run passed, and an
// empty std::function is skipped.
void forward(const char *text, int position, void *context)
{
    const auto *progress = static_cast<const SyncLibrary::Progress *>(context);
    if (*progress)
        (*progress)(QString::fromUtf8(text), position);
}

} // namespace

bool SyncLibrary::run(Operation op, const Progress &progress)
{
    if (!m_object)
        return false;
    // The C interface takes a plain void pointer; forward only reads the Progress back as const.
    return op(m_object, forward, const_cast<Progress *>(&progress)) != 0;
}

bool SyncLibrary::downloadGoods(const Progress &progress)
{
    return m_object && run(m_object->ops->downloadGoods, progress);
}

bool SyncLibrary::downloadEmployees(const Progress &progress)
{
    return m_object && run(m_object->ops->downloadEmployees, progress);
}

bool SyncLibrary::downloadMembers(const Progress &progress)
{
    return m_object && run(m_object->ops->downloadMembers, progress);
}

bool SyncLibrary::uploadSales(const Progress &progress)
{
    return m_object && run(m_object->ops->uploadSales, progress);
}

QString SyncLibrary::lastError() const
{
    // Once an object exists, the library's own message is reported instead of the constructor's
    // m_error.
    return m_object ? QString::fromUtf8(m_object->ops->lastError(m_object)) : m_error;
}

} // namespace pos
