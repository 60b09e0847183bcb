// The windows of a long report output, in the order the user sees them: the variation book's
// output previews the book, shows the "処理中" notice while the diagram is built, and closes the
// notice before the diagram's preview comes up; a print or a PDF shows no notice. Every window
// shown or hidden and every preview is recorded as it happens.

#include "FormFixture.h"
#include "reports/HendKnsbPrint.h"
#include "reports/core/ReportOutput.h"
#include "shared/Common.h"
#include "ui/ScriptedPrompter.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace window_order_test {

// The windows shown and hidden, and the previews and prints, as one list of events.
class Timeline : public QObject {
public:
    std::vector<std::string> events;
    bool recording = false;

    bool eventFilter(QObject* o, QEvent* e) override {
        if (recording && (e->type() == QEvent::Show || e->type() == QEvent::Hide)) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && w->isWindow() && !w->objectName().isEmpty())
                events.push_back((e->type() == QEvent::Show ? "show " : "hide ") + w->objectName().toStdString());
        }
        return false;
    }
    // The windows visible now, by name.
    static std::string visibleWindows() {
        std::string out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !w->objectName().isEmpty()) out += (out.empty() ? "" : ",") + w->objectName().toStdString();
        return out;
    }
};

// The output service that puts each preview and print on the timeline, with the windows up then.
struct TimelineOutput : reports_test::RecordingOutput {
    Timeline* timeline = nullptr;
    void print(const std::vector<const sheet::Worksheet*>& pages, const std::string& d) override {
        RecordingOutput::print(pages, d);
        if (timeline->recording) timeline->events.push_back("print [" + Timeline::visibleWindows() + "]");
    }
    void preview(const std::vector<const sheet::Worksheet*>& pages) override {
        RecordingOutput::preview(pages);
        if (timeline->recording) timeline->events.push_back("preview [" + Timeline::visibleWindows() + "]");
    }
};

class LongOutputWindows : public reports_test::ReportFormsFixture {
protected:
    Timeline timeline;
    TimelineOutput timed;

    void SetUp() override {
        prepareVariationBooks();
        timed.timeline = &timeline;
        sheet::setOutputService(&timed);
        qApp->installEventFilter(&timeline);
        reports::Main();
    }
    void TearDown() override {
        qApp->removeEventFilter(&timeline);
        ReportFormsFixture::TearDown();
    }

    // The events of one click.
    std::vector<std::string> clicked(ui::CommandButton& b) {
        timeline.events.clear();
        timeline.recording = true;
        b.click();
        timeline.recording = false;
        return timeline.events;
    }
};

TEST_F(LongOutputWindows, TheNoticeClosesBeforeTheDiagramsPreview) {
    auto& f = openFrom(menu().cmdHendKnsbPrint, reports::forms::frmHendKnsbPrint);
    f.cmb変動観測簿No.setText("01");
    const std::vector<std::string> expected = {
        "preview [frmHendKnsbPrint]",  // the book, with nothing over it
        "show frmSyorityu",            // the notice while the diagram is built
        "hide frmSyorityu",            // gone before the diagram's preview
        "preview [frmHendKnsbPrint]",  // the diagram
    };
    EXPECT_EQ(clicked(f.cmdPrvBtn), expected);
    EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage();
    EXPECT_EQ(Timeline::visibleWindows(), "frmHendKnsbPrint");
    // A second preview takes the same course: the notice is made again and closed again.
    EXPECT_EQ(clicked(f.cmdPrvBtn), expected);
    EXPECT_EQ(Timeline::visibleWindows(), "frmHendKnsbPrint");
}

// The results form takes the same course with its own book and diagram.
TEST_F(LongOutputWindows, TheResultsFormsNoticeClosesBeforeTheDiagramsPreview) {
    auto& f = openFrom(menu().cmdSeikHKNSBPrint, reports::forms::frmSeikHKNSBPrint);
    f.optHosei[1].setValue(true);
    f.cmb変動観測簿No.setText("7");
    EXPECT_EQ(clicked(f.cmdPrvBtn), (std::vector<std::string>{"preview [frmSeikHKNSBPrint]", "show frmSyorityu",
                                                               "hide frmSyorityu", "preview [frmSeikHKNSBPrint]"}));
    EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage();
    EXPECT_EQ(Timeline::visibleWindows(), "frmSeikHKNSBPrint");
}

TEST_F(LongOutputWindows, APrintShowsNoNotice) {
    auto& f = openFrom(menu().cmdHendKnsbPrint, reports::forms::frmHendKnsbPrint);
    f.cmb変動観測簿No.setText("01");
    EXPECT_EQ(clicked(f.cmdPrtBtn),
              (std::vector<std::string>{"print [frmHendKnsbPrint]", "print [frmHendKnsbPrint]"}));
    EXPECT_EQ(Timeline::visibleWindows(), "frmHendKnsbPrint");
}

// The diagram fails after the book's preview: the notice still goes, before the message.
TEST_F(LongOutputWindows, TheNoticeClosesWhenTheDiagramFails) {
    auto& f = openFrom(menu().cmdHendKnsbPrint, reports::forms::frmHendKnsbPrint);
    f.cmb変動観測簿No.setText("01");
    QFile::remove(QString::fromStdString(pf.path("変動図（観測）.json")));
    const std::vector<std::string> events = clicked(f.cmdPrvBtn);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0], "preview [frmHendKnsbPrint]");
    EXPECT_EQ(events[1], "show frmSyorityu");
    EXPECT_EQ(events[2], "hide frmSyorityu");
    EXPECT_EQ(events.size(), 3u);
    EXPECT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(Timeline::visibleWindows(), "frmHendKnsbPrint");
}

}  // namespace window_order_test
