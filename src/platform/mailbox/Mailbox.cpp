/*
 * Maps small files into memory so that processes can exchange 32-bit words. openI prepares and
 * maps the file, then stores the slot in a registry whose index is the handle; writeI, readI and
 * closeI find the slot again through that index. One mutex orders the threads of this process,
 * while the atomic access to the mapped word covers the other processes.
 */
#include "Mailbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <bit>
#include <memory>
#include <mutex>
#include <vector>

namespace mailbox {

static_assert(std::endian::native == std::endian::little,
              "slot words are stored little-endian in native order");
static_assert(std::atomic_ref<std::int32_t>::is_always_lock_free,
              "slot words must be lock-free to be shared between processes");

namespace {

constexpr int MaxWords = 1024;

// The file object must live as long as words is used: destroying it removes the mapping that words
// points into.
struct Slot {
    QFile file;
    std::int32_t* words = nullptr;
    int count = 0;
};

std::mutex registryMutex;
// Closed entries stay as null pointers, so the index of every other handle remains valid. Entries
// are only appended, under registryMutex.
std::vector<std::unique_ptr<Slot>> registry;  // handle = index

// No path separator passes, so the name stays a single component inside the slot folder.
bool validName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name.front() == '.')
        return false;
    for (unsigned char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

QString slotFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    return QDir::tempPath();
}

// The caller must hold registryMutex for the lookup and for as long as it uses the result. Null
// means out of range or already closed.
Slot* lookup(Handle handle) {
    if (handle < 0 || handle >= static_cast<int>(registry.size()))
        return nullptr;
    return registry[static_cast<std::size_t>(handle)].get();
}

}  // namespace

std::string slotPath(const std::string& name) {
    if (!validName(name))
        return {};
    return QDir(slotFolder()).filePath(QStringLiteral("ravo-mailbox-") + QString::fromStdString(name)).toStdString();
}

Handle openI(const std::string& name, int count) {
    if (count < 1 || count > MaxWords)
        return InvalidHandle;
    const std::string path = slotPath(name);
    if (path.empty())
        return InvalidHandle;

    auto slot = std::make_unique<Slot>();
    slot->file.setFileName(QString::fromStdString(path));
    // Asked before open, because opening with ReadWrite creates a file that is absent.
    const bool existed = slot->file.exists();
    if (!slot->file.open(QIODevice::ReadWrite))
        return InvalidHandle;
    if (!existed)
        slot->file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Three words need 12 bytes, the maximum of 1024 needs 4096.
    const qint64 bytes = qint64(count) * 4;
    // Growing only: another process may already use a longer slot.
    if (slot->file.size() < bytes) {
        // Reopened after growing, so the mapping sees the new size.
        if (!slot->file.resize(bytes))
            return InvalidHandle;
        slot->file.close();
        if (!slot->file.open(QIODevice::ReadWrite))
            return InvalidHandle;
    }
    uchar* mapped = slot->file.map(0, bytes);
    if (!mapped)
        return InvalidHandle;
    slot->words = reinterpret_cast<std::int32_t*>(mapped);
    slot->count = count;

    std::lock_guard lock(registryMutex);
    registry.push_back(std::move(slot));
    return static_cast<Handle>(registry.size() - 1);
}

bool writeI(Handle handle, std::int32_t word) {
    std::lock_guard lock(registryMutex);
    Slot* slot = lookup(handle);
    if (!slot)
        return false;
    std::atomic_ref<std::int32_t>(slot->words[0]).store(word, std::memory_order_seq_cst);
    return true;
}

bool readI(Handle handle, std::int32_t& word) {
    std::lock_guard lock(registryMutex);
    Slot* slot = lookup(handle);
    if (!slot)
        return false;
    word = std::atomic_ref<std::int32_t>(slot->words[0]).load(std::memory_order_seq_cst);
    return true;
}

void closeI(Handle handle) {
    std::lock_guard lock(registryMutex);
    if (handle < 0 || handle >= static_cast<int>(registry.size()))
        return;
    // Destroying the slot unmaps it. The empty entry stays, so closing twice does nothing.
    registry[static_cast<std::size_t>(handle)].reset();
}

}  // namespace mailbox
