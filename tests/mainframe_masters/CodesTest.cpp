// The form-side value helpers of the masters (codes, area lists and compositions are the
// core's and tested there).

#include "mainframe/masters/mdlDataKousin.h"

#include <gtest/gtest.h>

using namespace masters::mdlDataKousin;

namespace {

TEST(MastersValues, BlankAndEmptyTexts) {
    EXPECT_EQ(fnc_BlankIfEmpty(vb::Variant("")), " ");
    EXPECT_EQ(fnc_BlankIfEmpty(vb::Null), " ");
    EXPECT_EQ(fnc_NullToEmpty(vb::Null), "");
}

}  // namespace
