#include "sheet/PdfFile.h"

namespace sheet {

namespace {
// The PDF writer hands over many small pieces: they go to the disk in blocks of this size.
constexpr std::size_t kBlock = std::size_t(1) << 20;
}  // namespace

PdfFile::PdfFile(const std::string& path) : file_(path) { QIODevice::open(QIODevice::WriteOnly); }

qint64 PdfFile::writeData(const char* data, qint64 n) {
    if (failure_) return -1;
    buffer_.append(data, static_cast<std::size_t>(n));
    if (buffer_.size() >= kBlock) flushBuffer();
    return failure_ ? -1 : n;
}

void PdfFile::flushBuffer() {
    if (failure_ || buffer_.empty()) return;
    try {
        file_.write(buffer_);
    } catch (...) {
        failure_ = std::current_exception();
        file_.discard();
    }
    buffer_.clear();
}

void PdfFile::raiseFailure() const {
    if (failure_) std::rethrow_exception(failure_);
}

void PdfFile::commit() {
    flushBuffer();
    raiseFailure();
    file_.commit();
}

}  // namespace sheet
