// Identifiers on paper: no two different display numbers, instrument numbers or the instrument
// and rod lines that hold them print alike on any page, and the staff line of the accuracy-control
// sheet keeps every name whole on its label's line.
// - Generated: in every cell of every report page that holds an identifier, texts of each width
//   (half-width, full-width, mixed) at the display number column's 20 characters and the
//   instrument number column's 59, beside every text that differs from them at one place, read
//   back from the renderer's record of what it drew: each printed whole, so no two alike.
// - On paper: two display numbers of 20 full-width characters that differ in their last one on
//   the preliminary report and the portrait results tables, and two instrument numbers of 59
//   characters that differ after the 44th on the accuracy-control sheet, read from the PDF.

#include "HensaFixture.h"
#include "SeikahyouSheetFixture.h"
#include "SokuhouFixture.h"
#include "mainframe/core/Comments.h"
#include "reports/core/DaenHoseichiHyou.h"
#include "reports/core/HendHoseiHyou.h"
#include "reports/core/HensaHyou.h"
#include "reports/core/SeidoKanri.h"
#include "reports/core/SeikahyouSheet.h"
#include "sheet/PageCheck.h"
#include "sheet/Render.h"
#include "support/PaperCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace identifiers_test {

namespace rc = reports::core;
namespace mc = mainframe::core;
using testsupport::PaperPage;
using testsupport::PaperWord;

enum class Width { Half, Full, Mixed };
const char* widthName(Width w) { return w == Width::Half ? "half-width" : w == Width::Full ? "full-width" : "mixed"; }

// The characters a text of a width class is made of: the i-th of a text, and another of the same
// class in its place. No text reads as a number or a date: it starts with a letter (or a kanji).
QString characterAt(Width w, int i, bool other) {
    static const QString halfLetters = "BMKNPRTX", halfDigits = "0123456789";
    static const QString fullKanji = "交点第基準水", fullDigits = "０１２３４５６７８９";
    static const QString fullLetters = "ＢＭＫＮＰＲＴＸ";
    const int shift = other ? 1 : 0;
    auto pick = [&](const QString& set, int k) { return set.mid((k + shift) % set.size(), 1); };
    switch (w) {
    case Width::Half: return i < 2 ? pick(halfLetters, i) : pick(halfDigits, i);
    case Width::Full: return i < 3 ? pick(fullKanji, i) : pick(fullDigits, i);
    case Width::Mixed:
        if (i == 0) return pick(fullLetters, i);
        return i % 2 == 1 ? pick(halfDigits, i) : pick(fullDigits, i);
    }
    return {};
}

// A text of `length` characters of a width class, and beside it every text that differs from it
// at one place (the first, the second, … the last): length + 1 texts, no two alike.
std::vector<QString> textsApartAtEachPlace(Width w, int length) {
    QString base;
    for (int i = 0; i < length; ++i) base += characterAt(w, i, false);
    std::vector<QString> out{base};
    for (int i = 0; i < length; ++i) {
        QString t = base;
        t.replace(i, 1, characterAt(w, i, true));
        out.push_back(t);
    }
    return out;
}

// The cells of a sheet's pages that hold an identifier (a merged area by its top-left cell).
std::vector<std::pair<int, int>> identifierCells(const sheet::Worksheet& ws) {
    std::set<std::pair<int, int>> out;
    for (const sheet::Page& page : sheet::paginate(ws))
        for (int r = page.firstRow; r <= page.lastRow; ++r)
            for (int c = page.firstCol; c <= page.lastCol; ++c) {
                if (!ws.holdsValue(r, c) || !ws.styleAt(r, c).identifier) continue;
                out.insert({r, c});
            }
    return {out.begin(), out.end()};
}

// Every page of the sheet drawn while recording; what each cell printed.
std::map<std::pair<int, int>, sheet::DrawnText> drawnCells(const sheet::Worksheet& ws) {
    std::map<std::pair<int, int>, sheet::DrawnText> out;
    sheet::TextFrameRecording recording;
    for (const sheet::Page& page : sheet::paginate(ws)) {
        recording.clear();
        sheet::pageImage(page, 12);
        for (const sheet::DrawnText& t : recording.texts()) out[{t.row, t.col}] = t;
    }
    return out;
}

// Every identifier cell of the filled sheet given each generated set's texts in turn (each cell
// a different text of the set at a time, so every cell shows every text): each printed whole,
// never shortened nor in "#" signs, and no two texts of a set printed alike in one cell. Gives the
// number of identifier cells.
int expectIdentifiersApart(sheet::Worksheet& ws, const std::string& what) {
    const std::vector<std::pair<int, int>> cells = identifierCells(ws);
    EXPECT_FALSE(cells.empty()) << what << ": no identifier cell";
    for (int length : {20, 59})
        for (Width w : {Width::Half, Width::Full, Width::Mixed}) {
            SCOPED_TRACE(what + ", " + widthName(w) + ", " + std::to_string(length) + " characters");
            const std::vector<QString> texts = textsApartAtEachPlace(w, length);
            const size_t n = texts.size();
            // For each cell: what each text printed as.
            std::map<std::pair<int, int>, std::map<QString, QString>> printed;
            for (size_t round = 0; round < n; ++round) {
                for (size_t j = 0; j < cells.size(); ++j)
                    ws.cells(cells[j].first, cells[j].second).setValue(vb::Variant(texts[(round + j) % n].toStdString()));
                const auto drawn = drawnCells(ws);
                for (size_t j = 0; j < cells.size(); ++j) {
                    const QString& text = texts[(round + j) % n];
                    const auto it = drawn.find(cells[j]);
                    if (it == drawn.end()) {
                        ADD_FAILURE() << sheet::cellAddress(cells[j].first, cells[j].second) << " printed nothing";
                        continue;
                    }
                    const sheet::DrawnText& t = it->second;
                    EXPECT_FALSE(t.shortened) << sheet::cellAddress(t.row, t.col) << " \"" << text.toStdString()
                                              << "\" printed as \"" << t.drawn.toStdString() << "\"";
                    EXPECT_TRUE(t.fits) << sheet::cellAddress(t.row, t.col) << " \"" << text.toStdString() << "\"";
                    EXPECT_EQ(QString(t.drawn).remove('\n'), text) << sheet::cellAddress(t.row, t.col);
                    printed[cells[j]][text] = QString(t.drawn).remove('\n');
                }
            }
            for (const auto& [cell, forms] : printed) {
                std::set<QString> apart;
                for (const auto& [text, form] : forms) apart.insert(form);
                EXPECT_EQ(apart.size(), forms.size())
                    << sheet::cellAddress(cell.first, cell.second) << ": two different texts printed alike";
            }
        }
    return static_cast<int>(cells.size());
}

// A text of 20 full-width characters and the same with its last character another.
const QString kFull20 = textsApartAtEachPlace(Width::Full, 20).front();
const QString kFull20Last = textsApartAtEachPlace(Width::Full, 20).back();

// Prints through `print` while recording; the pages of the PDF and what the renderer drew. The
// file is kept under <build>/reports/identifiers for a person to look at.
template <class Print>
std::pair<std::vector<PaperPage>, std::vector<sheet::DrawnText>> printRecorded(const std::string& pdf, Print&& print) {
    std::vector<sheet::DrawnText> frames;
    {
        sheet::TextFrameRecording recording;
        print();
        frames = recording.texts();
    }
    const QString dir = QStringLiteral(RAVO_BINARY_DIR "/reports/identifiers");
    QDir().mkpath(dir);
    const QString kept = dir + "/" + QFileInfo(QString::fromStdString(pdf)).fileName();
    QFile::remove(kept);
    QFile::copy(QString::fromStdString(pdf), kept);
    return {testsupport::readPaper(pdf), frames};
}

// Each wanted text printed whole in the frame of the cell it was written into, read from the
// paper; the texts read apart.
void expectWholeOnPaper(const std::vector<PaperPage>& pages, const std::vector<sheet::DrawnText>& frames,
                        const std::vector<QString>& wanted) {
    std::set<QString> read;
    for (const QString& text : wanted) {
        int cells = 0;
        for (const sheet::DrawnText& t : frames) {
            if (t.text != text) continue;
            ++cells;
            EXPECT_FALSE(t.shortened) << t.drawn.toStdString();
            const QString onPaper = paper::textInFrame(pages, t);
            EXPECT_EQ(onPaper, paper::joined(text)) << "on page " << t.page;
            read.insert(onPaper);
        }
        EXPECT_GT(cells, 0) << text.toStdString() << " was not printed";
    }
    EXPECT_EQ(read.size(), wanted.size()) << "two different texts read alike from the paper";
}

// ---- The preliminary report (row 2): display numbers and the head's instrument and rod.

class SokuhouIdentifiers : public sokuhou_test::SokuhouJob {};

TEST_F(SokuhouIdentifiers, EveryIdentifierCellPrintsEveryTextApart) {
    addReport(sokuhou_test::ordinaryRows(4));
    db.Execute("UPDATE HyousekiNo SET 標石番号Dum = 'No.' || 標石番号 || '-0123456789'");
    const rc::SokuhouChain ch = chain();
    ASSERT_TRUE(ch.ok) << ch.message;
    ASSERT_TRUE(print(ch).ok());
    EXPECT_GE(expectIdentifiersApart(reportSheet(), "preliminary report"), 6);
}

TEST_F(SokuhouIdentifiers, TwoFullWidthNumbersDifferingInTheirLastCharacterPrintApart) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    addReport(sokuhou_test::ordinaryRows(4));
    db.Execute("UPDATE HyousekiNo SET 標石番号Dum = ? WHERE 標石番号 = 'BM1'", kFull20.toStdString());
    db.Execute("UPDATE HyousekiNo SET 標石番号Dum = ? WHERE 標石番号 = 'BM2'", kFull20Last.toStdString());
    const rc::SokuhouChain ch = chain();
    ASSERT_TRUE(ch.ok) << ch.message;
    pdfAnswer = pf.path("sokuhou_numbers_apart.pdf");
    const auto [pages, frames] = printRecorded(*pdfAnswer, [&] { ASSERT_TRUE(print(ch, rc::ModePdf).ok()); });
    expectWholeOnPaper(pages, frames, {kFull20, kFull20Last});
}

// ---- The results tables (rows 3 to 6): display numbers, the footer's instrument and rod lines.

using seikahyou_test::ResultsCase;

class ResultsIdentifiers : public seikahyou_test::SeikahyouSheet, public ::testing::WithParamInterface<ResultsCase> {
protected:
    rc::SeikahyouRequest chosen() {
        return request(GetParam().kind, GetParam().portrait, GetParam().portrait ? "01000001" : "");
    }
};

TEST_P(ResultsIdentifiers, EveryIdentifierCellPrintsEveryTextApart) {
    addPrintedNumbers();
    db.Execute("UPDATE HyousekiNo SET 標石番号Dum = 標石番号Dum || '-0123456789'");
    ASSERT_TRUE(rc::outputSeikahyou(spreadsheet, db, chosen(), output(9)).ok());
    EXPECT_GE(expectIdentifiersApart(spreadsheet.app().ActiveSheet(), GetParam().name), 3);
}

TEST_P(ResultsIdentifiers, TwoFullWidthNumbersDifferingInTheirLastCharacterPrintApart) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    insert("HyousekiNo", {{{"標石番号", "BM1"}, {"標石番号Dum", kFull20.toStdString()}},
                          {{"標石番号", "BM2"}, {"標石番号Dum", kFull20Last.toStdString()}}},
           {{"JobId", "A"}});
    pdfFile = pf.path(GetParam().name + "_numbers_apart.pdf");
    const auto [pages, frames] = printRecorded(pdfFile, [&] {
        const rc::OutputResult r = rc::outputSeikahyou(spreadsheet, db, chosen(), output(rc::ModePdf));
        ASSERT_TRUE(r.ok()) << r.message;
    });
    expectWholeOnPaper(pages, frames, {kFull20, kFull20Last});
}

INSTANTIATE_TEST_SUITE_P(Kinds, ResultsIdentifiers, ::testing::ValuesIn(seikahyou_test::resultsTables()),
                         [](const auto& info) { return info.param.name; });

// ---- The correction tables (rows 7 and 8), the deviation tables (rows 9 and 10) and the
// accuracy-control sheet (row 13).

class SheetIdentifiers : public reports_test::JobSheetFixture {
protected:
    // Display numbers of BM1 to BMn, long enough that the tables would once have cut them.
    void numbers(int n) {
        std::vector<std::vector<vb::Variant>> rows;
        for (int k = 1; k <= n; ++k) rows.push_back({"A", "BM" + std::to_string(k), "No." + std::to_string(k) + "-0123456789"});
        ravo::test::ProgramFolder::insertRows(dbPath, "HyousekiNo", {"JobId", "標石番号", "標石番号Dum"}, rows);
    }
    // The accuracy-control header of the project with two instruments and two rods.
    void accuracyJob(const std::string& number1, const std::string& number2) {
        if (dbPath.empty()) openJob("地域図精度管理.json");
        for (const char* table : {"wSeidoKanri", "ComKansokushameiMst", "ComShiyouKIkaimeiMst", "ComShiyouHyoushakuMeiMst",
                                  "HensaKansokuFoot"})
            db.Execute(std::string("DELETE FROM ") + table);
        pf.insertRows(dbPath, "wSeidoKanri",
                      {"JobId", "事業番号", "観測者１", "測器１", "測器２", "標尺１", "標尺２", "主任技術者", "作業班長", "点検者"},
                      {{"A", reports_test::kProject, "1", "1", "2", "1", "2", "山田　太郎", "佐藤　花子", "John Smith"}});
        mc::saveObserver(db, "A", "1", "SATO", "佐藤一郎");
        pf.insertRows(dbPath, "ComShiyouKIkaimeiMst", {"JobId", "使用機械名_分類番号", "使用機械名", "使用機械番号"},
                      {{"A", "1", "デジタルレベル", number1}, {"A", "2", "デジタルレベル", number2}});
        mc::saveRod(db, "A", "1", {"ＬＤ１３", "123456", "654321", "5", "-6", "0.5"});
        mc::saveRod(db, "A", "2", {"ＬＤ１３", "123457", "654322", "5", "-6", "0.5"});
        // Both instruments with figures: their numbers stand in the list and in the blocks.
        pf.insertRows(dbPath, "HensaKansokuFoot", {"JobId", "事業番号", "観測者名_分類番号", "処理区分", "標準偏差", "距離の総和", "計"},
                      {{"A", reports_test::kProject, "1", "1", "0.41", "12.5", "8"},
                       {"A", reports_test::kProject, "2", "1", "0.42", "12.6", "9"}});
    }
};

TEST_F(SheetIdentifiers, AccuracySheetPrintsEveryTextApart) {
    accuracyJob("No.700123", "No.700124");
    ASSERT_TRUE(rc::seidoSheetOutput(spreadsheet, db, reports_test::kProject, "測量株式会社", context()).ok());
    // Two instruments in the list and in the blocks, two rods with two numbers each.
    EXPECT_EQ(expectIdentifiersApart(spreadsheet.app().ActiveSheet(), "accuracy-control sheet"), 8);
}

TEST_F(SheetIdentifiers, TwoInstrumentNumbersDifferingAfterThe44thPrintApartOnTheAccuracySheet) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    for (int length : {45, 52, 59}) {
        SCOPED_TRACE(length);
        const std::vector<QString> texts = textsApartAtEachPlace(Width::Half, length);
        const QString a = texts.front(), b = texts.back();  // apart in their last character
        accuracyJob(a.toStdString(), b.toStdString());
        pdfAnswer = pf.path("seido_numbers_apart_" + std::to_string(length) + ".pdf");
        const auto [pages, frames] = printRecorded(*pdfAnswer, [&] {
            const rc::OutputResult r =
                rc::seidoSheetOutput(spreadsheet, db, reports_test::kProject, "測量株式会社", context(rc::ModePdf));
            ASSERT_TRUE(r.ok()) << r.message;
        });
        expectWholeOnPaper(pages, frames, {a, b});
    }
}

// The staff line: each name whole on its label's line, the lines broken between a name and the
// next label only, from the renderer's record and from the paper (the name's words on the line of
// its label).
TEST_F(SheetIdentifiers, TheStaffLineKeepsEveryNameWholeOnItsLabelsLine) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    struct Staff {
        std::string chief, leader, inspector;
    };
    const std::vector<Staff> staffs = {
        {"山田　太郎", "佐藤　花子", "John Smith"},
        {"勘解由小路　左衛門", "長谷川　健一郎", "Jonathan Smithson"},
        {"YAMADA Taro", "SATO Hanako", "Alexandra Wu"},
        {"山田太郎", "", "Mary Ann Lee"},
        {"ABCDEFGHIJ", "ＡＢＣＤＥＦＧＨＩＪ", "abcd efghi"},
    };
    int serial = 0;
    for (const Staff& s : staffs) {
        SCOPED_TRACE(s.inspector);
        ++serial;
        accuracyJob("No.700123", "No.700124");
        db.Execute("UPDATE wSeidoKanri SET 主任技術者 = ?, 作業班長 = ?, 点検者 = ?", s.chief, s.leader, s.inspector);
        pdfAnswer = pf.path("seido_staff_" + std::to_string(serial) + ".pdf");
        const auto [pages, frames] = printRecorded(*pdfAnswer, [&] {
            const rc::OutputResult r =
                rc::seidoSheetOutput(spreadsheet, db, reports_test::kProject, "測量株式会社", context(rc::ModePdf));
            ASSERT_TRUE(r.ok()) << r.message;
        });
        const sheet::DrawnText* line = nullptr;
        for (const sheet::DrawnText& t : frames)
            if (t.text.startsWith(QStringLiteral("主任技術者"))) line = &t;
        ASSERT_NE(line, nullptr);
        EXPECT_FALSE(line->shortened) << line->drawn.toStdString();
        // Every line of the record: whole fields "label　name", the labels in order.
        const std::vector<std::pair<QString, QString>> fields = {{"主任技術者", QString::fromStdString(s.chief)},
                                                                 {"作業班長", QString::fromStdString(s.leader)},
                                                                 {"点検者", QString::fromStdString(s.inspector)}};
        const QStringList lines = line->drawn.split('\n');
        size_t next = 0;
        for (const QString& l : lines) {
            const QStringList parts = l.split(QStringLiteral("　　"), Qt::SkipEmptyParts);
            for (const QString& part : parts) {
                ASSERT_LT(next, fields.size()) << l.toStdString();
                const QString whole = fields[next].first + QChar(0x3000) + fields[next].second;
                EXPECT_EQ(part.trimmed(), whole.trimmed()) << "line \"" << l.toStdString() << "\"";
                ++next;
            }
        }
        EXPECT_EQ(next, fields.size()) << line->drawn.toStdString();
        // On paper: each name's words stand on the line of its label.
        const PaperPage& page = pages.at(static_cast<size_t>(line->page - 1));
        auto lineOf = [&](const QString& word) -> double {
            for (const PaperWord& w : page.words)
                if (line->frame.contains(w.box.center()) && w.text.contains(word)) return w.box.center().y();
            return -1;
        };
        for (const auto& [label, name] : fields) {
            const double at = lineOf(label);
            ASSERT_GE(at, 0) << label.toStdString() << " not on the paper";
            for (const QString& word : name.split(QRegularExpression("[ 　]"), Qt::SkipEmptyParts)) {
                const double y = lineOf(word);
                EXPECT_NEAR(y, at, 1.0) << word.toStdString() << " of " << label.toStdString()
                                        << " is not on its label's line";
            }
        }
    }
}

// A name stored longer than the staff line holds (an older job, a restored dump): each label with
// its name on a line of its own, the long one shortened there with the mark, the others whole.
TEST_F(SheetIdentifiers, AStaffNameLongerThanItsLineIsShortenedOnItsOwnLine) {
    QString longName;
    while (longName.size() < 255) longName += QStringLiteral("Jonathan Smithson ");
    longName = longName.left(255).trimmed();
    accuracyJob("No.700123", "No.700124");
    db.Execute("UPDATE wSeidoKanri SET 点検者 = ?", longName.toStdString());
    ASSERT_TRUE(rc::seidoSheetOutput(spreadsheet, db, reports_test::kProject, "測量株式会社", context()).ok());
    sheet::Worksheet& ws = spreadsheet.app().ActiveSheet();
    const auto drawn = drawnCells(ws);
    const auto it = drawn.find({9, 5});
    ASSERT_NE(it, drawn.end());
    const sheet::DrawnText& t = it->second;
    EXPECT_TRUE(t.shortened);
    EXPECT_TRUE(t.fits);
    const QStringList lines = t.drawn.split('\n');
    ASSERT_EQ(lines.size(), 3) << t.drawn.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("主任技術者　山田　太郎"));
    EXPECT_EQ(lines[1], QStringLiteral("作業班長　佐藤　花子"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("点検者　Jonathan Smithson"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QString::fromUtf8(rc::kShortenedMark))) << lines[2].toStdString();
    for (const sheet::Page& page : sheet::paginate(ws)) reports_test::expectNothingOverlaps(page);
}

TEST_F(SheetIdentifiers, CorrectionTablesPrintEveryTextApart) {
    openJob("rptDaenHoseichiHyou.json");
    pf.insertRows(dbPath, "DaenHoseiChiHyouData", reports_test::kSectionColumns,
                  reports_test::sections("A", reports_test::kProject, "01234567", 4));
    numbers(5);
    rc::buildDaenWorkTables(db, "A", reports_test::kProject);
    ASSERT_TRUE(rc::fnc_PrintDaenHoseichiHyou(spreadsheet, db, 9, "", reports_test::kProject, pf.dir()).ok());
    EXPECT_GE(expectIdentifiersApart(spreadsheet.app().ActiveSheet(), "ellipse-correction table"), 4);

    reports_test::installTemplate(pf, "rptHendoHoseiKeisan.json");
    std::vector<reports_test::HendRow> rows;
    for (int k = 1; k <= 4; ++k) rows.push_back(reports_test::hendOrdinary(k));
    reports_test::insertHendRoute(dbPath, rows, "A", reports_test::kProject, "01234567", vb::Variant("20230401"));
    rc::sub_CreateHendHoseiChiHyouRpt(db, "A", 1, reports_test::kProject, "01234567");
    ASSERT_TRUE(rc::fnc_PrintHendHoseichiHyou(spreadsheet, db, 9, "", reports_test::kProject, "01234567", "###0.0000",
                                              pf.dir())
                    .ok());
    EXPECT_GE(expectIdentifiersApart(spreadsheet.app().ActiveSheet(), "variation-correction table"), 4);
}

TEST_F(SheetIdentifiers, DeviationTablesPrintEveryTextApart) {
    openJob("rptKansokuHensaHyou.json");
    reports_test::installTemplate(pf, "rptHensaZensen.json");
    reports_test::installTemplate(pf, "rptKansokuHensaHyou2.json");
    pf.insertRows(dbPath, "ComShiyouKIkaimeiMst", {"JobId", "使用機械名_分類番号", "使用機械名", "使用機械番号"},
                  {{"A", "1", "デジタルレベル", "No.700123"}});
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        hensa_test::KansokuSet set;
        set.sections = 4;
        set.kind = kind;
        set.tableNo = kind == 0 ? "12" : "13";
        hensa_test::saveKansoku(db, "A", set);
        if (kind == 0) numbers(5);
        const rc::KansokuChoice choice{hensa_test::kProject, set.classNo, set.tableNo, set.kind};
        rc::buildKansokushaWorkTables(db, "A", choice);
        ASSERT_TRUE(rc::fnc_Print_KansokushaHensahyou(spreadsheet, db, choice, 1, 9, "", pf.dir()).ok());
        EXPECT_GE(expectIdentifiersApart(spreadsheet.app().ActiveSheet(), "deviation table per observer or instrument"), 6);
    }
    hensa_test::saveZensen(db, "A", 4);
    rc::buildZensenWorkTables(db, "A", hensa_test::kProject);
    ASSERT_TRUE(rc::fnc_Print_ZensenHensahyou(spreadsheet, db, hensa_test::kProject, 9, "", pf.dir()).ok());
    EXPECT_GE(expectIdentifiersApart(spreadsheet.app().ActiveSheet(), "whole-line deviation table"), 4);
}

}  // namespace identifiers_test
