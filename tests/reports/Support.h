#pragma once
// A job with hand-made ellipse-correction sections, as the correction program stores them,
// and the report template in the program folder.

#include "support/ProgramFolder.h"
#include "vb/Variant.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <string>
#include <vector>

namespace reports_test {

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

// Copies the report template into the program folder.
inline void installTemplate(const ravo::test::ProgramFolder& pf) {
    const QString from = QStringLiteral(RAVO_SOURCE_DIR "/templates/rptDaenHoseichiHyou.json");
    const QString to = QString::fromStdString(pf.path("rptDaenHoseichiHyou.json"));
    QFile::remove(to);
    QFile::copy(from, to);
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

}  // namespace reports_test
