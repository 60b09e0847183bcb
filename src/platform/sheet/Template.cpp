// Reads a template workbook from its JSON file (layout in templates/README.md).

#include "sheet/Sheet.h"

#include "vb/Error.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>

namespace sheet {

namespace {

using json = nlohmann::json;

// Every refusal in the loader ends here, so the message names the template file whichever check
// failed. Being [[noreturn]], it lets the value-returning functions below end with a call to it
// instead of a return.
[[noreturn]] void bad(const std::string& file, const std::string& why) {
    throw vb::Error(kAppError, "テンプレート '" + file + "' を読めません: " + why, "sheet");
}

// A whole number of the template within [lo, hi]. A number written with a fraction, or one
// outside the range (too large for an int, say), is refused with its name rather than
// converted, which would be undefined for a value beyond the int's range.
int intIn(const std::string& file, const json& v, const char* what, long long lo, long long hi) {
    // The JSON library stores 2.0 as a floating-point number, so it is refused here even though
    // its value is whole.
    if (v.is_number_integer()) {
        // Either as signed or as unsigned: a huge positive number may only fit the latter.
        if (v.is_number_unsigned()) {
            auto u = v.get<unsigned long long>();
            // The upper bound is tested first, in unsigned arithmetic, so the cast back to long
            // long cannot overflow. This needs hi to be zero or more, as it is for each caller
            // here. The parser stores non-negative whole numbers as unsigned, so 56 comes this way
            // while -4142 takes the signed branch.
            if (u <= static_cast<unsigned long long>(hi) && static_cast<long long>(u) >= lo) return static_cast<int>(u);
        } else {
            auto n = v.get<long long>();
            if (n >= lo && n <= hi) return static_cast<int>(n);
        }
    }
    bad(file, std::string(what) + " は " + std::to_string(lo) + " から " + std::to_string(hi) +
                  " までの整数で書いてください。");
}

// A number of the template within [lo, hi] (a size or distance in points or characters).
double numberIn(const std::string& file, const json& v, const char* what, double lo, double hi) {
    // Whole and fractional numbers both pass, so a width may be written as 8 or 8.5. Both bounds
    // are inclusive, and a value of another type, such as "8" in quotes, falls through to the
    // error.
    if (v.is_number()) {
        double d = v.get<double>();
        if (std::isfinite(d) && d >= lo && d <= hi) return d;
    }
    bad(file, std::string(what) + " の値が範囲外です。");
}

// Turns a line name into a style and weight. "none" returns the Border as constructed, while an
// unknown name throws, so a misspelling stops the load instead of dropping a line.
Border borderOf(const std::string& file, const std::string& s) {
    Border b;
    if (s == "none") return b;
    // The default for the names that only choose a weight; "double", "dotted" and "dashed" replace
    // it below. The last two leave the weight as Border sets it.
    b.lineStyle = xlContinuous;
    if (s == "thin") b.weight = xlThin;
    else if (s == "hair") b.weight = xlHairline;
    else if (s == "medium") b.weight = xlMedium;
    else if (s == "thick") b.weight = xlThick;
    else if (s == "double") b.lineStyle = xlDouble, b.weight = xlThick;
    else if (s == "dotted") b.lineStyle = xlDot;
    else if (s == "dashed") b.lineStyle = xlDash;
    else bad(file, "線の種類 '" + s + "'");
    return b;
}

// Names are matched exactly, including case: "centerAcross" is accepted, "centeracross" is
// refused.
int hAlignOf(const std::string& file, const std::string& s) {
    if (s == "general") return xlGeneral;
    if (s == "left") return xlLeft;
    if (s == "center") return xlCenter;
    if (s == "right") return xlRight;
    if (s == "centerAcross") return xlCenterAcrossSelection;
    if (s == "distributed") return xlDistributed;
    bad(file, "横位置 '" + s + "'");
}

int vAlignOf(const std::string& file, const std::string& s) {
    if (s == "top") return xlTop;
    if (s == "center") return xlCenter;
    if (s == "bottom") return xlBottom;
    bad(file, "縦位置 '" + s + "'");
}

// "horizontal", "vertical" (stacked), "upward", "downward" or degrees from -90 to 90.
int orientationOf(const std::string& file, const json& j) {
    if (j.is_number()) {
        // Read as a double first: no integer conversion of a number out of range.
        const double d = j.get<double>();
        // Unlike intIn, this accepts a whole number written with a fraction: 45.0 passes, 45.5
        // differs from its floor of 45 and is refused.
        if (!(d >= -90 && d <= 90) || d != std::floor(d))
            bad(file, "文字の向き " + j.dump() + " (-90 から 90 までの整数)");
        const int deg = static_cast<int>(d);
        // Zero degrees gives the same value as the word "horizontal", so both spellings store one
        // setting.
        return deg == 0 ? xlHorizontal : deg;
    }
    // A value that is neither number nor string makes get throw a json exception, which
    // loadTemplate reports with the file's name.
    std::string s = j.get<std::string>();
    if (s == "horizontal") return xlHorizontal;
    if (s == "vertical") return xlVertical;
    if (s == "upward") return xlUpward;
    if (s == "downward") return xlDownward;
    bad(file, "文字の向き '" + s + "'");
}

// Writes only the keys present and leaves the rest of f alone. It therefore serves both a sheet's
// standard font and the font of a styled range.
void applyFont(const std::string& file, const json& j, Font& f) {
    if (j.contains("name")) f.name = j.at("name").get<std::string>();
    if (j.contains("size")) f.size = numberIn(file, j.at("size"), "size", 1, 409);
    if (j.contains("bold")) f.bold = j.at("bold").get<bool>();
    if (j.contains("italic")) f.italic = j.at("italic").get<bool>();
    if (j.contains("underline")) f.underline = j.at("underline").get<bool>();
}

// Only "range" is required; each other key is optional and its setter is called only when it is
// present. A later style over the same cells thus changes just the properties it names.
void applyStyle(const std::string& file, Worksheet& ws, const json& j) {
    Range r = ws.range(j.at("range").get<std::string>());
    if (j.contains("numberFormat")) r.setNumberFormat(j.at("numberFormat").get<std::string>());
    if (j.contains("align")) r.setHorizontalAlignment(hAlignOf(file, j.at("align").get<std::string>()));
    if (j.contains("valign")) r.setVerticalAlignment(vAlignOf(file, j.at("valign").get<std::string>()));
    if (j.contains("wrap")) r.setWrapText(j.at("wrap").get<bool>());
    if (j.contains("shrink")) r.setShrinkToFit(j.at("shrink").get<bool>());
    if (j.contains("orientation")) r.setOrientation(orientationOf(file, j.at("orientation")));
    if (j.contains("fill")) r.setInteriorColorIndex(intIn(file, j.at("fill"), "fill", -4142, 56));
    if (j.contains("font")) {
        const json& f = j.at("font");
        r.setFont([&](Font& font) { applyFont(file, f, font); });
    }
    if (j.contains("borders")) {
        // The negative indexes are this table's own markers for groups of edges, expanded below;
        // the other values go to Borders as they are. 99 means no match, so no entry may use it.
        static const std::pair<const char*, int> edges[] = {
            {"all", 0},
            {"outline", -1},
            {"left", xlEdgeLeft},
            {"top", xlEdgeTop},
            {"bottom", xlEdgeBottom},
            {"right", xlEdgeRight},
            {"insideVertical", xlInsideVertical},
            {"insideHorizontal", xlInsideHorizontal},
            {"inside", -2},
        };
        const json& b = j.at("borders");
        // The library iterates object keys in sorted order, not in file order. With {"bottom":
        // "thick", "all": "thin"}, the thin "all" is set first and the thick bottom after it.
        for (auto it = b.begin(); it != b.end(); ++it) {
            int index = 99;
            for (const auto& e : edges)
                if (it.key() == e.first) index = e.second;
            if (index == 99) bad(file, "罫線の位置 '" + it.key() + "'");
            Border border = borderOf(file, it.value().get<std::string>());
            std::vector<int> indexes;
            if (index == -1) indexes = {xlEdgeLeft, xlEdgeTop, xlEdgeBottom, xlEdgeRight};
            else if (index == -2) indexes = {xlInsideVertical, xlInsideHorizontal};
            else indexes = {index};
            for (int i : indexes) {
                auto setter = r.Borders(i);
                setter.setLineStyle(border.lineStyle);
                if (border.visible()) setter.setWeight(border.weight);
            }
        }
    }
}

// Applies one sheet's JSON in a fixed order, from sheet-wide defaults through columns, rows,
// styles, merges and values to the page settings. A missing list is replaced by an empty array, so
// its loop does nothing.
void loadSheet(const std::string& file, Worksheet& ws, const json& j) {
    if (j.contains("standardWidth")) ws.standardWidth = numberIn(file, j.at("standardWidth"), "standardWidth", 0, 255);
    if (j.contains("standardHeight")) ws.standardHeight = numberIn(file, j.at("standardHeight"), "standardHeight", 0, 409);
    if (j.contains("font")) applyFont(file, j.at("font"), ws.standardStyle.font);
    for (const json& c : j.value("columns", json::array())) {
        Area a = parseAddress(c.at("columns").get<std::string>());
        const double width = numberIn(file, c.at("width"), "width", 0, 255);
        // Both ends are included, so one entry can size a run of columns. Entries are applied in
        // list order, and one that overlaps an earlier entry is written after it.
        for (int col = a.col1; col <= a.col2; ++col) ws.setColumnWidth(col, width);
    }
    for (const json& r : j.value("rows", json::array())) {
        Area a = parseAddress(r.at("rows").get<std::string>());
        const double height = numberIn(file, r.at("height"), "height", 0, 409);
        for (int row = a.row1; row <= a.row2; ++row) ws.setRowHeight(row, height);
    }
    for (const json& s : j.value("styles", json::array())) applyStyle(file, ws, s);
    for (const json& m : j.value("merges", json::array())) ws.merge(parseAddress(m.get<std::string>()));
    for (const json& v : j.value("values", json::array())) {
        Range r = ws.range(v.at("cell").get<std::string>());
        const json& value = v.at("value");
        // Only strings and numbers are taken; true, null, arrays and objects are refused. Whole
        // numbers are passed on as doubles too.
        if (value.is_string()) r.setValue(vb::Variant(value.get<std::string>()));
        else if (value.is_number()) r.setValue(vb::Variant(value.get<double>()));
        else bad(file, "値の種類");
    }
    if (j.contains("pageSetup")) {
        const json& p = j.at("pageSetup");
        PageSetup& ps = ws.pageSetup;
        if (p.contains("orientation")) ps.orientation = intIn(file, p.at("orientation"), "orientation", 1, 2);
        if (p.contains("paperSize")) ps.paperSize = intIn(file, p.at("paperSize"), "paperSize", 1, 118);
        if (p.contains("zoom")) ps.zoom = intIn(file, p.at("zoom"), "zoom", 10, 400);
        // The current setting is the fallback, so an absent key changes nothing, while a present
        // key of the wrong type throws a json exception.
        ps.centerHorizontally = p.value("centerHorizontally", ps.centerHorizontally);
        ps.centerVertically = p.value("centerVertically", ps.centerVertically);
        ps.centerFooter = p.value("centerFooter", ps.centerFooter);
        if (p.contains("margins")) {
            const json& m = p.at("margins");
            // The key is also the name shown in the error, so a bad "left" margin is reported as
            // "left". An absent margin keeps its present value.
            auto margin = [&](const char* key, double& into) {
                if (m.contains(key)) into = numberIn(file, m.at(key), key, 0, 1000);
            };
            margin("left", ps.leftMargin);
            margin("right", ps.rightMargin);
            margin("top", ps.topMargin);
            margin("bottom", ps.bottomMargin);
            margin("header", ps.headerMargin);
            margin("footer", ps.footerMargin);
        }
    }
    for (const json& b : j.value("pageBreaks", json::array())) ws.hPageBreaks.insert(intIn(file, b, "pageBreaks", 1, 1048576));
}

}  // namespace

// Adds the template's sheets to the book in file order. Nothing here takes sheets out again, so
// when a later sheet fails, those added before the error are still in the book.
void loadTemplate(Workbook& book, const std::string& jsonPath) {
    std::ifstream in(jsonPath, std::ios::binary);
    if (!in) bad(jsonPath, "ファイルを開けません。");
    std::stringstream buf;
    // An empty file leaves the buffer empty; the parse then throws and is reported like any other
    // malformed JSON.
    buf << in.rdbuf();
    json j;
    try {
        j = json::parse(buf.str());
        const json& sheets = j.at("sheets");
        // A missing "sheets" key already threw in at() above; this catches one that is not an
        // array or has no entries.
        if (!sheets.is_array() || sheets.empty()) bad(jsonPath, "シートがありません。");
        for (const json& s : sheets) {
            Worksheet& ws = book.addSheet(s.at("name").get<std::string>());
            loadSheet(jsonPath, ws, s);
        }
    } catch (const json::exception& e) {
        // Parse errors, missing keys and wrong types from the JSON library all become a vb::Error
        // naming the file, with the library's own text as the reason.
        bad(jsonPath, e.what());
    }
}

}  // namespace sheet
