// A rollback that fails: the failure is reported, and the workspace is left with no
// transaction open, neither at its own level nor on any connection. Faults are
// injected with an authorizer that refuses the rollback statements.

#include "DaoTestSupport.h"

#include "dao/Internal.h"
#include "vb/Conversion.h"

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

using namespace dao;
using daotest::countRowsOfT;
using daotest::expectError;

namespace {

bool gDenySavepointRollback = false;  // ROLLBACK TO <savepoint>
bool gDenyRollback = false;           // a plain ROLLBACK
sqlite3* gDenyOnlyOn = nullptr;       // the one connection refused them, nullptr for all
std::vector<sqlite3*> gConnections;    // every connection opened, in order
std::vector<vb::Error> gHandled;       // failures handed to the handler

int authorize(void* db, int action, const char* a1, const char*, const char*, const char*) {
    if (gDenyOnlyOn && db != gDenyOnlyOn) return SQLITE_OK;
    const bool rollback = a1 && std::string_view(a1) == "ROLLBACK";
    if (action == SQLITE_SAVEPOINT && rollback && gDenySavepointRollback) return SQLITE_DENY;
    if (action == SQLITE_TRANSACTION && rollback && gDenyRollback) return SQLITE_DENY;
    return SQLITE_OK;
}

void onOpen(sqlite3* db) {
    sqlite3_set_authorizer(db, authorize, db);
    gConnections.push_back(db);
}

void onFailure(const vb::Error& e) { gHandled.push_back(e); }

class DaoRollbackFailure : public ::testing::Test {
protected:
    daotest::TempDir tmp;
    Workspace& ws = DBEngine::Workspaces(0);
    Database a, b;
    sqlite3* connA = nullptr;
    sqlite3* connB = nullptr;

    void SetUp() override {
        gConnections.clear();
        gHandled.clear();
        gDenySavepointRollback = gDenyRollback = false;
        gDenyOnlyOn = nullptr;
        detail::setConnectionHookForTests(&onOpen);
        DBEngine::setFailureHandler(&onFailure);
        DBEngine::clearErrors();
        a = ws.CreateDatabase(tmp.path("a.mdb"));
        b = ws.CreateDatabase(tmp.path("b.mdb"));
        ASSERT_EQ(gConnections.size(), 2u);
        connA = gConnections[0];
        connB = gConnections[1];
        a.Execute("CREATE TABLE T (n LONG)");
        b.Execute("CREATE TABLE T (n LONG)");
        a.Execute("INSERT INTO T VALUES (1)");
    }
    void TearDown() override {
        gDenySavepointRollback = gDenyRollback = false;
        while (ws.transactionLevel() > 0) ws.Rollback();
        a.Close();
        b.Close();
        detail::setConnectionHookForTests(nullptr);
        DBEngine::setFailureHandler(nullptr);
        DBEngine::clearErrors();
    }
    // What a fresh connection to the file sees.
    long storedRows(const std::string& file) {
        Database d = ws.OpenDatabase(tmp.path(file));
        const long n = countRowsOfT(d);
        d.Close();
        return n;
    }
};

// The savepoint rollback fails; the plain ROLLBACK that replaces it works: the
// failure is reported, nothing of the transaction is kept on either database, and
// the next transaction is a transaction of its own again.
TEST_F(DaoRollbackFailure, FailedRollbackWhileUnwindingIsReportedAndLeavesNoTransaction) {
    gDenySavepointRollback = true;
    {
        Transaction t;
        a.Execute("INSERT INTO T VALUES (2)");
        b.Execute("INSERT INTO T VALUES (2)");
    }
    EXPECT_EQ(ws.transactionLevel(), 0);
    EXPECT_TRUE(sqlite3_get_autocommit(connA));
    EXPECT_TRUE(sqlite3_get_autocommit(connB));
    ASSERT_EQ(gHandled.size(), 1u);
    ASSERT_EQ(DBEngine::Errors().size(), 1u);
    EXPECT_EQ(DBEngine::Errors()[0].Description, gHandled[0].Description);
    EXPECT_EQ(countRowsOfT(a), 1);
    EXPECT_EQ(countRowsOfT(b), 0);

    gDenySavepointRollback = false;
    Transaction t2;
    a.Execute("INSERT INTO T VALUES (3)");
    t2.commit();
    EXPECT_EQ(storedRows("a.mdb"), 2);
    EXPECT_EQ(storedRows("b.mdb"), 0);
    EXPECT_EQ(gHandled.size(), 1u);
}

// A rollback called directly raises its failure to the caller, with the workspace sound.
TEST_F(DaoRollbackFailure, FailedRollbackRaisesToItsCaller) {
    ws.BeginTrans();
    a.Execute("INSERT INTO T VALUES (2)");
    gDenySavepointRollback = true;
    EXPECT_THROW(ws.Rollback(), vb::Error);
    EXPECT_EQ(ws.transactionLevel(), 0);
    EXPECT_TRUE(sqlite3_get_autocommit(connA));
    EXPECT_EQ(countRowsOfT(a), 1);
    EXPECT_TRUE(gHandled.empty());  // the caller was told
    expectError(3034, [&] { ws.Rollback(); });
}

// A failed inner rollback undoes the outer transaction too: committing it raises
// instead of saving half of the work, and its own end reports nothing more.
TEST_F(DaoRollbackFailure, OuterTransactionAfterAFailedInnerRollbackCannotCommit) {
    {
        Transaction outer;
        a.Execute("INSERT INTO T VALUES (2)");
        gDenySavepointRollback = true;
        {
            Transaction inner;
            a.Execute("INSERT INTO T VALUES (3)");
        }
        EXPECT_EQ(ws.transactionLevel(), 0);
        gDenySavepointRollback = false;
        expectError(3034, [&] { outer.commit(); });
    }
    EXPECT_EQ(gHandled.size(), 1u);
    EXPECT_EQ(storedRows("a.mdb"), 1);
}

// Neither rollback works on one database: it says so on every later use until it is
// closed; closing it undoes the transaction left open, and the other database is fine.
TEST_F(DaoRollbackFailure, DatabaseWhoseTransactionCannotEndRefusesFurtherWork) {
    gDenyOnlyOn = connA;
    gDenySavepointRollback = true;
    gDenyRollback = true;
    {
        Transaction t;
        a.Execute("INSERT INTO T VALUES (2)");
        b.Execute("INSERT INTO T VALUES (2)");
    }
    EXPECT_EQ(ws.transactionLevel(), 0);
    ASSERT_EQ(gHandled.size(), 1u);
    EXPECT_TRUE(sqlite3_get_autocommit(connB));
    EXPECT_EQ(countRowsOfT(b), 0);
    for (auto use : {+[](Database& d) { d.Execute("INSERT INTO T VALUES (9)"); },
                     +[](Database& d) { d.OpenRecordset("T"); }}) {
        try {
            use(a);
            ADD_FAILURE() << "a database left in a transaction was used";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number, 3420);
            EXPECT_NE(e.Description.find("a.mdb"), std::string::npos) << e.Description;
        }
    }
    // A new transaction fails as a whole, leaving no level behind on the sound database.
    expectError(3420, [&] { ws.BeginTrans(); });
    EXPECT_EQ(ws.transactionLevel(), 0);
    EXPECT_TRUE(sqlite3_get_autocommit(connB));
    b.Execute("INSERT INTO T VALUES (5)");

    gDenySavepointRollback = gDenyRollback = false;
    a.Close();
    EXPECT_EQ(storedRows("a.mdb"), 1);
    EXPECT_EQ(storedRows("b.mdb"), 1);
}

}  // namespace
