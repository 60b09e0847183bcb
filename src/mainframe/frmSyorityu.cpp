// The notice shown while the first start runs.

#include "Forms.h"

namespace mainframe {

frmSyorityu::frmSyorityu() : ui::Form("frmSyorityu") {
    setCaption("ヌベラ水準測量観測成果表作成プログラム");
    setWidth(5400);
    setHeight(1500);
    Label1.setCaption("処理中です。お待ちください");
    Label1.Move(600, 450, 4200, 360);
}

}  // namespace mainframe
