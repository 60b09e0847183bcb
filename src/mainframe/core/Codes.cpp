/*
 * Hands out one-character classification codes for the four code tables. codeSequence fixes the
 * order, codeAfter steps from one code to the next by character value, and nextFreeCode applies
 * them to the codes a job already has. The character ranges stand in both codeSequence and
 * codeAfter, so a change to one has to be made in the other.
 */
#include "Codes.h"

#include "schema/Rows.h"

#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Strings.h"

#include <set>
#include <utility>

namespace mainframe::core {

const std::vector<std::string>& codeSequence() {
    static const std::vector<std::string> seq = [] {
        std::vector<std::string> s;
        for (int c = 0x31; c <= 0x39; ++c) s.push_back(vb::Chr(c));
        for (int c = 0x41; c <= 0x5A; ++c) s.push_back(vb::Chr(c));
        for (int c = 0xB1; c <= 0xDD; ++c) s.push_back(vb::Chr(c));
        return s;
    }();
    return seq;
}

// Looks at the first character alone. The jumps join the three ranges: "9" gives "A" and "Z" gives
// ｱ. A lower-case letter lies outside them and gives "".
std::string codeAfter(const std::string& highest) {
    if (highest.empty()) return {};
    const int v = vb::Asc(vb::Left(highest, 1));
    if (v >= 0x31 && v <= 0x38) return vb::Chr(v + 1);
    if (v == 0x39) return vb::Chr(0x41);
    if (v >= 0x41 && v <= 0x59) return vb::Chr(v + 1);
    if (v == 0x5A) return vb::Chr(0xB1);
    if (v >= 0xB1 && v <= 0xDC) return vb::Chr(v + 1);
    return {};
}

std::string codeColumnOf(const std::string& table) {
    using KS = schema::ComKansokushameiMstRow;
    using RB = schema::ComRosenBangoMstRow;
    using KI = schema::ComShiyouKIkaimeiMstRow;
    using HY = schema::ComShiyouHyoushakuMeiMstRow;
    static const std::pair<std::string_view, std::string_view> columns[] = {
        {KS::table, schema::columnName<KS>(KS::観測者名_分類番号)},
        {RB::table, schema::columnName<RB>(RB::路線_分類番号)},
        {KI::table, schema::columnName<KI>(KI::使用機械名_分類番号)},
        {HY::table, schema::columnName<HY>(HY::使用標尺名_分類番号)},
    };
    for (const auto& [t, c] : columns)
        if (t == table) return std::string(c);
    vb::raise(3078, "The table '" + table + "' has no classification codes.");
}

std::string nextFreeCode(dao::Database& db, const std::string& table, const std::string& jobId) {
    const std::string column = codeColumnOf(table);
    dao::Recordset rs = db.OpenRecordset(
        "SELECT " + column + " AS 分類番号 FROM " + table + " WHERE JobId = ? ORDER BY " + column + " DESC",
        dao::dbOpenSnapshot, vb::Variant(jobId));
    std::vector<std::string> used;
    // Reads every code, not just the highest, because the search for a gap below needs them all. A
    // Null code counts as "".
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const vb::Variant v = rs["分類番号"].Value();
        used.push_back(v.isNull() ? std::string() : vb::CStr(v));
    }
    rs.Close();
    if (used.empty()) return "1";
    // Gaps are left alone while a code follows the highest: with "1" and "3" in use the result is
    // "4", not "2".
    std::string next = codeAfter(used.front());
    if (!next.empty()) return next;
    // Nothing follows the highest code: the first free code from the start of the sequence.
    std::set<std::string> taken;
    for (const std::string& u : used) taken.insert(vb::UCase(u));
    for (const std::string& c : codeSequence())
        if (!taken.count(vb::UCase(c))) return c;
    return {};
}

}  // namespace mainframe::core
