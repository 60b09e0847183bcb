// Two different heights the office gave for one benchmark: the computation names them, and the
// save refuses to store them side by side until one of them is cleared.

#include "fieldbook/core/Levelling.h"
#include "fieldbook/core/LevellingText.h"

#include "fieldbook/core/Text.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace fieldbook {

using namespace lv;

namespace {

// One height the office gave: on which point row of which route, as the cell shows it.
struct GivenAt {
    int row = 0;
    std::string route, name, shown;
    double height = 0;
};

// Every height given for one benchmark, and whether two of them differ.
struct GivenBench {
    std::vector<std::string> names;  // the names it stands under (a pair's forward and backward names)
    std::vector<GivenAt> at;
    bool differ = false;
};

// Equal at the tenth of a millimetre, the finest unit a height is typed in.
bool sameHeight(double a, double b) { return std::llround(a * 10000) == std::llround(b * 10000); }

}  // namespace

namespace {

// The heights given for each benchmark of the grid.
std::vector<GivenBench> givenHeights(const LevelGrid& g) {
    const int R = g.Rows();
    // The names of the point rows: a backward benchmark "xB" whose forward twin "xF" stands in the
    // grid is the same mark observed twice, and one height belongs to both names.
    std::unordered_set<std::string> names;
    for (int i = 1; i < R; i += 2)
        if (!blank(g.cell(i, lcBench))) names.insert(text::trim(std::string(g.cell(i, lcBench))));
    auto keyOf = [&](const std::string& name) {
        if (name.size() > 1 && name.back() == 'B') {
            std::string twin = name;
            twin.back() = 'F';
            if (names.count(twin)) return twin;
        }
        return name;
    };

    std::vector<GivenBench> given;
    std::unordered_map<std::string, std::size_t> at;
    for (int i = 1; i < R; i += 2) {
        const LevelRow& row = g.row(i);
        // A height the computation carried there is not the office's: never one of the two.
        if (blank(row[lcBench]) || row.carried || blank(row[lcHeight])) continue;
        const double h = cellNumber(row[lcHeight]);
        if (h == 0) continue;  // the loader's stand-in for a blank start
        const std::string name = text::trim(std::string(row[lcBench]));
        const auto [it, added] = at.emplace(keyOf(name), given.size());
        if (added) given.emplace_back();
        GivenBench& b = given[it->second];
        if (std::find(b.names.begin(), b.names.end(), name) == b.names.end()) b.names.push_back(name);
        for (const GivenAt& other : b.at)
            if (!sameHeight(other.height, h)) b.differ = true;
        b.at.push_back(GivenAt{i, text::trim(std::string(row[lcRosen])), name, text::trim(std::string(row[lcHeight])), h});
    }
    return given;
}

}  // namespace

int givenHeightConflictCount(const LevelGrid& g) {
    int count = 0;
    for (const GivenBench& b : givenHeights(g)) count += b.differ ? 1 : 0;
    return count;
}

std::optional<Message> givenHeightConflicts(const LevelGrid& g, HeightConflictUse use) {
    const std::vector<GivenBench> given = givenHeights(g);

    std::string list;
    std::size_t count = 0;
    for (const GivenBench& b : given) {
        if (!b.differ) continue;
        if (++count > 10) continue;
        std::string named;
        for (const std::string& n : b.names) named += (named.empty() ? "" : "・") + n;
        list += "\r水準点 " + named + "：";
        for (std::size_t k = 0; k < b.at.size(); ++k) {
            const GivenAt& a = b.at[k];
            list += (k ? "、" : "") + std::string("路線番号 ") + a.route + " " + a.shown + "（" + std::to_string(a.row) +
                    "行目" + (b.names.size() > 1 ? "、" + a.name : std::string()) + "）";
        }
    }
    if (count == 0) return std::nullopt;
    if (count > 10) list += "\r…";
    if (use == HeightConflictUse::Save)
        return Message{"同じ水準点に異なる標高が入力されているため、保存できません。"
                       "どちらかの標高を消すか直してから、保存してください。" +
                           list,
                       "", Icon::Exclamation};
    return Message{"同じ水準点に異なる標高が入力されています。どちらかの標高を直してください"
                   "（このままでは保存できません）。" +
                       list,
                   "", Icon::Exclamation};
}

}  // namespace fieldbook
