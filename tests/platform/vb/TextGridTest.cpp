#include "VbTestUtil.h"

#include "vb/TextGrid.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A grid grown row by row keeps every text it was given, whether room was made for its rows
// first or not, and however far it grows past that room.
TEST(VbTextGrid, RowsGrownOneAtATimeKeepTheirTexts) {
    struct Case {
        int reserved;
        int rows;
    };
    for (const Case c : {Case{0, 1}, Case{0, 5000}, Case{5000, 5000}, Case{10, 5000}, Case{6000, 300}}) {
        SCOPED_TRACE(std::to_string(c.reserved) + " reserved, " + std::to_string(c.rows) + " rows");
        vb::TextGrid g(3);
        g.setRows(1);
        g.set(0, 0, "heading");
        g.reserveRows(c.reserved);
        EXPECT_EQ(g.Rows(), 1);  // room is no rows
        for (int r = 1; r <= c.rows; ++r) {
            g.moveRow(r);
            g.set(r, 0, "R" + std::to_string(r));
            g.set(r, 2, std::string(40, static_cast<char>('a' + r % 26)));  // a text too long to live in place
        }
        ASSERT_EQ(g.Rows(), c.rows + 1);
        EXPECT_EQ(g.at(0, 0), "heading");
        for (int r = 1; r <= c.rows; ++r) {
            ASSERT_EQ(g.at(r, 0), "R" + std::to_string(r));
            ASSERT_EQ(g.at(r, 1), "");
            ASSERT_EQ(g.at(r, 2), std::string(40, static_cast<char>('a' + r % 26)));
        }
    }
}

// Room made for rows changes none of the grid's limits: a 16-bit grid still refuses a row
// past its limit, and a cell outside the rows still refuses a text.
TEST(VbTextGrid, ReservedRowsKeepTheLimits) {
    vb::TextGrid g(2, 100);
    g.reserveRows(1000);
    g.moveRow(100);
    EXPECT_EQ(g.Rows(), 101);
    EXPECT_EQ(errorNumberOf([&] { g.moveRow(101); }), 6);
    EXPECT_EQ(errorNumberOf([&] { g.set(101, 0, "x"); }), 381);
    EXPECT_EQ(g.at(500, 0), "");
    g.reserveRows(-1);  // nothing to make room for
    EXPECT_EQ(g.Rows(), 101);
}

}  // namespace
