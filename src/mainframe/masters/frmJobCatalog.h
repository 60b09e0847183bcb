#pragma once
// The job catalogue: registers new jobs, changes a job's letter, district names and
// grade, deletes jobs, and keeps the company name. Edits live in the grid until the
// update button carries them out row by row and rewrites the job list.

#include "mainframe/core/Catalog.h"
#include "ui/Ui.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace masters {

class frmJobCatalog : public ui::Form {
public:
    frmJobCatalog();

    ui::Label lblKaisyaMei{this, "会社名"};
    ui::TextBox txtKaisyaMei{this};
    ui::FlexGrid grdJobIds{this};
    ui::Label lblSentaku{this, "選択行"};
    ui::ComboBox cboId{this, ui::ComboBox::vbComboDropdownList};
    ui::TextBox txtChikumei{this};
    ui::TextBox txtChikumeiKanji{this};
    ui::ComboBox cboToukyu{this, ui::ComboBox::vbComboDropdownList};
    ui::CommandButton cmdSetei{this, "設定(&L)"};
    ui::CommandButton cmdUpdate{this, "更新(&U)"};
    ui::CommandButton cmdBack{this, "戻る(&X)"};

    // Grid columns.
    enum Col { ColCurId = 0, ColNewId, ColChikumei, ColKanji, ColToukyu, ColLoadChikumei, ColLoadKanji, ColLoadToukyu };
    static constexpr int JobRows = 10;
    static constexpr const char* Delete = "削除";

    void Form_Load() override;
    // The job grid empty: headings, column widths and alignments.
    void initGrid();
    void grdJobIds_RowColChange();
    void grdJobIds_Click();
    void cmdSetei_Click();
    void cmdUpdate_Click();
    void cmdBack_Click();

    bool fnc_blnGetJodIdsData();
    bool fnc_blnCheckJobIds();
    // Carries out every changed row, the job list and the company name, all or nothing
    // (core::Catalog); a failure is shown and nothing has changed.
    bool fnc_blnExecuteType();

    // The changed mark of job row r (1 to 10).
    bool changed(int r) const { return changed_[static_cast<size_t>(r - 1)]; }

private:
    bool reload();
    void clearEntryLine();
    void enableEntryLine(bool on);
    void selectRow(int r);
    // The grid's job rows as the core reads them.
    std::vector<mainframe::core::CatalogRow> rows() const;

    std::array<bool, JobRows> changed_{};
    // The job list and the company name the window was loaded from, which an update must find
    // unchanged.
    mainframe::core::CatalogRead listRead_;
    bool readChangedByOther_ = false;  // the last update was refused for a changed list or company name
    std::string loadedKaisyaMei_;
    std::string toldKaisyaMei_;  // a stored name over the length, once told
    int selectedRow_ = -1;
};

}  // namespace masters
