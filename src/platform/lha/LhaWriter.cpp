// Writing LHA archives: level-2 headers, one member after the other, then the end mark (a 0 byte).
//
// Level-2 header, all numbers little-endian:
//   0 header size (whole header)  2 method "-lh5-"  7 packed size  11 original size
//   15 modification time (Unix)   19 0x20  20 level 2  21 CRC-16 of the data  23 OS id
//   24 size of the first extended header, then extended headers [type, data, size of the next],
//   the last followed by a size of 0. Extended headers written: 0x00 header CRC, 0x01 file name,
//   0x02 folder name (parts ended by 0xFF), 0x40 MS-DOS attribute.

#include "lha/Lha.h"
#include "vb/Utf8Path.h"
#include "lha/Lh5.h"

#include "vb/AtomicFile.h"
#include "vb/Error.h"
#include "vb/Sjis.h"
#include "vb/Unicode.h"

#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include <sys/stat.h>

namespace lha {
namespace fs = std::filesystem;

namespace {

using detail::compressLh5;
using detail::crc16;

constexpr char kOsId = 'M';  // as the MS-DOS and Windows archivers mark their members
constexpr std::uint16_t kAttrFile = 0x20;
constexpr std::uint16_t kAttrFolder = 0x10;


[[noreturn]] void fail(const fs::path& archive, const std::string& what) {
    throw Error("アーカイブ「" + vb::utf8Text(archive) + "」を作成できません: " + what);
}

void putLe16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
void putLe32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void setLe16(std::string& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>(v >> 8);
}

// The parts of a member name; empty when the name is not a plain relative path.
std::vector<std::string> nameParts(const std::string& name) {
    std::vector<std::string> parts;
    if (name.empty() || name.front() == '/') return {};
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = name.find('/', start);
        std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (slash == std::string::npos) {
            // A folder member may be written with a trailing '/'.
            if (!part.empty()) parts.push_back(std::move(part));
            break;
        }
        parts.push_back(std::move(part));
        start = slash + 1;
    }
    for (const auto& p : parts)
        if (p.empty() || p == "." || p == "..") return {};
    return parts;
}

// Shift-JIS form of one name part; throws when a character has no code page 932 form or would
// read back as a folder separator.
std::string sjisPart(const fs::path& archive, const std::string& name, const std::string& part) {
    for (char32_t cp : vb::toCodePoints(part)) {
        const int code = vb::sjisCode(cp);
        if (code < 0 || cp == 0xFFFD) fail(archive, "メンバー名「" + name + "」にシフトJISで書けない文字があります");
        if (code == 0x5C || code == 0xFF || cp == 0) fail(archive, "メンバー名「" + name + "」に使えない文字があります");
    }
    return vb::toSjis(part);
}

struct Header {
    std::string method;
    std::uint32_t packed = 0;
    std::uint32_t original = 0;
    std::uint32_t mtime = 0;
    std::uint16_t crc = 0;
    std::uint16_t attribute = kAttrFile;
    std::string fileName;    // Shift-JIS
    std::string folderName;  // Shift-JIS, parts each ended by 0xFF
};

std::string headerBytes(const Header& h) {
    std::string out;
    putLe16(out, 0);  // header size, set below
    out += h.method;
    putLe32(out, h.packed);
    putLe32(out, h.original);
    putLe32(out, h.mtime);
    out.push_back(0x20);
    out.push_back(2);
    putLe16(out, h.crc);
    out.push_back(kOsId);

    auto ext = [&out](unsigned char type, const std::string& data) {
        putLe16(out, static_cast<std::uint16_t>(3 + data.size()));
        out.push_back(static_cast<char>(type));
        out += data;
    };
    ext(0x00, std::string(2, '\0'));
    const std::size_t crcAt = out.size() - 2;
    ext(0x01, h.fileName);
    if (!h.folderName.empty()) ext(0x02, h.folderName);
    std::string attr;
    putLe16(attr, h.attribute);
    ext(0x40, attr);
    putLe16(out, 0);
    // A header whose size has a low byte of 0 would read as the end mark: one byte of padding.
    if ((out.size() & 0xFF) == 0) out.push_back(0);
    setLe16(out, 0, static_cast<std::uint16_t>(out.size()));
    setLe16(out, crcAt, crc16(0, out.data(), out.size()));
    return out;
}

std::uint32_t mtimeOf(const struct stat& st) {
    if (st.st_mtime <= 0) return 0;
    if (st.st_mtime > 0xFFFFFFFFLL) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(st.st_mtime);
}

std::string readWhole(const fs::path& archive, const Member& m, std::uint64_t expected) {
    std::ifstream in(m.source, std::ios::binary);
    if (!in) fail(archive, "「" + vb::utf8Text(m.source) + "」を読めません");
    std::string data;
    data.resize(static_cast<std::size_t>(expected));
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    if (static_cast<std::uint64_t>(in.gcount()) != expected || in.peek() != std::char_traits<char>::eof())
        fail(archive, "「" + vb::utf8Text(m.source) + "」が読み取り中に変わりました");
    return data;
}

}  // namespace

void writeArchive(const fs::path& archive, const std::vector<Member>& members) {
    detail::writeArchive(archive, members, false);
}

void detail::writeArchive(const fs::path& archive, const std::vector<Member>& members, bool alwaysLh5) {
    if (members.empty()) fail(archive, "書き込むファイルがありません");

    vb::AtomicFile out;
    try {
        out.open(vb::utf8Text(archive));
    } catch (const vb::Error& e) {
        fail(archive, e.Description);
    }

    std::set<std::string> seen;
    try {
        for (const Member& m : members) {
            const std::vector<std::string> parts = nameParts(m.name);
            if (parts.empty()) fail(archive, "メンバー名「" + m.name + "」は相対パスではありません");
            std::string joined;
            for (const auto& p : parts) joined += (joined.empty() ? "" : "/") + p;
            if (!seen.insert(joined).second) fail(archive, "メンバー名「" + m.name + "」が重複しています");

            struct stat st {};
            if (::stat(m.source.c_str(), &st) != 0)
                fail(archive, "「" + vb::utf8Text(m.source) + "」が見つかりません");

            Header h;
            h.mtime = mtimeOf(st);
            if (S_ISDIR(st.st_mode)) {
                h.method = "-lhd-";
                h.attribute = kAttrFolder;
                for (const auto& p : parts) h.folderName += sjisPart(archive, m.name, p) + '\xFF';
                out.write(headerBytes(h));
                continue;
            }
            if (!S_ISREG(st.st_mode)) fail(archive, "「" + vb::utf8Text(m.source) + "」は通常のファイルではありません");
            const auto size = static_cast<std::uint64_t>(st.st_size);
            if (size > 0xFFFFFFFFull) fail(archive, "「" + vb::utf8Text(m.source) + "」は大きすぎます");

            for (std::size_t i = 0; i + 1 < parts.size(); ++i)
                h.folderName += sjisPart(archive, m.name, parts[i]) + '\xFF';
            h.fileName = sjisPart(archive, m.name, parts.back());

            const std::string data = readWhole(archive, m, size);
            h.original = static_cast<std::uint32_t>(data.size());
            h.crc = crc16(0, data.data(), data.size());
            std::string packed = data.empty() ? std::string() : compressLh5(data);
            if (!packed.empty() && (packed.size() < data.size() || alwaysLh5)) {
                h.method = "-lh5-";
                h.packed = static_cast<std::uint32_t>(packed.size());
                out.write(headerBytes(h));
                out.write(packed);
            } else {
                h.method = "-lh0-";
                h.packed = h.original;
                out.write(headerBytes(h));
                out.write(data);
            }
        }
        out.write(std::string(1, '\0'));
        out.commit();
    } catch (const vb::Error& e) {
        out.discard();
        fail(archive, e.Description);
    } catch (const std::bad_alloc&) {
        out.discard();
        fail(archive, "メモリが足りません");
    }
}

}  // namespace lha
