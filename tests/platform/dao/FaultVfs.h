/*
 * Puts itself in front of the system's file layer by copying its VFS record, replacing the open
 * call and registering the copy as the default. Each file opened through it carries the system's
 * own file object behind a small header, and calls are handed on to that object. Only reads or
 * writes of files whose name matches are counted, against one allowance shared by them all, and
 * fail once it is used up. Connections must be opened after construction and closed before
 * destruction, because the engine holds pointers into the object.
 */
#pragma once
// A layer over the system's database file calls (SQLite's default VFS) that makes the reads
// or the writes of chosen files fail after a number of them, as a bad sector or a full disk
// does: what the engine itself reads and writes, since the layer copies databases only
// through the engine. Registered as the default for its lifetime.

#include <sqlite3.h>

#include <cstring>
#include <string>

namespace daotest {

class FaultVfs {
public:
    enum class Fail { Reads, Writes };
    // Files whose name contains `nameHas` fail the kind of call after `allowed` of them succeeded.
    FaultVfs(Fail fail, std::string nameHas, int allowed) : fail_(fail), nameHas_(std::move(nameHas)), allowed_(allowed) {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "ravo-fault";
        // The engine allocates this many bytes for each file, so it must cover the header and the
        // system's file object placed right after it.
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.pAppData = this;
        vfs_.xOpen = &FaultVfs::open;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FaultVfs() {
        sqlite3_vfs_unregister(&vfs_);
        // Registering it again with 1 makes the system's layer the default once more.
        sqlite3_vfs_register(real_, 1);
    }
    // vfs_.pAppData and the open files hold this object's address, which a copy would not match.
    FaultVfs(const FaultVfs&) = delete;
    FaultVfs& operator=(const FaultVfs&) = delete;

private:
    struct File {
        sqlite3_file base;
        FaultVfs* owner;
        bool watched;
        sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };

    static int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
        auto* self = static_cast<FaultVfs*>(vfs->pAppData);
        auto* file = reinterpret_cast<File*>(f);
        file->owner = self;
        // A file opened without a name is never watched. The match is on any part of the path, so
        // "src.mdb" also takes in "src.mdb-wal".
        file->watched = name && std::strstr(name, self->nameHas_.c_str()) != nullptr;
        // Null methods tell the engine that there is nothing to close if the open fails.
        file->base.pMethods = nullptr;
        const int rc = self->real_->xOpen(self->real_, name, file->real(), flags, outFlags);
        if (rc != SQLITE_OK || !file->real()->pMethods) return rc;
        // The one table is rewritten at each open; the replacements look up the methods of their
        // own file's real(), so they don't depend on which file was opened last.
        self->methods_ = *file->real()->pMethods;
        self->methods_.xClose = [](sqlite3_file* f) {
            auto* file = reinterpret_cast<File*>(f);
            return file->real()->pMethods->xClose(file->real());
        };
        self->methods_.xRead = [](sqlite3_file* f, void* data, int n, sqlite3_int64 off) {
            auto* file = reinterpret_cast<File*>(f);
            // The counter moves only for watched files and the chosen kind. With 3 allowed, three
            // reads pass at 3, 2 and 1; the fourth finds 0 and fails, as do all later ones.
            if (file->watched && file->owner->fail_ == Fail::Reads && file->owner->allowed_-- <= 0) return SQLITE_IOERR_READ;
            return file->real()->pMethods->xRead(file->real(), data, n, off);
        };
        self->methods_.xWrite = [](sqlite3_file* f, const void* data, int n, sqlite3_int64 off) {
            auto* file = reinterpret_cast<File*>(f);
            // Fails before the system's write is called, so none of the refused data reaches the
            // file.
            if (file->watched && file->owner->fail_ == Fail::Writes && file->owner->allowed_-- <= 0) return SQLITE_FULL;
            return file->real()->pMethods->xWrite(file->real(), data, n, off);
        };
#define RAVO_PASS(name, sig, args)                                                  \
    self->methods_.name = [] sig {                                                  \
        auto* file = reinterpret_cast<File*>(f);                                    \
        return file->real()->pMethods->name args;                                   \
    };
        RAVO_PASS(xTruncate, (sqlite3_file * f, sqlite3_int64 size), (file->real(), size))
        RAVO_PASS(xSync, (sqlite3_file * f, int flags), (file->real(), flags))
        RAVO_PASS(xFileSize, (sqlite3_file * f, sqlite3_int64 * size), (file->real(), size))
        RAVO_PASS(xLock, (sqlite3_file * f, int lock), (file->real(), lock))
        RAVO_PASS(xUnlock, (sqlite3_file * f, int lock), (file->real(), lock))
        RAVO_PASS(xCheckReservedLock, (sqlite3_file * f, int* out), (file->real(), out))
        RAVO_PASS(xFileControl, (sqlite3_file * f, int op, void* arg), (file->real(), op, arg))
        RAVO_PASS(xSectorSize, (sqlite3_file * f), (file->real()))
        RAVO_PASS(xDeviceCharacteristics, (sqlite3_file * f), (file->real()))
        RAVO_PASS(xShmMap, (sqlite3_file * f, int pg, int sz, int ext, void volatile** pp), (file->real(), pg, sz, ext, pp))
        RAVO_PASS(xShmLock, (sqlite3_file * f, int offset, int n, int flags), (file->real(), offset, n, flags))
        RAVO_PASS(xShmUnmap, (sqlite3_file * f, int del), (file->real(), del))
        RAVO_PASS(xFetch, (sqlite3_file * f, sqlite3_int64 off, int amt, void** pp), (file->real(), off, amt, pp))
        RAVO_PASS(xUnfetch, (sqlite3_file * f, sqlite3_int64 off, void* p), (file->real(), off, p))
#undef RAVO_PASS
        self->methods_.xShmBarrier = [](sqlite3_file* f) {
            auto* file = reinterpret_cast<File*>(f);
            file->real()->pMethods->xShmBarrier(file->real());
        };
        // Memory-mapped reads would pass the layer by.
        self->methods_.xFetch = [](sqlite3_file*, sqlite3_int64, int, void** pp) {
            *pp = nullptr;
            // Success with a null page makes the engine fall back to xRead, where reads are
            // counted.
            return SQLITE_OK;
        };
        file->base.pMethods = &self->methods_;
        return SQLITE_OK;
    }

    Fail fail_;
    std::string nameHas_;
    int allowed_;
    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
    sqlite3_io_methods methods_{};
};

}  // namespace daotest
