#pragma once
// The file a PDF is written into: its bytes go through vb::AtomicFile, so the file is replaced
// whole or not at all, and a full disk or a folder that cannot be written is told as every other
// write of the system tells it, in Japanese and naming the file (vb::raiseWriteError).

#include "vb/AtomicFile.h"

#include <QIODevice>

#include <exception>
#include <string>

namespace sheet {

class PdfFile : public QIODevice {
public:
    // Opens the temporary beside path; raises at once when it cannot be written.
    explicit PdfFile(const std::string& path);
    // Raises the first failed write, else syncs the file and renames it into place.
    void commit();
    // The first failed write, raised (nothing when every write went through).
    void raiseFailure() const;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // A failed write is kept (the PDF writer cannot carry an exception) and ends the writing.
    qint64 writeData(const char* data, qint64 n) override;

private:
    void flushBuffer();
    vb::AtomicFile file_;
    std::string buffer_;
    std::exception_ptr failure_;
};

}  // namespace sheet
