// The variation correction to a reference date: the grid's records from the results and the
// computation of each section's daily change, correction and height difference at the
// reference date, with new points and the means of forward and backward runs.

#include "corr/core/Corr.h"
#include "corr/core/Numbers.h"
#include "corr/core/SetSql.h"
#include "corr/core/SetWalk.h"
#include "shared/KeptRows.h"
#include "shared/PreviousWalk.h"

#include "schema/Rows.h"
#include "vb/CalendarDate.h"
#include "vb/Blanks.h"
#include "vb/Strings.h"
#include "vb/Conversion.h"
#include "vb/DateTime.h"
#include "vb/Format.h"
#include "vb/Strings.h"

#include <cmath>
#include <optional>
#include <string>

namespace corr::core::hend {

using KSD = schema::KansokuSeikaDataRow;

const std::array<std::string, COLS>& headers() {
    static const std::array<std::string, COLS> h = {
        "水準点", "新観測年月日", "新観測比高", "旧観測年月日", "旧観測比高", "比高差",     "新－旧",    "比高変化",
        "基－新", "変動補正量",   "基準日比高", "備考",         "SaveOrder",  "データ形式", "DataEndMark"};
    return h;
}

const std::array<int, COLS>& widths() {
    static const std::array<int, COLS> w = {1540, 1260, 1120, 1260, 1120, 1120, 840, 1120,
                                            840,  1120, 1120, 1960, 0,    1120, 0};
    return w;
}

HendFormats::HendFormats(std::int16_t tokyu)
    : diff(tokyu == 1 ? "###0.0000" : "###0.000"),
      mean(tokyu == 1 ? "0.0000" : "0.000"),
      meanUnits(tokyu == 1 ? 10000 : 1000) {}

void initGrid(TextGrid& g) {
    g = TextGrid(COLS, kGridRowLimit);
    g.setRows(2);
    for (int c = 0; c < COLS; ++c) g.set(0, c, headers()[static_cast<size_t>(c)]);
}

namespace {

std::string fmt(double v, const std::string& pattern) { return detail::formatNumber(v, pattern); }

std::string slashed(const std::string& s) { return s.substr(0, 4) + "/" + s.substr(4, 2) + "/" + s.substr(6, 2); }

std::optional<double> dateOf(const std::string& text) {
    const std::string_view t = vb::trimmedView(text);
    if (t.empty()) return std::nullopt;
    const std::optional<double> d = vb::parseDate(t);
    if (!d) return std::nullopt;
    return std::floor(*d);
}

// Whole days from one date text to another; nullopt when either is empty or no date.
std::optional<long> daysBetween(const std::string& from, const std::string& to) {
    const std::optional<double> a = dateOf(from), b = dateOf(to);
    if (!a || !b) return std::nullopt;
    return static_cast<long>(*b - *a);
}

std::string daysText(long d) { return std::to_string(d); }


bool eightDigits(const std::string& t) {
    return t.size() == 8 && t.find_first_not_of("0123456789") == std::string::npos;
}

// The records the previous survey did not have, and the route's relative heights by the
// present survey's walk (a pair at its mean): the section over new records is worked from the
// benchmark before them to the benchmark after them.
struct Lacked {
    std::vector<char> rows;                    // by grid row; empty: none
    std::vector<std::optional<double>> height;  // by grid row, benchmark rows of the walk only
};

// The route's records to its end, each with its new date and the new difference of its
// interval as loaded (a mean record's interval is filled by the computation only), and whether
// the previous survey gave its section (a previous date) or nothing at all.
struct Records {
    SetRows set;
    std::vector<int> at;  // the grid row of each record
    std::vector<char> none, given;
};

Records recordsOf(const TextGrid& g) {
    const int rows = g.Rows();
    Records out;
    out.set.reserve(static_cast<std::size_t>(rows / 2 + 1));
    out.at.reserve(static_cast<std::size_t>(rows / 2 + 1));
    for (int r = 1; r < rows; r += 2) {
        const std::string& mark = g.at(r, MARK);
        const bool end = mark == "-1";
        const bool interval = !end && mark != "-2" && r + 1 < rows;
        const std::string mean = interval ? vb::Trim(g.at(r + 1, NEW_DIFF)) : std::string();
        out.set.add("", vb::Trim(g.at(r, BM)), end ? std::string() : vb::Trim(g.at(r, NEW_DATE)), mean, "", "", mark);
        out.at.push_back(r);
        const bool previous = !vb::trimmedView(g.at(r, OLD_DATE)).empty();
        out.given.push_back(interval && previous);
        out.none.push_back(!previous);
        if (end) break;
    }
    return out;
}

routewalk::Options walkOptions(const HendFormats& f) {
    return setWalkOptions(Formats(f.meanUnits == 10000 ? 1 : 2), routewalk::Family::ClosureSets);
}

// The records of a pair the previous survey did not have, by grid row (empty: none): in a route
// the previous survey gave sections to, the rows of a pair (its first start, legs and mean
// rows) that carry no previous date. They have no section of the previous survey and no day
// counts; a route without any previous date has no such pair (its records count their days to
// the reference date).
std::vector<char> newPairRows(const TextGrid& g, const HendFormats& f) {
    const int rows = g.Rows();
    bool dated = false, undated = false;
    for (int r = 1; r < rows; r += 2) {
        const bool previous = !vb::trimmedView(g.at(r, OLD_DATE)).empty();
        dated = dated || previous;
        undated = undated || (!previous && !vb::trimmedView(g.at(r, NEW_DATE)).empty());
        if (g.at(r, MARK) == "-1") break;
    }
    std::vector<char> out;
    if (!dated || !undated) return out;
    const Records recs = recordsOf(g);
    const routewalk::Walk walk(recs.set.rows(), walkOptions(f));
    const std::size_t n = recs.at.size();
    for (std::size_t i = 0; i < n && i < walk.size(); ++i) {
        if (!recs.none[i]) continue;
        const bool pair = walk[i].role != routewalk::Role::Plain ||
                          (i + 1 < walk.size() && walk[i + 1].role == routewalk::Role::ShortF);
        if (!pair) continue;
        if (out.empty()) out.assign(static_cast<std::size_t>(rows), 0);
        out[static_cast<std::size_t>(recs.at[i])] = 1;
    }
    return out;
}

Lacked lackedOf(const TextGrid& g, const HendFormats& f) {
    const int rows = g.Rows();
    Lacked out;
    // Nothing to find without a record lacking a previous section right after one with it.
    bool any = false;
    for (int r = 3; r < rows && !any; r += 2) {
        const std::string& before = g.at(r - 2, MARK);
        if (before == "-1") break;
        any = before != "-2" && vb::trimmedView(g.at(r, OLD_DATE)).empty() &&
              !vb::trimmedView(g.at(r - 2, OLD_DATE)).empty();
    }
    if (!any) return out;
    const Records recs = recordsOf(g);
    const SetRows& set = recs.set;
    const std::vector<int>& at = recs.at;
    const std::vector<char>& none = recs.none;
    const std::vector<char>& given = recs.given;
    if (!routewalk::mayLack(set.rows(), none, given)) return out;
    const routewalk::Walk walk(set.rows(), walkOptions(f));
    const std::vector<char> lacked = routewalk::lackedRows(walk, set.rows(), none, given);
    if (lacked.empty()) return out;
    out.rows.assign(static_cast<std::size_t>(rows), 0);
    out.height.assign(static_cast<std::size_t>(rows), std::nullopt);
    for (std::size_t i = 0; i < at.size(); ++i) {
        const auto r = static_cast<std::size_t>(at[i]);
        out.rows[r] = lacked[i];
        out.height[r] = walk.height(i);
    }
    return out;
}

}  // namespace

std::vector<char> newPointRows(const TextGrid& g, const HendFormats& f) { return lackedOf(g, f).rows; }

std::string newDateText(const std::string& stored) {
    const std::string t = vb::Trim(stored);
    if (eightDigits(t)) return slashed(t);
    if (t.size() == 10) return t;
    return {};
}

std::string previousDateText(const std::string& stored) {
    const std::string t = vb::Trim(stored);
    if (eightDigits(t)) return slashed(t);
    const std::optional<double> d = dateOf(t);
    if (!d) return {};
    const std::string text = vb::dateToText(*d);
    return text.size() == 10 ? text : std::string();
}

void load(dao::Database& db, const SetKey& key, const HendFormats& f, TextGrid& g) {
    SetKey k = key;
    k.code = "0";
    dao::Params params;
    const std::string cond = detail::setCondition(k, "", params);
    dao::Recordset rs = db.OpenRecordset(
        schema::Columns<KSD>{KSD::標石番号, KSD::観測年月日, KSD::中数, KSD::前回観測日, KSD::前回中数, KSD::SaveOrder,
                             KSD::RosenEndDataFlg}
                .selectFrom() +
            cond + " ORDER BY DataKubun, SaveOrder",
        dao::dbOpenSnapshot, params);
    int r = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const std::string bm = trimOrEmpty(rs.Fields(0).Value());
        const std::string newDate = newDateText(trimOrEmpty(rs.Fields(1).Value()));
        const std::string mean = trimOrEmpty(rs.Fields(2).Value());
        const std::string oldDate = previousDateText(trimOrEmpty(rs.Fields(3).Value()));
        const std::string oldMean = trimOrEmpty(rs.Fields(4).Value());
        const std::string order = trimOrEmpty(rs.Fields(5).Value());
        const std::string flag = trimOrEmpty(rs.Fields(6).Value());
        g.moveRow(++r);
        g.set(r, BM, bm);
        g.set(r, ORDER, order);
        g.set(r, KIND, "0");
        g.set(r, MARK, flag);
        if (flag == "-1") continue;
        g.set(r, NEW_DATE, newDate);
        g.set(r, OLD_DATE, oldDate);
        g.moveRow(++r);
        if (flag == "-2") continue;
        g.set(r, NEW_DIFF, mean.empty() ? mean : fmt(value(mean), f.diff));
        g.set(r, OLD_DIFF, oldMean.empty() ? oldMean : fmt(value(oldMean), f.diff));
    }
    rs.Close();
}

std::string referenceDateProblem(const std::string& referenceDate) {
    const std::string_view t = vb::trimmedView(referenceDate);
    if (t.empty() || vb::readDateAt(vb::DatePlace::VariationReference, t)) return {};
    return "基準日「" + std::string(t) + "」は日付ではありません。\r年/月/日（例 2023/04/03）で入力してください。";
}

void compute(TextGrid& g, const std::string& referenceDate, const HendFormats& f) {
    const int rows = g.Rows();
    const std::string ref = vb::Trim(referenceDate);
    // The reference date by its one rule: a text that is no date gives no day counts.
    const std::optional<vb::CalendarDate> refDate = vb::readDateAt(vb::DatePlace::VariationReference, ref);
    const std::optional<double> refDay = refDate ? dateOf(vb::slashedDate(*refDate)) : std::nullopt;
    std::string stem;
    double Fn = 0, Fo = 0, Fd1 = 0, Fd2 = 0, Fc = 0;
    bool FdaysKnown = false;
    const Lacked lacked = lackedOf(g, f);
    const std::vector<char>& newPoints = lacked.rows;
    auto isNew = [&newPoints](int r) {
        return r >= 0 && static_cast<std::size_t>(r) < newPoints.size() && newPoints[static_cast<std::size_t>(r)];
    };
    const std::vector<char> newPairs = newPairRows(g, f);
    auto isNewPair = [&newPairs](int r) {
        return r >= 0 && static_cast<std::size_t>(r) < newPairs.size() && newPairs[static_cast<std::size_t>(r)];
    };
    // The previous section over new records entered on one of them (a new pair's second start)
    // is the section before them: its date and difference go to the benchmark before them, so
    // that the combined section stands there alone and the new records carry none.
    for (int R = 3; R < rows; R += 2) {
        if (!isNew(R) || isNew(R - 2)) continue;
        const int P = R - 2;
        if (!vb::trimmedView(g.at(P, OLD_DATE)).empty() || !vb::trimmedView(g.at(P + 1, OLD_DIFF)).empty()) continue;
        for (int k = R; k < rows && isNew(k); k += 2) {
            if (vb::trimmedView(g.at(k, OLD_DATE)).empty()) continue;
            g.set(P, OLD_DATE, g.at(k, OLD_DATE));
            g.set(k, OLD_DATE, "");
            if (k + 1 < rows) {
                g.set(P + 1, OLD_DIFF, g.at(k + 1, OLD_DIFF));
                g.set(k + 1, OLD_DIFF, "");
            }
            break;
        }
    }
    for (int R = 1; R < rows; R += 2) {
        // Cells of this row the loop reads only (it writes other columns of it, and other
        // rows, none of which moves a cell).
        const std::string& flag = g.at(R, MARK);
        const std::string& newDate = g.at(R, NEW_DATE);
        const std::string& oldDate = g.at(R, OLD_DATE);
        // The day counts of this benchmark only.
        long D1 = 0, D2 = 0;
        // Both dates the same day: no change per day can be known (a division by 0 days).
        bool sameDay = false;
        const std::optional<double> newDay = dateOf(newDate);
        // A record the previous survey did not have has no section of its own: no day counts
        // either (those of the combined section stand on the benchmark before it); nor has a
        // pair the previous survey did not have. A record without a previous date has no days
        // from the previous survey; its days to the reference date count from its new date.
        const bool noPrevious = vb::trimmedView(oldDate).empty();
        const bool notSurveyed = isNew(R) || isNewPair(R);
        if (notSurveyed || noPrevious) g.set(R, DAYS_OLD_NEW, "");
        if (notSurveyed) g.set(R, DAYS_NEW_REF, "");
        if (!notSurveyed && !noPrevious && newDay) {
            if (const auto oldDay = dateOf(oldDate)) {
                D1 = static_cast<long>(*newDay - *oldDay);
                sameDay = D1 == 0;
                g.set(R, DAYS_OLD_NEW, daysText(D1));
            }
        }
        if (newDay && refDay && !notSurveyed) {
            D2 = static_cast<long>(*refDay - *newDay);
            g.set(R, DAYS_NEW_REF, daysText(D2));
        }
        if (flag == "-1") continue;
        // The mean of a pair the previous survey did not have: no section of its own to correct
        // (the section over it is worked from the benchmark before it).
        if (flag == "-2" && isNew(R)) continue;
        if (flag == "-2") {
            const std::string S = vb::Trim(g.at(R - 2, BM));
            if (!S.empty() && S.back() == 'F') {
                stem = S.substr(0, S.size() - 1);
                Fn = value(g.at(R - 1, NEW_DIFF));
                Fo = value(g.at(R - 1, OLD_DIFF));
                Fd1 = value(g.at(R - 2, DAYS_OLD_NEW));
                Fd2 = value(g.at(R - 2, DAYS_NEW_REF));
                Fc = value(g.at(R - 1, CORR));
                FdaysKnown = !g.at(R - 2, DAYS_OLD_NEW).empty();
                g.set(R - 1, REF_DIFF, "");
            } else if (!S.empty() && S.back() == 'B' && S.substr(0, S.size() - 1) == stem && R + 1 < rows) {
                const double k = f.meanUnits;
                const double Bn = value(g.at(R - 1, NEW_DIFF));
                const double Bo = value(g.at(R - 1, OLD_DIFF));
                const double Bd1 = value(g.at(R - 2, DAYS_OLD_NEW));
                const double Bd2 = value(g.at(R - 2, DAYS_NEW_REF));
                const double Bc = value(g.at(R - 1, CORR));
                const double n = floor15((Fn + Bn) / 2 * k + 0.5) / k;
                const double o = floor15((Fo + Bo) / 2 * k + 0.5) / k;
                const double c = floor15((Fc + Bc) / 2 * k + 0.5) / k;
                const long d1 = static_cast<long>(floor15((Fd1 + Bd1) / 2 + 0.5));
                const long d2 = static_cast<long>(floor15((Fd2 + Bd2) / 2 + 0.5));
                const double delta = n - o;
                const double daily = d1 == 0 ? 0 : delta / static_cast<double>(d1);
                // Both runs' day counts known and their mean 0 days: no change per day.
                const bool noDays = d1 == 0 && FdaysKnown && !g.at(R - 2, DAYS_OLD_NEW).empty();
                g.set(R - 1, REF_DIFF, "");
                const int I = R + 1;
                g.set(I, NEW_DIFF, fmt(n, f.mean));
                g.set(I, OLD_DIFF, fmt(o, f.mean));
                g.set(I, CHANGE, fmt(delta, f.mean));
                g.set(I, CORR, noDays ? std::string() : fmt(c, f.mean));
                g.set(I, REF_DIFF, noDays ? std::string() : fmt(c + n, f.mean));
                g.set(I, DAYS_OLD_NEW, d1 == 0 ? std::string() : daysText(d1));
                g.set(I, DAYS_NEW_REF, d2 == 0 ? std::string() : daysText(d2));
                g.set(I, DAILY, noDays ? std::string() : fmt(daily, f.daily));
            }
            continue;
        }
        if (R + 1 >= rows) continue;
        if (isNew(R)) {
            // A new point: the previous survey ran from the benchmark before it straight to
            // the one after it, so the new sections are combined, dated at their mean. New
            // points in a row (a new pair among them) make one section from the benchmark
            // before the first to the one after the last, shown on the first; the others show
            // none of their own. The section before the first holds the combined section
            // whole: its change, daily change, correction and height difference at the
            // reference date, so that the route's differences there add up to its own.
            const int P = R - 2;
            if (isNew(P)) continue;
            int last = R;
            while (last + 2 < rows && isNew(last + 2)) last += 2;
            const int Q = last + 2;
            // The mean of the new observation dates of the benchmark before and of the last
            // new record that has one.
            std::string nDate;
            for (int k = last; k >= R && nDate.empty(); k -= 2) nDate = vb::Trim(g.at(k, NEW_DATE));
            const std::string pDate = vb::Trim(g.at(P, NEW_DATE));
            std::string working;
            if (!pDate.empty() && !nDate.empty()) {
                const std::optional<double> a = dateOf(pDate), b = dateOf(nDate);
                if (a && b) {
                    const double d = *b - *a;
                    const double half = std::floor(std::fabs(d) / 2 + 0.5);
                    working = vb::dateToText(std::min(*a, *b) + half);
                    g.set(R - 1, NEW_DATE, working);
                }
            }
            // The combined new difference: from the benchmark before to the one after, by the
            // present survey's walk (a new pair at its mean).
            const std::optional<double> hP = lacked.height[static_cast<std::size_t>(P)];
            const std::optional<double> hQ =
                Q < rows ? lacked.height[static_cast<std::size_t>(Q)] : std::optional<double>();
            double s = 0;
            if (hP && hQ) {
                s = static_cast<double>(std::llround((*hQ - *hP) * 10000)) / 10000;
            } else {
                // No benchmark after them in the grid: the new differences along them.
                s = value(g.at(R - 1, NEW_DIFF));
                for (int k = R; k <= last; k += 2) s += value(g.at(k + 1, NEW_DIFF));
            }
            const std::string sText = fmt(s, f.diff);
            g.set(R, NEW_DIFF, sText);
            const double sShown = value(sText);
            const double o = value(g.at(R - 1, OLD_DIFF));
            const double delta = (sShown * 10000 - o * 10000) / 10000;
            g.set(R - 1, CHANGE, fmt(delta, f.diff));
            // The combined section's own day counts come from its mean date only.
            long d1 = 0, d2 = 0;
            bool noDays = false;
            if (!working.empty() && !vb::Trim(g.at(P, OLD_DATE)).empty()) {
                if (const auto d = daysBetween(g.at(P, OLD_DATE), working)) {
                    d1 = *d;
                    noDays = d1 == 0;
                    g.set(P, DAYS_OLD_NEW, daysText(d1));
                }
            }
            if (refDay && !working.empty()) {
                if (const auto d = daysBetween(working, vb::slashedDate(*refDate))) {
                    d2 = *d;
                    g.set(P, DAYS_NEW_REF, daysText(d2));
                }
            }
            if (noDays) {
                // Both dates the same day: no change per day and no correction.
                g.set(R - 1, DAILY, "");
                g.set(R, CORR, "");
                g.set(R - 1, CORR, "");
                g.set(R - 1, REF_DIFF, "");
                continue;
            }
            const double daily = d1 == 0 ? 0 : delta / static_cast<double>(d1);
            const std::string corr = fmt(daily * static_cast<double>(d2), f.diff);
            g.set(R - 1, DAILY, fmt(daily, f.daily));
            g.set(R, CORR, corr);
            g.set(R - 1, CORR, corr);
            g.set(R - 1, REF_DIFF, fmt(value(corr) + sShown, f.diff));
        } else if (!noPrevious) {
            const int I = R + 1;
            const double n = value(g.at(I, NEW_DIFF));
            const double o = value(g.at(I, OLD_DIFF));
            const double delta = (n * 10000 - o * 10000) / 10000;
            // Without a new observation date (an interval not observed this time, or a date that
            // is no date) a change shows only between two differences.
            const bool bothDiffs =
                !vb::trimmedView(g.at(I, NEW_DIFF)).empty() && !vb::trimmedView(g.at(I, OLD_DIFF)).empty();
            g.set(I, CHANGE, newDay || bothDiffs ? fmt(delta, f.diff) : std::string());
            if (sameDay || !newDay) {
                // No days, or 0 days (the save refuses the route then): no change per day and no
                // correction; they stay blank.
                g.set(I, DAILY, "");
                g.set(I, CORR, "");
                g.set(I, REF_DIFF, "");
                continue;
            }
            const double daily = D1 == 0 ? 0 : delta / static_cast<double>(D1);
            g.set(I, DAILY, fmt(daily, f.daily));
            const std::string corr = fmt(daily * static_cast<double>(D2), f.diff);
            g.set(I, CORR, corr);
            g.set(I, REF_DIFF, fmt(value(corr) + n, f.diff));
        }
    }
}

std::string sameDayProblem(const TextGrid& g, const std::string& route) {
    std::string benches;
    const int rows = g.Rows();
    for (int r = 1; r + 1 < rows; r += 2) {
        const std::string& mark = g.at(r, MARK);
        if (mark == "-1") break;
        // A mean of two runs whose days average 0 shows a change but no change per day.
        const bool zero = mark == "-2" ? !g.at(r + 1, CHANGE).empty() && g.at(r + 1, DAILY).empty()
                                       : vb::trimmedView(g.at(r, DAYS_OLD_NEW)) == "0";
        if (!zero) continue;
        if (!benches.empty()) benches += "、";
        benches += vb::Trim(g.at(r, BM));
    }
    if (benches.empty()) return {};
    return "路線 " + vb::Trim(route) + " の水準点 " + benches +
           " からの区間は、旧観測年月日から新観測年月日までの経過日数が 0 日です。\r"
           "日毎比高変化（比高差÷経過日数）が求められないため、変動補正量は計算していません。\r"
           "観測年月日を確かめてください。";
}

std::string newDateLengthProblem(const TextGrid& g) {
    // 新観測年月日 is TEXT(10) in the stored set.
    constexpr int kNewDateChars = 10;
    for (int r = 1; r < g.Rows(); r += 2) {
        const std::string& date = g.at(r, NEW_DATE);
        if (vb::Len(date) > kNewDateChars)
            return std::to_string(r) + "行目（水準点 " + vb::Trim(g.at(r, BM)) + "）の" + headers()[NEW_DATE] + "「" +
                   date + "」は " + std::to_string(kNewDateChars) +
                   " 文字を超えています。\r10 文字以内（例 2016/10/01）で入力してください。";
        if (g.at(r, MARK) == "-1") break;
    }
    return {};
}

void correctionTyped(TextGrid& g, int r, const HendFormats& f) {
    if (r < 1 || r >= g.Rows()) return;
    // The section before a new point is the combined section: its new difference stands on the
    // new point's row, and a correction typed on either row is the combined section's.
    const std::vector<char> lacked = newPointRows(g, f);
    auto isNew = [&lacked](int row) {
        return row >= 0 && static_cast<std::size_t>(row) < lacked.size() && lacked[static_cast<std::size_t>(row)];
    };
    const bool before = r % 2 == 0 && isNew(r + 1) && !isNew(r - 1);
    const bool onNewPoint = r % 2 == 1 && isNew(r) && !isNew(r - 2);
    const int diffRow = before ? r + 1 : r;
    g.set(r, REF_DIFF, fmt(value(g.at(diffRow, NEW_DIFF)) + value(g.at(r, CORR)), f.diff));
    // The other row of the combined section shows, stores and prints the same.
    const int other = before ? r + 1 : onNewPoint ? r - 1 : -1;
    if (other > 0) {
        g.set(other, CORR, g.at(r, CORR));
        g.set(other, REF_DIFF, g.at(r, REF_DIFF));
    }
}

// ---- The table of saved corrections ----

namespace {

using vb::emptyToNull;

using HendRow = schema::KansokuSeikaDataHendRow;

SetKey kindZero(const SetKey& key) {
    SetKey k = key;
    k.code = "0";
    return k;
}

}  // namespace

int save(dao::Database& db, const SetKey& key, const std::string& referenceDate, const TextGrid& g) {
    const SetKey k = kindZero(key);
    dao::Transaction tx;
    // The route's rows are written over the stored rows of the same SaveOrder, where they stand.
    dao::Params params;
    const std::string cond = detail::setCondition(k, "", params);
    keptrows::Replacement<HendRow> stored(db, cond, params, HendRow::SaveOrder);
    const vb::Variant ref = emptyToNull(referenceDate);
    const int rows = g.Rows();
    // The new points as the computation finds them.
    const std::vector<char> newPoints = newPointRows(g, HendFormats(1));
    auto newPoint = [&newPoints](int r) {
        return r >= 0 && static_cast<std::size_t>(r) < newPoints.size() && newPoints[static_cast<std::size_t>(r)];
    };
    int written = 0;
    for (int r = 1; r < rows; r += 2) {
        const std::string& mark = g.at(r, MARK);
        // A row that holds no record (the empty row of a reset grid) is not saved.
        if (!(g.at(r, BM).empty() && g.at(r, ORDER).empty() && mark.empty())) {
            // An order past 16 bits raises 6 and the whole save is undone.
            const std::int16_t order = vb::CInt(vb::Variant(value(g.at(r, ORDER))));
            // A route end has no interval row: a record after it is not part of its values.
            const int i = mark == "-1" && !g.at(r + 1, BM).empty() ? -1 : r + 1;
            const bool blank = mark != "-1" && r + 2 < rows && newPoint(r + 2);
            // New points in a row make one combined section, shown on the first: only that one
            // carries the combined section's values (the others have none to carry).
            const bool np = newPoint(r) && !newPoint(r - 2);
            auto nv = [&](int row, int c) { return np ? emptyToNull(g.at(row, c)) : vb::Null; };
            stored.write({k.job, order, k.project, k.route, emptyToNull(g.at(r, BM)), ref, "0",
                          emptyToNull(mark), emptyToNull(g.at(r, NEW_DATE)), emptyToNull(g.at(i, NEW_DIFF)),
                          emptyToNull(g.at(r, OLD_DATE)), emptyToNull(g.at(i, OLD_DIFF)),
                          emptyToNull(g.at(i, CHANGE)), emptyToNull(g.at(r, DAYS_OLD_NEW)),
                          emptyToNull(g.at(i, DAILY)), emptyToNull(g.at(r, DAYS_NEW_REF)), emptyToNull(g.at(i, CORR)),
                          emptyToNull(g.at(i, REF_DIFF)), emptyToNull(g.at(r, REMARK)), emptyToNull(g.at(i, REMARK)),
                          blank ? vb::Variant("-1") : vb::Null, np ? vb::Variant("-1") : vb::Null, nv(r, CORR),
                          nv(r, NEW_DIFF), nv(r - 2, OLD_DATE), nv(r - 1, OLD_DIFF), nv(r - 1, CHANGE),
                          nv(r - 2, DAYS_OLD_NEW), nv(r - 2, DAYS_NEW_REF), nv(r - 1, DAILY), nv(r - 1, REF_DIFF),
                          nv(r - 1, NEW_DATE)});
            ++written;
        }
        if (mark == "-1") break;
    }
    stored.finish();
    tx.commit();
    return written;
}

std::optional<std::string> reopen(dao::Database& db, const SetKey& key, TextGrid& g) {
    dao::Params params;
    const std::string cond = detail::setCondition(kindZero(key), "", params);
    static const schema::Columns<HendRow> cols{
        HendRow::SaveOrder,    HendRow::標石番号,       HendRow::基準観測日,     HendRow::RosenEndDataFlg,
        HendRow::新観測年月日, HendRow::新観測比高,     HendRow::旧測年月日,     HendRow::旧観測比高,
        HendRow::比高差,       HendRow::新_旧経過日数,  HendRow::日毎比高変化,   HendRow::基準_新経過日数,
        HendRow::変動補正量,   HendRow::変動補正結果,   HendRow::新設点用変動補正量, HendRow::備考1,
        HendRow::備考2};
    dao::Recordset rs = db.OpenRecordset(cols.selectFrom() + cond + " ORDER BY SaveOrder", dao::dbOpenSnapshot, params);
    std::optional<std::string> reference;
    // The fields are taken once and read row by row.
    std::vector<dao::Field> fields;
    fields.reserve(cols.size());
    for (int i = 0; i < static_cast<int>(cols.size()); ++i) fields.push_back(rs.Fields(i));
    int r = 1;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        // Every text as stored, blanks at its ends included (a date, difference, correction or
        // remark the office typed keeps its own text; a computed one was stored formatted), so
        // that the set opened and saved stores it again as it stands. The row mark only, which
        // the program writes and the computation compares, is read trimmed.
        auto text = [&fields](int i) { return detail::storedText(fields[static_cast<size_t>(i)].Value()); };
        reference = text(2);
        const std::string mark = trimOrEmpty(fields[3].Value());
        g.moveRow(r);
        g.set(r, ORDER, text(0));
        g.set(r, BM, text(1));
        g.set(r, NEW_DATE, text(4));
        g.set(r, OLD_DATE, text(6));
        g.set(r, MARK, mark);
        g.set(r, REMARK, text(15));
        g.set(r, KIND, "0");
        if (mark == "-1") {
            g.moveRow(r + 1);
            g.set(r + 1, REMARK, text(16));
            break;
        }
        g.set(r, DAYS_OLD_NEW, text(9));
        g.set(r, DAYS_NEW_REF, text(11));
        g.set(r, CORR, text(14));
        g.moveRow(r + 1);
        g.set(r + 1, NEW_DIFF, text(5));
        g.set(r + 1, OLD_DIFF, text(7));
        g.set(r + 1, CHANGE, text(8));
        g.set(r + 1, DAILY, text(10));
        g.set(r + 1, CORR, text(12));
        g.set(r + 1, REF_DIFF, text(13));
        g.set(r + 1, REMARK, text(16));
        r += 2;
    }
    rs.Close();
    return reference;
}

std::vector<int> typedRows(const TextGrid& saved, const TextGrid& computed) {
    // The computation writes its values formatted, with no blank at either end: a saved text
    // that differs from it in any character, blanks included, was typed.
    std::vector<int> out;
    for (int r = 1; r < saved.Rows(); ++r)
        if (saved.at(r, CORR) != computed.at(r, CORR) || saved.at(r, REF_DIFF) != computed.at(r, REF_DIFF))
            out.push_back(r);
    return out;
}

void keepTyped(TextGrid& computed, const TextGrid& saved, const std::vector<int>& rows) {
    for (int r : rows) {
        computed.set(r, CORR, saved.at(r, CORR));
        computed.set(r, REF_DIFF, saved.at(r, REF_DIFF));
    }
}

}  // namespace corr::core::hend
