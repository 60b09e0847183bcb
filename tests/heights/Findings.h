#pragma once
// The comparison of what the readers show against the model, gathered into classes of
// mismatch (reader, what was compared, where the benchmark stands in its route, the data
// kind and the grade), each kept with its smallest layout.

#include "Pending.h"
#include "Pipeline.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace heights {

struct Mismatch {
    std::string reader, check, where, expected, got, detail;
};

struct Finding {
    Mismatch example;
    std::string layout;  // the smallest layout that shows it
    int legs = 1 << 30;
    long count = 0;
    std::set<std::string> kinds, grades;
};

inline bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

inline Units unitsOf(const std::string& cell) {
    return static_cast<Units>(std::llround(std::stod(blank(cell) ? std::string("0") : cell) * 10000));
}

inline std::string kindGroup(const Layout& L) {
    if (L.kind == "1") return "two round trips (kind 1)";
    if (L.kind == "3") return "one way (kind 3)";
    return "round trip (kind " + L.kind + ")";
}

// Where a benchmark stands in its route, as the findings name it.
inline std::string whereIs(const Layout& L, const RouteModel& rm, const std::string& bench, bool firstLine,
                           bool lastLine) {
    if (firstLine) {
        if (rm.junction) return "junction (first benchmark of a route going on from another)";
        return typedAt(L, rm.route, bench) || rm.pairOf.count(bench) ? "route start"
                                                                     : "route start on an earlier route's benchmark";
    }
    if (auto at = rm.pairOf.find(bench); at != rm.pairOf.end()) {
        const Pair& p = rm.pairs[at->second];
        if (!p.isLong) return bench == p.f ? "short pair, forward benchmark" : "short pair, backward benchmark";
        if (bench == p.t) return lastLine ? "long pair's benchmark reached twice, ending the route"
                                          : "long pair's benchmark reached twice";
        return "long pair, forward or backward mark";
    }
    std::string after;
    for (const Route& r : L.routes)
        if (r.route == rm.route)
            for (const Leg& l : r.legs)
                if (l.to == bench && rm.pairOf.count(l.from)) {
                    const Pair& p = rm.pairs[rm.pairOf.at(l.from)];
                    after = p.isLong ? "after a long pair" : "after a short pair";
                }
    if (!after.empty()) return after + (lastLine ? ", ending the route" : "");
    if (lastLine) return "route end";
    if (typedAt(L, rm.route, bench)) return "typed height after a break";
    return "plain benchmark";
}

// The distance along its route of each benchmark of a route (metres), as a surveyor counts it
// for a closure: every section once; a benchmark observed twice once, by the mean of its two
// legs (whole metres, half up), both its names (nF, nB of a short pair) at that distance; a
// long pair's backward mark where its forward mark stands; after a break the chain goes on
// from the distance it reached. A pair whose forward leg ends the route and whose backward leg
// opens the next counts once, in the route its forward leg ends, by the mean of both legs; the
// next route starts at it (its root and backward mark at 0).
inline std::map<std::string, long> distancesAlong(const Layout& L, const std::string& route) {
    std::map<std::string, long> at;
    for (std::size_t ri = 0; ri < L.routes.size(); ++ri) {
        const Route& r = L.routes[ri];
        if (r.route != route) continue;
        long reached = 0, firstLeg = 0;
        std::string forwardMark;  // a long pair's nF
        for (const Leg& l : r.legs) {
            const long d = legDistance(L, l);
            // (A long pair's backward leg opening the route: the route starts at the pair.)
            if (l.role == Role::LongB && &l == &r.legs.front()) {
                at[l.from] = at[l.to] = reached = 0;
                continue;
            }
            if (l.role == Role::LongB) at[l.from] = at.at(forwardMark);
            const long from = at.emplace(l.from, reached).first->second;
            switch (l.role) {
            case Role::Plain:
            case Role::LongIn: at[l.to] = reached = from + d; break;
            case Role::ShortF: {
                firstLeg = d;
                // Its backward leg opens the next route.
                if (&l == &r.legs.back() && ri + 1 < L.routes.size() && !L.routes[ri + 1].legs.empty()) {
                    const Leg& b = L.routes[ri + 1].legs.front();
                    if (b.role == Role::ShortB && b.from == l.from)
                        at[l.to] = reached = from + (d + legDistance(L, b) + 1) / 2;
                }
                break;
            }
            case Role::ShortB: {
                if (&l == &r.legs.front()) {
                    at[l.to] = reached = from;  // its forward leg ended the route before
                    break;
                }
                reached = from + (firstLeg + d + 1) / 2;
                for (const Leg& f : r.legs)
                    if (f.role == Role::ShortF && f.from == l.from && &f < &l) at[f.to] = reached;
                at[l.to] = reached;
                break;
            }
            case Role::LongF: {
                firstLeg = d;
                forwardMark = l.from;
                // Its backward leg opens the next route: this one ends at the pair.
                if (&l == &r.legs.back() && ri + 1 < L.routes.size() && !L.routes[ri + 1].legs.empty()) {
                    const Leg& b = L.routes[ri + 1].legs.front();
                    if (b.role == Role::LongB && b.to == l.to) at[l.to] = reached = from + (d + legDistance(L, b) + 1) / 2;
                }
                break;
            }
            case Role::LongB: at[l.to] = reached = from + (firstLeg + d + 1) / 2; break;
            }
        }
    }
    return at;
}

// The data kind as the known findings name it: "1 interleaved" for two round trips with a
// group's route numbers apart in save order (another group between them).
// "1 sorting before the group saved before it": two round trips with a group whose route
// number sorts before that of the group saved before it, from whose end it starts.
// "1 interleaved, going on from an earlier benchmark": such a layout where a later route number
// of the group goes on from a benchmark of the group that is not where its number before ended.
// "long pair split": a long pair whose forward leg ends a route and whose backward leg opens the
// next.
// "split given, orthometric typed": a height given where a route ends on a pair's first leg
// (its second leg opening the next route) in a layout whose orthometric correction is typed.
inline std::string pendingKind(const Layout& L) {
    for (std::size_t i = 0; i + 1 < L.routes.size(); ++i) {
        const Route &r = L.routes[i], &next = L.routes[i + 1];
        if (!r.legs.empty() && !next.legs.empty() && r.legs.back().role == Role::LongF &&
            next.legs.front().role == Role::LongB && next.legs.front().to == r.legs.back().to)
            return "long pair split";
    }
    if (L.typedOrthometric() != 0)
        for (const Route& r : L.routes)
            if (!r.legs.empty() && (r.legs.back().role == Role::ShortF || r.legs.back().role == Role::LongF) &&
                typedAt(L, r.route, r.legs.back().to))
                return "split given, orthometric typed";
    if (L.kind != "1") return L.kind;
    // A route number going on in its group, after another group, from a benchmark that is not
    // where the number before it in the group ended.
    for (std::size_t j = 1; j < L.routes.size(); ++j)
        for (std::size_t i = j; i-- > 0;)
            if (groupOf(L, L.routes[i].route) == groupOf(L, L.routes[j].route)) {
                if (!L.routes[j].legs.empty() && L.routes[j].legs.front().from != L.routes[i].legs.back().to) {
                    bool apart = false;
                    for (std::size_t k = 0; k < i; ++k)
                        apart = apart || (groupOf(L, L.routes[k].route) == groupOf(L, L.routes[j].route) &&
                                          groupOf(L, L.routes[k + 1].route) != groupOf(L, L.routes[j].route));
                    if (apart) return "1 interleaved, going on from an earlier benchmark";
                }
                break;
            }
    for (std::size_t i = 0; i < L.routes.size(); ++i)
        for (std::size_t j = i + 2; j < L.routes.size(); ++j)
            if (groupOf(L, L.routes[i].route) == groupOf(L, L.routes[j].route) &&
                groupOf(L, L.routes[j - 1].route) != groupOf(L, L.routes[i].route))
                return "1 interleaved";
    for (std::size_t i = 0; i + 1 < L.routes.size(); ++i)
        if (L.routes[i + 1].route < L.routes[i].route) return "1 sorting before the group saved before it";
    return L.kind;
}

class Findings {
public:
    void add(const Layout& L, const Mismatch& m) {
        const std::string pending = pendingFinding(pendingKind(L), m.reader, m.check, m.where);
        if (!pending.empty()) {
            ++pending_[pending];
            return;
        }
        const std::string key = m.reader + " | " + m.check + " | " + m.where;
        if (std::getenv("RAVO_HEIGHTS_VERBOSE"))
            std::printf("seed %llu kind %s grade %d: %s: expected %s, got %s (%s)\n",
                        static_cast<unsigned long long>(L.seed), L.kind.c_str(), L.grade, key.c_str(),
                        m.expected.c_str(), m.got.c_str(), m.detail.c_str());
        Finding& f = byKey_[key];
        ++f.count;
        f.kinds.insert(kindGroup(L));
        f.grades.insert("grade " + std::to_string(L.grade));
        if (L.legCount() < f.legs) {
            f.legs = L.legCount();
            f.example = m;
            f.layout = L.describe();
        }
    }
    bool empty() const { return byKey_.empty(); }
    // The known findings met, with how many lines each.
    std::string pendingText() const {
        std::string out;
        for (const auto& [finding, lines] : pending_) out += "\n- " + finding + " (" + std::to_string(lines) + " lines)";
        return out;
    }
    const std::map<std::string, Finding>& all() const { return byKey_; }

    // The readers with a mismatch.
    std::map<std::string, long> readers() const {
        std::map<std::string, long> out;
        for (const auto& [key, f] : byKey_) out[f.example.reader] += f.count;
        return out;
    }

    std::string text(const std::string& only = "") const {
        std::ostringstream os;
        for (const auto& [key, f] : byKey_) {
            if (!only.empty() && f.example.reader != only) continue;
            std::string kinds, grades;
            for (const std::string& k : f.kinds) kinds += (kinds.empty() ? "" : ", ") + k;
            for (const std::string& g : f.grades) grades += (grades.empty() ? "" : ", ") + g;
            os << "- " << key << " (" << f.count << " lines; " << kinds << "; " << grades << ")\n"
               << "  expected " << f.example.expected << ", got " << (f.example.got.empty() ? "blank" : f.example.got)
               << (f.example.detail.empty() ? "" : " — " + f.example.detail) << "\n"
               << "  smallest layout: " << f.layout << "\n";
        }
        return os.str();
    }

private:
    std::map<std::string, Finding> byKey_;
    std::map<std::string, long> pending_;
};

// Holds one layout's gathered readings against its model.
class Comparison {
public:
    // M: the observed stage; C: the orthometrically corrected stage (M when nothing is typed).
    // G, GC: the same two stages restarting at given heights inside the routes.
    Comparison(const Layout& L, const Model& M, const Model& C, const Model& G, const Model& GC, Findings& f)
        : L_(L), M_(M), C_(C), G_(G), GC_(GC), f_(f) {}
    Comparison(const Layout& L, const Model& M, const Model& C, Findings& f) : Comparison(L, M, C, M, C, f) {}
    Comparison(const Layout& L, const Model& M, Findings& f) : Comparison(L, M, M, f) {}

    // The results file's distance of each route (P07, km) against the model's: every section
    // once, a pair once by the mean of its legs, in the route its first leg ends.
    void fileDistances(const std::vector<std::pair<std::string, std::string>>& all) {
        for (const auto& [route, km] : all) {
            const RouteModel* rm = Pipeline::routeOf(M_, route);
            if (!rm || rm->cumulative.empty()) continue;
            char want[32];
            std::snprintf(want, sizeof want, "%.3f", static_cast<double>(rm->cumulative.back()) / 1000);
            if (km != want) f_.add(L_, {"results file (RAVOFILE)", "a route's distance (P07)", "route", want, km, route});
        }
    }

    void problems(const Gathered& g) {
        for (const std::string& p : g.problems) {
            const std::string step = p.substr(0, p.find(':'));
            f_.add(L_, {step, "the step refused the layout", "", "it goes through", p, ""});
        }
    }

    // The levelling opened again from its results, computed and saved: every stored row as it was.
    void reopened(const Moved& m, const std::string& reader = "levelling opened again, computed and saved (KansokuSeikaData)") {
        if (m.what.empty()) return;
        bool first = false, last = false;
        for (const Route& r : L_.routes)
            if (r.route == m.route && !r.legs.empty()) {
                first = first || r.legs.front().from == m.bench;
                last = last || r.legs.back().to == m.bench;
            }
        const RouteModel* rm = Pipeline::routeOf(M_, m.route);
        const std::string where = rm ? whereIs(L_, *rm, m.bench, first, last) : std::string();
        f_.add(L_, {reader, m.what, where, m.before, m.after,
                    m.route + " " + m.bench});
    }

    // The levelling save: every interval's own corrected mean, route ends, junctions and
    // typed heights.
    void levelled(const std::vector<StoredRow>& rows) {
        const std::string reader = "levelling save (KansokuSeikaData)";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const StoredRow& s = rows[i];
            const RouteModel* rm = Pipeline::routeOf(M_, s.route);
            if (!rm) {
                f_.add(L_, {reader, "route", "", "a route of the layout", s.route, ""});
                continue;
            }
            // Two round trips: the route numbers of a group in a row are one route.
            const bool first = i == 0 || groupOf(L_, rows[i - 1].route) != groupOf(L_, s.route);
            const bool last = i + 1 == rows.size() || groupOf(L_, rows[i + 1].route) != groupOf(L_, s.route);
            const std::string where = whereIs(L_, *rm, s.bench, first, last);
            const std::string detail = s.route + " " + s.bench + " SaveOrder " + std::to_string(s.order);
            if (!blank(s.date) && !last) {
                const int k = Pipeline::legIndex(L_, s.route, s.bench, rows[i + 1].bench);
                if (k < 0) {
                    f_.add(L_, {reader, "dated row followed by a benchmark no leg reaches", where,
                                s.bench + "→(a leg's end)", s.bench + "→" + rows[i + 1].bench, detail});
                } else if (blank(s.mean) || unitsOf(s.mean) != rm->means[static_cast<std::size_t>(k)]) {
                    f_.add(L_, {reader, "interval 中数 (its own corrected mean)", where,
                                fixed4(rm->means[static_cast<std::size_t>(k)]), s.mean, detail});
                }
            }
            if (last) {
                if (s.end != "-1") f_.add(L_, {reader, "route end mark", where, "-1", s.end, detail});
                const bool off = blank(s.mean) || unitsOf(s.mean) != rm->end;
                if (off)
                    f_.add(L_, {reader, "route end 中数 (the last benchmark's height)", where, fixed4(rm->end), s.mean,
                                detail});
                endOff_ = off;
                // Stored as the intervals are, in the heights format (two round trips: four decimals).
                const std::string text = L_.kind == "1" ? fixed4(rm->end) : heightText(L_, rm->end);
                if (!off && s.mean != text)
                    f_.add(L_, {reader, "route end 中数 text (the heights format)", where, text, s.mean, detail});
            } else if (s.end == "-1") {
                f_.add(L_, {reader, "route end mark on a row inside the route", where, "not -1", s.end, detail});
            }
            if (first && rm->junction) {
                if (blank(s.height) || unitsOf(s.height) != rm->height.at(s.bench))
                    f_.add(L_, {reader, "junction 標高 (the previous route's end)",
                                where + (endOff_ ? ", the route before already ended off" : ""),
                                fixed4(rm->height.at(s.bench)), s.height, detail});
            } else if (const TypedHeight* t = typedAt(L_, s.route, s.bench);
                       t && (first || (s.bench == rm->last ? last : firstOf(rows, i)))) {
                if (blank(s.height) || unitsOf(s.height) != t->height)
                    f_.add(L_, {reader, "typed 標高", where, fixed4(t->height), s.height, detail});
            }
        }
    }

    // A reader's lines of a route against the model's heights.
    void reading(const Reading& rd) {
        const Model& model = rd.corrected ? (rd.givenRestarts ? GC_ : C_) : (rd.givenRestarts ? G_ : M_);
        const RouteModel* rm = Pipeline::routeOf(model, rd.route);
        if (!rm) return;
        std::string before;
        long startDistance = 0;
        bool haveStart = false, heightOff = false, distanceOff = false;
        for (std::size_t i = 0; i < rd.lines.size(); ++i) {
            const Line& l = rd.lines[i];
            const bool first = i == 0;
            const bool last = i + 1 == rd.lines.size() || (i + 2 == rd.lines.size() && rd.lines[i + 1].mean);
            std::string where = whereIs(L_, *rm, l.bench, first, last) + (l.mean ? " (its pair's mean line)" : "");
            if (first && rm->junction && offBefore_[rd.reader]) where += ", the route before already off";
            const std::string detail = rd.route + " line " + std::to_string(i + 1) + " " + l.bench;
            Units expected = 0;
            if (l.mean) {
                auto at = rm->pairOf.find(l.bench);
                if (at == rm->pairOf.end()) {
                    f_.add(L_, {rd.reader, "a pair's mean shown below a benchmark of no pair", where, "none", l.height,
                                detail});
                    continue;
                }
                expected = rm->pairs[at->second].mean;
            } else if (!rm->height.count(l.bench)) {
                f_.add(L_, {rd.reader, "benchmark line", where, "a benchmark of the route", l.bench, detail});
                before = l.bench;
                continue;
            } else if (last && l.bench == rm->last && rd.reader == "single-route closure load") {
                expected = rm->endShown;  // where the levelling reaches the end (a pair: its mean)
            } else if (last && ((l.bench == rm->last &&
                                 (closesOnTheEnd(rd.reader) || (first && typedAt(L_, rd.route, l.bench)))) ||
                                (l.bench == rm->last && endsOnPairsMean(rd) && secondLeg(*rm, l.bench)))) {
                // The route end: the benchmark's one height (a pair's mean, a given height); a
                // reading started there stands at it.
                expected = rm->end;
            } else {
                expected = lineHeight(*rm, l.bench, before);
            }
            // The first line off the model is the finding; the lines after it follow from it.
            if (!heightOff && (blank(l.height) || unitsOf(l.height) != expected)) {
                f_.add(L_, {rd.reader, "height", where, heightText(L_, expected), l.height, detail});
                heightOff = true;
            }
            // A blank cell shows no distance (the one-way report shows it at some lines only).
            if (!rd.cumulative.empty() && !l.mean && !blank(rd.cumulative[i])) {
                const long got = std::lround(std::stod(rd.cumulative[i]));
                if (!haveStart) {
                    startDistance = got;
                    haveStart = true;
                } else if (const int k = reachingLeg(rd, i); k >= 0) {
                    const long want = rm->cumulative[static_cast<std::size_t>(k)];
                    if (!distanceOff && got - startDistance != want) {
                        f_.add(L_, {rd.reader, "distance along the route (累計)", where, std::to_string(want),
                                    std::to_string(got - startDistance), detail});
                        distanceOff = true;
                    }
                }
            }
            if (!l.mean) before = l.bench;
        }
        offBefore_[rd.reader] = heightOff;
    }

    // The variation save: a blank previous survey stays blank; the previous survey equal to
    // this one gives no variation and keeps every previous height.
    void variationSaved(const std::vector<StoredRow>& rows) {
        const std::string reader = "variation save (KansokuSeikaData)";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const StoredRow& s = rows[i];
            const RouteModel* rm = Pipeline::routeOf(M_, s.route);
            if (!rm) continue;
            const bool first = i == 0 || rows[i - 1].route != s.route;
            const bool last = i + 1 == rows.size() || rows[i + 1].route != s.route;
            const std::string where = whereIs(L_, *rm, s.bench, first, last);
            const std::string detail = s.route + " " + s.bench + " SaveOrder " + std::to_string(s.order);
            if (L_.previous == Previous::None) {
                if (!blank(s.prevHeight))
                    f_.add(L_, {reader, "前回標高 with no previous survey", where, "blank", s.prevHeight, detail});
                if (!blank(s.variation))
                    f_.add(L_, {reader, "変動量 with no previous survey", where, "blank", s.variation, detail});
                continue;
            }
            // A route ending on a pair's second leg: the pair's previous mean, as its height is the mean.
            if (L_.newPoints.count(s.bench)) {
                // New since the previous survey: no previous height, no variation.
                if (!blank(s.prevHeight))
                    f_.add(L_, {reader, "前回標高 of a benchmark new since the previous survey", where, "blank",
                                s.prevHeight, detail});
                if (!blank(s.variation))
                    f_.add(L_, {reader, "変動量 of a benchmark new since the previous survey", where, "blank",
                                s.variation, detail});
                continue;
            }
            // (Two round trips: a route number whose group goes on does not end the route.)
            const Units prev = last && s.bench == rm->last && secondLeg(*rm, s.bench)
                                   ? rm->end
                                   : Pipeline::previousHeight(*rm, rows, i);
            if (blank(s.prevHeight) || unitsOf(s.prevHeight) != prev)
                f_.add(L_, {reader, "前回標高 kept as entered", where, heightText(L_, prev), s.prevHeight, detail});
            if (blank(s.variation) || std::stod(s.variation) != 0)
                f_.add(L_, {reader, "変動量 with the previous survey equal to this one", where, "0", s.variation,
                            detail});
        }
    }

    // The single-route closure: every benchmark of the route gets its share, and the route's
    // end reaches its known height.
    void closures(const std::vector<Closure>& all) {
        const std::string reader = "single-route closure compute";
        for (const Closure& c : all) {
            const RouteModel* rm = Pipeline::routeOf(M_, c.route);
            if (!rm) continue;
            if (!c.endLine) {
                f_.add(L_, {reader, "the route's end line (\"-1\")", "route end", rm->last, "none", c.route});
                continue;
            }
            for (std::size_t i = 0; i < c.corrections.size(); ++i) {
                const Line& l = c.corrections[i];
                if (l.mean || i == 0) continue;  // a "-2" line takes none; the start is known
                const std::string where = whereIs(L_, *rm, l.bench, false, i + 1 == c.corrections.size());
                if (blank(l.height)) {
                    f_.add(L_, {reader, "a benchmark's share of the closure", where, "a correction", "",
                                c.route + " line " + std::to_string(i + 1) + " " + l.bench});
                    break;
                }
            }
            closureValues(c, *rm);
            if (!c.results.empty()) {
                const Line& end = c.results.back();
                if (end.bench == rm->last && (blank(end.height) || unitsOf(end.height) != unitsOf(c.known)))
                    f_.add(L_, {reader, "the route end's corrected height (its known height)", "route end", c.known,
                                end.height, c.route + " " + end.bench});
            }
        }
    }

    // The closure's values against the reference: the misclosure is 12 units of the grade (the
    // end known 12 units above the route's end, the mean of a pair ending it); each benchmark
    // line takes 12 × c / D units, rounded half away from zero, c its benchmark's distance along
    // the route and D the route's, one share for a benchmark met on several lines (a pair's
    // twins, a long pair's legs); its corrected height is the height the line shows plus its
    // share (a leg's line: its own estimate; the benchmark's own line and the route end: the
    // benchmark's one height). A "-2" line takes none.
    void closureValues(const Closure& c, const RouteModel& rm) {
        const std::string reader = "single-route closure compute";
        const std::map<std::string, long> at = distancesAlong(L_, c.route);
        const long D = at.count(rm.last) ? at.at(rm.last) : 0;
        std::string before;
        for (std::size_t i = 0; i < c.corrections.size() && i < c.results.size(); ++i) {
            const Line& l = c.corrections[i];
            const bool last = i + 1 == c.corrections.size();
            const std::string where = whereIs(L_, rm, l.bench, i == 0, last);
            const std::string detail = c.route + " line " + std::to_string(i + 1) + " " + l.bench;
            const auto it = at.find(l.bench);
            if (l.mean || it == at.end() || !rm.height.count(l.bench)) {
                before = l.bench;
                continue;
            }
            // The route end, the known point, takes the whole closure, even over no distance.
            const Units share = last && l.bench == rm.last ? 12
                                : D == 0                  ? 0
                                                          : roundHalfAway(12 * static_cast<Units>(it->second), D);
            if (blank(l.height) || l.height != std::to_string(share)) {
                f_.add(L_, {reader, "a benchmark's one share of the closure (12 by its distance along the route)",
                            where, std::to_string(share), l.height,
                            detail + ", " + std::to_string(it->second) + " m of " + std::to_string(D)});
                return;
            }
            const Units shown = last ? rm.endShown : lineHeight(rm, l.bench, before);
            const Units want = shown + share * L_.unit();
            const std::string& got = c.results[i].height;
            if (blank(got) || unitsOf(got) != want) {
                f_.add(L_, {reader, "a corrected height (the line's height plus its share)", where,
                            heightText(L_, want), got, detail});
                return;
            }
            before = l.bench;
        }
    }

    // The ellipse correction of a section over the whole route: every benchmark line gets its
    // share, a benchmark met on several lines (not a pair's member) gets one share, and the
    // route's last benchmark the whole correction.
    void ellipses(const std::vector<EllipseShares>& all) {
        const std::string reader = "ellipse section shares";
        for (const EllipseShares& e : all) {
            const RouteModel* rm = Pipeline::routeOf(M_, e.route);
            if (!rm) continue;
            if (!e.computed) {
                f_.add(L_, {reader, "the section over the whole route", "route", "computed", "nothing", e.route});
                continue;
            }
            std::map<std::string, std::string> share;
            bool off = false;
            for (std::size_t i = 0; i < e.corrections.size() && !off; ++i) {
                const Line& l = e.corrections[i];
                const std::string where =
                    whereIs(L_, *rm, l.bench, i == 0, i + 1 == e.corrections.size());
                const std::string detail = e.route + " line " + std::to_string(i + 1) + " " + l.bench;
                if (blank(l.height)) {
                    f_.add(L_, {reader, "a benchmark's share", where, "a correction", "", detail});
                    off = true;
                } else if (!rm->pairOf.count(l.bench)) {
                    auto [at, fresh] = share.emplace(l.bench, l.height);
                    if (!fresh && at->second != l.height) {
                        f_.add(L_, {reader, "one share for a benchmark met again", where, at->second, l.height, detail});
                        off = true;
                    }
                }
            }
            if (!off) off = ellipseValues(e, *rm);
            if (!off && !e.corrections.empty()) {
                const Line& last = e.corrections.back();
                // Shown to 0.1 mm (grade 1) or whole millimetres.
                const double within = L_.grade == 1 ? 0.051 : 0.51;
                if (last.bench == rm->last && std::abs(std::stod(last.height) - e.E) > within) {
                    char want[32];
                    std::snprintf(want, sizeof want, "%.1f", e.E);
                    f_.add(L_, {reader, "the route end's share (the whole correction)",
                                whereIs(L_, *rm, last.bench, false, true), want, last.height, e.route});
                }
            }
        }
    }

    // The ellipse shares against the reference: each benchmark line takes E × c / D to 0.1 mm,
    // halves away from zero (shown to 0.1 mm at grade 1, whole millimetres otherwise, halves
    // away from zero), c its benchmark's distance along the route, one share for a benchmark
    // met on several lines. True when a line is off.
    bool ellipseValues(const EllipseShares& e, const RouteModel& rm) {
        const std::string reader = "ellipse section shares";
        const std::map<std::string, long> at = distancesAlong(L_, e.route);
        const long D = at.count(rm.last) ? at.at(rm.last) : 0;
        const Units E10 = std::llround(e.E * 10);
        for (std::size_t i = 0; i < e.corrections.size(); ++i) {
            const Line& l = e.corrections[i];
            const auto it = at.find(l.bench);
            if (it == at.end() || blank(l.height)) continue;
            // The route end takes the whole correction, even over no distance.
            const bool end = i + 1 == e.corrections.size() && l.bench == rm.last;
            const Units tenths = end      ? E10
                                 : D == 0 ? 0
                                          : roundHalfAway(E10 * static_cast<Units>(it->second), D);
            const double want = L_.grade == 1 ? static_cast<double>(tenths) / 10
                                              : static_cast<double>(roundHalfAway(tenths, 10));
            if (std::abs(std::stod(l.height) - want) > 1e-9) {
                char text[32];
                std::snprintf(text, sizeof text, L_.grade == 1 ? "%.1f" : "%.0f", want);
                f_.add(L_, {reader, "a benchmark's one share (E by its distance along the route)",
                            whereIs(L_, rm, l.bench, i == 0, i + 1 == e.corrections.size()), text, l.height,
                            e.route + " line " + std::to_string(i + 1) + " " + l.bench + ", " +
                                std::to_string(it->second) + " m of " + std::to_string(D)});
                return true;
            }
        }
        return false;
    }

    // A reader's route going on from the route before it starts on the height that route ends
    // on: one benchmark, one height on a page that prints both (given heights included).
    void junctions(const std::vector<Reading>& all, const std::string& reader) {
        const Reading* before = nullptr;
        for (const Reading& rd : all) {
            if (rd.reader != reader || rd.lines.empty()) continue;
            const RouteModel* rm = Pipeline::routeOf(M_, rd.route);
            // (The closure's end line shows where the levelling reaches a given end: one typed
            // on the route before's end, or on the first leg of a pair it ends on.)
            const RouteModel* bm = before ? Pipeline::routeOf(M_, before->route) : nullptr;
            const bool givenEnd = before && reader == "single-route closure load" &&
                                  (typedAt(L_, before->route, before->lines.empty() ? "" : before->lines.back().bench) ||
                                   (bm && bm->end != bm->endShown));
            if (before && rm && rm->junction && !before->lines.empty() && !givenEnd &&
                before->lines.back().bench == rd.lines.front().bench &&
                before->lines.back().height != rd.lines.front().height)
                f_.add(L_, {reader, "a route's start where the route before it ends",
                            whereIs(L_, *rm, rd.lines.front().bench, true, false), before->lines.back().height,
                            rd.lines.front().height, before->route + " → " + rd.route + " " + rd.lines.front().bench});
            before = &rd;
        }
    }

    // The variation book's 変動量: blank with no previous survey, 0 with the previous survey
    // equal to this one (a short pair's F and B lines aside).
    void bookVariations(const std::vector<Line>& lines) {
        const std::string reader = "variation book (RAVOTREND) 変動量";
        std::string route;
        bool firstOfRoute = true;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            firstOfRoute = l.route != route;
            route = l.route;
            const RouteModel* rm = Pipeline::routeOf(M_, l.route);
            if (!rm) continue;
            const std::string where = whereIs(L_, *rm, l.bench, firstOfRoute, false);
            const std::string detail = l.route + " " + l.bench;
            if (L_.previous == Previous::None) {
                if (!blank(l.height)) f_.add(L_, {reader, "with no previous survey", where, "blank", l.height, detail});
                continue;
            }
            if (L_.newPoints.count(l.bench)) {
                if (!blank(l.height))
                    f_.add(L_, {reader, "of a benchmark new since the previous survey", where, "blank", l.height, detail});
                continue;
            }
            if (rm->pairOf.count(l.bench) && !rm->pairs[rm->pairOf.at(l.bench)].isLong) continue;
            if (blank(l.height) || std::stod(l.height) != 0)
                f_.add(L_, {reader, "with the previous survey equal to this one", where, "0", l.height, detail});
        }
    }

private:
    const Layout& L_;
    const Model& M_;
    const Model& C_;
    const Model& G_;
    const Model& GC_;
    Findings& f_;
    std::map<std::string, bool> offBefore_;  // per reader: its reading of the route before was off
    bool endOff_ = false;                    // the levelling save's route before ended off

    // The correction sets that show a route's end line at the benchmark's one height, the
    // height the route closes on and the next route starts from (a pair's mean, not the
    // second leg's estimate), the tables printed from them and the results file of the
    // orthometric kind.
    static bool closesOnTheEnd(const std::string& reader) {
        return reader == "ellipse load" || reader == "single-route closure load" ||
               reader == "results table rows (ellipse)" || reader.rfind("orthometric ", 0) == 0 ||
               reader == "results file (RAVOFILE, orthometric)";
    }

    // Readers whose last line, where a pair's benchmark ends the route, shows the benchmark's
    // one height (the route's end): a short pair's backward benchmark, a long pair's X (reached
    // from either mark: a long pair whose backward leg opens the next route ends the route
    // before at its mean too); a route ending on a short pair's forward benchmark (its backward
    // leg opening the next route) shows that leg's estimate, the forward benchmark's own.
    bool endsOnPairsMean(const Reading& rd) const {
        // The variation book shows the closing line of its last route only.
        return rd.reader.rfind("preliminary report", 0) == 0 || rd.reader == "variation editor" ||
               ((rd.reader == "variation book (RAVOTREND)" || rd.reader.rfind("book from results", 0) == 0) &&
                !L_.routes.empty() && rd.route == L_.routes.back().route);
    }
    static bool secondLeg(const RouteModel& rm, const std::string& bench) {
        const auto at = rm.pairOf.find(bench);
        if (at == rm.pairOf.end()) return false;
        const Pair& p = rm.pairs[at->second];
        return p.isLong ? bench == p.t : bench == p.b;
    }

    static bool firstOf(const std::vector<StoredRow>& rows, std::size_t i) {
        for (std::size_t j = 0; j < i; ++j)
            if (rows[j].route == rows[i].route && rows[j].bench == rows[i].bench) return false;
        return true;
    }

    // The leg whose end is line i, for a benchmark met once in the reading and in no pair.
    int reachingLeg(const Reading& rd, std::size_t i) const {
        const std::string& b = rd.lines[i].bench;
        int seen = 0;
        for (const Line& l : rd.lines)
            if (l.bench == b && !l.mean) ++seen;
        if (seen != 1) return -1;
        const RouteModel* rm = Pipeline::routeOf(M_, rd.route);
        if (rm->pairOf.count(b)) return -1;
        int k = -1;
        for (const Route& r : L_.routes)
            if (r.route == rd.route)
                for (std::size_t j = 0; j < r.legs.size(); ++j)
                    if (r.legs[j].to == b) k = static_cast<int>(j);
        return k;
    }
};

}  // namespace heights

namespace heights {

// One layout carried through every core and held against its model.
inline Gathered carryAndCompare(Pipeline& p, const Layout& L, const Model& M, Findings& findings) {
    Gathered g;
    const Model C = modelOf(L, L.typedOrthometric());
    const Model G = modelOf(L, 0, true), GC = modelOf(L, L.typedOrthometric(), true);
    Comparison cmp(L, M, C, G, GC, findings);
    if (p.level(L, g)) {
        cmp.levelled(g.levelled);
        cmp.reopened(g.reopened);
        cmp.reopened(g.reopenedUnrecorded,
                     "levelling opened again with the record of where heights come from cleared (KansokuSeikaData)");
        p.variation(L, M, g);
        if (!g.variationSaved.empty()) cmp.variationSaved(g.variationSaved);
        p.variationBook(L, g);
        p.corrections(L, M, g);
        p.resultsBook(L, g);
        p.resultsFile(L, g);
        p.resultsTable(L, M, g);
        p.preliminary(L, g);
        for (const Reading& rd : g.readings) cmp.reading(rd);
        for (const char* reader : {"ellipse load", "results table rows (ellipse)", "single-route closure load"})
            cmp.junctions(g.readings, reader);
        cmp.closures(g.closures);
        cmp.ellipses(g.ellipses);
        cmp.bookVariations(g.bookVariations);
        cmp.fileDistances(g.fileDistances);
    }
    cmp.problems(g);
    return g;
}

}  // namespace heights
