#pragma once
// ProgramFolder: a temporary program folder for the tests of the suite's programs,
// laid out as an installed suite: the master RAVOBASE.mdb, RAVOinf.ini (section RAVO,
// key User) and RAVOver.ini (key Ver), optionally job folders A…J with their five
// subfolders and job database, and the current-job files. Text files are written in
// Shift-JIS with CR LF line ends, as the programs read them. The folder is unique and
// is removed with everything in it when the object goes.
//
//   ravo::test::ProgramFolder pf;                        // master and the two ini files
//   const std::string db = pf.addJob('A');               // A/ with bin_data … and RAVOBASE.mdb
//   pf.writeJobData({"A,地区,地区漢字,1"});              // JobData.txt
//   pf.writeJobSel("A,1");                               // JobSel.txt
//   pf.insertRows(db, "JobData", {"JobId", "地区名", "地区名漢字", "Tokyu", "JikkouFlg"},
//                 {{"A", "地区", "地区漢字", 1, 1}});
//   program.run(pf.dir(), db);                           // dir() ends with the separator
//
// insertRows binds every value as a parameter; vb::Null gives Null.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vb/Variant.h"

namespace ravo::test {

class ProgramFolder {
public:
    struct Options {
        bool master = true;                 // write the master RAVOBASE.mdb
        std::string user = "テスト測量株式会社";  // User of RAVOinf.ini
        std::string version = "Ver 1.0.0";  // Ver of RAVOver.ini
    };

    ProgramFolder();
    explicit ProgramFolder(const Options& options);
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    // The folder, ending with the path separator (the programs' AppDir).
    const std::string& dir() const { return dir_; }
    // dir() followed by a relative name ("A/RAVOBASE.mdb").
    std::string path(std::string_view relative) const;
    // The master database of the folder.
    std::string masterPath() const { return path("RAVOBASE.mdb"); }

    // Creates the job folder of letter (A…J) with bin_data, datmorvik, dattarvik,
    // bmp_data and map_data, and, when withDatabase, a fresh job database (a copy of
    // the master, or a new one when the folder has no master). Returns the database path.
    std::string addJob(char letter, bool withDatabase = true);

    // Writes a text file of the folder in Shift-JIS, each line ended by CR LF.
    void writeTextFile(std::string_view relative, const std::vector<std::string>& lines) const;
    // JobData.txt: one job a line ("A,地区名,地区名漢字,1").
    void writeJobData(const std::vector<std::string>& lines) const { writeTextFile("JobData.txt", lines); }
    // JobSel.txt: the job letter, a comma and the grade digit ("A,1").
    void writeJobSel(std::string_view line) const { writeTextFile("JobSel.txt", {std::string(line)}); }

    // Inserts rows into table of the database at dbPath, one value per named column.
    static void insertRows(const std::string& dbPath, std::string_view table,
                           const std::vector<std::string>& columns,
                           const std::vector<std::vector<vb::Variant>>& rows);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string dir_;
};

}  // namespace ravo::test
