/*
 * Brings a received listing into the job's table. FcTempImport reads the file, has cutPages divide
 * it into dated pages, flattens the pages into rows with storedLines, and only then opens the
 * database, so an error in the listing is found before a connection exists. cutListing runs the
 * same cutting on lines already in memory and touches no database. readReceiveAnswer stands apart
 * and reads only the first line of the answer file.
 */
#include "fieldbook/core/ReceivedImport.h"

#include "fieldbook/core/Text.h"

#include "dao/Dao.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/TextFile.h"

#include <filesystem>

namespace fieldbook {

// A page covers the lines from head up to but not including end, so lines outside a page are
// dropped. The same index serves lineDate and lines, so text and pages must come from the same
// cut.
std::vector<StoredLine> storedLines(const ListingText& text, const ListingPages& pages) {
    std::vector<StoredLine> out;
    for (const ListingPage& p : pages.pages)
        for (std::size_t i = p.head; i < p.end; ++i) out.push_back({pages.lineDate[i], p.page, text.lines[i]});
    return out;
}

// The first pass counts the lines so that out grows only once. The strings are moved out, so
// text.lines must not be read afterwards, and page ranges must not overlap.
std::vector<StoredLine> storedLines(ListingText&& text, const ListingPages& pages) {
    std::vector<StoredLine> out;
    std::size_t n = 0;
    for (const ListingPage& p : pages.pages) n += p.end - p.head;
    out.reserve(n);
    for (const ListingPage& p : pages.pages)
        for (std::size_t i = p.head; i < p.end; ++i)
            out.push_back({pages.lineDate[i], p.page, std::move(text.lines[i])});
    return out;
}

bool cutListing(const std::vector<std::string>& lines, std::vector<StoredLine>& out, std::string* error) {
    ListingText text;
    text.lines = lines;
    text.empty = lines.empty();
    // One flag per line, all false.
    text.badBytes.assign(lines.size(), false);
    ListingPages pages;
    std::string why;
    // Cleared before the cut, so a failing call leaves out empty, not filled with the rows of an
    // earlier one.
    out.clear();
    if (!cutPages(text, pages, why)) {
        if (error) *error = why;
        return false;
    }
    out = storedLines(std::move(text), pages);
    return true;
}

ImportOutcome FcTempImport(const Job& job, const std::string& listingPath) {
    ImportOutcome result;
    if (!std::filesystem::exists(listingPath)) {
        result.outcome = Outcome::failed("File NOT FOUND", "", Icon::None);
        return result;
    }
    ListingText text;
    try {
        text = readListing(listingPath);
    } catch (const std::exception& e) {
        result.outcome = Outcome::failed(vb::errorDescription(e), "FcTempImport", Icon::Critical);
        return result;
    }
    if (text.empty) {
        result.outcome = Outcome::failed("NO DATA", "", Icon::None);
        return result;
    }
    ListingPages pages;
    std::string error;
    if (!cutPages(text, pages, error)) {
        result.outcome = Outcome::failed("受信データに誤りがあります。取り込みを中止します。\r" + listingPath + "\r" + error,
                                          "", Icon::Exclamation);
        return result;
    }
    const std::vector<StoredLine> rows = storedLines(std::move(text), pages);
    dao::Workspace& ws = dao::DBEngine::Workspaces(0);
    dao::Database db;
    try {
        db = ws.OpenDatabase(job.dbPath);
        dao::Recordset rs = db.OpenRecordset("SELECT MAX(SaveOrder) AS M FROM " + TblShuboData, dao::dbOpenSnapshot);
        long order = 0;
        // MAX over an empty table still gives one row, holding Null, so the Null test is what
        // keeps order at 0. With a highest order of 120 the first line stored gets 121.
        if (!rs.IsEOF()) {
            const vb::Variant m = rs["M"].Value();
            if (!m.isNull()) order = vb::CLng(m);
        }
        rs.Close();
        {
            // The inner block ends the transaction before the database is closed. When an insert
            // throws, tx is unwound first and the handler closes db after it.
            dao::Transaction tx;  // rolled back on any failure before the commit
            const std::string sql = "INSERT INTO " + TblShuboData +
                                    " (JobId,FilName,Fil観測日,FilPAGE,FilData,SaveOrder) VALUES (?,?,?,?,?,?)";
            for (const StoredLine& r : rows)
                db.Execute(sql, job.jobId, std::string(), r.date, r.page, r.data, static_cast<std::int32_t>(++order));
            tx.commit();
        }
        db.Close();
        result.outcome = true;
        result.rows = static_cast<long>(rows.size());
    } catch (const std::exception& e) {
        // An error while closing is swallowed so that the one which stopped the import is
        // reported.
        try {
            if (db.isOpen()) db.Close();
        } catch (const std::exception&) {
        }
        result.outcome = Outcome::failed(vb::errorDescription(e), "FcShSave", Icon::Critical);
    }
    return result;
}

AnswerState readReceiveAnswer(const std::string& answerPath) {
    if (!std::filesystem::exists(answerPath)) return AnswerState::Missing;
    vb::TextFile f;
    f.openInput(answerPath);
    if (f.eof()) return AnswerState::Empty;
    // The comparison is exact, so "ok" counts as Other.
    return f.lineInput() == "OK" ? AnswerState::Ok : AnswerState::Other;
}

}  // namespace fieldbook
