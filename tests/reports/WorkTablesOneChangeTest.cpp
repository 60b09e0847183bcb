// A report's work tables are built as one change: after a good run, a run that fails at any
// builder leaves every work table of the chain with the good run's rows (none of the failed
// run's rows, no table emptied).

#include "SokuhouFixture.h"
#include "support/CaseNames.h"
#include "reports/core/DaenHoseichiHyou.h"
#include "reports/core/HendKnsb.h"
#include "vb/Conversion.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

namespace rc = reports::core;

// Every row of a table in stored order, its values joined by '|' ("<Null>" for Null).
std::vector<std::string> contents(dao::Database& db, const std::string& table) {
    std::vector<std::string> out;
    dao::Recordset rs = db.OpenRecordset("SELECT * FROM " + table + " ORDER BY rowid", dao::dbOpenSnapshot);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        std::string row;
        for (int i = 0; i < rs.Fields().Count(); ++i) {
            const vb::Variant v = rs.Fields(i).Value();
            row += (i ? "|" : "") + (v.isNull() ? std::string("<Null>") : vb::CStr(v));
        }
        out.push_back(std::move(row));
    }
    rs.Close();
    return out;
}

using Snapshot = std::map<std::string, std::vector<std::string>>;

Snapshot snapshot(dao::Database& db, const std::vector<std::string>& tables) {
    Snapshot s;
    for (const std::string& t : tables) s[t] = contents(db, t);
    return s;
}

// Makes every insert into `table` fail, as a full disk or a broken table would, from another
// connection to the file (the schema is shared).
void failInsertsInto(const std::string& dbPath, const std::string& table) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath.c_str(), &raw), SQLITE_OK);
    const std::string sql = "CREATE TRIGGER ravo_test_fail BEFORE INSERT ON \"" + table +
                            "\" BEGIN SELECT RAISE(ABORT, 'injected failure'); END";
    char* err = nullptr;
    const int rc = sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(raw);
}

// ---- the preliminary report ----------------------------------------------------------------

class SokuhouOneChange : public sokuhou_test::SokuhouJob {
protected:
    const std::vector<std::string> tables = {"ArgTable", "SokuhoData", "SokuhoHead", "SokuhoHendouData",
                                             "SokuhouGraph"};
    void SetUp() override {
        SokuhouJob::SetUp();
        addHead(sokuhou_test::kRoute, "1", "器械A", "2023", "6");
        addReport(sokuhou_test::ordinaryRows(3));
        addContinuous(4);
        // Report 6: a benchmark without a display number.
        sokuhou_test::Row r = sokuhou_test::ordinaryRow(9);
        r["速報No"] = "6";
        addReport({r}, sokuhou_test::kRoute, "0", false, 20);
    }
};

// The issue's own case: a good report 5, then report 6 failing in the single-report series.
TEST_F(SokuhouOneChange, FailedRunLeavesTheLastGoodRunsTables) {
    chain();
    const Snapshot good = snapshot(db, tables);
    ASSERT_FALSE(good.at("SokuhoData").empty());
    ASSERT_FALSE(good.at("SokuhoHendouData").empty());
    ASSERT_FALSE(good.at("SokuhouGraph").empty());

    const rc::SokuhouChain c = rc::fnc_CreateSokuhouTables(db, "A", "測量株式会社", sokuhou_test::kProject,
                                                           sokuhou_test::kRoute, "6", "0");
    ASSERT_FALSE(c.ok);
    EXPECT_EQ(c.failedStep, "CreateHendouData");
    EXPECT_EQ(snapshot(db, tables), good);
}

// The last builder failing undoes the three before it and the emptied tables.
TEST_F(SokuhouOneChange, LastBuilderFailingUndoesTheWholeRun) {
    chain();
    const Snapshot good = snapshot(db, tables);
    failInsertsInto(dbPath, "SokuhouGraph");
    const rc::SokuhouChain c = rc::fnc_CreateSokuhouTables(db, "A", "測量株式会社", sokuhou_test::kProject,
                                                           sokuhou_test::kRoute, sokuhou_test::kReport, "0");
    ASSERT_FALSE(c.ok);
    EXPECT_EQ(c.failedStep, "CreateRenzokuHendouData");
    EXPECT_FALSE(c.message.empty());
    EXPECT_EQ(snapshot(db, tables), good);
}

// ---- the variation book and the ellipse-correction table ------------------------------------

class SmallReportOneChange : public reports_test::JobSheetFixture {
protected:
    void SetUp() override { openJob("rptDaenHoseichiHyou.json"); }

    // n rows of variation book `book`, every benchmark with a display number.
    void addBook(const std::string& book, int n) {
        for (int k = 1; k <= n; ++k) {
            const std::string bm = "BM" + book + "-" + std::to_string(k);
            db.Execute("INSERT INTO HendokansokuboData (JobId, 変動観測簿No, SaveOrder, 水準点番号, 事業番号, 路線番号, "
                       "今回観測成果, 前回観測成果, 今回中数, 前回中数, 変動量, 今回観測日付, 前回観測日付) "
                       "VALUES ('A', ?, ?, ?, '1 4151015', 'R-000001', ?, ?, '0.1', '0.2', '-1.0', '2024/05/01', "
                       "'2019/05/01')",
                       dao::Params{book, k, bm, std::to_string(10 + k) + ".1000", std::to_string(10 + k) + ".1010"});
            db.Execute("INSERT INTO HyousekiNo (JobId, 標石番号, 標石番号Dum) VALUES ('A', ?, ?)",
                       dao::Params{bm, "D" + bm});
        }
    }
};

struct ChainCase {
    std::string name;
    std::vector<std::string> tables;
    std::string failingTable;   // the table the last builder writes
    std::string failingBuilder;
};

class SmallReportChains : public SmallReportOneChange, public ::testing::WithParamInterface<ChainCase> {
protected:
    // Builds the report's work tables for its first or second data set.
    void build(bool second) {
        const ChainCase& c = GetParam();
        if (c.name == "variation_book") {
            rc::buildKnsbWorkTables(db, rc::KnsbKind::Observed, "A", second ? "2" : "1", 0, "###0.0000");
        } else {
            rc::buildDaenWorkTables(db, "A", second ? "1 4151016" : reports_test::kProject);
        }
    }
    void addData() {
        if (GetParam().name == "variation_book") {
            addBook("1", 3);
            addBook("2", 5);
        } else {
            pf.insertRows(dbPath, "DaenHoseiChiHyouData", reports_test::kSectionColumns,
                          reports_test::sections("A", reports_test::kProject, "01234567", 3));
            pf.insertRows(dbPath, "DaenHoseiChiHyouData", reports_test::kSectionColumns,
                          reports_test::sections("A", "1 4151016", "01234599", 14, 40));
        }
    }
};

TEST_P(SmallReportChains, LastBuilderFailingLeavesTheLastWholeTables) {
    const ChainCase& c = GetParam();
    addData();
    build(false);
    const Snapshot good = snapshot(db, c.tables);
    for (const auto& [table, rows] : good) ASSERT_FALSE(rows.empty()) << table;
    failInsertsInto(dbPath, c.failingTable);
    try {
        build(true);
        ADD_FAILURE() << "the build did not fail";
    } catch (const rc::WorkTableError& e) {
        EXPECT_EQ(e.procedure, c.failingBuilder);
        EXPECT_STRNE(e.what(), "");
    }
    EXPECT_EQ(snapshot(db, c.tables), good);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, SmallReportChains,
    ::testing::Values(ChainCase{"variation_book", {"HendKnsbRpt", "HendKnsbGraph"}, "HendKnsbGraph",
                                rc::knsbGraphProcedure(rc::KnsbKind::Observed)},
                      ChainCase{"ellipse_corrections", {"DaenHoseiChiHyouRpt", "DaneHoseiChiHyouCap"},
                                "DaneHoseiChiHyouCap", "CreateDaneHoseiChiHyouCap"}),
    testsupport::ByNameMember{});

}  // namespace
