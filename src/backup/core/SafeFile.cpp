/*
 * Replaces files through QSaveFile, so the target keeps its old content until commit succeeds.
 * Both helpers build a SafeFile, write, then commit; an exception in between unwinds through the
 * destructor, which drops the new content.
 */
#include "backup/core/SafeFile.h"

#include "vb/Error.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

namespace backup {

struct SafeFile::Impl {
    QSaveFile file;
    std::string path;
};

namespace {
QString qpath(const std::string& p) { return QString::fromStdString(p); }
}  // namespace

SafeFile::SafeFile(const std::string& path) : impl_(std::make_unique<Impl>()) {
    impl_->path = path;
    impl_->file.setFileName(qpath(path));
    if (!impl_->file.open(QIODevice::WriteOnly)) vb::raise(75, "Path/File access error: " + path);
}

SafeFile::~SafeFile() {
    // A successful commit has closed the file, so this cancels only writes that were never
    // committed.
    if (impl_->file.isOpen()) impl_->file.cancelWriting();
}

void SafeFile::write(std::string_view bytes) {
    if (bytes.empty()) return;
    const qint64 n = impl_->file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    // A short write counts as failure too; only a resource error becomes 61.
    if (n != static_cast<qint64>(bytes.size())) {
        if (impl_->file.error() == QFileDevice::ResourceError) vb::raise(61, "Disk full");
        vb::raise(75, "Path/File access error: " + impl_->path);
    }
}

void SafeFile::commit() {
    if (!impl_->file.commit()) vb::raise(75, "Path/File access error: " + impl_->path);
}

void writeFileSafely(const std::string& path, std::string_view bytes) {
    SafeFile f(path);
    f.write(bytes);
    f.commit();
}

void copyFileSafely(const std::string& source, const std::string& path, const std::function<void()>& beforeCommit) {
    QFile in(qpath(source));
    // Opened before the SafeFile exists, so a missing source raises 53 with the target untouched.
    if (!in.open(QIODevice::ReadOnly)) vb::raise(53, "File not found: " + source);
    SafeFile out(path);
    std::string buf(1 << 20, '\0');
    for (;;) {
        const qint64 n = in.read(buf.data(), static_cast<qint64>(buf.size()));
        if (n < 0) vb::raise(75, "Path/File access error: " + source);
        if (n == 0) break;
        out.write(std::string_view(buf.data(), static_cast<size_t>(n)));
    }
    // If this callback throws, the commit is skipped and the old file stays.
    if (beforeCommit) beforeCommit();
    out.commit();
}

}  // namespace backup
