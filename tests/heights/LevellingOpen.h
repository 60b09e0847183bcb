#pragma once
// The levelling opened on a job's saved results as the office opens it, computed and saved: what
// its load and computation told, and the heights it stored.

#include "Pipeline.h"
#include "ShmJob.h"

#include <gtest/gtest.h>

#include <string>

namespace heights {

// The stored 標高 of a route's benchmark (its first row in the route), "(none)" without a row.
inline std::string storedHeight(Pipeline& p, const std::string& route, const std::string& bench) {
    for (const StoredRow& r : p.stored())
        if (r.route == route && r.bench == bench) return r.height;
    return "(none)";
}

// The text of the message naming the stored heights the levelling's computation changes, "" where
// none was told.
inline std::string changedHeightsText(const Common::Messages& m) {
    for (const Common::Message& n : m)
        if (n.text.find("保存されている標高が、この計算では変わる水準点があります") != std::string::npos) return n.text;
    return "";
}

class LevellingOpenTest : public ShmJobTest {
protected:
    fieldbook::LevelContext lc;
    fieldbook::LevelGrid grid;
    bool took = false;  // the last save went through

    // The levelling opened, not yet computed: what the load told.
    fieldbook::Messages load(Pipeline& p, const Layout& L) {
        using namespace fieldbook;
        lc = LevelContext();
        lc.kind = L.kind;
        lc.tokyu = L.grade;
        lc.formats = levelFormatsFor(lc.tokyu);
        grid = LevelGrid();
        Messages m;
        dao::Database db = p.open();
        const bool opened = L.kind == "1" ? ravo::test::took(FcSuijyun4AvrgFix(db, job, kProject, lc, grid), m)
                                          : ravo::test::took(FcSuijyuntenOpen(db, job, kProject, lc, grid), m);
        db.Close();
        EXPECT_TRUE(opened);
        return m;
    }
    // The levelling opened and computed: what the load and the computation told.
    fieldbook::Messages open(Pipeline& p, const Layout& L) {
        using namespace fieldbook;
        Messages m = load(p, L);
        Messages computed;
        EXPECT_TRUE(L.kind == "1" ? ravo::test::took(FcCalculateDataKbn1(grid, lc), computed)
                                  : ravo::test::took(FcCalculate(grid, lc), computed));
        m.insert(m.end(), computed.begin(), computed.end());
        return m;
    }
    // The grid row of a route's benchmark (its first in the route), 0 where none.
    int rowOf(const std::string& route, const std::string& bench) const {
        for (int r = 1; r < grid.Rows(); r += 2)
            if (grid.cell(r, fieldbook::lcRosen) == route && grid.cell(r, fieldbook::lcBench) == bench) return r;
        return 0;
    }
    fieldbook::Messages save(const Layout& L) {
        fieldbook::Messages m;
        took = ravo::test::took(fieldbook::FcSuijyunSaveAll(job, kProject, L.kind + ":", grid, lc), m);
        return m;
    }
    // The records of the layout's sections, in place of the ones stored before.
    void records(Pipeline& p, const Layout& L) {
        dao::Database db = p.open();
        for (const char* t : {"EditData", "EditTextData", "ComJigyoBangoMst"}) db.Execute(std::string("DELETE FROM ") + t);
        db.Close();
        Gathered g;
        ASSERT_TRUE(p.records(L, g)) << (g.problems.empty() ? "" : g.problems.front());
    }
};

}  // namespace heights
