#pragma once
// The automatic re-ordering dialog of the section editor: lists the groups of the
// editor's grid by their from- and to-benchmark, and re-orders the groups from the one
// the operator picks.

#include "fieldbook/core/SectionEdit.h"
#include "ui/Ui.h"

namespace fieldbook {

class fAutoSort : public ui::Form {
public:
    fAutoSort();

    ui::ListBox lstHyouseki{this};
    ui::Label Label11{this, "自水準点"};
    ui::Label Label12{this, "至水準点"};
    ui::Label Label13{this, "開始点を指定してください"};
    ui::Label lblJiNo{this};
    ui::Label lblItaruNo{this};
    ui::CommandButton CmdSrt{this, "実行"};
    ui::CommandButton Command1{this, "戻る"};

    void Form_Load() override;
    void lstHyouseki_Click();
    void CmdSrt_Click();
    void Command1_Click();

private:
    // Puts the editor's current row on the last row carrying the two benchmarks.
    void selectInEditor();
    // The lines with the whole benchmark pair behind each, so that a number wider than
    // its column is never cut.
    AutoSortList list_;
};

namespace forms {
extern ui::FormRef<fieldbook::fAutoSort> fAutoSort;
}

}  // namespace fieldbook
