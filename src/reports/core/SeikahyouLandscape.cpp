// The landscape results tables of the four kinds: the layout walk over the work rows (route
// heads, map sheets, data lines, observer blocks, closing lines and route lists), then the
// sheet: the template page copied for every page the layout reached, and the cells written.

#include "reports/core/SeikahyouLandscape.h"

#include "schema/PrintedLengths.h"
#include "sheet/NumberFormat.h"
#include "vb/NumberText.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"
#include "vb/Sjis.h"
#include "vb/Strings.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <type_traits>
#include <variant>

namespace reports::core {

namespace {

enum Col { A = 1, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q };

const char* const kHeight = nullptr;  // LandscapeCell::format: the grade's height format

const LandscapeSheetKind kKinds[] = {
    {SeikahyouKind::Daen, "rptSeikahyouYoko.xls", "rptSeikahyouYoko", "##0.000", "####", "##0.000", "####", true,
     {{N, false, wCol108, LandscapeFill::Trimmed, kHeight},
      {N, true, wCol208, LandscapeFill::Trimmed, kHeight},
      {O, false, wCol109, LandscapeFill::Tenths, nullptr},
      {P, false, wCol110, LandscapeFill::Trimmed, kHeight}},
     {{N, false, wCol108, LandscapeFill::Trimmed, kHeight},
      {O, false, wCol109, LandscapeFill::Tenths, nullptr},
      {P, false, wCol110, LandscapeFill::Trimmed, kHeight}},
     true, false, false, true, 2, false, false},
    {SeikahyouKind::Hend, "rptSeikaHendhyouYoko.xls", "rptSeikaHendhyouYoko", "###0.000", "###", "###0.000", "###",
     false,
     {{N, true, wCol208, LandscapeFill::Trimmed, kHeight},
      {O, true, wCol209, LandscapeFill::TenthsIfSet, nullptr},
      {P, true, wCol210, LandscapeFill::Trimmed, kHeight}},
     {},
     false, true, false, true, 3, true, false},
    {SeikahyouKind::Seihyou, "rptSeikaSeihyou.xls", "rptSeikaSeihyou", "##0.000", "####", "##0.000", "###0", true,
     {{N, true, wCol209, LandscapeFill::Trimmed, "###0"},
      {O, false, wCol108, LandscapeFill::Trimmed, kHeight},
      {O, true, wCol210, LandscapeFill::Trimmed, kHeight},
      {P, false, wCol108, LandscapeFill::Trimmed, kHeight}},
     {{O, false, wCol108, LandscapeFill::Stored, kHeight}, {P, false, wCol108, LandscapeFill::Stored, kHeight}},
     false, false, true, true, 2, false, true},
    {SeikahyouKind::Tanrosen, "rptSeikaTanrosen.xls", "rptSeikaTanrosen", "##0.000", "####", "##0.000", "###0", false,
     {{N, false, wCol108, LandscapeFill::Trimmed, kHeight},
      {N, true, wCol208, LandscapeFill::Trimmed, kHeight},
      {O, false, wCol209, LandscapeFill::Trimmed, "###0"},
      {P, false, wCol210, LandscapeFill::Trimmed, kHeight}},
     {{N, false, wCol108, LandscapeFill::Trimmed, kHeight},
      {O, false, wCol209, LandscapeFill::Trimmed, "###0"},
      {P, false, wCol210, LandscapeFill::Trimmed, kHeight}},
     false, false, false, false, 2, false, false},
};

std::string textOf(const vb::Variant& v) { return v.isNull() || v.isEmpty() ? std::string() : vb::CStr(v); }
// Empty text for Null or blanks, else the text without its leading and trailing blanks.
std::string trimOrEmpty(const vb::Variant& v) { return vb::Trim(textOf(v)); }
std::string upper(const std::string& s) { return vb::UCase(s); }

// ---- Read ----

// A footer row of the landscape sheet: one per route, data kind, benchmark and observer group.
struct Footer {
    vb::Variant from, to, observer, instrument, rod, constant, coefficient;
};

// A value as a key of equal values: its kind and its bytes (a text its characters).
void appendKey(std::string& key, const vb::Variant& v) {
    key.push_back(static_cast<char>(v.storage().index()));
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::string>) {
                key += std::to_string(x.size());
                key.push_back(':');
                key += x;
            } else if constexpr (!std::is_same_v<T, std::monostate> && !std::is_same_v<T, vb::NullTag>) {
                char bytes[sizeof(T)];
                std::memcpy(bytes, &x, sizeof(T));
                key.append(bytes, sizeof(T));
            }
        },
        v.storage());
}

// The footer rows, read once: by route, data kind and benchmark (routes compared without the
// blanks around them and without regard to case, as the work rows and footers are written), and
// the number of distinct observers of each route. A route's footer rows mostly repeat one
// another (its ends, observer, instrument and rod), so each distinct footer is kept once, and
// the keys of all rows lie packed in one text.
class Footers {
public:
    Footers(dao::Database& db, SeikahyouKind kind) {
        dao::Recordset rs = db.OpenRecordset(
            std::string("SELECT 路線番号, DataKubun, 標石番号, 自, 至, 観測者名, 観測者名漢字, 使用機械名, 使用標尺名,"
                        " 膨張定数, 膨張係数 FROM ") +
                seikahyouFootTable(kind) + " ORDER BY rowid",
            dao::dbOpenSnapshot);
        std::map<std::string, std::uint32_t> distinct;
        std::string footerKey;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const std::string route = routeKey(textOf(rs["DataKubun"].Value()), textOf(rs["路線番号"].Value()));
            Footer f{rs["自"].Value(), rs["至"].Value(), rs["観測者名漢字"].Value(), rs["使用機械名"].Value(),
                     rs["使用標尺名"].Value(), rs["膨張定数"].Value(), rs["膨張係数"].Value()};
            footerKey.clear();
            for (const vb::Variant* v : {&f.from, &f.to, &f.observer, &f.instrument, &f.rod, &f.constant, &f.coefficient})
                appendKey(footerKey, *v);
            const auto [at, added] = distinct.try_emplace(footerKey, static_cast<std::uint32_t>(footers_.size()));
            if (added) footers_.push_back(std::move(f));
            const std::string key = route + '\x1f' + upper(textOf(rs["標石番号"].Value()));
            entries_.push_back({static_cast<std::uint32_t>(keys_.size()), static_cast<std::uint32_t>(key.size()), at->second});
            keys_ += key;
            const vb::Variant name = rs["観測者名"].Value();
            observers_[route].insert(name.isNull() ? std::string("\x01") : upper(textOf(name)));
        }
        rs.Close();
        // By key; a benchmark's rows keep the order they were stored in.
        std::stable_sort(entries_.begin(), entries_.end(),
                         [&](const Entry& a, const Entry& b) { return keyOf(a) < keyOf(b); });
    }
    static std::string routeKey(const std::string& kind, const std::string& route) {
        return kind + '\x1f' + upper(vb::Trim(route));
    }
    // The footer rows of a work row's route and benchmark, in the order they were stored.
    std::vector<const Footer*> of(const SeikahyouRow& w) const {
        const std::string key = routeKey(textOf(w[wDataKubun]), textOf(w[w路線番号])) + '\x1f' + upper(textOf(w[wCol100]));
        auto first = std::lower_bound(entries_.begin(), entries_.end(), key,
                                      [&](const Entry& e, const std::string& k) { return keyOf(e) < k; });
        std::vector<const Footer*> found;
        for (; first != entries_.end() && keyOf(*first) == key; ++first) found.push_back(&footers_[first->footer]);
        return found;
    }
    // Distinct observers of a route; 0 for a route without footer rows.
    int observers(const std::string& kind, const std::string& route) const {
        const auto it = observers_.find(routeKey(kind, route));
        return it == observers_.end() ? 0 : static_cast<int>(it->second.size());
    }
    long count() const { return static_cast<long>(entries_.size()); }

private:
    struct Entry {
        std::uint32_t offset, length;  // of the key in keys_
        std::uint32_t footer;          // index in footers_
    };
    std::string_view keyOf(const Entry& e) const { return std::string_view(keys_).substr(e.offset, e.length); }
    std::vector<Footer> footers_;
    std::string keys_;
    std::vector<Entry> entries_;
    std::map<std::string, std::set<std::string>> observers_;
};

// A route (or group of data kind "1") of the work rows as read: a change of data kind or
// trimmed route begins one.
struct RouteRead {
    size_t first = 0;   // its first row
    std::string kind;   // DataKubun and 路線番号 of its first row
    std::string route;
    int rows = 0;
    int setRows = 0;    // set-closing rows ("FBSET")
    int groups = 1;     // observer groups (Col107) as they follow one another
};

// The work rows of the project in the order they print, packed, and their routes.
struct LandscapeRows {
    SeikahyouRowStore rows;
    std::vector<RouteRead> routes;
};

std::string routeOf(const SeikahyouRow& w) { return vb::Trim(textOf(w[w路線番号])); }
std::string kindOf(const SeikahyouRow& w) { return textOf(w[wDataKubun]); }
bool isTotal(const SeikahyouRow& w) { return textOf(w[wCol201]) == "合計"; }
bool isSetRow(const SeikahyouRow& w) { return textOf(w[wCol201]) == "FBSET"; }
// Col107 keys compared as the print form compares them: Null equals only Null.
bool sameKey(const vb::Variant& a, const vb::Variant& b) { return a.isNull() == b.isNull() && textOf(a) == textOf(b); }

LandscapeRows readLandscapeRows(dao::Database& db, const SeikahyouRequest& rq) {
    LandscapeRows read;
    vb::Variant lastGroupKey;
    forEachSeikahyouSheetRow(
        db, rq, "WHERE d.事業番号 = ? ORDER BY d.DataKubun, d.路線番号, d.SaveOrder",
        dao::Params{vb::Variant(vb::Left(rq.projectText, 9))}, [&](const SeikahyouSheetRow& r) {
            const SeikahyouRow& w = r.row;
            if (read.routes.empty() || kindOf(w) != read.routes.back().kind ||
                routeOf(w) != vb::Trim(read.routes.back().route)) {
                read.routes.push_back({read.rows.size(), kindOf(w), textOf(w[w路線番号])});
            } else if (!isTotal(w) && !sameKey(w[wCol107], lastGroupKey)) {
                ++read.routes.back().groups;
            }
            RouteRead& route = read.routes.back();
            ++route.rows;
            if (isSetRow(w)) ++route.setRows;
            lastGroupKey = w[wCol107];
            read.rows.append(r);
        });
    return read;
}

// ---- Plan ----

// A route (or group of data kind "1") as the pages lay it out: its first row, the lines it
// takes and its observer blocks.
struct Group {
    size_t first = 0;
    int lines = 0;
    int observers = 0;
};

// A route takes a line more for the empty line after each set-closing row, and as many
// observer blocks as its groups follow one another when that is more than its observers.
std::vector<Group> planGroups(const std::vector<RouteRead>& routes, const LandscapeSheetKind& k, const Footers& footers) {
    std::vector<Group> groups;
    groups.reserve(routes.size());
    for (const RouteRead& r : routes) {
        int lines = r.rows;
        if (k.checkSurveySpacing && r.kind == "3") lines = checkSurveyLines(lines);
        lines += r.setRows * (kLinesOfSetRow - 1);
        groups.push_back({r.first, lines, std::max(footers.observers(r.kind, r.route), r.groups)});
    }
    return groups;
}

// One cell operation of the layout.
// The longest place name or map sheet that one line of its cell holds at the least legible
// size (6 pt): the map sheet's cell is the narrowest.
constexpr long kPlaceOneLine = 6;

struct CellOp {
    enum What : std::uint8_t { Value, Format, TopRule, DoubleRule, JoinLower, Identifier } what;
    int row;
    int col;
    vb::Variant value;
    const std::string* format = nullptr;

    CellOp(What w, int r, int c) : what(w), row(r), col(c) {}
    CellOp(int r, int c, vb::Variant v) : what(Value), row(r), col(c), value(std::move(v)) {}
    CellOp(int r, int c, const std::string* f) : what(Format), row(r), col(c), format(f) {}
};

// Observer blocks of a route on the page it opens.
int withinPage(int m) {
    while (m > kLandscapeMaxBlocks) m -= kLandscapeMaxBlocks;
    return m;
}

// The route list's entry of a route opening a page.
std::string routeLabel(const SeikahyouRow& w) { return "観測路線番号  " + textOf(w[w編集路線番号]); }

// The layout walk over the rows: where each route head, map sheet, data line, observer block,
// closing line and route list goes. Without a sheet it only counts the pages; with one it
// writes every cell into it as it goes, so that no list of cell operations is held beside the
// sheet (on a table of thousands of pages the list took as much memory as the sheet).
class LandscapeLayout {
public:
    LandscapeLayout(const LandscapeSheetKind& k, int tokyu, const Footers& footers)
        : k_(k), tokyu_(tokyu), footers_(footers), numFormat_(seikahyouNumFormat(tokyu)) {}

    // Walks the rows, read back one at a time, with the routes planned from them.
    void run(const SeikahyouRowStore& rows, const std::vector<Group>& groups, sheet::Worksheet* sheet = nullptr);
    // Pages the layout reached, the template page counted once at least.
    long pages() const { return (maxRow_ + kLandscapePageRows - 1) / kLandscapePageRows; }

private:
    const LandscapeSheetKind& k_;
    int tokyu_;
    const Footers& footers_;
    std::string numFormat_;
    std::map<const char*, std::string> formats_;
    sheet::Worksheet* sheet_ = nullptr;
    int maxRow_ = kLandscapePageRows;

    // Shared with the fillers, as the print form holds them.
    int routeLineRow_ = kLandscapeRouteLineRow;
    int observerRow_ = kLandscapeFirstHeadRow;
    bool newPage_ = false;
    std::string lastPrefecture_, lastCity_, lastTown_, lastRoute_;
    std::string lastObserver_, lastInstrument_, lastRod_, lastMapSheet_;

    // Where the walk stands.
    struct Walk {
        int pageHeadRow = kLandscapeFirstHeadRow;  // head row of the page's first route
        int upper = 0, lower = 0;                  // the rows of the next line
        int lineCount = 0;                         // lines of the page taken
        int routeLine = 1;                         // check-survey spacing: the route's line the next row takes
        int observerCount = 0;                     // observer blocks of the page taken
        bool tall = false;                         // the next route goes below the page's last block
        bool pageFlag = false;                     // a route ran over onto this page
        bool routeHeadFlag = true;                 // no route has run over a page yet
        size_t group = 0;                          // the route walked
        std::string prevKind, prevRoute;
        vb::Variant prevGroupKey;                  // Col107 of the last observer block
        std::string routeList;                     // the page's route list
    } at_;

    // The steps of the walk.
    void start(const SeikahyouRow& first, const Group& group);
    void nextLineOfRoute(const SeikahyouSheetRow& previous, const SeikahyouSheetRow& r);
    void turnPageWithinRoute(const SeikahyouSheetRow& previous, const SeikahyouSheetRow& r, bool blockTurn, bool blankDue);
    void lineHead(const SeikahyouRow& w, bool pageTop, bool newGroup);
    void firstLineOfRoute(const SeikahyouSheetRow& r, const Group& group);
    void routeOnNewPage(const SeikahyouSheetRow& r, const Group& group);
    void routeOnSamePage(const SeikahyouSheetRow& r, const Group& group);
    void closeSet();
    void turnPage();
    void skipLine() {
        at_.upper += 2;
        at_.lower += 2;
    }
    // The page's closing line.
    int pageFoot() const { return at_.pageHeadRow - kLandscapeFirstHeadRow + kLandscapePageRows; }

    void touch(int row) { maxRow_ = std::max(maxRow_, row); }
    void apply(const CellOp& op) const;
    void put(int row, int col, vb::Variant v) {
        touch(row);
        if (sheet_) apply(CellOp(row, col, std::move(v)));
    }
    void put(int row, int col, const std::string& s) { put(row, col, vb::Variant(s)); }
    void put(int row, int col, const char* s) { put(row, col, vb::Variant(std::string(s))); }
    void mark(CellOp::What what, int row, int col) {
        touch(row);
        if (sheet_) apply(CellOp(what, row, col));
    }
    // A place name or map sheet on a line's upper row: one too long for a line of its cell at
    // the least legible size takes the line's lower row too, where it wraps.
    void putPlace(int row, int col, const std::string& name) {
        put(row, col, name);
        if (vb::Len(name) <= kPlaceOneLine) return;
        mark(CellOp::JoinLower, row, col);
        if (col == B) joinedMapRow_ = row;
    }
    int joinedMapRow_ = -1;  // the upper row of the last map sheet that took both rows of its line
    void putStored(int row, int col, const vb::Variant& v) {
        if (!v.isNull()) put(row, col, v);
    }
    void format(int row, int col, const char* f) {
        const std::string* fmt = &numFormat_;
        if (f) {
            // Formats are literals of the kind table: one text kept per literal.
            auto it = formats_.find(f);
            if (it == formats_.end()) it = formats_.emplace(f, f).first;
            fmt = &it->second;
        }
        touch(row);
        if (sheet_) apply(CellOp(row, col, fmt));
    }
    // A number column: its text read by the one rule of a number, a text that is no number
    // (an older build's "1-2") written as that text, never a date.
    void putNumber(int row, int col, const vb::Variant& v) {
        put(row, col, v.isString() || v.isNull() || v.isEmpty() ? sheet::numberEntry(vb::Variant(trimOrEmpty(v)))
                                                                 : sheet::numberEntry(v));
    }
    void putTrimmed(int row, int col, const char* f, const vb::Variant& v) {
        format(row, col, f);
        putNumber(row, col, v);
    }
    void putHeight(int row, int col, const vb::Variant& v) {
        format(row, col, nullptr);
        putNumber(row, col, v);
    }
    void putCell(int row, const SeikahyouRow& w, const LandscapeCell& c);
    vb::Variant tenths(const vb::Variant& v) const;
    static vb::Variant timesTen(const vb::Variant& v);
    std::string ditto(const vb::Variant& place, std::string& last) const;

    // The four cell fillers.
    void routeHead(int headRow, const SeikahyouRow& w, bool forceWrite, bool routeHead, bool skipFrom);
    void mapSheet(int row, const SeikahyouRow& w, bool force);
    void dataLine(int& upper, int& lower, const SeikahyouSheetRow& r);
    void observerBlock(int row, const SeikahyouRow& w);
    void closingLine(int row, const SeikahyouSheetRow& previous, const SeikahyouSheetRow& current);
    void totalOnClosingLine(int row, const SeikahyouRow& total);
    void instrumentText(int row, const std::string& instrument, const std::string& rod, const Footer& f);
};

// A correction in tenths of a millimetre: the value times ten, Null for Null; a text that is
// no number is shown as it stands. (Rounded off at 1e-9 so that 0.3 shows as 3, not 3.0000000000000004.)
vb::Variant LandscapeLayout::timesTen(const vb::Variant& v) {
    if (v.isNull()) return vb::Null;
    double d = 0;
    if (!vb::readStoredNumberText(textOf(v), d)) return v;  // a text that is no number prints as stored
    return vb::Variant(std::round(d * 10 * 1e9) / 1e9);
}

// A correction as the grade shows it: tenths of a millimetre in grade 1, else whole millimetres.
vb::Variant LandscapeLayout::tenths(const vb::Variant& v) const {
    if (v.isNull()) return vb::Null;
    if (tokyu_ == 1) return timesTen(v);
    return vb::Variant(v.isString() ? vb::printedNumber(v.str(), "#0") : vb::Format(v, "#0"));
}

void LandscapeLayout::putCell(int row, const SeikahyouRow& w, const LandscapeCell& c) {
    const vb::Variant& v = w[c.src];
    switch (c.fill) {
    case LandscapeFill::Trimmed: putTrimmed(row, c.col, c.format, v); break;
    case LandscapeFill::Stored:
        format(row, c.col, c.format);
        if (!v.isNull()) putNumber(row, c.col, v);
        break;
    case LandscapeFill::TenthsIfSet:
        if (trimOrEmpty(v).empty()) break;
        [[fallthrough]];
    case LandscapeFill::Tenths:
        if (!v.isNull()) putNumber(row, c.col, tenths(v));
        break;
    }
}

// The ditto rule of the place columns: "〃" for a name equal to the one last written in full,
// never for an empty one.
std::string LandscapeLayout::ditto(const vb::Variant& place, std::string& last) const {
    const std::string name = trimOrEmpty(place);
    if (!last.empty() && last == name) return "〃";
    last = name;
    return name;
}

// A number of the instrument block in lines of at most kNumberColumns half-width columns (a
// full-width character takes two), the lines after the first indented under it: a long number
// has no blank to wrap at, so it would run past the block's right rule.
std::string inLines(const std::string& number) {
    constexpr int kNumberColumns = 16;
    const QString s = QString::fromStdString(number);
    QString out;
    int columns = 0;
    for (const QChar ch : s) {
        const int w = ch.unicode() < 0x80 || (ch.unicode() >= 0xFF61 && ch.unicode() <= 0xFF9F) ? 1 : 2;
        if (columns + w > kNumberColumns) {
            out += QStringLiteral("\n    ");
            columns = 0;
        }
        out += ch;
        columns += w;
    }
    return out.toStdString();
}

void LandscapeLayout::instrumentText(int row, const std::string& instrument, const std::string& rod, const Footer& f) {
    // Instrument name in characters 1 to 18, its number from 20; rod name in 1 to 10, the two
    // rod numbers from 12 separated by a blank.
    std::string text = "測器:\n " + vb::Trim(vb::Left(instrument, 18)) + "\n No." +
                       inLines(vb::Len(instrument) >= 20 ? vb::Trim(vb::Mid(instrument, 20)) : std::string()) +
                       "\n標尺:\n " +
                       vb::Trim(vb::Left(rod, 10)) + "\n";
    std::string no1, no2;
    if (vb::Len(rod) >= 12) {
        const std::string rest = vb::Mid(rod, 12);
        if (const long blank = vb::InStr(rest, " "); blank > 0) {
            no1 = vb::Trim(vb::Left(rest, blank - 1));
            no2 = vb::Trim(vb::Mid(rest, blank + 1));
        }
    }
    text += " No." + no1 + "\n No." + no2 + "\n20℃";
    if (!f.constant.isNull()) {
        const std::string c = textOf(f.constant);
        // A positive number gets its sign; a stored text that is no number is shown as it stands.
        double d = 0;
        text += (vb::readStoredNumberText(c, d) && d > 0 ? "+" : "") + c + "μm/m\n";
    }
    if (!f.coefficient.isNull()) text += "膨張係数:\n " + textOf(f.coefficient) + "×10 -6";
    put(row, F, text);
}

void LandscapeLayout::routeHead(int headRow, const SeikahyouRow& w, bool forceWrite, bool routeHead, bool skipFrom) {
    if (routeHead) {
        putStored(headRow, H, w[w編集路線番号]);
        const std::string project = textOf(w[w事業番号]);
        put(headRow, I, vb::Len(project) >= 3 ? vb::Mid(project, 3, 7) : std::string());
        mark(CellOp::DoubleRule, headRow, H);
    }
    if (k_.referenceDate) {
        // The reference date as the portrait sheet prints it, written as text: a form the
        // correction program keeps as typed ("H17.4.1") prints as stored.
        const vb::Variant date = referenceDateText(w[w基準観測日], true);
        if (!date.isNull()) {
            format(headRow, Q, "@");
            put(headRow, Q, date);
        }
    }
    bool taken = false;
    std::string instrumentTaken, rodTaken;
    for (const Footer* found : footers_.of(w)) {
        const Footer& f = *found;
        if (!skipFrom) put(routeLineRow_, B, "自  " + textOf(f.from));
        put(routeLineRow_, F, "至  " + textOf(f.to));
        auto name = [&](const vb::Variant& v) { return k_.trimmedNames ? trimOrEmpty(v) : textOf(v); };
        const std::string observer = name(f.observer), instrument = name(f.instrument), rod = name(f.rod);
        // The observer at the length the master takes and every frame prints (a longer stored
        // name shortened with the mark).
        if (observer != lastObserver_ || forceWrite)
            put(observerRow_, A, printedBytes(observer, schema::kObserverKanjiBytes));
        if (instrument != lastInstrument_ || rod != lastRod_ || forceWrite) {
            instrumentTaken = instrument;
            rodTaken = rod;
            taken = true;
        }
        if (taken && (!vb::Trim(vb::Left(instrumentTaken, 18)).empty() || !vb::Trim(vb::Left(rodTaken, 10)).empty()))
            instrumentText(observerRow_, instrumentTaken, rodTaken, f);
        lastObserver_ = observer;
        lastInstrument_ = instrument;
        lastRod_ = rod;
    }
}

void LandscapeLayout::observerBlock(int row, const SeikahyouRow& w) {
    const std::vector<const Footer*> found = footers_.of(w);
    if (found.empty()) return;
    const Footer& f = *found.front();
    if (!f.observer.isNull() && textOf(f.observer) != lastObserver_)
        put(row, A, printedBytes(f.observer, schema::kObserverKanjiBytes));
    const bool changed = (!f.instrument.isNull() && textOf(f.instrument) != lastInstrument_) ||
                         (!f.rod.isNull() && textOf(f.rod) != lastRod_);
    if (changed && (!vb::Trim(vb::Left(textOf(f.instrument), 18)).empty() ||
                    !vb::Trim(vb::Left(textOf(f.rod), 10)).empty()))
        instrumentText(row, textOf(f.instrument), textOf(f.rod), f);
    lastObserver_ = textOf(f.observer);
    lastInstrument_ = textOf(f.instrument);
    lastRod_ = textOf(f.rod);
}

void LandscapeLayout::mapSheet(int row, const SeikahyouRow& w, bool force) {
    const std::string name = textOf(w[w図]);
    if (name == lastMapSheet_) {
        putPlace(row, B, force ? name : std::string());
    } else {
        // The rule closing the sheet before: above its line's lower row, or below the line when
        // the name there took both rows.
        mark(CellOp::TopRule, joinedMapRow_ == row - 2 ? row : row - 1, B);
        putPlace(row, B, name);
    }
    lastMapSheet_ = name;
}

void LandscapeLayout::dataLine(int& upper, int& lower, const SeikahyouSheetRow& r) {
    const SeikahyouRow& w = r.row;
    const std::string mark = textOf(w[wCol201]);
    const std::string route = textOf(w[w路線番号]);
    if (mark != "合計") {
        if (route == lastRoute_ && !newPage_) {
            putPlace(upper, C, ditto(w[w都道府県], lastPrefecture_));
            putPlace(upper, D, ditto(w[w郡市], lastCity_));
            putPlace(upper, E, ditto(w[w町村], lastTown_));
        } else {
            lastPrefecture_ = trimOrEmpty(w[w都道府県]);
            lastCity_ = trimOrEmpty(w[w郡市]);
            lastTown_ = trimOrEmpty(w[w町村]);
            putPlace(upper, C, lastPrefecture_);
            putPlace(upper, D, lastCity_);
            putPlace(upper, E, lastTown_);
        }
    }
    newPage_ = false;
    lastRoute_ = route;

    putStored(upper, G, w[wCol101]);
    if (!w[wCol201].isNull()) {
        if (mark == "小計" || mark == "合計")
            put(lower, G, w[wCol201]);
        else
            put(lower, G, vb::Mid(mark, 3, 2) + "/" + vb::Right(mark, 2));  // yymmdd as mm/dd
    }
    // The display number whole (two never print alike): a long one takes the line's lower row
    // too, where it wraps.
    const vb::Variant& number = r.printedNumber;
    putStored(upper, H, number);
    this->mark(CellOp::Identifier, upper, H);
    if (numberTakesTwoRows(number)) this->mark(CellOp::JoinLower, upper, H);
    putTrimmed(upper, I, k_.distanceFormat, w[wCol102]);
    putTrimmed(lower, I, k_.distanceFormat, w[wCol202]);
    putTrimmed(upper, J, k_.setupsFormat, w[wCol103]);
    putTrimmed(lower, J, k_.setupsFormat, w[wCol203]);
    putHeight(lower, K, w[wCol204]);
    putHeight(lower, L, w[wCol205]);

    // Temperature above, correction below.
    const std::string temperature = trimOrEmpty(w[wCol206]);
    const std::string correction = trimOrEmpty(w[wCol207]);
    if (k_.temperatureRuleA && tokyu_ == 2) {
        put(upper, M, temperature.empty() || temperature == "0" ? std::string() : temperature + "℃");
        if (correction.empty() || correction == "0.0") put(lower, M, std::string());
        else putNumber(lower, M, vb::Variant(vb::printedNumber(correction, "#0")));
    } else if (k_.temperatureRuleA) {
        if (!temperature.empty()) put(upper, M, temperature + "℃");
        if (!w[wCol207].isNull()) putNumber(lower, M, timesTen(w[wCol207]));
    } else {
        put(upper, M, temperature.empty() ? temperature : temperature + "℃");
        if (!w[wCol207].isNull() && !textOf(w[wCol207]).empty())
            putNumber(lower, M, tenths(w[wCol207]));
        else
            putStored(lower, M, w[wCol207]);
    }
    for (const LandscapeCell& c : k_.kindCells) putCell(c.lower ? lower : upper, w, c);
    // The remarks at the length their one-line frame prints (a longer stored one shortened with
    // the mark).
    const int remark = schema::kResultsRemarkLength;
    if (k_.trimmedRemarks) {
        put(upper, Q, printedText(trimOrEmpty(w[wCol111]), remark));
        put(lower, Q, printedText(trimOrEmpty(w[wCol211]), remark));
    } else {
        putStored(upper, Q, printedText(w[wCol111], remark));
        putStored(lower, Q, printedText(w[wCol211], remark));
    }
    upper += 2;
    lower += 2;
}

void LandscapeLayout::closingLine(int row, const SeikahyouSheetRow& previous, const SeikahyouSheetRow& current) {
    // The subtotal of the page from the row before; the places and number of the row that
    // opens the next page.
    const SeikahyouRow& p = previous.row;
    if (!trimOrEmpty(p[wCol104]).empty() || !trimOrEmpty(p[wCol105]).empty()) put(row, G, "小計");
    putTrimmed(row, I, k_.closingDistanceFormat, p[wCol104]);
    putTrimmed(row, J, k_.closingSetupsFormat, p[wCol105]);
    const SeikahyouRow& w = current.row;
    put(row, C, ditto(w[w都道府県], lastPrefecture_));
    put(row, D, ditto(w[w郡市], lastCity_));
    put(row, E, ditto(w[w町村], lastTown_));
    // The closing line has one row: the number whole there too, smaller where it must be (two
    // numbers never print alike).
    putStored(row, H, current.printedNumber);
    mark(CellOp::Identifier, row, H);
    for (const LandscapeCell& c : k_.closingCells) putCell(row, w, c);
}

void LandscapeLayout::totalOnClosingLine(int row, const SeikahyouRow& total) {
    put(row, G, total[wCol201]);
    putTrimmed(row, I, k_.closingDistanceFormat, total[wCol202]);
    putTrimmed(row, J, k_.closingSetupsFormat, total[wCol203]);
}

void LandscapeLayout::run(const SeikahyouRowStore& rows, const std::vector<Group>& groups, sheet::Worksheet* sheet) {
    sheet_ = sheet;
    if (rows.empty()) return;
    // The row walked and the one before it, read back in turn.
    SeikahyouSheetRow read[2];
    rows.read(0, read[0]);
    start(read[0].row, groups.front());
    for (size_t i = 0; i < rows.size(); ++i) {
        SeikahyouSheetRow& r = read[i % 2];
        if (i > 0) rows.read(i, r);
        const SeikahyouSheetRow& previous = read[(i + 1) % 2];
        if (kindOf(r.row) == at_.prevKind && routeOf(r.row) == at_.prevRoute)
            nextLineOfRoute(previous, r);
        else
            firstLineOfRoute(r, groups[++at_.group]);
        if (isSetRow(r.row)) closeSet();
    }
    put(routeLineRow_, K, at_.routeList);
}

// The first route opens the first page.
void LandscapeLayout::start(const SeikahyouRow& first, const Group& group) {
    at_ = Walk{};
    at_.upper = at_.pageHeadRow + 1;
    at_.lower = at_.pageHeadRow + 2;
    at_.prevKind = kindOf(first);
    at_.prevRoute = routeOf(first);
    at_.prevGroupKey = first[wCol107];
    routeLineRow_ = kLandscapeRouteLineRow;
    observerRow_ = kLandscapeFirstHeadRow;
    routeHead(kLandscapeFirstHeadRow, first, false, true, false);
    at_.observerCount = withinPage(group.observers);
    at_.tall = group.lines + 3 < 6 * group.observers;
    lastPrefecture_.clear();
    lastCity_.clear();
    lastTown_.clear();
}

// A row after the first of its route: the next line, on this page or, when the page is full
// or a new observer group would need a fourth block, on the next.
void LandscapeLayout::nextLineOfRoute(const SeikahyouSheetRow& previous, const SeikahyouSheetRow& r) {
    const SeikahyouRow& w = r.row;
    ++at_.lineCount;
    // A check-survey route leaves every third of its lines blank; a blank that would take the
    // closing line goes to the top of the next page instead.
    bool blankDue = k_.checkSurveySpacing && kindOf(w) == "3" && at_.routeLine % 3 == 0;
    if (blankDue) ++at_.routeLine;
    ++at_.routeLine;
    if (blankDue && at_.lineCount < kLandscapeEndLine) {
        skipLine();
        ++at_.lineCount;
        blankDue = false;
    }
    // A route that filled its last page: its total takes that page's closing line, as the
    // page's subtotal would, rather than a page of its own without the route's heading.
    if (isTotal(w) && at_.lineCount >= kLandscapeEndLine) {
        totalOnClosingLine(pageFoot(), w);
        skipLine();
        return;
    }
    bool pageTop = at_.lineCount == 1;
    // A group whose observer block would fall below the page's last block opens the next
    // page, as a full page does; the closing line keeps to the page's foot.
    bool newGroup = !sameKey(w[wCol107], at_.prevGroupKey);
    const bool blockTurn = newGroup && !isTotal(w) && at_.lineCount < kLandscapeEndLine &&
                           observerRow_ + kLandscapeBlockRows >
                               at_.pageHeadRow + (kLandscapeMaxBlocks - 1) * kLandscapeBlockRows;
    if (at_.lineCount >= kLandscapeEndLine || blockTurn) {
        turnPageWithinRoute(previous, r, blockTurn, blankDue);
        if (blockTurn) newGroup = false;
        pageTop = true;
    }
    lineHead(w, pageTop, newGroup);
    dataLine(at_.upper, at_.lower, r);
}

// The page closes on the row before and the route runs on at the top of the next page.
void LandscapeLayout::turnPageWithinRoute(const SeikahyouSheetRow& previous, const SeikahyouSheetRow& r, bool blockTurn,
                                          bool blankDue) {
    closingLine(blockTurn ? pageFoot() : at_.upper, previous, r);
    if (blockTurn) at_.prevGroupKey = r.row[wCol107];
    turnPage();
    newPage_ = true;
    at_.observerCount = 1;
    at_.pageFlag = true;
    at_.lineCount = 1;
    at_.routeHeadFlag = false;
    if (blankDue) {
        skipLine();
        ++at_.lineCount;
    }
}

// The map sheet of a line and, at a page's top, the route's head there; a new observer
// group gets its block.
void LandscapeLayout::lineHead(const SeikahyouRow& w, bool pageTop, bool newGroup) {
    if (pageTop) {
        mapSheet(at_.upper, w, true);
        at_.routeList = routeLabel(w);
        observerRow_ = at_.pageHeadRow;
        if (k_.routeHeadAtPageTop)
            routeHead(observerRow_, w, at_.pageFlag, at_.routeHeadFlag, false);
        else
            routeHead(observerRow_, w, at_.pageFlag, false, at_.routeHeadFlag);
    } else {
        mapSheet(at_.upper, w, false);
    }
    if (newGroup) {
        observerRow_ += kLandscapeBlockRows;
        observerBlock(observerRow_, w);
        at_.prevGroupKey = w[wCol107];
    }
}

// The first row of a route: the route stays on the page when its lines and observer blocks
// fit below the routes there, else it opens the next page.
void LandscapeLayout::firstLineOfRoute(const SeikahyouSheetRow& r, const Group& group) {
    const SeikahyouRow& w = r.row;
    at_.upper -= 2;
    at_.lower -= 2;
    at_.prevGroupKey = w[wCol107];
    // The blocks and lines the page holds as written: an observer group changing inside a route
    // takes a block below the route's head that its count did not foresee, and a route placed
    // below them must start below that block, never past the page's foot.
    at_.observerCount = std::max(at_.observerCount, (observerRow_ - at_.pageHeadRow) / kLandscapeBlockRows + 1);
    if (at_.tall) at_.lineCount = 6 * at_.observerCount;
    // A tall route whose lines ran on below the row of the next block (its last page after a
    // turn holds more lines than its blocks there): the next route goes below those lines, not
    // onto them.
    if (at_.tall && at_.lower >= observerRow_ + kLandscapeBlockRows) at_.tall = false;
    at_.lineCount = std::max(at_.lineCount, (at_.lower - at_.pageHeadRow) / 2);
    at_.routeLine = 2;
    const int n = group.lines, m = group.observers;
    const bool stays = m < kLandscapeMaxBlocks && n < kLandscapeLines &&
                       (at_.tall ? n + at_.lineCount <= kLandscapeLines : n + at_.lineCount + 3 <= kLandscapeLines) &&
                       m + at_.observerCount <= kLandscapeMaxBlocks;
    if (stays)
        routeOnSamePage(r, group);
    else
        routeOnNewPage(r, group);
    at_.prevKind = kindOf(w);
    at_.prevRoute = routeOf(w);
}

void LandscapeLayout::routeOnNewPage(const SeikahyouSheetRow& r, const Group& group) {
    const SeikahyouRow& w = r.row;
    turnPage();
    at_.routeList = routeLabel(w);
    observerRow_ = at_.pageHeadRow;
    mapSheet(at_.upper, w, true);
    routeHead(at_.pageHeadRow, w, true, true, false);
    dataLine(at_.upper, at_.lower, r);
    at_.observerCount = withinPage(group.observers);
    at_.tall = group.lines + k_.newPageTallMargin < 6 * group.observers;
    at_.lineCount = 1;
}

// A route below the routes of the page: its head below their last block (tall) or three
// lines below their last line, its blocks above the page's foot.
void LandscapeLayout::routeOnSamePage(const SeikahyouSheetRow& r, const Group& group) {
    const SeikahyouRow& w = r.row;
    const int n = group.lines, m = group.observers;
    at_.routeList += ' ';
    at_.routeList += textOf(w[w編集路線番号]);
    int headRow;
    if (at_.tall) {
        observerRow_ += kLandscapeBlockRows;
        headRow = observerRow_;
        at_.upper = headRow + 1;
        at_.lower = headRow + 2;
    } else {
        headRow = at_.lower + 6;
        at_.upper = at_.lower + 7;
        at_.lower = at_.lower + 8;
        observerRow_ += kLandscapeBlockRows;
        if (observerRow_ < headRow) observerRow_ += kLandscapeBlockRows;
        observerRow_ = std::min(observerRow_, at_.pageHeadRow + (kLandscapeMaxBlocks - m) * kLandscapeBlockRows);
    }
    mapSheet(at_.upper, w, false);
    // A route's head always carries its observer block, also where the route above had the
    // same observer: the block beside the route would be left empty otherwise.
    routeHead(headRow, w, true, true, true);
    if (!k_.continuedForcesBlocks) at_.pageFlag = false;
    dataLine(at_.upper, at_.lower, r);
    at_.lineCount += at_.tall ? 1 : 4;
    at_.tall = n + at_.lineCount + 3 < 6 * (m + at_.observerCount);
    at_.observerCount += m;
}

// A set-closing row prints "小計" and leaves the line below it empty; the empty line counts as
// a line of the page, unless the row took the page's last line: the closing line follows it then.
void LandscapeLayout::closeSet() {
    put(at_.upper - 1, G, "小計");
    if (at_.lineCount < kLandscapeLines) {
        skipLine();
        ++at_.lineCount;
    }
}

// The page's route list is written, and the next page's first line is below its head row.
void LandscapeLayout::turnPage() {
    put(routeLineRow_, K, at_.routeList);
    routeLineRow_ += kLandscapePageRows;
    at_.pageHeadRow += kLandscapePageRows;
    at_.upper = at_.pageHeadRow + 1;
    at_.lower = at_.pageHeadRow + 2;
}

void LandscapeLayout::apply(const CellOp& op) const {
    sheet::Worksheet& ws = *sheet_;
    switch (op.what) {
    case CellOp::Value: ws.cells(op.row, op.col).setValue(op.value); break;
    case CellOp::Format: ws.cells(op.row, op.col).setNumberFormatLocal(*op.format); break;
    case CellOp::TopRule: ws.cells(op.row, op.col).Borders(sheet::xlEdgeTop).setLineStyle(sheet::xlContinuous); break;
    case CellOp::JoinLower: ws.range(sheet::cellAddress(op.row, op.col) + ":" + sheet::cellAddress(op.row + 1, op.col)).Merge(); break;
    case CellOp::Identifier: ws.cells(op.row, op.col).setIdentifier(true); break;
    case CellOp::DoubleRule:
        ws.range(sheet::cellAddress(op.row, H) + ":" + sheet::cellAddress(op.row, I))
            .Borders(sheet::xlEdgeBottom)
            .setLineStyle(sheet::xlDouble);
        break;
    }
}

}  // namespace

const LandscapeSheetKind& landscapeSheetKind(SeikahyouKind kind) {
    for (const LandscapeSheetKind& k : kKinds)
        if (k.kind == kind) return k;
    return kKinds[0];
}

OutputResult printLandscape(Spreadsheet& spreadsheet, dao::Database& db, const SeikahyouRequest& rq,
                            const SeikahyouOutputRequest& out) {
    const LandscapeSheetKind& k = landscapeSheetKind(rq.kind);
    LandscapeRows read;
    std::unique_ptr<Footers> footers;
    try {
        // Everything is read before the sheet is opened: an empty selection opens nothing.
        if (rq.kind == SeikahyouKind::Hend) {
            dao::Recordset heads = db.OpenRecordset(
                "SELECT COUNT(*) AS n FROM SeikahyouHendHead WHERE 事業番号 = ?", dao::dbOpenSnapshot,
                vb::Variant(vb::Mid(vb::Left(rq.projectText, 9), 3, 7)));
            const long n = vb::CLng(heads["n"].Value());
            heads.Close();
            if (n == 0) return {OutputResult::Empty, kNoDataMessage};
        }
        read = readLandscapeRows(db, rq);
        if (read.rows.empty()) return {OutputResult::Empty, kNoDataMessage};
        footers = std::make_unique<Footers>(db, rq.kind);
        if (footers->count() == 0) return {OutputResult::Empty, kNoDataMessage};
    } catch (const std::exception& e) {
        return {OutputResult::Failed, vb::errorDescription(e)};
    }

    // The routes' lines and blocks, and a first walk that counts the pages (and raises what
    // the rows may raise before the sheet is opened); a second one, on a new layout, writes
    // the cells.
    std::vector<Group> groups;
    long pages = 0;
    try {
        groups = planGroups(read.routes, k, *footers);
        LandscapeLayout plan(k, rq.tokyu, *footers);
        plan.run(read.rows, groups);
        pages = plan.pages();
    } catch (const std::exception& e) {
        return {OutputResult::Failed, vb::errorDescription(e)};
    }
    SheetOutputRequest sheetRq = a4PortraitRequest(out.programFolder, k.templateFile, k.sheetName, out.mode, out.printerText);
    sheetRq.orientation = sheet::xlLandscape;
    sheetRq.title = seikahyouJobTitle(rq);
    return runSheetOutput(spreadsheet, sheetRq, [&](sheet::Worksheet& ws) {
        repeatFirstPage(ws, kLandscapePageRows, pages);
        for (long p = 2; p <= pages; ++p) ws.hPageBreaks.insert(static_cast<int>(kLandscapePageRows * (p - 1) + 1));
        LandscapeLayout(k, rq.tokyu, *footers).run(read.rows, groups, &ws);
        // The rows and footers are written: the pages are drawn without them.
        read.rows.clear();
        footers.reset();
    });
}

}  // namespace reports::core
