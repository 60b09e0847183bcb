// Input checks of the comment masters form.

#include "mdlNyuuryokuChk.h"

#include "frmComment.h"
#include "schema/PrintedLengths.h"
#include "shared/Common.h"
#include "vb/NumberText.h"
#include "vb/Conversion.h"
#include "vb/Format.h"
#include "vb/Strings.h"

#include <algorithm>
#include <vector>

namespace masters::mdlNyuuryokuChk {

namespace {

enum class Test { MaxChars, MaxBytes, ExactChars, Numeric };
enum class Then { CutChars, CutBytes, Empty, Leave };

struct Rule {
    ui::TextBox* box;
    bool skipEmpty;  // the rule lets an empty box pass
    Test test;
    int limit;
    const char* message;
    Then then;
    int cut;
};

// The first n bytes of the Shift-JIS form; a double-byte character cut in half is dropped.
std::string cutBytes(const std::string& text, int n) {
    std::string cut = Common::CutLeftBytes(text, n);
    while (Common::ByteLength(cut) > n) cut = vb::Left(cut, vb::Len(cut) - 1);
    return cut;
}

bool passes(const Rule& r, const std::string& text) {
    if (r.skipEmpty && text.empty()) return true;
    switch (r.test) {
    case Test::MaxChars: return vb::Len(text) <= r.limit;
    case Test::MaxBytes: return Common::ByteLength(text) <= r.limit;
    case Test::ExactChars: return vb::Len(text) == r.limit;
    case Test::Numeric: return vb::isNumberText(text);  // the runtime's one rule of a number
    }
    return true;
}

// Said after the rules a value stored earlier breaks, when it is shown.
constexpr const char* kStoredKept =
    "以前に保存された値です。表示したとおりに残し、変更しない限りそのまま保存します。";

// Goes through the rules in order; the first one broken is reported and applied. A box that
// shows its stored value is never refused or cut: the rules it breaks are told once, together,
// when it is shown, and the value stays as stored.
bool run(frmComment& f, const std::vector<Rule>& rules) {
    std::vector<const ui::TextBox*> told;
    std::string storedNotice;
    auto tellStored = [&] {
        if (storedNotice.empty()) return;
        ui::MsgBox(storedNotice + kStoredKept, ui::vbOKOnly);
        storedNotice.clear();
    };
    for (const Rule& r : rules) {
        const std::string text = r.box->Text();
        if (passes(r, text)) continue;
        if (f.showsStored(*r.box)) {
            const bool first = std::find(told.begin(), told.end(), r.box) == told.end();
            if (first && f.tellStoredOnce(*r.box)) {
                told.push_back(r.box);
                storedNotice += std::string(r.message) + "\r";
            }
            continue;
        }
        tellStored();
        ui::MsgBox(r.message, ui::vbOKOnly);
        switch (r.then) {
        case Then::CutChars: r.box->setText(vb::Left(text, r.cut)); break;
        case Then::CutBytes: r.box->setText(cutBytes(text, r.cut)); break;
        case Then::Empty: r.box->setText(""); break;
        case Then::Leave: break;
        }
        r.box->SetFocus();
        return false;
    }
    tellStored();
    return true;
}

constexpr const char* kCodeTooLong = "分類番号の値が大きすぎます。";
constexpr const char* kNotNumeric = "数値以外の値が入力されています。";

}  // namespace

bool fnc_ChkJigyoNo(frmComment& f) {
    return run(f, {
        {&f.txt事業番号A, false, Test::MaxChars, 1, kCodeTooLong, Then::CutChars, 1},
        {&f.txt事業番号C, false, Test::Numeric, 0, kNotNumeric, Then::Empty, 0},
        {&f.txt事業番号C, false, Test::MaxChars, 2, "年度の値が大きすぎます．", Then::CutChars, 2},
        {&f.txt事業番号F, false, Test::Numeric, 0, "数値以外の値が入力されています．", Then::Empty, 0},
        {&f.txt事業番号F, false, Test::MaxChars, 1, "回数の値が大きすぎます。", Then::CutChars, 1},
    });
}

bool fnc_ChkRosenNo(frmComment& f) {
    const bool ok = run(f, {
        {&f.txt路線_分類番号, false, Test::MaxChars, 1, kCodeTooLong, Then::CutChars, 1},
        {&f.txt基本路線番号, true, Test::ExactChars, 4, "基本路線分類番号は4桁です。", Then::Leave, 0},
        {&f.txt基本路線番号, true, Test::Numeric, 0, kNotNumeric, Then::Empty, 0},
        {&f.txt枝番, true, Test::Numeric, 0, kNotNumeric, Then::Leave, 0},
    });
    if (ok && !f.txt枝番.Text().empty()) f.txt枝番.setText(vb::Format(vb::Variant(vb::Val(f.txt枝番.Text())), "00"));
    return ok;
}

bool fnc_ChkKansokusha(frmComment& f) {
    return run(f, {
        {&f.txt観測者名_分類番号, false, Test::MaxChars, 1, kCodeTooLong, Then::CutChars, 1},
        // The printed sheets set these limits: what the narrowest frame prints whole at 6 pt.
        {&f.txt観測者名, true, Test::MaxBytes, schema::kObserverNameBytes, "観測者名の値が大きすぎます。", Then::CutBytes,
         schema::kObserverNameBytes},
        {&f.txt観測者名漢字, true, Test::MaxBytes, schema::kObserverKanjiBytes, "観測者名漢字の値が大きすぎます。",
         Then::CutBytes, schema::kObserverKanjiBytes},
    });
}

std::string surveyFileNumberWarning(const std::string& number) {
    const std::string kept = vb::LTrim(number);
    if (vb::Len(kept) <= schema::kSurveyFileInstrumentNumberChars) return {};
    const std::string w = std::to_string(schema::kSurveyFileInstrumentNumberChars);
    return "機械番号「" + kept + "」は " + std::to_string(vb::Len(kept)) +
           " 文字あります。観測比高データファイルの機械番号の欄は " + w +
           " 文字までのため、この使用機械名があるとファイル変換（観測比高データファイルの作成）はできません。\r"
           "ファイル変換する場合は機械番号を " + w + " 文字以内にしてください。このまま保存することもできます。";
}

bool fnc_ChkKikaimei(frmComment& f) {
    const bool ok = run(f, {
        {&f.txt使用機械名_分類番号, false, Test::MaxChars, 1, kCodeTooLong, Then::CutChars, 1},
        {&f.txt使用機械名, true, Test::MaxChars, 18, "使用機械名の値が大きすぎます。", Then::CutChars, 18},
        // Counted in bytes, as the printed frames hold it: a number typed in full-width
        // characters takes twice the room of one in half-width.
        {&f.txt使用機械番号, true, Test::MaxBytes, schema::kInstrumentNumberBytes, "使用機械番号の値が大きすぎます。",
         Then::CutBytes, schema::kInstrumentNumberBytes},
    });
    // A typed number the master takes but the survey data file cannot hold: said once for
    // that number, as a warning; the master still saves it.
    if (ok && !f.showsStored(f.txt使用機械番号)) {
        const std::string number = f.txt使用機械番号.Text();
        const std::string warning = surveyFileNumberWarning(number);
        if (!warning.empty() && f.warnOnce(f.txt使用機械番号, number)) ui::MsgBox(warning, ui::vbExclamation);
    }
    return ok;
}

bool fnc_ChkHyoushaku(frmComment& f) {
    return run(f, {
        {&f.txt使用標尺名_分類番号, false, Test::MaxChars, 1, kCodeTooLong, Then::CutChars, 1},
        {&f.txt使用標尺名, true, Test::MaxBytes, 10, "使用標尺名の値が大きすぎます。", Then::CutBytes, 10},
        {&f.txtA標尺番号, true, Test::MaxBytes, 6, "A標尺番号の値が大きすぎます。", Then::CutBytes, 6},
        {&f.txtB標尺番号, true, Test::MaxBytes, 6, "B標尺番号の値が大きすぎます。", Then::CutBytes, 6},
        {&f.txt膨張係数, false, Test::MaxChars, 5, "膨張係数の値が大きすぎます。", Then::CutChars, 5},
        {&f.txt膨張べき数, false, Test::MaxChars, 3, "膨張べき数の値が大きすぎます。", Then::CutChars, 3},
        {&f.txt膨張定数, false, Test::MaxChars, 6, "膨張定数の値が大きすぎます。", Then::CutChars, 5},
        // The expansion figures are numbers the levelling computation reads: a text that is
        // none ("1-2") is refused where it is typed and kept for the operator to correct.
        {&f.txt膨張係数, true, Test::Numeric, 0, "膨張係数に数値以外の値が入力されています。", Then::Leave, 0},
        {&f.txt膨張べき数, true, Test::Numeric, 0, "膨張べき数に数値以外の値が入力されています。", Then::Leave, 0},
        {&f.txt膨張定数, true, Test::Numeric, 0, "膨張定数に数値以外の値が入力されています。", Then::Leave, 0},
    });
}

}  // namespace masters::mdlNyuuryokuChk
