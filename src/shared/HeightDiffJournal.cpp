#include "shared/HeightDiffJournal.h"
#include "vb/Utf8Path.h"

#include "schema/Rows.h"
#include "shared/BackupFolder.h"
#include "shared/Journal.h"
#include "vb/Error.h"
#include "vb/AtomicFile.h"
#include "vb/Conversion.h"
#include "vb/TempSweep.h"

#include <cstdio>
#include <filesystem>
#include <vector>

namespace Common {

namespace {

// 2 names the database relative to the journal's folder ("P" and the rest), or, for a database
// outside it, whole ("X" and the path); 1 (an earlier release) named it whole.
constexpr const char* JournalHead = "RAVOBOOK height-difference save 2";
constexpr const char* EarlierJournalHead = "RAVOBOOK height-difference save 1";
// The largest journal a recovery reads: the saved file's bytes with a few lines before them.
constexpr std::uintmax_t HeightDiffJournalSizeLimit = std::uintmax_t(256) << 20;

using ETD = schema::EditTextDataRow;

// The columns of a stored row that the fingerprint covers: all but JobId.
const schema::Columns<ETD>& fingerprintColumns() {
    static const schema::Columns<ETD> cols{
        ETD::RECNO,    ETD::事業番号, ETD::路線番号, ETD::観測者, ETD::使用測器, ETD::使用標尺,
        ETD::観測日,   ETD::水準点等級, ETD::水準点, ETD::距離,   ETD::往復点数, ETD::比高Ⅰ,
        ETD::比高Ⅱ,   ETD::温度,     ETD::新旧区分, ETD::DataKubun, ETD::水準点種別};
    return cols;
}

std::string hex(std::uint64_t v) {
    char b[17];
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
    return b;
}

// The folder of a path, with its separator.
std::string folderWithSeparator(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The database a journal found in folder names, resolved there (see JournalHead); throws,
// naming the journal, for one that records another folder.
std::string journalledDatabase(const std::string& head, const std::string& named, const std::string& folder,
                               const std::string& journal) {
    const auto foreign = [&]() -> std::string {
        throw JournalStop(75, "中断していた高低差データの保存の記録「" + journal + "」は、このプログラムフォルダの外（「" +
                                  named + "」）を指しているため、完了させることも元に戻すこともしません。");
    };
    if (head == JournalHead) {
        if (named.size() > 1 && named[0] == 'P' && namesBelowFolder(named.substr(1))) return folder + named.substr(1);
        if (named.size() > 1 && named[0] == 'X' && std::filesystem::path(vb::utf8Path(named.substr(1))).is_absolute())
            return named.substr(1);
        return foreign();
    }
    // Written whole: acted on only where it lies in this folder (by this path or another to it).
    if (named.compare(0, folder.size(), folder) == 0 && namesBelowFolder(named.substr(folder.size())))
        return named;
    for (std::size_t slash = named.find_first_of("/\\", 1); slash != std::string::npos;
         slash = named.find_first_of("/\\", slash + 1)) {
        std::error_code ec;
        if (std::filesystem::equivalent(vb::utf8Path(named.substr(0, slash + 1)), vb::utf8Path(folder), ec) && !ec &&
            namesBelowFolder(named.substr(slash + 1)))
            return folder + named.substr(slash + 1);
    }
    return foreign();
}

}  // namespace

std::string heightDiffJournalPath(const std::string& textPath) {
    return vb::utf8Text(vb::utf8Path(textPath).parent_path() / HeightDiffJournalFile);
}

std::uint64_t heightDiffFingerprint(dao::Database& db, const std::string& jobId) {
    const schema::Columns<ETD>& cols = fingerprintColumns();
    dao::Recordset rs = db.OpenRecordset(cols.selectFrom() + " WHERE JobId = ? ORDER BY RECNO", dao::dbOpenSnapshot, jobId);
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a, 64 bits
    const auto add = [&](const std::string& t) {
        for (unsigned char c : t) h = (h ^ c) * 1099511628211ull;
        h = (h ^ 0xFFu) * 1099511628211ull;  // a separator no text byte of UTF-8 holds
    };
    while (!rs.IsEOF()) {
        for (int c = 0; c < static_cast<int>(cols.size()); ++c) {
            const vb::Variant v = rs.Fields(c).Value();
            add(v.isNull() ? std::string("\x01null") : vb::CStr(v));
        }
        rs.MoveNext();
    }
    rs.Close();
    return h;
}

void writeHeightDiffJournal(const std::string& textPath, const std::string& dbPath, const std::string& jobId,
                            std::uint64_t fingerprint, std::string_view bytes) {
    // The database by its place in the journal's folder, so that the journal is carried out
    // wherever the folder is found.
    const std::string folder = folderWithSeparator(heightDiffJournalPath(textPath));
    const std::string named = !folder.empty() && dbPath.size() > folder.size() &&
                                      dbPath.compare(0, folder.size(), folder) == 0 &&
                                      namesBelowFolder(dbPath.substr(folder.size()))
                                  ? "P" + dbPath.substr(folder.size())
                                  : "X" + dbPath;
    std::string text = std::string(JournalHead) + "\n" + named + "\n" + jobId + "\n" + hex(fingerprint) + "\n";
    text.append(bytes);
    vb::replaceFile(heightDiffJournalPath(textPath), text);
}

bool recoverHeightDiffSave(const std::string& textPath) {
    const std::string journal = heightDiffJournalPath(textPath);
    std::error_code ec;
    if (!std::filesystem::exists(vb::utf8Path(journal), ec)) return false;
    // (Never waited on: a journal that is no regular file of a sane size is refused in words.)
    const std::string bytes =
        readChangeFile(journal, HeightDiffJournalSizeLimit, "中断していた高低差データの保存の記録").value_or(std::string());
    // Head, database, job, fingerprint, then the file's bytes.
    std::vector<std::string> fields;
    std::size_t pos = 0;
    while (fields.size() < 4) {
        const std::size_t end = bytes.find('\n', pos);
        if (end == std::string::npos) break;
        fields.push_back(bytes.substr(pos, end - pos));
        pos = end + 1;
    }
    if (fields.size() == 4 && (fields[0] == JournalHead || fields[0] == EarlierJournalHead)) {
        // A database that is not where the journal says stops the recovery: the journal stays
        // for a start that finds it, rather than deciding for the file without it.
        const std::string dbPath = journalledDatabase(fields[0], fields[1], folderWithSeparator(journal), journal);
        if (!std::filesystem::exists(vb::utf8Path(dbPath), ec))
            throw JournalStop(76, "中断していた高低差データの保存の続きに必要な「" + dbPath +
                                      "」が見つからないため、続きを行えませんでした。保存の記録「" + journal +
                                      "」は残してあり、「" + dbPath + "」が見つかる状態で起動すると続きを行います。");
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(dbPath);
        const bool committed = hex(heightDiffFingerprint(db, fields[2])) == fields[3];
        db.Close();
        if (committed) vb::replaceFile(textPath, std::string_view(bytes).substr(pos));
    }
    // A journal that is not whole was never acted on: the save wrote it as a whole first.
    std::filesystem::remove(vb::utf8Path(journal), ec);
    return true;
}

void finishInterruptedSaves(const std::string& appDir, std::vector<std::string>* told) {
    try {
        recoverHeightDiffSave(appDir + HeightDiffTextFile);
    } catch (const std::exception& e) {
        // Stays for the next start; why is told.
        if (told) told->push_back(vb::errorDescription(e));
    }
    vb::sweepProgramFolder(appDir);
}

}  // namespace Common
