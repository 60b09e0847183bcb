// Grids of the variation diagram and the variation calculation book: layouts, the
// benchmark list and the reversal of a block of benchmarks.
#include "trend/core/Diagram.h"
#include "trend/core/PrelimText.h"

#include "vb/NumberText.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"
#include "vb/Strings.h"

#include <array>
#include <cmath>

namespace trend {

namespace detail {

std::string trimText(const std::string& s) { return text::trimBlanks(s); }
std::string textOf(const vb::Variant& v) { return text::trimmed(v); }
vb::Variant textOrNull(const std::string& s) { return s.empty() ? vb::Null : vb::Variant(s); }
bool numberOf(const std::string& text, double& out) {
    // The runtime's one rule of a number text: "1-2", "1e3" and "1,000" are none.
    return vb::readNumberText(trimText(text), out);
}
std::string padChars(const std::string& s, long width, const std::string& fill) {
    const long n = vb::Len(s);
    if (n >= width) return vb::Left(s, width);
    std::string out = s;
    for (long i = n; i < width; ++i) out += fill;
    return out;
}

}  // namespace detail

using detail::numberOf;
using detail::trimText;

const std::vector<GridColumn>& hndzColumns() {
    static const std::vector<GridColumn> c{{"水準点", 1134}, {"観測年月日", 1134}, {"標高(m)", 1134}, {"(1)-(2)", 1134}};
    return c;
}

const std::vector<GridColumn>& hksnbColumns() {
    static const std::vector<GridColumn> c{{"事業番号", 1134}, {"路線番号", 1134}, {"都道府県", 1134},
                                           {"郡市町", 1134},   {"水準点番号", 1134}, {"新観測:", 1984},
                                           {"旧観測:", 1984},  {"変動量", 1134},   {"備考", 2268},
                                           {"", 0},            {"", 0},            {"", 0}};
    return c;
}

std::string hksnbFormat(int tokyu) { return tokyu == 1 ? "###0.0000" : "###0.000"; }

namespace {

vb::TextGrid initGrid(const std::vector<GridColumn>& cols) {
    vb::TextGrid g(static_cast<int>(cols.size()));
    g.setRows(2);
    for (int c = 0; c < g.Cols(); ++c) g.set(0, c, cols[static_cast<std::size_t>(c)].header);
    return g;
}

std::vector<std::string> benchList(const vb::TextGrid& grid, int col) {
    std::vector<std::string> out;
    for (int r = 1; r < grid.Rows(); ++r)
        if (!grid.at(r, col).empty()) out.push_back(grid.at(r, col));
    return out;
}

// The program's own refusals carry the program's title, not a routine's name.
Outcome refuse(const std::string& text, const char* /*title*/) {
    return Outcome::failed(text, "", Common::Icon::Exclamation);
}

// The last data rows holding the start and the end benchmark; false with the message
// when either is empty or not in the grid.
Outcome findBlock(const vb::TextGrid& grid, int col, const std::string& startNo, const std::string& endNo, int& s,
                  int& e, const char* title) {
    const std::string a = trimText(startNo), b = trimText(endNo);
    if (a.empty() || b.empty()) return refuse("開始水準点と終了水準点を選択してください。", title);
    s = e = 0;
    for (int r = 1; r < grid.Rows(); ++r) {
        if (grid.at(r, col) == a) s = r;
        if (grid.at(r, col) == b) e = r;
    }
    if (s == 0 || e == 0) return refuse("選択された水準点が表にありません。", title);
    return true;
}

}  // namespace

vb::TextGrid HndzSetFcInitToGrid1() { return initGrid(hndzColumns()); }
vb::TextGrid HKsnbSetFcInitToGrid1() { return initGrid(hksnbColumns()); }

std::vector<std::string> HndzSetFcGrid1ToHyousekiNo(const vb::TextGrid& grid) { return benchList(grid, hcBench); }
std::vector<std::string> HKsnbSetFcGrid1ToHyousekiNo(const vb::TextGrid& grid) { return benchList(grid, kcBench); }

Outcome HndzSetFcSortToGrid1(vb::TextGrid& grid, const std::string& startNo, const std::string& endNo) {
    int s = 0, e = 0;
    if (Outcome o = findBlock(grid, hcBench, startNo, endNo, s, e, "HndzSetFcSortToGrid1"); !o) return o;
    for (int i = s, j = e; i < j; ++i, --j)
        for (int c = 0; c <= HndzLastCol; ++c) {
            std::string t = grid.at(i, c);
            grid.set(i, c, grid.at(j, c));
            grid.set(j, c, std::move(t));
        }
    return true;
}

Outcome HKsnbSetFcSortToGrid1(vb::TextGrid& grid, const std::string& startNo, const std::string& endNo, int tokyu) {
    const char* title = "HKsnbSetFcSortToGrid1";
    int s = 0, e = 0;
    if (Outcome o = findBlock(grid, kcBench, startNo, endNo, s, e, title); !o) return o;
    if (s >= e) return true;
    const std::string fmt = hksnbFormat(tokyu);
    constexpr int groups = 4;  // project, route, prefecture, town: shown where they change

    // Every section value of the block must read as a number before anything moves.
    for (int r = s; r <= e; ++r) {
        if (r % 2 != 0) continue;
        for (int c : {static_cast<int>(kcNew), static_cast<int>(kcOld)}) {
            double v = 0;
            if (!trimText(grid.at(r, c)).empty() && !numberOf(grid.at(r, c), v))
                return refuse("区間の値が数値ではありません（" + std::to_string(r) + "行目）。入れ替えできません。",
                              title);
        }
    }

    // The group values in effect on each benchmark row, carried from the top of the grid,
    // so that every benchmark keeps its own project and route wherever it lands.
    std::array<std::string, groups> carried{}, aboveBlock{};
    struct Row {
        std::array<std::string, groups> group;
        std::vector<std::string> cells;
    };
    std::vector<Row> work;
    work.reserve(static_cast<std::size_t>(e - s + 1));
    for (int r = 1; r <= e; ++r) {
        if (r == s) aboveBlock = carried;
        if (r % 2 != 0)
            for (int c = 0; c < groups; ++c)
                if (const std::string t = trimText(grid.at(r, c)); !t.empty()) carried[static_cast<std::size_t>(c)] = t;
        if (r < s) continue;
        Row w{carried, {}};
        w.cells.reserve(static_cast<std::size_t>(HksnbLastCol + 1));
        for (int c = 0; c <= HksnbLastCol; ++c) w.cells.push_back(grid.at(r, c));
        work.push_back(std::move(w));
    }
    const std::array<std::string, groups> afterBlock = carried;

    std::array<std::string, groups> shown = aboveBlock;
    int k = s;
    for (int r = e; r >= s; --r, ++k) {
        const Row& w = work[static_cast<std::size_t>(r - s)];
        const bool benchRow = r % 2 != 0;
        for (int c = 0; c < groups; ++c) {
            std::string text;
            if (benchRow && w.group[static_cast<std::size_t>(c)] != shown[static_cast<std::size_t>(c)]) {
                text = w.group[static_cast<std::size_t>(c)];
                shown[static_cast<std::size_t>(c)] = text;
            }
            grid.set(k, c, text);
        }
        grid.set(k, kcBench, w.cells[kcBench]);
        for (int c : {static_cast<int>(kcNew), static_cast<int>(kcOld)}) {
            const std::string& t = w.cells[static_cast<std::size_t>(c)];
            double v = 0;
            grid.set(k, c, benchRow || !numberOf(t, v) ? t : vb::Format(vb::Variant(-v), fmt));
        }
        grid.set(k, kcHendo, w.cells[kcHendo]);
        grid.set(k, kcBiko, w.cells[kcBiko]);
        for (int c = kcBiko + 1; c <= HksnbLastCol; ++c) grid.set(k, c, w.cells[static_cast<std::size_t>(c)]);
    }
    // The first benchmark after the block showed no group value where it went on from the
    // old last row of the block; it now follows another benchmark, so it shows its own.
    for (int r = e + 1; r < grid.Rows(); ++r) {
        if (grid.at(r, kcBench).empty()) continue;
        for (int c = 0; c < groups; ++c)
            if (trimText(grid.at(r, c)).empty() &&
                afterBlock[static_cast<std::size_t>(c)] != shown[static_cast<std::size_t>(c)])
                grid.set(r, c, afterBlock[static_cast<std::size_t>(c)]);
        break;
    }
    return true;
}

}  // namespace trend
