// The display program's windows offscreen: start and data list, display with the check
// hand-over, the message dialogs, print from the preview (jobs, refused driver, built-in PDF
// printer), the PDF save and the delete windows with their outside programs (fakes).

#include "Support.h"
#include "bookview/Forms.h"
#include "bookview/core/Check.h"
#include "fakes/FakePrograms.h"
#include "support/ModalCatcher.h"
#include "ui/ScriptedPrompter.h"
#include "win/WaitLimit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLibraryInfo>
#include <QTranslator>
#include <QFile>
#include <QGroupBox>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace bc = bookview::core;
using bookview_test::idLine;
using bookview_test::WorkFolder;

// Clicks through the real windows and checks what they show, which files they write and which
// print jobs they send. Service takes the place of the print output and only records. The Program
// fixture fills a WorkFolder with three data sets, puts a ScriptedPrompter in place of the dialogs
// and starts the application; a test then usually presses OK in fileSelect, which loads the list
// into dataSelect, and goes on from there. Outside programs are fakes whose files are read back.
// The root folder, wait limit and output service are set before the start and withdrawn after the
// application is gone.
struct Service : sheet::OutputService {
    std::vector<std::string> jobs;    // printer and first row of each job
    std::vector<std::string> titles;  // the title of each job in the queue
    // One printer only, so it is also the first one, which the program takes when none has been
    // chosen.
    std::vector<std::pair<std::string, std::string>> printers() override { return {{"Office", "Office"}}; }
    void print(const std::vector<const sheet::Worksheet*>& s, const std::string& d) override {
        // The top left cell holds the first text row of a page, which is enough to tell the pages
        // of the test data apart.
        const std::optional<sheet::CellView> c = s.front()->cell(1, 1);
        jobs.push_back(d + ":" + (c ? c->value.toString() : std::string()));
    }
    void print(const std::vector<const sheet::Worksheet*>& s, const std::string& d, const std::string& title) override {
        // Passes on to the overload without a title, so a titled job lands in both lists and, if
        // all jobs have titles, the same index means the same job.
        titles.push_back(title);
        print(s, d);
    }
    void preview(const std::vector<const sheet::Worksheet*>&) override {}
};

// gtest builds a new fixture object for each test, so the folder, the recorded jobs and the count
// of ends start fresh.
class Program : public ::testing::Test {
protected:
    WorkFolder wf;
    ui::ScriptedPrompter prompter;
    // Declared after prompter because it refers to it; destruction runs backwards, so the scope
    // ends while the prompter still exists.
    ui::PrompterScope scope{prompter};
    Service service;
    std::unique_ptr<bookview::Program> app;
    const bc::Model& m = bc::firstModel();
    std::vector<std::string> ids;
    // Counts the calls of onEnd, which shows that the program ends once and not twice.
    int ends = 0;

    void SetUp() override {
        bc::setRootFolder(wf.root);
        win::setWaitLimitForTests(std::chrono::milliseconds(2000));
        // Has to be in place before the program is built and may ask for printers.
        sheet::setOutputService(&service);
        // Two sets of the first kind with three pages and one page, and one set of the second
        // kind. The tests rely on these positions 0, 1 and 2.
        ids = {idLine(m, "\x88\xEA", "0001", "0003", "A0000001.TXT"), idLine(m, "\x88\xEA", "0001", "0001", "A0000002.TXT"),
               idLine(m, "\x93\xE0", "0001", "0001", "B0000001.TXT")};
        // The empty line has to vanish in the list, so the rows on screen match the indexes of
        // ids.
        wf.writeIdList(m, {ids[0], "", ids[1], ids[2]});
        // The form feed ends a page. The third page has none after it and still has to count as a
        // page.
        wf.writeText("JOB/dattarvik/A0000001.TXT", {"p1 r1", "p1 r2", "\f", "p2 r1", "\f", "p3 r1 no closing form feed"});
        wf.writeText("JOB/dattarvik/A0000002.TXT", {"only page", "\f"});
        wf.writeText("JOB/dattarvik/B0000001.TXT", {"second kind"});
        wf.writePicture("測定器1.bmp", 30, 20, Qt::black);
        app = std::make_unique<bookview::Program>(m);
        // Assigned before start, so that no end can pass unnoticed.
        app->onEnd = [this] { ++ends; };
        app->start(wf.cur);
    }
    void TearDown() override {
        // The windows go first, while the service and the folders they use are still set. The
        // pointer to service is withdrawn next, because the object dies with the fixture.
        app.reset();
        sheet::setOutputService(nullptr);
        sheet::setPdfFileQuestion(nullptr);
        bc::setRootFolder({});
        win::setWaitLimitForTests(std::nullopt);
    }
    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    void choose(int row) {
        auto* list = app->dataSelect->ListBox1;
        list->setCurrentRow(row);
        // setCurrentRow moves the selection but does not emit itemClicked, which stands for the
        // user's click, so the signal is sent by hand.
        emit list->itemClicked(list->item(row));
    }
    std::vector<std::string> listed(QListWidget* l) {
        std::vector<std::string> out;
        for (int i = 0; i < l->count(); ++i) out.push_back(l->item(i)->text().toStdString());
        return out;
    }
};

TEST_F(Program, OkTwiceListsEachSetOnceAndBackEnds) {
    EXPECT_TRUE(app->fileSelect->isVisible());
    click(app->fileSelect->Button1);
    click(app->fileSelect->Button1);
    EXPECT_EQ(listed(app->dataSelect->ListBox1), ids);
    // Three entries are fewer than 24, so the first model's narrow width applies.
    EXPECT_EQ(app->dataSelect->ListBox1->width(), 345);
    EXPECT_TRUE(app->dataSelect->isVisible());
    EXPECT_FALSE(app->fileSelect->onTop());
    // OK has already set the flag to 0. Writing 1 here makes sure that the 0 read below comes from
    // the Back button.
    wf.writeText("check.tmp", {"1"});
    click(app->dataSelect->Button3);
    EXPECT_EQ(wf.readBytes("check.tmp"), "0\r\n");
    EXPECT_FALSE(app->fileSelect->isVisible());
    EXPECT_EQ(ends, 1);
}

// Started as the program starts, with its start window alone: the other windows are made
// when OK opens the data window (once), which then lists as above; the printer is the
// system's first, chosen when first asked for.
TEST_F(Program, AStartWithTheStartWindowAloneMakesTheOthersOnOk) {
    // The old program is destroyed before the new one is built. Assigning alone would build the
    // second while the first still had its windows open.
    app.reset();
    app = std::make_unique<bookview::Program>(m, true);
    app->start(wf.cur);
    EXPECT_TRUE(app->fileSelect->isVisible());
    // Until OK is pressed, the other windows are null pointers, so code that reaches for them has
    // to come after that click.
    EXPECT_EQ(app->dataSelect, nullptr);
    EXPECT_EQ(app->preview1, nullptr);
    EXPECT_EQ(app->printer, "");
    click(app->fileSelect->Button1);
    ASSERT_NE(app->dataSelect, nullptr);
    // Kept only to compare addresses: after a second OK the same object must still be there.
    const bookview::TDataSelect* made = app->dataSelect.get();
    EXPECT_NE(app->preview1, nullptr);
    EXPECT_NE(app->dataPrint, nullptr);
    click(app->fileSelect->Button1);
    EXPECT_EQ(app->dataSelect.get(), made);
    EXPECT_EQ(listed(app->dataSelect->ListBox1), ids);
    EXPECT_TRUE(app->dataSelect->isVisible());
    EXPECT_EQ(app->currentPrinter(), "Office");
}

TEST_F(Program, DisplayRunsTheCheckAndReportsFailuresOnePerDialog) {
    click(app->fileSelect->Button1);
    // Nothing chosen.
    std::vector<std::string> shown;
    // The handler runs while the dialog is open and has to press its button; otherwise the click
    // that opened the dialog would not return.
    prompter.onModal("TErrDlg1", [&](QWidget*) {
        shown.push_back(app->errDlg1->Label1->text().toStdString() + "/" + app->errDlg1->Label2->text().toStdString());
        app->errDlg1->Button1->click();
    });
    click(app->dataSelect->Button1);
    EXPECT_EQ(shown, std::vector<std::string>{"データ種別が選択されていません！/データを選択して下さい。"});

    // Two failed checks: each dialog shows its own entry only.
    fakes::installFake(wf.cur, "Pelquist", "write CheckEnd.Tmp 2\\r\\n");
    std::vector<std::vector<std::string>> failed;
    prompter.onModal("TErrDlg2", [&](QWidget*) {
        failed.push_back(listed(app->errDlg2->ListBox1));
        app->errDlg2->Button1->click();
    });
    // Loading the list has set check.tmp to 0, so each click really runs the fake and gets its
    // answer 2.
    for (int row : {0, 1}) {
        choose(row);
        click(app->dataSelect->Button1);
    }
    EXPECT_EQ(failed, (std::vector<std::vector<std::string>>{{ids[0]}, {ids[1]}}));
    // After a failed check the user is back at the data window, and no preview may have opened.
    EXPECT_TRUE(app->dataSelect->onTop());
    EXPECT_FALSE(app->preview1->isVisible());

    // A passed check opens the text preview on page 1; the page buttons stop at PageCount.
    fakes::installFake(wf.cur, "Pelquist", "write CheckEnd.Tmp 1\\r\\n");
    choose(0);
    click(app->dataSelect->Button1);
    ASSERT_TRUE(app->preview1->isVisible());
    EXPECT_EQ(app->preview1->rows[0], "p1 r1");
    EXPECT_FALSE(app->preview1->pageLabel->pixmap().isNull());
    // The preview area begins at y 40 and ends at 526, which gives a height of 486.
    EXPECT_EQ(app->preview1->QRPreview1->geometry(), QRect(174, 40, 349, 526 - 40));
    // Button 7 jumps to the last page, 3. Button 6 goes forward and has to stay on 3; button 5
    // then goes back to 2.
    click(app->preview1->BitBtn[7]);
    EXPECT_EQ(app->preview1->CurrentPage, 3);
    EXPECT_EQ(app->preview1->rows[0], "p3 r1 no closing form feed");
    click(app->preview1->BitBtn[6]);
    EXPECT_EQ(app->preview1->CurrentPage, 3);
    click(app->preview1->BitBtn[5]);
    EXPECT_EQ(app->preview1->rows[0], "p2 r1");
    click(app->preview1->BitBtn[10]);
    EXPECT_TRUE(app->dataSelect->onTop());

    // The third entry is of the second kind.
    choose(2);
    click(app->dataSelect->Button1);
    EXPECT_TRUE(app->preview2->isVisible());
    // Stops the test if the page has no picture, since the next line reads through the pointer.
    ASSERT_TRUE(app->preview2->kindPage.image1);
    EXPECT_EQ(app->preview2->kindPage.image1->top, 136);
}

TEST_F(Program, AnErrorAfterAPassedCheckOpensInFrontOfTheDataWindow) {
    click(app->fileSelect->Button1);
    fakes::installFake(wf.cur, "Pelquist", "write CheckEnd.Tmp 1\\r\\n");
    // The id list still names the set but its text file is gone, so the check passes and the error
    // comes only when the page is opened.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(wf.path("JOB/dattarvik/A0000002.TXT"))));
    choose(1);
    // The real message box: whose dialog it is and whether it is the window in front.
    QWidget* owner = nullptr;
    bool active = false;
    QString text;
    // Without a prompter the program opens its real message box, whose owner and activation a
    // scripted answer could not show.
    ui::setPrompter(nullptr);
    {
        // The inner block limits the catcher to this one click, so it cannot seize a later dialog.
        ravo::test::ModalCatcher catcher([&](QDialog* d) {
            owner = d->parentWidget();
            // The system activates a window it shows a moment later.
            QElapsedTimer waited;
            waited.start();
            // Events have to be processed for the activation to arrive. The wait ends after two
            // seconds at the latest, and the test then fails on active.
            while (QApplication::activeWindow() != d && waited.elapsed() < 2000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            active = QApplication::activeWindow() == d;
            if (auto* box = qobject_cast<QMessageBox*>(d)) text = box->text();
        });
        click(app->dataSelect->Button1);
        EXPECT_EQ(catcher.caught(), 1);
    }
    // The scripted prompter comes back before the checks, so the rest of the test and the fixture
    // find the state they set up.
    ui::setPrompter(&prompter);
    EXPECT_TRUE(text.contains(QStringLiteral("A0000002.TXT"))) << text.toStdString();
    // The box has to belong to the data window; with another owner it could open behind it.
    EXPECT_EQ(owner, app->dataSelect.get());
    EXPECT_TRUE(active);
    EXPECT_TRUE(app->dataSelect->onTop());
    EXPECT_FALSE(app->preview1->isVisible());
}

TEST_F(Program, PrinterSetUpOnlyChoosesAndThePrintDialogSpeaksJapanese) {
    click(app->fileSelect->Button1);
    // Has to follow the OK click, which loads the list and sets the flag back to 0. With 1 no
    // check program is needed, and none is installed here.
    wf.writeText("check.tmp", {"1"});
    choose(0);
    click(app->dataSelect->Button1);
    ASSERT_TRUE(app->preview1->isVisible());
    // The real dialogs with Qt's Japanese texts, as the programs load them.
    QTranslator ja;
    // The translation file may not be installed. loaded remembers that, and the expected button
    // text below is chosen by it.
    const bool loaded = ja.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded) QCoreApplication::installTranslator(&ja);
    // accept gathers the texts of the accepting buttons in the order in which the dialogs open;
    // english gathers labels that were left untranslated.
    std::vector<QString> accept, english;
    auto look = [&](QDialog* d) {
        if (auto* box = d->findChild<QDialogButtonBox*>())
            if (auto* ok = box->button(QDialogButtonBox::Ok)) accept.push_back(ok->text());
        for (auto* b : d->findChildren<QAbstractButton*>())
            if (b->text() == QStringLiteral("Pages")) english.push_back(b->text());
    };
    ui::setPrompter(nullptr);
    // Button 8 sets the printer up and button 9 prints. The order matters, because the expected
    // texts are compared as a list.
    for (int button : {8, 9}) {
        ravo::test::ModalCatcher catcher(look);
        click(app->preview1->BitBtn[button]);
        EXPECT_EQ(catcher.caught(), 1) << "button " << button;
    }
    ui::setPrompter(&prompter);
    if (loaded) QCoreApplication::removeTranslator(&ja);
    // "P" sets the printer up: its dialog says so rather than offering to print.
    EXPECT_EQ(accept, (std::vector<QString>{QStringLiteral("OK"), loaded ? QStringLiteral("印刷(&P)") : QStringLiteral("&Print")}));
    EXPECT_TRUE(english.empty());
    // Looking at the two dialogs must not send a job.
    EXPECT_TRUE(service.jobs.empty());
}

TEST_F(Program, PrintFromThePreviewAndTheRefusedDriver) {
    click(app->fileSelect->Button1);
    wf.writeText("check.tmp", {"1"});  // written by another program: no checks
    choose(0);
    click(app->dataSelect->Button1);
    ASSERT_TRUE(app->preview1->isVisible());
    // Copies 2 of pages 2 to 3: four jobs; the last page has no closing form feed.
    prompter.answerPrintDialog(ui::PrintDialogAnswer{"Office", false, 2, 3, 2});
    click(app->preview1->BitBtn[9]);
    // The range is repeated as a whole for each copy: 2, 3, 2, 3 and not 2, 2, 3, 3.
    EXPECT_EQ(service.jobs, (std::vector<std::string>{"Office:p2 r1", "Office:p3 r1 no closing form feed", "Office:p2 r1",
                                                      "Office:p3 r1 no closing form feed"}));
    // Each job names the program's field book, the data set and its page.
    const std::string set = "Tarvikview 手簿 A0000001.TXT ";
    // The page number counts within the data set and not within the printed range, so the first
    // job of pages 2 to 3 is titled 2/3.
    EXPECT_EQ(service.titles, (std::vector<std::string>{set + "2/3ページ", set + "3/3ページ", set + "2/3ページ",
                                                        set + "3/3ページ"}));
    // Printing goes through the pages without turning the page on view.
    EXPECT_EQ(app->preview1->CurrentPage, 1);

    std::vector<std::string> shown;
    prompter.onModal("TErrDlg1", [&](QWidget*) {
        shown.push_back(app->errDlg1->Label1->text().toStdString());
        app->errDlg1->Button1->click();
    });
    prompter.answerPrintDialog(ui::PrintDialogAnswer{"Acrobat Distiller", true, 1, 1, 1});
    click(app->preview1->BitBtn[9]);
    EXPECT_EQ(shown, std::vector<std::string>{"プリンタ選択エラーです！"});
    // The refused printer is not kept: the earlier choice stays, and the count of four jobs below
    // shows that nothing was sent.
    EXPECT_EQ(app->printer, "Office");
    EXPECT_EQ(service.jobs.size(), 4u);
    EXPECT_FALSE(app->preview1->onTop());

    // The built-in PDF printer writes every page into one file.
    const std::string pdf = wf.path("book.pdf");
    // Answers the question for the file name in place of a file dialog. TearDown takes the
    // callback away again.
    sheet::setPdfFileQuestion([&](const std::string&) -> std::optional<std::string> { return pdf; });
    // The true asks for all pages and outweighs the range 1 to 1 after it, which is why three
    // pages are expected.
    prompter.answerPrintDialog(ui::PrintDialogAnswer{sheet::kPdfPrinterName, true, 1, 1, 1});
    click(app->preview1->BitBtn[9]);
    const QString text = bookview_test::pdfText(pdf);
    // An empty text is taken to mean that the tool is not there. The skip leaves out only the look
    // into the PDF; the checks above have already run.
    if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    // pdftotext ends each page with a form feed. Leaving out empty parts drops the piece after the
    // last one, so the parts are the pages.
    EXPECT_EQ(text.split(QChar('\f'), Qt::SkipEmptyParts).size(), 3);
    EXPECT_TRUE(text.contains(QStringLiteral("closing form feed")));
}

TEST_F(Program, PrintWindowChecksAndPrintsEveryChosenSetOncePerCopy) {
    click(app->fileSelect->Button1);
    // Each run of the fake adds one x to checks.log, so the length of that file is the number of
    // checks.
    fakes::installFake(wf.cur, "Pelquist", "append checks.log x\nwrite CheckEnd.Tmp 1\\r\\n\n");
    click(app->dataSelect->Button2);
    auto* w = app->dataPrint.get();
    ASSERT_TRUE(w->isVisible());
    EXPECT_FALSE(app->dataSelect->onTop());
    click(w->Button3);  // All＞
    EXPECT_EQ(listed(w->ListBox2), ids);
    prompter.answerPrintDialog(ui::PrintDialogAnswer{"Office", true, 1, 1, 2});
    click(w->Button5);
    const std::vector<std::string> once = {"Office:p1 r1", "Office:p2 r1", "Office:p3 r1 no closing form feed",
                                           "Office:only page", "Office:second kind"};
    std::vector<std::string> twice = once;
    // The second copy follows the complete first one: all sets in order, then all sets again.
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(service.jobs, twice);
    const std::vector<std::string> titles = {"Tarvikview 手簿 A0000001.TXT 1/3ページ", "Tarvikview 手簿 A0000001.TXT 2/3ページ",
                                             "Tarvikview 手簿 A0000001.TXT 3/3ページ", "Tarvikview 手簿 A0000002.TXT 1/1ページ",
                                             "Tarvikview 手簿 B0000001.TXT 1/1ページ"};
    EXPECT_EQ(std::vector<std::string>(service.titles.begin(), service.titles.begin() + 5), titles);
    // Three pages, one and one make five jobs per copy, ten for two copies.
    EXPECT_EQ(service.titles.size(), 10u);
    // Three sets times two copies: the check runs again for each copy and is not remembered from
    // the first.
    EXPECT_EQ(wf.readBytes("checks.log"), "xxxxxx");
    EXPECT_TRUE(w->onTop());
}

TEST_F(Program, PdfSaveHandsThePassedPagesToThePdfProgram) {
    // The fake keeps a copy of the list file as it was at its start and records its arguments, so
    // both can be read after it has ended.
    fakes::installFake(wf.cur, "Folvant", "copy save_file_name.tmp handed.tmp\nrecord args.tmp\n");
    click(app->fileSelect->Button1);
    // Written after the OK click, because loading the list sets the flag back to 0.
    wf.writeText("check.tmp", {"1"});
    click(app->dataSelect->Button5);
    auto* w = app->dataSave.get();
    ASSERT_TRUE(w->isVisible());
    std::vector<std::string> shown;
    prompter.onModal("TErrDlg1", [&](QWidget*) {
        shown.push_back(app->errDlg1->Label1->text().toStdString());
        app->errDlg1->Button1->click();
    });
    // Pressed with nothing chosen yet: the message has to come, and it is the only one in this
    // test.
    click(w->Button5);
    EXPECT_EQ(shown, std::vector<std::string>{"ファイルが選択されていません！"});
    // Selected in the order 2, 0. The chosen list still comes out in list order, and pressing the
    // button twice adds no second entry.
    w->ListBox1->item(2)->setSelected(true);
    w->ListBox1->item(0)->setSelected(true);
    click(w->Button1);
    click(w->Button1);
    EXPECT_EQ(listed(w->ListBox2), (std::vector<std::string>{ids[0], ids[2]}));
    click(w->Button5);
    // One full path per line, with forward slashes and CR LF, and only for the two chosen sets.
    EXPECT_EQ(wf.readBytes("handed.tmp"), wf.cur + "/JOB/dattarvik/A0000001.TXT\r\n" + wf.cur +
                                              "/JOB/dattarvik/B0000001.TXT\r\n");
    EXPECT_EQ(wf.readBytes("args.tmp"), "");
    click(w->Button6);
    EXPECT_TRUE(app->dataSelect->onTop());
}

TEST_F(Program, DeleteWritesTheListRunsTheDeleteProgramAndReloads) {
    click(app->fileSelect->Button1);
    // The delete program leaves the id list without the deleted set.
    wf.writeText("after.tmp", {ids[0], "", ids[2]});
    // The fake does two things in turn: it saves the delete list it was given, then puts the
    // prepared id list in place of the old one, as a delete program would leave it.
    fakes::installFake(wf.cur, "Wendrix",
                       "copy JOB/dattarvik/dattarvik_del_list.tmp handed.tmp\ncopy after.tmp JOB/dattarvik/dattarvikid.tmp\n");
    click(app->dataSelect->Button4);
    auto* e = app->dataEdit.get();
    ASSERT_TRUE(e->isVisible());
    e->ListBox1->item(1)->setSelected(true);
    click(e->Button1);
    EXPECT_EQ(listed(e->ListBox2), std::vector<std::string>{ids[1]});
    EXPECT_EQ(listed(e->ListBox1), (std::vector<std::string>{ids[0], ids[2]}));
    // Opens only the confirming window; the delete program starts with the click on delFile's
    // button.
    click(e->Button5);
    ASSERT_TRUE(app->delFile->isVisible());
    EXPECT_FALSE(e->onTop());
    click(app->delFile->Button1);
    // The list holds the whole id line of the set in Shift-JIS and not just its file name.
    EXPECT_EQ(wf.readBytes("handed.tmp"), vb::toSjis(ids[1]) + "\r\n");
    EXPECT_FALSE(app->delFile->isVisible());
    EXPECT_EQ(e->ListBox2->count(), 0);
    click(e->Button6);
    // The two rows come from the id list that the fake put in place, so they show that the file
    // was read again.
    EXPECT_EQ(listed(app->dataSelect->ListBox1), (std::vector<std::string>{ids[0], ids[2]}));
    EXPECT_EQ(app->state.DataCount(), 2);
}

}  // namespace

namespace {

TEST(SecondModel, ListsItsOwnFolderAndShowsEveryKindAsText) {
    WorkFolder wf;
    ui::ScriptedPrompter prompter;
    ui::PrompterScope scope{prompter};
    bc::setRootFolder(wf.root);
    Service service;
    sheet::setOutputService(&service);
    const bc::Model& m = bc::secondModel();
    std::vector<std::string> ids;
    // Exactly 24 lines, the smallest count with the wide list. The names repeat after ten, and
    // equal lines must all stay in the list.
    for (int i = 0; i < 24; ++i) ids.push_back(idLine(m, "", "0001", "0002", "M000000" + std::to_string(i % 10) + ".TXT"));
    wf.writeIdList(m, ids);
    wf.writeText("JOB/datmorvik/M0000003.TXT", {"morvik row", "\f", "page two"});
    {
        // Lives in a block of its own, so that the windows are gone before the output service is
        // withdrawn below.
        bookview::Program app(m);
        app.start(wf.cur);
        EXPECT_EQ(app.dataSelect->windowTitle().toStdString(), "Ｍｏｒｖｉｋデータ処理プログラム");
        // This model has no window for the second kind; code shared by both models has to expect
        // the null pointer.
        EXPECT_FALSE(app.preview2);
        app.fileSelect->Button1->click();
        EXPECT_EQ(app.dataSelect->ListBox1->count(), 24);
        EXPECT_EQ(app.dataSelect->ListBox1->width(), 289);
        wf.writeText("check.tmp", {"1"});
        // Display takes the data set from this text field, so filling it does the same as a click
        // on a row.
        app.dataSelect->Edit2->setText(QString::fromStdString(ids[3]));
        app.dataSelect->Button1->click();
        ASSERT_TRUE(app.preview1->isVisible());
        EXPECT_EQ(app.preview1->rows[0], "morvik row");
        EXPECT_EQ(app.preview1->report().rowLeft, 40);
        EXPECT_EQ(app.preview1->size(), QSize(712, 609));
        // Its print jobs carry its own name.
        prompter.answerPrintDialog(ui::PrintDialogAnswer{"Office", true, 1, 2, 1});
        app.preview1->BitBtn[9]->click();
        EXPECT_EQ(service.titles, (std::vector<std::string>{"Morvikview 手簿 M0000003.TXT 1/2ページ",
                                                            "Morvikview 手簿 M0000003.TXT 2/2ページ"}));
    }
    sheet::setOutputService(nullptr);
    bc::setRootFolder({});
}

// The data window's buttons stand in their titled frames, at the places of its layout, in
// both models.
TEST(DataWindowFrames, ButtonsStandInTheirFramesAsLaidOut) {
    // One row per button and model. The member pointer names the button, so one loop can test them
    // all without a branch.
    struct Place {
        bool firstModel;
        const char* frame;
        QRect frameRect;
        QPushButton* bookview::TDataSelect::*button;
        QRect buttonRect;  // in the frame
    } places[] = {
        {true, "表示印刷", {400, 72, 97, 97}, &bookview::TDataSelect::Button1, {6, 32, 83, 25}},
        {true, "表示印刷", {400, 72, 97, 97}, &bookview::TDataSelect::Button2, {6, 64, 83, 25}},
        {true, "受信データ編集", {400, 184, 97, 65}, &bookview::TDataSelect::Button4, {8, 32, 81, 25}},
        {true, "PDFデータ保存", {400, 264, 97, 65}, &bookview::TDataSelect::Button5, {8, 32, 81, 25}},
        {false, "表示印刷", {360, 88, 97, 97}, &bookview::TDataSelect::Button1, {8, 32, 81, 25}},
        {false, "表示印刷", {360, 88, 97, 97}, &bookview::TDataSelect::Button2, {8, 64, 81, 25}},
        {false, "受信データ編集", {360, 200, 97, 65}, &bookview::TDataSelect::Button4, {8, 32, 81, 25}},
        {false, "PDFデータ保存", {360, 280, 97, 65}, &bookview::TDataSelect::Button5, {8, 32, 81, 25}},
    };
    for (const Place& p : places) {
        // A new program for each row, never started: the layout has to be complete once the object
        // is built.
        bookview::Program app(p.firstModel ? bc::firstModel() : bc::secondModel());
        // unique_ptr offers no ->* operator, so the plain pointer is fetched first.
        QPushButton* b = app.dataSelect.get()->*p.button;
        // Gives null when the parent is some other widget, which is how a button outside a titled
        // frame is found.
        const auto* frame = qobject_cast<QGroupBox*>(b->parentWidget());
        ASSERT_NE(frame, nullptr) << b->text().toStdString();
        EXPECT_EQ(frame->title().toStdString(), p.frame) << b->text().toStdString();
        EXPECT_EQ(frame->geometry(), p.frameRect) << p.frame;
        // A child's geometry counts from its parent's corner. Button1 of the first model at 6, 32
        // in a frame at 400, 72 stands at 406, 104 when counted from where the frame's own place
        // is counted.
        EXPECT_EQ(b->geometry(), p.buttonRect) << b->text().toStdString();
    }
}

}  // namespace
