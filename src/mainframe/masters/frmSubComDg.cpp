// The call-up dialogs of the four tabs.

#include "frmSubComDg.h"

#include "frmComment.h"
#include "mainframe/core/Comments.h"
#include "mdlDataKousin.h"
#include "mdlNyuuryokuChk.h"
#include "shared/Common.h"
#include "ui/Application.h"
#include "vb/Strings.h"

#include <vector>

namespace masters {

using mdlDataKousin::errorMessage;
using mdlDataKousin::fnc_NullToEmpty;

namespace {

// One box of the owner form paired with the master column that fills it. The pointer leads into
// the form and owns nothing, so a Target must not outlive that form.
struct Target {
    ui::TextBox* box;
    const char* column;
    int firstChars;  // > 0: only that many characters of the column
};

struct KindSpec {
    const char* formName;
    const char* listName;
    mainframe::core::CommentMaster master;
    bool (*check)(frmComment&);
};

// Indexes the table by the enumerator's value, so the rows must stand in the order of Kind: Rosen
// 0, Ksk 1, Kik 2, Hsk 3. A new kind needs its row at the matching position, since the index is
// not range-checked.
const KindSpec& specOf(frmSubComDg::Kind k) {
    using mainframe::core::CommentMaster;
    static const KindSpec specs[] = {
        {"frmSubComRosenDg", "cmb路線_分類番号", CommentMaster::Route, &mdlNyuuryokuChk::fnc_ChkRosenNo},
        {"frmSubComKskDg", "cmb観測者名_分類番号", CommentMaster::Observer, &mdlNyuuryokuChk::fnc_ChkKansokusha},
        {"frmSubComKikDg", "cmb使用機械名_分類番号", CommentMaster::Instrument, &mdlNyuuryokuChk::fnc_ChkKikaimei},
        {"frmSubComHskDg", "cmb使用標尺名_分類番号", CommentMaster::Rod, &mdlNyuuryokuChk::fnc_ChkHyoushaku},
    };
    return specs[k];
}

// Lists the boxes in the order they are filled. The lengths 18 and 10 are also used by the
// stepping functions in mdlDataKousin; change them together, or a record would look different
// depending on how it was reached.
std::vector<Target> targetsOf(frmComment& f, frmSubComDg::Kind k) {
    switch (k) {
    case frmSubComDg::Rosen:
        return {{&f.txt路線_分類番号, "路線_分類番号", 0}, {&f.txt基本路線番号, "基本路線番号", 0}, {&f.txt枝番, "枝番", 0}};
    case frmSubComDg::Ksk:
        return {{&f.txt観測者名_分類番号, "観測者名_分類番号", 0},
                {&f.txt観測者名, "観測者名", 0},
                {&f.txt観測者名漢字, "観測者名漢字", 0}};
    case frmSubComDg::Kik:
        return {{&f.txt使用機械名_分類番号, "使用機械名_分類番号", 0},
                {&f.txt使用機械名, "使用機械名", 18},
                {&f.txt使用機械番号, "使用機械番号", 0}};
    case frmSubComDg::Hsk:
        return {{&f.txt使用標尺名_分類番号, "使用標尺名_分類番号", 0},
                {&f.txt使用標尺名, "使用標尺名", 10},
                {&f.txtA標尺番号, "A標尺番号", 0},
                {&f.txtB標尺番号, "B標尺番号", 0},
                {&f.txt膨張係数, "膨張係数", 0},
                {&f.txt膨張べき数, "膨張べき数", 0},
                {&f.txt膨張定数, "膨張定数", 0}};
    }
    return {};
}

}  // namespace

const char* frmSubComDg::formName(Kind kind) {
    return specOf(kind).formName;
}

// The base is built before kind_ is set, so the form name is looked up through the parameter.
frmSubComDg::frmSubComDg(frmComment& owner, Kind kind)
    : ui::Form(specOf(kind).formName), owner_(owner), kind_(kind) {
    setCaption("呼び出し");
    cmbCode.setObjectName(QString::fromUtf8(specOf(kind).listName));
    setWidth(5400);
    setHeight(2200);
    lbl分類番号.Move(240, 300, 1000, 300);
    cmbCode.Move(1300, 260, 3700, 360);
    cmdOkBtn.Move(1300, 1100, 1400, 420);
    cmdCloseBtn.Move(2900, 1100, 1400, 420);
    cmbCode.setTabIndex(0);
    cmdOkBtn.setTabIndex(1);
    cmdCloseBtn.setTabIndex(2);
    cmbCode.EnterMovesFocus = true;
    // The entries are padded to columns: a fixed-width face lines them up.
    cmbCode.setFont(ui::fixedFont(cmbCode.font()));
    cmdOkBtn.Click = [this] { cmdOkBtn_Click(); };
    cmdCloseBtn.Click = [this] { cmdCloseBtn_Click(); };
}

void frmSubComDg::Form_Load() {
    try {
        for (const std::string& item : mainframe::core::callUpEntries(owner_.JobDb, Common::CurJobId, specOf(kind_).master))
            cmbCode.AddItem(item);
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbOKOnly);
    }
}

void frmSubComDg::cmdOkBtn_Click() {
    const KindSpec& s = specOf(kind_);
    try {
        // The lookup key is the first character of the chosen entry: an entry beginning with "3"
        // asks for code "3". When no row comes back the boxes keep their contents, and the check
        // below still runs.
        const auto row =
            mainframe::core::masterRow(owner_.JobDb, Common::CurJobId, s.master, vb::Left(cmbCode.Text(), 1));
        if (row) {
            for (const Target& t : targetsOf(owner_, kind_)) {
                const std::string stored = fnc_NullToEmpty(row->at(t.column));
                std::string v = stored;
                // The cut comes before the trim because it counts from the start of the column as
                // stored. Trimming first would remove leading blanks and pull later characters
                // into the name.
                if (t.firstChars > 0) v = vb::Left(v, t.firstChars);
                v = vb::Trim(v);
                // Shown whole and kept as stored until the operator changes it; a name shown
                // from the composed column is composed again on saving.
                owner_.showStored(*t.box, t.firstChars > 0 ? v : stored, v);
            }
        }
        // The check reads the owner's boxes, so it has to follow the filling. If it refuses, the
        // dialog stays open and the boxes are not put back to their former values.
        if (!s.check(owner_)) return;
        Unload();
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbCritical, "cmdOkBtn_Click");
    }
}

void frmSubComDg::cmdCloseBtn_Click() {
    Unload();
}


}  // namespace masters
