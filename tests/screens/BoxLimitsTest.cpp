// The entry boxes with a length limit of their own, typed into as the operator does: each
// takes exactly its limit, written out here, and that limit fits the text column it is
// stored in (the catalogue's size written out here; 0 where the value goes into a number or
// is composed into a longer text). RAVOQUAL's and RAVOSHEET's boxes are checked through
// their stored rows in test_sheets.

#include "corr/fHHksb.h"
#include "hdfile/frmCSV.h"
#include "mainframe/masters/frmComment.h"
#include "support/FormBoxes.h"

#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace box_limits {
namespace {

template <class F>
struct Limit {
    const char* name;
    std::function<ui::TextBox&(F&)> box;
    int limit;
    int columnSize;  // 0: no text column of its own
};

// "name: kept n of limit" for each box that keeps another number of the digits typed.
template <class F>
std::vector<std::string> wrongLimits(F& form, const std::vector<Limit<F>>& boxes) {
    std::vector<std::string> out;
    for (const Limit<F>& b : boxes) {
        ui::TextBox& box = b.box(form);
        box.setEnabled(true);  // as a search or a step of the form leaves it
        box.setText("");
        QTest::keyClicks(&box, QString(b.limit + 2, QLatin1Char('1')));
        const int kept = static_cast<int>(box.text().size());
        if (kept != b.limit)
            out.push_back(std::string(b.name) + ": kept " + std::to_string(kept) + " of " + std::to_string(b.limit));
        if (b.columnSize > 0 && b.limit > b.columnSize)
            out.push_back(std::string(b.name) + ": limit " + std::to_string(b.limit) + " over its column's " +
                          std::to_string(b.columnSize));
    }
    return out;
}

using testsupport::at;

}  // namespace

TEST(BoxLimits, CommentMasterBoxes) {
    using F = masters::frmComment;
    auto f = std::make_unique<F>();
    const std::vector<Limit<F>> boxes = {
        {"年度", at<F>(&F::txt事業番号C), 2, 0},                 // composed into 事業番号
        {"回数", at<F>(&F::txt事業番号F), 1, 0},                 // composed into 事業番号
        {"基本路線番号", at<F>(&F::txt基本路線番号), 4, 4},      // ComRosenBangoMst.基本路線番号 TEXT(4)
        {"枝番", at<F>(&F::txt枝番), 2, 2},                      // ComRosenBangoMst.枝番 TEXT(2)
    };
    EXPECT_EQ(wrongLimits(*f, boxes), std::vector<std::string>{});
}

TEST(BoxLimits, HistoryTabBoxes) {
    using F = ravoexport::frmCSV;
    auto f = std::make_unique<F>();
    const std::vector<Limit<F>> boxes = {
        {"標石番号", at<F>(&F::txtHyoseki), 11, 255},  // Rireki.標石番号 TEXT(255)
        {"年", at<F>(&F::txtNen), 2, 0},              // the three make Rireki.年月日 TEXT(6)
        {"月", at<F>(&F::txtTuki), 2, 0},
        {"日", at<F>(&F::txtNiti), 2, 0},
        {"旧点標高", at<F>(&F::txtOldHyoukou), 10, 0},
        {"新点標高", at<F>(&F::txtNewHyoukou), 10, 0},
        {"新点緯度 度", at<F>(&F::txtIdo, 0), 2, 0},
        {"新点緯度 分", at<F>(&F::txtIdo, 1), 2, 0},
        {"新点緯度 秒", at<F>(&F::txtIdo, 2), 2, 0},  // until a method is chosen
        {"新点経度 度", at<F>(&F::txtKeido, 0), 3, 0},
        {"新点経度 分", at<F>(&F::txtKeido, 1), 2, 0},
        {"新点経度 秒", at<F>(&F::txtKeido, 2), 2, 0},
        {"新点重力値", at<F>(&F::txtJyu), 9, 0},
    };
    EXPECT_EQ(wrongLimits(*f, boxes), std::vector<std::string>{});
}

TEST(BoxLimits, VariationBookBoxes) {
    using F = ravocorr::fHHksb;
    auto f = std::make_unique<F>();
    const std::vector<Limit<F>> boxes = {
        {"変動量計算簿・変動図Ｎｏ", at<F>(&F::txtHksnbNo), 3, 255},  // KansokuSeikaDataHKSNB.変動観測簿No
        {"新観測年月 年 から", [](F& x) -> ui::TextBox& { return x.periodBoxes.txtNewYearFr; }, 4, 0},
        {"新観測年月 月 から", [](F& x) -> ui::TextBox& { return x.periodBoxes.txtNewMonFr; }, 2, 0},
        {"新観測年月 年 まで", [](F& x) -> ui::TextBox& { return x.periodBoxes.txtNewYearTo; }, 4, 0},
        {"新観測年月 月 まで", [](F& x) -> ui::TextBox& { return x.periodBoxes.txtNewMonTo; }, 2, 0},
        {"旧観測年月 年 から", [](F& x) -> ui::TextBox& { return x.periodBoxes.txtOldYearFr; }, 4, 0},
        {"旧観測年月 月 から", [](F& x) -> ui::TextBox& { return x.periodBoxes.txtOldMonFr; }, 2, 0},
        {"旧観測年月 年 まで", [](F& x) -> ui::TextBox& { return x.periodBoxes.txtOldYearTo; }, 4, 0},
        {"旧観測年月 月 まで", [](F& x) -> ui::TextBox& { return x.periodBoxes.txtOldMonTo; }, 2, 0},
    };
    EXPECT_EQ(wrongLimits(*f, boxes), std::vector<std::string>{});
}

}  // namespace box_limits
