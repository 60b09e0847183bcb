#pragma once
// The observed height-difference file ws.txt: the master part (comment masters), the line
// "HIKO" and one fixed-column record per height-difference row, the line "RIREKI" and one
// record per benchmark history row. Shift-JIS, every line ended by CR LF.
//
// The record builders work on plain rows, so a reader of the same format can be tested
// against them; the writers read the job database and put the file in place only when every
// part was written (write, then rename), so a failed conversion leaves no partial file.

#include "hdfile/core/Pictures.h"

#include "dao/Dao.h"
#include "schema/PrintedLengths.h"
#include "vb/Error.h"
#include "vb/Variant.h"

#include <string>
#include <vector>

namespace hdfile::core {

// Data kinds written, in this order; kind "4" (history data) never is.
inline constexpr const char* kExportedKinds[] = {"0", "2", "1", "3"};
// Project numbers a conversion takes at most.
inline constexpr int kMaxProjects = 100;

// One row of EditTextData, as the writer reads it: every value but the benchmark number
// trimmed ("" for Null or blanks).
struct HikoRow {
    long recno = 0;
    std::string jigyo, rosen;            // 事業番号, 路線番号
    std::string observer, instrument, rod;  // 観測者, 使用測器, 使用標尺
    std::string date;                    // 観測日 "yyyy/mm/dd", "" in a closing row
    std::string kindFamily, kindGrade;   // 水準点種別, 水準点等級
    vb::Variant number;                  // 水準点 as stored (Null repeats the one before)
    std::string distance, setups;        // 距離, 往復点数
    std::string height1, height2;        // 比高Ⅰ, 比高Ⅱ
    std::string temperature;             // 温度
    std::string oldNew;                  // 新旧区分
};

struct HikoOptions {
    bool wareki = true;  // era year in the date field, else the western year's last two digits
    int tokyu = 1;       // grade of the job: temperatures on grade 1, and on grade 2 when given
};

// What a record passes to the next one of the same project number.
struct HikoState {
    std::string lastDate;                  // era code and six digits of the last dated record
    std::string lastDateText;              // its date as stored, and whether it was written in era years
    bool lastDateWareki = false;
    std::string lastNumber = "0000000000"; // benchmark number of the record before
};

// The 77-character record of one row of data kind `kind`; raises FieldTooWide (a value that
// does not fit its field, an observation date not of the form yyyy/mm/dd).
std::string hikoRecord(const HikoRow& row, char kind, const HikoOptions& options, HikoState& state);

// One row of Rireki as stored.
struct RirekiRow {
    vb::Variant recNo, kindFamily, grade, number, change, era, date, oldHeight, newHeight;
    vb::Variant latDeg, latMin, latSec, lonDeg, lonMin, lonSec, gravity, method;
};

// The history record (82 characters with the usual contents; a Null field writes nothing,
// so the fields behind it move); raises when 水準点種別 is Null or a value is too wide.
std::string rirekiRecord(const RirekiRow& row);

// Widest instrument number the file's field holds, in characters (right-aligned in 8).
inline constexpr long kInstrumentNumberChars = schema::kSurveyFileInstrumentNumberChars;

// A comment-master value the office typed that the file cannot carry (an instrument number
// wider than its field, a rod number or expansion figure that does not fit): the message names
// the master as the comment-master form shows it, the value and what to do.
class MasterValueRefused : public vb::Error {
public:
    explicit MasterValueRefused(const std::string& message) : vb::Error(6, message) {}
};
// The title of the message of a MasterValueRefused: the conversion window's caption.
inline constexpr const char* kMasterValueTitle = "観測比高データファイル";

// The words of a master value the file cannot carry. `tab`: the master's tab of the comment
// form ("使用機械名", "使用標尺名"); code and name of its row as the form shows them; `field`:
// the value's caption there ("機械番号", "A標尺番号", "膨張定数"); `written`: the text the file
// would carry (the number in its picture), "" when the value reads as no number; `width`: the
// file field's characters.
std::string masterValueWords(const std::string& tab, const std::string& code, const std::string& name,
                             const std::string& field, const std::string& value, const std::string& written,
                             long width);

// The lines of the master part of job jobId (groups a to f); raises MasterValueRefused for a
// master value the file cannot carry.
void masterLines(dao::Database& db, const std::string& jobId, std::vector<std::string>& out);
// The records of one project number, data kinds 0, 2, 1, 3, each by route and RECNO.
void hikoLines(dao::Database& db, const std::string& jobId, const std::string& project, const HikoOptions& options,
               std::vector<std::string>& out);
// The history records of the job, by 変更コード descending, then RecNo.
void rirekiLines(dao::Database& db, const std::string& jobId, std::vector<std::string>& out);

// The outcome of a conversion: ok, or the failing writer's name and message.
struct WsResult {
    bool ok = true;
    std::string title;    // FcCreateCSV, FcCreateComentCSV, FcCreateKansokuCSV, Fnc_CreateRireki; a
                          // master value the file cannot carry: kMasterValueTitle
    std::string message;
};

// Every line of the file of job jobId in the database at dbPath (UTF-8, without line ends).
WsResult buildWsLines(const std::string& dbPath, const std::string& jobId, const HikoOptions& options,
                      std::vector<std::string>& lines);
// Writes the file at path: Shift-JIS, CR LF after every line, put in place only when every
// writer succeeded; otherwise the old file (or none) stays.
WsResult writeWsFile(const std::string& dbPath, const std::string& path, const std::string& jobId,
                     const HikoOptions& options);
// The lines as the file's bytes: Shift-JIS, each ended by CR LF.
std::string toFileBytes(const std::vector<std::string>& lines);

}  // namespace hdfile::core
