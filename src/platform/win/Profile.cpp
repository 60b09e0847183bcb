/*
 * Treats an ini file as a list of decoded lines. Reading and writing both resolve the path, load
 * the lines with readLines(), find the section with findSection() and the key within its range
 * with findKey(). A read then unquotes and cuts the value; a write edits the list, encodes every
 * line again and replaces the whole file through vb::replaceFile(). Nothing is cached between
 * calls.
 */
#include "win/Profile.h"

#include "vb/AtomicFile.h"
#include "vb/Sjis.h"
#include "win/Path.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace win {

namespace {

QString decode(const QByteArray& bytes) {
    return QString::fromStdString(vb::fromSjis(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

// A character that code page 932 lacks becomes "?", as the platform's conversion does.
QByteArray encode(const QString& text) { return QByteArray::fromStdString(vb::toSjis(text.toStdString())); }

// The lines of the file (without line ends), or nothing when it cannot be read.
std::optional<QStringList> readLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QString text = decode(f.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(u'\n');
    // A final line end leaves an empty last element: "a=1\r\n" splits into "a=1" and "". Dropping
    // it keeps a write from adding a blank line each time.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

bool isComment(const QString& trimmed) { return trimmed.startsWith(u';'); }

// The section name of a header line "[name]", or nullopt.
std::optional<QString> sectionOf(const QString& line) {
    const QString t = line.trimmed();
    if (!t.startsWith(u'[')) return std::nullopt;
    qsizetype close = t.indexOf(u']');
    // A header without "]" runs to the end of the line, so "[abc" still names the section "abc".
    if (close < 0) close = t.size();
    return t.mid(1, close - 1).trimmed();
}

// The key of an entry line "key=value", or nullopt.
std::optional<QString> keyOf(const QString& line) {
    const QString t = line.trimmed();
    if (t.isEmpty() || isComment(t) || t.startsWith(u'[')) return std::nullopt;
    const qsizetype eq = t.indexOf(u'=');
    if (eq < 0) return std::nullopt;
    return t.left(eq).trimmed();
}

// Expects a line that keyOf() accepted, so "=" is present. Only the first "=" divides: "k=a=b"
// gives "a=b". A lone quote is shorter than two characters and stays.
QString valueOf(const QString& line) {
    QString v = line.mid(line.indexOf(u'=') + 1).trimmed();
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Index range [begin, end) of the lines after the header of section, or nullopt.
struct Range {
    // Indexes into the list of lines. With the header at 2 and the next header at 5, this is {2,
    // 3, 5}; an empty section has begin == end. Inserting or removing lines makes it stale.
    qsizetype header;
    qsizetype begin;
    qsizetype end;
};
std::optional<Range> findSection(const QStringList& lines, const QString& section) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto name = sectionOf(lines[i]);
        if (!name || !sameName(*name, section)) continue;
        qsizetype e = i + 1;
        while (e < lines.size() && !sectionOf(lines[e])) ++e;
        return Range{i, i + 1, e};
    }
    return std::nullopt;
}

qsizetype findKey(const QStringList& lines, const Range& r, const QString& key) {
    for (qsizetype i = r.begin; i < r.end; ++i) {
        const auto k = keyOf(lines[i]);
        if (k && sameName(*k, key)) return i;
    }
    return -1;
}

// Leftmost n characters, counting a surrogate pair as one character.
QString leftChars(const QString& s, qsizetype n) {
    qsizetype i = 0;
    // A pair is stepped over whole, so the cut never splits one; an unpaired high surrogate at the
    // end counts as one unit.
    for (qsizetype count = 0; i < s.size() && count < n; ++count)
        i += s.at(i).isHighSurrogate() && i + 1 < s.size() ? 2 : 1;
    return s.left(i);
}

}  // namespace

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, int size,
                                    const std::string& file) {
    if (size < 1) return {};
    QString result;
    bool found = false;
    if (const auto lines = readLines(QString::fromStdString(resolvePath(file)))) {
        if (const auto r = findSection(*lines, QString::fromStdString(section).trimmed())) {
            const qsizetype k = findKey(*lines, *r, QString::fromStdString(key).trimmed());
            if (k >= 0) {
                result = valueOf((*lines)[k]);
                found = true;
            }
        }
    }
    // Tested by flag and not by an empty result: an entry "key=" is found and gives "", not the
    // default.
    if (!found) {
        result = QString::fromStdString(defaultValue);
        qsizetype n = result.size();
        while (n > 0 && result.at(n - 1) == u' ') --n;
        result.truncate(n);
    }
    return leftChars(result, size - 1).toStdString();
}

bool WritePrivateProfileString(const std::string& section, const std::optional<std::string>& key,
                               const std::optional<std::string>& value, const std::string& file) {
    const QString path = QString::fromStdString(resolvePath(file));
    const QFileInfo info(path);
    QStringList lines;
    if (info.exists()) {
        // isWritable() is true for root even when the file's write bits are cleared, so the
        // owner's write bit is checked as well.
        if (!info.isFile() || !info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner))
            return false;  // read-only
        auto read = readLines(path);
        if (!read) return false;
        lines = std::move(*read);
    }
    const QString sec = QString::fromStdString(section).trimmed();
    const auto range = findSection(lines, sec);

    if (!key) {
        if (!range) return true;
        // Takes the header and everything up to the next header, including comments and blank
        // lines in between.
        lines.remove(range->header, range->end - range->header);
    } else if (!value) {
        if (!range) return true;
        const qsizetype k = findKey(lines, *range, QString::fromStdString(*key).trimmed());
        if (k < 0) return true;
        lines.removeAt(k);
    } else {
        const QString k = QString::fromStdString(*key).trimmed();
        const QString v = QString::fromStdString(*value);
        if (!range) {
            lines << QLatin1Char('[') + sec + QLatin1Char(']') << k + QLatin1Char('=') + v;
        } else {
            const qsizetype at = findKey(lines, *range, k);
            if (at >= 0) {
                const QString& old = lines[at];
                // The key keeps the spelling it has in the file, not the caller's; the value goes
                // in as given, without added quotes.
                lines[at] = old.left(old.indexOf(u'=')).trimmed() + QLatin1Char('=') + v;
            } else {
                // After the last non-blank line of the section.
                qsizetype pos = range->end;
                while (pos > range->begin && lines[pos - 1].trimmed().isEmpty()) --pos;
                // With the header at 0, entries at 1 and 2, a blank at 3 and the next header at 4,
                // pos moves from 4 to 3, so the blank line still separates the sections.
                lines.insert(pos, k + QLatin1Char('=') + v);
            }
        }
    }

    QByteArray bytes;
    // Lines that ended in a bare LF come back with CR LF, because readLines() dropped the original
    // line ends.
    for (const QString& line : lines) bytes += encode(line) + "\r\n";
    try {
        vb::replaceFile(path.toStdString(), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace win
