// The preliminary report's lists, arguments, axis minima and work tables.

#include "reports/core/Sokuhou.h"

#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Sjis.h"
#include "vb/Strings.h"

#include <QString>

#include <cmath>
#include <functional>

namespace reports::core {

const char* const kSokuhouDataKinds[5] = {
    "0  1往復 本作業、検測、取付", "1  2往復 基準水準点取付", "2  1往復 電子基準点取付", "3  片道 検測",
    "4  1往復 履歴ﾃﾞｰﾀ",
};

namespace {

std::string text(const vb::Variant& v) { return v.isNull() || v.isEmpty() ? std::string() : vb::CStr(v); }
std::string trimmed(const vb::Variant& v) { return vb::Trim(text(v)); }
bool isFlag(const vb::Variant& v, const char* flag) { return !v.isNull() && text(v) == flag; }

std::vector<std::string> column(dao::Recordset rs, const char* name) {
    std::vector<std::string> out;
    for (; !rs.IsEOF(); rs.MoveNext()) out.push_back(text(rs[name].Value()));
    rs.Close();
    return out;
}

// The route condition of the report rows: data kind "1" matches characters 3 to 6 of the
// route only (a route of two runs is saved under its neighbours' numbers), any other kind the
// whole 8-character route.
std::string rowRouteCondition(const SokuhouRun& run, dao::Params& params, const char* table) {
    params.push_back(vb::Variant(run.route));
    if (run.kind == "1") return std::string(" AND substr(") + table + ".路線番号, 3, 4) = substr(?, 3, 4)";
    return std::string(" AND ") + table + ".路線番号 = ?";
}

// A value read as a number the way the report reads stored texts: the leading number.
double number(const vb::Variant& v) { return v.isNull() ? 0.0 : vb::Val(text(v)); }

// The 16-bit counters of the work tables (page, order, point): error 6 past 32767.
void checkCounter(long n) {
    if (n > 32767) vb::raise(6);
}

}  // namespace

std::string sokuhouRouteKey(const std::string& routeText) { return vb::Left(routeText + "        ", 8); }

std::vector<std::string> sokuhouProjects(dao::Database& db, const std::string& jobId, const std::string& kindText) {
    return column(db.OpenRecordset("SELECT DISTINCT 事業番号 FROM KansokuData WHERE DataKubun = ? AND JobId = ? "
                                   "ORDER BY 事業番号",
                                   dao::dbOpenSnapshot, vb::Left(kindText, 1), jobId),
                  "事業番号");
}

std::vector<std::string> sokuhouRoutes(dao::Database& db, const std::string& jobId, const std::string& kindText,
                                       const std::string& project) {
    return column(db.OpenRecordset("SELECT DISTINCT 路線番号 FROM KansokuData WHERE DataKubun = ? AND 事業番号 = ? "
                                   "AND JobId = ? ORDER BY 路線番号",
                                   dao::dbOpenSnapshot, vb::Left(kindText, 1), project, jobId),
                  "路線番号");
}

std::vector<std::string> sokuhouReportNumbers(dao::Database& db, const std::string& jobId,
                                              const std::string& kindText, const std::string& project,
                                              const std::string& routeText) {
    return column(db.OpenRecordset("SELECT DISTINCT 速報No FROM KansokuData WHERE DataKubun = ? AND 事業番号 = ? "
                                   "AND 路線番号 = ? AND JobId = ? ORDER BY 速報No",
                                   dao::dbOpenSnapshot, vb::Left(kindText, 1), project, sokuhouRouteKey(routeText),
                                   jobId),
                  "速報No");
}

SokuhouRun writeArgTable(dao::Database& db, const std::string& projectText, const std::string& routeText,
                         const std::string& reportText, const std::string& kindText) {
    for (const char* table : {"SokuhoHendouData", "SokuhoData", "SokuhoHead", "SokuhouGraph", "ArgTable"})
        db.Execute(std::string("DELETE FROM ") + table);
    db.Execute("INSERT INTO ArgTable (arg1, Arg2, Arg3, Arg4) VALUES (?, ?, ?, ?)",
               dao::Params{vb::Variant(projectText), vb::Variant(sokuhouRouteKey(routeText)), vb::Variant(reportText),
                           vb::Variant(vb::Left(kindText, 1))});
    return ReadArgTable(db);
}

SokuhouRun ReadArgTable(dao::Database& db) {
    SokuhouRun run{" ", " ", " ", ""};
    dao::Recordset rs = db.OpenRecordset("SELECT arg1, Arg2, Arg3, Arg4 FROM ArgTable", dao::dbOpenSnapshot);
    if (!rs.IsEOF()) {
        run.project = trimmed(rs["arg1"].Value());
        run.route = trimmed(rs["Arg2"].Value());
        run.reportNo = trimmed(rs["Arg3"].Value());
        run.kind = trimmed(rs["Arg4"].Value());
    }
    rs.Close();
    run.route = sokuhouRouteKey(run.route);
    return run;
}

MemoriTexts readMemori(dao::Database& db) {
    MemoriTexts t;
    dao::Recordset rs = db.OpenRecordset("SELECT MEMORI1, MEMORI6 FROM TBL_MEMORI", dao::dbOpenSnapshot);
    if (!rs.IsEOF()) {
        t.hendo = text(fnc_NullToSpace(rs["MEMORI1"].Value()));
        t.hyoko = text(fnc_NullToSpace(rs["MEMORI6"].Value()));
    }
    rs.Close();
    return t;
}

std::optional<short> memoriValue(const std::string& value) {
    const double v = vb::Val(value);
    // Half to even, as the language rounds to a whole number; checked before it is narrowed
    // so that a text such as "9e99" is refused instead of overflowing.
    if (!std::isfinite(v) || v < -32768.5 || v > 32767.5) return std::nullopt;
    const double r = std::nearbyint(v);
    if (r < -32768 || r > 32767) return std::nullopt;
    return static_cast<short>(r);
}

void sub_SaveMemori(dao::Database& db, short hendo, short hyoko) {
    dao::Transaction tx;
    db.Execute("DELETE FROM TBL_MEMORI");
    db.Execute("INSERT INTO TBL_MEMORI (MEMORI1, MEMORI6) VALUES (?, ?)",
               dao::Params{vb::Variant(static_cast<long>(hendo)), vb::Variant(static_cast<long>(hyoko))});
    tx.commit();
}

int CreateSokuhouData(dao::Database& db, const std::string& jobId, const SokuhouRun& run) {
    dao::Params params{vb::Variant(run.project)};
    std::string sql = "SELECT * FROM KansokuData WHERE 事業番号 = ?";
    sql += rowRouteCondition(run, params, "KansokuData");
    sql += " AND 速報No = ? AND DataKubun = ? AND JobId = ? ORDER BY SaveOrder";
    params.insert(params.end(), {vb::Variant(run.reportNo), vb::Variant(run.kind), vb::Variant(jobId)});
    dao::Recordset src = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);

    // The cumulative distance shown at the start and at the end of the report (and again on
    // the row after a route's end), read from the first and the last row.
    std::string firstCumulative, lastCumulative;
    double firstOrder = 0, lastOrder = 0;
    if (!src.IsEOF()) {
        src.MoveLast();
        lastCumulative = vb::CStr(vb::Variant(number(vb::Variant(trimmed(src["累計"].Value())))));
        lastOrder = number(src["SaveOrder"].Value());
        src.MoveFirst();
        firstCumulative = vb::CStr(vb::Variant(number(vb::Variant(trimmed(src["累計"].Value())))));
        firstOrder = number(src["SaveOrder"].Value());
    }
    enum class Mark { None, First, Last } mark = Mark::None;
    const bool measured = run.kind == "0" || run.kind == "1" || run.kind == "2";
    RowPaging paging(kSokuhouLinesPerPage);
    double segmentSum = 0;  // distances since the report's start or its last subtotal
    std::string previousRod;
    dao::Transaction tx;
    for (; !src.IsEOF(); src.MoveNext()) {
        auto f = [&](const char* name) { return src[name].Value(); };
        const double order = number(f("SaveOrder"));
        if (order == firstOrder) mark = Mark::First;
        if (order == lastOrder) mark = Mark::Last;
        paging.next();
        checkCounter(paging.number());
        bool rodChanged = false;
        const vb::Variant rod = f("詳細使用標尺名_分類番号");
        if (!rod.isNull() && text(rod) != previousRod) {
            rodChanged = true;
            previousRod = text(rod);
        }
        const vb::Variant endFlag = f("速報EndDataFlg");
        const bool subtotal = isFlag(endFlag, "-1");
        vb::Variant c101 = vb::Null, c102 = vb::Null, c109 = vb::Null, c201 = vb::Null, c202 = vb::Null;
        const vb::Variant date = f("観測年月日");
        if (!date.isNull()) {
            const std::string d = text(date);
            c101 = vb::Variant(vb::Mid(d, 3, 2) + "/" + vb::Mid(d, 5, 2) + "/" + vb::Right(d, 2));
        }
        if (mark == Mark::First) c102 = vb::Variant(firstCumulative);
        if (mark == Mark::Last) c102 = vb::Variant(lastCumulative);
        mark = Mark::None;
        const vb::Variant distance = f("距離");
        if (!measured) {
            c109 = f("標高_前回標高");
            c102 = f("累計");
            c202 = distance;
        } else {
            if (subtotal || !f("前回標高").isNull()) c109 = f("標高_前回標高");
            if (!subtotal) {
                c202 = distance;
            } else {
                c101 = vb::Variant("[小計]");
                c201 = vb::Variant("[累計]");
                if (distance.isNull()) {
                    c102 = vb::Variant(vb::CStr(vb::Variant(segmentSum)));
                    c202 = f("累計");
                } else {
                    c102 = vb::Variant("");
                    c202 = distance;
                }
            }
        }
        // A Null end mark counts as "not a subtotal" above but shows no expansion data.
        const bool showRod = rodChanged && !endFlag.isNull() && !subtotal;
        if (!distance.isNull()) segmentSum += number(distance);
        // A subtotal closes its segment: the next subtotal adds up the rows after it only,
        // while [累計] beside it carries the report's running total.
        if (measured && subtotal) segmentSum = 0;
        auto signed_ = [&](const char* sign, const char* value) -> vb::Variant {
            const vb::Variant v = f(value);
            return v.isNull() ? vb::Null : vb::Variant(text(f(sign)) + text(v));
        };
        const vb::Variant tSign = f("温度符号"), t = f("温度");
        const vb::Variant c205 = tSign.isNull() && t.isNull() ? vb::Null : vb::Variant(text(tSign) + text(t));
        db.Execute("INSERT INTO SokuhoData (路線番号, 事業番号, 速報No, Col100, Col101, Col102, Col107, Col108, Col109, "
                   "Col111, Col112, Col113, Col201, Col202, Col203, Col204, Col205, Col206, Col207, Col208, Col210, "
                   "Col212, Col213, wPage, SaveOrder) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                   "?, ?, ?, ?, ?, ?, ?)",
                   dao::Params{vb::Variant(run.route), vb::Variant(run.project), vb::Variant(run.reportNo),
                               f("標石番号"), c101, c102, f("標高"), f("前回標高"), c109, f("移転量"),
                               showRod ? f("膨張係数") : vb::Null, f("備考1"), c201, c202,
                               signed_("往観側符号", "往観側比高"), signed_("復観側符号", "復観側比高"), c205,
                               f("補正値"), f("中数"), f("前回中数"), f("I_II"),
                               showRod ? f("膨張定数") : vb::Null, f("備考2"), vb::Variant(long(paging.page())),
                               vb::Variant(paging.number())});
        if (isFlag(f("RosenEndDataFlg"), "-3")) mark = Mark::First;
    }
    src.Close();
    tx.commit();
    return paging.page();
}

void CreateSokuhouHead(dao::Database& db, const std::string& jobId, const std::string& companyName,
                       SokuhouRun& run, int pages) {
    // The period: the report's own rows (its route and data kind), dated ones only.
    std::string from = " ", to = " ";
    {
        dao::Params params{vb::Variant(run.project)};
        std::string sql = "SELECT DISTINCT 観測年月日 FROM KansokuData WHERE 観測年月日 IS NOT NULL AND 事業番号 = ?";
        sql += rowRouteCondition(run, params, "KansokuData");
        sql += " AND 速報No = ? AND DataKubun = ? AND JobId = ? ORDER BY 観測年月日";
        params.insert(params.end(), {vb::Variant(run.reportNo), vb::Variant(run.kind), vb::Variant(jobId)});
        dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
        auto japanese = [](const std::string& d) {
            return vb::Left(d, 4) + "年" + vb::Mid(d, 5, 2) + "月" + vb::Right(d, 2) + "日";
        };
        if (!rs.IsEOF()) {
            from = japanese(text(rs["観測年月日"].Value()));
            rs.MoveLast();
            to = japanese(text(rs["観測年月日"].Value()));
        }
        rs.Close();
    }
    // The head of the report's own route: for data kind "1" characters 3 to 6 of the route,
    // otherwise the whole route (heads saved before the route was kept in full are found by
    // the route's first character).
    dao::Params params{vb::Variant(jobId), vb::Variant(run.project)};
    std::string sql =
        "SELECT m.等級名, m.地区名, m.地区名漢字, h.事業番号, h.速報No, h.年号漢字, h.観測者名, h.使用機械名, "
        "h.使用標尺名, h.膨張係数, h.膨張定数, h.観測年, h.観測前年, o.観測者名漢字 FROM KansokuHead AS h "
        "INNER JOIN ComJigyoBangoMst AS m ON m.事業番号 = h.事業番号 AND m.JobId = h.JobId "
        "LEFT JOIN ComKansokushameiMst AS o ON o.JobId = h.JobId AND o.観測者名_分類番号 = h.観測者名_分類番号 "
        "WHERE h.JobId = ? AND h.事業番号 = ?";
    if (run.kind == "1") {
        sql += " AND substr(h.路線番号, 3, 4) = substr(?, 3, 4)";
        params.push_back(vb::Variant(run.route));
    } else {
        sql += " AND (h.路線番号 = ? OR (h.路線番号 IS NULL AND h.路線_分類番号 = ?))";
        params.push_back(vb::Variant(run.route));
        params.push_back(vb::Variant(vb::Left(run.route, 1)));
    }
    sql += " AND h.速報No = ?";
    params.push_back(vb::Variant(run.reportNo));
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
    if (rs.IsEOF()) {
        rs.Close();
        return;
    }
    auto nz = [](const vb::Variant& v) { return vb::Trim(text(v)).empty() ? vb::Variant(" ") : vb::Variant(text(v)); };
    auto f = [&](const char* name) { return nz(rs[name].Value()); };
    run.project = text(rs["事業番号"].Value());
    run.reportNo = text(rs["速報No"].Value());
    const dao::Params head{nz(vb::Variant(text(rs["等級名"].Value()) + "水準測量")), nz(vb::Variant(companyName)),
                           f("地区名"), f("地区名漢字"), nz(vb::Variant(run.route)), nz(vb::Variant(run.project)),
                           nz(vb::Variant(run.reportNo)), nz(vb::Variant(from)), nz(vb::Variant(to)), f("年号漢字"),
                           f("観測者名"), f("観測者名漢字"), f("使用機械名"), f("使用標尺名"), f("膨張係数"),
                           f("膨張定数"), f("観測年"), f("観測前年")};
    rs.Close();
    dao::Transaction tx;
    for (int page = 1; page <= pages; ++page) {
        dao::Params row = head;
        row.push_back(vb::Variant(long(page)));
        db.Execute("INSERT INTO SokuhoHead (等級名, UserName, 地区名, 地区名漢字, 路線番号, 事業番号, 速報No, "
                   "観測年月日From, 観測年月日To, 年号漢字, 観測者名, 観測者名漢字, 使用機械名, 使用標尺名, "
                   "初期値膨張係数, 初期値膨張定数, 観測年, 観測前年, wPage) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                   "?, ?, ?, ?, ?, ?, ?, ?)",
                   row);
    }
    tx.commit();
}

std::string sokuhouChartLabel(const std::string& displayNumber) {
    const std::u32string chars = QString::fromStdString(displayNumber).toStdU32String();
    // Characters from the right while their bytes fit into 10.
    size_t bytes = 0, first = chars.size();
    while (first > 0) {
        const std::string one = QString::fromStdU32String(chars.substr(first - 1, 1)).toStdString();
        const size_t n = vb::sjisLength(one);
        if (bytes + n > 10) break;
        bytes += n;
        --first;
    }
    return std::string(10 - bytes, ' ') + QString::fromStdU32String(chars.substr(first)).toStdString();
}

namespace {

// One series into its work table: the source rows with their display numbers, in order.
// `previous` gives a row's change since the previous survey, or Null.
void writeSeries(dao::Database& db, const char* target, dao::Recordset src, const SokuhouRun& run,
                 const std::function<vb::Variant(dao::Recordset&)>& previous) {
    dao::Transaction tx;
    long point = 0;
    for (; !src.IsEOF(); src.MoveNext()) {
        checkCounter(++point);
        const vb::Variant dum = src["標石番号Dum"].Value();
        if (dum.isNull())
            throw vb::Error(94, "水準点「" + trimmed(src["標石番号"].Value()) +
                                    "」の表示番号がありません（HyousekiNo）。水準点番号を登録してください。");
        const vb::Variant height = src["標高"].Value();
        db.Execute(std::string("INSERT INTO ") + target +
                       " (XOrder, 標石番号, 路線番号, 事業番号, 速報No, 標高, 中数_前回) VALUES (?, ?, ?, ?, ?, ?, ?)",
                   dao::Params{vb::Variant(point), vb::Variant(sokuhouChartLabel(text(dum))), vb::Variant(run.route),
                               vb::Variant(run.project), vb::Variant(run.reportNo),
                               vb::Variant(height.isNull() ? 0.0 : number(height)), previous(src)});
    }
    src.Close();
    tx.commit();
}

const char* const kDisplayNumber =
    "(SELECT y.標石番号Dum FROM HyousekiNo AS y WHERE y.標石番号 = s.標石番号 AND y.JobId = s.JobId "
    "ORDER BY y.rowid LIMIT 1) AS 標石番号Dum";

}  // namespace

void CreateHendouData(dao::Database& db, const std::string& jobId, const SokuhouRun& run) {
    dao::Params params{vb::Variant(jobId), vb::Variant(run.project)};
    std::string sql = std::string("SELECT s.標石番号, s.標高, s.前回標高, s.標高_前回標高, ") + kDisplayNumber +
                      " FROM KansokuData AS s WHERE s.JobId = ? AND s.事業番号 = ?";
    sql += rowRouteCondition(run, params, "s");
    sql += " AND s.速報No = ? AND s.DataKubun = ? ORDER BY s.SaveOrder";
    params.insert(params.end(), {vb::Variant(run.reportNo), vb::Variant(run.kind)});
    writeSeries(db, "SokuhoHendouData", db.OpenRecordset(sql, dao::dbOpenSnapshot, params), run,
                [](dao::Recordset& rs) -> vb::Variant {
                    if (trimmed(rs["前回標高"].Value()).empty()) return vb::Null;
                    return vb::Variant(number(rs["標高_前回標高"].Value()));
                });
}

void CreateRenzokuHendouData(dao::Database& db, const std::string& jobId, const SokuhouRun& run) {
    const std::string sql = std::string("SELECT s.標石番号, s.標高, s.中数_前回, ") + kDisplayNumber +
                            " FROM SokuhouRenzokuHendouGraph AS s WHERE s.JobId = ? AND s.事業番号 = ? AND "
                            "s.路線番号 = ? AND s.速報No = ? ORDER BY s.XOrder, s.rowid";
    writeSeries(db, "SokuhouGraph",
                db.OpenRecordset(sql, dao::dbOpenSnapshot, jobId, run.project, run.route, run.reportNo), run,
                [](dao::Recordset& rs) -> vb::Variant {
                    const vb::Variant v = rs["中数_前回"].Value();
                    if (trimmed(v).empty()) return vb::Null;
                    return vb::Variant(number(v));
                });
}

SokuhouChain fnc_CreateSokuhouTables(dao::Database& db, const std::string& jobId, const std::string& companyName,
                                     const std::string& projectText, const std::string& routeText,
                                     const std::string& reportText, const std::string& kindText) {
    SokuhouChain c;
    const char* step = "";
    try {
        {
            dao::Transaction tx;
            c.run = writeArgTable(db, projectText, routeText, reportText, kindText);
            tx.commit();
        }
        step = "CreateSokuhouData";
        c.pages = CreateSokuhouData(db, jobId, c.run);
        step = "CreateSokuhouHead";
        CreateSokuhouHead(db, jobId, companyName, c.run, c.pages);
        step = "CreateHendouData";
        CreateHendouData(db, jobId, c.run);
        step = "CreateRenzokuHendouData";
        CreateRenzokuHendouData(db, jobId, c.run);
        c.ok = true;
    } catch (const std::exception& e) {
        c.failedStep = step;
        c.message = vb::errorDescription(e);
    }
    return c;
}

}  // namespace reports::core
