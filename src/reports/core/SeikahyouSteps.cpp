// The steps of a results-table output after the work data rows: footer rows, page heads,
// portrait and landscape subtotals, place names of the route ends; and the whole chain in
// one transaction.

#include "reports/core/Seikahyou.h"

#include "reports/core/ReportOutput.h"
#include "schema/PrintedLengths.h"
#include "schema/Rows.h"
#include "shared/RouteWalk.h"
#include "vb/Blanks.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"
#include "vb/NumberText.h"
#include "vb/Strings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace reports::core {

namespace {

std::string textOf(const vb::Variant& v) { return v.isNull() || v.isEmpty() ? std::string() : vb::CStr(v); }
bool isText(const vb::Variant& v, const char* text) { return v.isString() && v.str() == text; }

vb::Variant nullToSpace(const vb::Variant& v) {
    if (v.isNull() || v.isEmpty() || (v.isString() && v.str().empty())) return vb::Variant(" ");
    return vb::Variant(textOf(v));
}

std::string distanceText(double d) { return vb::Format(vb::Variant(d), "###0.000"); }

// A distance cell as a number: 0 for Null, error 13 for a text that is no number.
double distanceOf(const vb::Variant& v) { return v.isNull() ? 0.0 : vb::CDbl(v); }
// A setups cell as a 16-bit count: 0 for Null, error 6 beyond the count's range.
std::int16_t setupsOf(const vb::Variant& v) { return v.isNull() ? std::int16_t(0) : vb::CInt(v); }
// A sum of setups kept in 16 bits, as the printed tables count them (error 6 past 32767).
void addSetups(std::int16_t& sum, std::int16_t n) {
    const int s = int(sum) + int(n);
    if (s > 32767 || s < -32768) vb::raise(6);
    sum = static_cast<std::int16_t>(s);
}

std::string projectOf(const SeikahyouRequest& rq) { return vb::Left(rq.projectText, 9); }
std::string route8Of(const SeikahyouRequest& rq) { return vb::Left(rq.routeText + "        ", 8); }
bool portraitOf(const SeikahyouRequest& rq) {
    return rq.portrait && (rq.kind == SeikahyouKind::Daen || rq.kind == SeikahyouKind::Hend);
}

// The names of the steps, which title their failure messages.
const char* builderName(SeikahyouKind k) {
    switch (k) {
    case SeikahyouKind::Daen: return "CreateSeikaData";
    case SeikahyouKind::Seihyou: return "sub_CreateSeikaSeihyouData";
    default: return "sub_CreateSeikaHendData";
    }
}
const char* footerName(SeikahyouKind k) {
    switch (k) {
    case SeikahyouKind::Daen: return "CreateSeikahyouFoot";
    case SeikahyouKind::Tanrosen: return "sub_CreateSeikaTanrosenFoot";
    default: return "sub_CreateSeikaHendFoot";
    }
}
const char* headName(SeikahyouKind k) {
    return k == SeikahyouKind::Daen ? "CreateSeikahyouHeadData" : "sub_CreateSeikaHendHead";
}
const char* rebuildName(SeikahyouKind k) {
    return k == SeikahyouKind::Daen ? "KaiPageCreateSeikaData" : "sub_KaiPageCreateSeikaHendData";
}

// ---- footer rows ----

// Gives the footer table the benchmark number and the two place-name columns when it lacks
// the first of them.
void ensureFooterColumns(dao::Database& db, const char* table) {
    dao::TableDefs defs = db.TableDefs();
    dao::TableDef& def = defs(table);
    for (const dao::FieldDef& fd : def.Fields())
        if (fd.Name == "標石番号") return;
    const std::pair<const char*, long> added[] = {{"標石番号", 12}, {"自", 50}, {"至", 50}};
    for (const auto& [name, size] : added) {
        dao::FieldDef fd = def.CreateField(name, dao::dbText, size);
        fd.AllowZeroLength = true;
        def.Fields().Append(fd);
    }
}

// A rod's stored expansion figure as the results table's head prints it: a number formatted,
// a text that is no number (an older build's "1-2") as it is stored, never a number read out
// of it; blanks as before (the runtime's value of nothing, 0).
vb::Variant expansionText(const vb::Variant& v) {
    if (v.isNull()) return vb::Null;
    const vb::StoredNumber n = vb::readStoredNumber(textOf(v));
    if (n.kind == vb::StoredNumber::Kind::Text) return vb::Variant(n.text);
    return vb::Variant(vb::Format(vb::Variant(n.value), "####0.0###"));
}

// The place names of a route's two ends (自, 至), by data kind and route.
using RouteKey = std::pair<std::string, std::string>;
using RouteEnds = std::map<RouteKey, std::pair<std::string, std::string>>;
// Routes compare as the database compares them: without regard to case or trailing blanks.
RouteKey routeKey(const std::string& kind, const std::string& route) { return {kind, vb::UCase(vb::RTrim(route))}; }

using KS = schema::ComKansokushameiMstRow;
using HY = schema::ComShiyouHyoushakuMeiMstRow;
using KI = schema::ComShiyouKIkaimeiMstRow;

// A master (alias) left-joined to the results K on the job and on its code as the results store it.
template <class M>
std::string joinMaster(const char* alias, schema::KansokuSeikaDataRow::Col code, typename M::Col masterCode) {
    using K = schema::KansokuSeikaDataRow;
    return " LEFT JOIN " + std::string(M::table) + " " + alias + " ON " + schema::nameAs<K>("K", K::JobId) + " = " +
           schema::nameAs<M>(alias, M::JobId) + " AND " + schema::nameAs<K>("K", code) + " = " +
           schema::nameAs<M>(alias, masterCode);
}

// The distinct results of the project (and route, portrait) with their observer, rod and
// instrument names, in the footer's order. Values are bound: project, route, job.
std::string footerSelection(bool portrait) {
    using K = schema::KansokuSeikaDataRow;
    using schema::nameAs;
    const auto k = [](K::Col c) { return nameAs<K>("K", c); };
    std::string sql = "SELECT DISTINCT " +
                      schema::Columns<K>{K::事業番号, K::路線番号, K::DataKubun, K::観測者名_分類番号,
                                         K::使用機械名_分類番号, K::使用標尺名_分類番号}
                          .listAs("K");
    if (!portrait) sql += "," + k(K::標石番号);
    sql += "," + schema::Columns<KS>{KS::観測者名, KS::観測者名漢字}.listAs("O") + "," +
           schema::Columns<HY>{HY::使用標尺名, HY::膨張係数, HY::膨張定数}.listAs("R") + "," + nameAs<KI>("I", KI::使用機械名);
    sql += " FROM " + std::string(K::table) + " K" + joinMaster<KS>("O", K::観測者名_分類番号, KS::観測者名_分類番号) +
           joinMaster<HY>("R", K::使用標尺名_分類番号, HY::使用標尺名_分類番号) +
           joinMaster<KI>("I", K::使用機械名_分類番号, KI::使用機械名_分類番号);
    sql += " WHERE " + k(K::事業番号) + " = ?";
    if (portrait) sql += " AND RTRIM(" + k(K::路線番号) + ") = RTRIM(?)";
    sql += " AND " + k(K::JobId) + " = ? ORDER BY " +
           schema::Columns<K>{K::事業番号, K::DataKubun, K::路線番号, K::観測者名_分類番号, K::使用機械名_分類番号,
                              K::使用標尺名_分類番号}
               .listAs("K");
    return sql;
}

void buildFooterRows(dao::Database& db, const SeikahyouRequest& rq, const RouteEnds& ends) {
    using K = schema::KansokuSeikaDataRow;
    const char* table = seikahyouFootTable(rq.kind);
    const bool portrait = portraitOf(rq);
    const bool asRead = rq.kind == SeikahyouKind::Daen;  // the ellipse table keeps Null names
    db.Execute(std::string("DELETE FROM ") + table);
    dao::Params p{vb::Variant(projectOf(rq))};
    if (portrait) p.emplace_back(route8Of(rq));
    p.emplace_back(rq.jobId);
    const std::string insert = std::string("INSERT INTO ") + table +
                               " (路線番号, 観測者名, 観測者名漢字, 使用標尺名, 膨張係数, 膨張定数, 使用機械名, DataKubun,"
                               " 標石番号, 自, 至) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    auto name = [&](const vb::Variant& v) { return asRead ? v : nullToSpace(v); };
    dao::Recordset rs = db.OpenRecordset(footerSelection(portrait), dao::dbOpenSnapshot, p);
    if (rs.IsEOF()) {
        rs.Close();
        return;
    }
    // The columns found by name once, read row by row.
    const dao::Field routeField = rs[schema::columnName<K>(K::路線番号)];
    const dao::Field kindField = rs[schema::columnName<K>(K::DataKubun)];
    const dao::Field observerName = rs[schema::columnName<KS>(KS::観測者名)];
    const dao::Field observerKanji = rs[schema::columnName<KS>(KS::観測者名漢字)];
    const dao::Field rodName = rs[schema::columnName<HY>(HY::使用標尺名)];
    const dao::Field rodCoefficient = rs[schema::columnName<HY>(HY::膨張係数)];
    const dao::Field rodConstant = rs[schema::columnName<HY>(HY::膨張定数)];
    const dao::Field instrumentName = rs[schema::columnName<KI>(KI::使用機械名)];
    std::optional<dao::Field> markField;  // the landscape footer's benchmark
    if (!portrait) markField = rs[schema::columnName<K>(K::標石番号)];
    std::string groupRoute;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const std::string route = textOf(routeField.Value());
        const vb::Variant kind = kindField.Value();
        std::string written = route;
        if (isText(kind, "1")) {
            if (vb::Mid(route, 3, 4) != vb::Mid(groupRoute, 3, 4)) groupRoute = route;
            written = groupRoute;
        }
        const std::string route8 = vb::Left(written + "        ", 8);
        const auto end = ends.find(routeKey(textOf(kind), route8));
        const bool placed = end != ends.end();
        db.Execute(insert, dao::Params{vb::Variant(route8), name(observerName.Value()), name(observerKanji.Value()),
                                       name(rodName.Value()), expansionText(rodCoefficient.Value()),
                                       expansionText(rodConstant.Value()), name(instrumentName.Value()), name(kind),
                                       markField ? name(markField->Value()) : vb::Null,
                                       placed ? vb::Variant(end->second.first) : vb::Null,
                                       placed ? vb::Variant(end->second.second) : vb::Null});
    }
    rs.Close();
}

// ---- page heads ----

void buildHeadRows(dao::Database& db, const SeikahyouRequest& rq, const SeikahyouRows& rows,
                   const std::string& firstDataKubun) {
    const char* table = seikahyouHeadTable(rq.kind);
    db.Execute(std::string("DELETE FROM ") + table);
    const std::string p = projectOf(rq);
    const std::string r8 = route8Of(rq);
    using JB = schema::ComJigyoBangoMstRow;
    const std::string gradeOf = schema::Columns<JB>{JB::等級名}.selectFrom();
    const std::string number = schema::nameOf<JB>(JB::事業番号);
    dao::Recordset g =
        rq.kind == SeikahyouKind::Daen
            ? db.OpenRecordset(gradeOf + " WHERE " + number + " = ?", dao::dbOpenSnapshot, p)
            : db.OpenRecordset(gradeOf + " WHERE JobId = ? AND " + number + " = ?", dao::dbOpenSnapshot, rq.jobId, p);
    std::string grade;
    if (!g.IsEOF()) {
        const vb::Variant v = g[schema::columnName<JB>(JB::等級名)].Value();
        if (v.isNull())
            vb::raise(94, "事業番号 " + vb::RTrim(p) + " の等級名が登録されていません（事業番号マスタ）。");
        // At the length the title prints of it (a longer stored one shortened with the mark).
        grade = printedText(textOf(v), schema::kGradeLength);
    }
    g.Close();
    const bool routeCondition = portraitOf(rq);
    const bool group = firstDataKubun == "1";
    std::vector<std::pair<long, std::string>> pages;
    std::set<std::pair<long, std::string>> seen;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (textOf(rows.cell(i, w事業番号)) != p) continue;
        if (routeCondition) {
            const std::string route = textOf(rows.cell(i, w路線番号));
            if (group ? vb::Mid(route, 3, 4) != vb::Mid(r8, 3, 4) : vb::RTrim(route) != vb::RTrim(r8)) continue;
        }
        std::pair<long, std::string> key{vb::CLng(rows.cell(i, wPageNo)), textOf(rows.cell(i, wDataKubun))};
        if (!pages.empty() && pages.back() == key) continue;  // the page of the row before
        if (seen.insert(key).second) pages.push_back(key);
    }
    std::stable_sort(pages.begin(), pages.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::string insert = std::string("INSERT INTO ") + table +
                               " (事業番号, 路線番号, wPage, DataKubun, 表題) VALUES (?, ?, ?, ?, ?)";
    for (const auto& [page, kind] : pages) {
        vb::Variant title = vb::Null;
        if (kind == "0" || kind == "1" || kind == "2" || kind == "3") title = vb::Variant(grade + "水準測量観測成果表");
        if (kind == "4") title = vb::Variant(grade + "水準測量観測成果表(履歴)");
        db.Execute(insert, dao::Params{vb::Variant(vb::Mid(p, 3, 7)), vb::Variant(vb::Mid(r8, 3, 6)),
                                       vb::Variant(page), vb::Variant(kind), title});
    }
}

// ---- the work data table ----

void writeRows(dao::Database& db, SeikahyouKind kind, const SeikahyouRows& rows) {
    const char* table = seikahyouDataTable(kind);
    db.Execute(std::string("DELETE FROM ") + table);
    std::string insert = std::string("INSERT INTO ") + table + " (";
    std::string marks;
    for (int i = 0; i < kSeikahyouColumns; ++i) {
        insert += std::string(i ? ", " : "") + kSeikahyouColumnNames[static_cast<size_t>(i)];
        marks += i ? ", ?" : "?";
    }
    insert += ") VALUES (" + marks + ")";
    dao::Params params(kSeikahyouColumns);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows.readCells(i, params.data());
        db.Execute(insert, params);
    }
}

// ---- place names of the route ends ----

// Walks the work rows in the order the landscape sheet reads them (data kind, route,
// SaveOrder) and takes for each route the place of its first row (自) and of its last (至):
// prefecture, city and town trimmed, joined by one blank each. A Null kind or route is no
// change of route.
RouteEnds routeEndPlaces(const SeikahyouRows& rows) {
    RouteEnds ends;
    using vb::trimmed;
    std::string curKind, curRoute, from, to;
    bool any = false;
    auto write = [&] {
        if (any) ends[routeKey(curKind, curRoute)] = {from, to};
    };
    static_assert(wSaveOrder < w町村 && wDataKubun < w町村 && w路線番号 < w町村 && w都道府県 < w町村 && w郡市 < w町村,
                  "the cells read below come before the town");
    // A row's first cells, to the town, in the order of the walk.
    auto take = [&](const SeikahyouRow& w) {
        const std::string place = trimmed(w[w都道府県]) + " " + trimmed(w[w郡市]) + " " + trimmed(w[w町村]);
        if (!any) {
            any = true;
            curKind = textOf(w[wDataKubun]);
            curRoute = textOf(w[w路線番号]);
            from = place;
        } else if ((!w[wDataKubun].isNull() && textOf(w[wDataKubun]) != curKind) ||
                   (!w[w路線番号].isNull() && routeKey("", textOf(w[w路線番号])) != routeKey("", curRoute))) {
            write();
            from = place;
            curKind = textOf(w[wDataKubun]);
            curRoute = textOf(w[w路線番号]);
        }
        to = place;
    };
    struct Key {
        std::string kind, route;
        double order = 0;
        size_t index = 0;
    };
    auto keyOf = [](const SeikahyouRow& w, size_t i) {
        const vb::Variant& order = w[wSaveOrder];
        return Key{textOf(w[wDataKubun]), vb::UCase(textOf(w[w路線番号])), order.isNull() ? 0.0 : vb::CDbl(order), i};
    };
    auto before = [](const Key& a, const Key& b) {
        if (a.kind != b.kind) return a.kind < b.kind;
        if (a.route != b.route) return a.route < b.route;
        if (a.order != b.order) return a.order < b.order;
        return a.index < b.index;
    };
    SeikahyouRow w;
    // The rows of a landscape build come in this order (the sheet's): they are taken as they
    // stand while each comes after the one before, and sorted only when one does not.
    {
        Key last, key;
        bool inOrder = true;
        for (size_t i = 0; i < rows.size(); ++i) {
            rows.readCells(i, w.cell.data(), w町村 + 1);
            key = keyOf(w, i);
            if (i > 0 && before(key, last)) {
                inOrder = false;
                break;
            }
            take(w);
            std::swap(last, key);
        }
        if (inOrder) {
            write();
            return ends;
        }
        ends.clear();
        any = false;
    }
    std::vector<Key> keys;
    keys.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        rows.readCells(i, w.cell.data(), w町村 + 1);
        keys.push_back(keyOf(w, i));
    }
    std::sort(keys.begin(), keys.end(), before);
    for (const Key& k : keys) {
        rows.readCells(k.index, w.cell.data(), w町村 + 1);
        take(w);
    }
    write();
    return ends;
}

}  // namespace

// ---- subtotals ----

namespace {

// Distance and setups summed over a page and over the whole (portrait sheet) or the route
// (landscape sheet).
struct SectionSums {
    double pageDistance = 0, distance = 0;
    std::int16_t pageSetups = 0, setups = 0;

    void add(double d, const vb::Variant& col203) {
        const std::int16_t s = setupsOf(col203);
        pageDistance += d;
        distance += d;
        addSetups(pageSetups, s);
        addSetups(setups, s);
    }
    // A closed forward/backward set carries its own distance and setups: every sum restarts
    // from them.
    void restartAtSet(const SeikahyouRow& w) { restartAtSet(w[wCol201], w[wCol202], w[wCol203]); }
    void restartAtSet(const vb::Variant& col201, const vb::Variant& col202, const vb::Variant& col203) {
        if (!isText(col201, "FBSET")) return;
        if (col202.isNull() || col203.isNull()) vb::raise(94);
        pageDistance = distance = vb::CDbl(col202);
        pageSetups = setups = vb::CInt(col203);
    }
    void newPage() {
        pageDistance = 0;
        pageSetups = 0;
    }
};

// The distance (km) each of the rows `at` (in route order, a row repeated at the top of a page
// given once) adds to a subtotal, from the one walk of their routes: every section once, a
// benchmark observed twice once by the mean of its two legs (whole metres, half up), counted
// on its first leg while its second leg adds nothing.
std::vector<double> countedDistances(const SeikahyouRows& rows, const std::vector<size_t>& at) {
    std::vector<routewalk::Row> walkRows;
    walkRows.reserve(at.size());
    std::vector<double> out;
    out.reserve(at.size());
    for (size_t i : at) {
        const vb::Variant date = rows.cell(i, wCol201);
        routewalk::Row r;
        r.route = textOf(rows.cell(i, w路線番号));
        r.bench = vb::Trim(textOf(rows.cell(i, wCol100)));
        r.dated = !vb::Trim(textOf(date)).empty() && !isText(date, "FBSET");
        out.push_back(distanceOf(rows.cell(i, wCol202)));
        r.distance = out.back();
        walkRows.push_back(std::move(r));
    }
    const routewalk::Walk walk(walkRows, routewalk::Options{});
    for (const size_t i : routewalk::pairFirstLegs(walk)) {
        out[i] = routewalk::legsMean(std::round(out[i] * 1000), std::round(out[i + 2] * 1000)) / 1000;
        out[i + 2] = 0;
    }
    return out;
}

}  // namespace

void addPortraitSubtotals(SeikahyouRows& rows, SeikahyouKind kind) {
    std::vector<size_t> k0;
    std::vector<long> pages;
    for (size_t i = 0; i < rows.size(); ++i)
        if (isText(rows.cell(i, wDataKubun), "0")) {
            k0.push_back(i);
            pages.push_back(vb::CLng(rows.cell(i, wPageNo)));
        }
    if (k0.empty()) return;
    const SeikahyouCol lastCleared = kind == SeikahyouKind::Daen ? wCol208 : wCol210;
    auto pageOf = [&](size_t n) { return pages[n]; };
    // The distance each row counts: a page's first row repeats the row that closed the page
    // before, and counts that row's distance.
    std::vector<size_t> distinct;
    std::vector<size_t> countedAt(k0.size());
    for (size_t n = 0; n < k0.size(); ++n) {
        const bool repeat = n > 0 && pageOf(n - 1) != pageOf(n);
        if (!repeat) distinct.push_back(k0[n]);
        countedAt[n] = distinct.size() - 1;
    }
    const std::vector<double> counted = countedDistances(rows, distinct);
    SectionSums sums;
    SeikahyouRow w;
    for (size_t n = 0; n < k0.size(); ++n) {
        rows.read(k0[n], w);
        // The rows of the builder's pages: the last row of a page that another follows closes
        // it (its section is printed again on the repeat that opens the next page).
        const bool closes = n + 1 < k0.size() && pageOf(n + 1) != pageOf(n);
        const bool opens = n > 0 && pageOf(n - 1) != pageOf(n);
        if (closes) {
            w[wCol101] = vb::Variant("[小計]");
            w[wCol102] = vb::Variant(distanceText(sums.pageDistance));
            w[wCol103] = vb::Variant(sums.pageSetups);
            for (int c = wCol201; c <= lastCleared; ++c) w.cell[static_cast<size_t>(c)] = vb::Null;
            sums.newPage();
        } else {
            if (opens) {
                w[wCol101] = vb::Variant("[累計]");
                w[wCol102] = vb::Variant(distanceText(sums.distance));
                w[wCol103] = vb::Variant(sums.setups);
            }
            sums.add(counted[countedAt[n]], w[wCol203]);
        }
        sums.restartAtSet(w);
        if (closes || opens) rows.write(k0[n], w);
    }
    SeikahyouRow last = rows[k0.back()];
    const bool daen = kind == SeikahyouKind::Daen;
    last[wCol101] = vb::Variant(daen ? "[小計]" : "小計");
    last[wCol102] = vb::Variant(distanceText(sums.pageDistance));
    last[wCol103] = vb::Variant(sums.pageSetups);
    last[wCol201] = vb::Variant(daen ? "[合計]" : "合計");
    last[wCol202] = vb::Variant(distanceText(sums.distance));
    last[wCol203] = vb::Variant(sums.setups);
    rows.write(k0.back(), last);
}

void addLandscapeSubtotals(SeikahyouRows& rows) {
    // The rows of data kind "0" in the order of route and SaveOrder.
    std::vector<size_t> k0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (isText(rows.cell(i, wDataKubun), "0") && vb::Trim(textOf(rows.cell(i, wCol201))) != "合計") k0.push_back(i);
    if (k0.empty()) return;
    {
        std::vector<std::pair<std::pair<std::string, double>, size_t>> order;
        order.reserve(k0.size());
        // The rows come in this order as a rule: sorted only when one comes before the row
        // ahead of it.
        bool inOrder = true;
        for (size_t i : k0) {
            order.push_back({{vb::UCase(textOf(rows.cell(i, w路線番号))), vb::CDbl(rows.cell(i, wSaveOrder))}, i});
            if (order.size() > 1 && order.back().first < order[order.size() - 2].first) inOrder = false;
        }
        if (!inOrder) {
            std::stable_sort(order.begin(), order.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (size_t n = 0; n < order.size(); ++n) k0[n] = order[n].second;
        }
    }
    const std::vector<double> counted = countedDistances(rows, k0);
    std::vector<std::pair<size_t, SeikahyouRow>> totals;  // a total row to put after row index
    SectionSums sums;
    int counter = 0;
    bool pageBreak = false;
    std::string route = textOf(rows.cell(k0.front(), w路線番号));
    // The row before and the row at hand: the cells the walk reads, and the whole row only
    // once one of its cells is to change (few rows: page turns and route ends); a changed row
    // goes back into the list once the walk has passed it.
    struct Held {
        size_t index = 0;
        vb::Variant route, group, col201, col202, col203;
        bool loaded = false, changed = false;
        SeikahyouRow full;
    };
    auto hold = [&rows](Held& h, size_t index) {
        h.index = index;
        h.route = rows.cell(index, w路線番号);
        h.group = rows.cell(index, wCol107);
        h.col201 = rows.cell(index, wCol201);
        h.col202 = rows.cell(index, wCol202);
        h.col203 = rows.cell(index, wCol203);
        h.loaded = h.changed = false;
    };
    // The whole row, to be changed.
    auto change = [&rows](Held& h) -> SeikahyouRow& {
        if (!h.loaded) {
            rows.read(h.index, h.full);
            h.loaded = true;
        }
        h.changed = true;
        return h.full;
    };
    auto putBack = [&rows](Held& h) {
        if (h.changed) rows.write(h.index, h.full);
        h.changed = false;
    };
    // Whether the route's current page holds a section (a row with a distance, or a set's
    // mean): a page that holds only the route's end benchmark has nothing to subtotal.
    bool pageHasSection = false;
    auto finishRoute = [&](Held& last) {
        SeikahyouRow& l = change(last);
        if (pageHasSection) {
            l[wCol201] = vb::Variant("小計");
            l[wCol202] = vb::Variant(distanceText(sums.pageDistance));
            l[wCol203] = vb::Variant(sums.pageSetups);
        }
        if (!pageBreak) return;
        SeikahyouRow t;
        t[wSaveOrder] = vb::Variant(vb::CLng(l[wSaveOrder]) + 1);
        t[w事業番号] = l[w事業番号];
        t[w路線番号] = l[w路線番号];
        t[w編集路線番号] = vb::Variant("( " + vb::Mid(textOf(l[w路線番号]), 3, 6) + " )");
        t[wDataKubun] = l[wDataKubun];
        t[w図] = nullToSpace(l[w図]);
        t[w都道府県] = nullToSpace(l[w都道府県]);
        t[w郡市] = nullToSpace(l[w郡市]);
        t[w町村] = nullToSpace(l[w町村]);
        t[wCol201] = vb::Variant("合計");
        t[wCol202] = vb::Variant(distanceText(sums.distance));
        t[wCol203] = vb::Variant(sums.setups);
        totals.emplace_back(last.index, std::move(t));
        pageBreak = false;
    };
    Held first, second;
    Held* prev = &first;
    Held* w = &second;
    int blocks = 1;  // observer blocks of the route on its current page
    for (size_t n = 0; n < k0.size(); ++n) {
        hold(*w, k0[n]);
        ++counter;
        const std::string r = textOf(w->route);
        // The pages turn where the sheet turns them: after 17 lines, or where the next group
        // would need a fourth observer block.
        bool newGroup = false;
        if (r != route) {
            finishRoute(*prev);
            route = r;
            sums = SectionSums();
            counter = 1;
            blocks = 1;
            pageHasSection = false;
        } else if (n > 0) {
            newGroup = prev->group.isNull() != w->group.isNull() || textOf(prev->group) != textOf(w->group);
            const bool full = counter > kLandscapeLines;
            if (full || (newGroup && blocks >= kLandscapeBlocks)) {
                // A page turned for a block shows this row's group at the page's first block.
                if (!full) newGroup = false;
                SeikahyouRow& turned = change(*w);
                turned[wCol101] = vb::Variant("累計");
                turned[wCol102] = vb::Variant(distanceText(sums.distance));
                turned[wCol103] = vb::Variant(sums.setups);
                SeikahyouRow& before = change(*prev);
                before[wCol104] = vb::Variant(distanceText(sums.pageDistance));
                before[wCol105] = vb::Variant(sums.pageSetups);
                sums.newPage();
                counter = 1;
                blocks = 1;
                pageBreak = true;
                pageHasSection = false;
            }
        }
        if (newGroup) ++blocks;
        sums.add(counted[n], w->col203);
        sums.restartAtSet(w->col201, w->col202, w->col203);
        if (!vb::Trim(textOf(w->col202)).empty() || isText(w->col201, "FBSET")) pageHasSection = true;
        // The empty line after a set-closing row, unless the row took the page's last line.
        if (isText(w->col201, "FBSET") && counter < kLandscapeLines) ++counter;
        if (n > 0) putBack(*prev);
        std::swap(prev, w);
    }
    finishRoute(*prev);
    putBack(*prev);
    // Each total row follows its route's last row.
    std::sort(totals.begin(), totals.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    rows.insertAfter(std::move(totals));
}

// ---- the chain ----

SeikahyouResult buildSeikahyouWork(dao::Database& db, const SeikahyouRequest& rq) {
    SeikahyouResult result;
    const char* step = footerName(rq.kind);
    try {
        // A table definition change, kept even when the build fails later.
        ensureFooterColumns(db, seikahyouFootTable(rq.kind));
        dao::Transaction tx;
        step = builderName(rq.kind);
        SeikahyouRows rows = buildSeikahyouRows(db, rq, result.firstDataKubun);
        if (seikahyouHeadTable(rq.kind)) {
            step = headName(rq.kind);
            buildHeadRows(db, rq, rows, result.firstDataKubun);
        }
        if (portraitOf(rq)) {
            step = "CreateSeikaTateShokei";
            addPortraitSubtotals(rows, rq.kind);
        } else {
            step = "CreateSeikaYokoShokei";
            addLandscapeSubtotals(rows);
        }
        step = footerName(rq.kind);
        buildFooterRows(db, rq, routeEndPlaces(rows));
        step = builderName(rq.kind);
        writeRows(db, rq.kind, rows);
        tx.commit();
    } catch (const std::exception& e) {
        result.ok = false;
        result.step = step;
        result.message = vb::errorDescription(e);
    }
    return result;
}

void rebuildPortraitPages(dao::Database& db, const SeikahyouRequest& rq) {
    try {
        dao::Transaction tx;
        std::string firstDataKubun;
        SeikahyouRequest portrait = rq;
        portrait.portrait = true;
        SeikahyouRows rows = buildSeikahyouRows(db, portrait, firstDataKubun);
        addPortraitSubtotals(rows, rq.kind);
        writeRows(db, rq.kind, rows);
        tx.commit();
    } catch (const vb::Error&) {
        throw;
    } catch (const std::exception& e) {
        vb::raise(3000, std::string(rebuildName(rq.kind)) + ": " + e.what());
    }
}

}  // namespace reports::core
