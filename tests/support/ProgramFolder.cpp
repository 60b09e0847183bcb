/*
 * Builds a throwaway program folder on disk and fills it for a test. The constructor makes the
 * temporary directory, fixes `dir_`, then writes the master database and ini files through
 * `path()`, which every later call also builds on. Job folders take their database from the master
 * if it exists at that moment, so changes to the master meant for a job belong before `addJob`.
 * Failures surface as exceptions, not as return values.
 */
#include "support/ProgramFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <filesystem>
#include <stdexcept>

#include "dao/Dao.h"
#include "schema/Schema.h"

namespace ravo::test {

namespace fs = std::filesystem;

// Owns the directory: QTemporaryDir deletes it with its contents when this object is destroyed.
struct ProgramFolder::Impl {
    QTemporaryDir temp{QDir::tempPath() + "/ravo-test-XXXXXX"};
};

namespace {

// Going through `u8string` makes the path read the bytes as UTF-8 whatever the platform's narrow
// encoding is.
fs::path toPath(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

ProgramFolder::ProgramFolder() : ProgramFolder(Options{}) {}

ProgramFolder::ProgramFolder(const Options& options) : impl_(std::make_unique<Impl>()) {
    if (!impl_->temp.isValid())
        throw std::runtime_error("ProgramFolder: no temporary folder: " + impl_->temp.errorString().toStdString());
    dir_ = QDir::toNativeSeparators(impl_->temp.path()).toStdString();
    // `path()` appends names directly to `dir_`, so the separator must be in place before the
    // first file is written.
    dir_ += static_cast<char>(fs::path::preferred_separator);
    if (options.master) schema::createMaster(masterPath());
    writeTextFile("RAVOinf.ini", {"[RAVO]", "User=" + options.user});
    writeTextFile("RAVOver.ini", {"[RAVO]", "Ver=" + options.version});
}

// Defined here because `unique_ptr` needs the complete `Impl` to delete it.
ProgramFolder::~ProgramFolder() = default;

// Both slash kinds become the platform's separator: on Linux `A\x.txt` gives `dir_` + `A/x.txt`.
std::string ProgramFolder::path(std::string_view relative) const {
    std::string p = dir_;
    for (char c : relative) p += (c == '/' || c == '\\') ? static_cast<char>(fs::path::preferred_separator) : c;
    return p;
}

std::string ProgramFolder::addJob(char letter, bool withDatabase) {
    if (letter < 'A' || letter > 'J') throw std::invalid_argument("ProgramFolder::addJob: job letter A to J");
    const std::string job(1, letter);
    const fs::path folder = toPath(path(job));
    fs::create_directories(folder);
    for (const char* sub : {"bin_data", "datmorvik", "dattarvik", "bmp_data", "map_data"})
        fs::create_directories(folder / sub);
    const std::string db = path(job + "/RAVOBASE.mdb");
    if (withDatabase) {
        if (fs::exists(toPath(masterPath())))
            dao::copyDatabaseFile(masterPath(), db);
        else
            schema::createMaster(db);
    }
    return db;
}

void ProgramFolder::writeTextFile(std::string_view relative, const std::vector<std::string>& lines) const {
    QStringEncoder encoder("windows-31j");
    QByteArray bytes;
    for (const std::string& line : lines) {
        bytes += encoder.encode(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
        bytes += "\r\n";
    }
    // The encoder keeps its error state across lines, so one check covers them all; it comes
    // before the open, which would truncate an existing file.
    if (encoder.hasError())
        throw std::runtime_error("ProgramFolder: text not writable in Shift-JIS: " + std::string(relative));
    QFile file(QString::fromStdString(path(relative)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("ProgramFolder: cannot write " + path(relative));
}

namespace {

// Names cannot be bound as parameters, so they go into the SQL quoted, and a name holding a quote
// is refused.
std::string quotedName(std::string_view name) {
    if (name.empty() || name.find('"') != std::string_view::npos)
        throw std::invalid_argument("ProgramFolder::insertRows: bad name: " + std::string(name));
    return '"' + std::string(name) + '"';
}

}  // namespace

void ProgramFolder::insertRows(const std::string& dbPath, std::string_view table,
                               const std::vector<std::string>& columns,
                               const std::vector<std::vector<vb::Variant>>& rows) {
    std::string names;
    std::string marks;
    for (const std::string& c : columns) {
        names += (names.empty() ? "" : ", ") + quotedName(c);
        marks += marks.empty() ? "?" : ", ?";
    }
    // Columns `JobId` and `Tokyu` of `JobData` give `INSERT INTO "JobData" ("JobId", "Tokyu")
    // VALUES (?, ?)`.
    const std::string sql = "INSERT INTO " + quotedName(table) + " (" + names + ") VALUES (" + marks + ")";
    dao::Workspace ws;
    dao::Database db = ws.OpenDatabase(dbPath);
    ws.BeginTrans();
    try {
        for (const auto& row : rows) {
            // Thrown inside the transaction, so a wrong third row also undoes the first two.
            if (row.size() != columns.size())
                throw std::invalid_argument("ProgramFolder::insertRows: a row of " + std::to_string(row.size()) +
                                            " values for " + std::to_string(columns.size()) + " columns");
            db.Execute(sql, dao::Params(row.begin(), row.end()));
        }
        ws.CommitTrans();
    } catch (...) {
        ws.Rollback();
        throw;
    }
    db.Close();
}

}  // namespace ravo::test
