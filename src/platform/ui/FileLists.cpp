/*
 * Fills three list widgets from the file system and turns their selection changes into callbacks.
 * Each widget rebuilds its whole list in one routine with quiet_ set, so the signals Qt sends
 * meanwhile do not reach the caller's handlers. In the folder and file lists the rows derive from
 * path_: a setter stores the new value, refills, and only then calls the change callback, which
 * therefore sees the new list. The three hold no reference to one another, so moving one does not
 * move the others.
 */
#include "FileLists.h"

#include "vb/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStorageInfo>

namespace ui {

namespace {
// Gives a folder one spelling, so that setPath can detect a change by comparing strings:
// "/srv/a/../b/" becomes "/srv/b". This works on the text alone; symbolic links are not resolved.
std::string cleanDir(const std::string& p) {
    QString c = QDir::cleanPath(QDir(QString::fromStdString(p)).absolutePath());
    return c.toStdString();
}

// "*.*" matches every name, as it did on the original system.
QStringList patternsOf(const std::string& pattern) {
    QStringList out;
    for (QString p : QString::fromStdString(pattern).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        p = p.trimmed();
        // As a plain wildcard "*.*" would demand a dot and leave out a name such as "README".
        if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        out << p;
    }
    if (out.isEmpty()) out << QStringLiteral("*");
    return out;
}
}  // namespace

// ---- DriveListBox --------------------------------------------------------------------

DriveListBox::DriveListBox(QWidget* parent) : Control<QComboBox>(parent) {
    Refresh();
    QObject::connect(this, &QComboBox::currentIndexChanged, [this](int) {
        if (!quiet_ && Change) Change();
    });
}

void DriveListBox::Refresh() {
    // Clearing the box and adding the first item both move the current index, which would
    // otherwise call Change.
    quiet_ = true;
    const QString current = currentText();
    clear();
    addItem(QStringLiteral("/"));
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        const QString root = v.rootPath();
        if (!v.isValid() || !v.isReady() || root == QLatin1String("/")) continue;
        // Other mounts, such as "/boot", get no entry of their own.
        if (root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/mnt/")) ||
            root.startsWith(QLatin1String("/run/media/")))
            addItem(root);
    }
    // The choice is kept by name, since positions shift as volumes come and go. If the chosen
    // volume has gone, the box falls back to "/" without calling Change.
    const int i = findText(current);
    setCurrentIndex(i >= 0 ? i : 0);
    quiet_ = false;
}

std::string DriveListBox::Drive() const { return currentText().toStdString(); }

void DriveListBox::setDrive(const std::string& drive) {
    const QString d = QString::fromStdString(drive);
    int i = findText(d);
    if (i < 0) {
        // A folder on a listed volume chooses that volume; anything else is no drive.
        if (!QFileInfo(d).isDir()) vb::raise(68, "Device unavailable");
        // With "/media/usb" listed, "/media/usb/docs" selects that entry. A folder on a volume
        // that is not listed selects "/", entry 0.
        const QString root = QStorageInfo(d).rootPath();
        i = findText(root);
        if (i < 0) i = 0;
    }
    setCurrentIndex(i);
}

std::string DriveListBox::List(int index) const {
    if (index < 0 || index >= count()) return {};
    return itemText(index).toStdString();
}

void DriveListBox::setListIndex(int index) {
    if (index < 0 || index >= count()) vb::raise(380, "Invalid property value");
    setCurrentIndex(index);
}

// ---- DirListBox ----------------------------------------------------------------------

DirListBox::DirListBox(QWidget* parent) : Control<QListWidget>(parent) {
    setPath(QDir::currentPath().toStdString());
    QObject::connect(this, &QListWidget::currentRowChanged, [this](int) {
        if (!quiet_ && Click) Click();
    });
}

void DirListBox::setPath(const std::string& path) {
    const QString p = QString::fromStdString(path);
    // Checked before anything is stored, so after error 76 the old path and list still stand.
    if (!QFileInfo(p).isDir()) vb::raise(76, "Path not found");
    const std::string clean = cleanDir(path);
    const bool changed = clean != path_;
    path_ = clean;
    fill();
    if (changed && Change) Change();
}

// Rows are the chain of parents_ followed by subdirs_, so a row is a list index plus
// parents_.size(). For "/srv/data" with one subfolder, rows 0 to 2 are "/", "/srv" and "/srv/data"
// (indices -3 to -1), and row 3 is the subfolder (index 0).
void DirListBox::fill() {
    quiet_ = true;
    clear();
    parents_.clear();
    subdirs_.clear();
    QDir d(QString::fromStdString(path_));
    std::vector<std::string> chain;
    for (;;) {
        chain.push_back(d.absolutePath().toStdString());
        if (d.isRoot() || !d.cdUp()) break;
    }
    // The chain was gathered from the current folder upwards; it is reversed to put the root
    // first.
    parents_.assign(chain.rbegin(), chain.rend());
    int depth = 0;
    for (const auto& p : parents_) {
        // QFileInfo gives an empty file name for the root, so its label is written out.
        const QString name = depth == 0 ? QStringLiteral("/") : QFileInfo(QString::fromStdString(p)).fileName();
        addItem(QString(depth * 2, QLatin1Char(' ')) + name);
        ++depth;
    }
    const QStringList subs =
        QDir(QString::fromStdString(path_)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& s : subs) {
        // The row shows only an indented name, so the full path is kept here for List.
        subdirs_.push_back(QDir(QString::fromStdString(path_)).filePath(s).toStdString());
        addItem(QString(depth * 2, QLatin1Char(' ')) + s);
    }
    setCurrentRow(static_cast<int>(parents_.size()) - 1);
    quiet_ = false;
}

std::string DirListBox::List(int index) const {
    const int n = static_cast<int>(parents_.size());
    if (index < 0) {
        // With three folders in the chain, -1 gives parents_[2] and -3 gives the root; -4 is past
        // the root and gives an empty string.
        const int i = n + index;  // -1 is the current folder, the last of the chain
        return i >= 0 ? parents_[static_cast<size_t>(i)] : std::string();
    }
    return index < ListCount() ? subdirs_[static_cast<size_t>(index)] : std::string();
}

// With no current row this is one below the root's index, for which List returns an empty string.
int DirListBox::ListIndex() const { return currentRow() - static_cast<int>(parents_.size()); }

void DirListBox::setListIndex(int index) {
    const int row = index + static_cast<int>(parents_.size());
    if (row < 0 || row >= count()) vb::raise(380, "Invalid property value");
    setCurrentRow(row);
}

void DirListBox::Refresh() { fill(); }

void DirListBox::mouseDoubleClickEvent(QMouseEvent* e) {
    QListWidget::mouseDoubleClickEvent(e);
    if (!itemAt(e->pos())) return;
    // A copy, because setPath refills the vectors that List reads from.
    const std::string target = List(ListIndex());
    if (!target.empty()) setPath(target);
}

// ---- FileListBox ---------------------------------------------------------------------

FileListBox::FileListBox(QWidget* parent) : Control<QListWidget>(parent) {
    path_ = cleanDir(QDir::currentPath().toStdString());
    fill();
    QObject::connect(this, &QListWidget::currentRowChanged, [this](int) {
        if (!quiet_ && Click) Click();
    });
}

void FileListBox::setPath(const std::string& path) {
    if (!QFileInfo(QString::fromStdString(path)).isDir()) vb::raise(76, "Path not found");
    const std::string clean = cleanDir(path);
    const bool changed = clean != path_;
    path_ = clean;
    fill();
    if (changed && PathChange) PathChange();
}

void FileListBox::setPattern(const std::string& pattern) {
    // The text is compared exactly, so going from "*.txt" to "*.TXT" calls PatternChange although
    // the same files match.
    const bool changed = pattern != pattern_;
    pattern_ = pattern;
    fill();
    if (changed && PatternChange) PatternChange();
}

std::string FileListBox::FileName() const {
    return currentRow() >= 0 ? currentItem()->text().toStdString() : std::string();
}

void FileListBox::setFileName(const std::string& name) {
    const QString n = QString::fromStdString(name);
    const QFileInfo fi(n);
    const bool hasDir = n.contains(QLatin1Char('/'));
    const bool wild = n.contains(QLatin1Char('*')) || n.contains(QLatin1Char('?'));
    if (hasDir && fi.isDir()) {
        setPath(name);
        return;
    }
    // This refills with the old pattern and may call PathChange before setPattern runs, so that
    // handler still sees the old Pattern.
    if (hasDir) setPath(fi.absolutePath().toStdString());
    const QString base = hasDir ? fi.fileName() : n;
    if (wild) {
        setPattern(base.toStdString());
        return;
    }
    // The first match wins where names differ only in case. Without a match the selection is left
    // as it is and no error is raised.
    for (int i = 0; i < count(); ++i)
        if (item(i)->text().compare(base, Qt::CaseInsensitive) == 0) {
            setCurrentRow(i);
            return;
        }
}

std::string FileListBox::List(int index) const {
    if (index < 0 || index >= count()) return {};
    return item(index)->text().toStdString();
}

void FileListBox::setListIndex(int index) {
    // Unlike in the drive list, -1 is accepted here and clears the selection.
    if (index < -1 || index >= count()) vb::raise(380, "Invalid property value");
    setCurrentRow(index);
}

void FileListBox::Refresh() { fill(); }

void FileListBox::fill() {
    quiet_ = true;
    clear();
    QStringList names;
    // Match without regard to case, as the original file system did.
    std::vector<QRegularExpression> res;
    // The expressions are anchored at both ends, so "*.txt" does not match "a.txt.bak".
    for (const QString& p : patternsOf(pattern_))
        res.emplace_back(QRegularExpression::wildcardToRegularExpression(p),
                         QRegularExpression::CaseInsensitiveOption);
    // Without QDir::Hidden, dot files stay out whatever the pattern.
    for (const QFileInfo& fi : QDir(QString::fromStdString(path_)).entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        const QString n = fi.fileName();
        for (const auto& re : res)
            if (re.match(n).hasMatch()) {
                names << n;
                // A name that fits several patterns is listed once, as "a.txt" is under
                // "*.txt;a*".
                break;
            }
    }
    names.sort(Qt::CaseInsensitive);
    addItems(names);
    // Every refill, Refresh included, leaves no file chosen, and FileName is then empty.
    setCurrentRow(-1);
    quiet_ = false;
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent* e) {
    QListWidget::mouseDoubleClickEvent(e);
    // A double click on the blank area below the names is not reported.
    if (itemAt(e->pos()) && DblClick) DblClick();
}

}  // namespace ui
