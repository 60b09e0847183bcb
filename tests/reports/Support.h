#pragma once
// A job with hand-made ellipse-correction sections, as the correction program stores them,
// and the report template in the program folder.

#include "support/ProgramFolder.h"
#include "sheet/Sheet.h"
#include "vb/Variant.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace reports_test {

// An output service that counts previews and keeps the printed documents' printer names.
struct RecordingOutput : sheet::OutputService {
    int previews = 0;
    std::vector<std::string> printed;
    std::vector<std::pair<std::string, std::string>> printers() override { return {}; }
    void print(const std::vector<const sheet::Worksheet*>&, const std::string& d) override { printed.push_back(d); }
    void preview(const std::vector<const sheet::Worksheet*>&) override { ++previews; }
};

inline const char* const kProject = "1 4151015";

// n sections of a route, SaveOrder 1..n; benchmark names "BM<route>-<k>".
inline std::vector<std::vector<vb::Variant>> sections(const std::string& jobId, const std::string& project,
                                                      const std::string& route, int n, int firstNumber = 1) {
    std::vector<std::vector<vb::Variant>> rows;
    for (int k = 1; k <= n; ++k) {
        const int no = firstNumber + k - 1;
        rows.push_back({jobId, k, project, route, "地点" + std::to_string(no), "地点" + std::to_string(no + 1),
                        "BM" + std::to_string(no), "BM" + std::to_string(no + 1), "36°" + std::to_string(no % 60),
                        "36°" + std::to_string((no + 1) % 60), "-0°1", "72°" + std::to_string(no % 60) + ".0",
                        std::to_string(10 + no) + ".25", "-" + std::to_string(no) + ".5", "-0.25", "0"});
    }
    return rows;
}

inline const std::vector<std::string> kSectionColumns = {"JobId", "SaveOrder", "事業番号", "路線番号", "自首末地",
                                                         "至首末地", "自水準点番号", "至水準点番号", "B1", "B2",
                                                         "B1_B2", "B1plusB2", "H", "k", "CalK", "DataKubun"};

// Copies a report template into the program folder.
inline void installTemplate(const ravo::test::ProgramFolder& pf, const std::string& name = "rptDaenHoseichiHyou.json") {
    const QString from = QStringLiteral(RAVO_SOURCE_DIR "/templates/") + QString::fromStdString(name);
    const QString to = QString::fromStdString(pf.path(name));
    QFile::remove(to);
    QFile::copy(from, to);
}

// Rows of the variation corrections (KansokuSeikaDataHend) as the correction program stores
// them: every value text, an empty one Null. A row is given by the columns it fills.
using HendRow = std::map<std::string, vb::Variant>;

inline const std::vector<std::string> kHendColumns = {
    "JobId", "SaveOrder", "事業番号", "路線番号", "標石番号", "基準観測日", "DataKubun", "RosenEndDataFlg",
    "新観測年月日", "新観測比高", "旧測年月日", "旧観測比高", "比高差", "新_旧経過日数", "日毎比高変化",
    "基準_新経過日数", "変動補正量", "変動補正結果", "備考1", "備考2", "新設点BrankFlg", "新設点Flg",
    "新設点用変動補正量", "新設点用新観測比高", "新設点用旧測年月日", "新設点用旧観測比高", "新設点用比高差",
    "新設点用新_旧経過日数", "新設点用基準_新経過日数", "新設点用日毎比高変化", "新設点用変動補正結果",
    "新設点用平均_新観測年月日"};

// An ordinary corrected benchmark row k of a route: benchmark "BM<k>", new date 2023/03/<k mod
// 28 + 1>, height differences and figures that differ from row to row.
inline HendRow hendOrdinary(int k) {
    const std::string d = std::to_string(k % 28 + 1);
    return {{"標石番号", "BM" + std::to_string(k)},
            {"新観測年月日", "2023/03/" + std::string(d.size() < 2 ? "0" : "") + d},
            {"新観測比高", std::to_string(k) + ".1234"},
            {"旧測年月日", "2018/05/10"},
            {"旧観測比高", std::to_string(k) + ".1200"},
            {"比高差", "0.0034"},
            {"新_旧経過日数", "1771"},
            {"日毎比高変化", "1.92E-06"},
            {"基準_新経過日数", "30"},
            {"変動補正量", "0.0001"},
            {"変動補正結果", std::to_string(k) + ".1235"}};
}

// Inserts the rows as one route of a project: JobId, SaveOrder 1.., project, route, reference
// date and data kind "0" are added to each row unless it gives them.
inline void insertHendRoute(const std::string& dbPath, const std::vector<HendRow>& rows, const std::string& jobId,
                            const std::string& project, const std::string& route, const vb::Variant& refDate) {
    std::vector<std::vector<vb::Variant>> values;
    int order = 0;
    for (HendRow r : rows) {
        ++order;
        r.try_emplace("JobId", jobId);
        r.try_emplace("SaveOrder", order);
        r.try_emplace("事業番号", project);
        r.try_emplace("路線番号", route);
        r.try_emplace("基準観測日", refDate);
        r.try_emplace("DataKubun", "0");
        std::vector<vb::Variant> v;
        for (const std::string& c : kHendColumns) {
            auto it = r.find(c);
            v.push_back(it == r.end() ? vb::Null : it->second);
        }
        values.push_back(std::move(v));
    }
    ravo::test::ProgramFolder::insertRows(dbPath, "KansokuSeikaDataHend", kHendColumns, values);
}

// A text of exactly n characters: `seed` repeated and cut.
inline std::string ofLength(const std::string& seed, int n) {
    const QString s = QString::fromStdString(seed);
    QString out;
    while (out.size() < n) out += s;
    return out.left(n).toStdString();
}

// The text of a PDF file, pages ended by form feeds; empty when pdftotext is missing.
inline QString pdfText(const std::string& file) {
    const QString tool = QStandardPaths::findExecutable("pdftotext");
    if (tool.isEmpty()) return {};
    QProcess p;
    p.start(tool, {"-layout", QString::fromStdString(file), "-"});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The pages of a PDF file, each as its lines with runs of blanks made one blank, empty lines
// left out.
inline std::vector<std::vector<std::string>> pdfPages(const std::string& file) {
    std::vector<std::vector<std::string>> pages;
    QStringList raw = pdfText(file).split('\f');
    if (!raw.isEmpty() && raw.back().trimmed().isEmpty()) raw.removeLast();
    for (const QString& page : raw) {
        std::vector<std::string> lines;
        for (QString line : page.split('\n')) {
            line = line.simplified();
            if (!line.isEmpty()) lines.push_back(line.toStdString());
        }
        pages.push_back(lines);
    }
    return pages;
}

}  // namespace reports_test
