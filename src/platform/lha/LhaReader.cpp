// Reading LHA archives through libarchive: listing, extracting and checking against the sources.
//
// libarchive turns the names into the characters of the current locale; it is told that the
// archive holds code page 932 and reads under a UTF-8 locale of this thread's own, so that names
// arrive as UTF-8 whatever locale the program runs in. Every member is read through to its end
// and its CRC checked. The data of a -lh5- member with a level-2 header (what the suite and
// today's archivers write) is decoded by the suite's own table-driven decoder, faster than
// libarchive's; libarchive reads its header and skips its data. Every other member is read by
// libarchive, which checks its CRC itself.
//
// libarchive is opened on the first read, not with the program: it brings the XML, compression
// and encryption libraries of its other formats, which the backup program's start does not need.

#include "lha/Lha.h"
#include "vb/AtomicFile.h"
#include "vb/Utf8Path.h"
#include "lha/Lh5.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <system_error>
#include <type_traits>

#include <dlfcn.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lha {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// libarchive's shared object (its ABI has kept this name since version 3.0).
constexpr const char* kArchiveLibrary = "libarchive.so.13";

// The functions of libarchive the reader calls, looked up in the opened library.
struct ArchiveCalls {
    decltype(&::archive_read_new) archive_read_new = nullptr;
    decltype(&::archive_read_free) archive_read_free = nullptr;
    decltype(&::archive_read_support_format_lha) archive_read_support_format_lha = nullptr;
    decltype(&::archive_read_set_format_option) archive_read_set_format_option = nullptr;
    decltype(&::archive_read_open_filename) archive_read_open_filename = nullptr;
    decltype(&::archive_read_next_header) archive_read_next_header = nullptr;
    decltype(&::archive_read_header_position) archive_read_header_position = nullptr;
    decltype(&::archive_read_data_skip) archive_read_data_skip = nullptr;
    decltype(&::archive_read_data) archive_read_data = nullptr;
    decltype(&::archive_error_string) archive_error_string = nullptr;
    decltype(&::archive_format_name) archive_format_name = nullptr;
    decltype(&::archive_entry_pathname_utf8) archive_entry_pathname_utf8 = nullptr;
    decltype(&::archive_entry_filetype) archive_entry_filetype = nullptr;
    decltype(&::archive_entry_size_is_set) archive_entry_size_is_set = nullptr;
    decltype(&::archive_entry_size) archive_entry_size = nullptr;
    decltype(&::archive_entry_mtime) archive_entry_mtime = nullptr;
};

ArchiveCalls openArchiveCalls(const char* soname) {
    void* lib = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = ::dlerror();
        throw Error("LHA を読むライブラリ「" + std::string(soname) + "」を読み込めません" +
                    (why ? ": " + std::string(why) : std::string()));
    }
    ArchiveCalls c;
    std::string missing;
    const auto bind = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
        if (!fn && missing.empty()) missing = name;
    };
#define RAVO_BIND(name) bind(c.name, #name)
    RAVO_BIND(archive_read_new);
    RAVO_BIND(archive_read_free);
    RAVO_BIND(archive_read_support_format_lha);
    RAVO_BIND(archive_read_set_format_option);
    RAVO_BIND(archive_read_open_filename);
    RAVO_BIND(archive_read_next_header);
    RAVO_BIND(archive_read_header_position);
    RAVO_BIND(archive_read_data_skip);
    RAVO_BIND(archive_read_data);
    RAVO_BIND(archive_error_string);
    RAVO_BIND(archive_format_name);
    RAVO_BIND(archive_entry_pathname_utf8);
    RAVO_BIND(archive_entry_filetype);
    RAVO_BIND(archive_entry_size_is_set);
    RAVO_BIND(archive_entry_size);
    RAVO_BIND(archive_entry_mtime);
#undef RAVO_BIND
    if (!missing.empty()) {
        ::dlclose(lib);
        throw Error("LHA を読むライブラリ「" + std::string(soname) + "」に " + missing + " がありません");
    }
    return c;  // the library stays open for the rest of the process
}

// Opened on the first call; a library that cannot be opened is tried again at the next.
const ArchiveCalls& archiveCalls() {
    static const ArchiveCalls calls = openArchiveCalls(kArchiveLibrary);
    return calls;
}

[[noreturn]] void broken(const fs::path& archive, const std::string& what) {
    throw Error("アーカイブ「" + vb::utf8Text(archive) + "」を読めません: " + what);
}

std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// libarchive ends an archive cut off right after a member as if it were complete. Every LHA
// archiver ends its archives with a 0 byte after the last member: its absence means the file
// was cut off. Returns false when the header cannot be judged (an unknown level).
bool endMarkFollows(const fs::path& archive, std::int64_t headerPos, bool& known) {
    known = false;
    std::ifstream in(archive, std::ios::binary);
    if (!in) return false;
    in.seekg(headerPos);
    std::array<unsigned char, 28> h{};
    in.read(reinterpret_cast<char*>(h.data()), h.size());
    if (in.gcount() < 22) return false;
    std::uint64_t headerSize = 0;
    switch (h[20]) {
    case 0:
    case 1: headerSize = h[0] + 2u; break;
    case 2: headerSize = h[0] | h[1] << 8; break;
    case 3:
        if (in.gcount() < 28) return false;
        headerSize = le32(&h[24]);
        break;
    default: return false;
    }
    known = true;
    const std::uint64_t end = static_cast<std::uint64_t>(headerPos) + headerSize + le32(&h[7]);
    in.clear();
    in.seekg(static_cast<std::streamoff>(end));
    char mark = 1;
    in.read(&mark, 1);
    return in.gcount() == 1 && mark == 0;
}

// A UTF-8 locale for this thread while it lives (the process's locale stays as it is).
class Utf8Locale {
public:
    Utf8Locale() {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            loc_ = ::newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
            if (loc_) break;
        }
        if (loc_) old_ = ::uselocale(loc_);
    }
    ~Utf8Locale() {
        if (!loc_) return;
        ::uselocale(old_);
        ::freelocale(loc_);
    }
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
    locale_t loc_ = static_cast<locale_t>(nullptr);
    locale_t old_ = static_cast<locale_t>(nullptr);
};

// One member as the reader sees it.
struct Entry {
    std::string name;     // UTF-8, '/'-separated, no trailing '/'
    std::string method;   // "-lh5-"
    std::uint64_t size = 0;
    std::int64_t mtime = 0;
    bool directory = false;
    bool regular = false;
};

// Reads the archive member by member; `onEntry` gets each member and a function that hands over
// its data chunk by chunk (it must be read through; what is left is read and checked here).
class Reader {
public:
    explicit Reader(const fs::path& archive) : archive_(archive) {
        try {
            x_ = &archiveCalls();
        } catch (const Error& e) {
            broken(archive, e.what());
        }
        std::error_code ec;
        if (!fs::exists(archive, ec)) broken(archive, "ファイルがありません");
        if (!fs::is_regular_file(archive, ec)) broken(archive, "ファイルではありません");
        // Held by its owner at once: a constructor that throws below runs no destructor, but
        // its members are destroyed.
        handle_.reset(x_->archive_read_new());
        a_ = handle_.get();
        if (!a_) broken(archive, "メモリが足りません");
        x_->archive_read_support_format_lha(a_);
        if (x_->archive_read_set_format_option(a_, "lha", "hdrcharset", "CP932") != ARCHIVE_OK) fail();
        if (x_->archive_read_open_filename(a_, archive.c_str(), kChunk) != ARCHIVE_OK) fail();
        file_.fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
        if (file_.fd < 0) broken(archive, std::strerror(errno));
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    using DataSink = std::function<void(const char*, std::size_t)>;

    // Calls onEntry for every member; onEntry returns the sink for its data (or an empty one).
    void run(const std::function<DataSink(const Entry&)>& onEntry) {
        std::int64_t lastHeader = -1;
        for (;;) {
            archive_entry* e = nullptr;
            const int r = x_->archive_read_next_header(a_, &e);
            if (r == ARCHIVE_EOF) break;
            if (r != ARCHIVE_OK) fail();
            lastHeader = x_->archive_read_header_position(a_);
            const Entry entry = describe(e);
            DataSink sink = onEntry(entry);
            std::uint64_t total = 0;
            if (entry.regular && decodeOwn(lastHeader, entry, sink, total)) {
                if (x_->archive_read_data_skip(a_) != ARCHIVE_OK) fail();
                if (total != entry.size) broken(archive_, "「" + entry.name + "」の長さが合いません");
                continue;
            }
            std::array<char, kChunk> buf;
            for (;;) {
                const la_ssize_t n = x_->archive_read_data(a_, buf.data(), buf.size());
                if (n < 0) fail();
                if (n == 0) break;
                total += static_cast<std::uint64_t>(n);
                if (sink) sink(buf.data(), static_cast<std::size_t>(n));
            }
            if (entry.regular && total != entry.size)
                broken(archive_, "「" + entry.name + "」の長さが合いません");
        }
        if (lastHeader < 0) broken(archive_, "ファイルが入っていません");
        bool known = false;
        if (!endMarkFollows(archive_, lastHeader, known) && known)
            broken(archive_, "ファイルの終わりが欠けています");
    }

private:
    // Decodes the data of the member whose header starts at `headerPos` when it is -lh5- with a
    // level-2 header, checking its CRC; false (nothing read) for any other member.
    bool decodeOwn(std::int64_t headerPos, const Entry& entry, const DataSink& sink, std::uint64_t& total) {
        // -lh6- and -lh7- (larger windows, from other archivers) stay with libarchive: the suite
        // writes none to check the decoder against.
        if (entry.method != "-lh5-") return false;
        const int dictionaryBits = 13;
        std::array<unsigned char, 24> h{};
        if (::pread(file_.fd, h.data(), h.size(), headerPos) != static_cast<ssize_t>(h.size()) || h[20] != 2 ||
            std::memcmp(&h[2], entry.method.data(), 5) != 0)
            return false;
        const std::uint64_t headerSize = h[0] | h[1] << 8;
        const std::uint64_t packed = le32(&h[7]);
        const std::uint64_t size = le32(&h[11]);
        const std::uint16_t storedCrc = static_cast<std::uint16_t>(h[21] | h[22] << 8);
        auto at = static_cast<std::uint64_t>(headerPos) + headerSize;
        const std::uint64_t end = at + packed;
        const detail::PackedSource read = [&](unsigned char* buf, std::size_t n) -> std::size_t {
            n = static_cast<std::size_t>(std::min<std::uint64_t>(n, end - at));
            if (n == 0) return 0;
            ssize_t got;
            do got = ::pread(file_.fd, buf, n, static_cast<off_t>(at));
            while (got < 0 && errno == EINTR);
            if (got < 0) broken(archive_, std::strerror(errno));
            at += static_cast<std::uint64_t>(got);
            return static_cast<std::size_t>(got);
        };
        std::uint16_t crc = 0;
        const char* bad = detail::decodeLh5(dictionaryBits, size, read, [&](const unsigned char* p, std::size_t n) {
            total += n;
            if (sink) sink(reinterpret_cast<const char*>(p), n);
        }, crc);
        if (bad) broken(archive_, "「" + entry.name + "」: " + bad);
        if (crc != storedCrc) broken(archive_, "「" + entry.name + "」の CRC が合いません");
        return true;
    }

    [[noreturn]] void fail() {
        const char* s = x_->archive_error_string(a_);
        broken(archive_, s && *s ? std::string(s) : std::string("壊れています"));
    }

    Entry describe(archive_entry* e) {
        Entry out;
        const char* utf8 = x_->archive_entry_pathname_utf8(e);
        if (!utf8 || !*utf8) broken(archive_, "名前のないファイルがあります");
        std::string name = utf8;
        while (name.size() > 1 && name.back() == '/') name.pop_back();
        out.name = name;
        const char* format = x_->archive_format_name(a_);
        if (format && std::strncmp(format, "lha ", 4) == 0) out.method = format + 4;
        const auto type = x_->archive_entry_filetype(e);
        out.directory = type == AE_IFDIR;
        out.regular = type == AE_IFREG;
        out.size = out.regular && x_->archive_entry_size_is_set(e) ? static_cast<std::uint64_t>(x_->archive_entry_size(e)) : 0;
        out.mtime = x_->archive_entry_mtime(e);
        return out;
    }

    const ArchiveCalls* x_ = nullptr;  // libarchive's functions
    Utf8Locale locale_;  // before a_: libarchive takes the locale's character set when it starts
    fs::path archive_;
    struct Free {
        void operator()(archive* a) const { archiveCalls().archive_read_free(a); }
    };
    std::unique_ptr<archive, Free> handle_;
    archive* a_ = nullptr;  // handle_'s archive
    struct File {
        int fd = -1;
        ~File() {
            if (fd >= 0) ::close(fd);
        }
    } file_;  // the archive, for the data the reader decodes itself
};

// The parts of a member name that is safe to extract; throws for an absolute name or a name that
// climbs out with "..".
std::vector<std::string> safeParts(const fs::path& archive, const std::string& name) {
    if (name.empty() || name.front() == '/')
        broken(archive, "絶対パスのファイル名「" + name + "」は展開できません");
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t slash = name.find('/', start);
        if (slash == std::string::npos) slash = name.size();
        std::string part = name.substr(start, slash - start);
        if (part == "..") broken(archive, "「..」を含むファイル名「" + name + "」は展開できません");
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        start = slash + 1;
    }
    if (parts.empty()) broken(archive, "ファイル名「" + name + "」は展開できません");
    return parts;
}

std::atomic<unsigned> g_counter{0};

// What one extraction has put on the disk, taken back when it is refused.
class Extraction {
public:
    Extraction(const fs::path& archive, const fs::path& dir) : archive_(archive), dir_(dir) {}
    ~Extraction() {
        if (!done_) rollBack();
    }

    // Creates `folder` and the folders above it that are missing, remembering the new ones.
    void makeFolders(const fs::path& folder) {
        std::vector<fs::path> missing;
        std::error_code ec;
        for (fs::path p = folder; !p.empty(); p = p.parent_path()) {
            if (fs::is_directory(p, ec)) break;
            if (fs::exists(fs::symlink_status(p, ec)))
                broken(archive_, "「" + vb::utf8Text(p) + "」はフォルダーではありません");
            missing.push_back(p);
            if (p == p.parent_path()) break;
        }
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            if (!fs::create_directory(*it, ec) && ec) vb::raiseWriteError(ec.value(), vb::utf8Text(*it));
            folders_.push_back(*it);
        }
    }

    // Opens a temporary file beside `target`; the data goes there until commit().
    int openTemp(const fs::path& target) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path t = target.parent_path() /
                               vb::utf8Path("." + vb::utf8Text(target.filename()) + "." + std::to_string(::getpid()) + "-" +
                                      std::to_string(g_counter.fetch_add(1)) + ".part");
            const int fd = ::open(t.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
            if (fd >= 0) {
                temps_.push_back({t, target});
                return fd;
            }
            if (errno != EEXIST) vb::raiseWriteError(errno, vb::utf8Text(target));
        }
        vb::raiseWriteError(EEXIST, vb::utf8Text(target));
    }

    void writeAll(int fd, const fs::path& target, const char* p, std::size_t n) {
        while (n > 0) {
            const ssize_t w = ::write(fd, p, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) vb::raiseWriteError(w < 0 ? errno : ENOSPC, vb::utf8Text(target));
            p += w;
            n -= static_cast<std::size_t>(w);
        }
    }

    void finishTemp(int fd, const fs::path& target, std::int64_t mtime) {
        const bool ok = ::fsync(fd) == 0;
        const int err = errno;
        if (::close(fd) != 0 || !ok) vb::raiseWriteError(ok ? errno : err, vb::utf8Text(target));
        const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(mtime), 0}};
        ::utimensat(AT_FDCWD, temps_.back().first.c_str(), times, 0);
    }

    // Renames every temporary file onto its name.
    void commit() {
        for (auto& [temp, target] : temps_) {
            std::error_code ec;
            if (fs::is_directory(fs::symlink_status(target, ec)))
                broken(archive_, "「" + vb::utf8Text(target) + "」はフォルダーです");
            if (::rename(temp.c_str(), target.c_str()) != 0) vb::raiseWriteError(errno, vb::utf8Text(target));
            placed_.push_back(target);
            temp.clear();
        }
        for (const auto& f : folders_) syncFolder(f.parent_path());
        syncFolder(dir_);
        done_ = true;
    }

private:
    static void syncFolder(const fs::path& folder) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        ::fsync(fd);
        ::close(fd);
    }

    void rollBack() noexcept {
        std::error_code ec;
        for (const auto& [temp, target] : temps_)
            if (!temp.empty()) fs::remove(temp, ec);
        for (const auto& p : placed_) fs::remove(p, ec);
        for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) fs::remove(*it, ec);
    }

    fs::path archive_;
    fs::path dir_;
    std::vector<std::pair<fs::path, fs::path>> temps_;
    std::vector<fs::path> placed_;
    std::vector<fs::path> folders_;
    bool done_ = false;
};

}  // namespace

void detail::loadArchiveLibrary(const char* soname) { openArchiveCalls(soname); }

std::vector<Listed> listArchive(const fs::path& archive) {
    std::vector<Listed> out;
    Reader reader(archive);
    reader.run([&](const Entry& e) -> Reader::DataSink {
        out.push_back({e.name, e.size, e.method, e.directory});
        return {};
    });
    return out;
}

std::vector<fs::path> extractArchive(const fs::path& archive, const fs::path& dir) {
    Reader reader(archive);
    Extraction x(archive, dir);
    x.makeFolders(dir);
    std::vector<fs::path> out;
    int fd = -1;
    fs::path target;
    std::int64_t mtime = 0;
    auto closeOpen = [&] {
        if (fd >= 0) {
            const int f = fd;
            fd = -1;
            x.finishTemp(f, target, mtime);
        }
    };
    try {
        reader.run([&](const Entry& e) -> Reader::DataSink {
            closeOpen();
            fs::path p = dir;
            for (const auto& part : safeParts(archive, e.name)) p /= vb::utf8Path(part);
            if (e.directory) {
                x.makeFolders(p);
                out.push_back(p);
                return {};
            }
            if (!e.regular) broken(archive, "「" + e.name + "」はファイルでもフォルダーでもありません");
            x.makeFolders(p.parent_path());
            target = p;
            mtime = e.mtime;
            fd = x.openTemp(p);
            out.push_back(p);
            return [&](const char* data, std::size_t n) { x.writeAll(fd, target, data, n); };
        });
        closeOpen();
    } catch (...) {
        if (fd >= 0) ::close(fd);
        throw;
    }
    x.commit();
    return out;
}

void verifyArchive(const fs::path& archive, const std::vector<Member>& members) {
    auto differs = [&](const std::string& what) -> void {
        throw Error("アーカイブ「" + vb::utf8Text(archive) + "」が元のファイルと違います: " + what);
    };
    std::size_t index = 0;
    std::ifstream source;
    std::uint64_t offset = 0;
    std::string name;
    std::vector<char> buf;
    Reader reader(archive);
    reader.run([&](const Entry& e) -> Reader::DataSink {
        if (index >= members.size()) differs("余分なファイル「" + e.name + "」があります");
        const Member& m = members[index++];
        std::string expected = m.name;
        while (expected.size() > 1 && expected.back() == '/') expected.pop_back();
        if (e.name != expected) differs("「" + expected + "」の位置に「" + e.name + "」があります");
        std::error_code ec;
        const bool folder = fs::is_directory(m.source, ec);
        if (folder != e.directory) differs("「" + e.name + "」の種類が違います");
        if (folder) return {};
        const auto size = fs::file_size(m.source, ec);
        if (ec) differs("「" + vb::utf8Text(m.source) + "」を読めません");
        if (size != e.size) differs("「" + e.name + "」の長さが違います");
        source.close();
        source.clear();
        source.open(m.source, std::ios::binary);
        if (!source) differs("「" + vb::utf8Text(m.source) + "」を読めません");
        offset = 0;
        name = e.name;
        return [&](const char* data, std::size_t n) {
            buf.resize(n);
            source.read(buf.data(), static_cast<std::streamsize>(n));
            const auto got = static_cast<std::size_t>(source.gcount());
            const auto mismatch = std::mismatch(data, data + std::min(n, got), buf.data());
            const auto at = static_cast<std::size_t>(mismatch.first - data);
            if (at < n) differs("「" + name + "」の " + std::to_string(offset + at) + " バイト目が違います");
            offset += n;
        };
    });
    if (index != members.size()) differs("「" + members[index].name + "」がありません");
}

}  // namespace lha
