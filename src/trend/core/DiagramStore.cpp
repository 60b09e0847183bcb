// Continuous variation series: the lists that name its report, the build from stored
// preliminary reports or from a saved series, and its save.
#include "trend/core/Diagram.h"

#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Strings.h"

#include <exception>
#include <tuple>

namespace trend {

using detail::numberOf;
using detail::padChars;
using detail::textOf;
using detail::textOrNull;
using detail::trimText;

namespace {

// Data kind "0" also takes rows stored without a data kind.
constexpr const char* Kind0 = " AND (DataKubun = '0' OR DataKubun IS NULL)";

bool trapped(Message* message, const std::exception& e, const char* title) {
    if (message) *message = Message{e.what(), title, fieldbook::Icon::Critical};
    return false;
}

// Fills `out` from the first column of each row; `trim` trims the value.
void readColumn(dao::Database& db, const std::string& sql, const dao::Params& params, bool trim,
                std::vector<std::string>& out) {
    out.clear();
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const vb::Variant v = rs.Fields(0).Value();
        out.push_back(trim ? textOf(v) : (v.isNull() ? std::string() : vb::CStr(v)));
    }
}

// Appends the points of one stored report to the grid from row `row` on; remembers the
// last row read so that the caller can close the series with it.
struct SeriesWriter {
    vb::TextGrid& grid;
    int row = 1;
    bool any = false;
    std::string lastFlag, lastBench, lastHeight, lastDiff;

    void point(const std::string& bench, const std::string& date, const std::string& height,
               const std::string& diff) {
        grid.moveRow(row);
        grid.set(row, hcBench, bench);
        grid.set(row, hcDate, date);
        grid.set(row, hcHeight, height);
        grid.set(row, hcDiff, diff);
        ++row;
    }
    // The report's rows without its report-end row.
    void report(dao::Database& db, const Job& job, const std::string& jigyo, const std::string& rosen,
                const std::string& sokuhou, const char* kindCondition) {
        dao::Recordset rs = db.OpenRecordset(
            std::string("SELECT 標石番号, 観測年月日, 標高, 前回標高, 標高_前回標高, 速報EndDataFlg FROM ") +
                TblKansokuData + " WHERE JobId = ? AND 事業番号 = ? AND 路線番号 = ? AND 速報No = ?" + kindCondition +
                " ORDER BY SaveOrder",
            dao::dbOpenSnapshot,
            dao::Params{vb::Variant(job.jobId), vb::Variant(jigyo), vb::Variant(rosen), vb::Variant(sokuhou)});
        if (!rs.IsEOF()) {
            // Room for the report's points, so that the grid does not move its rows as it grows.
            rs.MoveLast();
            grid.reserveRows(row + static_cast<int>(rs.RecordCount()) + 1);
            rs.MoveFirst();
        }
        const dao::Field cBench = rs.Fields(0), cDate = rs.Fields(1), cHeight = rs.Fields(2), cPrev = rs.Fields(3),
                         cDiff = rs.Fields(4), cFlag = rs.Fields(5);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            lastBench = textOf(cBench.Value());
            const std::string date = textOf(cDate.Value());
            lastHeight = textOf(cHeight.Value());
            lastDiff = textOf(cPrev.Value()).empty() ? std::string() : textOf(cDiff.Value());
            lastFlag = textOf(cFlag.Value());
            any = true;
            if (lastFlag != "-1") point(lastBench, date, lastHeight, lastDiff);
        }
    }
    // The last report's end row closes the series, without a date.
    void close() {
        if (any && lastFlag == "-1") point(lastBench, "", lastHeight, lastDiff);
    }
};

}  // namespace

std::string reportItem(const std::string& jigyo, const std::string& rosen, const std::string& sokuhou) {
    return padChars(trimText(jigyo), 9, " ") + ";" + padChars(trimText(rosen), 8, " ") + ";" +
           padChars(trimText(sokuhou), 3, " ");
}

std::string routeItem(const std::string& jigyo, const std::string& rosen) {
    return padChars(trimText(jigyo), 9, " ") + ";" + padChars(trimText(rosen), 8, " ");
}

ItemKey parseReportItem(const std::string& item) {
    ItemKey k;
    k.jigyo = trimText(vb::Left(item, 9));
    k.rosen = padRoute(vb::Len(item) >= 11 ? vb::Mid(item, 11, 8) : std::string());
    k.sokuhou = trimText(vb::Right(item, 3));
    return k;
}

ItemKey parseRouteItem(const std::string& item) {
    ItemKey k;
    k.jigyo = trimText(vb::Left(item, 9));
    k.rosen = padRoute(vb::Len(item) >= 11 ? vb::Mid(item, 11, 8) : std::string());
    return k;
}

std::string diagramCode(const std::string& jigyo, const std::string& rosen, const std::string& sokuhou) {
    const std::string s = trimText(sokuhou);
    const long n = vb::Len(s);
    std::string last3 = n > 3 ? vb::Right(s, 3) : std::string(static_cast<std::size_t>(3 - n), '_') + s;
    return padChars(trimText(jigyo), 9, "_") + ":" + padChars(trimText(rosen), 8, "_") + ":" + last3;
}

void moveListItem(std::vector<std::string>& from, int selected, std::vector<std::string>& to) {
    if (selected < 0 || selected >= static_cast<int>(from.size())) return;
    if (trimText(from[static_cast<std::size_t>(selected)]).empty()) return;
    to.push_back(from[static_cast<std::size_t>(selected)]);
    from.erase(from.begin() + selected);
}

bool HndzGetDbCmbJIgyoBangoFromKansokuData(dao::Database& db, const Job& job, std::vector<std::string>& out,
                                           Message* message) {
    try {
        readColumn(db,
                   std::string("SELECT DISTINCT 事業番号 FROM ") + TblKansokuData + " WHERE JobId = ?" + Kind0 +
                       " ORDER BY 事業番号",
                   {vb::Variant(job.jobId)}, false, out);
        return true;
    } catch (const std::exception& e) {
        return trapped(message, e, "HndzGetDbCmbJIgyoBangoFromKansokuData");
    }
}

bool HndzGetDbCmbRosenBangoFromKansokuData(dao::Database& db, const Job& job, const std::string& jigyo,
                                           std::vector<std::string>& out, Message* message) {
    try {
        readColumn(db,
                   std::string("SELECT DISTINCT 路線番号 FROM ") + TblKansokuData + " WHERE JobId = ? AND 事業番号 = ?" +
                       Kind0 + " ORDER BY 路線番号",
                   {vb::Variant(job.jobId), vb::Variant(jigyo)}, true, out);
        return true;
    } catch (const std::exception& e) {
        return trapped(message, e, "HndzGetDbCmbRosenBangoFromKansokuData");
    }
}

bool HndzGetDbCmbSokuhouNoFromKansokuData(dao::Database& db, const Job& job, const std::string& jigyo,
                                          const std::string& rosen, std::vector<std::string>& out,
                                          Message* message) {
    try {
        readColumn(db,
                   std::string("SELECT DISTINCT 速報No FROM ") + TblKansokuData +
                       " WHERE JobId = ? AND 事業番号 = ? AND 路線番号 = ?" + Kind0 + " ORDER BY 速報No",
                   {vb::Variant(job.jobId), vb::Variant(jigyo), vb::Variant(padRoute(rosen))}, true, out);
        return true;
    } catch (const std::exception& e) {
        return trapped(message, e, "HndzGetDbCmbSokuhouNoFromKansokuData");
    }
}

bool HndzGetDbLsthendouzCodeFromHendouGraph(dao::Database& db, const Job& job, std::vector<std::string>& out,
                                            Message* message) {
    try {
        readColumn(db,
                   std::string("SELECT DISTINCT 変動図Code FROM ") + TblSokuhouRenzokuHendouGraph +
                       " WHERE JobId = ? ORDER BY 変動図Code",
                   {vb::Variant(job.jobId)}, false, out);
        return true;
    } catch (const std::exception& e) {
        return trapped(message, e, "HndzGetDbLsthendouzCodeFromHendouGraph");
    }
}

bool HndzGetDbLstSokuhouNoFromKansokuData(dao::Database& db, const Job& job, std::vector<std::string>& out,
                                          Message* message) {
    out.clear();
    try {
        dao::Recordset rs = db.OpenRecordset(std::string("SELECT DISTINCT 事業番号, 路線番号, 速報No FROM ") +
                                                 TblKansokuData + " WHERE JobId = ?" + Kind0 +
                                                 " ORDER BY 事業番号, 路線番号, 速報No",
                                             dao::dbOpenSnapshot, dao::Params{vb::Variant(job.jobId)});
        for (; !rs.IsEOF(); rs.MoveNext())
            out.push_back(reportItem(textOf(rs.Fields(0).Value()), textOf(rs.Fields(1).Value()),
                                     textOf(rs.Fields(2).Value())));
        return true;
    } catch (const std::exception& e) {
        return trapped(message, e, "HndzGetDbLstSokuhouNoFromKansokuData");
    }
}

bool HndzGetDbLstFromKansokuSeikaData(dao::Database& db, const Job& job, std::vector<std::string>& out,
                                      Message* message) {
    out.clear();
    try {
        dao::Recordset rs = db.OpenRecordset(std::string("SELECT DISTINCT 事業番号, 路線番号 FROM ") +
                                                 TblKansokuSeikaData + " WHERE JobId = ?" + Kind0 +
                                                 " ORDER BY 事業番号, 路線番号",
                                             dao::dbOpenSnapshot, dao::Params{vb::Variant(job.jobId)});
        for (; !rs.IsEOF(); rs.MoveNext())
            out.push_back(routeItem(textOf(rs.Fields(0).Value()), textOf(rs.Fields(1).Value())));
        return true;
    } catch (const std::exception& e) {
        return trapped(message, e, "HndzGetDbLstFromKansokuSeikaData");
    }
}

bool HndzGetDbGrid1FromKansokuData(dao::Database& db, const Job& job, const std::vector<std::string>& items,
                                   vb::TextGrid& grid, Message* message) {
    SeriesWriter w{grid};
    try {
        for (const std::string& item : items) {
            const ItemKey k = parseReportItem(item);
            w.report(db, job, k.jigyo, k.rosen, k.sokuhou, Kind0);
        }
        w.close();
        return true;
    } catch (const std::exception& e) {
        return trapped(message, e, "HndzGetDbGrid1FromKansokuData");
    }
}

bool HndzGetDbGirid1FromRenzokuGraph(dao::Database& db, const Job& job, const std::string& code,
                                     const std::string& jigyo, const std::string& rosen, const std::string& sokuhou,
                                     vb::TextGrid& grid, Message* message) {
    SeriesWriter w{grid};
    try {
        dao::Recordset rs = db.OpenRecordset(
            std::string("SELECT 標石番号, 観測年月日, 標高, 中数_前回 FROM ") + TblSokuhouRenzokuHendouGraph +
                " WHERE 変動図Code = ? AND JobId = ? ORDER BY XOrder",
            dao::dbOpenSnapshot, dao::Params{vb::Variant(trimText(code)), vb::Variant(job.jobId)});
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const std::string date = textOf(rs.Fields(1).Value());
            if (date.empty()) continue;
            w.point(textOf(rs.Fields(0).Value()), date, textOf(rs.Fields(2).Value()), textOf(rs.Fields(3).Value()));
        }
        w.report(db, job, jigyo, padRoute(rosen), trimText(sokuhou), " AND DataKubun = '0'");
        w.close();
        return true;
    } catch (const std::exception& e) {
        return trapped(message, e, "HndzGetDbGirid1FromRenzokuGraph");
    }
}

bool HndzSetDbRenzokuGraphFromGrid1(dao::Database& db, const Job& job, const std::string& jigyo,
                                    const std::string& rosen, const std::string& sokuhou, const std::string& code,
                                    const vb::TextGrid& grid, Message* message) {
    const char* title = "HndzSetDbRenzokuGraphFromGrid1";
    struct Point {
        vb::Variant date, bench, height, diff;
    };
    std::vector<Point> points;
    points.reserve(static_cast<std::size_t>(grid.Rows()));
    for (int r = 1; r < grid.Rows(); ++r) {
        const std::string bench = trimText(grid.at(r, hcBench)), date = trimText(grid.at(r, hcDate));
        const std::string height = trimText(grid.at(r, hcHeight)), diff = trimText(grid.at(r, hcDiff));
        if (bench.empty() && date.empty() && height.empty() && diff.empty()) continue;
        Point p{textOrNull(date), textOrNull(bench), vb::Null, vb::Null};
        double v = 0;
        for (auto [text, target, caption] :
             {std::tuple{&height, &p.height, "標高(m)"}, std::tuple{&diff, &p.diff, "(1)-(2)"}}) {
            if (text->empty()) continue;
            if (!numberOf(*text, v)) {
                if (message)
                    *message = Message{std::to_string(r) + "行目の" + caption + "が数値ではありません。保存できません。",
                                       title, fieldbook::Icon::Exclamation};
                return false;
            }
            *target = vb::Variant(v);
        }
        points.push_back(std::move(p));
    }
    if (points.empty()) {
        if (message) *message = Message{"保存する連続変動図のデータがありません。", title, fieldbook::Icon::Exclamation};
        return false;
    }
    try {
        const vb::Variant j(job.jobId), p(jigyo), r(padRoute(rosen)), s(trimText(sokuhou)), c(trimText(code));
        dao::Transaction tx;
        db.Execute(std::string("DELETE FROM ") + TblSokuhouRenzokuHendouGraph +
                       " WHERE JobId = ? AND 事業番号 = ? AND 路線番号 = ? AND 速報No = ? AND 変動図Code = ?",
                   dao::Params{j, p, r, s, c});
        const std::string insert = std::string("INSERT INTO ") + TblSokuhouRenzokuHendouGraph +
                                   " (JobId, 事業番号, 路線番号, 速報No, 変動図Code, 観測年月日, 標石番号, 標高,"
                                   " 中数_前回, XORDER) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        long order = 0;
        for (const Point& pt : points) {
            if (++order > 32767) vb::raise(6);
            db.Execute(insert, dao::Params{j, p, r, s, c, pt.date, pt.bench, pt.height, pt.diff,
                                           vb::Variant(static_cast<std::int16_t>(order))});
        }
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        return trapped(message, e, title);
    }
}

}  // namespace trend
