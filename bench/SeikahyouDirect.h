#pragma once
// The results table (ellipse kind) of either layout drawn directly with QPdfWriter, for the
// benchmarks that set it beside the program's output: the work rows the sheet prints read
// straight with SQLite (the printed number joined from HyousekiNo), the landscape route
// headings from the footer rows as the sheet's, every cell's text at fixed places, the column
// borders and a border under each row of cells, the frame's rules.

#include "ReportBench.h"

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>

namespace seikahyou_direct {

// The direct writer's page: A4 in the orientation asked, drawn in points, Mincho of 8 points.
struct DirectSheet {
    QPdfWriter writer;
    QPainter painter;
    QFont font, title;
    DirectSheet(const std::string& file, bool landscape) : writer(QString::fromStdString(file)) {
        writer.setResolution(1200);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                         landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
        painter.begin(&writer);
        painter.scale(1200 / 72.0, 1200 / 72.0);
        font = QFont(QStringLiteral("IPAMincho"));
        font.setPointSizeF(8 * 72.0 / writer.logicalDpiY());
        title = font;
        title.setPointSizeF(14 * 72.0 / writer.logicalDpiY());
        title.setBold(true);
        painter.setFont(font);
    }
    void text(double x, double y, const QString& t) {
        if (!t.isEmpty()) painter.drawText(QPointF(x, y), t);
    }
};

// The work rows of a layout as the sheet prints them, read straight with SQLite: the printed
// number joined from HyousekiNo and the cells of a data line.
inline const char* const kDirectColumns =
    "d.路線番号, d.編集路線番号, d.図, d.都道府県, d.郡市, d.町村, h.標石番号Dum, d.Col101, d.Col102, d.Col103, "
    "d.Col104, d.Col105, d.Col106, d.Col108, d.Col109, d.Col110, d.Col111, d.Col201, d.Col202, d.Col203, d.Col204, "
    "d.Col205, d.Col206, d.Col207, d.Col208, d.Col209, d.Col210, d.Col211, d.wPage, d.Col100, d.DataKubun";
enum DirectCol { dRoute, dLabel, dMap, dPref, dCity, dTown, dNumber, d101, d102, d103, d104, d105, d106, d108, d109,
                 d110, d111, d201, d202, d203, d204, d205, d206, d207, d208, d209, d210, d211, dPage, d100, dKind };

// Tenths of a millimetre of a correction text, as the grade-1 landscape sheet shows it.
inline QString tenths(const QString& v) {
    return v.isEmpty() ? v : QString::number(std::round(v.toDouble() * 10 * 1e9) / 1e9, 'g', 15);
}

// The footer rows of the landscape sheet read straight: the route's from and to, observer,
// instrument and rod by data kind, route and benchmark, as the route headings print them.
struct DirectFooter {
    QString from, to, observer, instrument, rod, constant, coefficient;
};

inline std::unordered_map<std::string, DirectFooter> directFooters(const std::string& job) {
    std::unordered_map<std::string, DirectFooter> out;
    report_bench::DirectRows rows(job,
                                  "SELECT DataKubun, 路線番号, 標石番号, 自, 至, 観測者名漢字, 使用機械名, 使用標尺名,"
                                  " 膨張定数, 膨張係数 FROM SeikahyouFoot ORDER BY rowid",
                                  {});
    while (rows.next()) {
        const std::string key = (rows.text(0) + '\x1f' + rows.text(1).trimmed().toUpper() + '\x1f' +
                                 rows.text(2).toUpper()).toStdString();
        out.try_emplace(key, DirectFooter{rows.text(3), rows.text(4), rows.text(5), rows.text(6), rows.text(7),
                                          rows.text(8), rows.text(9)});
    }
    return out;
}

// Pages of a PDF file: its page objects counted.
inline int pdfPages(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int n = 0;
    for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        if (at + 11 >= pdf.size() || pdf[at + 11] != 's') ++n;
    return n;
}

// The landscape table of `project` (a route a page, `pages` pages) drawn into `file`.
inline void writeLandscapeDirect(const std::string& job, const char* project, int pages, const std::string& file) {
    const std::string sql = std::string("SELECT ") + kDirectColumns +
                            " FROM SeikahyouData d LEFT JOIN HyousekiNo h ON h.JobId = 'A' AND h.標石番号 = d.Col100"
                            " WHERE d.事業番号 = ? ORDER BY d.DataKubun, d.路線番号, d.SaveOrder";
    const std::unordered_map<std::string, DirectFooter> footers = directFooters(job);
    report_bench::DirectRows rows(job, sql.c_str(), {project});
    DirectSheet out(file, true);
    QPainter& p = out.painter;
    const double x[18] = {0, 20, 60, 100, 146, 192, 240, 316, 350, 408, 454, 485, 534, 583, 620, 669, 718, 767};
    const QString headings[] = {QStringLiteral("観測者"), QStringLiteral("図名"), QStringLiteral("都道府県"),
                                QStringLiteral("郡市"), QStringLiteral("町村"), QStringLiteral("測器・標尺"),
                                QStringLiteral("観測月日"), QStringLiteral("水準点番号"), QStringLiteral("距離"),
                                QStringLiteral("測点数"), QStringLiteral("往"), QStringLiteral("復"),
                                QStringLiteral("温度"), QStringLiteral("標高"), QStringLiteral("楕円補正数"),
                                QStringLiteral("補正後標高"), QStringLiteral("備考")};
    const QString title = QStringLiteral("水準測量観測成果表（楕円補正）");
    QString route;
    int page = 0;
    double y = 0;
    while (rows.next()) {
        if (rows.text(dRoute) != route) {
            route = rows.text(dRoute);
            if (page++ > 0) out.writer.newPage();
            // The route's heading from its first benchmark's footer row.
            const auto found = footers.find((rows.text(dKind) + '\x1f' + route.trimmed().toUpper() + '\x1f' +
                                             rows.text(d100).toUpper())
                                                .toStdString());
            const DirectFooter none;
            const DirectFooter& f = found == footers.end() ? none : found->second;
            p.setFont(out.title);
            out.text(330, 40, title);
            p.setFont(out.font);
            out.text(80, 58, QStringLiteral("自  ") + f.from);
            out.text(340, 58, QStringLiteral("至  ") + f.to);
            out.text(560, 58, QStringLiteral("観測路線番号  ") + rows.text(dLabel));
            for (int c = 0; c < 17; ++c) out.text(x[c + 1] + 2, 85, headings[c]);
            p.drawRect(QRectF(20, 64, 802, 511));
            // The cells' side borders, the lines' cells lying one under the other.
            for (int c = 2; c <= 17; ++c) p.drawLine(QPointF(x[c], 64), QPointF(x[c], 575));
            p.drawLine(QPointF(20, 108), QPointF(822, 108));
            out.text(x[1] + 2, 120, f.observer);
            out.text(x[8] + 2, 120, rows.text(dLabel));
            out.text(x[9] + 2, 120, QString::fromUtf8(project).mid(2, 7));
            const QString instrument[] = {QStringLiteral("測器:"), QStringLiteral(" ") + f.instrument.left(18).trimmed(),
                                          QStringLiteral(" No."), QStringLiteral("標尺:"),
                                          QStringLiteral(" ") + f.rod.left(10).trimmed(), QStringLiteral(" No."),
                                          QStringLiteral(" No."),
                                          QStringLiteral("20℃") + (f.constant.toDouble() > 0 ? "+" : "") + f.constant +
                                              QStringLiteral("μm/m"),
                                          QStringLiteral("膨張係数:"), QStringLiteral(" ") + f.coefficient +
                                                                           QStringLiteral("×10 -6")};
            for (int l = 0; l < 10; ++l) out.text(x[6] + 2, 120 + 8 * l, instrument[l]);
            out.text(400, 590, QStringLiteral("%1 / %2").arg(page).arg(pages));
            y = 133;
        }
        // The upper (benchmark) row and the lower (section) row of a line, each with the
        // border below its cells.
        const int upper[] = {dMap, dPref, dCity, dTown, -1, d101, dNumber, d102, d103, -1, -1, d206, d108, d109, d110, d111};
        const int lower[] = {-1, -1, -1, -1, -1, d201, -1, d202, d203, d204, d205, d207, d208, -1, -1, d211};
        for (int c = 0; c < 16; ++c) {
            if (upper[c] >= 0) {
                QString t = rows.text(upper[c]);
                if (upper[c] == d109) t = tenths(t);
                if (upper[c] == d206 && !t.isEmpty()) t += QStringLiteral("℃");
                out.text(x[c + 2] + 2, y, t);
            }
            if (lower[c] >= 0) {
                QString t = rows.text(lower[c]);
                if (lower[c] == d207) t = tenths(t);
                if (lower[c] == d201 && t.size() == 6) t = t.mid(2, 2) + "/" + t.right(2);
                out.text(x[c + 2] + 2, y + 12.5, t);
            }
        }
        p.drawLine(QPointF(x[2], y + 3.5), QPointF(822, y + 3.5));
        p.drawLine(QPointF(20, y + 16), QPointF(822, y + 16));
        y += 25;
    }
    p.end();
}

// The portrait table of `project` (one route, `pages` pages) drawn into `file`.
inline void writePortraitDirect(const std::string& job, const char* project, int pages, const std::string& file) {
    const std::string sql = std::string("SELECT ") + kDirectColumns +
                            " FROM SeikahyouData d LEFT JOIN HyousekiNo h ON h.JobId = 'A' AND h.標石番号 = d.Col100"
                            " WHERE d.事業番号 = ? ORDER BY d.wPage, d.SaveOrder";
    report_bench::DirectRows rows(job, sql.c_str(), {project});
    DirectSheet out(file, false);
    QPainter& p = out.painter;
    const double x[15] = {28, 62, 105, 145, 180, 205, 210, 216, 261, 306, 334, 365, 413, 444, 492};
    // The heading's captions (two lines where the report breaks them) and its units.
    const QString headings[] = {QStringLiteral("水準点"), QStringLiteral("観測"), QStringLiteral("距離"),
                                QStringLiteral("測点"), QString(), QString(), QStringLiteral("往"),
                                QStringLiteral("復"), QStringLiteral("温度"), QStringLiteral("補正数"),
                                QStringLiteral("標高"), QStringLiteral("楕円"), QStringLiteral("補正後"),
                                QStringLiteral("備考")};
    const QString headings2[] = {QStringLiteral("番号"), QStringLiteral("年月日"), QString(), QStringLiteral("数"),
                                 QString(), QString(), QString(), QString(), QString(), QString(),
                                 QStringLiteral("中数"), QStringLiteral("補正数"), QStringLiteral("標高"), QString()};
    const QString units[] = {QString(), QString(), QStringLiteral("(km)"), QString(), QString(), QString(),
                             QStringLiteral("(m)"), QStringLiteral("(m)"), QStringLiteral("(℃)"),
                             QStringLiteral("(mm)"), QStringLiteral("(m)"), QStringLiteral("(mm)"),
                             QStringLiteral("(m)"), QString()};
    QString pageNo;
    int page = 0;
    double y = 0;
    while (rows.next()) {
        if (rows.text(dPage) != pageNo) {
            pageNo = rows.text(dPage);
            if (page++ > 0) out.writer.newPage();
            p.setFont(out.title);
            out.text(220, 45, QStringLiteral("1級水準測量観測成果表"));
            p.setFont(out.font);
            out.text(28, 45, QStringLiteral("事業番号    ") + QString::fromUtf8(project).mid(2, 7));
            for (int c = 0; c < 14; ++c) {
                out.text(x[c] + 2, 76, headings[c]);
                out.text(x[c] + 2, 86, headings2[c]);
                out.text(x[c] + 2, 100, units[c]);
            }
            out.text(x[6] + 12, 68, QStringLiteral("観測比高"));
            out.text(28, 108, QStringLiteral("路線番号") + rows.text(dLabel));
            p.drawLine(QPointF(78, 52), QPointF(160, 52));
            p.drawRect(QRectF(62, 60, 480, 520));
            p.drawLine(QPointF(62, 104), QPointF(542, 104));
            p.drawLine(QPointF(x[6], 72), QPointF(x[8], 72));
            p.drawLine(QPointF(x[10], 72), QPointF(x[11], 72));
            for (int c = 1; c < 14; ++c) p.drawLine(QPointF(x[c], 60), QPointF(x[c], 580));
            p.drawRect(QRectF(28, 592, 240, 130));
            p.drawLine(QPointF(100, 592), QPointF(100, 722));
            const QString footer[] = {QStringLiteral("観測者   YAMADA   山田太郎"), QStringLiteral("測器   N-3"),
                                      QStringLiteral("標尺   BIS"), QStringLiteral("膨張係数   5.0 (１０ -6 ）"),
                                      QStringLiteral("定数   0.5 (μm/m２０℃）")};
            for (int l = 0; l < 5; ++l) out.text(32, 600 + 10.5 * l, footer[l]);
            out.text(290, 820, QStringLiteral("%1 / %2").arg(page).arg(pages));
            y = 122;
        }
        const int upper[] = {dNumber, d101, d102, d103, -1, -1, d104, d105, d106, -1, d108, d109, d110, d111};
        const int lower[] = {-1, d201, d202, d203, -1, -1, d204, d205, d206, d207, d208, d209, d210, d211};
        for (int c = 0; c < 14; ++c) {
            if (upper[c] >= 0) out.text(x[c] + 2, y, rows.text(upper[c]));
            if (lower[c] >= 0) out.text(x[c] + 2, y + 12, rows.text(lower[c]));
        }
        y += rows.text(d201) == QStringLiteral("FBSET") ? 48 : 24;
    }
    p.end();
}

}  // namespace seikahyou_direct
