#include "Catalog.h"
#include "vb/Utf8Path.h"

#include "shared/CrashPoint.h"
#include "shared/FirstStart.h"
#include "shared/JobTables.h"
#include "shared/Journal.h"

#include "dao/Dao.h"
#include "schema/PrintedLengths.h"
#include "dao/Hold.h"
#include "vb/Error.h"
#include "vb/Sjis.h"
#include "vb/Strings.h"
#include "vb/TextFile.h"
#include "win/Profile.h"

#include <algorithm>
#include <memory>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace mainframe::core {

// The shared journal, table lists and path helpers (shared/Journal.h, shared/JobTables.h).
using Common::CatalogJournalFile;
using Common::ChikumeiTables;
using Common::columnOf;
using Common::JobIdTables;
using Common::Journal;
using Common::JournalOp;
using Common::KanjiTables;
using Common::KindJobId;
using Common::numberedError;
using Common::pathExists;
using Common::removeAll;
using Common::ToukyuTables;

namespace {

namespace fs = std::filesystem;

long bytes(const std::string& s) { return static_cast<long>(vb::toSjis(s).size()); }

bool isJobLetter(const std::string& s) { return s.size() == 1 && s[0] >= 'A' && s[0] <= 'J'; }

void requireLetter(const std::string& s) {
    if (!isJobLetter(s)) vb::raise(5, "Invalid job id '" + s + "'");
}

// A statement that failed, with its text as the operator reads it.
struct StatementError {
    std::string error;
    std::string statement;
};

struct EmptyList {};

// Existence of paths as they will be once the planned moves are done.
struct Plan {
    std::map<std::string, bool> overlay;
    std::set<std::string> reserved;
    bool exists(const std::string& p) const {
        const auto it = overlay.find(p);
        return it != overlay.end() ? it->second : pathExists(p);
    }
    void move(const std::string& from, const std::string& to) {
        overlay[from] = false;
        overlay[to] = true;
    }
    std::string freeName(const std::string& base, const std::string& suffix) {
        for (int i = 1;; ++i) {
            const std::string name = base + suffix + (i == 1 ? std::string() : std::to_string(i));
            if (!exists(name) && !reserved.count(name)) {
                reserved.insert(name);
                return name;
            }
        }
    }
};

// The loaded values of job cur as the job list holds them (the last line serves when no
// line matches); nothing when the list is empty.
std::optional<std::array<std::string, 4>> listedValues(const std::string& listFile, const std::string& cur) {
    vb::TextFile file;
    file.openInput(listFile);
    std::string line;
    while (!file.eof()) {
        line = file.lineInput();
        if (vb::Left(line, 1) == cur) break;
    }
    file.close();
    if (line.empty()) return std::nullopt;
    std::array<std::string, 4> f;
    const std::string t = vb::Trim(line);
    std::size_t pos = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        if (pos > t.size()) break;
        const std::size_t comma = t.find(',', pos);
        if (comma == std::string::npos) {
            f[i] = t.substr(pos);
            pos = t.size() + 1;
        } else {
            f[i] = t.substr(pos, comma - pos);
            pos = comma + 1;
        }
    }
    return f;
}

// One rewrite of a column in every row of a table (in the job list table only the job's
// own row: each job database lists every job there).
void rewrite(dao::Database& db, const std::string& value, int kind, const std::string& table,
             const std::string& ownLetter) {
    const bool jobList = table == "JobData";
    const std::string sql =
        "UPDATE " + table + " SET " + columnOf(kind) + " = ?" + (jobList ? " WHERE JobId = ?" : "");
    const std::string shown = "UPDATE " + table + " SET " + columnOf(kind) + " = '" + value + "' " +
                              (jobList ? "WHERE JobId = '" + ownLetter + "'" : "");
    try {
        if (jobList) db.Execute(sql, vb::Variant(value), vb::Variant(ownLetter));
        else db.Execute(sql, vb::Variant(value));
    } catch (const std::exception& e) {
        throw StatementError{numberedError(e), shown};
    }
}

// Removes what was built; a journal left behind is finished by the next start.
void undoQuietly(Journal& journal) {
    try {
        journal.undo();
    } catch (const std::exception&) {
    }
}

std::string uniqueSuffix() {
    static std::atomic<unsigned> n{0};
    return ".old-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000007) + "-" +
           std::to_string(n++);
}

}  // namespace

Catalog::Catalog(std::string appDir, std::string iniFile) : appDir_(std::move(appDir)), iniFile_(std::move(iniFile)) {}

std::string Catalog::backupRoot() const {
    const std::string folder = appDir_.substr(0, appDir_.size() - 1);
    return folder.substr(0, folder.find_last_of("/\\") + 1) + "VandrelBackUp/";
}

std::string Catalog::checkEntry(const std::string& id, const std::string& name, const std::string& kanji,
                                const std::string& grade) {
    if (id.empty()) return "ＩＤを選択してください。";
    if (vb::Trim(name).empty()) return "地区名を入力してください。";
    // The name is stored as typed, blanks included: that is what must fit.
    if (bytes(name) > 80) return "地区名は80バイト以内で入力してください。";
    if (name.find(',') != std::string::npos) return "地区名に  , （カンマ）は入力できません。";
    if (vb::Trim(kanji).empty()) return "地区名漢字を入力してください。";
    if (bytes(kanji) > 250) return "地区名漢字は250バイト以内で入力してください。";
    if (kanji.find(',') != std::string::npos) return "地区名漢字に  , （カンマ）は入力できません。";
    if (grade.empty()) return "等級を選択してください。";
    return {};
}

std::string Catalog::companyLengthMessage() {
    return "会社名は" + std::to_string(schema::kCompanyLength) + "文字以内で入力してください。";
}

std::string Catalog::checkRows(const std::vector<CatalogRow>& rows, const std::string& company,
                               const std::string& storedCompany) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const CatalogRow& row = rows[r];
        const bool anyValue = !row.name.empty() || !row.kanji.empty() || !row.grade.empty();
        const bool allValues = !row.name.empty() && !row.kanji.empty() && !row.grade.empty();
        if (row.neu.empty() || row.neu == Delete) {
            if (row.cur.empty() && anyValue && row.neu.empty()) return "IDの設定されていない行があります";
            continue;
        }
        if (row.cur.empty() && !allValues) return "新規登録ID：" + row.neu + " に未入力の項目があります";
        for (std::size_t o = 0; o < rows.size(); ++o) {
            if (o == r) continue;
            const std::string other = rows[o].neu.empty() ? rows[o].cur : rows[o].neu;
            if (other == row.neu) return "変更後のIDが重複します\n重複ID：" + row.neu;
        }
    }
    if (vb::Trim(company).empty()) return "会社名を入力してください";
    if (company != storedCompany && vb::Len(vb::Trim(company)) > schema::kCompanyLength) return companyLengthMessage();
    return {};
}

std::vector<std::string> Catalog::jobListLines(const std::vector<CatalogRow>& rows) {
    std::vector<std::string> lines;
    for (const CatalogRow& r : rows) {
        if (r.neu.empty() || r.neu == Delete) continue;
        lines.push_back(r.neu + "," + r.name + "," + r.kanji + "," + r.grade);
    }
    std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return vb::Asc(vb::Left(a, 1)) < vb::Asc(vb::Left(b, 1));
    });
    return lines;
}

std::optional<CatalogFailure> Catalog::update(const std::vector<CatalogRow>& rows, const std::string& company) {
    const std::string root = backupRoot();
    const std::string listFile = appDir_ + "JobData.txt";
    const std::string master = appDir_ + "RAVOBASE.mdb";
    dao::Workspace& ws = dao::DBEngine::Workspaces(0);
    Journal journal(appDir_ + CatalogJournalFile);
    Plan plan;

    struct Work {
        const CatalogRow* row;
        enum { Create, Remove, Change } kind;
        std::string staged;    // new folder (Create) or rewritten database (Change)
        bool letterChanged = false;
    };
    std::vector<Work> work;
    // Job databases rewritten by the update, their saves held from before they are read: a
    // save another program made after the read would be in no database once the rewritten
    // copy is put in place.
    std::vector<std::unique_ptr<dao::DatabaseHold>> savesHeld;
    std::string job;        // the job being handled, for the failure report
    std::string title = "fnc_blnExecuteType";

    // Build everything beside the live files.
    try {
        for (const CatalogRow& r : rows) {
            if (!r.changed) continue;
            if (r.cur.empty()) {
                if (r.neu == Delete) continue;
                requireLetter(r.neu);
                work.push_back({&r, Work::Create, plan.freeName(appDir_ + r.neu, "_NEW")});
            } else if (r.neu == Delete) {
                requireLetter(r.cur);
                work.push_back({&r, Work::Remove, {}});
            } else {
                requireLetter(r.cur);
                requireLetter(r.neu);
                const std::string staged = appDir_ + r.cur + "/RAVOBASE.mdb.new";
                plan.reserved.insert(staged);
                work.push_back({&r, Work::Change, staged, r.cur != r.neu});
            }
        }
        for (const Work& w : work) {
            if (w.staged.empty()) continue;
            journal.staged.push_back(w.staged);
            if (w.kind == Work::Change)
                for (const char* side : {"-wal", "-shm", ".copying"}) journal.staged.push_back(w.staged + side);
        }
        journal.save();
        RAVO_CRASH_POINT("update prepared");

        for (Work& w : work) {
            const CatalogRow& r = *w.row;
            job = r.cur.empty() ? r.neu : r.cur;
            if (w.kind == Work::Create) {
                title = "fnc_blnCreateJobId";
                // A new job always starts from the program folder's master.
                fs::create_directory(vb::utf8Path(w.staged));
                for (const char* sub : {"bin_data", "datmorvik", "dattarvik", "bmp_data", "map_data"})
                    fs::create_directory(vb::utf8Path(w.staged + "/" + sub));
                dao::copyDatabaseFile(master, w.staged + "/RAVOBASE.mdb");
                RAVO_CRASH_POINT("new job built");
            } else if (w.kind == Work::Change) {
                title = "fnc_blnJobDataFileUpdata";
                const auto loaded = listedValues(listFile, r.cur);
                if (!loaded) throw EmptyList{};  // reported by the update's own message only
                const std::string live = appDir_ + r.cur + "/RAVOBASE.mdb";
                if (!pathExists(live)) vb::raise(3024, "Could not find file '" + live + "'.");
                removeAll(w.staged);
                auto hold = std::make_unique<dao::DatabaseHold>(live);
                hold->holdSaves();
                savesHeld.push_back(std::move(hold));
                dao::copyDatabaseFile(live, w.staged);
                dao::Database db = ws.OpenDatabase(w.staged);
                try {
                    dao::Transaction tx;  // rolled back on any failure before the commit
                    if (w.letterChanged)
                        for (const char* t : JobIdTables) rewrite(db, r.neu, KindJobId, t, r.cur);
                    const std::string& own = r.neu;
                    if (r.name != (*loaded)[1])
                        for (const auto& [t, k] : ChikumeiTables) rewrite(db, r.name, k, t, own);
                    if (r.kanji != (*loaded)[2])
                        for (const auto& [t, k] : KanjiTables) rewrite(db, r.kanji, k, t, own);
                    if (r.grade != (*loaded)[3])
                        for (const auto& [t, k] : ToukyuTables) rewrite(db, r.grade, k, t, own);
                    tx.commit();
                } catch (...) {
                    db.Close();
                    throw;
                }
                db.Close();
                RAVO_CRASH_POINT("job database rewritten");
            }
        }
        title = "fnc_blnExecuteType";
        job.clear();

        // The moves: folders of jobs that change their letter or go are parked first, so that
        // letters can be exchanged; folders found under a letter that no job owns are parked
        // and kept.
        auto park = [&](const std::string& path) {
            const std::string to = plan.freeName(path, "_WORK");
            journal.ops.push_back({JournalOp::Move, path, to});
            plan.move(path, to);
            return to;
        };
        std::map<std::string, std::string> parkedJob, parkedBackup;
        for (const Work& w : work) {
            if (w.kind == Work::Create || (w.kind == Work::Change && !w.letterChanged)) continue;
            const std::string& cur = w.row->cur;
            if (plan.exists(appDir_ + cur)) parkedJob[cur] = park(appDir_ + cur);
            else if (w.kind == Work::Change) vb::raise(76, "'" + appDir_ + cur + "' not found");
            if (plan.exists(root + cur)) parkedBackup[cur] = park(root + cur);
        }
        for (const Work& w : work) {
            if (w.kind != Work::Change || !w.letterChanged) continue;
            const std::string& cur = w.row->cur;
            const std::string& neu = w.row->neu;
            if (plan.exists(appDir_ + neu)) park(appDir_ + neu);
            if (plan.exists(root + neu)) park(root + neu);
            journal.ops.push_back({JournalOp::Move, parkedJob[cur], appDir_ + neu});
            plan.move(parkedJob[cur], appDir_ + neu);
            if (parkedBackup.count(cur)) {
                journal.ops.push_back({JournalOp::Move, parkedBackup[cur], root + neu});
                plan.move(parkedBackup[cur], root + neu);
            }
        }
        for (const Work& w : work) {
            if (w.kind != Work::Create) continue;
            const std::string target = appDir_ + w.row->neu;
            if (plan.exists(target)) park(target);
            journal.ops.push_back({JournalOp::Move, w.staged, target});
            plan.move(w.staged, target);
        }
        for (const Work& w : work) {
            if (w.kind != Work::Change) continue;
            const std::string folder = appDir_ + w.row->neu;
            const std::string live = folder + "/RAVOBASE.mdb";
            const std::string staged = folder + "/RAVOBASE.mdb.new";
            // The job's database keeps its file: the rewritten content is written into it
            // through the engine, on a connection that holds it whole (a copy of the old
            // content kept for an undo, in the program folder, which no step moves), never
            // renamed over it.
            const std::string old = appDir_ + "RAVOBASE.mdb." + w.row->neu + uniqueSuffix();
            journal.staged.push_back(old);
            journal.ops.push_back({JournalOp::ReplaceDatabase, live, staged, old});
            journal.cleanup.push_back(old);
            for (const char* side : {"", "-wal", "-shm", "-journal"}) journal.cleanup.push_back(staged + side);
        }
        std::vector<std::string> emptied;  // databases of jobs that go, parked
        for (const Work& w : work) {
            if (w.kind != Work::Remove) continue;
            if (parkedJob.count(w.row->cur)) {
                journal.cleanup.push_back(parkedJob[w.row->cur]);
                if (pathExists(appDir_ + w.row->cur + "/RAVOBASE.mdb"))
                    emptied.push_back(parkedJob[w.row->cur] + "/RAVOBASE.mdb");
            }
            if (parkedBackup.count(w.row->cur)) journal.cleanup.push_back(parkedBackup[w.row->cur]);
        }

        // The job list and the company name.
        std::string list;
        for (const std::string& l : jobListLines(rows)) list += vb::toSjis(l) + "\r\n";
        JournalOp listOp{JournalOp::WriteFile, listFile, list};
        if (pathExists(listFile)) {
            std::ifstream in(vb::utf8Path(listFile), std::ios::binary);
            listOp.c.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            listOp.hasOld = true;
        }
        journal.ops.push_back(listOp);
        JournalOp iniOp{JournalOp::WriteIni, iniFile_, "RAVO", "User", vb::Trim(company)};
        const std::string probe = "\x01";
        const std::string old = win::GetPrivateProfileString("RAVO", "User", probe, 4096, iniFile_);
        if (old != probe) {
            iniOp.e = old;
            iniOp.hasOld = true;
        }
        journal.ops.push_back(iniOp);
        // Last, through the engine on the holds: the database of a job that goes is emptied
        // in its file (which moved only under the hold), so that a program that opened the
        // job meanwhile finds no rows to save into once the hold ends.
        for (const std::string& db : emptied) journal.ops.push_back({JournalOp::ReplaceDatabase, db, std::string()});
    } catch (const StatementError& e) {
        undoQuietly(journal);
        return CatalogFailure{"sub_DBUpdate", e.error, e.statement, job};
    } catch (const EmptyList&) {
        undoQuietly(journal);
        return CatalogFailure{{}, {}, {}, job};
    } catch (const std::exception& e) {
        undoQuietly(journal);
        return CatalogFailure{title, numberedError(e), {}, job};
    }

    // Put in place, all or nothing. A job database that is replaced (rewritten) or goes with
    // its job is first held whole: a program that has it open keeps its later saves only in a
    // file that is no longer the job's, so the update waits for it and then refuses.
    try {
        std::vector<std::string> replaced;
        for (const Work& w : work)
            if (w.kind == Work::Remove) replaced.push_back(appDir_ + w.row->cur + "/RAVOBASE.mdb");
        std::vector<std::unique_ptr<dao::DatabaseHold>> held;
        try {
            for (const auto& h : savesHeld) h->holdWhole();
            held = dao::holdWhole(replaced);
        } catch (...) {
            undoQuietly(journal);
            throw;
        }
        journal.commit();
    } catch (const std::exception& e) {
        return CatalogFailure{"fnc_blnExecuteType", numberedError(e), {}, {}};
    }
    return std::nullopt;
}

}  // namespace mainframe::core
