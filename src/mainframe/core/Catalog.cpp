#include "Catalog.h"
#include "JobFolders.h"
#include "vb/Utf8Path.h"

#include "shared/CrashPoint.h"
#include "shared/FirstStart.h"
#include "shared/JobTables.h"
#include "shared/Journal.h"

#include "dao/Dao.h"
#include "schema/PrintedLengths.h"
#include "dao/Hold.h"
#include "vb/Error.h"
#include "vb/FileCalls.h"
#include "vb/Sjis.h"
#include "vb/Strings.h"
#include "vb/TextFile.h"
#include "win/Profile.h"

#include <algorithm>
#include <memory>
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

// A refusal (another program changed the list or the company name, has a job open, or runs a
// change of the program folder) is no failure of a procedure: its box carries the program's
// name, as the program's other boxes do. A failure's box names the procedure that failed.
constexpr const char* ProgramTitle = "RAVOHOME";
std::string titleOf(const std::string& procedure, const std::exception& e) {
    return vb::errorNumber(e) == 3045 ? ProgramTitle : procedure;
}

namespace fs = std::filesystem;

long bytes(const std::string& s) { return static_cast<long>(vb::toSjis(s).size()); }

// A folder of the program folder, open to its other users as the program folder is.
void makeSharedFolder(const std::string& path) {
    fs::create_directory(vb::utf8Path(path));
    vb::shareWithFolder(vb::utf8Path(path));
}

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

// The job list is not the one the rows were read from.
struct ListChanged {};

// The company name is not the one the window read.
struct CompanyChanged {};

// A job database that another program has open.
struct InUse {
    std::string message;
};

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

// What the operator is told of an update that a start finishes or undoes, and of one whose
// undo could not be carried out now.
constexpr const char* UndoneText = "ジョブの変更は完了しませんでした。変更前のデータに戻しました。";
constexpr const char* FinishedText = "中断していたジョブの変更を完了させました。";
constexpr const char* LeftText =
    "ジョブの変更を元に戻せませんでした。次回の起動時に完了させるか、元に戻します。";

// Whether the journal at its path is the change's own and stays for the next start: the change
// wrote it (begun), and no other live process holds a journal there. One that another update
// saved a moment before this one's first save, or right after this one's undo removed its own,
// is that update's.
bool ownJournalStays(const Journal& journal, bool begun) {
    return begun && pathExists(journal.path()) && !Journal::running(journal.path());
}

// Removes what was built; a journal left behind is undone by the next start. The failure's
// text, with what the operator must know when the change's own journal stays (begun: the change
// has saved its journal).
std::string undoQuietly(Journal& journal, bool begun, const std::string& failure) {
    try {
        journal.undo();
    } catch (const std::exception&) {
    }
    return ownJournalStays(journal, begun) ? failure + "\r\n" + LeftText : failure;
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
    // The printed sheets count it as it is counted here: every district taken prints whole.
    if (bytes(kanji) > schema::kDistrictBytes)
        return "地区名漢字は" + std::to_string(schema::kDistrictBytes) + "バイト以内で入力してください。";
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

CatalogRead Catalog::readList() const {
    CatalogRead read;
    // The company name as stored (a default no value can hold tells a key that is not there),
    // read as the update's step reads the value it replaces.
    const std::string absent = "\x01";
    const std::string company = win::GetPrivateProfileString("RAVO", "User", absent, 4096, iniFile_);
    if (company != absent) read.company = company;
    const std::string path = appDir_ + "JobData.txt";
    std::error_code ec;
    if (!fs::exists(vb::utf8Path(path), ec)) {
        if (ec && ec != std::errc::no_such_file_or_directory) vb::raise(75, "Path/File access error");
        return read;
    }
    std::ifstream in(vb::utf8Path(path), std::ios::binary);
    if (!in) vb::raise(75, "Path/File access error");
    read.exists = true;
    read.bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) vb::raise(57, "Device I/O error");
    return read;
}

std::string Catalog::listChangedMessage() {
    return "この画面でジョブの一覧を読み込んだ後に、他のプログラムがジョブの一覧を変更しました。"
           "変更は行いませんでした。一覧を読み込み直しますので、もう一度設定してください。";
}

std::string Catalog::companyChangedMessage() {
    return "この画面で会社名を読み込んだ後に、他のプログラムが会社名を変更しました。"
           "変更は行いませんでした。会社名と一覧を読み込み直しますので、もう一度設定してください。";
}

std::optional<CatalogFailure> Catalog::update(const std::vector<CatalogRow>& rows, const std::string& company,
                                              const CatalogRead& read) {
    const std::string root = backupRoot();
    const std::string listFile = appDir_ + "JobData.txt";
    const std::string master = appDir_ + "RAVOBASE.mdb";
    dao::Workspace& ws = dao::DBEngine::Workspaces(0);
    told_.clear();
    // What a process left part-way on the program folder (a catalogue change, a restore, a
    // deleting backup, a first start) is finished or undone before anything is read, and told;
    // one that another program is making now changes the same folders and list, and refuses the
    // update in words.
    try {
        Common::recoverBeforeChange(appDir_, &told_);
    } catch (const std::exception& e) {
        return CatalogFailure{titleOf("fnc_blnExecuteType", e), numberedError(e), {}, {}};
    }
    struct TakeTold {
        std::vector<std::string>& told;
        ~TakeTold() {
            for (std::string& t : Journal::takeToldBySave()) told.push_back(std::move(t));
        }
    } takeTold{told_};
    Journal journal(appDir_ + CatalogJournalFile);
    journal.notice = UndoneText;
    journal.finishedNotice = FinishedText;
    Plan plan;

    struct Work {
        const CatalogRow* row;
        enum { Create, Remove, Change } kind;
        std::string staged;    // new folder (Create) or rewritten database (Change)
        bool letterChanged = false;
        std::string stagedFolder;  // Change to a letter without a database: the new folder, holding staged
    };
    std::vector<Work> work;
    // Job databases rewritten by the update, held whole from before they are read: a save
    // another program made after the read would be in no database once the rewritten copy is
    // written into place, and its content is then written into a file nobody has open.
    std::vector<std::unique_ptr<dao::DatabaseHold>> jobsHeld;
    std::string job;        // the job being handled, for the failure report
    std::string title = "fnc_blnExecuteType";
    // Whether the change has saved its journal: before that, nothing of it was made, and a
    // journal found at its path is another change's.
    bool begun = false;
    const auto undone = [&](const std::string& failure) { return undoQuietly(journal, begun, failure); };

    // The letters whose folders change: the one a job leaves or goes from, the one a job comes to.
    const auto folderOf = [&](const std::string& letter) { return appDir_ + letter; };
    const auto databaseOf = [&](const std::string& letter) { return appDir_ + letter + "/RAVOBASE.mdb"; };
    const auto hasDatabase = [&](const std::string& letter) {
        std::error_code ec;
        return fs::is_regular_file(vb::utf8Path(databaseOf(letter)), ec);
    };
    std::set<std::string> leaving, arriving;
    for (const CatalogRow& r : rows) {
        if (!r.changed) continue;
        if (!r.cur.empty() && (r.neu == Delete || r.neu != r.cur)) leaving.insert(r.cur);
        if (!r.neu.empty() && r.neu != Delete && r.neu != r.cur) arriving.insert(r.neu);
    }

    // Build everything beside the live files.
    try {
        for (const CatalogRow& r : rows) {
            if (!r.changed) continue;
            if (r.cur.empty()) {
                if (r.neu == Delete) continue;
                requireLetter(r.neu);
                work.push_back({&r, Work::Create, plan.freeName(folderOf(r.neu), "_NEW")});
            } else if (r.neu == Delete) {
                requireLetter(r.cur);
                work.push_back({&r, Work::Remove, {}});
            } else {
                requireLetter(r.cur);
                requireLetter(r.neu);
                Work w{&r, Work::Change, {}, r.cur != r.neu};
                if (w.letterChanged && !hasDatabase(r.neu)) {
                    // The job's database comes to a letter that holds none: it is built in a
                    // new folder, which takes the letter once the folder's other entries are in.
                    w.stagedFolder = plan.freeName(folderOf(r.neu), "_NEW");
                    w.staged = w.stagedFolder + "/RAVOBASE.mdb";
                } else {
                    w.staged = plan.freeName(appDir_ + "RAVOBASE.mdb." + r.cur, ".new");
                }
                work.push_back(w);
            }
        }
        for (const Work& w : work) {
            if (w.staged.empty()) continue;
            journal.staged.push_back(w.stagedFolder.empty() ? w.staged : w.stagedFolder);
            if (w.kind == Work::Change)
                for (const char* side : {"-wal", "-shm", ".copying"}) journal.staged.push_back(w.staged + side);
        }

        // Every letter whose folder keeps its database gets a folder of its own for the other
        // entries it gives up (a job's own, removed afterwards; one of no job, kept).
        std::set<std::string> touched(leaving);
        touched.insert(arriving.begin(), arriving.end());
        std::map<std::string, std::string> parking;  // letter -> folder for its entries
        for (const std::string& x : touched)
            if (hasDatabase(x)) {
                parking[x] = plan.freeName(folderOf(x), "_WORK");
                journal.staged.push_back(parking[x]);
            }
        // Before the first save nothing of the change is made; another change may take the
        // folder meanwhile.
        RAVO_CRASH_POINT("update planned");
        journal.save();
        begun = true;
        // From the first save this process holds the change's lock: the list and the company
        // name read now stay as they are until the change is done. Rows read from another list
        // would give job names to other jobs' folders and databases; a company name read before
        // another program changed it would put the replaced name back.
        const CatalogRead now = readList();
        if (now.exists != read.exists || now.bytes != read.bytes) throw ListChanged{};
        if (now.company != read.company) throw CompanyChanged{};
        for (const auto& [x, folder] : parking) makeSharedFolder(folder);
        RAVO_CRASH_POINT("update prepared");

        for (Work& w : work) {
            const CatalogRow& r = *w.row;
            job = r.cur.empty() ? r.neu : r.cur;
            if (w.kind == Work::Create) {
                title = "fnc_blnCreateJobId";
                // A new job always starts from the program folder's master.
                makeSharedFolder(w.staged);
                for (const char* sub : JobSubfolders) makeSharedFolder(w.staged + "/" + sub);
                dao::copyDatabaseFile(master, w.staged + "/RAVOBASE.mdb");
                RAVO_CRASH_POINT("new job built");
            } else if (w.kind == Work::Change) {
                title = "fnc_blnJobDataFileUpdata";
                const auto loaded = listedValues(listFile, r.cur);
                if (!loaded) throw EmptyList{};  // reported by the update's own message only
                const std::string live = databaseOf(r.cur);
                if (!pathExists(live)) vb::raise(3024, "Could not find file '" + live + "'.");
                if (!w.stagedFolder.empty()) makeSharedFolder(w.stagedFolder);
                removeAll(w.staged);
                auto hold = std::make_unique<dao::DatabaseHold>(live);
                try {
                    hold->holdWhole();
                } catch (const vb::Error& e) {
                    // Refused as the update's: the job is in use, nothing was read.
                    if (e.Number == 3045) throw InUse{numberedError(e)};
                    throw;
                }
                jobsHeld.push_back(std::move(hold));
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

        // The moves. Every job database that exists keeps its file (its path and the file
        // itself): a program that opened it finds the same file with its own side files, and
        // its content goes to its new letter through the engine. The folders' other entries
        // move; a folder without a database and the backup folders move whole. First every
        // letter's folder gives up what it holds (parked under "_WORK"), so that letters can be
        // exchanged; then what each letter gets comes in.
        const auto move = [&](const std::string& from, const std::string& to) {
            journal.ops.push_back({JournalOp::Move, from, to});
            plan.move(from, to);
        };
        const auto entriesOf = [&](const std::string& folder) {
            std::vector<std::string> names;
            for (const auto& e : fs::directory_iterator(vb::utf8Path(folder))) {
                const std::string n = vb::utf8Text(e.path().filename());
                if (n == "RAVOBASE.mdb" || n == "RAVOBASE.mdb-wal" || n == "RAVOBASE.mdb-shm" ||
                    n == "RAVOBASE.mdb-journal")
                    continue;
                names.push_back(n);
            }
            std::sort(names.begin(), names.end());
            return names;
        };
        std::map<std::string, std::vector<std::string>> parkedEntries;  // letter -> names in parking[letter]
        std::map<std::string, std::string> parkedFolder, parkedBackup;   // letter -> whole folder parked
        std::set<std::string> ownLetters;  // letters of jobs in the rows that change
        for (const Work& w : work)
            if (w.kind != Work::Create) ownLetters.insert(w.row->cur);
        for (const std::string& x : touched) {
            if (parking.count(x)) {
                parkedEntries[x] = entriesOf(folderOf(x));
                for (const std::string& e : parkedEntries[x]) move(folderOf(x) + "/" + e, parking[x] + "/" + e);
            } else if (plan.exists(folderOf(x))) {
                parkedFolder[x] = plan.freeName(folderOf(x), "_WORK");
                move(folderOf(x), parkedFolder[x]);
            }
        }
        for (const Work& w : work) {
            if (w.kind == Work::Change && !w.letterChanged) continue;
            if (w.kind == Work::Change && !parking.count(w.row->cur)) vb::raise(76, "'" + folderOf(w.row->cur) + "' not found");
            // The backups of jobs that change their letter or go, and one found under the
            // letter a job takes (kept).
            std::vector<std::string> letters;
            if (w.kind != Work::Create) letters.push_back(w.row->cur);
            if (w.kind == Work::Change) letters.push_back(w.row->neu);
            for (const std::string& x : letters)
                if (!parkedBackup.count(x) && plan.exists(root + x)) {
                    parkedBackup[x] = plan.freeName(root + x, "_WORK");
                    move(root + x, parkedBackup[x]);
                }
        }
        for (const Work& w : work) {
            if (w.kind != Work::Change || !w.letterChanged) continue;
            const std::string& cur = w.row->cur;
            const std::string& neu = w.row->neu;
            const std::string into = w.stagedFolder.empty() ? folderOf(neu) : w.stagedFolder;
            for (const std::string& e : parkedEntries[cur]) move(parking[cur] + "/" + e, into + "/" + e);
            if (parkedBackup.count(cur)) move(parkedBackup[cur], root + neu);
        }
        for (const Work& w : work) {
            if (w.kind != Work::Create || !hasDatabase(w.row->neu)) continue;
            for (const char* sub : JobSubfolders)
                move(w.staged + "/" + sub, folderOf(w.row->neu) + "/" + sub);
        }

        // The job list and the company name.
        std::string list;
        for (const std::string& l : jobListLines(rows)) list += vb::toSjis(l) + "\r\n";
        journal.ops.push_back(JournalOp::writeFile(listFile, list));
        journal.ops.push_back(JournalOp::writeIni(iniFile_, "RAVO", "User", vb::Trim(company)));

        // The databases, through the engine on the holds: every one that gets other content or
        // none is first emptied, a copy of what it held kept for an undo (the copy of a database
        // of no job is its parked one, which stays). Emptied, none takes a save.
        std::vector<std::string> emptied;
        for (const std::string& x : touched) {
            if (!hasDatabase(x)) continue;
            emptied.push_back(x);
        }
        for (const Work& w : work)
            if (w.kind == Work::Change && !w.letterChanged) emptied.push_back(w.row->cur);
        for (const std::string& x : emptied) {
            const bool stray = !ownLetters.count(x);
            const std::string kept =
                stray ? parking[x] + "/RAVOBASE.mdb" : plan.freeName(appDir_ + "RAVOBASE.mdb." + x, ".old");
            if (!stray) {
                journal.staged.push_back(kept);
                journal.cleanup.push_back(kept);
            }
            journal.ops.push_back({JournalOp::EmptyDatabase, databaseOf(x), {}, kept});
        }
        // From here a start finishes the change: the staged contents were taken under the
        // holds, and a program that opened a job since a stop finds it empty or already new.
        journal.point = journal.ops.size();
        for (const Work& w : work) {
            if (w.kind == Work::Remove) continue;
            const std::string& neu = w.row->neu;
            if (w.kind == Work::Create) {
                if (hasDatabase(neu)) {
                    journal.ops.push_back({JournalOp::FillDatabase, databaseOf(neu), w.staged + "/RAVOBASE.mdb"});
                    journal.cleanup.push_back(w.staged);
                } else {
                    move(w.staged, folderOf(neu));
                }
                continue;
            }
            if (!w.stagedFolder.empty()) {
                move(w.stagedFolder, folderOf(neu));
                continue;
            }
            journal.ops.push_back({JournalOp::FillDatabase, databaseOf(neu), w.staged});
            for (const char* side : {"", "-wal", "-shm", "-journal"}) journal.cleanup.push_back(w.staged + side);
        }
        // A letter no job has any more: its emptied database goes while held, then its folder.
        for (const std::string& x : leaving) {
            if (arriving.count(x)) continue;
            if (hasDatabase(x)) {
                journal.drop.push_back(databaseOf(x));
                journal.cleanup.push_back(folderOf(x));
            }
        }
        // What the jobs in the rows gave up; a folder of no job stays parked.
        for (const auto& [x, folder] : parking)
            if (ownLetters.count(x)) journal.cleanup.push_back(folder);
        for (const auto& [x, folder] : parkedFolder)
            if (ownLetters.count(x)) journal.cleanup.push_back(folder);
        for (const Work& w : work)
            if (w.kind == Work::Remove && parkedBackup.count(w.row->cur)) journal.cleanup.push_back(parkedBackup[w.row->cur]);
    } catch (const StatementError& e) {
        return CatalogFailure{"sub_DBUpdate", undone(e.error), e.statement, job};
    } catch (const EmptyList&) {
        const std::string left = undone({});
        if (left.empty()) return CatalogFailure{{}, {}, {}, job};
        return CatalogFailure{"fnc_blnExecuteType", left.substr(2), {}, job};
    } catch (const ListChanged&) {
        CatalogFailure f{ProgramTitle, undone(listChangedMessage()), {}, {}};
        f.readChanged = true;
        return f;
    } catch (const CompanyChanged&) {
        CatalogFailure f{ProgramTitle, undone(companyChangedMessage()), {}, {}};
        f.readChanged = true;
        return f;
    } catch (const InUse& e) {
        return CatalogFailure{ProgramTitle, undone(e.message), {}, {}};
    } catch (const std::exception& e) {
        return CatalogFailure{titleOf(title, e), undone(numberedError(e)), {}, job};
    }

    // Put in place, all or nothing. Every job database the update empties, fills or removes is
    // first held whole: no other program has it open from then until the change is done, so the
    // update waits for a program that has it open and then refuses.
    try {
        std::vector<std::string> replaced;
        for (const JournalOp& op : journal.ops)
            if (op.kind == JournalOp::EmptyDatabase) replaced.push_back(op.a);
        std::vector<std::unique_ptr<dao::DatabaseHold>> held;
        try {
            std::vector<std::string> others;
            for (const std::string& p : replaced)
                if (!dao::wholeHoldOf(p)) others.push_back(p);
            held = dao::holdWhole(others);
        } catch (const std::exception& e) {
            return CatalogFailure{titleOf("fnc_blnExecuteType", e), undone(numberedError(e)), {}, {}};
        }
        journal.commit();
    } catch (const std::exception& e) {
        // A failed commit has undone what it did; a journal that stays is the next start's.
        std::string text = numberedError(e);
        if (ownJournalStays(journal, begun)) text += std::string("\r\n") + LeftText;
        return CatalogFailure{titleOf("fnc_blnExecuteType", e), text, {}, {}};
    }
    return std::nullopt;
}

}  // namespace mainframe::core
