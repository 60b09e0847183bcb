// The rules of the accuracy-control header: masters offered, stored values placed beside
// them, the re-measurement rate, key filters, calibration dates and the stored row.

#include "sheets/core/Quality.h"

#include "schema/Rows.h"
#include "sheets/core/SheetData.h"
#include "vb/NumberText.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Strings.h"

namespace sheets::core {

namespace {

// The first `count` entries of a master, in the order of their codes.
template <class Row>
std::vector<MasterEntry> firstEntries(dao::Database& db, typename Row::Col codeColumn, typename Row::Col nameColumn,
                                      std::size_t count, long nameLength, const std::string& jobId) {
    // Selects just the two columns needed. The job id is bound as a parameter, while the column
    // names come from the schema and may stand in the text of the query.
    const schema::Columns<Row> cols{codeColumn, nameColumn};
    dao::Recordset rs =
        db.OpenRecordset(cols.selectFrom() + " WHERE JobId = ? ORDER BY " + schema::nameOf<Row>(codeColumn),
                         dao::dbOpenSnapshot, vb::Variant(jobId));
    std::vector<MasterEntry> out;
    Row row;
    // A master with fewer entries gives a shorter list, not blank entries, so callers must go by
    // its size.
    for (; !rs.IsEOF() && out.size() < count; rs.MoveNext()) {
        cols.read(rs, row);
        MasterEntry e;
        e.code = textOf(row[codeColumn]);
        const std::string name = textOf(row[nameColumn]);
        // A nameLength of 0 means the whole name; otherwise the name is cut to that many
        // characters, as for instruments (18) and rods (10).
        e.name = nameLength > 0 ? vb::Left(name, nameLength) : name;
        out.push_back(std::move(e));
    }
    rs.Close();
    return out;
}

// The value of a 16-bit count box: its number (the runtime's one rule of a number text; an
// empty box is 0), rounded half to even. A text that is no number ("1-2", whose leading 1 it
// took before) is refused as a number out of range is.
std::int16_t countOf(const std::string& text) {
    // A box that is empty or holds just blanks skips this test and counts as 0.
    if (text.find_first_not_of(' ') != std::string::npos && !vb::isNumberText(text))
        vb::raise(13, "再測量と総測点数は -32768 から 32767 までの数で入力してください。");
    try {
        return vb::CInt(vb::Variant(vb::numberValue(text)));
    } catch (const vb::Error& e) {
        // Only an overflow (error 6) gets the operator's wording, as for "40000"; other errors
        // pass on unchanged. Rounding half to even makes 2.5 a 2 and 3.5 a 4.
        if (e.Number != 6) throw;
        vb::raise(6, "再測量と総測点数は -32768 から 32767 までの数で入力してください。");
    }
}

}  // namespace

std::vector<MasterEntry> offeredObservers(dao::Database& db, const std::string& jobId) {
    using KS = schema::ComKansokushameiMstRow;
    return firstEntries<KS>(db, KS::観測者名_分類番号, KS::観測者名漢字, 3, 0, jobId);
}

std::vector<MasterEntry> offeredInstruments(dao::Database& db, const std::string& jobId) {
    using KI = schema::ComShiyouKIkaimeiMstRow;
    return firstEntries<KI>(db, KI::使用機械名_分類番号, KI::使用機械名, 2, 18, jobId);
}

std::vector<MasterEntry> offeredRods(dao::Database& db, const std::string& jobId) {
    using HY = schema::ComShiyouHyoushakuMeiMstRow;
    return firstEntries<HY>(db, HY::使用標尺名_分類番号, HY::使用標尺名, 2, 10, jobId);
}

namespace {

using Q = schema::wSeidoKanriRow;
// The (code column, value column) pairs of wSeidoKanri: each offered entry's code with the
// experience years or calibration date stored beside it.
using ColumnPair = std::pair<Q::Col, Q::Col>;
// The position in each array is the slot in the stored row: qualityRowValues writes offered entry
// i to pair i. Changing the order would store values under another slot.
const std::array<ColumnPair, 3> kObserverColumns{
    {{Q::観測者１, Q::経験年数１}, {Q::観測者２, Q::経験年数２}, {Q::観測者３, Q::経験年数３}}};
const std::array<ColumnPair, 2> kInstrumentColumns{{{Q::測器１, Q::測器１検定年月日}, {Q::測器２, Q::測器２検定年月日}}};
const std::array<ColumnPair, 2> kRodColumns{{{Q::標尺１, Q::標尺１検定年月日}, {Q::標尺２, Q::標尺２検定年月日}}};

// Turns the enumerators into column names, because placeStoredValues looks its values up by name.
template <std::size_t N>
std::vector<std::pair<std::string, std::string>> namesOf(const std::array<ColumnPair, N>& pairs) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [code, value] : pairs) out.emplace_back(schema::nameOf<Q>(code), schema::nameOf<Q>(value));
    return out;
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& observerColumns() {
    // Built at the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const auto c = namesOf(kObserverColumns);
    return c;
}

const std::vector<std::pair<std::string, std::string>>& instrumentColumns() {
    static const auto c = namesOf(kInstrumentColumns);
    return c;
}

const std::vector<std::pair<std::string, std::string>>& rodColumns() {
    static const auto c = namesOf(kRodColumns);
    return c;
}

// Gives one text per offered entry, in the order offered, and empty where no code matches. Values
// follow the code, not the slot: with A and B offered and a row holding B with 5 in slot 1 and A
// with 3 in slot 2, the result is 3, 5.
std::vector<std::string> placeStoredValues(const std::vector<MasterEntry>& offered,
                                           const std::map<std::string, vb::Variant>& row,
                                           const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::vector<std::string> out;
    for (const MasterEntry& e : offered) {
        std::string value;
        for (const auto& [codeColumn, valueColumn] : pairs) {
            const auto code = row.find(codeColumn);
            const auto val = row.find(valueColumn);
            // A pair whose code or value column is absent from the row is passed over.
            if (code == row.end() || val == row.end()) continue;
            // Classification numbers compare as the database compares text: without regard to case.
            if (!e.code.empty() && vb::UCase(trimOrEmpty(code->second)) == vb::UCase(e.code)) {
                // If a code is stored twice, the first slot wins.
                value = trimOrEmpty(val->second);
                break;
            }
        }
        out.push_back(value);
    }
    return out;
}

std::string remeasureRate(const std::string& saisoku, const std::string& sousoku) {
    // Both counts are read before the test for zero, so a text that is no number is refused even
    // when the total is 0. A total of 0 gives an empty rate instead of a division by zero.
    const std::int16_t s = countOf(saisoku);
    const std::int16_t t = countOf(sousoku);
    if (t == 0) return {};
    // The cast makes this a floating-point division; 1 of 3 gives 33.33, where whole numbers would
    // give 0.
    return vb::CStr(vb::Variant(vb::Round(static_cast<double>(s) / t * 100.0, 2)));
}

bool numKeyAccepted(int keycode, bool periodflg, const std::string& textstr, long curpos) {
    // Codes 8 and 13 are backspace and Enter, which must pass for the box to stay editable.
    if ((keycode >= '0' && keycode <= '9') || keycode == 8 || keycode == 13) return true;
    // One minus sign, at the very start.
    if (keycode == '-') return curpos == 0 && textstr.find('-') == std::string::npos;
    // One decimal point, and not as the first character: with the caret after "12" it is accepted,
    // in an empty box it is refused.
    if (keycode == '.') return periodflg && curpos >= 1 && textstr.find('.') == std::string::npos;
    return false;
}

bool experienceKeyAccepted(int keycode) {
    // Accepts a further run of ten key codes, both ends included, beside the ASCII digits below.
    // Minus and point are refused here.
    if (keycode >= -32177 && keycode <= -32168) return true;
    return (keycode >= '0' && keycode <= '9') || keycode == 8 || keycode == 13;
}

bool calibrationDateAcceptable(const std::string& text) {
    // An untouched mask counts as no date and is accepted, so this test must come before the one
    // for unfilled places.
    if (text == kEmptyDate) return true;
    if (text.find('_') != std::string::npos) return false;
    // Mid counts from 1: in "2003/12/12" the month is at 6 and 7, the day at 9 and 10. The day is
    // tested against 1 to 31 whatever the month.
    const double month = vb::Val(vb::Mid(text, 6, 2));
    const double day = vb::Val(vb::Mid(text, 9, 2));
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// The order is instrument 1, instrument 2, rod 1, rod 2. The index from firstFaultyDate selects
// the message, so its texts must be passed in the same order.
const std::array<std::string, 4>& dateMessages() {
    static const std::array<std::string, 4> m = {
        "測器１検定年月日入力に誤りがあります", "測器２検定年月日入力に誤りがあります",
        "標尺１検定年月日入力に誤りがあります", "標尺２検定年月日入力に誤りがあります"};
    return m;
}

std::optional<int> firstFaultyDate(const std::array<std::string, 4>& texts) {
    for (int i = 0; i < 4; ++i)
        if (!calibrationDateAcceptable(texts[static_cast<std::size_t>(i)])) return i;
    return std::nullopt;
}

std::vector<std::string> qualityRowValues(const QualityEntry& e) {
    std::vector<std::string> v(Q::ColumnCount);
    v[Q::JobId] = e.jobId;
    v[Q::事業番号] = e.jigyoNo;
    v[Q::作業名] = e.sagyoumei;
    v[Q::作業計画機関名] = e.sagyouKikan;
    v[Q::主任技術者] = e.syunin;
    v[Q::作業班長] = e.hantyou;
    v[Q::点検者] = e.tenken;
    v[Q::閉合差] = e.heigousa;
    v[Q::許容範囲] = e.kyoyou;
    v[Q::総距離] = e.soukyori;
    v[Q::摘要] = e.tekiyou;
    // Where no entry is offered, its code and its companion stay empty.
    auto entry = [&v](const ColumnPair& columns, const std::string& code, const std::string& value) {
        // An empty code means that row offers no entry; a value typed beside it is then not
        // stored.
        const bool offered = !code.empty();
        v[columns.first] = offered ? code : std::string();
        v[columns.second] = offered ? value : std::string();
    };
    for (std::size_t i = 0; i < 3; ++i) entry(kObserverColumns[i], e.observerCodes[i], e.experience[i]);
    // An untouched mask is stored as an empty text, not as the mask itself.
    auto date = [](const std::string& d) { return d != kEmptyDate ? d : std::string(); };
    for (std::size_t i = 0; i < 2; ++i) {
        entry(kInstrumentColumns[i], e.instrumentCodes[i], date(e.instrumentDates[i]));
        entry(kRodColumns[i], e.rodCodes[i], date(e.rodDates[i]));
    }
    v[Q::埋標点数] = e.maihyouten;
    v[Q::標石] = e.hyouseki;
    v[Q::金属標] = e.kinzoku;
    v[Q::再測量] = e.saisoku;
    v[Q::総測点数] = e.sousoku;
    // May raise an error for a bad count, in which case no row is returned. The two counts
    // themselves are stored as typed.
    v[Q::再測率] = remeasureRate(e.saisoku, e.sousoku);
    v[Q::標準偏差_１ｋｍ当り] = e.heikin;
    v[Q::交点の標準偏差] = e.kouten;
    return v;
}

}  // namespace sheets::core
