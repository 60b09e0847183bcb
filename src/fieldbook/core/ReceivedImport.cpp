#include "fieldbook/core/ReceivedImport.h"

#include "fieldbook/core/Text.h"

#include "dao/Dao.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/TextFile.h"

#include <filesystem>

namespace fieldbook {

namespace {

constexpr std::size_t MaxHeldLines = 10;

bool allDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string lineNo(std::size_t i) { return std::to_string(i + 1); }

// Reads every line of a Shift-JIS text file.
std::vector<std::string> readLines(const std::string& path) {
    vb::TextFile f;
    f.openInput(path);
    std::vector<std::string> lines;
    while (!f.eof()) lines.push_back(f.lineInput());
    f.close();
    return lines;
}

}  // namespace

std::int16_t FcTempKind(const std::string& line) {
    if (line.find("水準観測") != std::string::npos || line.find("点検") != std::string::npos) return LayoutSecond;
    if (line.find("ﾄｳｷｭｳ") != std::string::npos) return LayoutFirst;
    return LayoutNone;
}

bool cutListing(const std::vector<std::string>& lines, std::vector<StoredLine>& out, std::string* error) {
    out.clear();
    out.reserve(lines.size());
    std::int16_t listingLayout = LayoutNone;
    std::int16_t pageLayout = LayoutNone;
    bool inPage = false;
    std::int16_t page = 0;
    std::string date;
    std::vector<std::string> held;
    std::size_t headLine = 0;
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        out.clear();
        return false;
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& s = lines[i];
        if (listingLayout == LayoutNone) {
            listingLayout = FcTempKind(s);
            if (listingLayout == LayoutNone) continue;
        }
        const text::Line line(s);
        const long p = line.find("PAGE");
        if (p > 0) {
            if (inPage && date.empty())
                return fail("頁 " + std::to_string(page) + "（" + lineNo(headLine) + "行目）に観測日の行がありません。");
            const std::int16_t shown = FcTempKind(s);
            pageLayout = shown != LayoutNone ? shown : listingLayout;
            const std::string number = line.field(p + (pageLayout == LayoutSecond ? 7 : 5), 5);
            if (!allDigits(number) || number.size() > 5 || std::stol(number) > 32767)
                return fail(lineNo(i) + "行目の頁番号「" + number + "」が数値ではありません。");
            page = static_cast<std::int16_t>(std::stol(number));
            date.clear();
            held.clear();
            inPage = true;
            headLine = i;
        }
        const bool dateLine = pageLayout == LayoutSecond ? line.contains("観測日") : line.contains("ﾃﾝｺｳ");
        if (inPage && dateLine) {
            if (pageLayout == LayoutSecond) {
                date = line.mid(11, 10);
                if (text::trim(date).empty()) return fail(lineNo(i) + "行目の観測日がありません。");
            } else {
                const std::string d = line.mid(11, 8);
                const std::string yy = d.substr(0, std::min<std::size_t>(2, d.size()));
                if (yy.size() < 2 || !allDigits(yy)) return fail(lineNo(i) + "行目の観測日「" + d + "」が日付ではありません。");
                date = (std::stoi(yy) >= 50 ? "19" : "20") + d;
            }
            // The lines held up to the date line are stored once, before it.
            for (const std::string& h : held) out.push_back({date, page, h});
            held.clear();
        }
        if (!date.empty()) {
            out.push_back({date, page, s});
        } else if (inPage) {
            if (held.size() >= MaxHeldLines)
                return fail("頁 " + std::to_string(page) + "（" + lineNo(headLine) + "行目）の観測日の行が見つかりません。");
            held.push_back(s);
        }
    }
    if (inPage && date.empty())
        return fail("頁 " + std::to_string(page) + "（" + lineNo(headLine) + "行目）の途中でデータが終わっています。");
    return true;
}

ImportOutcome FcTempImport(const Job& job, const std::string& listingPath) {
    ImportOutcome outcome;
    if (!std::filesystem::exists(listingPath)) {
        outcome.messages.push_back({"File NOT FOUND", "", Icon::None});
        return outcome;
    }
    std::vector<std::string> lines;
    try {
        lines = readLines(listingPath);
    } catch (const std::exception& e) {
        outcome.messages.push_back({vb::errorDescription(e), "FcTempImport", Icon::Critical});
        return outcome;
    }
    if (lines.empty()) {
        outcome.messages.push_back({"NO DATA", "", Icon::None});
        return outcome;
    }
    std::vector<StoredLine> rows;
    std::string error;
    if (!cutListing(lines, rows, &error)) {
        outcome.messages.push_back({"受信データに誤りがあります。取り込みを中止します。\r" + error, "FcTempImport",
                                    Icon::Exclamation});
        return outcome;
    }
    dao::Workspace& ws = dao::DBEngine::Workspaces(0);
    dao::Database db;
    bool begun = false;
    try {
        db = ws.OpenDatabase(job.dbPath);
        dao::Recordset rs = db.OpenRecordset("SELECT MAX(SaveOrder) AS M FROM " + TblShuboData, dao::dbOpenSnapshot);
        long order = 0;
        if (!rs.IsEOF()) {
            const vb::Variant m = rs["M"].Value();
            if (!m.isNull()) order = vb::CLng(m);
        }
        rs.Close();
        ws.BeginTrans();
        begun = true;
        const std::string sql = "INSERT INTO " + TblShuboData +
                                " (JobId,FilName,Fil観測日,FilPAGE,FilData,SaveOrder) VALUES (?,?,?,?,?,?)";
        for (const StoredLine& r : rows)
            db.Execute(sql, job.jobId, std::string(), r.date, r.page, r.data, static_cast<std::int32_t>(++order));
        ws.CommitTrans();
        begun = false;
        db.Close();
        outcome.stored = true;
        outcome.rows = static_cast<long>(rows.size());
    } catch (const std::exception& e) {
        try {
            if (begun) ws.Rollback();
            if (db.isOpen()) db.Close();
        } catch (const std::exception&) {
        }
        outcome.messages.push_back({vb::errorDescription(e), "FcShSave", Icon::Critical});
    }
    return outcome;
}

AnswerState readReceiveAnswer(const std::string& answerPath) {
    if (!std::filesystem::exists(answerPath)) return AnswerState::Missing;
    vb::TextFile f;
    f.openInput(answerPath);
    if (f.eof()) return AnswerState::Empty;
    return f.lineInput() == "OK" ? AnswerState::Ok : AnswerState::Other;
}

}  // namespace fieldbook
