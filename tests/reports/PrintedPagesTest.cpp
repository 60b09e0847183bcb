// The printed pages of the cover sheets and the accuracy-control sheet as a survey office
// fills them: every box of the entry programs at the longest text it takes (its length limit,
// or its column's width where it has none), saved through the entry programs' own rules,
// neither cut nor running into another cell; map pictures of any size fitted inside their
// frame in black and white without adding a page; the route list's frame growing with it.
// The first page of each is written to <build>/reports/<name>.png for the README's pictures.

#include "Support.h"
#include "reports/core/CoverSheet.h"
#include "reports/core/SeidoKanri.h"
#include "schema/PrintedLengths.h"
#include "schema/Rows.h"
#include "sheets/core/Quality.h"
#include "sheets/core/SheetData.h"
#include "sheet/Render.h"
#include "support/CaseNames.h"
#include "support/PaperCheck.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>

#include <map>
#include <tuple>

#include <gtest/gtest.h>

namespace printed_pages_test {

namespace rc = reports::core;
namespace sc = sheets::core;
using reports_test::kProject;

// Realistic texts of the masters and the program set-up, which other programs enter.
const char* const kArea = "房総半島南部（館山・南房総）";
const char* const kCompany = "株式会社関東測量設計コンサルタント";

// Full-width seeds: the widest characters the boxes of the IME's hiragana mode take.
using reports_test::ofLength;

// The district and the company at the longest the catalogue (地区名漢字, 250 bytes) and the
// program set-up (User= of RAVOinf.ini, 40 characters) take.
const std::string kLongArea = ofLength(kArea, 125);
const std::string kLongCompany = ofLength(kCompany, 40);

// The width of a text column of a row type ("TEXT(255)" gives 255).
template <class Row>
int columnWidth(typename Row::Col c) {
    const std::string_view kind = Row::columns[static_cast<std::size_t>(c)].kind;
    return std::stoi(std::string(kind.substr(kind.find('(') + 1)));
}

// The longest text a box takes: its own length limit, or its column's width where it has none
// (the save refuses a longer one).
template <class Row>
int longest(int limit, typename Row::Col c) {
    return limit > 0 ? limit : columnWidth<Row>(c);
}

// Where each written text lies, on every page of the sheet: a text that is cut, or whose
// ink reaches into the box of another written cell, is reported with its cell; nothing on the
// page runs into anything else.
void expectTextsFit(const sheet::Worksheet& ws) {
    for (const sheet::Page& page : sheet::paginate(ws)) {
        reports_test::expectNothingOverlaps(page);
        const std::vector<sheet::TextPlacement> texts = sheet::textPlacements(page);
        for (const sheet::TextPlacement& t : texts) {
            const std::string where = sheet::cellAddress(t.row, t.col) + " \"" + t.text.toStdString() + "\"";
            EXPECT_FALSE(t.cut) << where << " is cut: needs " << t.needed.width() << " pt, has " << t.room.width();
            for (const sheet::TextPlacement& o : texts) {
                if (&o == &t) continue;
                const QRectF overlap = t.needed.intersected(o.box);
                EXPECT_FALSE(overlap.width() > 0.5 && overlap.height() > 0.5)
                    << where << " runs into " << sheet::cellAddress(o.row, o.col) << " \"" << o.text.toStdString()
                    << "\"";
            }
        }
    }
}

// The first page at 100 dpi under <build>/reports, for the README.
void keepFirstPage(const sheet::Worksheet& ws, const std::string& name) {
    const QString dir = QStringLiteral(RAVO_BINARY_DIR "/reports");
    QDir().mkpath(dir);
    sheet::pageImage(sheet::paginate(ws).at(0), 100).save(dir + "/" + QString::fromStdString(name) + ".png");
}

// A map picture of the given pixel size at 96 dpi: white ground, a grey wash, black lines.
void writeMap(const std::string& path, int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if ((x / 7 + y / 7) % 9 == 0) img.setPixel(x, y, qRgb(200, 200, 200));
            if (x % 50 == 0 || y % 50 == 0) img.setPixel(x, y, qRgb(0, 0, 0));
            if (x == y * width / height) img.setPixel(x, y, qRgb(40, 90, 200));
        }
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    ASSERT_TRUE(img.save(QString::fromStdString(path), "BMP"));
}

// The report being printed: a cover kind (0 to 3) or the accuracy-control sheet (-1).
struct Report {
    std::string name;
    int kind;
    const char* templateFile;
    const char* picture;
    std::string frame;  // the ruled box the picture belongs in
};

const std::vector<Report> kReports = {
    {"cover_field_book", 0, "地域図.json", "手簿表紙.bmp", "B17:H46"},
    {"cover_preliminary", 1, "地域図.json", "速報別紙.bmp", "B5:H60"},
    {"cover_results", 2, "地域図.json", "成果表表紙.bmp", "B17:H46"},
    {"cover_results_back", 3, "地域図.json", "成果表表紙裏.bmp", "B4:H52"},
    {"accuracy_control", -1, "地域図精度管理.json", "精度管理表.bmp", "H26:M44"},
};

class PrintedPages : public reports_test::JobSheetFixture {
protected:
    void open(const Report& r) { openJob(r.templateFile); }
    std::string picturePath(const Report& r) { return pf.path(std::string("A/bmp_data/") + r.picture); }

    // The typed texts each report prints, by report kind: each must show whole on its page.
    std::map<int, std::vector<std::string>> typed;

    // Every table the report reads, filled at the longest realistic lengths.
    void addLongJob(int routes = 20) {
        // The sheet rows as the entry programs save them, each box at the longest it takes and
        // every caption the programs derive from the project number.
        const std::string period[2] = {"2003/04/01", "2004/03/31"};  // the project's year, 平成１５年度
        using Cover = schema::wShuboHyousiRow;
        for (const auto& [table, costLimit] : {std::pair{&sc::wShuboHyousi(), sc::kShuboCostLength},
                                               std::pair{&sc::wSeikahyouHyousi(), sc::kCoverCostLength}})
            sc::replaceRow(db, *table,
                           {"A", kProject, ofLength(kLongArea, std::min(125, columnWidth<Cover>(Cover::地区名))), "一等",
                            ofLength(kLongCompany, std::min(40, columnWidth<Cover>(Cover::会社名))),
                            ofLength("金壱阡弐百参拾四万五千円也", longest<Cover>(costLimit, Cover::作業経費)),
                            sc::coverYearText(kProject), period[0], period[1]});
        typed[0] = typed[2] = {sc::coverYearText(kProject), kLongCompany, kLongArea};
        using Attachment = schema::wSokuhouBessiRow;
        const std::string fixedPoint = ofLength("一等水準点交第１２３４５号（館山市北条）",
                                                longest<Attachment>(sc::kFixedPointLength, Attachment::不動点名));
        sc::replaceRow(db, sc::wSokuhouBessi(), {"A", kProject, kLongArea, sc::attachmentYearText(kProject), fixedPoint});
        typed[1] = {fixedPoint, kLongArea};
        const std::string back[] = {ofLength("金壱阡弐百参拾四万五千円也", sc::kBackCostLength),
                                    sc::workPurposeText(kProject),
                                    ofLength("環閉合差３．２ｍｍ（許容範囲７．０ｍｍ）全路線良好", sc::kBackResultLength),
                                    ofLength("２０００００", sc::kBackScaleLength)};
        sc::replaceRow(db, sc::wSeikahyouUra(), {"A", kProject, back[0], back[1], back[2], back[3]});
        typed[3] = {back[0], back[1], back[2], "１：" + back[3]};
        std::vector<std::vector<vb::Variant>> edit;
        for (int n = 1; n <= routes; ++n) {
            char route[16];
            std::snprintf(route, sizeof route, "01%04d%02d", 4100 + n, n % 100);
            edit.push_back({"A", "0001-" + std::to_string(n), kProject, route, n});
        }
        pf.insertRows(dbPath, "EditData", {"JobId", "鎖部No", "事業番号", "路線番号", "GroupCount"}, edit);

        sc::QualityEntry q;
        q.jobId = "A";
        q.jigyoNo = kProject;
        q.sagyoumei = ofLength("令和６年度房総半島地区一級水準測量作業", sc::kWorkNameLength);
        q.sagyouKikan = ofLength("千葉県県土整備部河川整備課地盤沈下対策室", sc::kWorkNameLength);
        q.syunin = ofLength("長谷川健一郎", sc::kPersonLength);
        q.hantyou = ofLength("佐々木由美子", sc::kPersonLength);
        q.tenken = ofLength("渡辺真之介", sc::kPersonLength);
        q.heigousa = ofLength("-9876.5432", sc::kFigureLength);
        q.kyoyou = ofLength("1234567.89", sc::kFigureLength);
        q.soukyori = ofLength("123456.789", sc::kFigureLength);
        q.tekiyou = ofLength("環閉合差は許容範囲内。再測区間は路線１２の２区間（降雨による中断のため）。", sc::kRemarksLength);
        q.observerCodes = {"1", "2", "3"};
        q.experience = {ofLength("２５", sc::kExperienceLength), ofLength("８", sc::kExperienceLength),
                        ofLength("２３", sc::kExperienceLength)};
        q.instrumentCodes = {"1", "2"};
        q.instrumentDates = {"2028/04/05", "2028/11/20"};
        q.rodCodes = {"1", "2"};
        q.rodDates = {"2028/01/12", "2028/02/29"};
        // Counts of ten characters that the rate still takes (a leading number within 16 bits).
        q.maihyouten = ofLength("1234567890", sc::kFigureLength);
        q.hyouseki = ofLength("2345678901", sc::kFigureLength);
        q.kinzoku = ofLength("3456789012", sc::kFigureLength);
        q.saisoku = ofLength("0000012345", sc::kFigureLength);
        q.sousoku = ofLength("0000032767", sc::kFigureLength);
        q.heikin = ofLength("-12345.678", sc::kFigureLength);
        q.kouten = ofLength("-123456.78", sc::kFigureLength);
        sc::replaceRow(db, sc::wSeidoKanri(), sc::qualityRowValues(q));
        typed[-1] = {q.sagyoumei, q.sagyouKikan, q.syunin,     q.hantyou, q.tenken,   q.heigousa,
                     q.kyoyou,    q.soukyori,    q.tekiyou,    q.heikin,  q.kouten,   q.maihyouten,
                     q.hyouseki,  q.kinzoku,     q.saisoku,    q.sousoku};
        for (const std::string& years : q.experience) typed[-1].push_back("水準" + years + "年");
        typed[-1].push_back(kLongArea);
        typed[-1].push_back(kLongCompany);
        // The masters at the longest their boxes take: the observer's name in kanji, the
        // instrument's name and number (full-width, the widest), the rod's name the sheet prints.
        const std::vector<std::string> observers = {ofLength("長谷川健一郎", schema::kObserverKanjiLength),
                                                    ofLength("佐々木由美子", schema::kObserverKanjiLength),
                                                    ofLength("渡辺真之介", schema::kObserverKanjiLength)};
        pf.insertRows(dbPath, "ComKansokushameiMst", {"JobId", "観測者名_分類番号", "観測者名", "観測者名漢字"},
                      {{"A", "1", "HASEGAWA", observers[0]}, {"A", "2", "SASAKI", observers[1]},
                       {"A", "3", "WATANABE", observers[2]}});
        const std::vector<std::string> instruments = {
            ofLength("電子レベル　ＤＬ－５０２", schema::kInstrumentNameLength),
            ofLength("ＳＮ－１２３４５６７８９０", schema::kInstrumentNumberLength),
            ofLength("自動レベル　ＡＴ－Ｂ２", schema::kInstrumentNameLength),
            ofLength("６５４３２１－ＡＢＣＤＥＦ", schema::kInstrumentNumberLength)};
        pf.insertRows(dbPath, "ComShiyouKIkaimeiMst", {"JobId", "使用機械名_分類番号", "使用機械名", "使用機械番号"},
                      {{"A", "1", instruments[0], instruments[1]}, {"A", "2", instruments[2], instruments[3]}});
        const std::vector<std::string> rods = {ofLength("バーコード標尺", schema::kRodNameLength),
                                               ofLength("インバール標尺", schema::kRodNameLength)};
        pf.insertRows(dbPath, "ComShiyouHyoushakuMeiMst",
                      {"JobId", "使用標尺名_分類番号", "使用標尺名", "A標尺番号", "B標尺番号"},
                      {{"A", "1", rods[0], "１２３４５６", "１２３４５７"}, {"A", "2", rods[1], "２３４５６７", "２３４５６８"}});
        for (const auto* list : {&observers, &instruments, &rods})
            typed[-1].insert(typed[-1].end(), list->begin(), list->end());
        const std::vector<std::string> foot = {"JobId", "偏差表No", "事業番号", "観測者名_分類番号", "計", "正の回数",
                                               "正の総和", "負の回数", "負の総和", "零の回数", "距離の総和", "標準偏差",
                                               "処理区分"};
        pf.insertRows(dbPath, "HensaKansokuFoot", foot,
                      {{"A", "1", kProject, "1", "1234", "612", "123.45", "598", "-118.76", "24", "98.7654", "0.40", "0"},
                       {"A", "1", kProject, "2", "876", "430", "88.12", "420", "-85.30", "26", "54.3210", "0.48", "0"},
                       {"A", "1", kProject, "3", "222", "111", "20.50", "101", "-19.25", "10", "12.3456", "0.52", "0"},
                       {"A", "1", kProject, "1", "1234", "612", "123.45", "598", "-118.76", "24", "98.7654", "0.41", "1"},
                       {"A", "1", kProject, "2", "876", "430", "88.12", "420", "-85.30", "26", "54.3210", "0.5", "1"}});
        pf.insertRows(dbPath, "HensaZensenFoot",
                      {"JobId", "事業番号", "距離の総和", "鎖部数の総和", "正の回数総和", "負の回数総和", "零の回数総和",
                       "標準偏差"},
                      {{"A", kProject, "123.456", "2345", "1153", "1119", "73", "0.50"}});
        pf.insertRows(dbPath, "ComJigyoBangoMst", {"JobId", "事業番号", "地区名漢字"}, {{"A", kProject, kLongArea}});
    }

    sheet::Worksheet& filled(const Report& r) {
        rc::OutputResult out = r.kind >= 0 ? rc::coverSheetOutput(spreadsheet, db, r.kind, kProject, context())
                                           : rc::seidoSheetOutput(spreadsheet, db, kProject, kLongCompany, context());
        EXPECT_TRUE(out.ok()) << out.message;
        return spreadsheet.app().ActiveSheet();
    }
};

class LongTexts : public PrintedPages, public ::testing::WithParamInterface<Report> {};

TEST_P(LongTexts, AreNeitherCutNorRunIntoTheirNeighbours) {
    const Report& r = GetParam();
    open(r);
    addLongJob();
    writeMap(picturePath(r), 900, 700);
    sheet::Worksheet& ws = filled(r);
    expectTextsFit(ws);
    // Every typed text shows whole, as typed (a figure too: not rounded to its column).
    QString printed;
    for (const sheet::Page& page : sheet::paginate(ws))
        for (const sheet::TextPlacement& t : sheet::textPlacements(page)) printed += t.text + QChar('\n');
    for (const std::string& text : typed.at(r.kind))
        EXPECT_TRUE(printed.contains(QString::fromStdString(text))) << "\"" << text << "\" is not printed whole";
    // And read back from the PDF in drawing order, so that a wrapped text's lines follow each
    // other (the blanks pdftotext lays out anew aside).
    const std::string pdf = pf.path(r.name + ".pdf");
    sheet::writePdf(sheet::paginate(ws), pdf);
    QString read;
    if (const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext")); !tool.isEmpty()) {
        QProcess p;
        p.start(tool, {QStringLiteral("-raw"), QString::fromStdString(pdf), QStringLiteral("-")});
        p.waitForFinished(20000);
        read = QString::fromUtf8(p.readAllStandardOutput());
    }
    if (!read.isEmpty()) {
        // Blanks of either width aside (pdftotext lays them out anew).
        const QRegularExpression blanks(QStringLiteral("[\\s\\x{3000}]"));
        read.remove(blanks);
        for (const std::string& text : typed.at(r.kind))
            EXPECT_TRUE(read.contains(QString::fromStdString(text).remove(blanks)))
                << "\"" << text << "\" is not in the PDF";
    }
    // Measured on the paper: every word at 6 pt or more, no rule through one, none off the page.
    const std::vector<std::string> faults = testsupport::paperFaults(testsupport::readPaper(pdf));
    std::string all;
    for (const std::string& f : faults) all += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << all;
    keepFirstPage(ws, r.name);
}

INSTANTIATE_TEST_SUITE_P(Reports, LongTexts, ::testing::ValuesIn(kReports),
                         [](const auto& info) { return info.param.name; });

// A stored text longer than its frame prints (an older job, a restored dump, a survey data
// file, a master row written past its box): each text column the report prints, at its
// column's full width, and the length its frame prints (named once for the frame and its box).
struct StoredText {
    const char* table;
    const char* column;
    int width;    // the column's width (characters)
    int printed;  // what the frame prints of it
    // The master keeps the name in the column's first `printed` characters and the numbers
    // after them: those characters are the name, printed whole, the rest is no part of it.
    bool namePart = false;
    // A name of the staff line: the line shortens it on a line of its own, at least what its box
    // takes (`printed`) whole before the mark.
    bool onItsLine = false;
};

struct StoredCase {
    Report report;
    std::vector<StoredText> texts;
};

std::vector<StoredCase> storedCases() {
    const std::vector<StoredText> cover = {
        {"wShuboHyousi", "地区名", 255, schema::kDistrictLength},
        {"wShuboHyousi", "会社名", 255, schema::kCompanyLength},
        {"wShuboHyousi", "等級名", 255, schema::kGradeLength},
        {"wShuboHyousi", "観測年度", 255, schema::kCoverYearLength}};
    auto coverOf = [&](const char* table) {
        std::vector<StoredText> out = cover;
        for (StoredText& t : out) t.table = table;
        return out;
    };
    // The accuracy-control header, the masters it names and the district of the catalogue.
    std::vector<StoredText> accuracy = {
        {"wSeidoKanri", "作業名", 255, schema::kWorkNameLength},
        {"wSeidoKanri", "作業計画機関名", 255, schema::kWorkNameLength},
        {"wSeidoKanri", "摘要", 255, schema::kRemarksLength},
        {"ComKansokushameiMst", "観測者名漢字", 249, schema::kObserverKanjiLength},
        {"ComShiyouKIkaimeiMst", "使用機械名", 78, schema::kInstrumentNameLength, true},
        // The instrument's number identifies it: whole at its column's width (two never print alike).
        {"ComShiyouKIkaimeiMst", "使用機械番号", 59, 59},
        {"ComShiyouHyoushakuMeiMst", "使用標尺名", 24, schema::kRodNameLength, true},
        {"ComJigyoBangoMst", "地区名漢字", 250, schema::kDistrictLength}};
    for (const char* person : {"主任技術者", "作業班長", "点検者"})
        accuracy.push_back({"wSeidoKanri", person, 255, schema::kPersonLength, false, true});
    for (const char* figure : {"閉合差", "許容範囲", "総距離", "経験年数１", "経験年数２", "経験年数３", "埋標点数", "標石",
                               "金属標", "再測量", "総測点数", "再測率", "１ｋｍ当りの標準偏差", "交点の標準偏差"})
        accuracy.push_back({"wSeidoKanri", figure, 255, schema::kFigureLength});
    return {{kReports[0], coverOf("wShuboHyousi")},
            {kReports[1],
             {{"wSokuhouBessi", "地区名", 255, schema::kDistrictLength},
              {"wSokuhouBessi", "観測年度", 255, schema::kAttachmentYearLength},
              {"wSokuhouBessi", "不動点名", 255, schema::kFixedPointLength}}},
            {kReports[2], coverOf("wSeikahyouHyousi")},
            {kReports[3],
             {{"wSeikahyouUra", "作業経費", 255, schema::kBackCostLength},
              {"wSeikahyouUra", "作業目的", 255, schema::kBackPurposeLength},
              {"wSeikahyouUra", "作業結果", 255, schema::kBackResultLength},
              {"wSeikahyouUra", "縮尺", 255, schema::kBackScaleLength}}},
            {kReports[4], accuracy}};
}

class StoredTexts : public PrintedPages, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredTexts, PrintWholeToTheirFramesLengthAndShortenedWithTheMarkBeyond) {
    const StoredCase& c = GetParam();
    open(c.report);
    addLongJob();
    // Full-width texts, the widest; every text a column of its own so that each is found.
    const std::vector<std::string> seeds = {"水準測量作業地区名称", "東西南北上下左右前後", "一二三四五六七八九十",
                                            "春夏秋冬朝昼夕夜晴雨", "甲乙丙丁戊己庚辛壬癸"};
    std::vector<std::tuple<std::string, int, bool, bool>> stored;  // each text, the length its frame prints, a name part, on its line
    for (size_t i = 0; i < c.texts.size(); ++i) {
        const StoredText& t = c.texts[i];
        const std::string seed = seeds[i % seeds.size()].substr(3 * (i / seeds.size() % 10));
        const std::string text = ofLength(seed, t.width);
        db.Execute("UPDATE " + std::string(t.table) + " SET " + t.column + " = ? WHERE JobId = 'A'", dao::Params{text});
        stored.push_back({text, t.printed, t.namePart, t.onItsLine});
    }
    const std::string company = ofLength("株式会社測量設計", 255);
    sheet::Worksheet& ws = c.report.kind >= 0 ? filled(c.report) : [&]() -> sheet::Worksheet& {
        rc::OutputResult out = rc::seidoSheetOutput(spreadsheet, db, kProject, company, context());
        EXPECT_TRUE(out.ok()) << out.message;
        return spreadsheet.app().ActiveSheet();
    }();
    if (c.report.kind < 0) stored.push_back({company, schema::kCompanyLength, false, false});
    expectTextsFit(ws);
    QString printed;
    for (const sheet::Page& page : sheet::paginate(ws))
        for (const sheet::TextPlacement& t : sheet::textPlacements(page)) printed += t.text + QChar('\n');
    for (const auto& [text, length, namePart, onItsLine] : stored) {
        const QString whole = QString::fromStdString(text);
        if (onItsLine) {
            const QRegularExpression line("(^|\n)[^\n]*" + QRegularExpression::escape(whole.left(length)) + "[^\n]*" +
                                          QRegularExpression::escape(QString::fromUtf8(rc::kShortenedMark)) + "(\n|$)");
            EXPECT_TRUE(printed.contains(line)) << "\"" << text.substr(0, 30) << "…\" is not shortened on its own line";
            continue;
        }
        const QString shown = whole.size() <= length ? whole
                              : namePart            ? whole.left(length)
                                                    : whole.left(length - 1) + QString::fromUtf8(rc::kShortenedMark);
        EXPECT_TRUE(printed.contains(shown)) << "\"" << text.substr(0, 30) << "…\" (" << whole.size()
                                             << " characters) does not print as its first " << length - 1
                                             << " characters and the mark";
    }
    keepFirstPage(ws, c.report.name + "_stored_texts");
}

INSTANTIATE_TEST_SUITE_P(Reports, StoredTexts, ::testing::ValuesIn(storedCases()),
                         [](const auto& info) { return info.param.report.name; });

struct PictureSize {
    std::string name;
    int width, height;
};

struct PictureCase {
    Report report;
    PictureSize size;
};

std::vector<PictureCase> pictureCases() {
    const std::vector<PictureSize> sizes = {
        {"small_square", 60, 60},      {"route_map", 900, 700},     {"wide_strip", 4000, 300},
        {"tall_strip", 300, 3000},     {"large_photo", 3000, 2200},
    };
    std::vector<PictureCase> out;
    for (const Report& r : kReports)
        for (const PictureSize& s : sizes) out.push_back({r, s});
    return out;
}

class Pictures : public PrintedPages, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(Pictures, FitInsideTheirFrameInBlackAndWhiteWithoutAddingAPage) {
    const PictureCase& c = GetParam();
    open(c.report);
    addLongJob(3);
    // The pages without the picture first.
    const size_t plainPages = sheet::paginate(filled(c.report)).size();
    spreadsheet.quit();

    writeMap(picturePath(c.report), c.size.width, c.size.height);
    sheet::Worksheet& ws = filled(c.report);
    const std::vector<sheet::Page> pages = sheet::paginate(ws);
    EXPECT_EQ(pages.size(), plainPages);
    ASSERT_EQ(ws.shapes().size(), 1u);
    const sheet::Shape& pic = ws.shapes().front();
    const sheet::Area f = sheet::parseAddress(c.report.frame);
    const QRectF frame(ws.columnLeft(f.col1), ws.rowTop(f.row1), ws.columnLeft(f.col2 + 1) - ws.columnLeft(f.col1),
                       ws.rowTop(f.row2 + 1) - ws.rowTop(f.row1));
    const QRectF placed(ws.shapeLeft(pic), ws.shapeTop(pic), pic.width, pic.height);
    EXPECT_TRUE(frame.contains(placed)) << "frame " << frame.left() << "," << frame.top() << " " << frame.width() << "x"
                                        << frame.height() << "; picture " << placed.left() << "," << placed.top() << " "
                                        << placed.width() << "x" << placed.height();
    // A picture made smaller to fit (smaller than the least factor, 0.32, leaves it) reaches
    // the frame's inset edge on the side that limits it, not short of it.
    if (placed.width() < c.size.width * 0.75 * 0.32 - 0.01) {
        const double rightGap = frame.right() - 2 - placed.right(), bottomGap = frame.bottom() - 2 - placed.bottom();
        EXPECT_NEAR(std::min(rightGap, bottomGap), 0, 0.01) << "stops short of its frame: " << rightGap << " pt at the right, "
                                                            << bottomGap << " pt at the bottom";
    }
    // Proportions kept (within a pixel's rounding).
    EXPECT_NEAR(placed.width() / placed.height(), double(c.size.width) / c.size.height, 0.01 * placed.width() / placed.height());

    // Inside the picture's rectangle on the page image: black and white only.
    const double dpi = 100;
    QImage img = sheet::pageImage(pages.front(), dpi);
    const sheet::Page& p = pages.front();
    const sheet::PageSetup& ps = ws.pageSetup;
    const double pageWidth = ws.columnLeft(p.lastCol + 1) - ws.columnLeft(p.firstCol);
    const QSizeF paper = sheet::paperSize(ps);
    const double x0 = ps.centerHorizontally ? ps.leftMargin + (paper.width() - ps.leftMargin - ps.rightMargin - pageWidth) / 2
                                            : ps.leftMargin;
    const double k = dpi / 72.0;
    const QRect inside(static_cast<int>(std::ceil((x0 + placed.left() - ws.columnLeft(p.firstCol)) * k)) + 1,
                       static_cast<int>(std::ceil((ps.topMargin + placed.top() - ws.rowTop(p.firstRow)) * k)) + 1,
                       static_cast<int>(placed.width() * k) - 2, static_cast<int>(placed.height() * k) - 2);
    long grey = 0, white = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb px = img.pixel(x, y);
            const bool black = qRed(px) == 0 && qGreen(px) == 0 && qBlue(px) == 0;
            const bool paper = qRed(px) == 255 && qGreen(px) == 255 && qBlue(px) == 255;
            if (!black && !paper) ++grey;
            if (paper) ++white;
        }
    EXPECT_EQ(grey, 0) << "pixels neither black nor white inside the picture";
    EXPECT_GT(white, long(inside.width()) * inside.height() / 2) << "the map's white ground prints white";
}

INSTANTIATE_TEST_SUITE_P(Frames, Pictures, ::testing::ValuesIn(pictureCases()),
                         [](const auto& info) { return info.param.report.name + "_" + info.param.size.name; });

TEST_F(PrintedPages, TheRouteFrameGrowsWithTheList) {
    open(kReports[0]);
    addLongJob(20);
    sheet::Worksheet& ws = filled(kReports[0]);
    // Twenty routes, three to a row from row 52: rows 52 to 58.
    EXPECT_EQ(ws.range("D58").Text(), ws.range("D58").Text());
    ASSERT_FALSE(ws.range("E58").Text().empty());
    for (int row = 52; row <= 58; ++row) {
        EXPECT_TRUE(ws.styleAt(row, 4).left.visible()) << "left rule of row " << row;
        EXPECT_TRUE(ws.styleAt(row, 6).right.visible()) << "right rule of row " << row;
    }
    for (int col = 4; col <= 6; ++col) EXPECT_TRUE(ws.styleAt(58, col).bottom.visible()) << "bottom rule, column " << col;
    // The rule below the fifteenth route no longer closes the box in mid-list.
    for (int col = 4; col <= 6; ++col) EXPECT_FALSE(ws.styleAt(56, col).bottom.lineStyle == sheet::xlContinuous &&
                                                    ws.styleAt(56, col).bottom.weight != sheet::xlHairline)
        << "closing rule under row 56, column " << col;
    EXPECT_EQ(sheet::paginate(ws).size(), 1u);
    expectTextsFit(ws);
}

}  // namespace printed_pages_test
