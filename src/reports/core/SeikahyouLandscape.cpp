// The landscape results tables of the four kinds: the layout walk over the work rows (route
// heads, map sheets, data lines, observer blocks, closing lines and route lists), then the
// sheet: the template page copied for every page the layout reached, and the cells written.

#include "reports/core/SeikahyouLandscape.h"

#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"
#include "vb/Strings.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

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

// A footer row of the landscape sheet: one per route, data kind, benchmark and observer group.
struct Footer {
    vb::Variant from, to, observer, instrument, rod, constant, coefficient;
};

// The footer rows, read once: by route, data kind and benchmark (routes compared without the
// blanks around them and without regard to case, as the work rows and footers are written), and
// the number of distinct observers of each route.
class Footers {
public:
    Footers(dao::Database& db, SeikahyouKind kind) {
        dao::Recordset rs = db.OpenRecordset(
            std::string("SELECT 路線番号, DataKubun, 標石番号, 自, 至, 観測者名, 観測者名漢字, 使用機械名, 使用標尺名,"
                        " 膨張定数, 膨張係数 FROM ") +
                seikahyouFootTable(kind) + " ORDER BY rowid",
            dao::dbOpenSnapshot);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const std::string route = routeKey(textOf(rs["DataKubun"].Value()), textOf(rs["路線番号"].Value()));
            byBenchmark_[route + '\x1f' + upper(textOf(rs["標石番号"].Value()))].push_back(
                {rs["自"].Value(), rs["至"].Value(), rs["観測者名漢字"].Value(), rs["使用機械名"].Value(),
                 rs["使用標尺名"].Value(), rs["膨張定数"].Value(), rs["膨張係数"].Value()});
            const vb::Variant name = rs["観測者名"].Value();
            observers_[route].insert(name.isNull() ? std::string("\x01") : upper(textOf(name)));
            ++count_;
        }
        rs.Close();
    }
    static std::string routeKey(const std::string& kind, const std::string& route) {
        return kind + '\x1f' + upper(vb::Trim(route));
    }
    const std::vector<Footer>& of(const SeikahyouRow& w) const {
        static const std::vector<Footer> none;
        const auto it = byBenchmark_.find(routeKey(textOf(w[wDataKubun]), textOf(w[w路線番号])) + '\x1f' +
                                          upper(textOf(w[wCol100])));
        return it == byBenchmark_.end() ? none : it->second;
    }
    // Distinct observers of a route; 0 for a route without footer rows.
    int observers(const SeikahyouRow& w) const {
        const auto it = observers_.find(routeKey(textOf(w[wDataKubun]), textOf(w[w路線番号])));
        return it == observers_.end() ? 0 : static_cast<int>(it->second.size());
    }
    long count() const { return count_; }

private:
    std::map<std::string, std::vector<Footer>> byBenchmark_;
    std::map<std::string, std::set<std::string>> observers_;
    long count_ = 0;
};

// One cell operation of the layout.
struct CellOp {
    enum What : std::uint8_t { Value, Format, TopRule, DoubleRule } what;
    int row;
    int col;
    vb::Variant value;
    const std::string* format = nullptr;

    CellOp(What w, int r, int c) : what(w), row(r), col(c) {}
    CellOp(int r, int c, vb::Variant v) : what(Value), row(r), col(c), value(std::move(v)) {}
    CellOp(int r, int c, const std::string* f) : what(Format), row(r), col(c), format(f) {}
};

// A route (or group of data kind "1") of the work rows: its first row, its line count and its
// observer count.
struct Group {
    size_t first = 0;
    int lines = 0;
    int observers = 0;
};

class LandscapeLayout {
public:
    LandscapeLayout(const LandscapeSheetKind& k, int tokyu, const Footers& footers)
        : k_(k), tokyu_(tokyu), footers_(footers), numFormat_(seikahyouNumFormat(tokyu)) {}

    // Walks the rows. Without a sheet it only counts the pages; with one it writes every cell
    // operation into it as it goes, so that no list of them is held beside the sheet (on a
    // table of thousands of pages the list took as much memory as the sheet).
    void run(const std::vector<SeikahyouSheetRow>& rows, sheet::Worksheet* sheet = nullptr);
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
    void putTrimmed(int row, int col, const char* f, const vb::Variant& v) {
        format(row, col, f);
        put(row, col, trimOrEmpty(v));
    }
    void putHeight(int row, int col, const vb::Variant& v) {
        format(row, col, nullptr);
        put(row, col, trimOrEmpty(v));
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
    if (!vb::parseNumber(vb::Trim(textOf(v)), d)) return v;
    return vb::Variant(std::round(d * 10 * 1e9) / 1e9);
}

// A correction as the grade shows it: tenths of a millimetre in grade 1, else whole millimetres.
vb::Variant LandscapeLayout::tenths(const vb::Variant& v) const {
    if (v.isNull()) return vb::Null;
    return tokyu_ == 1 ? timesTen(v) : vb::Variant(vb::Format(v, "#0"));
}

void LandscapeLayout::putCell(int row, const SeikahyouRow& w, const LandscapeCell& c) {
    const vb::Variant& v = w[c.src];
    switch (c.fill) {
    case LandscapeFill::Trimmed: putTrimmed(row, c.col, c.format, v); break;
    case LandscapeFill::Stored:
        format(row, c.col, c.format);
        putStored(row, c.col, v);
        break;
    case LandscapeFill::TenthsIfSet:
        if (trimOrEmpty(v).empty()) break;
        [[fallthrough]];
    case LandscapeFill::Tenths: putStored(row, c.col, tenths(v)); break;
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

void LandscapeLayout::instrumentText(int row, const std::string& instrument, const std::string& rod, const Footer& f) {
    // Instrument name in characters 1 to 18, its number from 20; rod name in 1 to 10, the two
    // rod numbers from 12 separated by a blank.
    std::string text = "測器:\n " + vb::Trim(vb::Left(instrument, 18)) + "\n No." +
                       (vb::Len(instrument) >= 20 ? vb::Trim(vb::Mid(instrument, 20)) : std::string()) + "\n標尺:\n " +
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
        text += (vb::Val(std::string_view(c)) > 0 ? "+" : "") + c + "μm/m\n";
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
    if (k_.referenceDate) putStored(headRow, Q, w[w基準観測日]);
    bool taken = false;
    std::string instrumentTaken, rodTaken;
    for (const Footer& f : footers_.of(w)) {
        if (!skipFrom) put(routeLineRow_, B, "自  " + textOf(f.from));
        put(routeLineRow_, F, "至  " + textOf(f.to));
        auto name = [&](const vb::Variant& v) { return k_.trimmedNames ? trimOrEmpty(v) : textOf(v); };
        const std::string observer = name(f.observer), instrument = name(f.instrument), rod = name(f.rod);
        if (observer != lastObserver_ || forceWrite) put(observerRow_, A, observer);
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
    const std::vector<Footer>& found = footers_.of(w);
    if (found.empty()) return;
    const Footer& f = found.front();
    if (!f.observer.isNull() && textOf(f.observer) != lastObserver_) put(row, A, f.observer);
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
        put(row, B, force ? name : std::string());
    } else {
        put(row, B, name);
        mark(CellOp::TopRule, row - 1, B);
    }
    lastMapSheet_ = name;
}

void LandscapeLayout::dataLine(int& upper, int& lower, const SeikahyouSheetRow& r) {
    const SeikahyouRow& w = r.row;
    const std::string mark = textOf(w[wCol201]);
    const std::string route = textOf(w[w路線番号]);
    if (mark != "合計") {
        if (route == lastRoute_ && !newPage_) {
            put(upper, C, ditto(w[w都道府県], lastPrefecture_));
            put(upper, D, ditto(w[w郡市], lastCity_));
            put(upper, E, ditto(w[w町村], lastTown_));
        } else {
            lastPrefecture_ = trimOrEmpty(w[w都道府県]);
            lastCity_ = trimOrEmpty(w[w郡市]);
            lastTown_ = trimOrEmpty(w[w町村]);
            put(upper, C, lastPrefecture_);
            put(upper, D, lastCity_);
            put(upper, E, lastTown_);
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
    putStored(upper, H, r.printedNumber);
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
        put(lower, M, correction.empty() || correction == "0.0" ? std::string() : vb::Format(w[wCol207], "#0"));
    } else if (k_.temperatureRuleA) {
        if (!temperature.empty()) put(upper, M, temperature + "℃");
        putStored(lower, M, timesTen(w[wCol207]));
    } else {
        put(upper, M, temperature.empty() ? temperature : temperature + "℃");
        if (!w[wCol207].isNull() && !textOf(w[wCol207]).empty())
            put(lower, M, tenths(w[wCol207]));
        else
            putStored(lower, M, w[wCol207]);
    }
    for (const LandscapeCell& c : k_.kindCells) putCell(c.lower ? lower : upper, w, c);
    if (k_.trimmedRemarks) {
        put(upper, Q, trimOrEmpty(w[wCol111]));
        put(lower, Q, trimOrEmpty(w[wCol211]));
    } else {
        putStored(upper, Q, w[wCol111]);
        putStored(lower, Q, w[wCol211]);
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
    putStored(row, H, current.printedNumber);
    for (const LandscapeCell& c : k_.closingCells) putCell(row, w, c);
}

void LandscapeLayout::totalOnClosingLine(int row, const SeikahyouRow& total) {
    put(row, G, total[wCol201]);
    putTrimmed(row, I, k_.closingDistanceFormat, total[wCol202]);
    putTrimmed(row, J, k_.closingSetupsFormat, total[wCol203]);
}

void LandscapeLayout::run(const std::vector<SeikahyouSheetRow>& rows, sheet::Worksheet* sheet) {
    sheet_ = sheet;
    if (rows.empty()) return;
    auto routeOf = [](const SeikahyouRow& w) { return vb::Trim(textOf(w[w路線番号])); };
    auto kindOf = [](const SeikahyouRow& w) { return textOf(w[wDataKubun]); };

    // The groups of the walk (a change of data kind or trimmed route begins one), with their
    // own line and observer counts: the counts belong to the routes, not to their places in
    // two separate lists.
    // A route takes a line more for the empty line after each set-closing row, and as many
    // observer blocks as its groups follow one another when that is more than its observers.
    auto sameKey = [](const vb::Variant& a, const vb::Variant& b) {
        return a.isNull() == b.isNull() && textOf(a) == textOf(b);
    };
    auto isTotal = [](const SeikahyouRow& w) { return textOf(w[wCol201]) == "合計"; };
    std::vector<Group> groups;
    std::vector<int> setLines, blocks;
    for (size_t i = 0; i < rows.size(); ++i) {
        const SeikahyouRow& w = rows[i].row;
        if (i == 0 || kindOf(w) != kindOf(rows[i - 1].row) || routeOf(w) != routeOf(rows[i - 1].row)) {
            groups.push_back({i, 0, footers_.observers(w)});
            setLines.push_back(0);
            blocks.push_back(1);
        } else if (!isTotal(w) && !sameKey(w[wCol107], rows[i - 1].row[wCol107])) {
            ++blocks.back();
        }
        ++groups.back().lines;
        if (textOf(w[wCol201]) == "FBSET") setLines.back() += kLinesOfSetRow - 1;
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        if (k_.checkSurveySpacing && kindOf(rows[groups[g].first].row) == "3")
            groups[g].lines = checkSurveyLines(groups[g].lines);
        groups[g].lines += setLines[g];
        groups[g].observers = std::max(groups[g].observers, blocks[g]);
    }
    auto withinPage = [](int m) {
        while (m > kLandscapeMaxBlocks) m -= kLandscapeMaxBlocks;
        return m;
    };
    auto label = [](const SeikahyouRow& w) { return "観測路線番号  " + textOf(w[w編集路線番号]); };

    int pageHeadRow = kLandscapeFirstHeadRow;
    int upper = pageHeadRow + 1, lower = pageHeadRow + 2;
    int lineCount = 0;
    bool pageFlag = false, routeHeadFlag = true;
    size_t group = 0;
    std::string prevKind = kindOf(rows[0].row), prevRoute = routeOf(rows[0].row);
    vb::Variant prevGroupKey = rows[0].row[wCol107];
    std::string routeList;
    int routeLine = 1;  // check-survey spacing: the line of the route the next row takes
    routeLineRow_ = kLandscapeRouteLineRow;
    observerRow_ = kLandscapeFirstHeadRow;
    routeHead(kLandscapeFirstHeadRow, rows[0].row, false, true, false);
    int observerCount = withinPage(groups[0].observers);
    bool tall = groups[0].lines + 3 < 6 * groups[0].observers;
    lastPrefecture_.clear();
    lastCity_.clear();
    lastTown_.clear();

    auto turnPage = [&] {
        put(routeLineRow_, K, routeList);
        routeLineRow_ += kLandscapePageRows;
        pageHeadRow += kLandscapePageRows;
        upper = pageHeadRow + 1;
        lower = pageHeadRow + 2;
    };

    for (size_t i = 0; i < rows.size(); ++i) {
        const SeikahyouSheetRow& r = rows[i];
        const SeikahyouRow& w = r.row;
        if (kindOf(w) == prevKind && routeOf(w) == prevRoute) {
            ++lineCount;
            // A check-survey route leaves every third of its lines blank; a blank that would
            // take the closing line goes to the top of the next page instead.
            bool blankDue = k_.checkSurveySpacing && kindOf(w) == "3" && routeLine % 3 == 0;
            if (blankDue) ++routeLine;
            ++routeLine;
            if (blankDue && lineCount < kLandscapeEndLine) {
                upper += 2;
                lower += 2;
                ++lineCount;
                blankDue = false;
            }
            // A route that filled its last page: its total takes that page's closing line, as
            // the page's subtotal would, rather than a page of its own without the route's heading.
            if (isTotal(w) && lineCount >= kLandscapeEndLine) {
                totalOnClosingLine(pageHeadRow - kLandscapeFirstHeadRow + kLandscapePageRows, w);
                upper += 2;
                lower += 2;
                continue;
            }
            bool pageTop = lineCount == 1;
            // A group whose observer block would fall below the page's last block opens the
            // next page, as a full page does; the closing line keeps to the page's foot.
            bool newGroup = !sameKey(w[wCol107], prevGroupKey);
            const bool blockTurn = newGroup && !isTotal(w) && lineCount < kLandscapeEndLine &&
                                   observerRow_ + kLandscapeBlockRows >
                                       pageHeadRow + (kLandscapeMaxBlocks - 1) * kLandscapeBlockRows;
            if (lineCount >= kLandscapeEndLine || blockTurn) {
                closingLine(blockTurn ? pageHeadRow - kLandscapeFirstHeadRow + kLandscapePageRows : upper, rows[i - 1], r);
                if (blockTurn) {
                    newGroup = false;
                    prevGroupKey = w[wCol107];
                }
                turnPage();
                newPage_ = true;
                observerCount = 1;
                pageFlag = true;
                lineCount = 1;
                routeHeadFlag = false;
                pageTop = true;
                if (blankDue) {
                    upper += 2;
                    lower += 2;
                    ++lineCount;
                }
            }
            if (pageTop) {
                mapSheet(upper, w, true);
                routeList = label(w);
                observerRow_ = pageHeadRow;
                if (k_.routeHeadAtPageTop)
                    routeHead(observerRow_, w, pageFlag, routeHeadFlag, false);
                else
                    routeHead(observerRow_, w, pageFlag, false, routeHeadFlag);
            } else {
                mapSheet(upper, w, false);
            }
            if (newGroup) {
                observerRow_ += kLandscapeBlockRows;
                observerBlock(observerRow_, w);
                prevGroupKey = w[wCol107];
            }
            dataLine(upper, lower, r);
        } else {
            upper -= 2;
            lower -= 2;
            ++group;
            prevGroupKey = w[wCol107];
            if (tall) lineCount = 6 * observerCount;
            routeLine = 2;
            const int n = groups[group].lines, m = groups[group].observers;
            const bool stays = m < kLandscapeMaxBlocks && n < kLandscapeLines &&
                               (tall ? n + lineCount <= kLandscapeLines : n + lineCount + 3 <= kLandscapeLines) &&
                               m + observerCount <= kLandscapeMaxBlocks;
            if (!stays) {
                turnPage();
                routeList = label(w);
                observerRow_ = pageHeadRow;
                mapSheet(upper, w, true);
                routeHead(pageHeadRow, w, true, true, false);
                dataLine(upper, lower, r);
                observerCount = withinPage(m);
                tall = n + k_.newPageTallMargin < 6 * m;
                lineCount = 1;
            } else {
                routeList += " " + textOf(w[w編集路線番号]);
                int headRow;
                if (tall) {
                    observerRow_ += kLandscapeBlockRows;
                    headRow = observerRow_;
                    upper = headRow + 1;
                    lower = headRow + 2;
                } else {
                    headRow = lower + 6;
                    upper = lower + 7;
                    lower = lower + 8;
                    observerRow_ += kLandscapeBlockRows;
                    if (observerRow_ < headRow) observerRow_ += kLandscapeBlockRows;
                    // The route's blocks stay above the page's foot.
                    observerRow_ = std::min(observerRow_, pageHeadRow + (kLandscapeMaxBlocks - m) * kLandscapeBlockRows);
                }
                mapSheet(upper, w, false);
                routeHead(headRow, w, pageFlag, true, true);
                if (!k_.continuedForcesBlocks) pageFlag = false;
                dataLine(upper, lower, r);
                lineCount += tall ? 1 : 4;
                tall = n + lineCount + 3 < 6 * (m + observerCount);
                observerCount += m;
            }
            prevKind = kindOf(w);
            prevRoute = routeOf(w);
        }
        if (textOf(w[wCol201]) == "FBSET") {
            put(upper - 1, G, "小計");
            // The empty line below counts as a line of the page, unless the row took the
            // page's last line: the closing line follows it then.
            if (lineCount < kLandscapeLines) {
                upper += 2;
                lower += 2;
                ++lineCount;
            }
        }
    }
    put(routeLineRow_, K, routeList);
}

void LandscapeLayout::apply(const CellOp& op) const {
    sheet::Worksheet& ws = *sheet_;
    switch (op.what) {
    case CellOp::Value: ws.cells(op.row, op.col).setValue(op.value); break;
    case CellOp::Format: ws.cells(op.row, op.col).setNumberFormatLocal(*op.format); break;
    case CellOp::TopRule: ws.cells(op.row, op.col).Borders(sheet::xlEdgeTop).setLineStyle(sheet::xlContinuous); break;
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
    std::vector<SeikahyouSheetRow> rows;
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
        rows = readSeikahyouSheetRows(db, rq, "WHERE d.事業番号 = ? ORDER BY d.DataKubun, d.路線番号, d.SaveOrder",
                                      dao::Params{vb::Variant(vb::Left(rq.projectText, 9))});
        if (rows.empty()) return {OutputResult::Empty, kNoDataMessage};
        footers = std::make_unique<Footers>(db, rq.kind);
        if (footers->count() == 0) return {OutputResult::Empty, kNoDataMessage};
    } catch (const std::exception& e) {
        return {OutputResult::Failed, vb::errorDescription(e)};
    }

    // A first walk counts the pages (and raises what the rows may raise before the sheet is
    // opened); a second one, on a new layout, writes the cells.
    LandscapeLayout layout(k, rq.tokyu, *footers);
    try {
        layout.run(rows);
    } catch (const std::exception& e) {
        return {OutputResult::Failed, vb::errorDescription(e)};
    }
    SheetOutputRequest sheetRq = a4PortraitRequest(out.programFolder, k.templateFile, k.sheetName, out.mode, out.printerText);
    sheetRq.orientation = sheet::xlLandscape;
    sheetRq.title = seikahyouJobTitle(rq);
    return runSheetOutput(spreadsheet, sheetRq, [&](sheet::Worksheet& ws) {
        const long pages = layout.pages();
        repeatFirstPage(ws, kLandscapePageRows, pages);
        for (long p = 2; p <= pages; ++p) ws.hPageBreaks.insert(static_cast<int>(kLandscapePageRows * (p - 1) + 1));
        LandscapeLayout(k, rq.tokyu, *footers).run(rows, &ws);
        // The rows are written: the pages are drawn without them.
        std::vector<SeikahyouSheetRow>().swap(rows);
    });
}

}  // namespace reports::core
