// The section editor's grid and file menu: loading the job's sections, reading stored
// pages and field-book files in, saving the sections.

#include "fieldbook/Forms.h"

#include "shared/Common.h"
#include "shared/mdlGrid.h"
#include "vb/Error.h"

namespace fieldbook {

SectionGrid sectionModel(const ui::FlexGrid& grid) {
    SectionGrid m;
    m.rows.resize(static_cast<std::size_t>(std::max(grid.Rows(), 1)));
    for (int r = 1; r < grid.Rows(); ++r)
        for (int c = 0; c < SectionCols && c < grid.Cols(); ++c) m.cell(r, c) = grid.TextMatrix(r, c);
    m.current = grid.Row();
    return m;
}

void showSections(ui::FlexGrid& grid, const SectionGrid& model) {
    grid.setRedraw(false);
    grid.setRows(std::max(model.Rows(), 2));
    for (int r = 1; r < model.Rows(); ++r)
        for (int c = 0; c < SectionCols; ++c) grid.setTextMatrix(r, c, model.cell(r, c));
    grid.setRedraw(true);
}

fEdit::fEdit() : ui::Form("fEdit") {
    setCaption("手簿並替編集");
    setWidth(10125);
    setHeight(7125);
    static const char* const captions[] = {nullptr, "保存(&S)", "手簿データ読込(&R)", "手簿データファイル読込(&D)", "-",
                                           "終了(&X)"};
    for (int i = 1; i < 6; ++i) {
        m1item[static_cast<std::size_t>(i)] = std::make_unique<ui::Menu>(m1, captions[i]);
        m1item[static_cast<std::size_t>(i)]->Index = i;
        m1item[static_cast<std::size_t>(i)]->Click = [this, i] { m1item_Click(i); };
    }
    Grid1.Move(120, 120, 9800, 4500);
}

void fEdit::FcEditInitGrid() {
    static const int widths[SectionCols] = {1120, 1120, 1120, 1120, 1400, 1400, 1190, 840, 840, 1400,
                                            980,  700,  700,  700,  700,  0,    0,    0,   0};
    Grid1.setRows(1);
    Grid1.setRows(2);
    Grid1.setCols(SectionCols);
    Grid1.setFixedRows(1);
    Grid1.setFixedCols(0);
    for (int c = 0; c < SectionCols; ++c) {
        Grid1.setColWidth(c, widths[c]);
        Grid1.setTextMatrix(0, c, sectionHeadings()[static_cast<std::size_t>(c)]);
        Grid1.setColAlignment(c, c == colPage ? ui::flexAlignLeftBottom : ui::flexAlignLeftCenter);
    }
    Grid1.setRow(1);
    Grid1.setCol(0);
}

void fEdit::Form_Load() {
    Common::SetMousePointer(ui::vbHourglass);
    HeightFormat = Common::CurTokyu == 1 ? "###0.0000" : "###0.000";
    FcEditInitGrid();
    try {
        showSections(Grid1, loadSections(currentJob()));
    } catch (const std::exception& e) {
        ui::MsgBox(vb::errorDescription(e), ui::vbCritical, "Form_Load");
    }
    Grid1.setRow(1);
    Grid1.setCol(0);
    Common::SetMousePointer(ui::vbDefault);
}

void fEdit::Form_Unload(int& /*Cancel*/) {
    Common::SetMousePointer(ui::vbDefault);
    SectionGroupNo = 0;
    SectionRowCount = 0;
    forms::fMain->Show();
}

void fEdit::Form_Resize() {
    const double x = Width() / 10125.0, y = Height() / 7125.0;
    Grid1.Move(120, 120, static_cast<int>(x * 9800), static_cast<int>(y * 4500));
}

void fEdit::pagesRead() { m1item[1]->setEnabled(true); }

void fEdit::m1item_Click(int index) {
    switch (index) {
    case 1: {
        if (Grid1.Rows() < 2) return;
        Common::SetMousePointer(ui::vbHourglass);
        const std::int16_t status = saveSections(currentJob(), sectionModel(Grid1));
        Common::SetMousePointer(ui::vbDefault);
        showMessages(FcSaveMsg(status));
        break;
    }
    case 2:
        Hide();
        forms::fShuboRead->Show(ui::vbModal);
        Show();
        break;
    case 3:
        Hide();
        forms::fShubo->Show(ui::vbModal);
        Show();
        break;
    case 5:
        Unload();
        break;
    default:
        break;
    }
}

}  // namespace fieldbook
