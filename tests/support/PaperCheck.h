#pragma once
// What a PDF file prints, read from the file itself as another program reads it: each word's
// box and text (pdftotext -bbox) and each page's ink (pdftoppm, grey), so that a test measures
// text sizes, cuts and frames on the paper rather than on the sheet model.
// A word's size on paper is the height of its box, or the width of a turned word's box.
// Needs QtGui (the page images); empty results where poppler's tools are missing.

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRectF>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

struct PaperWord {
    int page = 0;  // from 1
    QRectF box;    // in points from the page's top left corner
    QString text;
    bool turned = false;  // set upright or turned by a quarter
    double size = 0;      // the size of its glyphs on paper (pt)
};

struct PaperPage {
    QSizeF size;  // in points
    std::vector<PaperWord> words;
    QImage ink;   // grey, at `dpi`
    double dpi = 0;
    bool dark(double xPt, double yPt) const {
        const int x = static_cast<int>(std::floor(xPt * dpi / 72)), y = static_cast<int>(std::floor(yPt * dpi / 72));
        if (x < 0 || y < 0 || x >= ink.width() || y >= ink.height()) return false;
        return qGray(ink.pixel(x, y)) < 128;
    }
};

inline bool paperToolsMissing() {
    return QStandardPaths::findExecutable("pdftotext").isEmpty() || QStandardPaths::findExecutable("pdftoppm").isEmpty();
}

// Half-width units of a text (a full-width character counts two).
inline int widthUnits(const QString& text) {
    int n = 0;
    for (QChar c : text) n += c.unicode() >= 0x1100 && !(c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F) ? 2 : 1;
    return n;
}

// The words and ink of every page of a PDF file; the ink only when `dpi` > 0.
inline std::vector<PaperPage> readPaper(const std::string& file, int dpi = 150) {
    std::vector<PaperPage> pages;
    if (paperToolsMissing()) return pages;
    QProcess text;
    text.start(QStandardPaths::findExecutable("pdftotext"), {"-bbox", QString::fromStdString(file), "-"});
    text.waitForFinished(120000);
    QXmlStreamReader xml(text.readAllStandardOutput());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("page")) {
            PaperPage p;
            p.size = QSizeF(a.value("width").toDouble(), a.value("height").toDouble());
            pages.push_back(std::move(p));
        } else if (xml.name() == QLatin1String("word") && !pages.empty()) {
            PaperWord w;
            w.page = static_cast<int>(pages.size());
            const double x0 = a.value("xMin").toDouble(), y0 = a.value("yMin").toDouble();
            w.box = QRectF(x0, y0, a.value("xMax").toDouble() - x0, a.value("yMax").toDouble() - y0);
            w.text = xml.readElementText();
            // A turned word of more than one character stands taller than wide; a single
            // half-width character is as high as its size either way up.
            w.turned = w.text.size() > 1 && w.box.height() > w.box.width() * 1.2;
            w.size = widthUnits(w.text) < 2 ? std::max(w.box.width(), w.box.height())
                                             : (w.turned ? w.box.width() : w.box.height());
            pages.back().words.push_back(std::move(w));
        }
    }
    if (dpi <= 0) return pages;
    QTemporaryDir dir;
    QProcess images;
    images.start(QStandardPaths::findExecutable("pdftoppm"),
                 {"-r", QString::number(dpi), "-gray", QString::fromStdString(file), dir.filePath("p")});
    images.waitForFinished(300000);
    QStringList files = QDir(dir.path()).entryList({"p-*.pgm"}, QDir::Files, QDir::Name);
    for (std::size_t i = 0; i < pages.size() && i < static_cast<std::size_t>(files.size()); ++i) {
        pages[i].ink.load(dir.filePath(files[static_cast<int>(i)]));
        pages[i].dpi = dpi;
    }
    return pages;
}

// The words of all pages joined by blanks, a page's words in the order the file gives them.
inline QString paperText(const std::vector<PaperPage>& pages) {
    QString all;
    for (const PaperPage& p : pages)
        for (const PaperWord& w : p.words) all += w.text + ' ';
    return all;
}

// How many times a text is printed whole: as one word, or as words that follow one another in
// reading order (a text wrapped over lines, or broken where a line ends), each the next piece.
inline int timesPrintedWhole(const std::vector<PaperPage>& pages, const QString& text) {
    const QString wanted = QString(text).remove(' ');
    int times = 0;
    for (const PaperPage& p : pages) {
        std::vector<const PaperWord*> pieces;
        for (const PaperWord& w : p.words)
            if (!w.text.isEmpty() && wanted.contains(w.text)) pieces.push_back(&w);
        std::sort(pieces.begin(), pieces.end(), [](const PaperWord* a, const PaperWord* b) {
            return a->box.top() != b->box.top() ? a->box.top() < b->box.top() : a->box.left() < b->box.left();
        });
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (!wanted.startsWith(pieces[i]->text)) continue;
            qsizetype at = pieces[i]->text.size();
            const PaperWord* last = pieces[i];
            for (std::size_t j = i + 1; j < pieces.size() && at < wanted.size(); ++j) {
                const PaperWord* w = pieces[j];
                // The next piece: right after it on the same line (across a blank at most), or
                // on the next line below, starting under the first piece.
                const double em = last->box.height();
                const bool sameLine = std::abs(w->box.top() - last->box.top()) < 0.5 &&
                                      w->box.left() >= last->box.right() - 0.5 &&
                                      w->box.left() <= last->box.right() + em;
                const bool nextLine = w->box.top() > last->box.top() + 0.5 && w->box.top() < last->box.bottom() + em &&
                                      w->box.left() >= pieces[i]->box.left() - 2 * em &&
                                      w->box.left() <= pieces[i]->box.right();
                if ((sameLine || nextLine) && wanted.mid(at).startsWith(w->text)) {
                    at += w->text.size();
                    last = w;
                }
            }
            if (at == wanted.size()) ++times;
        }
    }
    return times;
}

inline std::string describe(const PaperWord& w) {
    char buf[160];
    std::snprintf(buf, sizeof buf, " on page %d at (%.1f, %.1f)-(%.1f, %.1f) pt", w.page, w.box.left(), w.box.top(),
                  w.box.right(), w.box.bottom());
    return "\"" + w.text.toStdString() + "\"" + buf;
}

// A rule of the page's ink that runs through a word's box: a column (or row) of ink inside the
// box, clear of its edges by half a point, that reaches past the box at both ends (a glyph's
// own strokes stay inside its box).
inline bool ruleThrough(const PaperPage& p, const QRectF& box) {
    if (p.ink.isNull()) return false;
    const double step = 72.0 / p.dpi, beyond = 1.5 * step, clear = 0.5;
    auto columnDark = [&](double x) {
        for (double y = box.top() - beyond; y <= box.bottom() + beyond; y += step)
            if (!p.dark(x, y)) return false;
        return true;
    };
    auto rowDark = [&](double y) {
        for (double x = box.left() - beyond; x <= box.right() + beyond; x += step)
            if (!p.dark(x, y)) return false;
        return true;
    };
    for (double x = box.left() + clear; x <= box.right() - clear; x += step / 2)
        if (columnDark(x)) return true;
    for (double y = box.top() + clear; y <= box.bottom() - clear; y += step / 2)
        if (rowDark(y)) return true;
    return false;
}

// What the paper shows wrong: a word smaller than `least` points, a word with a rule through
// it (cut at or run across a frame), a word past the paper's edge.
inline std::vector<std::string> paperFaults(const std::vector<PaperPage>& pages, double least = 6.0) {
    std::vector<std::string> out;
    char buf[64];
    for (const PaperPage& p : pages)
        for (const PaperWord& w : p.words) {
            if (w.size < least - 0.05) {
                std::snprintf(buf, sizeof buf, " is printed at %.2f pt", w.size);
                out.push_back(describe(w) + buf);
            }
            if (!QRectF(QPointF(0, 0), p.size).contains(w.box)) out.push_back(describe(w) + " runs past the paper");
            else if (ruleThrough(p, w.box)) out.push_back(describe(w) + " has a rule through it");
        }
    return out;
}

}  // namespace testsupport
