// What the operator reads when the engine refuses: its messages in Japanese, with the
// names and values the message carries.

#include "DaoTestSupport.h"

#include <functional>

using namespace dao;

namespace {

// Each case runs one refused operation against the same small database and compares the number and
// full text of the vb::Error it throws, so a change in wording fails here as well as a change in
// number.
TEST(DaoMessages, EngineErrorsReadInJapanese) {
    daotest::TempDir tmp;
    Workspace& ws = DBEngine::Workspaces(0);
    Database db = ws.CreateDatabase(tmp.path("job.mdb"));
    db.Execute("CREATE TABLE t (JobId TEXT(1) NOT NULL, 名前 TEXT(4), CONSTRAINT pk PRIMARY KEY (JobId))");
    // Two cases need this row: a second 'A' collides with its key, and the UPDATE must find a row
    // before 'abcde', five characters for TEXT(4), can be refused.
    db.Execute("INSERT INTO t (JobId, 名前) VALUES ('A', 'x')");
    // Never created; the apostrophe must reach the message as it is, inside the message's own
    // quotes.
    const std::string missing = tmp.path("ない's.mdb");

    const struct {
        const char* what;
        std::function<void()> run;
        long number;
        std::string description;
    } cases[] = {
        {"missing file", [&] { ws.OpenDatabase(missing); }, 3024,
         "ファイル '" + missing + "' が見つかりませんでした。"},
        {"missing table", [&] { db.OpenRecordset("SELECT * FROM なし", dbOpenDynaset); }, 3078,
         "入力テーブルまたはクエリ 'なし' が見つかりませんでした。"
         "オブジェクトが存在していて、名前が正しく入力されているかどうかを確認してください。"},
        {"duplicate key", [&] { db.Execute("INSERT INTO t (JobId) VALUES ('A')"); }, 3022,
         "インデックス、主キー、またはリレーションシップで値が重複しているので、テーブルを変更できませんでした。"
         "重複する値のあるフィールドの値を変更するか、インデックスを削除してください。"
         "または重複する値を使用できるように定義を変更して、再度実行してください。"},
        {"text too long", [&] { db.Execute("UPDATE t SET 名前 = 'abcde'"); }, 3163,
         "フィールドのサイズが小さすぎて、追加しようとしたデータを格納できません。"
         "挿入または貼り付けるデータの量を少なくしてください。"},
        {"no current record",
         [&] {
             // No JobId is 'Z', so the recordset opens empty and MoveNext has no row to leave.
             Recordset rs = db.OpenRecordset("SELECT * FROM t WHERE JobId = 'Z'", dbOpenDynaset);
             rs.MoveNext();
         },
         3021, "カレント レコードがありません。"},
        {"unknown field", [&] { db.OpenRecordset("t", dbOpenTable).Fields("無い"); }, 3265,
         "このコレクションには項目がありません。"},
    };
    for (const auto& c : cases) {
        try {
            c.run();
            // Reached only when nothing was thrown; the remaining cases still run.
            ADD_FAILURE() << c.what;
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number, c.number) << c.what << ": " << e.Description;
            EXPECT_EQ(e.Description, c.description) << c.what;
        }
    }
    db.Close();
}

}  // namespace
