/*
 * Turns requests for message boxes, input boxes and file dialogs into Qt dialogs and the user's
 * actions back into result codes and strings. Callers reach it through prompter(), which returns
 * the installed prompter or else one shared QtPrompter. The helpers that work out buttons, titles,
 * filters and column texts are free functions, so they give their results without a dialog on
 * screen. Print requests go through a table of function pointers that stays empty until
 * setPrintDialogs fills it. That table, the installed prompter and the application title are plain
 * globals without locking.
 */
#include "Prompter.h"
#include "ScriptedPrompter.h"

#include <QApplication>
#include <QDir>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QStringList>

#include <algorithm>

namespace ui {

// The low three bits select the button set, and the icon and default-button bits are masked away.
// Style 292 (4 + 32 + 256) gives 292 & 7 = 4, so Yes and No. The values 6 and 7 name no set and
// fall back to OK alone. The list is never empty, which the callers that index into it rely on.
std::vector<int> msgBoxButtons(int style) {
    switch (style & 7) {
    case vbOKCancel: return {vbOK, vbCancel};
    case vbAbortRetryIgnore: return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel: return {vbYes, vbNo, vbCancel};
    case vbYesNo: return {vbYes, vbNo};
    case vbRetryCancel: return {vbRetry, vbCancel};
    default: return {vbOK};
    }
}

int msgBoxDefaultButton(int style) {
    const int n = static_cast<int>(msgBoxButtons(style).size());
    // Bits 8 and 9 hold the default button counted from 0. Style 292 gives 1, so button 2, which
    // is No. With vbDefaultButton3 on a Yes/No box d is 3, more than the two buttons, and the
    // first becomes the default.
    const int d = ((style >> 8) & 3) + 1;
    return d <= n ? d : 1;
}

namespace {

// The programs break lines with CR LF or a lone CR, as the original message box did.
QString boxText(const std::string& s) {
    QString t = QString::fromStdString(s);
    // The pairs must go first: replacing lone CRs before them would turn each CR LF into two line
    // breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

// An open modal dialog is preferred, so that a box raised from it belongs to it and stays above
// it. With no active window the result is null and the new dialog has no parent.
QWidget* dialogParent() {
    if (auto* w = QApplication::activeModalWidget()) return w;
    return QApplication::activeWindow();
}

// "Text (*.txt)|*.txt|All|*.*" -> "Text (*.txt);;All (*.*)". Qt reads the patterns from the
// trailing parentheses of each entry, so they are added where the caption lacks them. A
// pattern given without its description ("*.txt", or a last entry without a pair) is its
// own description.
QStringList qtFilters(const std::string& filter) {
    QStringList out;
    QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    // Splitting an empty string still yields one empty part, so a blank filter is caught here and
    // gives an empty list.
    if (parts.size() == 1 && parts[0].trimmed().isEmpty()) return out;
    // An odd count means the last pattern has no caption. A copy of it is put in front as the
    // caption, so the parts pair up: "*.txt" becomes "*.txt", "*.txt".
    if (parts.size() % 2 == 1) parts.insert(parts.size() - 1, parts.back().trimmed());
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString caption = parts[i].trimmed();
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (auto& p : patterns) p = p.trimmed();
        const QString joined = patterns.join(QLatin1Char(' '));
        static const QRegularExpression trailing(QStringLiteral("\\(([^()]*)\\)\\s*$"));
        const auto m = trailing.match(caption);
        if (m.hasMatch()) {
            QStringList shown = m.captured(1).split(QRegularExpression(QStringLiteral("[ ;]+")),
                                                   Qt::SkipEmptyParts);
            // The caption is kept only if its parentheses list the same patterns in the same
            // order. "Text (*.txt)" with *.txt stays as it is, while "Text (plain)" becomes "Text
            // (plain) (*.txt)", because Qt would otherwise take "plain" for the pattern.
            if (shown == patterns) {
                out << caption;
                continue;
            }
        }
        // A caption that merely repeats the pattern is rewritten with spaces for semicolons:
        // "*.txt;*.log" becomes "*.txt *.log (*.txt *.log)".
        out << (caption == parts[i + 1].trimmed() ? joined + QStringLiteral(" (") + joined + QLatin1Char(')')
                                                  : caption + QStringLiteral(" (") + joined + QLatin1Char(')'));
    }
    return out;
}

// The file list as a Japanese desktop shows it: Japanese column heads, the kind of each
// entry in Japanese, sizes in KB and dates written yyyy/MM/dd H:mm, whatever the
// system's locale.
class JapaneseFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // The section numbers follow the column order of QFileSystemModel: name, size, type, date.
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o == Qt::Horizontal && role == Qt::DisplayRole) {
            switch (section) {
            case 0: return QStringLiteral("名前");
            case 1: return QStringLiteral("サイズ");
            case 2: return QStringLiteral("種類");
            case 3: return QStringLiteral("更新日時");
            default: break;
            }
        }
        return QIdentityProxyModel::headerData(section, o, role);
    }

    // Only the display text of the columns after the name is replaced. Icons, alignment and other
    // roles pass through, as does everything when the source is not a QFileSystemModel.
    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files || role != Qt::DisplayRole || index.column() == 0) return QIdentityProxyModel::data(index, role);
        // The index belongs to this proxy; the file system model accepts only its own indexes, so
        // it is mapped before the lookup.
        const QModelIndex source = mapToSource(index);
        const QFileInfo info = files->fileInfo(source);
        switch (index.column()) {
        case 1: return info.isDir() ? QString() : fileDialogSizeText(info.size());
        case 2: return QString::fromStdString(fileDialogKindText(info.isDir(), info.suffix().toStdString()));
        case 3: return QString::fromStdString(fileDialogDateText(info.lastModified()));
        default: return QIdentityProxyModel::data(index, role);
        }
    }

private:
    // Rounds up to whole KB, so a file of 1 byte shows 1 KB and one of 1025 bytes shows 2 KB; only
    // an empty file shows 0 KB.
    static QString fileDialogSizeText(qint64 bytes) {
        return QLocale(QLocale::Japanese, QLocale::Japan).toString((bytes + 1023) / 1024) + QStringLiteral(" KB");
    }
};

// The side bar of places as wide as its longest name ("コンピュータ"), the file list taking
// the rest.
void fitFileDialogSideBar(QFileDialog& dlg) {
    auto* side = dlg.findChild<QListView*>(QStringLiteral("sidebar"));
    auto* splitter = dlg.findChild<QSplitter*>(QStringLiteral("splitter"));
    // Both widgets are found by the object names Qt gives them. If either is missing, or the
    // splitter does not hold exactly the two panes sized below, the layout stays as Qt made it.
    if (!side || !splitter || splitter->count() != 2) return;
    // Applies the style and font first, since the size hint and frame width depend on them.
    side->ensurePolished();
    // The widest place, the frame, and room for a vertical scroll bar.
    const int wanted = side->sizeHintForColumn(0) + 2 * side->frameWidth() +
                       side->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, side);
    side->setMinimumWidth(wanted);
    // Before the dialog is shown the splitter may not have its final width, so the dialog's own
    // width less 24 serves as a lower bound. At 760 wide with a side bar of 150, the list gets at
    // least 736 - 150 = 586.
    const int total = std::max(splitter->width(), dlg.width() - 24);
    splitter->setSizes({wanted, std::max(total - wanted, 100)});
}

}  // namespace

std::string fileDialogFolder(const std::string& initDir) {
    // The empty name is tested separately because QDir takes it as the current working directory,
    // which would pass the exists check.
    if (!initDir.empty() && QDir(QString::fromStdString(initDir)).exists()) return initDir;
    return QCoreApplication::applicationDirPath().toStdString();
}

int msgBoxMinimumWidth(const std::string& title, const QFont& font) {
    // Room for the title beside the window's icon and its close button.
    return QFontMetrics(font).horizontalAdvance(QString::fromStdString(title)) + 120;
}

// folderOnly is tested before save, matching setUpFileDialog, where the folder branch also wins
// when both are set.
std::string fileDialogTitle(const FileDialogRequest& r) {
    if (!r.title.empty()) return r.title;
    if (r.folderOnly) return "フォルダーの参照";
    return r.save ? "名前を付けて保存" : "ファイルを開く";
}

// The upper-casing goes through QString, so letters beyond ASCII in a UTF-8 suffix are converted
// as well.
std::string fileDialogKindText(bool folder, const std::string& suffix) {
    if (folder) return "ファイル フォルダー";
    if (suffix.empty()) return "ファイル";
    return QString::fromStdString(suffix).toUpper().toStdString() + " ファイル";
}

std::string fileDialogDateText(const QDateTime& when) {
    return when.isValid() ? when.toString(QStringLiteral("yyyy/MM/dd H:mm")).toStdString() : std::string();
}

// The order of the steps matters. The non-native option comes first because the widget lookups and
// the proxy model need Qt's own widgets. The resize comes before the side bar is fitted, which
// reads the dialog's width.
void setUpFileDialog(QFileDialog& dlg, const FileDialogRequest& r) {
    // The suite's own dialog everywhere, so that its texts and columns are those below.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setWindowTitle(QString::fromStdString(fileDialogTitle(r)));
    // The dialog is the proxy's parent and deletes it. The check keeps a second set-up of the same
    // dialog from adding another proxy.
    if (!dlg.proxyModel()) dlg.setProxyModel(new JapaneseFileColumns(&dlg));
    dlg.setViewMode(QFileDialog::Detail);
    dlg.setLabelText(QFileDialog::LookIn, QStringLiteral("ファイルの場所(&I):"));
    dlg.setLabelText(QFileDialog::FileName, QStringLiteral("ファイル名(&N):"));
    dlg.setLabelText(QFileDialog::FileType, QStringLiteral("ファイルの種類(&T):"));
    dlg.setLabelText(QFileDialog::Accept, r.save ? QStringLiteral("保存(&S)") : QStringLiteral("開く(&O)"));
    dlg.setLabelText(QFileDialog::Reject, QStringLiteral("キャンセル"));
    // The labels underline their access keys: a label shows them only when it names the
    // control the key goes to.
    const std::pair<const char*, const char*> buddies[] = {{"lookInLabel", "lookInCombo"},
                                                           {"fileNameLabel", "fileNameEdit"},
                                                           {"fileTypeLabel", "fileTypeCombo"}};
    for (const auto& [label, control] : buddies) {
        auto* l = dlg.findChild<QLabel*>(QLatin1String(label));
        auto* c = dlg.findChild<QWidget*>(QLatin1String(control));
        if (l && c) l->setBuddy(c);
    }
    // Wide enough for the name, size, kind and date columns side by side.
    dlg.resize(std::max(dlg.width(), 760), std::max(dlg.height(), 460));
    // The four columns add up to 610 pixels, out of a dialog at least 760 wide.
    if (auto* list = dlg.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        list->header()->resizeSection(0, 250);
        list->header()->resizeSection(1, 90);
        list->header()->resizeSection(2, 130);
        list->header()->resizeSection(3, 140);
    }
    dlg.setDirectory(QString::fromStdString(fileDialogFolder(r.initDir)));
    fitFileDialogSideBar(dlg);
    // A folder choice ends here: accept mode, filters, default extension and proposed name are not
    // applied to it.
    if (r.folderOnly) {
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly, true);
        return;
    }
    dlg.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    const bool mustExist = !r.save || (r.flags & cdlOFNFileMustExist);
    dlg.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // The Qt option is the negative of the flag, so it is cleared only for a save request with
    // cdlOFNOverwritePrompt.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !(r.save && (r.flags & cdlOFNOverwritePrompt)));
    const QStringList filters = qtFilters(r.filter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // filterIndex counts from 1: 2 selects filters[1], and 0 or a number past the end selects
        // the first filter.
        const int idx = r.filterIndex >= 1 && r.filterIndex <= filters.size() ? r.filterIndex - 1 : 0;
        dlg.selectNameFilter(filters[idx]);
    }
    if (!r.defaultExt.empty()) dlg.setDefaultSuffix(QString::fromStdString(r.defaultExt));
    // Selecting an absolute path also moves the dialog to that path's folder, so this comes after
    // setDirectory and takes precedence over initDir.
    if (!r.fileName.empty()) dlg.selectFile(QString::fromStdString(r.fileName));
}

namespace {

// Both pointers are null until setPrintDialogs is called, so each use tests its pointer first.
detail::PrintDialogs g_printDialogs;

// Keeps no state between calls: each dialog is built for one request, placed over the window in
// front and run until it closes.
class QtPrompter : public Prompter {
public:
    int msgBox(const std::string& prompt, int style, const std::string& title) override {
        QMessageBox box(dialogParent());
        box.setWindowTitle(QString::fromStdString(title));
        // Without this Qt guesses the format, and a prompt containing tags would be rendered as
        // rich text.
        box.setTextFormat(Qt::PlainText);
        box.setText(boxText(prompt));

        switch (msgBoxIcon(style)) {
        case vbCritical: box.setIcon(QMessageBox::Critical); break;
        case vbQuestion: box.setIcon(QMessageBox::Question); break;
        case vbExclamation: box.setIcon(QMessageBox::Warning); break;
        case vbInformation: box.setIcon(QMessageBox::Information); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
        }
        const std::vector<int> codes = msgBoxButtons(style);
        // buttons[i] belongs to codes[i]; the default button, the escape button and the answer all
        // depend on this shared index.
        std::vector<QPushButton*> buttons;
        for (int code : codes) {
            QString text;
            QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
            switch (code) {
            case vbOK: text = QStringLiteral("OK"); break;
            case vbCancel: text = QStringLiteral("キャンセル"); role = QMessageBox::RejectRole; break;
            case vbAbort: text = QStringLiteral("中止(&A)"); role = QMessageBox::RejectRole; break;
            case vbRetry: text = QStringLiteral("再試行(&R)"); break;
            case vbIgnore: text = QStringLiteral("無視(&I)"); break;
            case vbYes: text = QStringLiteral("はい(&Y)"); role = QMessageBox::YesRole; break;
            case vbNo: text = QStringLiteral("いいえ(&N)"); role = QMessageBox::NoRole; break;
            }
            buttons.push_back(box.addButton(text, role));
        }
        // The default button counts from 1 and is already limited to the buttons there are, so the
        // index is in range.
        box.setDefaultButton(buttons[static_cast<size_t>(msgBoxDefaultButton(style) - 1)]);
        // Escape answers Cancel where there is one; an OK-only box answers OK.
        for (size_t i = 0; i < codes.size(); ++i)
            if (codes[i] == vbCancel || (codes.size() == 1)) box.setEscapeButton(buttons[i]);
        // A box is never narrower than its title, also when its text is short or empty.
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
            grid->addItem(new QSpacerItem(msgBoxMinimumWidth(title, box.font()), 0, QSizePolicy::Minimum,
                                          QSizePolicy::Expanding),
                          grid->rowCount(), 0, 1, grid->columnCount());
        // The return value is not used: for buttons added by text and role it is no MsgBoxResult
        // code, so the answer is found by comparing clickedButton.
        box.exec();
        for (size_t i = 0; i < buttons.size(); ++i)
            if (box.clickedButton() == buttons[i]) return codes[i];
        // Closed some other way: Cancel where offered, else the default.
        for (int code : codes)
            if (code == vbCancel) return vbCancel;
        // For vbYesNo + vbDefaultButton2 this is codes[1], vbNo.
        return codes[static_cast<size_t>(msgBoxDefaultButton(style) - 1)];
    }

    std::string inputBox(const std::string& prompt, const std::string& title,
                         const std::string& defaultText) override {
        bool ok = false;
        const QString text = QInputDialog::getText(dialogParent(), QString::fromStdString(title), QString::fromStdString(prompt),
                                                   QLineEdit::Normal, QString::fromStdString(defaultText), &ok);
        // Confirming an empty text gives the same "" as Cancel.
        return ok ? text.toStdString() : std::string();
    }

    std::optional<std::string> fileDialog(const FileDialogRequest& r) override {
        QFileDialog dlg(dialogParent());
        setUpFileDialog(dlg, r);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
        return dlg.selectedFiles().front().toStdString();
    }

    // The form is not needed here, since show runs the modal loop itself.
    void showModal(QWidget*, const std::function<void()>& show) override { show(); }

    // Answered by the print library when the program installed it (installPrintDialogs).
    std::optional<PrintDialogAnswer> printDialog(const PrintDialogRequest& r) override {
        return g_printDialogs.printDialog ? g_printDialogs.printDialog(r, dialogParent()) : std::nullopt;
    }

    std::string printerSetup(const std::string& name) override {
        return g_printDialogs.printerSetup ? g_printDialogs.printerSetup(name, dialogParent()) : name;
    }
};

// Created on first use and kept until the program ends, so references handed out by prompter()
// stay valid.
QtPrompter& realPrompter() {
    static QtPrompter p;
    return p;
}

Prompter* g_installed = nullptr;
std::string g_appTitle;

}  // namespace

// Replaces both pointers at once; an empty PrintDialogs puts the fallback answers back.
void detail::setPrintDialogs(const PrintDialogs& dialogs) { g_printDialogs = dialogs; }

std::optional<PrintDialogAnswer> Prompter::printDialog(const PrintDialogRequest&) { return std::nullopt; }
std::string Prompter::printerSetup(const std::string& printer) { return printer; }

// The choice is made at each call, so a newly installed prompter serves the next request, while a
// reference taken earlier still leads to the previous one.
Prompter& prompter() { return g_installed ? *g_installed : realPrompter(); }
// Only the pointer is stored: the caller must install nullptr or another prompter before
// destroying this one.
void setPrompter(Prompter* p) { g_installed = p; }
Prompter* installedPrompter() { return g_installed; }

void setAppTitle(const std::string& title) { g_appTitle = title; }
// Returns a reference to the global, so a later setAppTitle shows through it.
const std::string& appTitle() { return g_appTitle; }

std::string qtFileFilter(const std::string& filter) {
    return qtFilters(filter).join(QStringLiteral(";;")).toStdString();
}

}  // namespace ui
