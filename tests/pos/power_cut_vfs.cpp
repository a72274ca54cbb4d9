/*
 * An SQLite VFS that forwards every call to the process's default VFS. Before each write,
 * truncation or size hint on a named file, it records the file's length at its last sync and the
 * bytes about to be overwritten. A successful sync drops that record. cutPower then writes the
 * recorded bytes back through plain POSIX calls and cuts each file to its synced length.
 * installPowerCutLayer must run before the database is opened, because only files opened through
 * this layer are tracked.
 */
#include "power_cut_vfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace postest {

namespace {

// What a file held before the writes since its last sync.
struct Unsynced
{
    sqlite3_int64 size = 0;  // its length at the last sync
    struct Overwritten
    {
        sqlite3_int64 offset;
        std::string bytes;
    };
    // Kept in the order taken; several entries may cover the same bytes, and the earliest holds
    // the synced content.
    std::vector<Overwritten> overwritten;
};

// Guards unsynced, which file callbacks and cutPower both touch.
std::mutex guard;
// Keyed by the name given to xOpen; an entry is created at a file's first change after a sync and
// erased when the file is next synced.
std::map<std::string, Unsynced> unsynced;
sqlite3_vfs *lower = nullptr;

// SQLite allocates szOsFile bytes per open file: this struct followed directly by the default
// VFS's own file.
struct File
{
    sqlite3_file base;
    std::string *path;  // null for a file without a name
    // The lower file starts right after this struct in the same block.
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};

File *self(sqlite3_file *f)
{
    // Valid because base is the first member.
    return reinterpret_cast<File *>(f);
}

// Notes what the file held before its first change since the last sync: its length, then
// the bytes at [offset, offset + amount) that exist now.
void keep(File *f, sqlite3_int64 offset, sqlite3_int64 amount)
{
    // Unnamed files are not tracked.
    if (!f->path)
        return;
    sqlite3_file *real = f->real();
    sqlite3_int64 size = 0;
    if (real->pMethods->xFileSize(real, &size) != SQLITE_OK)
        return;
    std::lock_guard<std::mutex> lock(guard);
    // Only the first change after a sync stores the length; later changes keep it.
    auto [it, first] = unsynced.try_emplace(*f->path);
    if (first)
        it->second.size = size;
    // Only bytes that exist now are saved. With size 4096, a write of 1024 at offset 4096 saves
    // nothing, and cutPower's truncation undoes the growth. A write of 8192 at offset 0 saves the
    // 4096 existing bytes.
    const sqlite3_int64 end = std::min(offset + amount, size);
    if (end <= offset)
        return;
    std::string bytes(size_t(end - offset), '\0');
    real->pMethods->xRead(real, bytes.data(), int(bytes.size()), offset);
    it->second.overwritten.push_back({offset, std::move(bytes)});
}

int fileClose(sqlite3_file *f)
{
    // The unsynced entry outlives the close, so cutPower still rolls back a closed file.
    const int rc = self(f)->real()->pMethods->xClose(self(f)->real());
    delete self(f)->path;
    return rc;
}

int fileRead(sqlite3_file *f, void *out, int amount, sqlite3_int64 offset)
{
    return self(f)->real()->pMethods->xRead(self(f)->real(), out, amount, offset);
}

int fileWrite(sqlite3_file *f, const void *in, int amount, sqlite3_int64 offset)
{
    // Recorded before forwarding, so the saved bytes are the ones the write replaces.
    keep(self(f), offset, amount);
    return self(f)->real()->pMethods->xWrite(self(f)->real(), in, amount, offset);
}

int fileTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    // Saves every byte past the new end; half of INT64_MAX keeps offset + amount from overflowing.
    keep(self(f), size, INT64_MAX / 2);
    return self(f)->real()->pMethods->xTruncate(self(f)->real(), size);
}

int fileSync(sqlite3_file *f, int flags)
{
    const int rc = self(f)->real()->pMethods->xSync(self(f)->real(), flags);
    // A failed sync leaves the record, so a cut still reverts the file.
    if (rc == SQLITE_OK && self(f)->path) {
        std::lock_guard<std::mutex> lock(guard);
        unsynced.erase(*self(f)->path);
    }
    return rc;
}

int fileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    return self(f)->real()->pMethods->xFileSize(self(f)->real(), size);
}

int fileLock(sqlite3_file *f, int level)
{
    return self(f)->real()->pMethods->xLock(self(f)->real(), level);
}

int fileUnlock(sqlite3_file *f, int level)
{
    return self(f)->real()->pMethods->xUnlock(self(f)->real(), level);
}

int fileCheckReservedLock(sqlite3_file *f, int *out)
{
    return self(f)->real()->pMethods->xCheckReservedLock(self(f)->real(), out);
}

int fileControl(sqlite3_file *f, int op, void *arg)
{
    // A size hint may lengthen the file without a write.
    if (op == SQLITE_FCNTL_SIZE_HINT)
        keep(self(f), 0, 0);
    return self(f)->real()->pMethods->xFileControl(self(f)->real(), op, arg);
}

int fileSectorSize(sqlite3_file *f)
{
    return self(f)->real()->pMethods->xSectorSize(self(f)->real());
}

int fileDeviceCharacteristics(sqlite3_file *f)
{
    return self(f)->real()->pMethods->xDeviceCharacteristics(self(f)->real());
}

int fileShmMap(sqlite3_file *f, int page, int size, int extend, void volatile **out)
{
    return self(f)->real()->pMethods->xShmMap(self(f)->real(), page, size, extend, out);
}

int fileShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    return self(f)->real()->pMethods->xShmLock(self(f)->real(), offset, n, flags);
}

void fileShmBarrier(sqlite3_file *f)
{
    self(f)->real()->pMethods->xShmBarrier(self(f)->real());
}

int fileShmUnmap(sqlite3_file *f, int deleteFlag)
{
    return self(f)->real()->pMethods->xShmUnmap(self(f)->real(), deleteFlag);
}

int fileFetch(sqlite3_file *f, sqlite3_int64 offset, int amount, void **out)
{
    return self(f)->real()->pMethods->xFetch(self(f)->real(), offset, amount, out);
}

int fileUnfetch(sqlite3_file *f, sqlite3_int64 offset, void *page)
{
    return self(f)->real()->pMethods->xUnfetch(self(f)->real(), offset, page);
}

// A version 3 table, so that shared-memory and memory-mapping calls are forwarded too.
const sqlite3_io_methods methods = {
    3,         fileClose,          fileRead,      fileWrite,      fileTruncate,
    fileSync,  fileSize,           fileLock,      fileUnlock,     fileCheckReservedLock,
    fileControl, fileSectorSize,   fileDeviceCharacteristics, fileShmMap, fileShmLock,
    fileShmBarrier, fileShmUnmap,  fileFetch,     fileUnfetch,
};

int vfsOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    File *f = self(file);
    // SQLite calls xClose on a file whose pMethods is set, even after a failed open, so it stays
    // null unless the lower open set up its file.
    f->base.pMethods = nullptr;
    const int rc = lower->xOpen(lower, name, f->real(), flags, outFlags);
    if (f->real()->pMethods == nullptr)
        return rc;
    // A null name, used for temporary files, leaves the file untracked.
    f->path = name ? new std::string(name) : nullptr;
    f->base.pMethods = &methods;
    return rc;
}

int vfsDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    return lower->xDelete(lower, name, syncDir);
}

int vfsAccess(sqlite3_vfs *, const char *name, int flags, int *out)
{
    return lower->xAccess(lower, name, flags, out);
}

int vfsFullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    return lower->xFullPathname(lower, name, size, out);
}

void *vfsDlOpen(sqlite3_vfs *, const char *name)
{
    return lower->xDlOpen(lower, name);
}

void vfsDlError(sqlite3_vfs *, int size, char *out)
{
    lower->xDlError(lower, size, out);
}

void (*vfsDlSym(sqlite3_vfs *, void *handle, const char *symbol))(void)
{
    return lower->xDlSym(lower, handle, symbol);
}

void vfsDlClose(sqlite3_vfs *, void *handle)
{
    lower->xDlClose(lower, handle);
}

int vfsRandomness(sqlite3_vfs *, int size, char *out)
{
    return lower->xRandomness(lower, size, out);
}

int vfsSleep(sqlite3_vfs *, int microseconds)
{
    return lower->xSleep(lower, microseconds);
}

int vfsCurrentTime(sqlite3_vfs *, double *out)
{
    return lower->xCurrentTime(lower, out);
}

int vfsGetLastError(sqlite3_vfs *, int size, char *out)
{
    // The lower VFS may lack xGetLastError; 0 is returned then.
    return lower->xGetLastError ? lower->xGetLastError(lower, size, out) : 0;
}

int vfsCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out)
{
    return lower->xCurrentTimeInt64(lower, out);
}

// Static storage, because SQLite keeps the pointer after registration.
sqlite3_vfs layer;

} // namespace

void installPowerCutLayer()
{
    lower = sqlite3_vfs_find(nullptr);
    layer = {};
    // Version 2 covers xCurrentTimeInt64, the newest member set here.
    layer.iVersion = 2;
    // Room for the wrapper and the lower VFS's file together.
    layer.szOsFile = int(sizeof(File) + lower->szOsFile);
    layer.mxPathname = lower->mxPathname;
    layer.zName = "power-cut";
    layer.xOpen = vfsOpen;
    layer.xDelete = vfsDelete;
    layer.xAccess = vfsAccess;
    layer.xFullPathname = vfsFullPathname;
    layer.xDlOpen = vfsDlOpen;
    layer.xDlError = vfsDlError;
    layer.xDlSym = vfsDlSym;
    layer.xDlClose = vfsDlClose;
    layer.xRandomness = vfsRandomness;
    layer.xSleep = vfsSleep;
    layer.xCurrentTime = vfsCurrentTime;
    layer.xGetLastError = vfsGetLastError;
    layer.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    // Registered as the default, so later opens that name no VFS go through it.
    sqlite3_vfs_register(&layer, 1);
}

void cutPower()
{
    // Holds the lock throughout, so no callback records anything during the rollback.
    std::lock_guard<std::mutex> lock(guard);
    for (const auto &[path, file] : unsynced) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        // Files that can no longer be opened are skipped.
        if (fd < 0)
            continue;
        // Newest first, so the earliest record, which holds the synced bytes, is written last.
        for (auto it = file.overwritten.rbegin(); it != file.overwritten.rend(); ++it) {
            if (::pwrite(fd, it->bytes.data(), it->bytes.size(), it->offset) < 0)
                break;
        }
        if (::ftruncate(fd, file.size) != 0) {
            // the file stays longer: what lies beyond its synced end is read as such
        }
        ::close(fd);
    }
    // Cleared, so a second cut writes nothing.
    unsynced.clear();
}

} // namespace postest
