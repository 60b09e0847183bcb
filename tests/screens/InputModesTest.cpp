// The input-method mode of the entry boxes, as the platform's input method asks a box for it:
// a box whose mode is disabled answers that it takes no input-method text, a box whose input
// method is off (or half-width alphanumeric) asks for Latin input, the others are left to the
// input method.

#include "hdfile/frmCSV.h"
#include "mainframe/masters/frmComment.h"
#include "sheets/QualForm.h"
#include "support/FormBoxes.h"
#include "ui/Controls.h"

#include <QCoreApplication>
#include <QInputMethodQueryEvent>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace input_modes {
namespace {

// The three answers a box can give, as askedMode reads them. Free only means that input-method
// text is accepted and Latin is not asked for; other hints a box may set are not told apart.
enum class Mode { Free, Disabled, Latin };

// What the box answers the input method: does it take input-method text, does it ask for Latin.
Mode askedMode(ui::TextBox& box) {
    // Both queries travel in one event, so the two answers come from the same state of the box.
    QInputMethodQueryEvent q(Qt::ImEnabled | Qt::ImHints);
    // sendEvent delivers synchronously, so the answers are in q on return, and the box needs
    // neither focus nor a shown window.
    QCoreApplication::sendEvent(&box, &q);
    // This is tested before the hints: a box that refuses input-method text counts as Disabled
    // even if it also carries the Latin hint. A query left unanswered yields an invalid QVariant,
    // which toBool turns into false, so it reads as Disabled too.
    if (!q.value(Qt::ImEnabled).toBool()) return Mode::Disabled;
    const auto hints = Qt::InputMethodHints(q.value(Qt::ImHints).toInt());
    return hints.testFlag(Qt::ImhLatinOnly) ? Mode::Latin : Mode::Free;
}

const char* modeName(Mode m) { return m == Mode::Disabled ? "disabled" : m == Mode::Latin ? "Latin" : "free"; }

// One expected row for a form of type F; the form type is a parameter so that the accessor can
// reach that form's own members.
template <class F>
struct BoxMode {
    // Used only to label a mismatch, so it need not match the member's name.
    const char* name;
    // Returns a reference into the form passed to it, so the form must outlive the use of the box.
    std::function<ui::TextBox&(F&)> box;
    Mode mode;
};

// Checks every row instead of stopping at the first mismatch, so one run reports all wrong boxes
// of a form. A free box expected to be disabled gives "総距離: free, wanted disabled"; an empty
// result means that all rows agree.
template <class F>
std::vector<std::string> wrongModes(F& form, const std::vector<BoxMode<F>>& boxes) {
    std::vector<std::string> out;
    for (const BoxMode<F>& b : boxes) {
        const Mode m = askedMode(b.box(form));
        if (m != b.mode) out.push_back(std::string(b.name) + ": " + modeName(m) + ", wanted " + modeName(b.mode));
    }
    return out;
}

using testsupport::at;

}  // namespace

// Names and remarks are left to the input method, while measured figures and counts refuse it; the
// years of experience (経験年数) are the numeric-looking exception and stay free.
TEST(InputModes, AccuracyControlBoxes) {
    using F = ravoqual::frmMain;
    auto f = std::make_unique<F>();
    const std::vector<BoxMode<F>> boxes = {
        {"作業名", at<F>(&F::txtSagyoumei), Mode::Free},       {"作業計画機関名", at<F>(&F::txtSagyouKikan), Mode::Free},
        {"主任技術者", at<F>(&F::txtSyunin), Mode::Free},       {"作業班長", at<F>(&F::txtHantyou), Mode::Free},
        {"点検者", at<F>(&F::txtTenken), Mode::Free},           {"摘要", at<F>(&F::txtTekiyou), Mode::Free},
        {"閉合差ｍｍ", at<F>(&F::txtHeigousa), Mode::Disabled}, {"許容範囲", at<F>(&F::txtKyoyou), Mode::Disabled},
        {"総距離", at<F>(&F::txtSoukyori), Mode::Disabled},     {"経験年数１", at<F>(&F::txtKeiken, 0), Mode::Free},
        {"経験年数３", at<F>(&F::txtKeiken, 2), Mode::Free},    {"埋標点数", at<F>(&F::txtMaihyouten), Mode::Disabled},
        {"標石", at<F>(&F::txtHyouseki), Mode::Disabled},       {"金属標", at<F>(&F::txtKinzoku), Mode::Disabled},
        {"再測量", at<F>(&F::txtSaisoku), Mode::Disabled},      {"総測点数", at<F>(&F::txtSousoku), Mode::Disabled},
        {"平均計算による１ｋｍ当りの標準偏差", at<F>(&F::txtHeikin), Mode::Disabled},
        {"交点の標準偏差", at<F>(&F::txtKouten), Mode::Disabled},
    };
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // mismatch lines.
    EXPECT_EQ(wrongModes(*f, boxes), std::vector<std::string>{});
}

// Latin is stricter than "not free" here: a box that refuses input-method text altogether also
// fails, as "disabled, wanted Latin".
TEST(InputModes, HistoryTabBoxesTakeLatinInput) {
    using F = ravoexport::frmCSV;
    auto f = std::make_unique<F>();
    const std::vector<BoxMode<F>> boxes = {
        {"標石番号", at<F>(&F::txtHyoseki), Mode::Latin},  {"年", at<F>(&F::txtNen), Mode::Latin},
        {"月", at<F>(&F::txtTuki), Mode::Latin},           {"日", at<F>(&F::txtNiti), Mode::Latin},
        {"旧点標高", at<F>(&F::txtOldHyoukou), Mode::Latin}, {"新点標高", at<F>(&F::txtNewHyoukou), Mode::Latin},
        {"新点緯度 度", at<F>(&F::txtIdo, 0), Mode::Latin}, {"新点緯度 分", at<F>(&F::txtIdo, 1), Mode::Latin},
        {"新点緯度 秒", at<F>(&F::txtIdo, 2), Mode::Latin}, {"新点経度 度", at<F>(&F::txtKeido, 0), Mode::Latin},
        {"新点経度 分", at<F>(&F::txtKeido, 1), Mode::Latin}, {"新点経度 秒", at<F>(&F::txtKeido, 2), Mode::Latin},
        {"新点重力値", at<F>(&F::txtJyu), Mode::Latin},
    };
    EXPECT_EQ(wrongModes(*f, boxes), std::vector<std::string>{});
}

// All three modes occur on this form, even between related boxes: 観測者名 asks for Latin, while
// 観測者名漢字 must stay free for kanji.
TEST(InputModes, CommentMasterBoxes) {
    using F = masters::frmComment;
    auto f = std::make_unique<F>();
    const std::vector<BoxMode<F>> boxes = {
        {"txt事業番号A", at<F>(&F::txt事業番号A), Mode::Free},
        {"txt事業番号C", at<F>(&F::txt事業番号C), Mode::Disabled},
        {"txt事業番号F", at<F>(&F::txt事業番号F), Mode::Disabled},
        {"txt使用機械名", at<F>(&F::txt使用機械名), Mode::Disabled},
        {"txt使用機械番号", at<F>(&F::txt使用機械番号), Mode::Disabled},
        {"txt膨張係数", at<F>(&F::txt膨張係数), Mode::Disabled},
        {"txt膨張べき数", at<F>(&F::txt膨張べき数), Mode::Disabled},
        {"txt膨張定数", at<F>(&F::txt膨張定数), Mode::Disabled},
        {"txt基本路線番号", at<F>(&F::txt基本路線番号), Mode::Latin},
        {"txt枝番", at<F>(&F::txt枝番), Mode::Latin},
        {"txt観測者名", at<F>(&F::txt観測者名), Mode::Latin},
        {"txt使用標尺名", at<F>(&F::txt使用標尺名), Mode::Latin},
        {"txtA標尺番号", at<F>(&F::txtA標尺番号), Mode::Latin},
        {"txtB標尺番号", at<F>(&F::txtB標尺番号), Mode::Latin},
        {"txt観測者名漢字", at<F>(&F::txt観測者名漢字), Mode::Free},
    };
    EXPECT_EQ(wrongModes(*f, boxes), std::vector<std::string>{});
}

// The mode holds while the box is locked and unlocked or its echo changes, and a box let out
// of the disabled mode takes input-method text again.
TEST(InputModes, ModeHoldsThroughLockAndEcho) {
    ui::TextBox box;
    // The mode is set once, before the lock and echo changes, so the check below sees whether it
    // survived both.
    box.setIMEMode(3);
    box.setLocked(true);
    box.setLocked(false);
    box.setPasswordChar("*");
    box.setPasswordChar("");
    // Comparing the names makes a failure show the modes as words.
    EXPECT_STREQ(modeName(askedMode(box)), "disabled");
    box.setIMEMode(2);
    // Checked before locking again, so a failed change from disabled to Latin is told apart from a
    // mode lost through the lock.
    EXPECT_STREQ(modeName(askedMode(box)), "Latin");
    box.setLocked(true);
    box.setLocked(false);
    EXPECT_STREQ(modeName(askedMode(box)), "Latin");
    // Coming from Latin, the box must also drop its Latin hint, or askedMode would still answer
    // Latin.
    box.setIMEMode(4);
    EXPECT_STREQ(modeName(askedMode(box)), "free");
}

}  // namespace input_modes
