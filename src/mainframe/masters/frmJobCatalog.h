#pragma once
// The job catalogue: registers new jobs, changes a job's letter, district names and
// grade, deletes jobs, and keeps the company name. Edits live in the grid until the
// update button carries them out row by row and rewrites the job list.

#include "dao/Dao.h"
#include "ui/Ui.h"

#include <array>
#include <set>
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
    void grdJobIds_RowColChange();
    void grdJobIds_Click();
    void cmdSetei_Click();
    void cmdUpdate_Click();
    void cmdBack_Click();

    bool fnc_blnGetJodIdsData();
    bool fnc_blnCheckJobIds();
    bool fnc_blnJobDataFileUpdata();
    bool fnc_blnExecuteType();
    bool fnc_blnCreateJobId(const std::string& letter);
    bool fnc_blnDeleteJobId(const std::string& letter);
    bool fnc_blnUpdateJobRow(int row);

    // The changed mark of job row r (1 to 10).
    bool changed(int r) const { return changed_[static_cast<size_t>(r - 1)]; }

private:
    bool reload();
    void clearEntryLine();
    void enableEntryLine(bool on);
    void selectRow(int r);
    // Runs one rewrite of a column in every row of a table; a failure is shown and thrown on.
    // ownLetter: the job's letter in the database at the time of the statement; the job
    // list table holds a row per job and only the job's own row is rewritten.
    void sub_DBUpdate(dao::Database& db, const std::string& value, int kind, const std::string& table,
                      const std::string& ownLetter);
    // After a row was carried out: its loaded values become its new ones.
    void markCarriedOut(int r);
    // After a failed update: parked folders whose letter is free again go back, and the job
    // list is written as the job folders now stand.
    void settleAfterFailure();
    bool writeJobList(const std::vector<std::string>& lines);
    std::string backupRoot() const;

    std::array<bool, JobRows> changed_{};
    std::string loadedKaisyaMei_;
    int selectedRow_ = -1;
    bool anyCarriedOut_ = false;
    // Letters whose job or backup folder was parked as letter_WORK during this update.
    std::set<std::string> parkedJobs_;
    std::set<std::string> parkedBackups_;
};

}  // namespace masters
