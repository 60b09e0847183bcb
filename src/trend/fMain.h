#pragma once
// The menu of RAVOTREND: three work forms and the return button.

#include "dao/Dao.h"
#include "ui/Ui.h"

namespace ravotrend {

class fMain : public ui::Form {
public:
    fMain();

    ui::Label Label1{this, "速報データ"};
    ui::Label Label2{this, "連続変動図"};
    ui::Label Label3{this, "変動量計算簿・変動図"};
    ui::CommandButton Command1[4] = {ui::CommandButton(this, "実行(&N)"), ui::CommandButton(this, "実行(&G)"),
                                     ui::CommandButton(this, "実行(&S)"), ui::CommandButton(this, "戻る (&U)")};

    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;
    void Command1_Click(int Index);

private:
    dao::Database db_;  // the menu's connection, held while it is loaded
    int unloadMode_ = ui::vbFormCode;
};

namespace forms {
extern ui::FormRef<ravotrend::fMain> fMain;
}

}  // namespace ravotrend
