#include "support/PendingLoads.h"
#include "ui/Application.h"
#include "ui/ScriptedPrompter.h"
#include "ui/Ui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QThreadPool>
#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QStyleFactory>
#include <QStyleOptionTabWidgetFrame>
#include <QLineEdit>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <QTest>
#include <gtest/gtest.h>

using namespace ui;

namespace {

std::vector<std::string> g_log;

// A form that records its events and may refuse to unload.
class frmAsk : public Form {
public:
    frmAsk() : Form("frmAsk") {
        cmdOK.Default = true;
        cmdCancel.Cancel = true;
        cmdOK.Click = [this] { g_log.push_back("ok"); Unload(); };
        cmdCancel.Click = [] { g_log.push_back("cancel"); };
        txt.Move(0, 0, 1500, 300);
    }
    void Form_Load() override { g_log.push_back("load"); }
    void Form_QueryUnload(int& Cancel, int UnloadMode) override {
        g_log.push_back("query" + std::to_string(UnloadMode));
        if (MsgBox("終了しますか？", vbYesNo + vbQuestion) == vbNo) Cancel = 1;
    }
    void Form_Unload(int&) override { g_log.push_back("unload"); }
    void Form_KeyPress(int& KeyAscii) override {
        g_log.push_back("formkey" + std::to_string(KeyAscii));
        if (KeyAscii == 'q') KeyAscii = 0;
    }
    TextBox txt{this};
    CommandButton cmdOK{this, "OK"};
    CommandButton cmdCancel{this, "キャンセル"};
};

struct UiForm : ::testing::Test {
    ScriptedPrompter sp;
    PrompterScope scope{sp};
    void SetUp() override { g_log.clear(); }
};

}  // namespace

TEST_F(UiForm, LoadOnceAndUnloadQuestionCanKeepTheForm) {
    frmAsk f;
    f.Load();
    f.Load();
    EXPECT_EQ(g_log, (std::vector<std::string>{"load"}));
    f.Show();
    EXPECT_TRUE(f.Visible());
    EXPECT_EQ(Forms().size(), 1u);
    sp.answerMsgBox(vbNo);
    EXPECT_FALSE(f.Unload());
    EXPECT_TRUE(f.Loaded());
    EXPECT_TRUE(f.Visible());
    sp.answerMsgBox(vbYes);
    EXPECT_TRUE(f.Unload());
    EXPECT_FALSE(f.Loaded());
    EXPECT_FALSE(f.Visible());
    EXPECT_TRUE(Forms().empty());
    EXPECT_EQ(g_log, (std::vector<std::string>{"load", "query1", "query1", "unload"}));
    EXPECT_EQ(sp.messages().size(), 2u);
    EXPECT_EQ(sp.messages()[0].icon, vbQuestion);
    // Loading again raises Form_Load again.
    f.Load();
    EXPECT_EQ(g_log.back(), "load");
}

TEST_F(UiForm, CloseBoxGoesThroughTheUnloadQuestion) {
    frmAsk f;
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    sp.answerMsgBox(vbNo);
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.Loaded());
    sp.answerMsgBox(vbYes);
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(f.Loaded());
    EXPECT_EQ(g_log, (std::vector<std::string>{"load", "query0", "query0", "unload"}));
}

TEST_F(UiForm, ModalShowRunsTheTestsHandler) {
    frmAsk f;
    bool visibleInHandler = false;
    sp.onModal("frmAsk", [&](QWidget* w) {
        auto* form = static_cast<frmAsk*>(w);
        visibleInHandler = form->Loaded();
        form->txt.setText("typed");
        sp.answerMsgBox(vbYes);
        form->cmdOK.click();
    });
    f.setCaption("確認");
    f.Show(vbModal);
    EXPECT_TRUE(visibleInHandler);
    EXPECT_FALSE(f.Loaded());
    ASSERT_FALSE(sp.calls().empty());
    EXPECT_EQ(sp.calls()[0].kind, PromptRecord::ShowModal);
    EXPECT_EQ(sp.calls()[0].title, "確認");
    EXPECT_EQ(g_log, (std::vector<std::string>{"load", "ok", "query1", "unload"}));
}

TEST_F(UiForm, KeyPreviewEnterAndEscape) {
    frmAsk f;
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.KeyPreview = true;
    f.txt.SetFocus();
    QTest::keyClicks(&f.txt, "aq");
    EXPECT_EQ(f.txt.Text(), "a");  // the form swallowed q before the box saw it
    QTest::keyClick(&f.txt, Qt::Key_Escape);
    EXPECT_EQ(g_log.back(), "cancel");
    sp.answerMsgBox(vbYes);
    QTest::keyClick(&f.txt, Qt::Key_Return);
    EXPECT_FALSE(f.Loaded());
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "ok"), 1);
}

TEST_F(UiForm, FormRefReleasesOnUnloadAndMakesAFreshForm) {
    FormRef<frmAsk> ref;
    ref->txt.setText("old");
    ref->Show();
    frmAsk* first = &*ref;
    sp.answerMsgBox(vbYes);
    ref->Unload();
    EXPECT_FALSE(ref.exists());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ref->txt.Text(), "");  // a fresh instance
    (void)first;
}

TEST_F(UiForm, MenusRaiseClickAndKeepState) {
    Form f("frmMenu");
    Menu m1(f, "ファイル(&F)");
    Menu save(m1, "保存(&S)");
    Menu sep(m1, "-");
    Menu end(m1, "終了(&X)");
    int saves = 0;
    save.Click = [&] { ++saves; };
    save.trigger();
    save.action()->trigger();
    EXPECT_EQ(saves, 2);
    save.setEnabled(false);
    save.trigger();
    EXPECT_EQ(saves, 2);
    end.setChecked(true);
    EXPECT_TRUE(end.Checked());
    EXPECT_TRUE(sep.action()->isSeparator());
    EXPECT_EQ(m1.menu()->actions().size(), 3);
    // Controls sit below the menu bar.
    TextBox t(&f);
    t.Move(0, 150, 1500, 300);
    EXPECT_EQ(t.Top(), 150);
    EXPECT_GT(t.y(), 10);
}

// The controls keep below the menu bar as it changes: its height is taken anew once a menu is
// added, the bar's font grows or the form narrows below its menus' titles.
TEST_F(UiForm, ControlsKeepBelowTheMenuBarAsItChanges) {
    struct Case {
        const char* what;
        std::function<void(Form&, QMenuBar&, std::vector<std::unique_ptr<Menu>>&)> change;
    };
    const Case cases[] = {
        {"a menu added",
         [](Form& f, QMenuBar&, auto& menus) { menus.push_back(std::make_unique<Menu>(f, "編集(&E)")); }},
        {"a larger font", [](Form&, QMenuBar& bar, auto&) {
             QFont big = bar.font();
             big.setPointSizeF(big.pointSizeF() * 2);
             bar.setFont(big);
         }},
        {"a narrow form", [](Form& f, QMenuBar&, auto& menus) {
             for (int i = 0; i < 8; ++i) menus.push_back(std::make_unique<Menu>(f, "メニュー" + std::to_string(i)));
             f.setWidth(1200);
         }},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<Menu>> menus;
        Form f("frmMenuBar");
        f.setWidth(6000);
        Menu file(f, "ファイル(&F)");
        TextBox before(&f);
        before.Move(0, 150, 1500, 300);
        QMenuBar& bar = *f.menuBar();
        const int barBefore = bar.sizeHint().height();
        EXPECT_EQ(f.clientTopPixels(), barBefore) << c.what;
        c.change(f, bar, menus);
        EXPECT_EQ(f.clientTopPixels(), bar.sizeHint().height()) << c.what;
        TextBox after(&f);
        after.Move(0, 150, 1500, 300);
        EXPECT_EQ(after.y(), twipsToPixels(150) + bar.sizeHint().height()) << c.what;
        EXPECT_EQ(after.Top(), 150) << c.what;
        if (std::string(c.what) == "a larger font") {
            EXPECT_GT(bar.sizeHint().height(), barBefore);
        }
    }
}

namespace {

class frmShrink : public Form {
public:
    frmShrink() : Form("frmShrink") {
        txt.Move(120, 120, 2400, 300);
        cmdEnd.Move(1200, 1800, 1200, 420);
        setWidth(3000);
        setHeight(3000);
    }
    TextBox txt{this};
    CommandButton cmdEnd{this, "終了"};
};

}  // namespace

// The operator cannot shrink a form until a control disappears; code still sets any size.
TEST_F(UiForm, FormKeepsTheLeastSizeOfItsControls) {
    frmShrink f;
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const QRect button = f.cmdEnd.geometry();
    f.resize(50, 50);  // as a drag of the window's edge asks
    EXPECT_GE(f.width(), button.right() + 1);
    EXPECT_GE(f.height(), button.bottom() + 1);
    f.setHeight(600);  // in code: taken as it is
    EXPECT_EQ(f.height(), twipsToPixels(600));
}

// A tab control's frame looks as Fusion draws it, and is drawn without Qt's thread pool: while
// the pool's only thread is held busy, a frame that needed the pool could not be finished until
// that thread was let go.
TEST(UiStyle, TabFrameLooksAsFusionDrawsItAndNeedsNoPool) {
    const std::unique_ptr<QStyle> suite(makeSuiteStyle());
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("fusion")));
    ASSERT_TRUE(fusion);
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    const struct {
        int width, height;
        QTabBar::Shape shape;
    } cases[] = {{521, 346, QTabBar::RoundedNorth}, {441, 354, QTabBar::RoundedSouth},
                 {300, 500, QTabBar::RoundedWest}, {1000, 700, QTabBar::TriangularEast},
                 {90, 91, QTabBar::RoundedNorth},  {700, 20, QTabBar::RoundedNorth},
                 {3, 200, QTabBar::RoundedNorth},  {1, 1, QTabBar::RoundedNorth},
                 {2, 2, QTabBar::RoundedNorth},    {2, 3, QTabBar::RoundedSouth},
                 {200, 7, QTabBar::RoundedNorth}};
    // Every other frame in a dark palette, which the style must not mistake for the last one.
    const QPalette dark(QColor(0x30, 0x34, 0x48), QColor(0x20, 0x22, 0x2a));
    bool other = false;
    for (const auto& c : cases) {
        QStyleOptionTabWidgetFrame option;
        option.rect = QRect(5, 23, c.width, c.height);
        option.palette = other ? dark : fusion->standardPalette();
        other = !other;
        option.shape = c.shape;
        auto draw = [&](QStyle* style) {
            QImage image(c.width + 10, c.height + 30, QImage::Format_RGB32);
            image.fill(QColor(0x80, 0x90, 0xa0));  // unlike any colour of the frame
            QPainter painter(&image);
            style->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter, nullptr);
            return image;
        };
        const QImage expected = draw(fusion.get());

        QSemaphore release;
        QSemaphore started;
        std::atomic<bool> heldToTheEnd{false};
        pool->start([&] {
            started.release();
            heldToTheEnd = !release.tryAcquire(1, 30000);
        });
        started.acquire();
        const QImage drawn = draw(suite.get());
        release.release();
        pool->waitForDone();

        EXPECT_FALSE(heldToTheEnd) << c.width << "x" << c.height << ": the frame waited for the pool";
        EXPECT_EQ(drawn, expected) << c.width << "x" << c.height << " shape " << c.shape;
    }
    pool->setMaxThreadCount(threads);
}

// A text box's panel (base and frame) looks exactly as Fusion draws it, whether the suite style
// draws it afresh, lays a kept picture of the same size over it, or spreads or narrows the
// middle of the first picture of that height and state to another width; for every state and
// palette, and where the painter is not at whole pixels.
TEST(UiStyle, TextBoxPanelsLookAsFusionDrawsThem) {
    const std::unique_ptr<QStyle> suite(makeSuiteStyle());
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("fusion")));
    ASSERT_TRUE(fusion);
    QLineEdit box;
    QPalette yellow = fusion->standardPalette();
    yellow.setColor(QPalette::Base, QColor(0xff, 0xff, 0xc0));
    const struct {
        QStyle::State state;
        QPalette palette;
        QPointF at;
    } kinds[] = {{QStyle::State_Enabled, fusion->standardPalette(), {7, 5}},
                 {QStyle::State_Enabled | QStyle::State_HasFocus, fusion->standardPalette(), {3, 9}},
                 {QStyle::State_None, fusion->standardPalette(), {0, 0}},
                 {QStyle::State_Enabled, yellow, {11, 4}},
                 {QStyle::State_Enabled, fusion->standardPalette(), {2.5, 4}}};
    for (const auto& kind : kinds)
        for (const int height : {22, 25, 9})
            for (const int width : {151, 40, 333, 17, 16, 5, 151, 24}) {
                QStyleOptionFrame option;
                option.initFrom(&box);
                option.rect = QRect(0, 0, width, height);
                option.state = kind.state | QStyle::State_Sunken;
                option.palette = kind.palette;
                option.lineWidth = fusion->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box);
                auto draw = [&](QStyle* style) {
                    QImage image(width + 20, height + 20, QImage::Format_RGB32);
                    image.fill(QColor(0x80, 0x90, 0xa0));  // unlike any colour of the panel
                    QPainter painter(&image);
                    painter.translate(kind.at);
                    style->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, &box);
                    return image;
                };
                EXPECT_EQ(draw(suite.get()), draw(fusion.get()))
                    << width << "x" << height << " state " << int(kind.state) << " at " << kind.at.x() << ","
                    << kind.at.y();
            }
}

// A focused button shows a focus mark of its own, different from the default button's
// frame; a button that is not the form's Default button never draws that frame, even
// where Qt made it the dialog's default.
TEST_F(UiForm, FocusAndDefaultButtonLookDifferent) {
    Form f("frmLook");
    CommandButton plain(&f, "参照");
    CommandButton other(&f, "開く");
    CommandButton def(&f, "OK");
    def.setDefaultButton(true);
    std::unique_ptr<QStyle> style(makeSuiteStyle());
    for (CommandButton* b : {&plain, &other, &def}) {
        b->setStyle(style.get());
        b->resize(80, 28);
    }
    plain.Move(0, 0, 1200, 420);
    other.Move(0, 600, 1200, 420);
    def.Move(0, 1200, 1200, 420);
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    other.setFocus();
    QApplication::processEvents();
    const QImage unfocused = plain.grab().toImage();
    plain.setDefault(true);  // Qt's own default marking of a button that is not Default
    EXPECT_EQ(plain.grab().toImage(), unfocused);
    plain.setDefault(false);
    plain.setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(plain.hasFocus());
    const QImage focused = plain.grab().toImage();
    EXPECT_NE(focused, unfocused);
    other.setFocus();
    QApplication::processEvents();
    EXPECT_NE(def.grab().toImage(), focused);
    EXPECT_NE(def.grab().toImage(), unfocused);
}

namespace {

// A start form that records its load, its activation and its paints.
class frmStart : public Form {
public:
    frmStart() : Form("frmStart") {
        setWidth(6000);
        txt.Move(0, 0, 1500, 300);
    }
    void Form_Load() override {
        g_log.push_back("load");
        txt.setText("loaded");
        txt.Move(0, 0, 4500, 300);  // the load widens a control
    }
    void Form_Activate() override { g_log.push_back("activate"); }
    void Form_Unload(int&) override { g_log.push_back("unload"); }
    TextBox txt{this};

protected:
    void paintEvent(QPaintEvent* e) override {
        if (g_log.empty() || g_log.back() != "paint") g_log.push_back("paint");
        Form::paintEvent(e);
    }
};

}  // namespace

TEST_F(UiForm, DeferredStartLoadRunsOnceTheFormIsPainted) {
    deferStartLoad();
    frmStart f;
    f.Show();
    // Shown, counted as loaded, but Form_Load waits for the first paint.
    EXPECT_TRUE(f.Visible());
    EXPECT_TRUE(f.Loaded());
    EXPECT_TRUE(f.LoadPending());
    EXPECT_TRUE(loadsPending());
    EXPECT_EQ(f.txt.Text(), "");
    ASSERT_TRUE(ravo::test::waitForPendingLoads());
    // Painted first, then loaded (and painted again with what the load filled in).
    ASSERT_GE(g_log.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(g_log.begin(), g_log.begin() + 3),
              (std::vector<std::string>{"paint", "load", "activate"}));
    EXPECT_EQ(f.txt.Text(), "loaded");
    // The least size is taken from the controls as loaded, as for a form loaded before its show.
    EXPECT_EQ(f.minimumWidth(), f.txt.geometry().right() + 1);
    // Only the next form shown defers: another one loads as it always did.
    g_log.clear();
    frmStart second;
    second.Show();
    EXPECT_FALSE(second.LoadPending());
    EXPECT_EQ(g_log, (std::vector<std::string>{"load", "activate"}));
    f.Unload();
    second.Unload();
}

TEST_F(UiForm, DeferredStartLoadRunsAtOnceWhenCodeNeedsTheForm) {
    const auto cases = {"Load", "Unload", "runPendingLoads"};
    for (const std::string how : cases) {
        SCOPED_TRACE(how);
        g_log.clear();
        deferStartLoad();
        frmStart f;
        f.Show();
        ASSERT_TRUE(f.LoadPending());
        if (how == "Load") {
            f.Load();
            EXPECT_EQ(g_log, (std::vector<std::string>{"load", "activate"}));
        } else if (how == "Unload") {
            f.Unload();
            // Its unload steps find the form loaded.
            EXPECT_EQ(g_log, (std::vector<std::string>{"load", "unload"}));
        } else {
            runPendingLoads();
            EXPECT_EQ(g_log, (std::vector<std::string>{"load", "activate"}));
        }
        EXPECT_FALSE(f.LoadPending());
        EXPECT_FALSE(loadsPending());
        f.Unload();
    }
}

// The memory that a program's start form takes is faulted in beside Qt's start: once the
// application is set up, a block as large as the picture that the 760 by 520 start form named
// to startWarmUp is painted into lies on pages that are already there.
TEST(UiStart, TheStartFormsMemoryIsInPlaceBeforeItIsPainted) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator replaces the C library's; its heap is not under test";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizer's allocator replaces the C library's; its heap is not under test";
#endif
#endif
#if !defined(__linux__) || !defined(__GLIBC__)
    GTEST_SKIP() << "the reserve's memory goes to the window's picture by glibc's heap, on Linux";
#endif
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    startWarmUp({.width = 760, .height = 520});
    initApplication();
    const std::size_t bytes = std::size_t(760) * 520 * 4;
    auto* picture = static_cast<unsigned char*>(std::malloc(bytes));
    ASSERT_NE(picture, nullptr);
    const auto first = (reinterpret_cast<std::uintptr_t>(picture) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(picture) + bytes) / page * page;
    std::vector<unsigned char> resident((end - first) / page);
    ASSERT_EQ(mincore(reinterpret_cast<void*>(first), end - first, resident.data()), 0);
    const auto missing = std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) == 0; });
    EXPECT_EQ(missing, 0) << "of " << resident.size() << " pages";
    std::free(picture);
}

// A program's first window paints with Qt's thread pool kept to one thread (the long fills of a
// first paint do not start a thread per processor); after that paint the pool has its size back.
// The case sets the suite's look on the application, as a program's start does.
TEST(UiStart, ThreadPoolKeepsToOneThreadUntilTheFirstPaint) {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int full = pool->maxThreadCount();
    ASSERT_GT(full, 0);
    initApplication();
    EXPECT_EQ(pool->maxThreadCount(), 1);
    QWidget w;
    w.resize(300, 200);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (int i = 0; i < 200 && pool->maxThreadCount() != full; ++i) QTest::qWait(10);
    EXPECT_EQ(pool->maxThreadCount(), full);
}
