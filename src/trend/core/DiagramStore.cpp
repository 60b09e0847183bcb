// Continuous variation series: the lists that name its report, the build from stored
// preliminary reports or from a saved series, and its save.
#include "trend/core/Diagram.h"
#include "trend/core/RowSql.h"

#include "vb/Blanks.h"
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

using D = schema::KansokuDataRow;
using G = schema::SokuhouRenzokuHendouGraphRow;

// Outcome for an error caught inside a database routine: the exception's text with the routine's
// name as title and the critical icon. Refusals of user input are built separately, with an empty
// title and the exclamation icon.
Outcome trapped(const std::exception& e, const char* title) {
    return Outcome::failed(e.what(), title, Common::Icon::Critical);
}

// Fills `out` from the first column of each row; `trim` trims the value.
void readColumn(dao::Database& db, const std::string& sql, const dao::Params& params, bool trim,
                std::vector<std::string>& out) {
    // Emptied before the query runs, so a failed query leaves an empty list rather than the
    // previous choices, and an error part way leaves the rows read so far.
    out.clear();
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const vb::Variant v = rs.Fields(0).Value();
        // A Null value becomes an empty entry with or without trimming; rows are not dropped, so
        // the list has one entry per record.
        out.push_back(trim ? textOf(v) : (v.isNull() ? std::string() : vb::CStr(v)));
    }
}

// Appends the points of one stored report to the grid from row `row` on; remembers the
// last row read so that the caller can close the series with it.
struct SeriesWriter {
    vb::TextGrid& grid;
    // Next row to write. It starts at 1 because row 0 holds the headers, and it runs on across
    // reports so that they join into one series.
    int row = 1;
    // Set once a stored report row has been read. Points written directly through point(), such as
    // those of a saved series, do not set it, so they alone never produce a closing point.
    bool any = false;
    // Values of the last report row read, kept between report() calls. A report without rows
    // leaves them alone, so close() then works from the report before it.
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
                const std::string& sokuhou, const std::string& kindCondition) {
        // The position in this list is the index used by the reads in the loop below (0 for the
        // benchmark up to 5 for the end flag), so a change of order here must be made there too.
        static const schema::Columns<D> points{D::標石番号, D::観測年月日, D::標高, D::前回標高, D::標高_前回標高,
                                               D::速報EndDataFlg};
        // The parameters must stay in the order of the whereEq columns. kindCondition is appended
        // to the WHERE clause and so has to begin with " AND ". The sort matters beyond display:
        // the last row read is the one that close() examines for the end flag.
        dao::Recordset rs = db.OpenRecordset(
            points.selectFrom() + rowsql::whereEq<D>({D::JobId, D::事業番号, D::路線番号, D::速報No}) + kindCondition +
                " ORDER BY " + schema::nameOf<D>(D::SaveOrder),
            dao::dbOpenSnapshot,
            dao::Params{vb::Variant(job.jobId), vb::Variant(jigyo), vb::Variant(rosen), vb::Variant(sokuhou)});
        // Guards MoveLast, which needs at least one record. RecordCount of a DAO snapshot is
        // complete only after the last record has been visited, hence the trip to the end and
        // back.
        if (!rs.IsEOF()) {
            // Room for the report's points, so that the grid does not move its rows as it grows.
            rs.MoveLast();
            // With row at 1 and 10 records this passes 12: the header, points in rows 1 to 10 and
            // one to spare.
            grid.reserveRows(row + static_cast<int>(rs.RecordCount()) + 1);
            rs.MoveFirst();
        }
        // Each cell read once as the text the row keeps (textOf without the Variant), in
        // the order of the list above.
        std::string scratch, date;
        // Copies the trimmed text into out at once, because scratch is shared and the next column
        // read may overwrite what the view points to.
        const auto cell = [&](int column, std::string& out) {
            out.assign(vb::trimmedView(rs.TextView(column, scratch)));
        };
        for (; !rs.IsEOF(); rs.MoveNext()) {
            cell(0, lastBench);
            cell(1, date);
            cell(2, lastHeight);
            // Without a previous height there is nothing to compare with, so the difference is
            // left blank even if the stored difference column holds a value.
            if (vb::trimmedView(rs.TextView(3, scratch)).empty())
                lastDiff.clear();
            else
                cell(4, lastDiff);
            cell(5, lastFlag);
            any = true;
            // The end row is held back here but stays in the last* fields. For example, rows A, B,
            // C(end) followed by a report D, E(end) give A, B, D: C is dropped because another
            // report follows, and E is left for close().
            if (lastFlag != "-1") point(lastBench, date, lastHeight, lastDiff);
        }
    }
    // The last report's end row closes the series, without a date.
    void close() {
        // Call once, after the last report. If the last row read carried no end flag, report() has
        // already written it and nothing is added.
        if (any && lastFlag == "-1") point(lastBench, "", lastHeight, lastDiff);
    }
};

}  // namespace

// Builds a fixed layout of 22 characters: project in 1 to 9, ";" at 10, route in 11 to 18, ";" at
// 19, report in 20 to 22. parseReportItem cuts by these positions and does not look for the
// semicolons, so both must change together.
std::string reportItem(const std::string& jigyo, const std::string& rosen, const std::string& sokuhou) {
    return padChars(trimText(jigyo), 9, " ") + ";" + padChars(trimText(rosen), 8, " ") + ";" +
           padChars(trimText(sokuhou), 3, " ");
}

// Same positions as the first 18 characters of a report item, which is what parseRouteItem relies
// on.
std::string routeItem(const std::string& jigyo, const std::string& rosen) {
    return padChars(trimText(jigyo), 9, " ") + ";" + padChars(trimText(rosen), 8, " ");
}

// Takes the report from the right end, so the item must keep its full three-character report
// field, trailing blanks included. An item shorter than 11 characters gives an empty text to
// padRoute instead of reading past its end.
ItemKey parseReportItem(const std::string& item) {
    ItemKey k;
    k.jigyo = trimText(vb::Left(item, 9));
    k.rosen = padRoute(vb::Len(item) >= 11 ? vb::Mid(item, 11, 8) : std::string());
    k.sokuhou = trimText(vb::Right(item, 3));
    return k;
}

// Leaves sokuhou empty, since a route item has no report part.
ItemKey parseRouteItem(const std::string& item) {
    ItemKey k;
    k.jigyo = trimText(vb::Left(item, 9));
    k.rosen = padRoute(vb::Len(item) >= 11 ? vb::Mid(item, 11, 8) : std::string());
    return k;
}

// For example, "J1", "R12" and "7" give "J1_______:R12_____:__7". Project and route keep their
// first characters when too long, while the report keeps its last ones: "1234" becomes "234".
std::string diagramCode(const std::string& jigyo, const std::string& rosen, const std::string& sokuhou) {
    const std::string s = trimText(sokuhou);
    const long n = vb::Len(s);
    // The fill length 3 - n cannot go negative, because a longer text takes the other branch.
    std::string last3 = n > 3 ? vb::Right(s, 3) : std::string(static_cast<std::size_t>(3 - n), '_') + s;
    return padChars(trimText(jigyo), 9, "_") + ":" + padChars(trimText(rosen), 8, "_") + ":" + last3;
}

void moveListItem(std::vector<std::string>& from, int selected, std::vector<std::string>& to) {
    // Covers both -1 for no selection and an index beyond the end of the list.
    if (selected < 0 || selected >= static_cast<int>(from.size())) return;
    if (trimText(from[static_cast<std::size_t>(selected)]).empty()) return;
    // The item is copied before the erase, which would otherwise destroy it.
    to.push_back(from[static_cast<std::size_t>(selected)]);
    from.erase(from.begin() + selected);
}

Outcome HndzGetDbCmbJIgyoBangoFromKansokuData(dao::Database& db, const Job& job, std::vector<std::string>& out) {
    try {
        static const schema::Columns<D> project{D::事業番号};
        // Project numbers are returned untrimmed, because the route and report lookups below
        // compare the project they are given exactly as it arrives.
        readColumn(db,
                   project.selectDistinctFrom() + rowsql::whereEq<D>({D::JobId}) + rowsql::kind0<D>() + " ORDER BY " +
                       project.list(),
                   {vb::Variant(job.jobId)}, false, out);
        return true;
    } catch (const std::exception& e) {
        return trapped(e, "HndzGetDbCmbJIgyoBangoFromKansokuData");
    }
}

Outcome HndzGetDbCmbRosenBangoFromKansokuData(dao::Database& db, const Job& job, const std::string& jigyo,
                                              std::vector<std::string>& out) {
    try {
        static const schema::Columns<D> route{D::路線番号};
        // Routes are trimmed for display; a routine that takes one back pads it again with
        // padRoute before comparing.
        readColumn(db,
                   route.selectDistinctFrom() + rowsql::whereEq<D>({D::JobId, D::事業番号}) + rowsql::kind0<D>() +
                       " ORDER BY " + route.list(),
                   {vb::Variant(job.jobId), vb::Variant(jigyo)}, true, out);
        return true;
    } catch (const std::exception& e) {
        return trapped(e, "HndzGetDbCmbRosenBangoFromKansokuData");
    }
}

Outcome HndzGetDbCmbSokuhouNoFromKansokuData(dao::Database& db, const Job& job, const std::string& jigyo,
                                             const std::string& rosen, std::vector<std::string>& out) {
    try {
        static const schema::Columns<D> reportNo{D::速報No};
        // The route may arrive trimmed from the combo box, so it is padded again to match the form
        // used as a key.
        readColumn(db,
                   reportNo.selectDistinctFrom() + rowsql::whereEq<D>({D::JobId, D::事業番号, D::路線番号}) +
                       rowsql::kind0<D>() + " ORDER BY " + reportNo.list(),
                   {vb::Variant(job.jobId), vb::Variant(jigyo), vb::Variant(padRoute(rosen))}, true, out);
        return true;
    } catch (const std::exception& e) {
        return trapped(e, "HndzGetDbCmbSokuhouNoFromKansokuData");
    }
}

Outcome HndzGetDbLsthendouzCodeFromHendouGraph(dao::Database& db, const Job& job, std::vector<std::string>& out) {
    try {
        static const schema::Columns<G> code{G::変動図Code};
        // Filtered by job alone, so codes saved under any of the job's reports are listed, one
        // entry per distinct code.
        readColumn(db, code.selectDistinctFrom() + rowsql::whereEq<G>({G::JobId}) + " ORDER BY " + code.list(),
                   {vb::Variant(job.jobId)}, false, out);
        return true;
    } catch (const std::exception& e) {
        return trapped(e, "HndzGetDbLsthendouzCodeFromHendouGraph");
    }
}

Outcome HndzGetDbLstSokuhouNoFromKansokuData(dao::Database& db, const Job& job, std::vector<std::string>& out) {
    out.clear();
    try {
        static const schema::Columns<D> reports{D::事業番号, D::路線番号, D::速報No};
        // DISTINCT over the three key columns reduces the many point rows of a report to one item.
        dao::Recordset rs = db.OpenRecordset(reports.selectDistinctFrom() + rowsql::whereEq<D>({D::JobId}) +
                                                 rowsql::kind0<D>() + " ORDER BY " + reports.list(),
                                             dao::dbOpenSnapshot, dao::Params{vb::Variant(job.jobId)});
        D r;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            reports.read(rs, r);
            out.push_back(reportItem(textOf(r[D::事業番号]), textOf(r[D::路線番号]), textOf(r[D::速報No])));
        }
        return true;
    } catch (const std::exception& e) {
        return trapped(e, "HndzGetDbLstSokuhouNoFromKansokuData");
    }
}

Outcome HndzGetDbLstFromKansokuSeikaData(dao::Database& db, const Job& job, std::vector<std::string>& out) {
    out.clear();
    try {
        using S = schema::KansokuSeikaDataRow;
        static const schema::Columns<S> routes{S::事業番号, S::路線番号};
        // Reads the observed results table rather than the preliminary reports; DISTINCT gives one
        // item per project and route.
        dao::Recordset rs = db.OpenRecordset(routes.selectDistinctFrom() + rowsql::whereEq<S>({S::JobId}) +
                                                 rowsql::kind0<S>() + " ORDER BY " + routes.list(),
                                             dao::dbOpenSnapshot, dao::Params{vb::Variant(job.jobId)});
        S r;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            routes.read(rs, r);
            out.push_back(routeItem(textOf(r[S::事業番号]), textOf(r[S::路線番号])));
        }
        return true;
    } catch (const std::exception& e) {
        return trapped(e, "HndzGetDbLstFromKansokuSeikaData");
    }
}

Outcome HndzGetDbGrid1FromKansokuData(dao::Database& db, const Job& job, const std::vector<std::string>& items,
                                      vb::TextGrid& grid) {
    // Writing starts at row 1 and clears nothing, so the caller must pass a freshly initialised
    // grid or older rows would remain below a shorter series. After an error the points already
    // written stay in the grid.
    SeriesWriter w{grid};
    try {
        for (const std::string& item : items) {
            // The list order is the order of the series: only the end row of the last report that
            // has rows can become the closing point.
            const ItemKey k = parseReportItem(item);
            w.report(db, job, k.jigyo, k.rosen, k.sokuhou, rowsql::kind0<D>());
        }
        w.close();
        return true;
    } catch (const std::exception& e) {
        return trapped(e, "HndzGetDbGrid1FromKansokuData");
    }
}

Outcome HndzGetDbGirid1FromRenzokuGraph(dao::Database& db, const Job& job, const std::string& code,
                                        const std::string& jigyo, const std::string& rosen, const std::string& sokuhou,
                                        vb::TextGrid& grid) {
    SeriesWriter w{grid};
    try {
        static const schema::Columns<G> saved{G::標石番号, G::観測年月日, G::標高, G::中数_前回};
        // The series is found by code and job only. The report passed in plays no part here; it
        // selects what is appended afterwards.
        dao::Recordset rs = db.OpenRecordset(
            saved.selectFrom() + rowsql::whereEq<G>({G::変動図Code, G::JobId}) + " ORDER BY " +
                schema::nameOf<G>(G::XOrder),
            dao::dbOpenSnapshot, dao::Params{vb::Variant(trimText(code)), vb::Variant(job.jobId)});
        G p;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            saved.read(rs, p);
            const std::string date = textOf(p[G::観測年月日]);
            // A closing point is saved without a date. Leaving undated points out removes the old
            // end of the series, so the current report can continue from there and close() can
            // write a new end.
            if (date.empty()) continue;
            w.point(textOf(p[G::標石番号]), date, textOf(p[G::標高]), textOf(p[G::中数_前回]));
        }
        // If the current report has no stored rows, the reloaded series simply ends at its last
        // dated point.
        w.report(db, job, jigyo, padRoute(rosen), trimText(sokuhou),
                 " AND " + schema::nameOf<D>(D::DataKubun) + " = '0'");
        w.close();
        return true;
    } catch (const std::exception& e) {
        return trapped(e, "HndzGetDbGirid1FromRenzokuGraph");
    }
}

Outcome HndzSetDbRenzokuGraphFromGrid1(dao::Database& db, const Job& job, const std::string& jigyo,
                                       const std::string& rosen, const std::string& sokuhou, const std::string& code,
                                       const vb::TextGrid& grid) {
    const char* title = "HndzSetDbRenzokuGraphFromGrid1";
    struct Point {
        vb::Variant date, bench, height, diff;
    };
    std::vector<Point> points;
    points.reserve(static_cast<std::size_t>(grid.Rows()));
    // The whole grid is checked and converted before the transaction opens, so a refusal at any
    // row happens with the database untouched.
    for (int r = 1; r < grid.Rows(); ++r) {
        const std::string bench = trimText(grid.at(r, hcBench)), date = trimText(grid.at(r, hcDate));
        const std::string height = trimText(grid.at(r, hcHeight)), diff = trimText(grid.at(r, hcDiff));
        // Only a fully blank row is skipped. A row with some cells empty is kept, which is how the
        // undated closing point gets saved.
        if (bench.empty() && date.empty() && height.empty() && diff.empty()) continue;
        Point p{textOrNull(date), textOrNull(bench), vb::Null, vb::Null};
        double v = 0;
        // The targets point into p, so p may be moved into the list only after this loop. An empty
        // cell stays Null and is not stored as zero.
        for (auto [text, target, caption] :
             {std::tuple{&height, &p.height, "標高(m)"}, std::tuple{&diff, &p.diff, "(1)-(2)"}}) {
            if (text->empty()) continue;
            // r counts the header as row 0, so the row number in the message is that of the data
            // row, starting at 1.
            if (!numberOf(*text, v)) {
                // The program's own message: the program's title.
                return Outcome::failed(std::to_string(r) + "行目の" + caption + "が数値ではありません。保存できません。",
                                       "", Common::Icon::Exclamation);
            }
            *target = vb::Variant(v);
        }
        points.push_back(std::move(p));
    }
    // Must come before the delete: an empty grid would otherwise erase the stored series and put
    // nothing in its place.
    if (points.empty()) {
        return Outcome::failed("保存する連続変動図のデータがありません。", "", Common::Icon::Exclamation);
    }
    try {
        // The series' key: the first five columns of every point.
        G row;
        row[G::JobId] = vb::Variant(job.jobId);
        row[G::事業番号] = vb::Variant(jigyo);
        // Route padded and code trimmed as in the reload, which looks the series up by the trimmed
        // code.
        row[G::路線番号] = vb::Variant(padRoute(rosen));
        row[G::速報No] = vb::Variant(trimText(sokuhou));
        row[G::変動図Code] = vb::Variant(trimText(code));
        static const schema::Columns<G> key{G::JobId, G::事業番号, G::路線番号, G::速報No, G::変動図Code};
        static const schema::Columns<G> all;
        dao::Transaction tx;
        // Deleting first makes a repeated save replace the series instead of doubling its points.
        // Delete and inserts share the transaction, so an error before the commit also brings the
        // old points back.
        db.Execute("DELETE FROM " + std::string(G::table) + rowsql::whereEq(key), key.params(row));
        const std::string insert = all.insertInto();
        long order = 0;
        for (const Point& pt : points) {
            // XOrder is a 16-bit integer, so the 32768th point cannot be numbered. Error 6 is the
            // runtime's overflow; it is raised before the narrowing cast and leaves the
            // transaction uncommitted.
            if (++order > 32767) vb::raise(6);
            // One row object serves every insert: the key columns set above stay, and the five
            // point columns are overwritten each time, Nulls included, so nothing carries over
            // from the previous point.
            row[G::観測年月日] = pt.date;
            row[G::標石番号] = pt.bench;
            row[G::標高] = pt.height;
            row[G::中数_前回] = pt.diff;
            row[G::XOrder] = vb::Variant(static_cast<std::int16_t>(order));
            db.Execute(insert, all.params(row));
        }
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        return trapped(e, title);
    }
}

}  // namespace trend
