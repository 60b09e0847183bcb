/*
 * Builds the windows that list the received data sets, preview them, print them, save them as PDF
 * and delete them, together with the Program object that ties them together. Each window holds a
 * reference to that one Program and reaches its sibling windows, the data list, the current
 * printer and the busy flag through it. Control runs from the start window to the data window, and
 * from there to the previews and the print, save and edit windows. A window that opens the next of
 * these gives up its on-top state and gets it back when the next one closes. File steps throw, and
 * the click handlers turn the exception into a message box.
 */
#include "bookview/Forms.h"

#include "bookview/core/Check.h"
#include "sheet/Render.h"
#include "ui/Application.h"
#include "ui/Prompter.h"
#include "ui/Units.h"
#include "win/Path.h"

#include <QApplication>
#include <QColor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QPixmap>
#include <QScreen>

namespace bookview {

namespace {

// The core's strings are read as UTF-8 here. toStdString, used on the way back from the edit
// field, writes UTF-8 too, so the two conversions must stay a pair.
QString q(const std::string& s) { return QString::fromStdString(s); }

// The file name the built-in PDF printer proposes for a data set: its name with ".pdf".
std::string pdfFileName(const std::string& dataSet) {
    // completeBaseName drops the folder and whatever follows the last dot: "a.b.dat" gives "a.b"
    // and so "a.b.pdf". A name such as ".dat" leaves nothing, and the fixed name stands in so that
    // the proposal is never just ".pdf".
    const std::string base = QFileInfo(q(dataSet)).completeBaseName().toStdString();
    return (base.empty() ? std::string("Tehon") : base) + ".pdf";
}

// Returns the rows in ascending order. The core uses them as indexes into the vector the list was
// filled from, so they hold only while the list and its vector match.
std::vector<int> selectedRows(const QListWidget* list) {
    std::vector<int> out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) out.push_back(i);
    return out;
}

// Adds one row per line in the same order, so that row i of the list is element i of the vector;
// selectedRows depends on this. Clearing also drops the selection. The width is worked out again
// because the model makes it depend on the number of lines.
void fill(QListWidget* list, const std::vector<std::string>& lines, const core::Model& m) {
    list->clear();
    for (const std::string& l : lines) list->addItem(q(l));
    list->resize(m.listWidth(static_cast<int>(lines.size())), list->height());
}

}  // namespace

// ------------------------------------------------------------------ Window

Window::Window(Program& a, const std::string& name, int width, int height) : ui::Form(name), app(a) {
    setCaption(a.model.caption);
    setFixedSize(width, height);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(width / 2, height / 2));
}

// Qt hides a shown window when one of its window flags is changed, so a visible window has to be
// shown again. A hidden one stays hidden and simply carries the new flag when it is next shown.
// The early return spares a window already in the wanted state that hide and show.
void Window::setOnTop(bool on) {
    if (onTop_ == on) return;
    onTop_ = on;
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown) show();
}

// setWindowFlags replaces the whole set of flags, the on-top flag from the constructor included,
// so that flag is put back in from onTop_.
void Window::setToolFrame() {
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   (onTop_ ? Qt::WindowStaysOnTopHint : Qt::WindowType(0)));
}

// The Qt parent owns the button and deletes it, so the raw pointers kept in the window classes
// must not be deleted. With a frame as parent, x and y count from the frame's corner.
QPushButton* Window::button(const QString& text, int x, int y, int w, int h, QWidget* parent) {
    auto* b = new QPushButton(text, parent ? parent : this);
    b->setGeometry(x, y, w, h);
    return b;
}

QLabel* Window::label(const QString& text, int x, int y, int px, bool bold) {
    auto* l = new QLabel(text, this);
    // The factor 0.75 turns pixels into points at 96 dots per inch: the default 16 becomes 12.
    QFont f = ui::makeFont("ＭＳ Ｐゴシック", px * 0.75, bold);
    l->setFont(f);
    l->move(x, y);
    // The label is sized for the text it has now. Code that sets another text later has to call
    // adjustSize again, as operationError does, or the new text is cut off.
    l->adjustSize();
    return l;
}

QGroupBox* Window::group(const QString& title, int x, int y, int w, int h) {
    auto* g = new QGroupBox(title, this);
    g->setGeometry(x, y, w, h);
    return g;
}

void Window::columnHeads(int x, int top) {
    // Offsets from the list's left edge, as the data window lays them out over its list.
    if (app.model.kindColumns) {
        label(QStringLiteral("観測日"), x, top + 16);
        label(QStringLiteral("データ種別"), x + 80, top + 16);
        label(QStringLiteral("略称"), x + 200, top + 16, 13);
    } else {
        label(QStringLiteral("観測日"), x + 8, top + 16);
        label(QStringLiteral("データ"), x + 72, top);
        label(QStringLiteral("種別"), x + 80, top + 16);
    }
    // The page columns follow the wider or narrower id line of the model. For a list at x = 32 the
    // heads stand at 272 and 328 with kind columns, and at 176 and 248 without them.
    const int sx = x + (app.model.kindColumns ? 240 : 144), ex = x + (app.model.kindColumns ? 296 : 216);
    label(QStringLiteral("Start"), sx, top + 8, 13);
    label(QStringLiteral("Page"), sx, top + 24, 13);
    label(QStringLiteral("End"), ex, top + 8, 13);
    label(QStringLiteral("Page"), ex, top + 24, 13);
}

QListWidget* Window::idList(int x, int y, int w, int h, bool multi) {
    auto* l = new QListWidget(this);
    l->setGeometry(x, y, w, h);
    // A fixed-pitch font keeps the columns of the id lines in step with the heads, which
    // columnHeads puts at fixed pixel offsets.
    l->setFont(ui::makeFont("ＭＳ ゴシック", app.model.listFontPx * 0.75));
    l->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    return l;
}

// The colours of a label go in its palette, not in a style sheet: the first style sheet of a
// program makes Qt build its style-sheet style and parse the sheet, a good part of the start
// window's making. They draw the same.
static void textColour(QLabel* l, const QColor& colour) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
}

// Draws the coloured title bar as a label across the top 17 pixels. It takes the window's width at
// the time of the call, which is enough because the windows have a fixed size.
static void strip(Window* w, const QString& text, const char* colour = "#0000c0") {
    auto* s = new QLabel(text, w);
    s->setGeometry(0, 0, w->width(), 17);
    QPalette p = s->palette();
    p.setColor(QPalette::Window, QColor(QLatin1String(colour)));
    p.setColor(QPalette::WindowText, Qt::white);
    s->setPalette(p);
    // Without this a label does not paint the Window colour of its own palette, and the white text
    // would stand on the plain window background.
    s->setAutoFillBackground(true);
}

// ------------------------------------------------------------------ message dialogs

TErrDlg1::TErrDlg1(Program& a) : Window(a, "TErrDlg1", 346, 136) {
    setToolFrame();
    strip(this, QStringLiteral("　　操作エラー"), "#c00000");
    // Both labels start empty; operationError fills them and fits their size before it shows the
    // dialog.
    Label1 = label({}, 24, 32, 16, true);
    textColour(Label1, Qt::red);
    Label2 = label({}, 24, 60, 16);
    Button1 = button(QStringLiteral("ＯＫ"), 128, 96, 89, 33);
    connect(Button1, &QPushButton::clicked, this, [this] { Hide(); });
}

TErrDlg2::TErrDlg2(Program& a) : Window(a, "TErrDlg2", 346, 136) {
    setToolFrame();
    strip(this, QStringLiteral("　　手簿チェックエラー"), "#c00000");
    Label1 = label({}, 24, 32, 16, true);
    textColour(Label1, Qt::red);
    ListBox1 = idList(24, 60, a.model.kindColumns ? 201 : 225, 25, false);
    ListBox1->setFrameShape(QFrame::NoFrame);
    Button1 = button(QStringLiteral("ＯＫ"), 128, 96, 89, 33);
    // Clears up after checkError: that method appends the failing line, so the list must be
    // emptied here or the next error would show the old line as well. The data window is put on
    // top again at the same time.
    connect(Button1, &QPushButton::clicked, this, [this] {
        ListBox1->clear();
        app.dataSelect->setOnTop(true);
        Hide();
    });
}

// ------------------------------------------------------------------ start window

TFileSelect::TFileSelect(Program& a)
    : Window(a, "TFileSelect", a.model.kindColumns ? 389 : 388, a.model.kindColumns ? 156 : 157) {
    setToolFrame();
    strip(this, QStringLiteral("　　手簿の印刷"));
    label(QStringLiteral("保存されている全データを表示します"), 56, 40, 16, true);
    label(QStringLiteral("よろしいですか"), 136, 80, 16, true);
    Button1 = button(QStringLiteral("ＯＫ"), 184, 112, 89, 33);
    Button2 = button(QStringLiteral("戻る(&U)"), 288, 112, 89, 33);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // Unload instead of Hide: Program::start hooks this window's unloading to end the program.
    connect(Button2, &QPushButton::clicked, this, [this] { Unload(); });
}

// The order matters. In a program started with the start window only, dataSelect is null until
// createWindows has run. The data list is read before anything on the screen changes, so a failed
// read leaves the start window as it was and the operator can press again.
void TFileSelect::Button1Click() {
    // Every other window is opened from the data window that this opens.
    app.createWindows();
    try {
        core::loadDataList(app.model, app.state);
    } catch (const std::exception& e) {
        app.showError(e);
        return;
    }
    app.dataSelect->fillList();
    // The field may still hold a line from an earlier list. Once it is empty, the display button
    // asks for a choice instead of opening that line.
    app.dataSelect->Edit2->clear();
    setOnTop(false);
    app.dataSelect->Show();
}

// ------------------------------------------------------------------ data window

TDataSelect::TDataSelect(Program& a)
    : Window(a, "TDataSelect", a.model.kindColumns ? 516 : 485, a.model.kindColumns ? 402 : 433) {
    const bool first = a.model.kindColumns;
    setToolFrame();
    strip(this, QStringLiteral("　　手簿の印刷（データ選択）"));
    columnHeads(32, 32);
    Edit2 = new QLineEdit(this);
    Edit2->setGeometry(32, 72, first ? 345 : 273, first ? 20 : 21);
    Edit2->setFont(ui::makeFont("ＭＳ ゴシック", a.model.listFontPx * 0.75));
    ListBox1 = idList(32, 104, first ? 345 : 289, first ? 281 : 305, false);
    const int gx = first ? 400 : 360;
    // The buttons stand in three titled frames; 保存 writes PDF.
    GroupBox1 = group(QStringLiteral("表示印刷"), gx, first ? 72 : 88, 97, 97);
    GroupBox2 = group(QStringLiteral("受信データ編集"), gx, first ? 184 : 200, 97, 65);
    GroupBox3 = group(QStringLiteral("PDFデータ保存"), gx, first ? 264 : 280, 97, 65);
    const int bx = first ? 6 : 8, bw = first ? 83 : 81;
    Button1 = button(QStringLiteral("表示"), bx, 32, bw, 25, GroupBox1);
    Button2 = button(QStringLiteral("データ印刷"), bx, 64, bw, 25, GroupBox1);
    Button4 = button(QStringLiteral("データ編集"), 8, 32, 81, 25, GroupBox2);
    Button5 = button(QStringLiteral("保存"), 8, 32, 81, 25, GroupBox3);
    Button3 = button(QStringLiteral("戻る(&U)"), gx, first ? 344 : 360, 97, first ? 41 : 49);
    // The text in Edit2, not the selected row, decides what the display button opens, so a click
    // has to copy the row there.
    connect(ListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { Edit2->setText(it->text()); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* it) {
        Edit2->setText(it->text());
        Button1Click();
    });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // The window pointers are read at the click and not now: createWindows makes these windows
    // after the data window, so they are still null while this constructor runs.
    connect(Button2, &QPushButton::clicked, this, [this] { app.dataPrint->open(); });
    connect(Button4, &QPushButton::clicked, this, [this] { app.dataEdit->open(); });
    connect(Button5, &QPushButton::clicked, this, [this] { app.dataSave->open(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
}

void TDataSelect::fillList() { fill(ListBox1, app.state.dataList, app.model); }

// Takes the id line from Edit2 through the check, reads its file name, kind and page count, and
// loads the matching preview. The preview is shown only after load has succeeded; if a file step
// throws, the data window stays and the error box appears.
void TDataSelect::Button1Click() {
    const std::string line = Edit2->text().toStdString();
    if (line.empty()) {
        app.operationError("データ種別が選択されていません！", "データを選択して下さい。");
        return;
    }
    try {
        const std::optional<std::string> result = app.check(line, this);
        if (!result) return;  // another check runs
        // Only the text "1" counts as passed. Any other result is shown to the operator with the
        // id line it belongs to.
        if (*result != "1") {
            app.checkError(line);
            return;
        }
        const core::IdInfo info = core::ReadIdLine(app.model, line);
        // Without three kinds the DataKind of the line is ignored, because only preview1 is made
        // then. With them, 2 and 3 choose their own preview and any other value falls back to
        // preview1.
        const int kind = app.model.threeKinds ? info.DataKind : 1;
        TPreView* pv = kind == 2 ? app.preview2.get() : kind == 3 ? app.preview3.get() : app.preview1.get();
        pv->load(app.model.dataPath(app.state.DataDir, info.fileName), info.PageCount);
        pv->setArea(174, 349);
        // This comes after the check, whose hook may have just put this window on top again.
        setOnTop(false);
        pv->Show();
    } catch (const std::exception& e) {
        app.showError(e);
    }
}

// The check flag is reset first; if that fails, the window stays open and the operator can try
// again.
void TDataSelect::Button3Click() {
    try {
        core::resetCheckFlag(app.state.CurDir);
    } catch (const std::exception& e) {
        app.showError(e);
        return;
    }
    app.fileSelect->setOnTop(true);
    Hide();
    // Unloading the start window runs the handler set in Program::start and through it onEnd, so
    // leaving the data window ends the program rather than going back to the start window.
    app.fileSelect->Unload();
}

// ------------------------------------------------------------------ previews

TPreView::TPreView(Program& a, int k)
    : Window(a, "TPreView" + std::to_string(k), k == 1 ? a.model.previewWidth : k == 3 ? 747 : 690,
             k == 1 ? a.model.previewHeight : k == 3 ? 589 : 526),
      kind(k) {
    setToolFrame();
    QRPreview1 = new QScrollArea(this);
    // Made without a parent because setWidget hands it to the scroll area, which then owns and
    // deletes it.
    pageLabel = new QLabel;
    QRPreview1->setWidget(pageLabel);
    QRPreview1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setArea(0, width());
    // Entry 0 of the three tables is a filler, so that the index equals the button number from 1
    // to 9. The tables have to be kept the same length and order.
    static const char* hints[] = {"", "縮小", "標準", "拡大", "最初のページ", "前のページ", "次のページ", "最後のページ",
                                  "プリンタ設定", "印刷"};
    static const int lefts[] = {0, 8, 32, 56, 88, 112, 136, 160, 192, 216};
    static const char* marks[] = {"", "－", "＝", "＋", "|<", "<", ">", ">|", "P", "印"};
    for (int i = 1; i <= 9; ++i) {
        BitBtn[i] = button(QString::fromUtf8(marks[i]), lefts[i], 8, 25, 25);
        BitBtn[i]->setToolTip(QString::fromUtf8(hints[i]));
    }
    BitBtn[10] = button(QStringLiteral("閉じる(&C)"), 248, 8, 75, 25);
    // These three buttons only move and widen the report area: 349 pixels from 174, 524 from 87,
    // or the full window. The page picture is not drawn again and keeps its scale.
    connect(BitBtn[1], &QPushButton::clicked, this, [this] { setArea(174, 349); });
    connect(BitBtn[2], &QPushButton::clicked, this, [this] { setArea(87, 524); });
    connect(BitBtn[3], &QPushButton::clicked, this, [this] { setArea(0, width()); });
    // Kinds 2 and 3 hold a single page, so their page buttons are left unconnected. For kind 1 the
    // guards make the buttons do nothing at either end; with a PageCount of 0 or 1, page 1 is the
    // only one reachable.
    if (kind == 1) {
        connect(BitBtn[4], &QPushButton::clicked, this, [this] { if (CurrentPage != 1) loadPage(1); });
        connect(BitBtn[5], &QPushButton::clicked, this, [this] { if (CurrentPage != 1) loadPage(CurrentPage - 1); });
        connect(BitBtn[6], &QPushButton::clicked, this, [this] { if (CurrentPage < PageCount) loadPage(CurrentPage + 1); });
        connect(BitBtn[7], &QPushButton::clicked, this, [this] { if (CurrentPage < PageCount) loadPage(PageCount); });
    }
    connect(BitBtn[8], &QPushButton::clicked, this, [this] { BitBtn8Click(); });
    connect(BitBtn[9], &QPushButton::clicked, this, [this] { BitBtn9Click(); });
    connect(BitBtn[10], &QPushButton::clicked, this, [this] { BitBtn10Click(); });
}

// The top 40 pixels are kept for the buttons, which reach down to 8 + 25 = 33.
void TPreView::setArea(int left, int w) { QRPreview1->setGeometry(left, 40, w, height() - 40); }

// Fills rows for kind 1 or kindPage for the other kinds; report() makes the same distinction, so
// the two must agree. Exceptions pass through to the caller, which must not show the window then.
void TPreView::load(const std::string& path, int pageCount) {
    DataFilePath = path;
    PageCount = pageCount;
    if (kind == 1) rows = core::loadTextPage(path, 1);
    else if (kind == 2) kindPage = core::loadSecondKind(path, app.state.CurDir);
    else kindPage = core::loadThirdKind(path, app.state.CurDir);
    CurrentPage = 1;
    render();
}

// Builds the page from the loaded data on each call, so the screen and the print of kinds 2 and 3
// come from the same source.
core::ReportPage TPreView::report() const {
    return kind == 1 ? core::textReport(app.model.rowLeft, rows) : core::kindReport(kindPage);
}

void TPreView::render() {
    const core::ReportSheet rs = core::layOut(report());
    pageLabel->setPixmap(QPixmap::fromImage(sheet::pageImage(rs.page(), 96)));
    // The scroll area takes its scroll range from the size of the label, so the label must grow or
    // shrink with the new picture.
    pageLabel->adjustSize();
}

// For text pages only. rows is assigned only once the read has succeeded, and CurrentPage changes
// after that, so a failed read leaves the old page, its number and its picture in agreement.
void TPreView::loadPage(int t) {
    try {
        rows = core::loadTextPage(DataFilePath, t);
    } catch (const std::exception& e) {
        app.showError(e);
        return;
    }
    CurrentPage = t;
    render();
}

void TPreView::BitBtn8Click() {
    // This must be a copy: currentPrinter returns a reference to app.printer, which the next line
    // overwrites, and refuse needs the old name to go back to.
    const std::string remembered = app.currentPrinter();
    app.printer = ui::prompter().printerSetup(remembered);
    app.refuse(app.printer, remembered, this);
}

void TPreView::BitBtn9Click() {
    ui::PrintDialogRequest rq;
    // Asked before the old name is remembered below, because the first call is what fills
    // app.printer.
    rq.printer = app.currentPrinter();
    // A text data set with a page count of 0 is still offered as one page, so that the range never
    // ends before it begins.
    rq.maxPage = rq.toPage = kind == 1 ? std::max(1, PageCount) : 1;
    const std::string remembered = app.printer;
    const std::optional<ui::PrintDialogAnswer> a = ui::prompter().printDialog(rq);
    if (!a) return;
    // The answer is stored only after this test, so a refused printer never becomes the current
    // one here; a cancelled dialog changes nothing either.
    if (app.refuse(a->printer, remembered, this)) return;
    app.printer = a->printer;
    try {
        const std::string set = core::dataSetName(DataFilePath);
        const int count = kind == 1 ? std::max(1, PageCount) : 1;
        // The range f to l: with 5 text pages, "all" gives 1 to 5 and a choice of 2 to 3 gives 2
        // to 3. The other kinds are always 1 to 1, whatever the dialog answered.
        const int f = kind != 1 || a->allPages ? 1 : a->fromPage, l = kind != 1 ? 1 : a->allPages ? PageCount : a->toPage;
        std::vector<core::ReportPage> pages;
        // Copies are made by adding the pages again, so they come out set by set: two copies of
        // pages 2 and 3 give 2, 3, 2, 3 in a single printReports call. A copy count below 1 is
        // taken as 1.
        for (int c = 0; c < std::max(1, a->copies); ++c) {
            if (kind != 1) {
                pages.push_back(report());
                pages.back().title = core::printTitle(app.model, set, 1, 1, count);
                continue;
            }
            // Text pages are read from the file again, since rows holds only the page on the
            // screen.
            for (const auto& p : core::textPagesToPrint(DataFilePath, PageCount, f, l)) {
                pages.push_back(core::textReport(app.model.rowLeft, p.rows));
                pages.back().title = core::printTitle(app.model, set, p.number, p.number, count);
            }
        }
        core::printReports(pages, a->printer, pdfFileName(set), core::printTitle(app.model, set, f, l, count));
    } catch (const std::exception& e) {
        app.showError(e);
    }
}

void TPreView::BitBtn10Click() {
    app.dataSelect->setOnTop(true);
    Hide();
}

// ------------------------------------------------------------------ print and save windows

TDataPick::TDataPick(Program& a, bool s)
    : Window(a, s ? "TDataSave" : "TDataPrint", a.model.kindColumns ? 826 : 728,
             a.model.kindColumns ? (s ? 457 : 480) : 473),
      save(s) {
    const bool first = a.model.kindColumns;
    strip(this, save ? QStringLiteral("　　受信データ保存（データ選択）") : QStringLiteral("　　印刷データ（データ選択）"));
    label(QStringLiteral("受信データ一覧"), 24, 24);
    const int rightX = first ? 464 : 424;
    label(save ? QStringLiteral("保存データ一覧") : QStringLiteral("印刷データ一覧"), rightX, 24);
    columnHeads(24, 56);
    columnHeads(rightX, 56);
    ListBox1 = idList(24, 104, first ? 345 : 273, first ? 281 : 305, true);
    ListBox2 = idList(rightX, 104, first ? (save ? 337 : 338) : 273, first ? 281 : 305, true);
    const int mx = first ? 384 : 312;
    Button1 = button(QStringLiteral("＞＞"), mx, 140, 65, 25);
    Button2 = button(QStringLiteral("＜＜"), mx, 180, 65, 25);
    Button3 = button(QStringLiteral("All＞"), mx, 220, 65, 25);
    Button4 = button(first ? QStringLiteral("＜Ａｌｌ") : QStringLiteral("＜All"), mx, 260, 65, 25);
    Button5 = button(save ? QStringLiteral("保存") : QStringLiteral("印刷"), rightX, height() - 56, 89, 33);
    Button6 = button(QStringLiteral("戻る(&U)"), rightX + 120, height() - 56, 89, 33);
    // The buttons change the vectors in lists and then refill both list boxes from them. Skipping
    // showLists would leave row numbers that no longer match the vectors, and the next press would
    // act on the wrong entries.
    connect(Button1, &QPushButton::clicked, this, [this] {
        core::addChosen(app.model, lists, selectedRows(ListBox1));
        showLists();
    });
    connect(Button2, &QPushButton::clicked, this, [this] {
        core::removeChosen(lists, selectedRows(ListBox2));
        showLists();
    });
    connect(Button3, &QPushButton::clicked, this, [this] {
        core::chooseAll(lists);
        showLists();
    });
    connect(Button4, &QPushButton::clicked, this, [this] {
        // Only the chosen side is emptied; the received list is not touched.
        lists.chosen.clear();
        showLists();
    });
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connect(Button6, &QPushButton::clicked, this, [this] {
        app.dataSelect->setOnTop(true);
        Hide();
    });
}

// Starts afresh from the program's data list on each opening; a choice left from the last time is
// dropped.
void TDataPick::open() {
    lists.received = app.state.dataList;
    lists.chosen.clear();
    showLists();
    app.dataSelect->setOnTop(false);
    Show();
}

void TDataPick::showLists() {
    fill(ListBox1, lists.received, app.model);
    fill(ListBox2, lists.chosen, app.model);
}

void TDataPick::Button5Click() {
    if (lists.chosen.empty()) {
        app.operationError("ファイルが選択されていません！", "ファイルを選択して下さい。");
        return;
    }
    if (app.busy || core::checkRunning()) return;  // the first press is still at work
    paths.clear();
    int copies = 1;
    if (!save) {
        ui::PrintDialogRequest rq;
        rq.printer = app.currentPrinter();
        const std::string remembered = app.printer;
        const std::optional<ui::PrintDialogAnswer> a = ui::prompter().printDialog(rq);
        if (!a) return;
        if (app.refuse(a->printer, remembered, this)) return;
        app.printer = a->printer;
        copies = std::max(1, a->copies);
    }
    // Set only after the dialog, so that a cancelled dialog or a refused printer leaves the flag
    // clear. The catch below does not return, so the reset at the end also runs after a failed
    // file step and the button works again.
    app.busy = true;
    try {
        // The loop runs over its own copy, so a change to lists.chosen while a check or print is
        // under way cannot upset it.
        const std::vector<std::string> chosen = lists.chosen;
        // For printing, the whole choice is gone through once per copy: two copies of A and B give
        // A, B, A, B, and each line is checked again each time. A line that fails shows its error
        // and the rest go on.
        for (int c = 0; c < copies; ++c)
            for (const std::string& line : chosen) {
                // The last argument is false when saving: the check then gets no hook to put this
                // window back on top.
                const std::optional<std::string> r = app.check(line, this, !save);
                if (!r) continue;
                if (*r != "1") {
                    app.checkError(line);
                    continue;
                }
                paths.push_back(core::dataFilePath(app.model, app.state.DataDir, line));
                if (!save) app.printSet(line);
            }
        // Only the sets that passed go to the PDF program; with none it is not started.
        if (save && !paths.empty()) {
            // The outside program gets its file names from this list, one per set that passed, in
            // native form. The list has to be written before the program starts.
            std::vector<std::string> native;
            for (const std::string& p : paths) native.push_back(win::nativePath(p));
            core::writeListFile(app.state.CurDir + "\\save_file_name.tmp", native);
            core::runOutsideProgram(app.state.CurDir, app.model.pdfProgram);
        }
    } catch (const std::exception& e) {
        app.showError(e);
    }
    app.busy = false;
    paths.clear();
}

// ------------------------------------------------------------------ delete windows

TDataEdit::TDataEdit(Program& a) : Window(a, "TDataEdit", a.model.kindColumns ? 826 : 728, a.model.kindColumns ? 457 : 473) {
    const bool first = a.model.kindColumns;
    strip(this, QStringLiteral("　　受信データ編集（データ選択）"));
    label(QStringLiteral("受信データ一覧"), 24, 24);
    const int rightX = first ? 464 : 424;
    label(QStringLiteral("削除データ一覧"), rightX, 24);
    columnHeads(24, 56);
    columnHeads(rightX, 56);
    ListBox1 = idList(24, 104, first ? 345 : 273, first ? 281 : 305, true);
    ListBox2 = idList(rightX, 104, first ? 337 : 273, first ? 281 : 305, true);
    const int mx = first ? 384 : 312;
    Button1 = button(QStringLiteral("＞＞"), mx, 160, 65, 25);
    Button2 = button(QStringLiteral("＜＜"), mx, 200, 65, 25);
    Button5 = button(QStringLiteral("削除"), rightX, height() - 56, 89, 33);
    Button6 = button(QStringLiteral("戻る(&U)"), rightX + 120, height() - 56, 89, 33);
    connect(Button1, &QPushButton::clicked, this, [this] {
        // Both arrow buttons use the same core call with the two lists swapped; the rows must come
        // from the list box that shows the first one.
        core::moveEntries(recv, del, selectedRows(ListBox1));
        showLists();
    });
    connect(Button2, &QPushButton::clicked, this, [this] {
        core::moveEntries(del, recv, selectedRows(ListBox2));
        showLists();
    });
    // Nothing is deleted here. The confirmation window opens, and it reads the del list of this
    // window when its own button is pressed.
    connect(Button5, &QPushButton::clicked, this, [this] {
        if (del.empty()) {
            app.operationError("ファイルが選択されていません！", "ファイルを選択して下さい。");
            return;
        }
        setOnTop(false);
        app.delFile->Show();
    });
    connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
}

// Works on a copy, so moving entries about does not alter the program's data list; only leaving
// through Button6Click renews that.
void TDataEdit::open() {
    recv = app.state.dataList;
    del.clear();
    showLists();
    app.dataSelect->setOnTop(false);
    Show();
}

void TDataEdit::showLists() {
    fill(ListBox1, recv, app.model);
    fill(ListBox2, del, app.model);
}

// Reads the list from the data folder again, because the delete program may have removed sets
// meanwhile. Entries put in the delete list but never deleted are therefore back in the data
// window. If the read fails, this window stays open.
void TDataEdit::Button6Click() {
    try {
        app.state.dataList = core::readIdList(app.model, app.state.DataDir);
    } catch (const std::exception& e) {
        app.showError(e);
        return;
    }
    app.dataSelect->fillList();
    app.dataSelect->setOnTop(true);
    Hide();
}

TDelFile::TDelFile(Program& a) : Window(a, "TDelFile", 359, a.model.kindColumns ? 214 : 226) {
    strip(this, QStringLiteral("　　削除データ確認"));
    auto* l1 = label(QStringLiteral("選択されたデータを削除します。"), 40, 40, 16, true);
    auto* l2 = label(QStringLiteral("よろしいですか？"), 40, 68, 16, true);
    textColour(l1, Qt::red);
    textColour(l2, Qt::red);
    label(QStringLiteral("注）削除されたデータは復帰できません。"), 40, 100, 13);
    Button1 = button(a.model.kindColumns ? QStringLiteral("ＯＫ") : QStringLiteral("OK"), 80, height() - 56, 89, 33);
    Button6 = button(QStringLiteral("戻る(&U)"), 190, height() - 56, 89, 33);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button6, &QPushButton::clicked, this, [this] {
        app.dataEdit->setOnTop(true);
        Hide();
    });
}

// Writes the delete list, runs the delete program on it, and only then empties del. After a
// failure the window and the list stay as they were, so the operator can press again.
void TDelFile::Button1Click() {
    if (app.busy) return;  // the delete program of the first press still runs
    app.busy = true;
    try {
        // This list holds the id lines themselves, not file paths as the save list does, and lies
        // in the data folder.
        core::writeListFile(app.model.dataPath(app.state.DataDir, app.model.deleteList), app.dataEdit->del);
        core::runOutsideProgram(app.state.CurDir, app.model.deleteProgram);
    } catch (const std::exception& e) {
        // Cleared before the message box opens, so the flag does not stay set while the operator
        // reads it.
        app.busy = false;
        app.showError(e);
        return;
    }
    app.busy = false;
    app.dataEdit->del.clear();
    app.dataEdit->showLists();
    app.dataEdit->setOnTop(true);
    Hide();
}

// ------------------------------------------------------------------ the program

Program::Program(const core::Model& m, bool startWindowOnly) : model(m) {
    // The display programs print: the real prompter's print dialogs come with them.
    ui::installPrintDialogs();
    ui::setAppTitle(m.caption);
    // The windows get a reference to a Program whose constructor is still running. Their
    // constructors may use the model, but not the other windows, which may not exist yet. The
    // model is itself held by reference and must outlive the Program.
    fileSelect = std::make_unique<TFileSelect>(*this);
    if (!startWindowOnly) createWindows();
}

void Program::createWindows() {
    // dataSelect is made first and stands for the whole group, so a second press in the start
    // window does not replace windows that others may be using.
    if (dataSelect) return;
    dataSelect = std::make_unique<TDataSelect>(*this);
    errDlg1 = std::make_unique<TErrDlg1>(*this);
    preview1 = std::make_unique<TPreView>(*this, 1);
    // Otherwise preview2 and preview3 stay null; code that uses them must test the model or the
    // pointer first.
    if (model.threeKinds) {
        preview2 = std::make_unique<TPreView>(*this, 2);
        preview3 = std::make_unique<TPreView>(*this, 3);
    }
    errDlg2 = std::make_unique<TErrDlg2>(*this);
    dataEdit = std::make_unique<TDataEdit>(*this);
    dataSave = std::make_unique<TDataPick>(*this, true);
    delFile = std::make_unique<TDelFile>(*this);
    dataPrint = std::make_unique<TDataPick>(*this, false);
}

Program::~Program() = default;

const std::string& Program::currentPrinter() {
    // Chosen when first needed: asking the system for its printers loads the print system's
    // library and reaches its service, which the start window has no use for.
    if (printer.empty()) {
        // Each entry overwrites the last until one is not the PDF printer: PDF, A, B gives A, and
        // PDF alone gives PDF. With no entries the name stays empty, and the system is asked again
        // at the next call.
        for (const auto& [device, port] : sheet::installedPrinters()) {
            // The system's first printer when there is one, else the built-in PDF printer.
            printer = device;
            if (device != sheet::kPdfPrinterName) break;
        }
    }
    return printer;
}

StartSteps runStartSteps(const std::string& curDir) {
    StartSteps steps;
    try {
        core::startUp(steps.state, curDir);
    } catch (...) {
        // The failure is kept rather than shown, since no window may exist yet. The state goes
        // back with whatever startUp had filled in before it threw.
        steps.failure = std::current_exception();
    }
    return steps;
}

void Program::start(const std::string& curDir) { start(runStartSteps(curDir)); }

void Program::start(StartSteps steps) {
    state = std::move(steps.state);
    if (steps.failure) {
        // The start window is not shown yet, so the box has no window to belong to. A failed step
        // does not stop the start: the start window still opens afterwards.
        try {
            std::rethrow_exception(steps.failure);
        } catch (const std::exception& e) {
            showError(e);
        }
    }
    fileSelect->onUnloaded = [this] {
        if (onEnd) onEnd();
    };
    fileSelect->Show();
}

Window* Program::topWindow() const {
    // Later windows are opened from earlier ones, so the first shown one in this order is in front.
    const Window* order[] = {errDlg1.get(),  errDlg2.get(),  delFile.get(),  dataPrint.get(), dataSave.get(),
                             dataEdit.get(), preview3.get(), preview2.get(), preview1.get(),  dataSelect.get(),
                             fileSelect.get()};
    // The first pass looks only at windows marked on top, the second at any visible one. With a
    // preview open over the data window, the preview wins because the data window has given up its
    // mark. Null entries are windows not made yet.
    for (bool onTopOnly : {true, false})
        for (const Window* w : order)
            if (w && w->isVisible() && (!onTopOnly || w->onTop())) return const_cast<Window*>(w);
    return nullptr;
}

void Program::showError(const std::exception& e) {
    // A box without an owner opens behind the windows that stay on top, and the program
    // looks frozen: the box belongs to the window in front.
    if (Window* w = topWindow()) {
        w->raise();
        // The box takes its owner from the active window, at once (not when the system
        // gets round to activating the window).
        QApplication::setActiveWindow(w);
    }
    ui::MsgBox(core::errorMessage(e), ui::vbCritical, model.caption);
}

// Needs the windows of createWindows. The labels are fitted again because their size still belongs
// to the previous text.
void Program::operationError(const std::string& line1, const std::string& line2) {
    errDlg1->Label1->setText(q(line1));
    errDlg1->Label1->adjustSize();
    errDlg1->Label2->setText(q(line2));
    errDlg1->Label2->adjustSize();
    errDlg1->Show(ui::vbModal);
}

void Program::checkError(const std::string& idLine) {
    errDlg2->Label1->setText(QStringLiteral("手簿チェックエラーです！"));
    errDlg2->Label1->adjustSize();
    errDlg2->ListBox1->addItem(q(idLine));
    // The data window must give way, or it could cover the dialog; the dialog's button puts it
    // back on top.
    dataSelect->setOnTop(false);
    errDlg2->Show(ui::vbModal);
}

// Passes the caller's on-top switch to the check as hooks. They hold a plain pointer, so the
// window has to live until the check returns. Without returnTop the second hook is left unset.
std::optional<std::string> Program::check(const std::string& idLine, Window* caller, bool returnTop) {
    core::CheckHooks hooks;
    hooks.leaveTop = [caller] { caller->setOnTop(false); };
    if (returnTop) hooks.returnTop = [caller] { caller->setOnTop(true); };
    return core::CheckProc(model, state.CurDir, idLine, hooks);
}

// Returns true when the choice was refused and the caller must stop. The test comes before the
// assignment because chosen may be the printer member itself, as when called from BitBtn8Click.
bool Program::refuse(const std::string& chosen, const std::string& remembered, Window* w) {
    if (!core::isRefusedPrinter(chosen)) return false;
    printer = remembered;
    w->setOnTop(false);
    operationError("プリンタ選択エラーです！", "他のプリンタを選択してください。");
    return true;
}

// Reads the files directly and leaves the previews alone. The kind is chosen by the same rule as
// in the data window: without three kinds, the set is text.
void Program::printSet(const std::string& idLine) {
    const core::IdInfo info = core::ReadIdLine(model, idLine);
    const std::string path = model.dataPath(state.DataDir, info.fileName);
    const int kind = model.threeKinds ? info.DataKind : 1;
    const std::string set = core::dataSetName(path);
    // At least 1, so that the title of a set with no counted pages still runs from 1 to 1.
    const int count = kind == 1 ? std::max(1, info.PageCount) : 1;
    std::vector<core::ReportPage> pages;
    if (kind == 2) {
        pages.push_back(core::kindReport(core::loadSecondKind(path, state.CurDir)));
        pages.back().title = core::printTitle(model, set, 1, 1, count);
    } else if (kind == 3) {
        pages.push_back(core::kindReport(core::loadThirdKind(path, state.CurDir)));
        pages.back().title = core::printTitle(model, set, 1, 1, count);
    } else {
        for (const auto& p : core::textPagesToPrint(path, info.PageCount, 1, info.PageCount)) {
            pages.push_back(core::textReport(model.rowLeft, p.rows));
            pages.back().title = core::printTitle(model, set, p.number, p.number, count);
        }
    }
    // Prints on the printer that the print window has just stored. That window calls this once per
    // copy, so each copy is a separate printReports call, unlike the copies made from a preview.
    core::printReports(pages, currentPrinter(), pdfFileName(set), core::printTitle(model, set, 1, count, count));
}

}  // namespace bookview
