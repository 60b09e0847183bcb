// Every report of the report menu printed to PDF from a job whose display numbers, places,
// observers, instruments and rods are ordinary (8 to 10 characters, masters stored by the main
// program's own save) and at their limits, read back from the file: every word inside the frame
// of the cell it was written into, clear of its rules; a text that fits printed whole, without
// the mark; one that does not, whole or ending in the mark. The portrait results tables with 1
// to 12 observer/instrument/rod groups keep every group inside a framed page.

#include "HensaFixture.h"
#include "KnsbFixture.h"
#include "SeikahyouSheetFixture.h"
#include "SokuhouFixture.h"
#include "mainframe/core/Catalog.h"
#include "mainframe/core/Comments.h"
#include "reports/core/CoverSheet.h"
#include "reports/core/DaenHoseichiHyou.h"
#include "reports/core/HendHoseiHyou.h"
#include "reports/core/HendKnsb.h"
#include "reports/core/HensaHyou.h"
#include "reports/core/SeidoKanri.h"
#include "reports/core/SeikahyouSheet.h"
#include "schema/PrintedLengths.h"
#include "sheet/PageCheck.h"
#include "sheet/Render.h"
#include "support/PaperCheck.h"
#include "vb/Sjis.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace frames_test {

namespace rc = reports::core;
namespace mc = mainframe::core;
using reports_test::ofLength;
using testsupport::PaperPage;
using testsupport::PaperWord;

// Ordinary display numbers: half-width with a hyphen, full-width, a row of digits.
const std::string kHalfNumber = "BM2024-001";
const std::string kFullNumber = "交点第１２３４号";
const std::string kDigits = "1234567890123456789";
// A full-width number at the column's 20 characters (the correction and deviation tables print
// it whole, smaller where they must: two never print alike).
const std::string kFullLimit = ofLength("交点第一二三四五六七八九十", 20);

// An instrument number at the longest the master takes in full-width characters (its limit is
// counted in bytes, as the narrowest frames hold it).
const std::string kFullWidthNumberAtLimit = ofLength("ＮＯ７００１２３４５６７８９", schema::kInstrumentNumberBytes / 2);

// What a PDF printed, and the frames the renderer recorded for its texts while it wrote it.
struct Printed {
    std::vector<PaperPage> pages;
    std::vector<sheet::DrawnText> frames;
};

// Prints through `print` while recording, then reads the file back (and keeps it under
// <build>/reports/frames for a person to look at).
template <class Print>
Printed printRecorded(const std::string& pdf, Print&& print) {
    Printed out;
    {
        sheet::TextFrameRecording recording;
        print();
        out.frames = recording.texts();
    }
    out.pages = testsupport::readPaper(pdf);
    const QString dir = QStringLiteral(RAVO_BINARY_DIR "/reports/frames");
    QDir().mkpath(dir);
    const QString kept = dir + "/" + QFileInfo(QString::fromStdString(pdf)).fileName();
    QFile::remove(kept);
    QFile::copy(QString::fromStdString(pdf), kept);
    return out;
}

// Every word inside the frame of its cell, clear of its rules, and nothing cut, run across a
// rule or too small; every wanted text printed: whole where `fits` (no mark), else whole or as
// far as the mark. A wanted text that is a cell's whole text is read inside that cell's frame;
// one that is part of a cell's text (a name before its number) is found whole on the page.
// Where `fits`, no text of the pages is shortened but those of `limits` (texts at their
// limits that may not fit).
void expectInFrames(const Printed& p, const std::vector<std::string>& wanted = {}, bool fits = true,
                    const std::vector<std::string>& limits = {}) {
    ASSERT_FALSE(p.pages.empty());
    // Words that touch no cell's frame are no cell's text (the page footer, a chart's labels, a
    // text box over a chart): they are left out.
    std::vector<PaperPage> cells = p.pages;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        std::erase_if(cells[i].words, [&](const PaperWord& w) {
            for (const sheet::DrawnText& t : p.frames)
                if (t.page == static_cast<int>(i) + 1 && t.frame.intersects(w.box)) return false;
            return true;
        });
        // pdftotext gives a full-width tilde as the wave dash.
        for (PaperWord& w : cells[i].words) w.text.replace(QChar(0x301C), QChar(0xFF5E));
    }
    // An identifier the renderer kept whole below the least legible size is smaller by design
    // (two would print alike shortened): its words are measured for everything but their size.
    std::vector<PaperPage> sized = cells;
    for (std::size_t i = 0; i < sized.size(); ++i)
        for (PaperWord& w : sized[i].words)
            for (const sheet::DrawnText& t : p.frames)
                if (t.keptWhole && t.page == static_cast<int>(i) + 1 && t.frame.contains(w.box.center()))
                    w.size = std::max(w.size, 6.0);
    const std::vector<paper::GlyphFault> faults = paper::checkGlyphsInFrames(cells, p.frames);
    EXPECT_TRUE(faults.empty()) << paper::describe(faults);
    const std::vector<std::string> paperFaults = testsupport::paperFaults(sized);
    std::string all;
    for (const std::string& f : paperFaults) all += "\n  " + f;
    EXPECT_TRUE(paperFaults.empty()) << all;
    if (fits)
        for (const sheet::DrawnText& t : p.frames) {
            if (!t.shortened) continue;
            bool limit = false;
            for (const std::string& l : limits) limit = limit || paper::joined(t.text) == paper::joined(QString::fromStdString(l));
            EXPECT_TRUE(limit) << "\"" << t.text.toStdString() << "\" shortened to \"" << t.drawn.toStdString()
                               << "\" in a frame " << t.frame.width() << " x " << t.frame.height() << " pt on page "
                               << t.page;
        }
    for (const std::string& text : wanted) {
        const QString w = paper::joined(QString::fromStdString(text));
        int cells = 0;
        for (const sheet::DrawnText& t : p.frames) {
            if (paper::joined(t.text) != w) continue;
            ++cells;
            const QString onPaper = paper::textInFrame(p.pages, t);
            if (fits) {
                EXPECT_FALSE(t.shortened) << text << " shortened to " << t.drawn.toStdString() << " in a frame "
                                          << t.frame.width() << " x " << t.frame.height() << " pt on page " << t.page;
            }
            if (t.shortened) {
                EXPECT_TRUE(t.drawn.endsWith(QString::fromUtf8(rc::kShortenedMark))) << t.drawn.toStdString();
                EXPECT_EQ(onPaper, paper::joined(t.drawn)) << text;
            } else {
                EXPECT_EQ(onPaper, w) << text << " on page " << t.page;
            }
        }
        if (cells == 0) {
            EXPECT_GT(testsupport::timesPrintedWhole(p.pages, QString::fromStdString(text)), 0)
                << text << " was not printed whole";
        }
    }
}

// ---- The portrait results tables (menu rows 4 and 5): 1 to 12 groups of observer,
// instrument and rod on a route of one data page.

struct GroupCase {
    rc::SeikahyouKind kind;
    int groups;
};

// The one-character classification of group g (1 to 12), clear of the fixture's own "1".
std::string groupCode(int g) { return std::string(1, "23456789ABCD"[g - 1]); }

class FooterGroups : public seikahyou_test::SeikahyouSheet, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(FooterGroups, EveryGroupInsideAFramedPage) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    const int n = GetParam().groups;
    // Row k observed by group k (the last row closes the route with group n).
    std::vector<seikahyou_test::Row> rows = seikahyou_test::plainRows(n + 1);
    for (int k = 1; k <= n + 1; ++k) {
        const std::string code = groupCode(std::min(k, n));
        auto& r = rows[static_cast<std::size_t>(k - 1)];
        r["観測者名_分類番号"] = code;
        r["使用機械名_分類番号"] = code;
        r["使用標尺名_分類番号"] = code;
    }
    rows.back()["RosenEndDataFlg"] = "-1";
    addRoute("0", "07000007", rows);
    for (int g = 1; g <= n; ++g) {
        const std::string code = groupCode(g);
        mc::saveObserver(db, "A", code, "OBS" + std::to_string(g), "観測者" + std::to_string(g));
        mc::saveInstrument(db, "A", code, "デジタルレベル", "No.7001" + std::to_string(g));
        mc::saveRod(db, "A", code, {"ＬＤ１３", "1234" + std::to_string(g), "6543" + std::to_string(g), "5", "-6", "0.5"});
    }
    pdfFile = pf.path("groups_" + std::to_string(n) + ".pdf");
    const Printed p = printRecorded(pdfFile, [&] {
        const rc::OutputResult r =
            rc::outputSeikahyou(spreadsheet, db, request(GetParam().kind, true, "07000007"), output(rc::ModePdf));
        ASSERT_TRUE(r.ok()) << r.message;
    });
    ASSERT_EQ(p.pages.size(), static_cast<std::size_t>(rc::portraitFooterPages(static_cast<std::size_t>(n))));
    std::vector<std::string> wanted;
    for (int g = 1; g <= n; ++g) wanted.push_back("OBS" + std::to_string(g));
    expectInFrames(p, wanted);
    // Each group once, at most four a page, in order; every page with its head and frames.
    int next = 1;
    for (const PaperPage& page : p.pages) {
        int captions = 0, units = 0;
        bool head = false;
        for (const PaperWord& w : page.words) {
            captions += w.text == "観測者";
            units += w.text == "-6";
            head = head || w.text.contains("観測成果表");
            EXPECT_NE(w.text, "#");
            if (w.text == "OBS" + QString::number(next)) ++next;
        }
        EXPECT_TRUE(head);
        EXPECT_LE(captions, 4);
        EXPECT_EQ(units, captions);
    }
    EXPECT_EQ(next, n + 1);
}

INSTANTIATE_TEST_SUITE_P(Groups, FooterGroups, ::testing::ValuesIn([] {
                             std::vector<GroupCase> cases;
                             for (int n = 1; n <= 12; ++n) cases.push_back({rc::SeikahyouKind::Hend, n});
                             cases.push_back({rc::SeikahyouKind::Daen, 5});
                             cases.push_back({rc::SeikahyouKind::Daen, 12});
                             return cases;
                         }()),
                         [](const auto& info) {
                             return std::string(info.param.kind == rc::SeikahyouKind::Hend ? "variation_" : "ellipse_") +
                                    std::to_string(info.param.groups);
                         });

// ---- The results tables (menu rows 3 to 6), landscape and portrait: ordinary display numbers,
// an instrument and a rod stored by the main program's save, ordinary and at the masters' limits.

using seikahyou_test::ResultsCase;

class ResultsTables : public seikahyou_test::SeikahyouSheet, public ::testing::WithParamInterface<ResultsCase> {};

TEST_P(ResultsTables, OrdinaryAndLimitTextsInsideTheirFrames) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    const std::string name18 = ofLength("デジタルレベル", schema::kInstrumentNameLength);
    db.Execute("DELETE FROM ComShiyouKIkaimeiMst");
    db.Execute("DELETE FROM ComShiyouHyoushakuMeiMst");
    mc::saveInstrument(db, "A", "1", name18, "No.700123");
    mc::saveRod(db, "A", "1", {"ＬＤ１３", "123456", "654321", "5", "-6", "0.5"});
    insert("HyousekiNo", {{{"標石番号", "BM1"}, {"標石番号Dum", kHalfNumber}},
                          {{"標石番号", "BM2"}, {"標石番号Dum", kFullNumber}},
                          {{"標石番号", "BM4"}, {"標石番号Dum", kDigits}}},
           {{"JobId", "A"}});
    pdfFile = pf.path(GetParam().name + ".pdf");
    const Printed p = printRecorded(pdfFile, [&] {
        const rc::OutputResult r = rc::outputSeikahyou(
            spreadsheet, db, request(GetParam().kind, GetParam().portrait, GetParam().portrait ? "01000001" : ""),
            output(rc::ModePdf));
        ASSERT_TRUE(r.ok()) << r.message;
    });
    expectInFrames(p, {kHalfNumber, kFullNumber, kDigits});
}

INSTANTIATE_TEST_SUITE_P(Kinds, ResultsTables, ::testing::ValuesIn(seikahyou_test::resultsTables()),
                         [](const auto& info) { return info.param.name; });

// The masters' texts the results tables print: an instrument number at the longest the master
// takes in full-width characters (portrait footer, landscape observer block) and an observer's
// name with a blank between its family and given names in the landscape tables' narrow observer
// frame (rows 3 and 6 among them): every text whole inside its frame, the name broken at its
// blank, never inside the family or the given name.
TEST_P(ResultsTables, FullWidthInstrumentNumberAndANamesBlank) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    const std::string name18 = ofLength("デジタルレベル", schema::kInstrumentNameLength);
    db.Execute("DELETE FROM ComShiyouKIkaimeiMst");
    db.Execute("DELETE FROM ComKansokushameiMst");
    mc::saveInstrument(db, "A", "1", name18, kFullWidthNumberAtLimit);
    const std::string observer = "山田　太郎";
    mc::saveObserver(db, "A", "1", "YAMADA", observer);
    pdfFile = pf.path(GetParam().name + "_masters.pdf");
    const Printed p = printRecorded(pdfFile, [&] {
        const rc::OutputResult r = rc::outputSeikahyou(
            spreadsheet, db, request(GetParam().kind, GetParam().portrait, GetParam().portrait ? "01000001" : ""),
            output(rc::ModePdf));
        ASSERT_TRUE(r.ok()) << r.message;
    });
    expectInFrames(p, {observer});
    // The number read in the frame of every text that holds it, whole.
    const QString number = QString::fromStdString(kFullWidthNumberAtLimit);
    int instruments = 0;
    for (const sheet::DrawnText& t : p.frames) {
        if (!t.text.contains(number.left(3))) continue;
        ++instruments;
        EXPECT_FALSE(t.shortened) << t.drawn.toStdString();
        EXPECT_TRUE(paper::textInFrame(p.pages, t).contains(number))
            << paper::textInFrame(p.pages, t).toStdString() << " on page " << t.page;
    }
    EXPECT_GT(instruments, 0);
    // The name's words on paper: the family name and the given name each whole.
    const QString family = QString::fromStdString(observer).section(QChar(0x3000), 0, 0);
    const QString given = QString::fromStdString(observer).section(QChar(0x3000), 1, 1);
    int names = 0;
    for (const PaperPage& page : p.pages)
        for (const PaperWord& w : page.words) {
            if (!w.text.contains(family.left(1)) && !w.text.contains(given.right(1))) continue;
            ++names;
            const QString t = paper::joined(w.text);
            EXPECT_TRUE(t == family || t == given || t == family + given) << testsupport::describe(w);
        }
    EXPECT_GT(names, 0);
}

// ---- Observers' names of one to four words in the results tables' observer frames, against a
// model of the fitting rule's order: a name breaks at its blanks, each word whole, at the
// font's own size, else at the largest smaller size down to 6 pt at which it then fits; a word
// breaks inside only where 6 pt cannot hold the name at its blanks. A name without a blank is
// one word: on one line, smaller down to 6 pt, before it is broken inside.

// The advance of a character in em, the least and the most a face gives it: kanji and the
// ideographic blank are full width; kana may be narrower in a proportional face.
std::pair<double, double> emOf(QChar c) {
    const char16_t u = c.unicode();
    if (u >= 0x3040 && u <= 0x30FF && u != 0x3000) return {0.6, 1.0};
    return {0.95, 1.0};
}

// Whether the words of a name, each whole, go at their blanks into `frame` at `size` (pt on
// paper): with the room and the glyphs taken at their most favourable (`roomy`) or at their
// least. What holds at the least surely holds on paper; what does not hold at the most surely
// does not.
bool holdsWhole(const QStringList& words, const QRectF& frame, double size, bool roomy) {
    const double pad = roomy ? 1.0 : 3.0;
    const double width = (frame.width() - 2 * pad) * 0.995 / size;  // em
    const double height = frame.height() - (roomy ? 1.1 : 2.2);
    const double lineHeight = roomy ? 0.98 : 1.06, lastLine = roomy ? 0.95 : 1.06;
    const int lines = height < lastLine * size ? 0 : static_cast<int>(std::floor((height - lastLine * size) / (lineHeight * size) + 1e-9)) + 1;
    int used = 0;
    double line = -1;
    for (const QString& w : words) {
        double em = 0;
        for (QChar c : w) em += roomy ? emOf(c).first : emOf(c).second;
        if (em > width) return false;
        if (line >= 0 && line + 1.0 + em <= width) {
            line += 1.0 + em;  // the ideographic blank between them: one em
        } else {
            ++used;
            line = em;
        }
    }
    return used <= lines;
}

// The lines of words the paper shows inside a frame: its words grouped by their middle height,
// each line's words joined left to right without blanks.
QStringList linesInFrame(const std::vector<PaperPage>& pages, const sheet::DrawnText& t) {
    std::vector<PaperWord> words;
    for (const PaperWord& w : pages.at(static_cast<std::size_t>(t.page - 1)).words)
        if (t.frame.contains(w.box.center())) words.push_back(w);
    std::sort(words.begin(), words.end(), [](const PaperWord& a, const PaperWord& b) {
        return std::abs(a.box.center().y() - b.box.center().y()) > 0.4 * std::max(a.box.height(), b.box.height())
                   ? a.box.center().y() < b.box.center().y()
                   : a.box.left() < b.box.left();
    });
    QStringList lines;
    double y = -1e9;
    for (const PaperWord& w : words) {
        if (lines.isEmpty() || std::abs(w.box.center().y() - y) > 0.4 * w.box.height()) {
            lines.append(QString());
            y = w.box.center().y();
        }
        lines.back() += paper::joined(w.text);
    }
    return lines;
}

// A name of `words` words of kanji, the longest (the first, second, third or last) `longest`
// characters long and the others one or two, each name of its own characters (`serial`); no
// longer than the master keeps a name.
QString generatedName(int words, int longest, int serial) {
    static const QString pool = QStringLiteral("山田川本木村上中島松井石原小林高橋佐藤伊東野口森谷岡崎坂田池内");
    QStringList out;
    int k = serial * 7;
    const int at = serial % words;
    int others = words - 1;  // their blanks
    for (int i = 0; i < words; ++i)
        if (i != at) others += 1 + (serial + i) % 2;
    longest = std::clamp(longest, 1, schema::kObserverKanjiLength - others);
    for (int i = 0; i < words; ++i) {
        const int n = i == at ? longest : 1 + (serial + i) % 2;
        QString w;
        for (int j = 0; j < n; ++j) w += pool.at(k++ % pool.size());
        out.append(w);
    }
    return out.join(QChar(0x3000));
}

// The frames (level, not turned) of a printed text.
std::vector<sheet::DrawnText> framesOf(const Printed& p, const QString& text) {
    std::vector<sheet::DrawnText> out;
    for (const sheet::DrawnText& t : p.frames)
        if (paper::joined(t.text) == paper::joined(text) && t.degrees == 0 && !t.stacked) out.push_back(t);
    return out;
}

// The names the office met, then generated names of one to four words whose longest word fits
// the frame at the font's own size, needs a smaller size, or is too long even at 6 pt, each
// printed by `print` (which stores the name as the observer's and prints) and read from the
// paper in every level frame that holds it, against the model.
template <class Print>
void expectNamesFittedInOrder(Print&& print) {
    int serial = 0, wholeChecked = 0, sizeChecked = 0;
    auto printName = [&](const QString& name, Printed& p) {
        print(name, serial++, p);
        return framesOf(p, name);
    };
    auto check = [&](const QString& name) {
        SCOPED_TRACE(name.toStdString());
        Printed p;
        const std::vector<sheet::DrawnText> frames = printName(name, p);
        ASSERT_FALSE(frames.empty());
        expectInFrames(p, {}, false);
        const QStringList words = name.split(QChar(0x3000));
        for (const sheet::DrawnText& t : frames) {
            const QStringList lines = linesInFrame(p.pages, t);
            const std::string where = "in " + sheet::cellAddress(t.row, t.col) + ", a frame " +
                                      std::to_string(t.frame.width()) + " x " +
                                      std::to_string(t.frame.height()) + " pt at " + std::to_string(t.size) + " of " +
                                      std::to_string(t.ownSize) + " pt: " + lines.join(" / ").toStdString();
            // The sizes the rule tries: the font's own, then in quarter points down to 6 pt.
            std::vector<double> steps;
            for (double s = t.ownSize; s > 6 - 1e-9; s -= 0.25) steps.push_back(s);
            if (holdsWhole(words, t.frame, 6, false)) {
                // 6 pt holds it at its blanks: every word whole on one line of the paper.
                ++wholeChecked;
                EXPECT_FALSE(t.shortened) << where;
                for (const QString& w : words)
                    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(w); }))
                        << w.toStdString() << " broken " << where;
                // At the largest size that holds it so: no larger step holds it surely.
                for (double s : steps)
                    if (s > t.size + 0.01) {
                        ++sizeChecked;
                        EXPECT_FALSE(holdsWhole(words, t.frame, s, false)) << "it fits at " << s << " pt " << where;
                    }
            }
            if (!holdsWhole(words, t.frame, t.size + 1e-6, true)) {
                // Not whole at its blanks at the size printed: the frame cannot hold it so even at 6 pt.
                EXPECT_FALSE(holdsWhole(words, t.frame, 6, false)) << where;
            }
        }
    };
    const QString met = QStringLiteral("勘解由小路　左衛門　ジョン　スミス");
    check(met);
    Printed probe;
    const std::vector<sheet::DrawnText> frames = printName(met, probe);
    ASSERT_FALSE(frames.empty());
    const QRectF frame = frames.front().frame;
    const double own = frames.front().ownSize;
    auto chars = [&](double size, bool roomy) {
        return static_cast<int>(std::floor((frame.width() - 2 * (roomy ? 1.0 : 3.0)) * 0.995 / size));
    };
    const int atOwn = chars(own, false), atSix = chars(6, false), pastSix = chars(6, true) + 2;
    // Names without a blank are one word: whole on one line down to 6 pt before broken inside.
    check(QStringLiteral("勘解由小路"));
    check(QStringLiteral("長谷川健一郎"));
    for (int longest : {atOwn + 1, atSix, pastSix}) check(generatedName(1, longest, serial));
    for (int words = 2; words <= 4; ++words)
        for (int longest : {atOwn, std::max(atOwn + 1, atSix), pastSix}) check(generatedName(words, longest, serial));
    EXPECT_GT(wholeChecked, 0);
    EXPECT_GT(sizeChecked, 0);
}

TEST_P(ResultsTables, ANameBreaksAtItsBlanksThenShrinksThenInsideAWord) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    expectNamesFittedInOrder([&](const QString& name, int serial, Printed& p) {
        db.Execute("DELETE FROM ComKansokushameiMst");
        mc::saveObserver(db, "A", "1", "OBS", name.toStdString());
        pdfFile = pf.path(GetParam().name + "_name" + std::to_string(serial) + ".pdf");
        p = printRecorded(pdfFile, [&] {
            const rc::OutputResult r = rc::outputSeikahyou(
                spreadsheet, db, request(GetParam().kind, GetParam().portrait, GetParam().portrait ? "01000001" : ""),
                output(rc::ModePdf));
            ASSERT_TRUE(r.ok()) << r.message;
        });
    });
}

// A reference date stored as eight digits prints as the date on the portrait and landscape
// variation tables, and does not stop them.
class ReferenceDate : public seikahyou_test::SeikahyouSheet {};

TEST_F(ReferenceDate, EightDigitsPrintAsTheDate) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    db.Execute("UPDATE KansokuSeikaDataHend SET 基準観測日 = '20240101'");
    for (bool portrait : {true, false}) {
        SCOPED_TRACE(portrait);
        pdfFile = pf.path(portrait ? "reference_date.pdf" : "reference_date_landscape.pdf");
        const rc::OutputResult r = rc::outputSeikahyou(
            spreadsheet, db, request(rc::SeikahyouKind::Hend, portrait, portrait ? "01000001" : ""), output(rc::ModePdf));
        ASSERT_TRUE(r.ok()) << r.message;
        EXPECT_TRUE(reports_test::pdfText(pdfFile).contains("2024/01/01"));
    }
}

// ---- The ellipse- and variation-correction tables (rows 7 and 8) and the deviation tables
// (rows 9 and 10): ordinary display numbers and one at the column's 20 characters whole.

class CorrectionTables : public reports_test::JobSheetFixture {
protected:
    void numbers(int n) {
        std::vector<std::vector<vb::Variant>> rows;
        const std::string ordinary[] = {kHalfNumber, kFullNumber, kFullLimit};
        for (int k = 1; k <= n; ++k) rows.push_back({"A", "BM" + std::to_string(k), ordinary[k % 3]});
        ravo::test::ProgramFolder::insertRows(dbPath, "HyousekiNo", {"JobId", "標石番号", "標石番号Dum"}, rows);
    }
};

TEST_F(CorrectionTables, EllipseTable) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    openJob("rptDaenHoseichiHyou.json");
    pf.insertRows(dbPath, "DaenHoseiChiHyouData", reports_test::kSectionColumns,
                  reports_test::sections("A", reports_test::kProject, "01234567", 6));
    numbers(7);
    rc::buildDaenWorkTables(db, "A", reports_test::kProject);
    pdfAnswer = pf.path("daen_frames.pdf");
    const Printed p = printRecorded(*pdfAnswer, [&] {
        const rc::OutputResult r = rc::fnc_PrintDaenHoseichiHyou(spreadsheet, db, rc::ModePdf, rc::choosePdfPrinter(),
                                                                 reports_test::kProject, pf.dir());
        ASSERT_TRUE(r.ok()) << r.message;
    });
    expectInFrames(p, {kHalfNumber, kFullNumber, kFullLimit});
}

TEST_F(CorrectionTables, VariationTable) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    openJob("rptHendoHoseiKeisan.json");
    std::vector<reports_test::HendRow> rows;
    for (int k = 1; k <= 6; ++k) rows.push_back(reports_test::hendOrdinary(k));
    // The reference date as eight digits, read by the reference date's rule.
    reports_test::insertHendRoute(dbPath, rows, "A", reports_test::kProject, "01234567", vb::Variant("20230401"));
    numbers(6);
    rc::sub_CreateHendHoseiChiHyouRpt(db, "A", 1, reports_test::kProject, "01234567");
    pdfAnswer = pf.path("hend_frames.pdf");
    const Printed p = printRecorded(*pdfAnswer, [&] {
        const rc::OutputResult r = rc::fnc_PrintHendHoseichiHyou(spreadsheet, db, rc::ModePdf, rc::choosePdfPrinter(),
                                                                 reports_test::kProject, "01234567", "###0.0000",
                                                                 pf.dir());
        ASSERT_TRUE(r.ok()) << r.message;
    });
    expectInFrames(p, {kHalfNumber, kFullNumber, kFullLimit, "2023/04/01"});
}

TEST_F(CorrectionTables, DeviationTables) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    openJob("rptKansokuHensaHyou.json");
    reports_test::installTemplate(pf, "rptHensaZensen.json");
    hensa_test::KansokuSet set;
    set.sections = 8;
    set.kanji = "長谷川健一郎";
    hensa_test::saveKansoku(db, "A", set);
    hensa_test::saveZensen(db, "A", 8);
    numbers(9);
    const rc::KansokuChoice choice{hensa_test::kProject, set.classNo, set.tableNo, set.kind};
    rc::buildKansokushaWorkTables(db, "A", choice);
    pdfAnswer = pf.path("observer_frames.pdf");
    Printed p = printRecorded(*pdfAnswer, [&] {
        const rc::OutputResult r = rc::fnc_Print_KansokushaHensahyou(spreadsheet, db, choice, 1, rc::ModePdf,
                                                                     rc::choosePdfPrinter(), pf.dir());
        ASSERT_TRUE(r.ok()) << r.message;
    });
    expectInFrames(p, {kHalfNumber, kFullNumber, kFullLimit});
    rc::buildZensenWorkTables(db, "A", hensa_test::kProject);
    pdfAnswer = pf.path("zensen_frames.pdf");
    p = printRecorded(*pdfAnswer, [&] {
        const rc::OutputResult r = rc::fnc_Print_ZensenHensahyou(spreadsheet, db, hensa_test::kProject, rc::ModePdf,
                                                                 rc::choosePdfPrinter(), pf.dir());
        ASSERT_TRUE(r.ok()) << r.message;
    });
    expectInFrames(p, {kHalfNumber, kFullNumber, kFullLimit});
}

// ---- The variation books and diagrams (rows 11 and 12): ordinary display numbers and a
// full-width one at the column's 20 characters; a number of digits stays text.

struct KnsbCase {
    std::string name;
    rc::KnsbKind kind;
};

// A variation book of one benchmark per display number, stored as the program of its kind
// stores it, with its work rows and graph built; and its diagram printed to PDF.
class KnsbBookJob : public reports_test::JobSheetFixture {
protected:
    void storeBook(rc::KnsbKind kind, const std::vector<std::string>& numbers) {
        const bool observed = kind == rc::KnsbKind::Observed;
        openJob("rptHendKnsb.json");
        for (const char* t : {"rptSeikHendKnsb.json", "変動図（観測）.json", "観測変動図.json"})
            reports_test::installTemplate(pf, t);
        const int n = static_cast<int>(numbers.size());
        for (int k = 1; k <= n; ++k) {
            knsb_test::Row r = knsb_test::observedRow(k);
            if (!observed) {
                r.erase("郡市町");
                r.erase("前回中数");
                r["郡市"] = "郡" + std::to_string(k);
                r["町村"] = "町" + std::to_string(k);
                r["観測比高"] = "1." + std::to_string(100 + k);
                r["正標高補正値"] = "0.000" + std::to_string(k % 10);
                r["正標高補正結果"] = "9." + std::to_string(100 + k);
                r["補正値フラグ"] = "0";
            }
            r["JobId"] = "A";
            r["変動観測簿No"] = "1";
            r["SaveOrder"] = k;
            knsb_test::insertRow(db, observed ? "HendokansokuboData" : "KansokuSeikaDataHKSNB", r);
            db.Execute("INSERT INTO HyousekiNo (JobId, 標石番号, 標石番号Dum) VALUES ('A', ?, ?)",
                       dao::Params{"BM" + std::to_string(k), numbers[static_cast<std::size_t>(k - 1)]});
        }
        rc::buildKnsbWorkRows(db, kind, "A", "1", 0, "###0.0000");
        rc::buildKnsbGraph(db, kind, "A", "1", 0, "###0.0000");
    }
    Printed printDiagram(rc::KnsbKind kind, const std::string& name) {
        rc::KnsbDiagramRequest rq;
        rq.kind = kind;
        rq.jobId = "A";
        rq.bookNo = "1";
        rq.jobFolder = pf.dir() + "A\\";
        rq.programFolder = pf.dir();
        rq.hendoMin = "-30";
        rq.hyokoMin = "0";
        rq.heightFormat = "###0.0000";
        rq.mode = rc::ModePdf;
        rq.printerText = rc::choosePdfPrinter();
        pdfAnswer = pf.path(name);
        return printRecorded(*pdfAnswer, [&] {
            const rc::OutputResult r = rc::fnc_Print_Hendouzu2(spreadsheet, db, rq);
            ASSERT_TRUE(r.ok()) << r.message;
        });
    }
};

class KnsbFrames : public KnsbBookJob, public ::testing::WithParamInterface<KnsbCase> {};

TEST_P(KnsbFrames, BookAndDiagramNumbersInsideTheirFrames) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    const std::string fullLimit = ofLength("交点第一二三四五六七八九十", 20);
    const std::vector<std::string> numbers = {kHalfNumber, kFullNumber, kDigits, fullLimit};
    std::vector<std::string> stored;
    for (int k = 1; k <= 8; ++k) stored.push_back(numbers[static_cast<std::size_t>(k) % numbers.size()]);
    storeBook(GetParam().kind, stored);
    pdfAnswer = pf.path("knsb_book_" + GetParam().name + ".pdf");
    Printed p = printRecorded(*pdfAnswer, [&] {
        const rc::OutputResult r =
            rc::fnc_Print_HendKnsb(spreadsheet, db, GetParam().kind, rc::ModePdf, rc::choosePdfPrinter(), 0, pf.dir());
        ASSERT_TRUE(r.ok()) << r.message;
    });
    {
        SCOPED_TRACE("book");
        expectInFrames(p, {kHalfNumber, kFullNumber, kDigits, fullLimit});
    }
    p = printDiagram(GetParam().kind, "knsb_diagram_" + GetParam().name + ".pdf");
    SCOPED_TRACE("diagram");
    // Every number whole down (or, where a stack cannot hold it, along) its column.
    expectInFrames(p, {kHalfNumber, kFullNumber, kDigits, fullLimit});
    for (const PaperPage& page : p.pages)
        for (const PaperWord& w : page.words) EXPECT_FALSE(w.text.contains("E+")) << testsupport::describe(w);
}

// Display numbers of 1 to 20 characters, half-width, full-width and in Japanese characters,
// in pairs that differ in their last character only: on both diagrams every number prints
// whole inside its frame and no two print alike, read back from the PDF.
class KnsbDiagramNumbers : public KnsbBookJob, public ::testing::WithParamInterface<KnsbCase> {};

TEST_P(KnsbDiagramNumbers, EveryLengthPrintsWholeAndApart) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    const QString stems[] = {QStringLiteral("B12024-0012345678901"), QStringLiteral("ＢＭ２０２４－００１２３４５６７８９０１"),
                             QStringLiteral("交点第一二三四五六七八九十一二三四五六七")};
    const QString lasts[][2] = {{"X", "Y"}, {"Ｘ", "Ｙ"}, {"甲", "乙"}};
    std::vector<std::string> numbers;
    for (int n = 1; n <= 20; ++n)
        for (int kind = 0; kind < 3; ++kind)
            for (const QString& last : lasts[kind]) numbers.push_back((stems[kind].left(n - 1) + last).toStdString());
    storeBook(GetParam().kind, numbers);
    const Printed p = printDiagram(GetParam().kind, "knsb_diagram_numbers_" + GetParam().name + ".pdf");
    ASSERT_EQ(p.pages.size(), 3u);  // 120 benchmarks, 50 to a page
    expectInFrames(p, numbers);
    // Each number read in its own cell of the number row, whole; no two alike.
    std::set<std::string> printed;
    int cells = 0;
    for (const sheet::DrawnText& t : p.frames) {
        if ((t.row - 2) % rc::kKnsbDiagramPageRows != 0 || t.col < 2) continue;
        ++cells;
        const std::string read = paper::textInFrame(p.pages, t).toStdString();
        EXPECT_EQ(read, paper::joined(t.text).toStdString()) << "page " << t.page << " column " << t.col;
        EXPECT_TRUE(t.fits && !t.shortened) << t.text.toStdString() << " printed as " << t.drawn.toStdString();
        EXPECT_GE(t.size, sheet::kLeastLegiblePoints - 0.01) << t.text.toStdString();
        EXPECT_TRUE(printed.insert(read).second) << read << " printed twice";
    }
    EXPECT_EQ(cells, static_cast<int>(numbers.size()));
}

INSTANTIATE_TEST_SUITE_P(Books, KnsbDiagramNumbers,
                         ::testing::Values(KnsbCase{"observed", rc::KnsbKind::Observed},
                                           KnsbCase{"results", rc::KnsbKind::Results}),
                         [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Books, KnsbFrames,
                         ::testing::Values(KnsbCase{"observed", rc::KnsbKind::Observed},
                                           KnsbCase{"results", rc::KnsbKind::Results}),
                         [](const auto& info) { return info.param.name; });

// ---- The accuracy-control sheet (row 13): instruments and rods stored by the main program's
// save, ordinary and at the masters' limits, print their names and numbers without a mark.

TEST_F(CorrectionTables, AccuracyControlSheet) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    openJob("地域図精度管理.json");
    pf.insertRows(dbPath, "wSeidoKanri", {"JobId", "事業番号", "観測者１", "測器１", "測器２", "標尺１", "標尺２"},
                  {{"A", reports_test::kProject, "1", "1", "2", "1", "2"}});
    mc::saveObserver(db, "A", "1", "SATO", "佐藤一郎");
    const std::string name18 = ofLength("デジタルレベル", schema::kInstrumentNameLength);
    const std::string rod10 = ofLength("ＬＤ１３", schema::kRodNameLength);
    mc::saveInstrument(db, "A", "1", "デジタルレベル", "No.700123");
    mc::saveInstrument(db, "A", "2", name18, "No.700124");
    mc::saveRod(db, "A", "1", {"ＬＤ１３", "123456", "654321", "5", "-6", "0.5"});
    mc::saveRod(db, "A", "2", {rod10, "123457", "654322", "5", "-6", "0.5"});
    const std::string pdf = pf.path("seido_frames.pdf");
    pdfAnswer = pdf;
    const Printed p = printRecorded(pdf, [&] {
        const rc::OutputResult r =
            rc::seidoSheetOutput(spreadsheet, db, reports_test::kProject, "テスト測量株式会社", context(rc::ModePdf));
        ASSERT_TRUE(r.ok()) << r.message;
    });
    expectInFrames(p, {"デジタルレベル", name18, "No.700123", "No.700124", "ＬＤ１３", rod10, "123456", "654322"});
    for (const PaperPage& page : p.pages)
        for (const PaperWord& w : page.words)
            EXPECT_FALSE(w.text.contains(QString::fromUtf8(rc::kShortenedMark))) << testsupport::describe(w);
}

// The accuracy sheet's figures at their 10-character limit (closure, tolerance with its unit,
// total distance in brackets with its unit): each prints whole on one line inside its frame,
// smaller where it must be, never broken inside itself.
TEST_F(CorrectionTables, AccuracyFiguresAtTheirLimitOnOneLine) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    openJob("地域図精度管理.json");
    const std::string closure = ofLength("-12.345678", schema::kFigureLength);
    const std::string tolerance = ofLength("2.5√12.988", schema::kFigureLength);
    const std::string distance = ofLength("1234.56789", schema::kFigureLength);
    pf.insertRows(dbPath, "wSeidoKanri", {"JobId", "事業番号", "閉合差", "許容範囲", "総距離"},
                  {{"A", reports_test::kProject, closure, tolerance, distance}});
    const std::string pdf = pf.path("seido_figures.pdf");
    pdfAnswer = pdf;
    const Printed p = printRecorded(pdf, [&] {
        const rc::OutputResult r =
            rc::seidoSheetOutput(spreadsheet, db, reports_test::kProject, "テスト測量株式会社", context(rc::ModePdf));
        ASSERT_TRUE(r.ok()) << r.message;
    });
    const std::string figures[] = {closure, tolerance + "mm", "(" + distance + "km)"};
    expectInFrames(p, {figures[0], figures[1], figures[2]});
    for (const std::string& figure : figures) {
        SCOPED_TRACE(figure);
        int found = 0;
        for (const sheet::DrawnText& t : p.frames) {
            if (t.text != QString::fromStdString(figure)) continue;
            ++found;
            EXPECT_FALSE(t.drawn.contains('\n')) << "broken as \"" << t.drawn.toStdString() << "\"";
            EXPECT_EQ(paper::textInFrame(p.pages, t).toStdString(), paper::joined(t.text).toStdString());
            // Its words on the paper stand on one line.
            for (const PaperWord& w : p.pages[static_cast<std::size_t>(t.page - 1)].words)
                if (t.frame.contains(w.box.center())) {
                    EXPECT_NEAR(w.box.top(), t.ink.top(), 1.0) << testsupport::describe(w);
                }
        }
        EXPECT_EQ(found, 1);
    }
}

// ---- The preliminary report (row 2): ordinary display numbers, the head's instrument stored
// by the main program's save.

class SokuhouFrames : public sokuhou_test::SokuhouJob {};

TEST_F(SokuhouFrames, OrdinaryNumbersInsideTheirFrames) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    addReport(sokuhou_test::ordinaryRows(4));
    const char* const numbers[] = {"BM2024-001", "交点第１２３４号"};
    for (int k = 1; k <= 4; ++k)
        db.Execute("UPDATE HyousekiNo SET 標石番号Dum = ? WHERE 標石番号 = ?", numbers[k % 2], "BM" + std::to_string(k));
    // The instrument at the master's limits (name and number), as the main program stores it.
    const std::string name18 = ofLength("デジタルレベル", schema::kInstrumentNameLength);
    const std::string number44 = ofLength("No.700123-", schema::kInstrumentNumberLength);
    const std::string stored = mc::composeKikaimei(name18, number44);
    db.Execute("UPDATE KansokuHead SET 使用機械名 = ?", stored);
    const rc::SokuhouChain ch = chain();
    ASSERT_TRUE(ch.ok) << ch.message;
    pdfAnswer = pf.path("sokuhou_frames.pdf");
    const Printed p = printRecorded(*pdfAnswer, [&] { ASSERT_TRUE(print(ch, rc::ModePdf).ok()); });
    // The instrument as stored (name, blank, number) is one text of the head's frame, wrapped
    // in it: the frame holds it whole, the name and the number each whole in it.
    expectInFrames(p, {kHalfNumber, kFullNumber, name18, stored});
    for (const PaperPage& page : p.pages)
        for (const PaperWord& w : page.words)
            EXPECT_FALSE(w.text.contains(QString::fromUtf8(rc::kShortenedMark))) << testsupport::describe(w);
}

// The instrument on the preliminary report's head, its number at the master's limit in
// full-width characters after a name of 18 full-width characters: whole, legible, inside its
// frame.
TEST_F(SokuhouFrames, FullWidthInstrumentNumberAtTheMastersLimitWhole) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    addReport(sokuhou_test::ordinaryRows(4));
    const std::string name18 = ofLength("デジタルレベル", schema::kInstrumentNameLength);
    const std::string stored = mc::composeKikaimei(name18, kFullWidthNumberAtLimit);
    db.Execute("UPDATE KansokuHead SET 使用機械名 = ?", stored);
    const rc::SokuhouChain ch = chain();
    ASSERT_TRUE(ch.ok) << ch.message;
    pdfAnswer = pf.path("sokuhou_full_width_number.pdf");
    const Printed p = printRecorded(*pdfAnswer, [&] { ASSERT_TRUE(print(ch, rc::ModePdf).ok()); });
    expectInFrames(p, {stored});
    for (const PaperPage& page : p.pages)
        for (const PaperWord& w : page.words)
            EXPECT_FALSE(w.text.contains(QString::fromUtf8(rc::kShortenedMark))) << testsupport::describe(w);
}

// The observer's name on the preliminary report's head, by the fitting rule's order.
TEST_F(SokuhouFrames, ANameBreaksAtItsBlanksThenShrinksThenInsideAWord) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    addReport(sokuhou_test::ordinaryRows(4));
    expectNamesFittedInOrder([&](const QString& name, int serial, Printed& p) {
        db.Execute("UPDATE ComKansokushameiMst SET 観測者名漢字 = ?", name.toStdString());
        const rc::SokuhouChain ch = chain();
        ASSERT_TRUE(ch.ok) << ch.message;
        pdfAnswer = pf.path("sokuhou_name" + std::to_string(serial) + ".pdf");
        p = printRecorded(*pdfAnswer, [&] { ASSERT_TRUE(print(ch, rc::ModePdf).ok()); });
    });
}

// ---- The area map and route covers (row 14): ordinary texts and a route list.

TEST_F(CorrectionTables, CoverSheet) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    openJob("地域図.json");
    pf.insertRows(dbPath, "wShuboHyousi",
                  {"JobId", "事業番号", "地区名", "等級名", "会社名", "作業経費", "観測年度", "観測期間From", "観測期間To"},
                  {{"A", reports_test::kProject, "房総", "一等", "株式会社関東測量設計", "", "令和５年度", "2023/04/01",
                    "2023/09/30"}});
    std::vector<std::vector<vb::Variant>> routes;
    for (int n = 1; n <= 7; ++n)
        routes.push_back({"A", "0001-00" + std::to_string(n), reports_test::kProject, "0100000" + std::to_string(n), n});
    pf.insertRows(dbPath, "EditData", {"JobId", "鎖部No", "事業番号", "路線番号", "GroupCount"}, routes);
    const std::string pdf = pf.path("cover_frames.pdf");
    pdfAnswer = pdf;
    const Printed p = printRecorded(pdf, [&] {
        const rc::OutputResult r = rc::coverSheetOutput(spreadsheet, db, 0, reports_test::kProject, context(rc::ModePdf));
        ASSERT_TRUE(r.ok()) << r.message;
    });
    expectInFrames(p, {"株式会社関東測量設計"});
}

// ---- What the masters and the job catalogue take, at the longest each box takes in half-width
// (names and numbers, and the widest letter) and in full-width characters, counted as the box counts them (bytes of the code page, a
// full-width character two, or characters), through every report that prints it: each text
// whole inside its frame, at 6 pt or more, none shortened.

// How a box counts what is typed, and the most it takes.
struct BoxLimit {
    const char* box;
    bool bytes;  // bytes of the code page; else characters
    int limit;
};

// The longest texts the boxes take, all half-width or all full-width.
struct LongestTaken {
    std::string observer;       // 観測者名
    std::string observerKanji;  // 観測者名漢字
    std::string instrument;     // 使用機械名
    std::string number;         // 使用機械番号
    mc::Rod rod;                // 使用標尺名, A標尺番号, B標尺番号
    std::string district;       // 地区名漢字 of the catalogue
    std::string company;        // 会社名 of the catalogue
    std::string name;           // for the files: "half_width" or "full_width"
};

// The boxes as the observer, instrument and rod masters and the catalogue count them.
const BoxLimit kObserverBox{"観測者名", true, schema::kObserverNameBytes};
const BoxLimit kObserverKanjiBox{"観測者名漢字", true, schema::kObserverKanjiBytes};
const BoxLimit kInstrumentBox{"使用機械名", false, schema::kInstrumentNameLength};
const BoxLimit kNumberBox{"使用機械番号", true, schema::kInstrumentNumberBytes};
const BoxLimit kRodBox{"使用標尺名", true, 10};
const BoxLimit kRodNumberBox{"A標尺番号, B標尺番号", true, 6};
const BoxLimit kDistrictBox{"地区名漢字", true, schema::kDistrictBytes};
const BoxLimit kCompanyBox{"会社名", false, schema::kCompanyLength};

// A text's length as `box` counts it.
int countedLength(const BoxLimit& box, const std::string& text) {
    return box.bytes ? static_cast<int>(vb::sjisLength(text)) : static_cast<int>(QString::fromStdString(text).size());
}

// The forms the longest texts are typed in: half-width names and numbers, the widest
// half-width letter throughout (with the names' blanks), full-width characters.
enum class Form { HalfWidth, WidestLetters, FullWidth };
const Form kForms[] = {Form::HalfWidth, Form::WidestLetters, Form::FullWidth};

LongestTaken longestTaken(Form form) {
    LongestTaken t;
    if (form == Form::FullWidth) {
        t.name = "full_width";
        t.observer = ofLength("ＷＡＴＡＮＡＢＥ", schema::kObserverNameBytes / 2);
        t.observerKanji = ofLength("長谷川健一郎", schema::kObserverKanjiBytes / 2);
        t.instrument = ofLength("デジタルレベル", schema::kInstrumentNameLength);
        t.number = kFullWidthNumberAtLimit;
        t.rod = {"ＬＤ１３Ｘ", "１２３", "６５４", "5", "-6", "0.5"};
        t.district = ofLength("房総半島南部（館山・南房総）", schema::kDistrictBytes / 2);
        t.company = ofLength("株式会社関東測量設計コンサルタント", schema::kCompanyLength);
        return t;
    }
    t.name = "half_width";
    t.observer = "MCWILLIAMS-WATANABE KM";
    t.observerKanji = "WATANABE KIMIKO ELIZABETH ANN SMITH-JONES MCWILLIAMS";
    t.instrument = "DIGITAL LEVEL DL50";
    t.number = ofLength("No.700123456789", schema::kInstrumentNumberBytes);
    t.rod = {"BARCODE-LD", "123456", "654321", "5", "-6", "0.5"};
    t.district = ofLength("MINAMIBOSO SHIRAHAMA-MACHI CHIKURA TATEYAMA KAMOGAWA ", schema::kDistrictBytes - 1) + "X";
    t.company = "KANTO SURVEY & DESIGN CONSULTANTS CO.LTD";
    if (form == Form::WidestLetters) {
        t.name = "widest_letters";
        for (std::string* text : {&t.observer, &t.observerKanji, &t.instrument, &t.number, &t.rod.name, &t.rod.rodA,
                                  &t.rod.rodB, &t.district, &t.company})
            for (char& c : *text) c = c == ' ' ? ' ' : 'W';
    }
    return t;
}

// The sheet program's own boxes, which count characters: a text of `length` characters in the
// form's width (half-width from `half`, its letters and digits the widest letter in the widest
// form; full-width from `full`), never ending in a blank.
std::string typedAs(Form form, const std::string& half, const std::string& full, int length) {
    if (form == Form::FullWidth) return ofLength(full, length);
    std::string t = ofLength(half, length);
    if (form == Form::WidestLetters)
        for (char& c : t) c = c == ' ' ? ' ' : 'W';
    if (!t.empty() && t.back() == ' ') t.back() = 'X';
    return t;
}

// A column of a sheet table and the text typed into its box.
struct TypedColumn {
    std::string column;
    std::string text;
};

// The accuracy-control header's boxes at their limits.
std::vector<TypedColumn> accuracyHeader(Form form) {
    std::vector<TypedColumn> out = {
        {"作業名", typedAs(form, "LEVELLING RESURVEY-2024", "一等水準測量（改測）作業", schema::kWorkNameLength)},
        {"作業計画機関名", typedAs(form, "GEOSPATIAL INFO AUTHORITY", "国土地理院測地部測地基準課", schema::kWorkNameLength)},
        {"摘要", typedAs(form, "RESURVEY OF SECTIONS 12 TO 15 AFTER HEAVY RAIN; RODS CHECKED",
                         "降雨のため区間１２から１５を再測した。標尺は検定済み。", schema::kRemarksLength)},
        {"経験年数１", typedAs(form, "12", "１２", schema::kExperienceLength)}};
    const char* const people[] = {"主任技術者", "作業班長", "点検者"};
    const char* const names[][2] = {{"SATO ICHIRO", "長谷川健一郎左衛門"}, {"SUZUKI JIRO", "佐々木由美子右京"},
                                    {"TANAKA SABURO", "渡辺真之介之助丸"}};
    for (int i = 0; i < 3; ++i) out.push_back({people[i], typedAs(form, names[i][0], names[i][1], schema::kPersonLength)});
    int k = 0;
    for (const char* figure : {"閉合差", "許容範囲", "総距離", "埋標点数", "標石", "金属標", "再測量", "総測点数", "再測率",
                               "１ｋｍ当りの標準偏差", "交点の標準偏差"}) {
        const std::string digits = std::to_string(1234567890 - 111111 * ++k);
        out.push_back({figure, typedAs(form, digits.substr(0, 4) + "." + digits.substr(4), "１２３４．５６７８９０",
                                       schema::kFigureLength)});
    }
    return out;
}

// Each text at the most its box takes, counted as the box counts it; the catalogue takes the
// district and refuses it a character longer.
void expectLongestTaken(const LongestTaken& t) {
    const std::pair<BoxLimit, std::string> texts[] = {
        {kObserverBox, t.observer},  {kObserverKanjiBox, t.observerKanji}, {kInstrumentBox, t.instrument},
        {kNumberBox, t.number},      {kRodBox, t.rod.name},                {kRodNumberBox, t.rod.rodA},
        {kRodNumberBox, t.rod.rodB}, {kDistrictBox, t.district},           {kCompanyBox, t.company}};
    for (const auto& [box, text] : texts) EXPECT_EQ(countedLength(box, text), box.limit) << box.box << ": " << text;
    EXPECT_EQ(mc::Catalog::checkEntry("A", "BOSO", t.district, "1"), "");
    EXPECT_NE(mc::Catalog::checkEntry("A", "BOSO", t.district + "X", "1"), "");
}

// The texts a report prints of them: each inside the frame of every cell whose text holds it,
// whole on the paper there (wrapped as the frame wraps it), none shortened and no mark on the
// pages; every word inside its frame, at 6 pt or more, clear of the rules.
void expectTakenWhole(const Printed& p, const std::vector<std::string>& texts) {
    expectInFrames(p);
    for (const std::string& text : texts) {
        const QString wanted = paper::joined(QString::fromStdString(text));
        int cells = 0;
        for (const sheet::DrawnText& t : p.frames) {
            if (!paper::joined(t.text).contains(wanted)) continue;
            ++cells;
            EXPECT_FALSE(t.shortened) << text << " shortened to " << t.drawn.toStdString();
            EXPECT_TRUE(paper::textInFrame(p.pages, t).contains(wanted))
                << text << " reads \"" << paper::textInFrame(p.pages, t).toStdString() << "\" in its frame on page "
                << t.page;
        }
        EXPECT_GT(cells, 0) << text << " is printed in no cell";
    }
    for (const PaperPage& page : p.pages)
        for (const PaperWord& w : page.words)
            EXPECT_FALSE(w.text.contains(QString::fromUtf8(rc::kShortenedMark))) << testsupport::describe(w);
}

// The results tables: the observer's names in the footer and the observer block, the
// instrument and the rod as the masters hold them.

TEST_P(ResultsTables, LongestTakenTextsWholeInEveryWidth) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    for (Form form : kForms) {
        const LongestTaken t = longestTaken(form);
        SCOPED_TRACE(t.name);
        expectLongestTaken(t);
        for (const char* master : {"ComKansokushameiMst", "ComShiyouKIkaimeiMst", "ComShiyouHyoushakuMeiMst"})
            db.Execute(std::string("DELETE FROM ") + master);
        mc::saveObserver(db, "A", "1", t.observer, t.observerKanji);
        mc::saveInstrument(db, "A", "1", t.instrument, t.number);
        mc::saveRod(db, "A", "1", t.rod);
        pdfFile = pf.path(GetParam().name + "_taken_" + t.name + ".pdf");
        const Printed p = printRecorded(pdfFile, [&] {
            const rc::OutputResult r = rc::outputSeikahyou(
                spreadsheet, db, request(GetParam().kind, GetParam().portrait, GetParam().portrait ? "01000001" : ""),
                output(rc::ModePdf));
            ASSERT_TRUE(r.ok()) << r.message;
        });
        std::vector<std::string> texts = {t.observerKanji, t.instrument, t.number, t.rod.name, t.rod.rodA, t.rod.rodB};
        if (GetParam().portrait) texts.push_back(t.observer);
        expectTakenWhole(p, texts);
    }
}

// The preliminary report's head: the district, the company, the observer, the instrument and the rod.
TEST_F(SokuhouFrames, LongestTakenTextsWholeInEveryWidth) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    addReport(sokuhou_test::ordinaryRows(4));
    for (Form form : kForms) {
        const LongestTaken t = longestTaken(form);
        SCOPED_TRACE(t.name);
        db.Execute("UPDATE ComJigyoBangoMst SET 地区名漢字 = ?", t.district);
        db.Execute("UPDATE ComKansokushameiMst SET 観測者名 = ?, 観測者名漢字 = ?", t.observer, t.observerKanji);
        db.Execute("UPDATE KansokuHead SET 使用機械名 = ?, 使用標尺名 = ?", mc::composeKikaimei(t.instrument, t.number),
                   mc::composeHyoushakumei(t.rod.name, t.rod.rodA, t.rod.rodB));
        const rc::SokuhouChain ch = rc::fnc_CreateSokuhouTables(db, "A", t.company, sokuhou_test::kProject,
                                                                sokuhou_test::kRoute, sokuhou_test::kReport, "0");
        ASSERT_TRUE(ch.ok) << ch.message;
        pdfAnswer = pf.path("sokuhou_taken_" + t.name + ".pdf");
        const Printed p = printRecorded(*pdfAnswer, [&] { ASSERT_TRUE(print(ch, rc::ModePdf).ok()); });
        expectTakenWhole(p, {t.district, t.company, t.observerKanji, t.instrument, t.number, t.rod.name});
    }
}

// The accuracy-control sheet: the district, the company, the observer, the instrument and the
// rod, and every box of the accuracy-control header.
TEST_F(CorrectionTables, AccuracySheetLongestTakenTextsWholeInEveryWidth) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    openJob("地域図精度管理.json");
    for (Form form : kForms) {
        const LongestTaken t = longestTaken(form);
        SCOPED_TRACE(t.name);
        for (const char* table : {"wSeidoKanri", "ComKansokushameiMst", "ComShiyouKIkaimeiMst", "ComShiyouHyoushakuMeiMst",
                                  "ComJigyoBangoMst"})
            db.Execute(std::string("DELETE FROM ") + table);
        std::vector<std::string> columns = {"JobId", "事業番号", "観測者１", "測器１", "標尺１"};
        std::vector<vb::Variant> values = {"A", reports_test::kProject, "1", "1", "1"};
        std::vector<std::string> texts = {t.district, t.company, t.observerKanji, t.instrument, t.number, t.rod.name,
                                          t.rod.rodA, t.rod.rodB};
        for (const TypedColumn& c : accuracyHeader(form)) {
            EXPECT_LE(static_cast<int>(QString::fromStdString(c.text).size()), schema::kRemarksLength);
            columns.push_back(c.column);
            values.push_back(c.text);
            texts.push_back(c.text);
        }
        pf.insertRows(dbPath, "wSeidoKanri", columns, {values});
        pf.insertRows(dbPath, "ComJigyoBangoMst", {"JobId", "事業番号", "地区名漢字"}, {{"A", reports_test::kProject, t.district}});
        mc::saveObserver(db, "A", "1", t.observer, t.observerKanji);
        mc::saveInstrument(db, "A", "1", t.instrument, t.number);
        mc::saveRod(db, "A", "1", t.rod);
        const std::string pdf = pf.path("seido_taken_" + t.name + ".pdf");
        pdfAnswer = pdf;
        const Printed p = printRecorded(pdf, [&] {
            const rc::OutputResult r =
                rc::seidoSheetOutput(spreadsheet, db, reports_test::kProject, t.company, context(rc::ModePdf));
            ASSERT_TRUE(r.ok()) << r.message;
        });
        expectTakenWhole(p, texts);
    }
}

// The observer's name in kanji and the district stored longer than the master and the catalogue
// take (an older job, a restored dump), in half-width characters: each cut where its box stops
// counting, in bytes (the mark two), and the rest printed whole in its frame.
TEST_F(CorrectionTables, AccuracySheetTextsStoredLongerCutWhereTheirBoxesStop) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    openJob("地域図精度管理.json");
    pf.insertRows(dbPath, "wSeidoKanri", {"JobId", "事業番号", "観測者１"}, {{"A", reports_test::kProject, "1"}});
    const LongestTaken t = longestTaken(Form::HalfWidth);
    // The district's column holds 250 characters: one of them full-width makes it longer.
    const std::string kanji = t.observerKanji + "-X", district = "Ｘ" + t.district.substr(1);
    pf.insertRows(dbPath, "ComJigyoBangoMst", {"JobId", "事業番号", "地区名漢字"}, {{"A", reports_test::kProject, district}});
    mc::saveObserver(db, "A", "1", t.observer, kanji);
    pdfAnswer = pf.path("seido_stored_longer.pdf");
    const Printed p = printRecorded(*pdfAnswer, [&] {
        const rc::OutputResult r =
            rc::seidoSheetOutput(spreadsheet, db, reports_test::kProject, t.company, context(rc::ModePdf));
        ASSERT_TRUE(r.ok()) << r.message;
    });
    expectInFrames(p);
    const QString mark = QString::fromUtf8(rc::kShortenedMark);
    for (const auto& [stored, box] : {std::pair{kanji, kObserverKanjiBox}, std::pair{district, kDistrictBox}}) {
        // Its longest start of the limit less the mark's two bytes, then the mark.
        QString shown;
        for (QChar c : QString::fromStdString(stored)) {
            if (testsupport::widthUnits(shown + c) > box.limit - 2) break;
            shown += c;
        }
        shown += mark;
        int cells = 0;
        for (const sheet::DrawnText& d : p.frames) {
            if (d.text != shown) continue;
            ++cells;
            EXPECT_FALSE(d.shortened) << d.drawn.toStdString();
            EXPECT_EQ(paper::textInFrame(p.pages, d), paper::joined(shown)) << box.box;
        }
        EXPECT_EQ(cells, 1) << box.box << " is not printed as " << shown.toStdString();
    }
}

// The deviation tables per observer and per instrument: the observer's names, the instrument's
// name and number and the instrument and rod lines, as the deviation program stores them from
// the masters.
TEST_F(CorrectionTables, DeviationTablesLongestTakenTextsWholeInEveryWidth) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    openJob("rptKansokuHensaHyou.json");
    reports_test::installTemplate(pf, "rptKansokuHensaHyou2.json");
    for (Form form : kForms) {
        const LongestTaken t = longestTaken(form);
        SCOPED_TRACE(t.name);
        const std::string instrumentLine = mc::composeKikaimei(t.instrument, t.number);
        const std::string rodLine = mc::composeHyoushakumei(t.rod.name, t.rod.rodA, t.rod.rodB);
        for (int kind : {0, 1}) {
            SCOPED_TRACE(kind);
            hensa_test::KansokuSet set;
            set.kind = kind;
            set.classNo = std::to_string(kind + 1);
            set.sections = 8;
            set.tableNo = std::to_string(static_cast<int>(form) + 1);
            set.name = kind == 0 ? t.observer : t.instrument;
            set.kanji = kind == 0 ? t.observerKanji : t.number;
            set.instrument = instrumentLine;
            set.rod = rodLine;
            hensa_test::saveKansoku(db, "A", set);
            const rc::KansokuChoice choice{hensa_test::kProject, set.classNo, set.tableNo, set.kind};
            rc::buildKansokushaWorkTables(db, "A", choice);
            pdfAnswer = pf.path("deviation" + std::to_string(kind) + "_taken_" + t.name + ".pdf");
            const Printed p = printRecorded(*pdfAnswer, [&] {
                const rc::OutputResult r = rc::fnc_Print_KansokushaHensahyou(spreadsheet, db, choice, 1, rc::ModePdf,
                                                                             rc::choosePdfPrinter(), pf.dir());
                ASSERT_TRUE(r.ok()) << r.message;
            });
            expectTakenWhole(p, {set.name, set.kanji, t.instrument, t.number, t.rod.name, t.rod.rodA, t.rod.rodB});
        }
    }
}

// The covers, the attachment and the back: the district the sheet program takes from the
// catalogue, the company, and the sheet program's own boxes.
TEST_F(CorrectionTables, CoversLongestTakenTextsWholeInEveryWidth) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    openJob("地域図.json");
    for (Form form : kForms) {
        const LongestTaken t = longestTaken(form);
        SCOPED_TRACE(t.name);
        for (const char* table : {"wShuboHyousi", "wSeikahyouHyousi", "wSokuhouBessi", "wSeikahyouUra"})
            db.Execute(std::string("DELETE FROM ") + table);
        // The sheet program's own boxes of the attachment and the back (characters).
        const std::string fixedPoint = typedAs(form, "BM 1234 AT THE NORTH GATE OF THE SHIRAHAMA TOWN OFFICE, ",
                                               "白浜町役場北門脇の一等水準点第１２３４号（標石）、", schema::kFixedPointLength);
        const std::string scale = typedAs(form, "1/25000000", "２５，０００分の１", schema::kBackScaleLength);
        const std::string cost = typedAs(form, "JPY 12,345,678,900-", "金一二三四五六七八九〇円也（税込）", schema::kBackCostLength);
        const std::string result = typedAs(form, "HEIGHTS OF 1234 BENCHMARKS DETERMINED; ",
                                           "水準点１２３４点の標高を決定し成果表を作成した。", schema::kBackResultLength);
        pf.insertRows(dbPath, "wSeikahyouUra", {"JobId", "事業番号", "縮尺", "作業経費", "作業結果"},
                      {{"A", reports_test::kProject, scale, cost, result}});
        for (const char* table : {"wShuboHyousi", "wSeikahyouHyousi"})
            pf.insertRows(dbPath, table, {"JobId", "事業番号", "地区名", "等級名", "会社名", "観測年度", "観測期間From", "観測期間To"},
                          {{"A", reports_test::kProject, t.district, "一等", t.company, "令和５年度", "2023/04/01",
                            "2023/09/30"}});
        pf.insertRows(dbPath, "wSokuhouBessi", {"JobId", "事業番号", "地区名", "観測年度", "不動点名"},
                      {{"A", reports_test::kProject, t.district, "０５", fixedPoint}});
        for (int kind : {0, 1, 2, 3}) {
            SCOPED_TRACE(kind);
            const std::string pdf = pf.path("cover" + std::to_string(kind) + "_taken_" + t.name + ".pdf");
            pdfAnswer = pdf;
            const Printed p = printRecorded(pdf, [&] {
                const rc::OutputResult r =
                    rc::coverSheetOutput(spreadsheet, db, kind, reports_test::kProject, context(rc::ModePdf));
                ASSERT_TRUE(r.ok()) << r.message;
            });
            const std::vector<std::string> texts = kind == 3   ? std::vector<std::string>{scale, cost, result}
                                                   : kind == 1 ? std::vector<std::string>{t.district, fixedPoint}
                                                               : std::vector<std::string>{t.district, t.company};
            expectTakenWhole(p, texts);
        }
    }
}

}  // namespace frames_test
