// The ellipse correction: the benchmark rows from the results or a saved correction, the
// section computation and the section table, and the save of both tables of a set.

#include "corr/core/Corr.h"
#include "corr/core/SetWalk.h"
#include "corr/core/Numbers.h"
#include "corr/core/SetSql.h"

#include "schema/PrintedLengths.h"
#include "schema/Rows.h"
#include "shared/KeptRows.h"
#include "vb/Blanks.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"
#include "vb/Strings.h"

#include <algorithm>
#include <cmath>

namespace corr::core::ellipse {

using KSD = schema::KansokuSeikaDataRow;
using DH = schema::DaenHoseiChiHyouDataRow;

namespace {

// The row of Grid1's last record, 1 when it holds none. A record is a benchmark row with its
// interval row below, but a route end ("-1") inside a set (a set of data kind "1" whose route
// comes back after another group's route numbers, as an earlier build saved it) has none, so
// the records after it stand one row on: every row is looked at.
int lastRecordRow(const TextGrid& g1) {
    int last = 1;
    for (int r = 1; r < g1.Rows(); ++r)
        if (!vb::trimmedView(g1.at(r, BM)).empty()) last = r;
    return last;
}

// The benchmark rows of Grid1 in grid order (see lastRecordRow), and whether each has its
// interval row right below it.
struct BenchLines {
    std::vector<int> row;
    std::vector<bool> interval;
};
BenchLines benchLines(const TextGrid& g1) {
    BenchLines b;
    for (int r = 1; r < g1.Rows(); ++r) {
        if (vb::trimmedView(g1.at(r, BM)).empty()) continue;
        b.row.push_back(r);
        b.interval.push_back(r + 1 < g1.Rows() && vb::trimmedView(g1.at(r + 1, BM)).empty() &&
                             vb::trimmedView(g1.at(r, MARK)) != "-1");
    }
    return b;
}

// " WHERE JobId = ? AND 事業番号 = ? AND 路線番号 = ? AND DataKubun = ?": the sections of one set.
std::string sectionSetCondition() {
    return schema::whereEq<DH>({DH::JobId, DH::事業番号, DH::路線番号, DH::DataKubun});
}

}  // namespace

const std::array<std::string, COLS>& headers() {
    static const std::array<std::string, COLS> h = {"水準点", "距離(km)", "標高(m)", "楕円補(mm)", "結果(m)",
                                                    "備考", "データ形式", "SaveOrder", "DataEndMark", ""};
    return h;
}

const std::array<int, COLS>& widths() {
    static const std::array<int, COLS> w = {1400, 1134, 1134, 1134, 1134, 1701, 1134, 0, 0, 0};
    return w;
}

const std::array<std::string, SEC_COLS>& sectionHeaders() {
    static const std::array<std::string, SEC_COLS> h = {"自首末地", "至首末地", "自水準点", "至水準点",
                                                        "B1", "B2", "B1-B2", "B1 + B2",
                                                        "楕円補正値", "平均標高", "楕円計算値"};
    return h;
}

void initGrids(TextGrid& g1, TextGrid& g2) {
    g1 = TextGrid(COLS, kGridRowLimit);
    g1.setRows(3);
    for (int c = 0; c < COLS; ++c) g1.set(0, c, headers()[static_cast<size_t>(c)]);
    g2 = TextGrid(SEC_COLS, kGridRowLimit);
    g2.setRows(2);
    for (int c = 0; c < SEC_COLS; ++c) g2.set(0, c, sectionHeaders()[static_cast<size_t>(c)]);
}

bool keyAllowed(int c, bool reopened) { return c == REMARK || (reopened && (c == CORR || c == RESULT)); }

bool sectionCharFits(int c, const std::string& text) {
    return (c != FROM_PLACE && c != TO_PLACE) || vb::Len(text) < schema::kSectionPlaceNameLength;
}

namespace {

using vb::emptyToNull;

std::string textOf(const vb::Variant& v) { return v.isNull() || v.isEmpty() ? std::string() : vb::CStr(v); }

double sign(double x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }

// To tenths, halves away from zero.
double tenths(double x) { return sign(x) * floor15(std::fabs(x) * 10 + 0.5) / 10; }

// A number without trailing zeros and, below 1, without the zero before the point.
std::string plainNumber(double x) {
    std::string t = vb::numberToText(x);
    if (t.rfind("0.", 0) == 0) t.erase(0, 1);
    return t;
}

std::string padCut(const std::string& s, long n) { return vb::Left(s + std::string(static_cast<size_t>(n), ' '), n); }

}  // namespace

namespace {

// A reopened set's route starts at the heights the levelling's record gives them (as the load puts
// them): a set an earlier release saved by another rule may hold another height on a start. Such
// a start shows the recorded height and the benchmarks it carries move with it (each row of its
// route as long as the load moves it by the start's own difference), their corrected heights by
// the same amount; the start is named in `moved`.
void heldStarts(dao::Database& db, const SetKey& key, const Formats& f, TextGrid& g1, std::vector<MovedStart>* moved) {
    TextGrid l1, l2;
    initGrids(l1, l2);
    load(db, key, f, l1);
    const int rows = std::min(g1.Rows(), l1.Rows());
    bool start = true;
    for (int r = 1; r < rows; ++r) {
        if (g1.at(r, BM).empty()) continue;
        const bool routeStart = start;
        start = g1.at(r, MARK) == "-1";
        if (!routeStart || l1.at(r, BM) != g1.at(r, BM)) continue;
        const std::string stored = vb::Trim(g1.at(r, HEIGHT)), recorded = vb::Trim(l1.at(r, HEIGHT));
        if (stored.empty() || recorded.empty()) continue;
        const double delta = value(recorded) - value(stored);
        if (sameHeight(value(recorded), value(stored))) continue;
        if (moved) moved->push_back({vb::Trim(g1.at(r, ROUTE)), g1.at(r, BM), stored, recorded});
        for (int k = r; k < rows; ++k) {
            if (g1.at(k, BM).empty()) continue;
            if (l1.at(k, BM) != g1.at(k, BM)) break;
            const std::string h = vb::Trim(g1.at(k, HEIGHT)), lh = vb::Trim(l1.at(k, HEIGHT));
            if (h.empty() || lh.empty() || !sameHeight(value(h) + delta, value(lh))) break;
            g1.set(k, HEIGHT, f.fmtHeight(value(lh)));
            if (!vb::Trim(g1.at(k, RESULT)).empty()) g1.set(k, RESULT, f.fmtHeight(value(g1.at(k, RESULT)) + delta));
            if (g1.at(k, MARK) == "-1") break;
        }
    }
}

}  // namespace

void load(dao::Database& db, const SetKey& key, const Formats& f, TextGrid& g1, SetEdges* edges) {
    dao::Params params;
    const std::string cond = detail::setCondition(key, "", params);
    dao::Recordset rs = db.OpenRecordset(
        schema::Columns<KSD>{KSD::標石番号, KSD::距離, KSD::標高, KSD::中数, KSD::SaveOrder, KSD::RosenEndDataFlg,
                             KSD::路線番号, KSD::観測年月日, KSD::標高区分}
                .selectFrom() +
            cond +
            " ORDER BY DataKubun, 路線番号, SaveOrder",
        dao::dbOpenSnapshot, params);
    // The rows of the grid as the records give them; the benchmark rows' heights then come
    // from the one walk of the set's routes.
    SetRows rows(key.code);
    std::vector<int> benchRows;  // each record's benchmark row (0: none)
    int r = 0;
    std::string firstRoute, firstBench;
    RecordTexts t(rs);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const std::string_view bmText = t.raw(0);
        const bool noBench = bmText.empty() && t.null(0);
        std::string bm(vb::trimmedView(bmText));
        const std::string_view distance = t.text(1);
        const std::string mean(t.text(3));
        std::string mark(t.text(5));
        std::string route(t.raw(6));
        rows.add(route, bm, t.text(7), mean, {}, t.text(2), mark, t.text(8));
        if (benchRows.empty()) {
            firstRoute = route;
            firstBench = bm;
        }
        const bool routeEnd = mark == "-1", storedMean = mark == "-2";
        if (!noBench) {
            g1.moveRow(++r);
            benchRows.push_back(r);
            g1.set(r, BM, std::move(bm));
            g1.set(r, ORDER, std::string(t.text(4)));
            g1.set(r, KIND, key.code);
            g1.set(r, MARK, std::move(mark));
            g1.set(r, ROUTE, std::move(route));
        } else {
            benchRows.push_back(0);
        }
        if (!routeEnd) {
            g1.moveRow(++r);
            if (!storedMean) {
                // A record whose interval was not observed but carries its pair's mean (a pair
                // ending a section) has no section below it: its distance is the pair's,
                // counted on its legs.
                if (rows.rows().back().dated || mean.empty())
                    g1.set(r, DIST, f.fmtDistance(detail::plainValue(distance) * 0.001));
                g1.set(r, HEIGHT, f.fmtHeightText(mean));
            }
        }
    }
    rs.Close();
    if (benchRows.empty()) return;
    // The set's first benchmark stands where the routes before it give it; a pair whose legs
    // are in this route and a neighbouring one is averaged.
    const SetWalk walk = walkSet(db, key, rows, setWalkOptions(f, routewalk::Family::Corrections));
    for (std::size_t i = 0; i < benchRows.size(); ++i)
        if (benchRows[i] != 0) g1.set(benchRows[i], HEIGHT, f.fmtHeight(walk.lineHeight(i).value_or(0)));
    if (edges) *edges = walk.edges;
}

void reopen(dao::Database& db, const SetKey& key, const Formats& f, TextGrid& g1, SetEdges* edges,
            std::vector<MovedStart>* moved) {
    dao::Params params;
    const std::string cond = detail::setCondition(key, "", params);
    // The rows of one save stand in the order the save added them: the grid order.
    using D = schema::KansokuSeikaDataDaenRow;
    static const schema::Columns<D> cols{D::SaveOrder, D::標石番号, D::距離,   D::標高,      D::中数,
                                         D::楕円補正値, D::楕円補正結果, D::備考1, D::備考2,   D::DataKubun,
                                         D::RosenEndDataFlg, D::路線番号};
    dao::Recordset rs = db.OpenRecordset(cols.selectFrom() + cond + " ORDER BY rowid", dao::dbOpenSnapshot, params);
    int r = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        std::string v[12];
        for (int i = 0; i < 11; ++i) v[i] = trimOrEmpty(rs.Fields(i).Value());
        const std::string distText = f.fmtDistance(value(v[2]) * 0.001);
        const std::string& mark = v[10];
        g1.moveRow(++r);
        g1.set(r, ORDER, v[0]);
        g1.set(r, BM, v[1]);
        g1.set(r, HEIGHT, v[3]);
        // A correction and a corrected height stand as stored: one the office typed keeps its
        // own text, a computed one was stored formatted.
        g1.set(r, CORR, textOf(rs.Fields(5).Value()));
        g1.set(r, RESULT, textOf(rs.Fields(6).Value()));
        // A remark as stored, blanks at its ends included: the save stores it again as it stands.
        g1.set(r, REMARK, textOf(rs.Fields(7).Value()));
        g1.set(r, KIND, v[9]);
        g1.set(r, MARK, mark);
        g1.set(r, ROUTE, textOf(rs.Fields(11).Value()));
        if (mark != "-1") {
            g1.moveRow(++r);
            g1.set(r, REMARK, textOf(rs.Fields(8).Value()));
            if (mark != "-2") {
                g1.set(r, DIST, distText);
                g1.set(r, HEIGHT, v[4]);
            }
        }
    }
    rs.Close();
    if (edges && r > 0) *edges = edgesAround(db, key, g1.at(1, ROUTE), g1.at(lastRecordRow(g1), ROUTE));
    if (r > 0) heldStarts(db, key, f, g1, moved);
}

// ---- Section computation ----

double daenHosei(double b1, double b2, double h) {
    const double pi = 4 * std::atan(1.0);
    auto rad = [pi](double x) { return (pi / 180) * x; };
    return std::sin(rad(b2) + rad(b1)) * 5.28 * (b1 - b2) * (1 / (180 / pi)) * h;
}

std::vector<std::string> sectionRow(const SectionInput& in, double H, double E) {
    const double sd = value(in.startDeg), sm = value(in.startMin), ed = value(in.endDeg), em = value(in.endMin);
    const std::string b1 = vb::Trim(in.startDeg) + "°" + vb::Trim(in.startMin);
    const std::string b2 = vb::Trim(in.endDeg) + "°" + vb::Trim(in.endMin);
    // The difference in minutes, taken to 0.01 minute.
    const double d = value(vb::Format((sd * 60 + sm) - (ed * 60 + em), "#.00"));
    const double g = std::floor(std::fabs(d) / 60);
    const double m = std::fabs(d) - g * 60;
    const std::string diff = std::string(d < 0 ? "-" : "") + vb::numberToText(g) + "°" + plainNumber(m);
    const double M = em + sm;
    const double deg = M >= 60 ? sd + ed + 1 : sd + ed;
    const double min = M >= 60 ? M - 60 : M;
    const std::string sum = vb::Str(deg) + "°" + vb::Format(min, "#0.0");
    return {"", "", in.startBm, in.endBm, b1, b2, diff, sum, "", vb::Format(H, "#0.0#"), vb::Format(E, "#0.0#")};
}

void appendSection(TextGrid& g2, std::vector<std::string> row, const std::string& reference) {
    const double R = value(vb::Trim(reference));
    if (g2.Rows() == 2) {
        g2.addItem(std::move(row), 1);
    } else {
        g2.removeItem(g2.Rows() - 1);
        g2.addItem(std::move(row));
        g2.addItem({});
    }
    for (int i = 1; i <= g2.Rows() - 2; ++i) {
        if (!vb::Trim(g2.at(i, K)).empty()) continue;
        const double before = i == 1 ? R : value(g2.at(i - 1, K));
        g2.set(i, K, vb::Format(value(g2.at(i, CALK)) + before, "#0.0#"));
    }
}

namespace {

// The distance of each benchmark line lo..hi (indexes into `b`) along the route: the one walk
// of the lines' distances, walked as the heights are: along an interval with a mean difference
// from the benchmark before; after one without (the end of a section) a benchmark passed before
// at its distance again; a benchmark observed twice once, by the mean of its two legs in whole
// metres, half up, as the walk's distances count a pair, so that its twins (and both legs' rows
// of a long pair's benchmark) take one share. Indexed by line - lo.
std::vector<double> chainDistances(const TextGrid& g1, const BenchLines& b, std::size_t lo, std::size_t hi,
                                   const SetEdges* edges) {
    std::vector<routewalk::Row> rows;
    rows.reserve(hi - lo + 1);
    for (std::size_t i = lo; i <= hi; ++i) {
        const int r = b.row[i];
        routewalk::Row row;  // one route: every row keeps the empty route key
        row.bench = std::string(vb::trimmedView(g1.at(r, BM)));
        row.flag = std::string(vb::trimmedView(g1.at(r, MARK)));
        if (i < hi && b.interval[i] && !vb::trimmedView(g1.at(r + 1, HEIGHT)).empty()) {
            row.dated = true;
            row.diff = value(g1.at(r + 1, DIST));
        }
        rows.push_back(std::move(row));
    }
    // (The rows carry no heights of their own: of the family's cells only the 0 a route starts
    // from counts.)
    routewalk::Options opt;
    opt.family = routewalk::Family::Corrections;
    // Distances in km: a pair's mean at 0.001 km is the mean of its legs in whole metres, half
    // up (routewalk::legsMean).
    opt.grade = 2;
    // The grid's first and last records meet the routes around the set.
    return distancesWithEdges(std::move(rows), edges, lo == 0, hi + 1 == b.row.size(), opt);
}

}  // namespace

std::optional<SectionResult> computeSection(TextGrid& g1, TextGrid& g2, const SectionInput& in, const Formats& f,
                                            const SetEdges* edges) {
    const std::string s1 = vb::Trim(in.startBm), s2 = vb::Trim(in.endBm);
    if (s1.empty() || s2.empty()) return std::nullopt;
    // The benchmark lines, wherever they stand in the grid.
    const BenchLines b = benchLines(g1);
    const std::size_t n = b.row.size();
    std::size_t start = n, end = n;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view bm = vb::trimmedView(g1.at(b.row[i], BM));
        if (start == n && bm == s1) start = i;
        if (end == n && bm == s2) end = i;
    }
    if (start == n || end == n || start == end) return std::nullopt;
    auto bmAt = [&](std::size_t i) { return vb::trimmedView(g1.at(b.row[i], BM)); };
    // A section going down to the benchmark of a long pair (xF → X, xB → X [, X]) ends where
    // the route stands at it: on the line of the second leg, or the mean line right after it.
    if (end > start && end >= 1 && end + 2 < n) {
        const std::string_view f = bmAt(end - 1), bk = bmAt(end + 1);
        if (f.size() > 1 && f.back() == 'F' && bk.size() == f.size() && bk.back() == 'B' &&
            f.substr(0, f.size() - 1) == bk.substr(0, bk.size() - 1) && bmAt(end + 2) == s2) {
            end += 2;
            if (end + 1 < n && bmAt(end + 1) == s2) end += 1;
        }
    }
    const bool down = start < end;

    // The heights of the section's benchmarks and the distances between them, read once:
    // the mean and the shares below both use them (the computation writes neither column).
    std::vector<double> heights;
    heights.reserve((down ? end - start : start - end) + 1);
    double sum = 0;
    int count = 0;
    for (std::size_t i = start;; i = down ? i + 1 : i - 1) {
        heights.push_back(value(g1.at(b.row[i], HEIGHT)));
        sum += heights.back();
        ++count;
        if (i == end) break;
    }
    // Each benchmark's share of the correction goes by its distance from the start along the
    // route as the heights run: a benchmark reached again after a spur takes its own share
    // again, and the spur's way back adds nothing.
    const std::size_t lo = std::min(start, end);
    const std::vector<double> alongLines = chainDistances(g1, b, lo, std::max(start, end), edges);
    auto along = [&](std::size_t i) { return alongLines[i - lo]; };
    const double D = std::fabs(along(end) - along(start));

    const double b1 = value(in.startDeg) + value(in.startMin) / 60;
    const double b2 = value(in.endDeg) + value(in.endMin) / 60;
    SectionResult out;
    out.H = floor15(std::fabs(sum / count) * 10 + 0.5) / 10;
    out.E = tenths(daenHosei(b1, b2, out.H));

    appendSection(g2, sectionRow(in, out.H, out.E), in.reference);

    // The accumulated correction at the start benchmark: the reference value for the
    // first section, the previous section's k when this one starts at its end. A section
    // that starts anywhere else starts from 0.
    double S = 0;
    const int rows = g2.Rows();
    if (rows == 3) {
        S = value(vb::Trim(in.reference));
    } else if (vb::Trim(g2.at(rows - 3, TO_BM)) == vb::Trim(g1.at(b.row[start], BM))) {
        S = value(g2.at(rows - 3, K));
    }
    auto write = [&](int r, double height, double correction) {
        std::string c = f.fmtCorrection(correction);
        const double result = value(c) / 1000 + height;
        g1.set(r, CORR, std::move(c));
        g1.set(r, RESULT, f.fmtHeight(result));
    };
    write(b.row[start], heights[0], S);
    size_t k = 0;
    for (std::size_t i = start; i != end; ++k) {
        i = down ? i + 1 : i - 1;
        const double C = std::fabs(along(i) - along(start));
        // The section's end takes the whole correction, the k the next section starts from,
        // even over no distance (a route holding only a pair's second leg counts none).
        const double ratio = i == end ? 1 : D != 0 ? C / D : 0;
        const double share = sign(ratio * out.E) * floor15(std::fabs(ratio * out.E * 10) + 0.5) / 10;
        write(b.row[i], heights[k + 1], S + share);
    }
    return out;
}

// ---- Section table ----

void reopenSections(dao::Database& db, const SetKey& key, TextGrid& g2) {
    // In the order of the grid's columns.
    static const schema::Columns<DH> cols{DH::自首末地, DH::至首末地, DH::自水準点番号, DH::至水準点番号,
                                          DH::B1,       DH::B2,       DH::B1_B2,        DH::B1plusB2,
                                          DH::k,        DH::H,        DH::CalK};
    static_assert(SEC_COLS == 11, "one column of the table for each column of the grid");
    dao::Recordset rs =
        db.OpenRecordset(cols.selectFrom() + sectionSetCondition() + " ORDER BY " + schema::nameOf<DH>(DH::SaveOrder),
                         dao::dbOpenSnapshot, {key.job, key.project, key.route, key.code});
    for (; !rs.IsEOF(); rs.MoveNext()) {
        std::vector<std::string> row;
        for (int i = 0; i < SEC_COLS; ++i) {
            const std::string t = trimOrEmpty(rs.Fields(i).Value());
            row.push_back(i < 4 ? t : vb::Format(vb::Variant(t), "#0.0#"));
        }
        // The sum of the latitudes is stored without the blank before its degrees.
        std::string& sum = row[B1_PLUS_B2];
        if (!sum.empty() && sum[0] != '-') sum.insert(0, " ");
        if (g2.Rows() == 2) {
            g2.addItem(std::move(row), 1);
        } else {
            g2.removeItem(g2.Rows() - 1);
            g2.addItem(std::move(row));
            g2.addItem({});
        }
    }
    rs.Close();
}

std::vector<std::string> referenceLines(dao::Database& db, const SetKey& key) {
    std::vector<std::string> out;
    static const schema::Columns<DH> cols{DH::事業番号, DH::路線番号, DH::自水準点番号, DH::至水準点番号, DH::k};
    auto add = [&](const std::string& where, const dao::Params& params) {
        dao::Recordset rs =
            db.OpenRecordset(cols.selectFrom() + where + " ORDER BY rowid", dao::dbOpenSnapshot, params);
        for (; !rs.IsEOF(); rs.MoveNext())
            out.push_back(padCut(trimOrEmpty(rs.Fields(0).Value()), 9) + ";" +
                          padCut(trimOrEmpty(rs.Fields(1).Value()), 8) + ";" +
                          padCut(trimOrEmpty(rs.Fields(2).Value()), 10) + ";" +
                          padCut(trimOrEmpty(rs.Fields(3).Value()), 10) + ";" + trimOrEmpty(rs.Fields(4).Value()));
        rs.Close();
    };
    const std::string job = schema::nameOf<DH>(DH::JobId), project = schema::nameOf<DH>(DH::事業番号),
                      route = schema::nameOf<DH>(DH::路線番号), kind = schema::nameOf<DH>(DH::DataKubun);
    add(" WHERE " + job + " = ? AND " + project + " = ? AND " + route + " <> ?", {key.job, key.project, key.route});
    add(" WHERE " + job + " = ? AND " + project + " = ? AND " + route + " = ? AND " + kind + " <> ?",
        {key.job, key.project, key.route, key.code});
    return out;
}

std::optional<std::string> referenceValue(const std::string& line) {
    if (vb::Len(line) < 41) return std::nullopt;
    return vb::Trim(vb::Mid(line, 42));
}

std::vector<std::string> benchmarks(const TextGrid& g1) {
    std::vector<std::string> out;
    for (int r = 1; r < g1.Rows(); ++r)
        if (!g1.at(r, BM).empty()) out.push_back(g1.at(r, BM));
    return out;
}

void deleteSectionRow(TextGrid& g2, int row) {
    if (row <= 0 || row >= g2.Rows()) return;
    if (g2.Rows() == 2) g2.addItem({}, row + 1);
    g2.removeItem(row);
}

std::string pictureName(const std::string& routeCaption) { return "成果表楕円補正" + vb::Trim(routeCaption) + ".bmp"; }

// ---- Save ----

SaveCounts save(dao::Database& db, const SetKey& key, const TextGrid& g1, const TextGrid& g2) {
    SaveCounts counts;
    dao::Transaction tx;
    // Every column, in stored order. Each row is written over the set's stored row of the same
    // route and SaveOrder (a set of data kind "1" holds several routes), where it stands.
    using D = schema::KansokuSeikaDataDaenRow;
    dao::Params params;
    const std::string cond = detail::setCondition(key, "", params);
    keptrows::Replacement<D> stored(db, cond, params, {D::路線番号, D::SaveOrder});
    const int n = g1.Rows();
    for (int i = 1; i < n;) {
        const std::string mark = g1.at(i, MARK);
        const bool routeEnd = mark == "-1";
        // Every route of the set is written, also those after a route end (a set of data
        // kind "1" holds several routes); a pair of empty rows is no record.
        const int next = routeEnd ? i + 1 : i + 2;
        const bool empty = g1.rowEmpty(i) && (routeEnd || g1.rowEmpty(i + 1));
        if (!empty) {
            const double order = value(g1.at(i, ORDER));
            if (order < -32768 || order > 32767) vb::raise(3349);
            const std::string dist = routeEnd ? std::string() : g1.at(i + 1, DIST);
            const double metres = std::round(value(dist) * 1000 * 1000) / 1000;
            stored.write({key.job, static_cast<std::int16_t>(order), key.project, emptyToNull(g1.at(i, ROUTE)),
                          emptyToNull(g1.at(i, BM)), metres, emptyToNull(g1.at(i, CORR)), emptyToNull(g1.at(i, HEIGHT)),
                          routeEnd ? vb::Null : emptyToNull(g1.at(i + 1, HEIGHT)), emptyToNull(g1.at(i, RESULT)),
                          emptyToNull(g1.at(i, REMARK)), routeEnd ? vb::Null : emptyToNull(g1.at(i + 1, REMARK)),
                          key.code, emptyToNull(mark)});
            ++counts.rows;
        }
        i = next;
    }

    stored.finish();

    // Every column, in stored order; each section over the stored one of the same SaveOrder.
    static const schema::Columns<DH> sectionCols;
    keptrows::Replacement<DH> sections(db, sectionSetCondition(), {key.job, key.project, key.route, key.code},
                                       DH::SaveOrder, sectionCols);
    int order = 0;
    for (int i = 1; i < g2.Rows(); ++i) {
        // The input row, and any other empty row, is no section.
        if (g2.rowEmpty(i)) continue;
        ++order;
        auto cell = [&](int c) { return emptyToNull(vb::Trim(g2.at(i, c))); };
        DH p;
        p[DH::JobId] = key.job;
        p[DH::SaveOrder] = order;
        p[DH::事業番号] = key.project;
        p[DH::路線番号] = key.route;
        p[DH::自首末地] = cell(FROM_PLACE);
        p[DH::至首末地] = cell(TO_PLACE);
        p[DH::自水準点番号] = cell(FROM_BM);
        p[DH::至水準点番号] = cell(TO_BM);
        p[DH::B1] = cell(B1);
        p[DH::B2] = cell(B2);
        p[DH::B1_B2] = cell(B1_B2);
        p[DH::B1plusB2] = cell(B1_PLUS_B2);
        p[DH::H] = cell(H);
        p[DH::k] = cell(K);
        p[DH::CalK] = cell(CALK);
        p[DH::DataKubun] = key.code;
        sections.write(sectionCols.params(p));
        ++counts.sections;
    }
    sections.finish();
    tx.commit();
    return counts;
}

}  // namespace corr::core::ellipse
