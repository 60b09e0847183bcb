// The variation correction screen: a route of data kind "0" opened from its results or from
// its saved correction, computed to the reference date, corrections typed, saved, and a
// picture taken in for the printed results table.

#include "corr/Forms.h"

#include "shared/Common.h"
#include "shared/mdlGrid.h"
#include "ui/Keys.h"
#include "ui/Prompter.h"
#include "vb/Error.h"
#include "vb/CalendarDate.h"
#include "vb/Conversion.h"
#include "vb/DateTime.h"
#include "vb/Strings.h"

#include <algorithm>
#include <cmath>

namespace ravocorr {

namespace h = corr::core::hend;

namespace {

// The reference date a reopen read from the saved rows, as it is stored, for the screen that
// shows it. While the box still shows that text, the text is the stored one: an earlier build
// stored the date in forms today's entry rule does not take ("2005-04-01", "05/04/01",
// "2005年4月1日"); it is read by the runtime's rule of a date (CDate), computed with as that
// day, and saved again as it is stored until the operator changes it.
struct StoredReference {
    const fHHsei* form = nullptr;
    std::string text;
};
StoredReference g_storedReference;

bool showsStoredReference(const fHHsei* f, const std::string& typed) {
    return g_storedReference.form == f && !g_storedReference.text.empty() && typed == g_storedReference.text;
}

// The day a stored reference date in an older form names ("yyyy/mm/dd"), or "" when today's
// rule reads it already or the runtime reads no date in it.
std::string olderFormDay(const std::string& stored) {
    const std::string t = vb::Trim(stored);
    if (t.empty() || vb::readDateAt(vb::DatePlace::VariationReference, t)) return {};
    const vb::Variant v(t);
    if (!vb::IsDate(v)) return {};
    return vb::dateToText(std::floor(vb::toDateSerial(vb::CDate(v))));
}

// The reference date the computation, its check and the save's check read: the typed text,
// or, for the stored text still shown in an older form, the day it names.
std::string referenceToRead(const fHHsei* f, const std::string& typed) {
    if (showsStoredReference(f, typed))
        if (std::string day = olderFormDay(typed); !day.empty()) return day;
    return typed;
}

// Names the sections of 0 days between the surveys once the grid is computed (their
// correction is left blank); true when there are none.
bool noSameDaySections(const core::TextGrid& g, const std::string& route, const std::string& after = {}) {
    const std::string problem = h::sameDayProblem(g, route);
    if (problem.empty()) return true;
    ui::MsgBox(problem + after, ui::vbExclamation);
    return false;
}

}  // namespace

fHHsei::fHHsei() : CorrectionScreen("fHHsei", "変動補正計算", 3) {
    setWidth(8955);
    setHeight(6075);
    SSTab1.Move(60, 60, 8655, 5295);
    // No data-kind lists and no data-kind label: the screen works on data kind "0" only.
    for (QWidget* w : std::initializer_list<QWidget*>{&LstDataKubun, &LstDataKubun1, &lblKubunCaption, &lblDatakubun})
        w->setVisible(false);
    lblKijunCaption.Move(120, 150, 600, 270);
    txtKijunbi.Move(720, 120, 1300, 300);
    // The reference date's digits, typed or pasted full-width, arrive half-width as in every
    // number box; so does the full-width slash between them.
    txtKijunbi.setNumberEntry(true);
    txtKijunbi.KeyPress = [](int& KeyAscii) {
        if (KeyAscii == ui::keyAsciiOfText("／")) KeyAscii = '/';
    };
    CmdSettei.Move(2120, 100, 900, 360);
    cmdMap.Move(3120, 100, 1300, 360);
    Label5.Move(3120, 480, 1300, 240);
    lblJigyoCaption.Move(4620, 150, 900, 270);
    lblJigyobango.Move(5520, 150, 1400, 270);
    lblRosenCaption.Move(4620, 450, 900, 270);
    lblRosenbango.Move(5520, 450, 1400, 270);
    Grid1.Move(120, 780, 8400, 3900);
    placeChooserTab(1, LstDataKubun, lblJigyo1, cmbJIgyoBango1, lblRosen1, cmbRosenBango1, CmdHendDataOpen);
    placeChooserTab(2, LstDataKubun1, lblJigyo2, cmbJIgyoBango2, lblRosen2, cmbRosenBango2, CmdHendReOpen);

    cmbJIgyoBango1.Click = [this] { cmbJIgyoBango1_Click(); };
    cmbJIgyoBango2.Click = [this] { cmbJIgyoBango2_Click(); };
    CmdHendDataOpen.Click = [this] { CmdHendDataOpen_Click(); };
    CmdHendReOpen.Click = [this] { CmdHendReOpen_Click(); };
    CmdSettei.Click = [this] { CmdSettei_Click(); };
    cmdMap.Click = [this] { cmdMap_Click(); };
    Grid1.KeyPress = [this](int& k) { Grid1_KeyPress(k); };
    Grid1.setNumberCols({h::CORR, h::REF_DIFF});
    for (int i = 0; i < 3; ++i) {
        mitem[i].Index = i;
        mitem[i].Click = [this, i] { m1item_Click(i); };
    }
}

void fHHsei::FcHendInitGrid1() {
    h::initGrid(grid);
    setUpGrid(Grid1, h::widths(), [](int c) { return c == h::REMARK; });
    copyToGrid(grid, Grid1);
    Grid1.setRow(1);
    Grid1.setCol(0);
}

core::SetKey fHHsei::routeKey() const {
    return core::makeKey(Start.CurJobId, lblJigyobango.Caption(), lblRosenbango.Caption(), "0");
}

void fHHsei::fillProjectList(ui::ComboBox& box, core::ChooserTable table, const std::string& routine) {
    box.Clear();
    try {
        fillProjects(box, table, "0", true);
    } catch (const std::exception& e) {
        report(e, routine);
    }
}

void fHHsei::fillRouteList(ui::ComboBox& box, core::ChooserTable table, const std::string& project,
                           const std::string& routine) {
    try {
        fillRoutes(box, table, project, "0", true);
    } catch (const std::exception& e) {
        report(e, routine);
    }
}

void fHHsei::Form_Load() {
    g_storedReference = {};
    Common::SetMousePointer(11);
    FcHendInitGrid1();
    // A project saved for the first time is listed on tab 2 the next time the screen is shown.
    fillProjectList(cmbJIgyoBango1, core::ChooserTable::Results, "FcHendSetCmbJIgyoBango1");
    fillProjectList(cmbJIgyoBango2, core::ChooserTable::Variation, "FcHendSetCmbJIgyoBango2");
    SSTab1.setTab(1);
    Common::SetMousePointer(0);
}

void fHHsei::Form_Resize() { scaleTabAndGrid(8955, 6075, 8655, 5295, 8400, 3900); }

void fHHsei::cmbJIgyoBango1_Click() {
    fillRouteList(cmbRosenBango1, core::ChooserTable::Results, cmbJIgyoBango1.Text(), "FcHendSetCmbRosenBango1");
}

void fHHsei::cmbJIgyoBango2_Click() {
    fillRouteList(cmbRosenBango2, core::ChooserTable::Variation, cmbJIgyoBango2.Text(), "FcHendSetCmbRosenBango2");
}

void fHHsei::CmdHendDataOpen_Click() {
    if (!setChosen(1, false)) return;
    openMode = "B";
    lblJigyobango.setCaption(cmbJIgyoBango1.Text());
    lblRosenbango.setCaption(cmbRosenBango1.Text());
    FcHendInitGrid1();
    Common::SetMousePointer(11);
    withJob("FcHendDBOpen",
            [&](dao::Database& db) { h::load(db, routeKey(), h::HendFormats(Start.CurTokyu), grid); });
    Common::SetMousePointer(0);
    h::compute(grid, referenceToRead(this, txtKijunbi.Text()), h::HendFormats(Start.CurTokyu));
    copyToGrid(grid, Grid1);
    Form_Resize();
    SSTab1.setTab(0);
    noSameDaySections(grid, lblRosenbango.Caption());
}

void fHHsei::CmdHendReOpen_Click() {
    if (!setChosen(2, false)) return;
    openMode = "C";
    lblJigyobango.setCaption(cmbJIgyoBango2.Text());
    lblRosenbango.setCaption(cmbRosenBango2.Text());
    FcHendInitGrid1();
    Common::SetMousePointer(11);
    withJob("FcHendDBReOpen", [&](dao::Database& db) {
        if (const auto reference = h::reopen(db, routeKey(), grid)) {
            txtKijunbi.setText(*reference);
            g_storedReference = {this, txtKijunbi.Text()};
        }
    });
    Common::SetMousePointer(0);
    // A reference date stored in an older form is shown as stored and said so once.
    if (showsStoredReference(this, txtKijunbi.Text())) {
        if (const std::string day = olderFormDay(txtKijunbi.Text()); !day.empty())
            ui::MsgBox("保存された基準日「" + vb::Trim(txtKijunbi.Text()) + "」は以前の書き方です。\r" + day +
                           " として計算し、変更しない限り保存された書き方のまま残します。",
                       ui::vbInformation);
    }
    // The computation would replace corrections typed before the save: the operator
    // chooses whether they stay.
    const core::TextGrid saved = grid;
    h::compute(grid, referenceToRead(this, txtKijunbi.Text()), h::HendFormats(Start.CurTokyu));
    const std::vector<int> typed = h::typedRows(saved, grid);
    if (!typed.empty() &&
        ui::MsgBox("保存された変動補正量のうち " + std::to_string(typed.size()) +
                       " 行は計算値と異なります（手入力の値）。\r保存された値を残しますか？\r"
                       "「いいえ」で計算値に置き換えます。",
                   ui::vbYesNo + ui::vbQuestion) == ui::vbYes)
        h::keepTyped(grid, saved, typed);
    copyToGrid(grid, Grid1);
    Form_Resize();
    SSTab1.setTab(0);
    noSameDaySections(grid, lblRosenbango.Caption());
}

void fHHsei::CmdSettei_Click() {
    const std::string reference = referenceToRead(this, txtKijunbi.Text());
    if (const std::string problem = h::referenceDateProblem(reference); !problem.empty()) {
        ui::MsgBox(h::referenceDateProblem(txtKijunbi.Text()), ui::vbExclamation);
        txtKijunbi.setFocus();
        return;
    }
    h::compute(grid, reference, h::HendFormats(Start.CurTokyu));
    copyToGrid(grid, Grid1);
    noSameDaySections(grid, lblRosenbango.Caption());
}

void fHHsei::cmdMap_Click() {
    try {
        Common::RunImagePasteTool(this, Start.ExeDir + "map_app/Fotolay.exe",
                                  "成果表変動補正" + vb::Trim(lblRosenbango.Caption()) + ".bmp");
    } catch (const std::exception& e) {
        ui::MsgBox(vb::errorDescription(e), ui::vbCritical, "cmdMap_Click");
    }
}

void fHHsei::Grid1_KeyPress(int& KeyAscii) {
    const int r = Grid1.Row(), c = Grid1.Col();
    if (r < 1) return;
    if (c == h::CORR) {
        if (KeyAscii == 13) {
            // A correction that is no number is named; nothing is computed from it.
            if (!mdlGrid::FcGridCheckNumberCell(Grid1, r, c)) return;
            h::correctionTyped(grid, r, h::HendFormats(Start.CurTokyu));
            // A correction typed over a combined section is the other row's too (the section
            // before a new point and the new point's row): both rows show what they now hold.
            for (int k = std::max(1, r - 1); k <= r + 1 && k < grid.Rows() && k < Grid1.Rows(); ++k)
                for (int c2 : {h::CORR, h::REF_DIFF}) Grid1.setTextMatrix(k, c2, grid.at(k, c2));
            return;
        }
    } else if (!(c == h::REMARK || (openMode == "C" && ((c >= h::NEW_DATE && c <= h::DAYS_NEW_REF) || c == h::REF_DIFF)))) {
        return;
    }
    mdlGrid::FcGridKeyEdit(Grid1, static_cast<std::int16_t>(KeyAscii));
    grid.set(r, c, Grid1.TextMatrix(r, c));
}

void fHHsei::m1item_Click(int Index) {
    switch (Index) {
    case 0:
        FcHendInitGrid1();
        // The data-kind label stays empty on this screen.
        clearSet();
        Form_Resize();
        break;
    case 1: {
        // No route opened: there is nothing to save (the save would write a row without a
        // project or route).
        if (lblJigyobango.Caption().empty() && lblRosenbango.Caption().empty()) return;
        if (!mdlGrid::FcGridCheckCells(Grid1) || !mdlGrid::FcGridCheckNumbers(Grid1)) return;
        if (!h::referenceDateProblem(referenceToRead(this, txtKijunbi.Text())).empty()) {
            ui::MsgBox(h::referenceDateProblem(txtKijunbi.Text()), ui::vbExclamation);
            return;
        }
        if (!noSameDaySections(grid, lblRosenbango.Caption(), "\r保存しませんでした。")) return;
        if (const std::string tooLong = h::newDateLengthProblem(grid); !tooLong.empty()) {
            ui::MsgBox(tooLong + "\r保存しませんでした。", ui::vbExclamation);
            return;
        }
        Common::SetMousePointer(11);
        const bool saved =
            withJob("FcHendDBSave", [&](dao::Database& db) { h::save(db, routeKey(), txtKijunbi.Text(), grid); });
        Common::SetMousePointer(0);
        if (saved) ui::MsgBox("保存しました", ui::vbOKOnly);
        break;
    }
    default: Unload(); break;
    }
}

}  // namespace ravocorr
