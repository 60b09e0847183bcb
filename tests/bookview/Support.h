#pragma once
// A working folder of a display program: dir.tmp, the job's data folder with the id list and
// page files, written as the receiving programs write them (Shift-JIS, CR LF).

#include "bookview/core/Model.h"
#include "vb/Sjis.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace bookview_test {

using bookview::core::Model;

struct WorkFolder {
    QTemporaryDir tmp;
    std::string cur = tmp.path().toStdString();          // CurDir
    std::string data = cur + "/JOB";                      // DataDir
    std::string root = cur + "/root";                     // the folder of the path files

    WorkFolder() {
        QDir().mkpath(QString::fromStdString(data + "/dattarvik"));
        QDir().mkpath(QString::fromStdString(data + "/datmorvik"));
        QDir().mkpath(QString::fromStdString(root));
        writeText("dir.tmp", {"\\JOB"});
    }
    std::string path(const std::string& rel) const { return cur + "/" + rel; }
    // Lines in Shift-JIS with CR LF; a line may hold raw bytes already (see bytesLine).
    void writeText(const std::string& rel, const std::vector<std::string>& lines, bool lastEnd = true) const {
        std::string bytes;
        for (size_t i = 0; i < lines.size(); ++i) {
            bytes += vb::toSjis(lines[i]);
            if (lastEnd || i + 1 < lines.size()) bytes += "\r\n";
        }
        writeBytes(rel, bytes);
    }
    void writeBytes(const std::string& rel, const std::string& bytes) const {
        QFile f(QString::fromStdString(path(rel)));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    std::string readBytes(const std::string& rel) const {
        QFile f(QString::fromStdString(path(rel)));
        if (!f.open(QIODevice::ReadOnly)) return "<missing>";
        return f.readAll().toStdString();
    }
    void writeIdList(const Model& m, const std::vector<std::string>& lines) const {
        writeText("JOB/" + m.folder + "/" + m.idList, lines);
    }
    // A picture of w × h pixels in one colour.
    void writePicture(const std::string& name, int w, int h, Qt::GlobalColor colour) const {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(colour);
        img.save(QString::fromStdString(path(name)), "BMP");
    }
};

// An id line of the model as bytes: date in columns 1-8, the kind bytes in 10-11 (first
// model), start and end page texts (4 bytes each) and the file name at their columns.
inline std::string idLine(const Model& m, const std::string& kindBytes, const std::string& start,
                          const std::string& end, const std::string& file, const std::string& tail = {}) {
    std::string b(static_cast<size_t>(m.fileNameCol - 1), ' ');
    b.replace(0, 8, "20261213");
    if (m.kindColumns) b.replace(9, kindBytes.size(), kindBytes);
    b.replace(static_cast<size_t>(m.startPageCol - 1), 4, start);
    b.replace(static_cast<size_t>(m.endPageCol - 1), 4, end);
    b += file + tail;
    return vb::fromSjis(b);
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

}  // namespace bookview_test
