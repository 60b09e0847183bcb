#include "shared/HeightDiffJournal.h"
#include "vb/Utf8Path.h"

#include "schema/Rows.h"
#include "vb/AtomicFile.h"
#include "vb/Conversion.h"
#include "vb/TempSweep.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace Common {

namespace {

constexpr const char* JournalHead = "RAVOBOOK height-difference save 1";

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
    std::string text = std::string(JournalHead) + "\n" + dbPath + "\n" + jobId + "\n" + hex(fingerprint) + "\n";
    text.append(bytes);
    vb::replaceFile(heightDiffJournalPath(textPath), text);
}

bool recoverHeightDiffSave(const std::string& textPath) {
    const std::string journal = heightDiffJournalPath(textPath);
    std::error_code ec;
    if (!std::filesystem::exists(vb::utf8Path(journal), ec)) return false;
    std::string bytes;
    {
        std::ifstream in(vb::utf8Path(journal), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        bytes = ss.str();
    }
    // Head, database, job, fingerprint, then the file's bytes.
    std::vector<std::string> fields;
    std::size_t pos = 0;
    while (fields.size() < 4) {
        const std::size_t end = bytes.find('\n', pos);
        if (end == std::string::npos) break;
        fields.push_back(bytes.substr(pos, end - pos));
        pos = end + 1;
    }
    if (fields.size() == 4 && fields[0] == JournalHead && std::filesystem::exists(vb::utf8Path(fields[1]), ec)) {
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(fields[1]);
        const bool committed = hex(heightDiffFingerprint(db, fields[2])) == fields[3];
        db.Close();
        if (committed) vb::replaceFile(textPath, std::string_view(bytes).substr(pos));
    }
    // A journal that is not whole was never acted on: the save wrote it as a whole first.
    std::filesystem::remove(vb::utf8Path(journal), ec);
    return true;
}

void finishInterruptedSaves(const std::string& appDir) {
    try {
        recoverHeightDiffSave(appDir + HeightDiffTextFile);
    } catch (const std::exception&) {
    }
    vb::sweepProgramFolder(appDir);
}

}  // namespace Common
