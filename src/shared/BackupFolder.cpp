#include "shared/BackupFolder.h"

#include "shared/Journal.h"

#include "vb/AtomicFile.h"
#include "vb/Error.h"
#include "vb/TempSweep.h"
#include "vb/Utf8Path.h"
#include "win/FileLock.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Common {
namespace fs = std::filesystem;

// (Helpers of this file under a name of their own: the library's files are compiled together.)
namespace backup_folder_detail {

constexpr const char* MarkHead = "RAVO-BACKUP-MARK";
constexpr const char* MarkPrefix = "RavoChange.";
constexpr const char* MarkSuffix = ".mark";
constexpr const char* JournalSuffix = ".journal";
constexpr const char* OwedInfix = ".owed.";

// The folder of a path, with its separator ("" for a bare name).
std::string folderPart(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool endsWithText(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The id of a mark's file name, "" when the name is no mark's.
std::string markIdOf(const std::string& name) {
    const std::string prefix = MarkPrefix, suffix = MarkSuffix;
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        !endsWithText(name, suffix))
        return {};
    return name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
}

// What a recovery that leaves the backup folder to itself tells, ending with what to do.
const char* const RetakeBackupText =
    "ジョブの自動バックアップは、ジョブを選んでメインメニューを終了すると取り直されます。";

// The backup root beside the program folder of a journal at journalPath ("" for none).
std::string journalBackupRoot(const std::string& journalPath) {
    const std::string prog = folderPart(journalPath);
    if (prog.size() < 2) return {};
    const std::string parent = folderPart(prog.substr(0, prog.size() - 1));
    return parent.empty() ? std::string() : parent + "VandrelBackUp/";
}

// Whether the journal at journalPath stands beside the backup root root (its program folder's
// parent is root's).
bool standsBeside(const std::string& journalPath, const std::string& root) {
    const std::string its = journalBackupRoot(journalPath);
    if (its.empty()) return false;
    std::error_code ec;
    return fs::equivalent(vb::utf8Path(its), vb::utf8Path(root), ec) && !ec;
}

// The journal that stands to the backup root root as journalPath stood to its own: the same
// program folder name and file name, under root's parent ("" when it has no such parts).
std::string besideRoot(const std::string& root, const std::string& journalPath) {
    const std::string prog = folderPart(journalPath);
    if (prog.size() < 2 || root.size() < 2) return {};
    const std::string progName = prog.substr(folderPart(prog.substr(0, prog.size() - 1)).size());
    const std::string parent = folderPart(root.substr(0, root.size() - 1));
    if (parent.empty() || progName.empty()) return {};
    return parent + progName + journalPath.substr(prog.size());
}

std::string quotedList(const std::set<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += "「" + n + "」";
    return out;
}

}  // namespace backup_folder_detail

using namespace backup_folder_detail;

std::string hexOfBytes(const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

std::string bytesOfHex(const std::string& hex) {
    auto v = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        vb::raise(5, "Broken journal");
    };
    if (hex.size() % 2) vb::raise(5, "Broken journal");
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) out += static_cast<char>(v(hex[i]) * 16 + v(hex[i + 1]));
    return out;
}

std::string folderIdentity(const std::string& path) {
#ifndef _WIN32
    struct stat st {};
    if (path.empty() || ::stat(vb::utf8Path(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    return hexOfBytes(std::to_string(static_cast<unsigned long long>(st.st_dev))) + "-" +
           hexOfBytes(std::to_string(static_cast<unsigned long long>(st.st_ino)));
#else
    (void)path;
    return {};
#endif
}

std::optional<std::string> readChangeFile(const std::string& path, std::uintmax_t limit, const std::string& what) {
    const fs::path p = vb::utf8Path(path);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(p, ec))) return std::nullopt;
    const auto notRegular = [&] {
        return JournalStop(75, what + "「" + path + "」は通常のファイルではない（名前付きパイプ、デバイス、またはそれへのリンク）"
                                   "ため、読み込みませんでした。「" + path + "」が何かを確かめてください。");
    };
    const auto tooLarge = [&](std::uintmax_t size) {
        return JournalStop(75, what + "「" + path + "」は大きすぎる（" + std::to_string(size) + " バイト。読み込むのは " +
                                   std::to_string(limit) + " バイトまで）ため、読み込みませんでした。「" + path +
                                   "」が何かを確かめてください。");
    };
#ifndef _WIN32
    // Looked at before it is opened (a device is never opened), then opened without waiting (a
    // FIFO put in its place meanwhile opens at once) and looked at again.
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ELOOP) throw notRegular();  // a link to nothing
        vb::raise(75, "'" + path + "' cannot be read");
    }
    if (!S_ISREG(st.st_mode)) throw notRegular();
    if (static_cast<std::uintmax_t>(st.st_size) > limit) throw tooLarge(static_cast<std::uintmax_t>(st.st_size));
    const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) vb::raise(75, "'" + path + "' cannot be read");
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        throw notRegular();
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            vb::raise(57, "Device I/O error: " + path);
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > limit) {
            ::close(fd);
            throw tooLarge(bytes.size());
        }
    }
    ::close(fd);
    return bytes;
#else
    if (!fs::is_regular_file(p, ec)) throw notRegular();
    const std::uintmax_t size = fs::file_size(p, ec);
    if (!ec && size > limit) throw tooLarge(size);
    std::ifstream in(p, std::ios::binary);
    if (!in) vb::raise(75, "'" + path + "' cannot be read");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) vb::raise(57, "Device I/O error: " + path);
    if (bytes.size() > limit) throw tooLarge(bytes.size());
    return bytes;
#endif
}

// ---- The mark ----

std::string newBackupMarkId() {
    std::random_device rd;
    std::string id;
    static const char* d = "0123456789abcdef";
    for (int i = 0; i < 8; ++i) {
        const unsigned v = rd();
        for (int k = 0; k < 4; ++k) id += d[(v >> (k * 4)) & 15];
    }
    return id;
}

std::string backupMarkPath(const std::string& root, const std::string& id) { return root + MarkPrefix + id + MarkSuffix; }

void writeBackupMark(const std::string& markPath, const std::string& journalPath) {
    vb::replaceFile(markPath, std::string(MarkHead) + "\njournal " + hexOfBytes(journalPath) + "\n");
}

std::optional<std::string> backupMarkHolder(const std::string& markPath) {
    const std::optional<std::string> bytes = readChangeFile(markPath, MarkSizeLimit, "バックアップフォルダにある変更の印");
    if (!bytes) return std::nullopt;
    return backupMarkHolderOf(*bytes);
}

std::string backupMarkHolderOf(const std::string& bytes) {
    const std::string head = std::string(MarkHead) + "\n", line = "\njournal ";
    if (bytes.compare(0, head.size(), head) != 0) return std::string();
    const std::size_t at = bytes.find(line);
    if (at == std::string::npos) return std::string();
    const std::size_t start = at + line.size(), end = bytes.find('\n', start);
    try {
        return bytesOfHex(bytes.substr(start, end == std::string::npos ? std::string::npos : end - start));
    } catch (const vb::Error&) {
        return std::string();
    }
}

bool sameJournal(const std::string& a, const std::string& b) {
    if (a == b) return true;
    const std::string fa = folderPart(a), fb = folderPart(b);
    if (a.substr(fa.size()) != b.substr(fb.size()) || fa.empty() || fb.empty()) return false;
    std::error_code ec;
    return fs::equivalent(vb::utf8Path(fa), vb::utf8Path(fb), ec) && !ec;
}

void removeLeftBackupMarks(const std::string& journalPath, const std::string& root) {
    if (root.empty()) return;
    std::vector<std::string> left;
    std::error_code ec;
    for (fs::directory_iterator it(vb::utf8Path(root), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = vb::utf8Text(it->path().filename());
        const std::string id = markIdOf(name);
        // The mark of steps owed to this folder stays for them.
        if (id.empty() || pathExists(owedJournalPath(journalPath, id))) continue;
        try {
            const std::optional<std::string> holder = backupMarkHolder(root + name);
            if (holder && !holder->empty() && sameJournal(*holder, journalPath)) left.push_back(root + name);
        } catch (const vb::Error&) {
            // (Not a mark that can be read: no change's, and never waited on.)
        }
    }
    for (const std::string& m : left) removeAll(m);
}

// ---- Whose the backup folder beside is ----

BackupClaimFound claimBackupFolder(const std::string& root, const std::string& markId, const std::string& recordedIdentity,
                                   const std::string& journalPath, const std::string& origin) {
    std::error_code ec;
    if (root.empty() || !fs::is_directory(vb::utf8Path(root), ec)) return {BackupClaim::Missing, {}};
    const std::string mark = backupMarkPath(root, markId);
    const std::optional<std::string> holder = markId.empty() ? std::nullopt : backupMarkHolder(mark);
    const auto isThisJournal = [&](const std::string& j) { return sameJournal(j, journalPath) || sameJournal(j, origin); };
    if (holder && !holder->empty() && isThisJournal(*holder)) return {BackupClaim::Own, {}};
    // The folder the change began in (reached by another path, or under a renamed parent), as
    // far as the file system tells; a journal of the release before recorded none.
    const std::string here = folderIdentity(root);
    const bool recorded = !recordedIdentity.empty() && !here.empty();
    const bool sameFolder = recorded && recordedIdentity == here;
    if (!holder) {
        // Without the mark: the change's steps there were done by another copy of the program
        // folder (or the mark went by hand), or the folder is another than the change's.
        return recorded && !sameFolder ? BackupClaimFound{BackupClaim::NotItsFolder, {}} : BackupClaimFound{BackupClaim::Done, {}};
    }
    if (!holder->empty()) {
        // Held by a journal beside this folder that still records the mark: the journal the
        // mark names (a copy of the program folder beside this one), or, in a copy of the whole
        // installation, the journal standing where it stood. That journal carries them on.
        for (const std::string& j : {*holder, besideRoot(root, *holder)}) {
            if (j.empty() || isThisJournal(j) || !standsBeside(j, root)) continue;
            std::optional<std::string> other;
            try {
                other = readChangeFile(j, JournalSizeLimit, "変更の印「" + mark + "」が指す変更の記録");
            } catch (const JournalStop&) {
                throw;
            } catch (const vb::Error&) {
                return {BackupClaim::HeldElsewhere, j};  // there but unreadable: still held
            }
            if (other && (other->empty() || other->find("\nmark " + markId + "\n") != std::string::npos))
                return {BackupClaim::HeldElsewhere, j};
        }
        // Not the folder the change began in (a copy, or another installation's) or not told:
        // the change's own while the mark stands to this journal as it stood to its holder, that
        // is unless the folder its holder stood beside still holds the mark while the holder has
        // gone from it (the program folder moved alone, the mark copied here without it).
        if (!sameFolder) {
            const std::string first = journalBackupRoot(*holder);
            std::error_code e1;
            const bool thisOne = !first.empty() && fs::equivalent(vb::utf8Path(first), vb::utf8Path(root), e1) && !e1;
            if (!thisOne && !first.empty() && pathExists(backupMarkPath(first, markId)) && !pathExists(*holder))
                return {BackupClaim::NotItsFolder, {}, first};
        }
    } else if (!sameFolder && recorded) {
        // A mark that names no journal, in another folder than the change's.
        return {BackupClaim::NotItsFolder, {}};
    }
    // Left by a journal no longer found where the mark says, or by one beside another copy of
    // the whole installation: taken over.
    writeBackupMark(mark, journalPath);
    return {BackupClaim::Own, {}};
}

// ---- A journal of the release before ----

std::string earlierBackupUnproven(const EarlierBackupSteps& steps, const std::function<bool(const std::string&)>& exists,
                                  std::size_t* asLeft) {
    const auto& moves = steps.moves;
    const std::size_t n = moves.size();
    // Each name as it stood before the change: a name first moved away was there, one first
    // moved into was not (a parked name, made by the change).
    std::map<std::string, bool> before;
    std::set<std::string> parked;
    for (const auto& [a, b] : moves) {
        if (!before.count(a)) before[a] = true;
        if (!before.count(b)) {
            before[b] = false;
            parked.insert(b);
        }
    }
    std::vector<std::size_t> candidates = {std::min(steps.ran, n)};
    if (steps.unsure != static_cast<std::size_t>(-1)) {
        if (steps.unsure == steps.ran && steps.ran < n) candidates.push_back(steps.ran + 1);
        if (steps.unsure + 1 == steps.ran) candidates.push_back(steps.ran - 1);
    }
    std::string mismatch;
    std::set<std::string> unproven;
    bool cannotTell = false;
    for (std::size_t k : candidates) {
        std::map<std::string, bool> now = before;
        for (std::size_t i = 0; i < k; ++i) {
            now[moves[i].first] = false;
            now[moves[i].second] = true;
        }
        // The steps the recovery would carry out or undo, and the names they move, with the
        // parked names it removes.
        const std::size_t from = steps.forward ? k : 0, to = steps.forward ? n : k;
        std::map<std::string, int> uses;
        for (std::size_t i = from; i < to; ++i) {
            ++uses[moves[i].first];
            ++uses[moves[i].second];
        }
        for (const std::string& r : steps.removed)
            if (parked.count(r)) ++uses[r];
        if (uses.empty()) return {};
        std::string found;
        for (const auto& [name, count] : uses) {
            (void)count;
            if (exists(name) == now[name]) continue;
            found = now[name] ? "「" + name + "」が見つからない" : "「" + name + "」がすでにある";
            break;
        }
        if (!found.empty()) {
            if (mismatch.empty()) mismatch = found;
            continue;
        }
        // As the progress leaves them: told apart from the same names after another start
        // finished or undid the steps only by a parked name found, or where each step moves
        // names of its own (done again, or undone again, they change nothing).
        bool evidence = false;
        for (const std::string& p : parked) evidence = evidence || (now[p] && exists(p));
        bool ownNames = true;
        for (const auto& [name, count] : uses) ownNames = ownNames && count == 1;
        if (evidence || ownNames) return {};
        if (asLeft && !cannotTell) *asLeft = k;
        cannotTell = true;
        // (Named only where they are: a parked name the progress leaves empty is not.)
        for (const auto& [name, count] : uses) {
            (void)count;
            if (exists(name)) unproven.insert(name);
        }
    }
    if (cannotTell)
        return (unproven.empty() ? std::string("その手順の名前") : quotedList(unproven)) +
               "が、変更を中断したときのままか、別の起動が続きを済ませたあとかを記録から見分けられない";
    return mismatch;
}

std::string earlierBackupStandingText(const EarlierBackupSteps& steps, std::size_t asLeft, const std::string& root,
                                      const std::function<bool(const std::string&)>& exists) {
    const auto& moves = steps.moves;
    // What each name held before the change (a name first moved away held its own backup; one
    // first moved into was made by the change), and after m of the moves.
    std::map<std::string, std::string> before;
    std::set<std::string> seen;
    for (const auto& [a, b] : moves) {
        if (seen.insert(a).second) before[a] = a;
        seen.insert(b);
    }
    const auto after = [&](std::size_t m) {
        std::map<std::string, std::string> holds = before;
        for (std::size_t i = 0; i < m && i < moves.size(); ++i) {
            const auto it = holds.find(moves[i].first);
            if (it == holds.end()) continue;
            const std::string backup = it->second;
            holds.erase(it);
            holds[moves[i].second] = backup;
        }
        return holds;
    };
    // The place of each backup once the change is finished or undone: its job's letter then.
    std::map<std::string, std::string> home;
    for (const auto& [name, backup] : after(steps.forward ? moves.size() : 0)) home[backup] = name;
    const auto letterOf = [&](const std::string& name) {
        const std::string rest = name.compare(0, root.size(), root) == 0 ? name.substr(root.size()) : std::string();
        return rest.size() == 1 && rest[0] >= 'A' && rest[0] <= 'Z' ? rest : std::string();
    };
    std::string standing;
    std::set<std::string> retaken, misplaced, strays;
    for (const auto& [name, backup] : after(asLeft)) {
        const auto h = home.find(backup);
        if (h == home.end() || h->second == name || !exists(name)) continue;
        const std::string job = letterOf(h->second);
        standing += std::string(standing.empty() ? "" : "、") + "「" + name + "」には" +
                    (job.empty() ? "変更前に「" + backup + "」にあったバックアップ" : "ジョブ「" + job + "」のバックアップ");
        if (!job.empty()) retaken.insert(job);
        misplaced.insert(name);
    }
    if (standing.empty()) return {};
    // A misplaced folder under the letter of a job whose backup is retaken is replaced by it; any
    // other is named.
    for (const std::string& name : misplaced)
        if (!retaken.count(letterOf(name))) strays.insert(name);
    std::string jobs;
    for (const std::string& j : retaken) jobs += "「" + j + "」";
    std::string words = "記録のとおりにバックアップが移されたままなら、いま" + standing +
                        "があります（別の起動がすでに続きを済ませていれば、どのバックアップもそのジョブの文字の下にあります）。";
    if (!jobs.empty())
        words += "どちらの場合も、ジョブ" + jobs +
                 "をそれぞれ選んでメインメニューを終了すると、そのジョブのバックアップがそのジョブの文字の下に取り直されます。";
    for (const std::string& s : strays) words += "「" + s + "」は取り直しでは置き換わりません。中身を確かめてから片付けてください。";
    return words;
}

// ---- Owed journals ----

std::string owedJournalPath(const std::string& journalPath, const std::string& markId) {
    std::string base = journalPath;
    if (endsWithText(base, JournalSuffix)) base.resize(base.size() - std::string(JournalSuffix).size());
    return base + OwedInfix + markId + JournalSuffix;
}

bool isOwedJournalName(const std::string& name) {
    return name.find(OwedInfix) != std::string::npos && endsWithText(name, JournalSuffix) && !vb::isWriteTemporaryName(name);
}

std::vector<std::string> owedJournals(const std::string& appDir) {
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(vb::utf8Path(appDir), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = vb::utf8Text(it->path().filename());
        if (isOwedJournalName(name)) found.push_back(appDir + name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// ---- A journal's steps in its backup folder ----

std::string Journal::oweBackup() const {
    // Only what lies in the backup root, with its progress, going the way the change goes.
    Journal o(owedJournalPath(path_, backupMark_));
    std::vector<std::size_t> kept;  // the indexes of the steps in the backup root
    for (std::size_t i = 0; i < ops.size(); ++i)
        if (inBackup(ops[i])) kept.push_back(i);
    const auto index = [&](std::size_t i) {
        return static_cast<std::size_t>(std::lower_bound(kept.begin(), kept.end(), i) - kept.begin());
    };
    for (std::size_t i : kept) o.ops.push_back(ops[i]);
    o.done = index(done);
    if (backupStep_ > 0 && std::binary_search(kept.begin(), kept.end(), backupStep_ - 1))
        o.backupStep_ = index(backupStep_ - 1) + 1;
    const auto inRoot = [&](const std::vector<std::string>& list) {
        std::vector<std::string> out;
        for (const std::string& p : list)
            if (inBackup(p)) out.push_back(p);
        return out;
    };
    o.staged = inRoot(staged);
    o.cleanup = inRoot(cleanup);
    o.drop = inRoot(drop);
    o.sweep = inRoot(sweep);
    const std::string root = backupRoot();
    if (state == State::Commit && done >= point) {
        o.state = State::Commit;
        o.finishedNotice = owedFinishedText(o.path_, root);
    } else {
        // Undone: a step in the root that may have run before the stop is looked at first, as
        // this journal's undo would (committed with a point past every step, so never finished).
        o.state = state;
        if (state == State::Commit) {
            if (done < ops.size() && inBackup(ops[done]))
                o.point = o.ops.size() + 1;
            else
                o.state = State::Undo;
        }
        o.notice = owedUndoneText(o.path_, root);
    }
    o.backupMark_ = backupMark_;
    o.backupRootId_ = backupRootId_;
    o.holderName_ = path_.substr(folderPart(path_).size());
    // Written whole before this journal records the root left: a recovery stopped between writes
    // it again, the same.
    vb::replaceFile(o.path_, o.text());
    return o.path_;
}

void Journal::checkEarlierBackup() {
    if (!earlierRelease_ || leavesBackup() || !namesBackupRoot_ || !backupLeft()) return;
    EarlierBackupSteps steps;
    steps.forward = state == State::Commit && done >= point;
    std::size_t unsureOp = static_cast<std::size_t>(-1);
    // The step whose progress may not tell: one carried out before its count was written (a
    // commit), one recorded before it was made (a prepared change) or undone before its count
    // went down (an undo).
    if (state == State::Commit)
        unsureOp = done;
    else if (done > 0)
        unsureOp = done - 1;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        if (ops[i].kind != JournalOp::Move || !inBackup(ops[i])) continue;
        if (i == unsureOp) steps.unsure = steps.moves.size();
        if (i < done) ++steps.ran;
        steps.moves.push_back({ops[i].a, ops[i].b});
    }
    for (const std::string& r : steps.forward ? cleanup : staged)
        if (inBackup(r)) steps.removed.push_back(r);
    const auto exists = [](const std::string& p) { return pathExists(p); };
    std::size_t asLeft = static_cast<std::size_t>(-1);
    const std::string found = earlierBackupUnproven(steps, exists, &asLeft);
    if (found.empty()) return;
    // Where the names cannot tell, the words say where each backup stands if the progress is
    // true, and how the office puts them right.
    const std::string standing =
        asLeft == static_cast<std::size_t>(-1) ? std::string() : earlierBackupStandingText(steps, asLeft, backupRoot(), exists);
    leaveBackup(earlierBackupUnprovenText(path_, backupRoot(), found) + standing);
}

// ---- Words ----

std::string backupNotMarkedText(const std::string& journal, const std::string& root) {
    return "中断していた変更の記録「" + journal + "」のうち、バックアップフォルダ「" + root +
           "」での手順は行いませんでした。このバックアップフォルダには、この変更の印がありません（別のインストールのものか、"
           "プログラムフォルダの別のコピーが続きを済ませています）。" + RetakeBackupText;
}

std::string backupHeldElsewhereText(const std::string& journal, const std::string& root, const std::string& holder) {
    return "中断していた変更の記録「" + journal + "」のうち、バックアップフォルダ「" + root +
           "」での手順は行いませんでした。このバックアップフォルダでの続きは、プログラムフォルダの別のコピーの記録「" + holder +
           "」が行います。「" + folderPart(holder) + "」のプログラムで起動してください。";
}

std::string backupStepMissingText(const std::string& journal, const std::string& root, const std::string& found) {
    return "中断していた変更の記録「" + journal + "」のうち、バックアップフォルダ「" + root + "」での続きは、" + found +
           "ため行いませんでした（記録とバックアップフォルダが合いません）。「" + root +
           "」のジョブのバックアップを確かめてください。" + RetakeBackupText;
}

std::string earlierBackupUnprovenText(const std::string& journal, const std::string& root, const std::string& found) {
    return "以前のリリースが書いた中断していた変更の記録「" + journal + "」のうち、バックアップフォルダ「" + root +
           "」での手順は、" + found + "ため行いませんでした。「" + root + "」のジョブのバックアップを確かめてください。" +
           RetakeBackupText;
}

std::string backupOwedText(const std::string& journal, const std::string& root, const std::string& owed,
                           const std::string& home) {
    const std::string where =
        (home.empty() ? std::string("変更を始めたときのバックアップフォルダの横に戻して起動すると行います。")
                      : "変更を始めたときのバックアップフォルダ「" + home + "」の横に戻して起動すると行います。") +
        "それまでは起動するたびに、この手順をやめるかどうかをお尋ねします。";
    return "中断していた変更の記録「" + journal + "」のうち、バックアップフォルダ「" + root +
           "」での手順は行いませんでした。このバックアップフォルダは、この変更を始めたときのバックアップフォルダではありません"
           "（プログラムフォルダだけが移されたか、変更の印だけが写されています）。そのバックアップフォルダでの手順は「" + owed +
           "」に残してあり、プログラムフォルダを" + where;
}

std::string owedWaitingQuestion(const std::string& owed, const std::string& root, const std::vector<std::string>& left) {
    std::string here;
    if (!root.empty() && pathExists(root)) here = "（このプログラムフォルダの横のバックアップフォルダ「" + root + "」ではありません）";
    std::string stays;
    for (const std::string& l : left) stays += l;
    if (stays.empty()) stays = "ジョブのバックアップは、変更の途中のまま残っています。";
    return "中断していた変更のうち、バックアップフォルダでの手順が「" + owed +
           "」に残っています。この手順は、変更を始めたときのバックアップフォルダ" + here +
           "で行うもので、プログラムフォルダをそのバックアップフォルダの横に戻して起動すると行います。記録では、そのバックアップフォルダの" +
           stays +
           "\n\nこの手順をやめますか？\n「はい」を選ぶと、「" + owed +
           "」だけを削除します。どのバックアップフォルダのバックアップも削除しません（変更を始めたときのバックアップフォルダに残っているものは、"
           "そのまま残ります）。\n「いいえ」を選ぶと、手順を残し、次に起動したときにもお尋ねします。";
}

std::string owedGivenUpText(const std::string& owed) {
    return "バックアップフォルダに残っていた手順（「" + owed +
           "」）をやめ、その記録を削除しました。バックアップは削除していません。";
}

std::vector<OwedWaiting> waitingOwedJournals(const std::string& appDir) {
    std::vector<OwedWaiting> out;
    for (const std::string& p : owedJournals(appDir)) {
        if (Journal::running(p)) continue;
        std::optional<Journal> j;
        try {
            j = Journal::load(p);
        } catch (const vb::Error&) {
            continue;
        }
        if (j) out.push_back({p, j->waitingQuestion()});
    }
    return out;
}

bool giveUpOwedJournal(const std::string& path) {
    if (!isOwedJournalName(path.substr(folderPart(path).size())) || !pathExists(path)) return false;
    if (Journal::running(path)) return false;
    win::FileLock lock(Journal::lockPath(path));
    if (!lock.held()) return false;
    // Only the owed journal: the backups, wherever they stand, stay as they are.
    removeAll(path);
    lock.release();
    return true;
}

std::string Journal::waitingQuestion() const {
    // What the recorded progress leaves in the backup folder the change began in: each name
    // moved into holding another's backup, and the things the change made there that its
    // remaining steps remove.
    const std::string root = backupRoot();
    const auto name = [&](const std::string& p) { return p.compare(0, root.size(), root) == 0 ? p.substr(root.size()) : p; };
    std::map<std::string, std::string> holds;  // name -> the name whose backup it holds ("" none)
    std::vector<std::string> order;
    for (std::size_t i = 0; i < done && i < ops.size(); ++i) {
        const JournalOp& op = ops[i];
        if (op.kind != JournalOp::Move) continue;
        const std::string a = name(op.a), b = name(op.b);
        const std::string was = holds.count(a) ? holds[a] : a;
        holds[a] = "";
        holds[b] = was;
        for (const std::string& n : {a, b})
            if (std::find(order.begin(), order.end(), n) == order.end()) order.push_back(n);
    }
    std::vector<std::string> left;
    for (const std::string& n : order) {
        const std::string& was = holds[n];
        if (!was.empty() && was != n) left.push_back("「" + n + "」には変更前の「" + was + "」のバックアップがあります。");
    }
    const bool forward = state == State::Commit && done >= point;
    std::set<std::string> made;
    for (const std::string& p : forward ? cleanup : staged)
        if (inBackup(p)) made.insert(name(p));
    if (!made.empty()) left.push_back(quotedList(made) + "は、この変更が" + (forward ? "置き換えたものです。" : "作ったものです。"));
    return owedWaitingQuestion(path_, root, left);
}

std::string owedFinishedText(const std::string& owed, const std::string& root) {
    return "中断していた変更のうち、残っていたバックアップフォルダ「" + root + "」での手順（「" + owed +
           "」）を完了させました。";
}

std::string owedUndoneText(const std::string& owed, const std::string& root) {
    return "中断していた変更のうち、残っていたバックアップフォルダ「" + root + "」での手順（「" + owed +
           "」）を元に戻しました。";
}

std::string owedRunningText() {
    return "このプログラムフォルダでは、別のプログラムがバックアップフォルダに残っていた手順を行っています。終了してから、"
           "やり直してください。";
}

}  // namespace Common
