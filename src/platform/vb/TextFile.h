#pragma once
// Line-oriented text files in Shift-JIS (code page 932), as Open ... For Input,
// Output and Append with Line Input #, Input #, Print # and Write # used them.

#include "vb/AtomicFile.h"
#include "vb/Variant.h"

#include <cstddef>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

class TextFile {
public:
    TextFile() = default;
    // A file opened for output and not closed is put in place, unless an error is unwinding
    // the writer: then the old file stays.
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Error 53 when the file does not exist, 75 when it cannot be read.
    void openInput(std::string_view path);
    // Begins replacing the file as a whole; 76 when its folder is missing, 75 when it cannot
    // be written. The lines go to a temporary file that close() syncs and renames into place
    // (vb::AtomicFile), so the old file stays whole until the new one is complete.
    void openOutput(std::string_view path);
    void openAppend(std::string_view path);
    // Puts a file opened for output in place; raises (61 disk full, 75, 57) when that fails,
    // and the old file then stays as it was.
    void close();
    bool isOpen() const { return mode_ != Mode::Closed; }

    // The next line without its end (CR LF, LF or CR; the last line may have none);
    // error 62 past the end of the file, 54 when not open for input.
    std::string lineInput();
    // The next comma-separated field as Input # reads it: leading blanks skipped,
    // a quoted field up to its closing quote, otherwise up to a comma or the line
    // end with trailing blanks removed. Error 62 past the end.
    std::string input();
    bool eof() const;

    // Writes the text and CR LF; 54 when not open for output or append.
    void print(std::string_view line = {});
    // Writes the values as Write # does: texts quoted, numbers plain, dates
    // #yyyy-mm-dd hh:mm:ss#, booleans #TRUE#/#FALSE#, Null #NULL#, separated by
    // commas and ended by CR LF.
    void write(const std::vector<Variant>& values);

private:
    enum class Mode { Closed, Input, Output };
    void openWrite(std::string_view path, bool append);
    void requireInput() const;
    void requireOutput() const;
    void putBytes(const std::string& bytes);

    Mode mode_ = Mode::Closed;
    std::string data_;  // whole input file, Shift-JIS bytes
    std::size_t pos_ = 0;
    std::ofstream out_;
    AtomicFile replace_;
    // Exceptions in flight when the file was opened: one more at destruction means the
    // writer is being unwound, and its half-written content is thrown away.
    int uncaught_ = 0;
};

}  // namespace vb
