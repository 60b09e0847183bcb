/*
 * Supplies two constant models, each built on first call and shared by reference afterwards.
 */
#include "bookview/core/Model.h"

namespace bookview::core {

const Model& firstModel() {
    // Values go by position in the field order of Model, so a field added there must be added at
    // the same place in both lists.
    static const Model m{"Tarvikview", "Ｔａｒｖｉｋデータ処理プログラム", "dattarvik", "dattarvikid.tmp",
                         "dattarvik_del_list.tmp", "Pelquist.exe", "Wendrix.exe", "Folvant.exe", true,
                         43, 53, 58, true, 66, 345, 360, 12, 80, 690, 526};
    return m;
}

const Model& secondModel() {
    static const Model m{"Morvikview", "Ｍｏｒｖｉｋデータ処理プログラム", "datmorvik", "datmorvikid.tmp",
                         "datmorvik_del_list.tmp", "Pelquor.exe", "Wendrax.exe", "Folvane.exe", false,
                         24, 34, 39, false, 65, 273, 289, 13, 40, 712, 609};
    return m;
}

}  // namespace bookview::core
