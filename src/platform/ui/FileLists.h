#pragma once
// Drive, folder and file lists. On this system the drive list shows the root "/" and
// the mounted volumes; the folder list shows the path from the root down to the current
// folder (negative indices, -1 the current folder) and its subfolders (0 up); the file
// list shows the files of its Path that match its Pattern ("*.txt;*.dat"), without
// regard to case, sorted by name.

#include "Controls.h"

namespace ui {

class DriveListBox : public Control<QComboBox> {
public:
    explicit DriveListBox(QWidget* parent = nullptr);
    std::function<void()> Change;
    std::string Drive() const;
    // Setting a drive that is not there raises error 68 ("Device unavailable").
    void setDrive(const std::string& drive);
    std::string List(int index) const;
    int ListCount() const { return count(); }
    int ListIndex() const { return currentIndex(); }
    void setListIndex(int index);
    void Refresh();

private:
    bool quiet_ = false;
};

class DirListBox : public Control<QListWidget> {
public:
    explicit DirListBox(QWidget* parent = nullptr);
    std::function<void()> Change;
    std::function<void()> Click;
    std::string Path() const { return path_; }
    // Setting a folder that does not exist raises error 76 ("Path not found").
    void setPath(const std::string& path);
    // Full path of entry `index`: -1 the current folder, -2 its parent, ...; 0 up the
    // subfolders.
    std::string List(int index) const;
    int ListCount() const { return static_cast<int>(subdirs_.size()); }
    int ListIndex() const;
    void setListIndex(int index);
    void Refresh();

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void fill();
    std::string path_;
    std::vector<std::string> parents_;  // root first, the current folder last
    std::vector<std::string> subdirs_;
    bool quiet_ = false;
};

class FileListBox : public Control<QListWidget> {
public:
    explicit FileListBox(QWidget* parent = nullptr);
    std::function<void()> Click;
    std::function<void()> DblClick;
    std::function<void()> PathChange;
    std::function<void()> PatternChange;

    std::string Path() const { return path_; }
    void setPath(const std::string& path);
    std::string Pattern() const { return pattern_; }
    void setPattern(const std::string& pattern);
    // The chosen file's name; setting a name with a folder or wild cards sets Path and
    // Pattern instead.
    std::string FileName() const;
    void setFileName(const std::string& name);
    std::string List(int index) const;
    int ListCount() const { return count(); }
    int ListIndex() const { return currentRow(); }
    void setListIndex(int index);
    void Refresh();

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void fill();
    std::string path_;
    std::string pattern_ = "*.*";
    bool quiet_ = false;
};

}  // namespace ui
