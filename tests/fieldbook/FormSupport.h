#pragma once
// Fixture of the field-book task forms' offscreen tests: job A (grade 1) in its own
// program folder, the scripted prompter, and counts of the program's end and of the menu
// the form shows when it unloads.

#include "dao/Dao.h"
#include "fieldbook/core/Fieldbook.h"
#include "shared/Common.h"
#include "support/GridKeys.h"
#include "support/ProgramFolder.h"
#include "support/StoredControlCharacters.h"
#include "ui/ScriptedPrompter.h"
#include "ui/Ui.h"
#include "vb/Conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fbtest {

template <class Form, ui::FormRef<Form>& form>
class TaskFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        Common::resetForTests();
        fieldbook::resetForTests();
        Common::setProgramFolderForTests(pf.dir());
        Common::setProgramEnd([this] { ++programEnds; });
        db = pf.addJob('A');
        Common::DbPath = db;
        Common::CurJobId = "A";
        Common::CurTokyu = 1;
        Common::AppDir = pf.dir();
        Form::ShowMenu = [this] { ++menuShown; };
    }
    void TearDown() override {
        if (form.exists()) form->Unload();
        Form::ShowMenu = nullptr;
        Common::resetForTests();
    }
    // One column of the rows a query reads from the job database, Null as "<null>".
    std::vector<std::string> storedColumn(const std::string& sql, const std::string& column) {
        dao::Workspace ws;
        dao::Database d = ws.OpenDatabase(db);
        dao::Recordset rs = d.OpenRecordset(sql, dao::dbOpenSnapshot);
        std::vector<std::string> out;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const vb::Variant v = rs[column].Value();
            out.push_back(v.isNull() ? std::string("<null>") : vb::CStr(v));
        }
        rs.Close();
        d.Close();
        return out;
    }

    // The values of a table holding a control character.
    std::vector<std::string> controlCharacterValues(const std::string& table) {
        dao::Workspace ws;
        dao::Database d = ws.OpenDatabase(db);
        std::vector<std::string> out;
        ravo::test::addControlCharacterValues(d, table, out);
        d.Close();
        return out;
    }
    static std::vector<std::string> cells(const ui::FlexGrid& g) { return ravo::test::gridCells(g); }

    // "OK" of the open tab with a data kind but no project: the one message that the project is
    // missing, and the grid (as `cells` reads it), the project's caption and the tab as they were.
    template <class Cells>
    void expectOpenWithAChoiceMissingChangesNothing(Form& f, Cells cells) {
        const auto before = cells(f);
        const struct {
            const char* name;
            bool kind;
            const char* message;
        } cases[] = {
            {"no data kind", false, "データ区分が未入力です。"},
            {"a data kind without a project", true, "事業番号が未入力です。"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            f.SSTab1.setTab(1);
            f.LstDataKubun.setListIndex(c.kind ? 0 : -1);
            f.cmbJIgyoBango1.setListIndex(-1);
            prompter.clear();
            f.CmdSeiDataOpen.Click();
            ASSERT_EQ(prompter.messages().size(), 1u);
            EXPECT_EQ(prompter.messages()[0].text, c.message);
            EXPECT_EQ(prompter.messages()[0].title, ui::appTitle());
            EXPECT_EQ(cells(f), before);
            EXPECT_EQ(f.lblJigyobango.Caption(), "P1");
            EXPECT_EQ(f.SSTab1.Tab(), 1);
        }
    }
    // Types keys into a cell of the form's grid through its key handler; gives the cell's text.
    static std::string typeInto(Form& f, int row, int col, const std::string& keys) {
        f.Grid1.setRow(row);
        f.Grid1.setCol(col);
        for (char c : keys) {
            int k = static_cast<unsigned char>(c);
            f.Grid1_KeyPress(k);
        }
        return f.Grid1.TextMatrix(row, col);
    }

    ravo::test::ProgramFolder pf;
    std::string db;
    ui::ScriptedPrompter prompter;
    ui::PrompterScope scope{prompter};
    int programEnds = 0;
    int menuShown = 0;
};

}  // namespace fbtest
