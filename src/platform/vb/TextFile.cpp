/*
 * Reads and writes line-oriented text as Shift-JIS bytes, with callers handing over and receiving
 * decoded text. Input is loaded whole into data_, and pos_ moves through it, shared by
 * lineInput(), input() and eof(), so the two readers can be mixed. Output passes through
 * putBytes(), which sends it either to the replacement file or to the append stream, whichever is
 * open. Each open function first calls close(), so an error in finishing the previous file can
 * surface there.
 */
#include "vb/TextFile.h"
#include "vb/Utf8Path.h"

#include "vb/Conversion.h"
#include "vb/DateTime.h"
#include "vb/Error.h"
#include "vb/Sjis.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <exception>
#include <iterator>

namespace vb {
namespace fs = std::filesystem;

namespace {

// A date serial with whole part 0 is written as a time alone, so 0.5 gives #12:00:00#; one whose
// time is midnight is written as a date alone.
std::string writeField(const Variant& v) {
    switch (v.type()) {
    case VarType::Empty: return "";
    case VarType::Null: return "#NULL#";
    case VarType::Boolean: return std::get<bool>(v.storage()) ? "#TRUE#" : "#FALSE#";
    case VarType::String: return "\"" + v.str() + "\"";
    case VarType::Date: {
        double s = v.dateSerial();
        DateParts p = partsFromSerial(s);
        char buf[48];
        bool hasDate = std::trunc(s) != 0, hasTime = p.hour || p.minute || p.second;
        if (hasDate && hasTime)
            std::snprintf(buf, sizeof buf, "#%04d-%02d-%02d %02d:%02d:%02d#", p.year, p.month, p.day, p.hour, p.minute, p.second);
        else if (hasDate)
            std::snprintf(buf, sizeof buf, "#%04d-%02d-%02d#", p.year, p.month, p.day);
        else
            std::snprintf(buf, sizeof buf, "#%02d:%02d:%02d#", p.hour, p.minute, p.second);
        return buf;
    }
    default: return CStr(v);
    }
}
}  // namespace

TextFile::~TextFile() {
    // Has to come before close(), which would commit a replacement that is still open.
    if (replace_.isOpen() && std::uncaught_exceptions() > uncaught_) replace_.discard();
    try {
        close();
    } catch (...) {
        // A destructor reports nothing; the old file is still whole.
    }
}

void TextFile::openInput(std::string_view path) {
    close();
    std::error_code ec;
    fs::path p = utf8Path(path);
    if (!fs::is_regular_file(p, ec)) raise(53);
    std::ifstream in(p, std::ios::binary);
    if (!in) raise(75);
    data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    pos_ = 0;
    mode_ = Mode::Input;
}

void TextFile::openOutput(std::string_view path) {
    close();
    replace_.open(path);
    // The count is a baseline, not a flag: a file opened while another exception is already
    // unwinding starts at 1 and is still committed if destroyed at 1.
    uncaught_ = std::uncaught_exceptions();
    mode_ = Mode::Output;
}
void TextFile::openAppend(std::string_view path) { openWrite(path, true); }

void TextFile::openWrite(std::string_view path, bool append) {
    close();
    fs::path p = utf8Path(path);
    std::error_code ec;
    fs::path parent = p.parent_path();
    // A bare file name has no parent path and skips the folder check.
    if (!parent.empty() && !fs::is_directory(parent, ec)) raise(76);
    if (fs::is_directory(p, ec)) raise(75);
    out_.open(p, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (!out_) raise(75);
    mode_ = Mode::Output;
}

void TextFile::close() {
    if (out_.is_open()) out_.close();
    data_.clear();
    pos_ = 0;
    mode_ = Mode::Closed;
    // Committing comes last because it can raise: by then the object already counts as closed and
    // its input is cleared.
    if (replace_.isOpen()) replace_.commit();
}

void TextFile::requireInput() const {
    // 52 means nothing is open, 54 that the file is open in the other direction.
    if (mode_ != Mode::Input) raise(mode_ == Mode::Closed ? 52 : 54);
}

void TextFile::requireOutput() const {
    if (mode_ != Mode::Output) raise(mode_ == Mode::Closed ? 52 : 54);
}

bool TextFile::eof() const {
    requireInput();
    return pos_ >= data_.size();
}

std::string TextFile::lineInput() {
    requireInput();
    if (pos_ >= data_.size()) raise(62);
    std::size_t end = data_.find_first_of("\r\n", pos_);
    std::string line;
    if (end == std::string::npos) {
        line = data_.substr(pos_);
        pos_ = data_.size();
    } else {
        line = data_.substr(pos_, end - pos_);
        pos_ = end + 1;
        // CR LF counts as one end: in "a\r\nb" the CR is at 1 and pos_ goes to 2, then 3.
        if (data_[end] == '\r' && pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
    }
    return fromSjis(line);
}

// Separators are searched in the raw bytes, since no second byte of a Shift-JIS character equals a
// comma, quote, blank or line end. For "a,b" ,5 the field is a,b, and reading resumes at the 5.
std::string TextFile::input() {
    requireInput();
    // Blanks and line ends before a field are skipped.
    while (pos_ < data_.size() && (data_[pos_] == ' ' || data_[pos_] == '\t' || data_[pos_] == '\r' || data_[pos_] == '\n'))
        ++pos_;
    if (pos_ >= data_.size()) raise(62);
    std::string field;
    if (data_[pos_] == '"') {
        std::size_t close = data_.find('"', pos_ + 1);
        // Without a closing quote the field takes the rest of the file.
        if (close == std::string::npos) close = data_.size();
        field = data_.substr(pos_ + 1, close - pos_ - 1);
        pos_ = std::min(close + 1, data_.size());
        // Up to the separator after the closing quote.
        while (pos_ < data_.size() && data_[pos_] != ',' && data_[pos_] != '\r' && data_[pos_] != '\n') ++pos_;
    } else {
        std::size_t end = data_.find_first_of(",\r\n", pos_);
        if (end == std::string::npos) end = data_.size();
        field = data_.substr(pos_, end - pos_);
        while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.pop_back();
        pos_ = end;
    }
    // Takes one separator only, so 1,,2 yields an empty field between 1 and 2.
    if (pos_ < data_.size()) {
        if (data_[pos_] == ',') ++pos_;
        else if (data_[pos_] == '\r') {
            ++pos_;
            if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
        } else if (data_[pos_] == '\n') ++pos_;
    }
    return fromSjis(field);
}

void TextFile::putBytes(const std::string& bytes) {
    if (replace_.isOpen()) {
        replace_.write(bytes);
        return;
    }
    if (!out_.is_open()) raise(52);
    out_ << bytes;
    if (!out_) raise(61);
}

void TextFile::print(std::string_view line) {
    requireOutput();
    putBytes(toSjis(line) + "\r\n");
}

void TextFile::write(const std::vector<Variant>& values) {
    requireOutput();
    std::string line;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) line += ',';
        line += writeField(values[i]);
    }
    putBytes(toSjis(line) + "\r\n");
}

}  // namespace vb
