#pragma once
// What a PDF file prints, read from the file itself as another program reads it: each word's
// box and text (pdftotext -bbox) and each page's ink (pdftoppm, grey), so that a test measures
// text sizes, cuts and frames on the paper rather than on the sheet model.
// A word's size on paper is the height of its box, or the width of a turned word's box.
// Needs QtGui (the page images); empty results where poppler's tools are missing.
// paper::checkGlyphsInFrames compares every word the PDF holds with the frame of the cell the
// renderer wrote it into (sheet::TextFrameRecording).

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRectF>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "sheet/Render.h"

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

// ---------------------------------------------------------------- words against their frames

namespace paper {

using testsupport::PaperPage;
using testsupport::PaperWord;

// A word of the PDF outside the frame of the cell it was written into, or too small.
struct GlyphFault {
    int page = 0;       // from 1
    QString text;       // the word as the PDF holds it
    QRectF box;         // its box on paper (pt from the paper's top left)
    QRectF frame;       // the frame of its cell on paper (null: no recorded text holds the word)
    QString cellText;   // the text the cell was given
    std::string what;   // what is wrong, in words
};

// A text without its blanks and line breaks (a wrapped text's lines, a PDF's words).
inline QString joined(const QString& text) {
    QString out;
    for (QChar c : text)
        if (c != ' ' && c != '\n' && c != QChar(0x3000)) out += c;
    return out;
}

inline std::string describe(const GlyphFault& f) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "page %d: \"%s\" at (%.2f, %.2f)-(%.2f, %.2f) pt", f.page,
                  f.text.toStdString().c_str(), f.box.left(), f.box.top(), f.box.right(), f.box.bottom());
    std::string out = buf;
    if (!f.frame.isNull()) {
        std::snprintf(buf, sizeof buf, " in the frame (%.2f, %.2f)-(%.2f, %.2f) pt of \"%s\"", f.frame.left(),
                      f.frame.top(), f.frame.right(), f.frame.bottom(), f.cellText.toStdString().c_str());
        out += buf;
    }
    return out + ": " + f.what;
}

inline std::string describe(const std::vector<GlyphFault>& faults) {
    std::string out;
    for (const GlyphFault& f : faults) out += describe(f) + "\n";
    return out;
}

// How far a box reaches past the inside of a frame kept `margin` clear of its edges (pt; 0 or
// less: inside).
inline double reachPast(const QRectF& box, const QRectF& frame, double margin) {
    return std::max({frame.left() + margin - box.left(), box.right() - (frame.right() - margin),
                     frame.top() + margin - box.top(), box.bottom() - (frame.bottom() - margin)});
}

// The faults of the words of `pages` against the texts the renderer recorded while it wrote the
// file: every word of a recorded text lies inside the frame of the cell it was written into
// (its cell or merged area), clear of the frame's edges by `margin` pt (a word that merely
// touches a rule is a fault), turned texts too; no word is smaller than `least` pt; a recorded
// text the renderer could not fit (not even "…" at the least legible size) is a fault. A word
// is matched to the recorded text of its page that holds it and shares most of its box (the
// nearest such one where none does); a word no recorded text holds (a footer, a chart's label,
// a caption) is left alone unless it lies on a recorded frame.
inline std::vector<GlyphFault> checkGlyphsInFrames(const std::vector<PaperPage>& pages,
                                                   const std::vector<sheet::DrawnText>& frames,
                                                   double margin = 0.5, double least = 6.0) {
    std::vector<GlyphFault> out;
    char buf[96];
    for (const sheet::DrawnText& t : frames)
        if (!t.fits)
            out.push_back({t.page, t.drawn, t.ink, t.frame, t.text, "the text does not fit its frame even at the least legible size"});
    for (const PaperPage& p : pages) {
        for (const PaperWord& w : p.words) {
            if (w.text.isEmpty()) continue;
            const QString word = joined(w.text);
            const sheet::DrawnText* best = nullptr;
            double bestShared = -1, bestDistance = 1e9;
            for (const sheet::DrawnText& t : frames) {
                if (t.page != w.page || !joined(t.drawn).contains(word)) continue;
                const QRectF shared = t.frame.intersected(w.box);
                const double area = shared.isEmpty() ? 0 : shared.width() * shared.height();
                const QPointF d = t.frame.center() - w.box.center();
                const double distance = std::hypot(d.x(), d.y());
                if (area > bestShared + 1e-9 || (area <= 1e-9 && bestShared <= 1e-9 && distance < bestDistance)) {
                    best = &t;
                    bestShared = area;
                    bestDistance = distance;
                }
            }
            // A word's size on paper: the height of its box, or the width of a word turned a
            // quarter (each of its glyphs stands that wide).
            const double size = best && std::abs(std::abs(best->degrees) - 90) < 0.01 ? w.box.width()
                                : best                                                ? w.box.height()
                                                                                      : w.size;
            // An identifier is drawn smaller than the least legible size rather than print like
            // another (the renderer records it kept whole).
            if (size < least - 0.05 && !(best && best->keptWhole)) {
                std::snprintf(buf, sizeof buf, "printed at %.2f pt, below %.1f pt", size, least);
                out.push_back({w.page, w.text, w.box, best ? best->frame : QRectF(), best ? best->text : QString(), buf});
            }
            if (!best) {
                for (const sheet::DrawnText& t : frames) {
                    if (t.page != w.page) continue;
                    const QRectF shared = t.frame.adjusted(margin, margin, -margin, -margin).intersected(w.box);
                    if (shared.width() > 0.5 && shared.height() > 0.5) {
                        out.push_back({w.page, w.text, w.box, t.frame, t.text, "lies in the frame of another text"});
                        break;
                    }
                }
                continue;
            }
            const double past = reachPast(w.box, best->frame, margin);
            if (past > 0) {
                std::snprintf(buf, sizeof buf, "reaches %.2f pt past its frame kept %.2f pt clear of its rules",
                              past, margin);
                out.push_back({w.page, w.text, w.box, best->frame, best->text, buf});
            }
        }
    }
    return out;
}

inline std::vector<GlyphFault> checkGlyphsInFrames(const std::string& pdfPath,
                                                   const std::vector<sheet::DrawnText>& frames,
                                                   double margin = 0.5, double least = 6.0) {
    return checkGlyphsInFrames(testsupport::readPaper(pdfPath, 0), frames, margin, least);
}

// The words printed inside a recorded text's frame (their centres in it), joined without
// blanks in reading order: its lines one after the other (level and stacked texts from the top,
// texts turned upward from the left, downward from the right), each line's words from where the
// line starts. What a reader finds in that cell.
inline QString textInFrame(const std::vector<PaperPage>& pages, const sheet::DrawnText& t) {
    std::vector<const PaperWord*> words;
    for (const PaperPage& p : pages)
        for (const PaperWord& w : p.words)
            if (w.page == t.page && t.frame.contains(w.box.center())) words.push_back(&w);
    const bool up = std::abs(t.degrees - 90) < 0.01, down = std::abs(t.degrees + 90) < 0.01;
    // Where a word's line lies across the lines, and where the word lies along its line.
    auto across = [&](const PaperWord* w) {
        return up ? w->box.center().x() : down ? -w->box.center().x() : w->box.center().y();
    };
    auto along = [&](const PaperWord* w) {
        return up ? -w->box.center().y() : down ? w->box.center().y() : w->box.center().x();
    };
    std::sort(words.begin(), words.end(), [&](auto* a, auto* b) { return across(a) < across(b); });
    constexpr double kSameLine = 1.5;  // pt
    QString out;
    for (size_t i = 0; i < words.size();) {
        size_t j = i + 1;
        while (j < words.size() && across(words[j]) - across(words[i]) < kSameLine) ++j;
        std::sort(words.begin() + static_cast<std::ptrdiff_t>(i), words.begin() + static_cast<std::ptrdiff_t>(j),
                  [&](auto* a, auto* b) { return along(a) < along(b); });
        for (size_t k = i; k < j; ++k) out += joined(words[k]->text);
        i = j;
    }
    return out;
}

}  // namespace paper
