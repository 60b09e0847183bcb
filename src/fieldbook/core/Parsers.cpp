/*
 * Turns the printed lines of levelling field books into rows of a section grid. readStoredPages
 * loads the lines by date, parsePages finds the page heads and chooses a parser, and runParser
 * feeds that parser line by line until the end, a stop line or a head of the other layout. Both
 * parsers are step machines: take looks for a title, head checks the fixed sequence of head lines,
 * body reads the measurements and emit writes what body found. The cursor and current date are
 * shared between parsers, while SectionGroupNo and SectionRowCount carry the numbering on from one
 * to the next.
 */
#include "fieldbook/core/Parsers.h"

#include "fieldbook/core/Text.h"

#include "dao/Dao.h"
#include "schema/Rows.h"
#include "vb/CalendarDate.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"

#include <array>
#include <cstdio>
#include <type_traits>

namespace fieldbook {

namespace {

using text::rightAlign;

// Group 3, place 12 gives "0003-012". The five characters up to the hyphen are what
// SecondLayout::close keeps when it relabels a row.
std::string label(int group, int place) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%03d", group, place);
    return buf;
}

// Place 999 marks the row that sums up a section.
std::string closingLabel(int group) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-999", group);
    return buf;
}

// A temperature as the mean-temperature column shows it: its leading number, "##.0".
std::string meanTemp(const std::string& t) { return vb::Format(vb::Variant(vb::Val(t)), "##.0"); }

// Set by body and consumed by emit for the same line; take resets it first, so nothing is written
// twice.
enum class Emission { None, Leg, End, Correction };

// What both layouts keep while they read one section.
struct SectionState {
    // The caller's grid; rows go straight into it, so those written before an error remain.
    SectionGrid& grid;
    std::int16_t tokyu;
    bool headPhase = true;
    // Set by an accepted title. While it is false headStep stands still, so lines ahead of a title
    // are passed over.
    bool headActive = false;
    int headStep = 1;
    bool headTemp = false;  // the head in hand gave temperature 1
    int bodyStep = 1;
    // Also drives the body: bodyStep advances after a line only while this is set.
    bool fromSeen = false;
    int group = 0;
    int place = 0;
    std::string page, gradeText, date;
    std::string startBm, endBm, temp1, temp2, prevPoint;
    // setups counts the set-ups since the last row written, for a single leg; lastSetup holds the
    // number last printed, which becomes the total of the section.
    int setups = 0;
    std::string lastSetup, setupTotal;
    std::string pointNo, legDist, legHd, legTemp, totalDist, totalHd, endTemp, corrected;
    // A fixed point has been read, so the stretch from the last one to the end benchmark still
    // needs a row.
    bool pending = false;
    Emission emission = Emission::None;

    // Goes on from the last group that gave rows: when that was 7, this parser's first complete
    // head opens 8.
    SectionState(SectionGrid& g, std::int16_t t) : grid(g), tokyu(t), group(SectionGroupNo) {}

    // A complete head opens a new group. Nothing of a section that was cut short (its
    // pending last leg, its set-up count, its temperatures, its last point) reaches it.
    void openGroup() {
        headPhase = false;
        bodyStep = 1;
        headActive = false;
        // With headActive off the step is not raised after this, so the head machine rests until
        // the next title.
        headStep = 0;
        ++group;
        place = 0;
        prevPoint.clear();
        legDist.clear();
        legHd.clear();
        pending = false;
        setups = 0;
        lastSetup.clear();
        setupTotal.clear();
        temp2.clear();
        // Temperature 1 may have come from the head just completed; if not, it is left from the
        // section before.
        if (!headTemp) temp1.clear();
    }

    // Counts a set-up line or takes the set-up total from a closing line.
    void countSetup(bool closing, const std::string& number) {
        // For lines numbered 1, 2, 3 and then "--", setups is 3 and the closing line makes "3" the
        // total. Lines with no number or zero change nothing.
        if (closing)
            setupTotal = lastSetup;
        else if (text::isNonZeroNumber(number)) {
            lastSetup = number;
            ++setups;
        }
    }

    // Adds one row from the section state and the given values and returns its index. Without
    // temps the three temperature cells are left as appendRow made them.
    int write(const std::string& lab, const std::string& from, const std::string& to, const std::string& dist,
              const std::string& count, const std::string& height, bool temps, const std::string& mean) {
        const int r = grid.appendRow();
        grid.cell(r, colLabel) = lab;
        grid.cell(r, colFrom) = from;
        grid.cell(r, colTo) = to;
        grid.cell(r, colDate) = rightAlign(date, 10);
        grid.cell(r, colDist) = rightAlign(dist, 4);
        grid.cell(r, colSetups) = count;
        grid.cell(r, colHeight) = height;
        if (temps) {
            grid.cell(r, colMeanTemp) = mean;
            grid.cell(r, colTemp1) = temp1;
            grid.cell(r, colTemp2) = temp2;
        }
        grid.cell(r, colPage) = rightAlign(page, 3);
        return r;
    }
};

// ---- First layout ----

class FirstLayout : public SectionState {
public:
    using SectionState::SectionState;

    // Gives up a half-read head and makes the parser wait for a title. The group's own values
    // stay, as openGroup resets them once a complete head follows.
    void clearReading() {
        headPhase = true;
        headStep = 1;
        headActive = false;
        fGrade = fFrom = fWeather = fRule = fHeading = false;
        headTemp = false;
        fromSeen = false;
        emission = Emission::None;
    }

    // The title test comes first, so a title met in the middle of a section restarts the head. The
    // line that completes a head also reaches body, because openGroup switches the phase before
    // the second test.
    void take(const text::Line& line) {
        emission = Emission::None;
        if (line.contains("ﾄｳｷｭｳ")) {
            if (gradePasses(line)) {
                fGrade = true;
                headActive = true;
                headStep = 1;
                headPhase = true;
                headTemp = false;
                page = line.field(76, 3);
                gradeText = line.field(35, 9);
            } else {
                // A title of another grade switches to the head phase without activating it, so
                // the lines of that section are skipped.
                clearReading();
            }
        }
        if (headPhase) head(line);
        if (!headPhase) body(line);
        emit();
    }

private:
    bool fGrade = false, fFrom = false, fWeather = false, fRule = false, fHeading = false;

    // A run for grade 1 takes grade 1 alone; other runs take grades 2 to 4 together.
    bool gradePasses(const text::Line& line) const {
        const std::string g = line.field(35, 9);
        if (tokyu == 1) return g == "ﾄｳｷｭｳ= 1";
        return g == "ﾄｳｷｭｳ= 2" || g == "ﾄｳｷｭｳ= 3" || g == "ﾄｳｷｭｳ= 4";
    }
    // The mark that tells a data line: grade 1 lines print a temperature unit, the others are
    // recognised by "H".
    bool keyed(const text::Line& line) const { return line.contains(tokyu == 1 ? "ﾟC" : "H"); }
    bool isFrom(const text::Line& line) const { return line.contains("ｼﾞ ﾅﾝﾊﾞｰ") && keyed(line); }

    // Step 1 is the title itself, which falls to the default and just advances. Steps 2 to 5 are
    // the four lines that follow it, each leaving a flag.
    void head(const text::Line& line) {
        switch (headStep) {
        case 2: {
            fFrom = isFrom(line);
            const std::string t = line.field(71, 4);
            if (!t.empty()) {
                temp1 = t;
                headTemp = true;
            }
            break;
        }
        case 3: {
            fWeather = line.contains("ﾃﾝｺｳ");
            // The two-digit year gets its century: "19" from 50 on, else "20". A date printed
            // without leading zeros is written as the same day with them.
            const std::string d = line.field(11, 8);
            const auto day = vb::readDateAt(vb::DatePlace::FirstLayoutHead, d);
            // When no date can be made out, the printed text is kept behind a century. Text
            // starting with 98 gets "19"; text whose start is no number counts as 0 and gets "20".
            date = day ? vb::slashedDate(*day) : (text::numberOr0(text::Line(d).mid(1, 2)) >= 50 ? "19" : "20") + d;
            break;
        }
        case 4:
            fRule = line.contains(std::string(10, ' ') + std::string(68, '-'));
            break;
        case 5:
            fHeading = line.contains("No  ｷｮﾘ") || (tokyu != 1 && line.contains("No   ｷｮﾘ"));
            break;
        default:
            break;
        }
        // The decision falls on the fifth line, with all flags at once. An incomplete head opens
        // no group: later lines go to body with the values of the group before.
        if (headStep == 5) {
            if (fGrade && fFrom && fWeather && fRule && fHeading) {
                openGroup();
            } else {
                headPhase = false;
                headStep = 0;
            }
            fGrade = fFrom = fWeather = fRule = fHeading = false;
            headTemp = false;
        }
        if (headActive) ++headStep;
    }

    // Step 1 waits for a line naming both benchmarks and counts set-ups meanwhile. The line right
    // after it is step 2 and decides whether a fixed point or the end was reached. Step 2 sets
    // bodyStep to 0, and the increment at the end brings it back to 1.
    void body(const text::Line& line) {
        if (bodyStep == 1) {
            const bool from = isFrom(line);
            // The grade of the title decides where the set-up number stands: place 13 for grades 1
            // and 2, place 24 for 3 and 4. A "--" there is the rule beneath the last set-up.
            if (gradeText == "ﾄｳｷｭｳ= 1" || gradeText == "ﾄｳｷｭｳ= 2")
                countSetup(line.field(13, 2) == "--", line.field(13, 2));
            else if (gradeText == "ﾄｳｷｭｳ= 3" || gradeText == "ﾄｳｷｭｳ= 4")
                countSetup(line.field(25, 2) == "--", line.field(24, 3));
            if (from) {
                fromSeen = true;
                startBm = line.field(22, 11);
                endBm = line.field(47, 11);
                temp2 = line.field(71, 4);
            } else {
                fromSeen = false;
            }
        } else if (bodyStep == 2) {
            const bool fixed = line.contains("ｺﾃｲ ﾅﾝﾊﾞｰ") && keyed(line);
            const bool end = !line.contains("ｺﾃｲ ﾅﾝﾊﾞｰ") && keyed(line);
            bodyStep = 0;
            if (fixed) {
                emission = Emission::Leg;
                ++place;
                // Counts labelled rows; the empty row after a section is not included.
                ++SectionRowCount;
                pointNo = line.field(23, 2);
                legDist = line.field(29, 3);
                legHd = line.field(44, 9);
                legTemp = line.field(71, 4);
                pending = true;
            } else if (end) {
                emission = Emission::End;
                // Sends the following lines to head, so nothing more is read as measurement until
                // a title comes.
                headPhase = true;
                ++place;
                ++SectionRowCount;
                legDist = line.field(29, 3);
                totalDist = line.field(36, 4);
                legHd = line.field(44, 9);
                totalHd = line.field(57, 9);
                endTemp = line.field(71, 4);
            } else {
                // Neither a fixed point nor the end: the temperature just read becomes the
                // starting one for what follows.
                temp1 = temp2;
            }
        }
        if (fromSeen) ++bodyStep;
    }

    // Grade 1 keeps the printed text, aligned to nine places. Other grades get three decimals, so
    // "1.5" becomes "1.500"; text that is no number is left alone.
    std::string height(const std::string& h) const {
        if (tokyu == 1) return rightAlign(h, 9);
        return text::isNumber(h) ? vb::Format(vb::Variant(text::numberOr0(h)), "0.000") : h;
    }

    // A section from A to B with fixed points 1 and 2 in group 3 gives 0003-001 (A to 1), 0003-002
    // (1 to 2), 0003-003 (2 to B) and the closing 0003-999 (A to B). Without fixed points the
    // closing row stands alone.
    void emit() {
        const bool g1 = tokyu == 1;
        if (emission == Emission::Leg) {
            const std::string from = text::isNonZeroNumber(prevPoint) ? prevPoint : startBm;
            write(label(group, place), from, pointNo, legDist, std::to_string(setups), height(legHd), true,
                  g1 ? meanTemp(legTemp) : std::string());
            setups = 0;
            // The temperature at the end of this leg is the one at the start of the next. It must
            // change after write, which puts both into the row.
            temp1 = temp2;
            prevPoint = pointNo;
            // Published when a row is written, so a group that gave none does not use up a number
            // for the next parser.
            SectionGroupNo = static_cast<std::int16_t>(group);
        } else if (emission == Emission::End) {
            if (pending) {
                write(label(group, place), prevPoint, endBm, legDist, std::to_string(setups), height(legHd), true,
                      g1 ? meanTemp(legTemp) : std::string());
                setups = 0;
                // Cleared before the closing row, which then shows just a mean temperature. In a
                // section without fixed points the closing row keeps both readings.
                temp1.clear();
                temp2.clear();
                ++SectionRowCount;
                pending = false;
            }
            write(closingLabel(group), startBm, endBm, totalDist, setupTotal, height(totalHd), true,
                  g1 ? meanTemp(endTemp) : std::string());
            setups = 0;
            grid.appendRow();
            emission = Emission::None;
            headPhase = true;
            SectionGroupNo = static_cast<std::int16_t>(group);
        }
    }
};

// ---- Second layout ----

class SecondLayout : public SectionState {
public:
    // notes must outlive the parser, which keeps a reference to it; runParser passes its own
    // Outcome.
    SecondLayout(SectionGrid& g, std::int16_t t, Outcome& notes) : SectionState(g, t), notes_(notes) {}

    // Index of the row last written, for close; 0 while there is none.
    int lastWritten = 0;

    void clearReading() {
        headPhase = true;
        headStep = 1;
        headActive = false;
        flags_.fill(false);
        headTemp = false;
        fromSeen = false;
        emission = Emission::None;
    }

    void take(const text::Line& line) {
        emission = Emission::None;
        if (line.contains("水準観測")) {
            if (gradePasses(line)) {
                flags_.fill(false);
                flags_[1] = true;
                headActive = true;
                headStep = 1;
                headPhase = true;
                headTemp = false;
                page = line.field(67, 3);
            } else {
                clearReading();
            }
        }
        if (headPhase) head(line);
        if (!headPhase) body(line);
        emit();
    }

    // At a stop line the group in hand ends with a closing row.
    void close() {
        // Turns a label such as "0003-002" into "0003-999"; a row that is already a closing row
        // keeps its label. An empty row follows unless something already stands below.
        if (lastWritten > 1 && !grid.cell(lastWritten, colLabel).empty()) {
            grid.cell(lastWritten, colLabel) = text::Line(grid.cell(lastWritten, colLabel)).mid(1, 5) + "999";
            if (lastWritten == grid.Rows() - 1) grid.appendRow();
        }
    }

private:
    Outcome& notes_;  // a title it cannot read is told here; the run goes on
    std::array<bool, 9> flags_{};  // 1: title line; 2 to 8: head lines 2 to 8
    bool tempGrade_ = false;

    bool gradePasses(const text::Line& line) {
        const long p = line.find("水準観測");
        // The grade is the two characters just before "水準観測", as in "一等水準観測". An error while
        // cutting them becomes a notice and the title does not pass.
        std::string g;
        try {
            g = line.field(p - 2, 2);
        } catch (const std::exception& e) {
            notes_.notices.push_back({vb::errorDescription(e), "", Icon::Critical});
            return false;
        }
        const std::string list = tokyu == 1 ? "一等、１級" : "二等、２級、３級、４級";
        // A title without a grade is accepted; one whose grade is not in the run's list is
        // skipped.
        if (!g.empty() && list.find(g) == std::string::npos) return false;
        gradeText = g;
        // Decides more than the temperatures: body also takes the set-up numbers from different
        // places depending on it.
        tempGrade_ = tokyu == 1 || g == "二等" || g == "２級";
        return true;
    }

    // Works like the first layout's head, with eight lines: the title set flag 1 in take, and
    // steps 2 to 8 set the flag of the same number.
    void head(const text::Line& line) {
        switch (headStep) {
        case 2:
            flags_[2] = line.contains("(") && line.contains("自水準点No.");
            break;
        case 3: {
            flags_[3] = line.contains("観測日") && line.contains(tokyu == 1 ? "ﾟC" : "観測時刻");
            date = line.field(11, 10);
            const std::string t = line.field(58, 4);
            if (tempGrade_ && !t.empty()) {
                temp1 = t;
                headTemp = true;
            }
            break;
        }
        case 4:
            flags_[4] = line.contains("測器");
            break;
        case 5:
            flags_[5] = line.contains("標尺");
            break;
        case 6:
            flags_[6] = line.contains("天候");
            break;
        case 7:
            flags_[7] = line.contains(std::string(5, ' ') + std::string(70, '-'));
            break;
        case 8:
            flags_[8] = line.contains("No  距離");
            break;
        default:
            break;
        }
        if (headStep == 8) {
            bool complete = true;
            for (int i = 1; i <= 8; ++i) complete = complete && flags_[static_cast<std::size_t>(i)];
            if (complete) {
                openGroup();
            } else {
                // No group is opened, and the lines that follow are read by body with the earlier
                // group's values.
                headPhase = false;
                headStep = 0;
            }
            flags_.fill(false);
            headTemp = false;
        }
        if (headActive) ++headStep;
    }

    // Steps 1 and 2 alternate as in the first layout until the end line. That line sets bodyStep
    // to 2, so the increment leads on to step 3, which waits for "補正" or "S2=". Step 4 looks at
    // the single line after "補正"; beyond it lines fall to the default until a new title.
    void body(const text::Line& line) {
        const bool g1 = tokyu == 1;
        switch (bodyStep) {
        case 1: {
            const bool from = line.contains("自水準点No.") && (!g1 || line.contains("ﾟC"));
            if (tempGrade_)
                countSetup(line.field(8, 2) == "--", line.field(7, 3));
            else
                countSetup(line.field(22, 3) == "--", line.mid(6, 1) == " " ? line.field(21, 3) : std::string());
            if (from) {
                fromSeen = true;
                startBm = line.field(14, 12);
                endBm = line.field(35, 12);
                if (tempGrade_) temp2 = line.field(61, 5);
            } else {
                fromSeen = false;
            }
            break;
        }
        case 2: {
            const bool fixed = line.contains("固定点No.") && (!g1 || line.contains("ﾟC"));
            const bool end = !line.contains("固定点No.") && line.contains(g1 ? "ﾟC" : "SD=");
            bodyStep = 0;
            if (fixed) {
                emission = Emission::Leg;
                ++place;
                ++SectionRowCount;
                pointNo = line.field(12, 2);
                legDist = line.field(18, 3);
                legHd = line.field(33, 9);
                if (tempGrade_) legTemp = line.field(62, 5);
                pending = true;
            } else if (end) {
                emission = Emission::End;
                bodyStep = 2;
                ++place;
                ++SectionRowCount;
                legDist = line.field(21, 3);
                totalDist = line.field(28, 4);
                legHd = line.field(36, 9);
                totalHd = line.field(49, 9);
                if (tempGrade_) endTemp = line.field(65, 5);
            } else {
                temp1 = temp2;
            }
            break;
        }
        case 3:
            if (line.contains("補正")) {
                fromSeen = true;
                bodyStep = 3;
            } else if (line.contains("S2=")) {
                // A section ending in "S2=" has no corrected distance to wait for, so its
                // separating row is added here instead of in emit.
                grid.appendRow();
                headPhase = true;
                SectionGroupNo = static_cast<std::int16_t>(group);
            } else {
                // Holds the step at 3: with fromSeen off the increment below is skipped, and the
                // next line is tested again.
                fromSeen = false;
            }
            break;
        case 4:
            if (text::isNonZeroNumber(line.field(28, 4))) {
                emission = Emission::Correction;
                corrected = line.mid(28, 4);
            }
            break;
        default:
            break;
        }
        if (fromSeen) ++bodyStep;
    }

    // Leg and end rows follow the first layout's pattern. The separating row is not added at the
    // end line, because a corrected distance may still follow and belongs to the section just
    // closed.
    void emit() {
        const std::string none;
        if (emission == Emission::Leg) {
            lastWritten = write(label(group, place), prevPoint.empty() ? startBm : prevPoint, pointNo, legDist,
                                std::to_string(setups), rightAlign(legHd, 9), tempGrade_,
                                tempGrade_ ? meanTemp(legTemp) : none);
            setups = 0;
            temp1 = temp2;
            prevPoint = pointNo;
            SectionGroupNo = static_cast<std::int16_t>(group);
        } else if (emission == Emission::End) {
            if (pending) {
                lastWritten = write(label(group, place), prevPoint, endBm, legDist, std::to_string(setups),
                                    rightAlign(legHd, 9), tempGrade_, tempGrade_ ? meanTemp(endTemp) : none);
                setups = 0;
                temp1.clear();
                temp2.clear();
                ++SectionRowCount;
                pending = false;
            }
            lastWritten = write(closingLabel(group), startBm, endBm, totalDist, setupTotal, rightAlign(totalHd, 9),
                                tempGrade_, tempGrade_ ? meanTemp(endTemp) : none);
            setups = 0;
        } else if (emission == Emission::Correction) {
            // Replaces the distance in the grid's current row, so it has to run before appendRow.
            grid.cell(grid.current, colDist) = rightAlign(corrected, 4);
            grid.appendRow();
            emission = Emission::None;
            headPhase = true;
            SectionGroupNo = static_cast<std::int16_t>(group);
        }
    }
};

bool hasPage(const text::Line& line) { return line.contains("PAGE"); }

// Judges by the Shift-JIS byte place of "PAGE": 65 or 67 means the second layout (1). A line
// without "PAGE", or with it elsewhere, gives 0.
std::int16_t byteLayout(const std::string& data) {
    const long p = text::sjisBytePos(data, "PAGE");
    return (p == 65 || p == 67) ? 1 : 0;
}

// Page heads at which a parser hands over: a head of the other layout.
bool secondLayoutHead(const text::Line& line) {
    return hasPage(line) && (line.contains("水準観測") || line.contains("点検") || byteLayout(line.str()) == 1);
}
// Goes by words alone: a head that names no layout does not end a run of the second parser.
bool firstLayoutHead(const text::Line& line) {
    return hasPage(line) && line.contains("ﾄｳｷｭｳ") && !line.contains("水準観測") && !line.contains("点検");
}

// The parser of a page head: the layout its words show ("水準観測" or "点検" the second,
// "ﾄｳｷｭｳ" the first), else where "PAGE" stands. A head whose words name its layout is
// read in that layout wherever its "PAGE" stands.
std::int16_t headLayout(const std::string& data) {
    if (data.find("水準観測") != std::string::npos || data.find("点検") != std::string::npos) return 1;
    if (data.find("ﾄｳｷｭｳ") != std::string::npos) return 0;
    return byteLayout(std::string(text::printedLine(data)));
}

template <class Parser, class Make>
Outcome runParser(Make make, bool (*foreign)(const text::Line&), SectionGrid& grid, LineCursor& rs,
                  std::string& curDate, ParseStop* stop) {
    ParseStop why = ParseStop::End;
    Outcome out;
    Parser p = make(out);
    const std::size_t start = rs.pos;
    try {
        while (!rs.atEnd()) {
            const LineRow& row = rs.row();
            const text::Line line(text::printedLine(row.data));
            // A stop line ends the run with the cursor still on it; parsePages steps over it.
            if (line.contains("S.P.")) {
                why = ParseStop::StopLine;
                if constexpr (std::is_same_v<Parser, SecondLayout>) p.close();
                break;
            }
            // The first line is exempt because this parser was chosen for it. A head with "ﾄｳｷｭｳ"
            // and "PAGE" at byte 65 goes to the first layout by its words, yet secondLayoutHead
            // also claims it; without the exemption the cursor would stay there for ever.
            if (rs.pos != start && foreign(line)) {
                why = ParseStop::OtherLayout;
                break;
            }
            // A head does not run across a change of date, so a half-read one is dropped. The date
            // is the caller's and outlasts the parser.
            if (row.date != curDate) {
                curDate = row.date;
                p.clearReading();
            }
            p.take(line);
            ++rs.pos;
        }
    } catch (const std::exception& e) {
        // Added to the notices collected so far. The cursor stays on the line that failed, and
        // parsePages goes on behind it.
        out.add(Outcome::failed(vb::errorDescription(e), "FcSaigDbOpen", Icon::Critical));
        if (stop) *stop = ParseStop::End;
        return out;
    }
    (void)grid;
    if (stop) *stop = why;
    return out;
}

}  // namespace

// Moves the cursor to the next line with "PAGE" and leaves it there. The 0 returned at the end of
// the lines looks like a first layout, so callers have to test atEnd.
std::int16_t FcGetPageLayout(LineCursor& rs) {
    while (!rs.atEnd()) {
        if (rs.row().data.find("PAGE") != std::string::npos) return byteLayout(rs.row().data);
        ++rs.pos;
    }
    return 0;
}

Outcome FcSaigDbOpenFirst(SectionGrid& grid, LineCursor& rs, std::string& curDate, std::int16_t tokyu,
                          ParseStop* stop) {
    return runParser<FirstLayout>([&](Outcome&) { return FirstLayout(grid, tokyu); }, secondLayoutHead, grid, rs,
                                  curDate, stop);
}

Outcome FcSaigDbOpenSecond(SectionGrid& grid, LineCursor& rs, std::string& curDate, std::int16_t tokyu,
                           ParseStop* stop) {
    return runParser<SecondLayout>([&](Outcome& notes) { return SecondLayout(grid, tokyu, notes); },
                                   firstLayoutHead, grid, rs, curDate, stop);
}

Outcome parsePages(const std::vector<LineRow>& lines, SectionGrid& grid, std::int16_t tokyu) {
    Outcome parsed;
    if (lines.empty()) return parsed;
    // Starting from the first line's date keeps that line from counting as a change of date.
    std::string curDate = lines.front().date;
    LineCursor rs{lines, 0};
    while (!rs.atEnd()) {
        ParseStop stop = ParseStop::End;
        // Called to move the cursor; its result is not used, because headLayout also weighs the
        // words of the head.
        FcGetPageLayout(rs);
        if (rs.atEnd()) break;
        if (headLayout(rs.row().data) == 1)
            parsed.add(FcSaigDbOpenSecond(grid, rs, curDate, tokyu, &stop));
        else
            parsed.add(FcSaigDbOpenFirst(grid, rs, curDate, tokyu, &stop));
        if (rs.atEnd()) break;
        // A head of the other layout must be read again by the other parser, so the cursor stays
        // on it. After a stop line or an error it moves one on, or the same line would end the
        // next run too.
        if (stop != ParseStop::OtherLayout) ++rs.pos;
    }
    return parsed;
}

std::vector<LineRow> loadLineRows(const Job& job, const std::string& from, const std::string& to) {
    std::vector<LineRow> lines;
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(job.dbPath);
    using SD = schema::ShuboDataRow;
    const schema::Columns<SD> cols{SD::FilData, SD::Fil観測日};
    // Within a date SaveOrder comes before the page, so lines are parsed in the order they were
    // saved. The parsers depend on that sequence, since their steps count lines.
    dao::Recordset rs = db.OpenRecordset(cols.selectFrom() + " WHERE TRIM(Fil観測日) BETWEEN ? AND ? AND JobId = ?"
                                             " ORDER BY Fil観測日,SaveOrder,FilPAGE",
                                         dao::dbOpenSnapshot, from, to, job.jobId);
    SD row;
    while (!rs.IsEOF()) {
        cols.read(rs, row);
        const vb::Variant &d = row[SD::FilData], &t = row[SD::Fil観測日];
        lines.push_back({d.isNull() ? std::string() : vb::CStr(d), t.isNull() ? std::string() : vb::CStr(t)});
        rs.MoveNext();
    }
    rs.Close();
    db.Close();
    return lines;
}

Outcome readStoredPages(const Job& job, const std::string& fromText, const std::string& toText, SectionGrid& grid) {
    const std::string from = text::trim(fromText), to = text::trim(toText);
    if (from.empty() || to.empty()) return false;
    // Keeps new sections apart from rows already there; a last row without a label serves as the
    // gap itself. This happens before the lines are loaded, so it also applies when none are
    // found.
    if (!grid.cell(grid.Rows() - 1, colLabel).empty()) grid.appendRow();
    // Database errors are not caught here and pass to the caller.
    const std::vector<LineRow> lines = loadLineRows(job, from, to);
    if (lines.empty()) return false;
    // The lines were read: the parsers' notices are told, the rows they gave stay.
    Outcome read;
    read.notices = parsePages(lines, grid, job.tokyu).notices;
    return read;
}

}  // namespace fieldbook
