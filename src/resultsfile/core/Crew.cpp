// Crew entries: observer, instrument and rods of each combination of classification numbers
// of a route, with names and numbers from the job's comment masters.

#include "resultsfile/core/ResultsFile.h"
#include "schema/Rows.h"

#include "vb/Strings.h"

#include <cctype>
#include <set>
#include <tuple>

namespace resultsfile::core {

namespace {

// Classification codes compare as the database compares text: without regard to case.
std::string codeKey(const std::string& code) {
    std::string k = code;
    for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return k;
}

using KS = schema::ComKansokushameiMstRow;
using KI = schema::ComShiyouKIkaimeiMstRow;
using HY = schema::ComShiyouHyoushakuMeiMstRow;

}  // namespace

bool completeEntry(const CrewEntry& e) {
    for (const std::string& v : e)
        if (vb::Trim(v).empty()) return false;
    return true;
}

std::string cutBeforeNumber(const std::string& name, const std::string& number) {
    if (number.empty()) return name;
    // The masters store a name padded to its width, a blank and the number(s): the number is
    // cut where it stands as a word of its own after the name, never inside the name itself
    // (an instrument "N3" numbered 3 keeps its name).
    size_t from = 1;
    while (from < name.size()) {
        const size_t p = name.find(number, from);
        if (p == std::string::npos) break;
        const size_t after = p + number.size();
        if (name[p - 1] == ' ' && (after == name.size() || name[after] == ' ')) {
            const std::string left = vb::Trim(name.substr(0, p));
            return left.empty() ? name : left;
        }
        from = p + 1;
    }
    return name;
}

void Masters::load(dao::Database& db, const std::string& jobId) {
    observers_.clear();
    instruments_.clear();
    rods_.clear();
    {
        static const schema::Columns<KS> cols{KS::観測者名_分類番号, KS::観測者名漢字};
        dao::Recordset rs =
            db.OpenRecordset(cols.selectFrom() + " WHERE JobId = ? ORDER BY rowid", dao::dbOpenSnapshot, jobId);
        KS r;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            cols.read(rs, r);
            observers_.try_emplace(codeKey(nvl(r[KS::観測者名_分類番号])), nvl(r[KS::観測者名漢字]));
        }
        rs.Close();
    }
    {
        static const schema::Columns<KI> cols{KI::使用機械名_分類番号, KI::使用機械名, KI::使用機械番号};
        dao::Recordset rs =
            db.OpenRecordset(cols.selectFrom() + " WHERE JobId = ? ORDER BY rowid", dao::dbOpenSnapshot, jobId);
        KI r;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            cols.read(rs, r);
            instruments_.try_emplace(codeKey(nvl(r[KI::使用機械名_分類番号])), nvl(r[KI::使用機械名]),
                                     nvl(r[KI::使用機械番号]));
        }
        rs.Close();
    }
    {
        static const schema::Columns<HY> cols{HY::使用標尺名_分類番号, HY::使用標尺名, HY::A標尺番号,
                                              HY::B標尺番号,          HY::膨張係数,   HY::膨張定数};
        dao::Recordset rs =
            db.OpenRecordset(cols.selectFrom() + " WHERE JobId = ? ORDER BY rowid", dao::dbOpenSnapshot, jobId);
        HY r;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            cols.read(rs, r);
            rods_.try_emplace(codeKey(nvl(r[HY::使用標尺名_分類番号])),
                              Rod{nvl(r[HY::使用標尺名]), nvl(r[HY::A標尺番号]), nvl(r[HY::B標尺番号]),
                                  nvl(r[HY::膨張係数]), nvl(r[HY::膨張定数])});
        }
        rs.Close();
    }
}

CrewEntry Masters::entry(const std::string& observer, const std::string& instrument, const std::string& rod) const {
    CrewEntry e;
    if (auto o = observers_.find(codeKey(observer)); o != observers_.end()) e[0] = o->second;
    if (auto i = instruments_.find(codeKey(instrument)); i != instruments_.end()) {
        e[1] = cutBeforeNumber(i->second.first, i->second.second);
        e[2] = i->second.second;
    }
    if (auto r = rods_.find(codeKey(rod)); r != rods_.end()) {
        e[3] = cutBeforeNumber(r->second.name, r->second.a);
        e[4] = r->second.a + " " + r->second.b;
        e[5] = r->second.coefficient;
        e[6] = r->second.constant;
    }
    return e;
}

std::vector<CrewEntry> crewEntries(const Block& b, const Masters& m) {
    std::set<std::tuple<std::string, std::string, std::string>> combos;
    const ResultRow* before = nullptr;  // the row whose combination went in last
    for (const ResultRow& r : b.rows) {
        if (before && r.observer == before->observer && r.instrument == before->instrument && r.rod == before->rod)
            continue;
        combos.emplace(r.observer, r.instrument, r.rod);
        before = &r;
    }
    std::vector<CrewEntry> out;
    out.reserve(combos.size());
    for (const auto& [o, i, r] : combos) out.push_back(m.entry(o, i, r));
    return out;
}

}  // namespace resultsfile::core
