// Every form with a tab control, laid out with the programs' fonts: each control of a tab
// page lies whole inside its page, so none is cut off at the page's bottom or right edge.

#include "support/TabPages.h"

#include "backup/frmBakUpRestore.h"
#include "corr/Forms.h"
#include "corr/fHHksb.h"
#include "deviation/Forms.h"
#include "fieldbook/Forms.h"
#include "fieldbook/fHendo.h"
#include "fieldbook/fSuijyun.h"
#include "fieldbook/fText.h"
#include "hdfile/fZenaki.h"
#include "hdfile/frmCSV.h"
#include "mainframe/masters/frmComment.h"
#include "trend/VariationForms.h"
#include "trend/fPR.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct TabForm {
    const char* name;
    std::function<std::unique_ptr<ui::Form>()> make;
};

template <class F>
TabForm tabForm(const char* name) {
    return TabForm{name, [] { return std::unique_ptr<ui::Form>(new F()); }};
}

class TabPages : public ::testing::TestWithParam<TabForm> {};

TEST_P(TabPages, EveryControlLiesInsideItsPage) {
    // The form as its constructor and its resize lay it out, without its load (no job
    // needed).
    const std::unique_ptr<ui::Form> form = GetParam().make();
    form->QWidget::show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->Form_Resize();
    QApplication::processEvents();
    const std::vector<std::string> outside = ravo::test::controlsOutsideTabPages(*form);
    EXPECT_TRUE(outside.empty()) << ::testing::PrintToString(outside);
    form->hide();
}

INSTANTIATE_TEST_SUITE_P(
    Forms, TabPages,
    ::testing::Values(tabForm<masters::frmComment>("frmComment"), tabForm<fieldbook::fShubo>("fShubo"),
                      tabForm<fieldbook::fText>("fText"), tabForm<fieldbook::fSuijyun>("fSuijyun"),
                      tabForm<fieldbook::fHendo>("fHendo"), tabForm<ravocorr::fSHsei>("fSHsei"),
                      tabForm<ravocorr::fDHsei>("fDHsei"), tabForm<ravocorr::fHHsei>("fHHsei"),
                      tabForm<ravocorr::fTHsei>("fTHsei"), tabForm<ravocorr::fHHksb>("fHHksb"),
                      tabForm<ravodev::frmZensen>("frmZensen"), tabForm<ravodev::frmKansoku>("frmKansoku"),
                      tabForm<ravotrend::fPR>("fPR"), tabForm<ravotrend::frmHeoduGuraph>("frmHeoduGuraph"),
                      tabForm<ravotrend::fHKsnb>("fHKsnb"), tabForm<ravoexport::frmCSV>("frmCSV"),
                      tabForm<ravoprev::fZenaki>("fZenaki"), tabForm<ravosafe::frmBakUpRestore>("frmBakUpRestore")),
    [](const ::testing::TestParamInfo<TabForm>& i) { return std::string(i.param.name); });

}  // namespace
