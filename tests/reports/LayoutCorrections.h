// The corrections of a levelling layout's routes, stored as the correction program loads and
// saves them: the ellipse correction of each route, and the orthometric one, each route's
// orthometric set starting from the end of the route before it.
#pragma once

#include "corr/core/Corr.h"
#include "dao/Dao.h"
#include "fieldbook/LayoutSupport.h"
#include "reports/core/Seikahyou.h"
#include "reports/core/SeikahyouSheet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace layout_corrections {

// The two routes of the layouts with a junction: the second goes on from the first's end.
inline const char* const kRoutes[] = {"00010001", "00010002"};

inline void saveEllipseAndOrthometric(dao::Database& db, int tokyu) {
    namespace cc = corr::core;
    const cc::Formats f(static_cast<std::int16_t>(tokyu));
    std::string previous;
    for (const std::string route : kRoutes) {
        const cc::SetKey key{"A", fblayouts::kProject, route, "0"};
        vb::TextGrid g1, g2, g;
        cc::ellipse::initGrids(g1, g2);
        cc::ellipse::load(db, key, f, g1);
        cc::ellipse::save(db, key, g1, g2);
        cc::ortho::initGrid(g);
        cc::ortho::load(db, key, previous, f, g);
        cc::ortho::save(db, key, g);
        previous = route;
    }
}

// Prints one results table of job A to `pdfFile` (the file the test's PDF question hands
// out): the whole project in landscape, or one route in portrait.
inline void printResultsTable(reports::core::Spreadsheet& spreadsheet, dao::Database& db,
                              reports::core::SeikahyouKind kind, bool portrait, int tokyu,
                              const std::string& route, const std::string& programFolder) {
    namespace rc = reports::core;
    rc::SeikahyouRequest rq;
    rq.kind = kind;
    rq.jobId = "A";
    rq.tokyu = tokyu;
    rq.projectText = fblayouts::kProject;
    rq.portrait = portrait;
    rq.routeText = route;
    rc::SeikahyouOutputRequest out;
    out.mode = rc::ModePdf;
    out.printerText = rc::choosePdfPrinter();
    out.programFolder = programFolder;
    out.jobFolder = programFolder + "A/";
    const rc::OutputResult r = rc::outputSeikahyou(spreadsheet, db, rq, out);
    EXPECT_TRUE(r.ok()) << r.message;
}

}  // namespace layout_corrections
