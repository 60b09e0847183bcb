#pragma once
// The text dump DB.txt of a job database and its reader.
//
// The file is Shift-JIS text, one record a line, each line ended by CR LF:
//   BackUpRestoreVer 4.0 保存時刻 = <save time>
//   BackUpRestoreVer 4.0 MEMO =<comment>
//   Tbl:<table>,            then per table
//   Fld:<name>,<name>,…,
//   Inf:<len>,<len>,…,      per row: the byte length of each value text
//   Dat:<text><text>…       per row: the value texts joined
//   End:
// Null is written "Null", an empty text "Space(0)". Lengths count Shift-JIS bytes.
//
// Values that the plain form cannot carry exactly are written escaped and marked by an
// "S" before their length ("Inf:1,S12,"): a text holding a line break, the texts
// "Null" and "Space(0)" themselves, and a text with a character that code page 932
// cannot hold. In an escaped value "\\" stands for a backslash, "\r" and "\n" for CR
// and LF, and "\u{hex}" for the character of that code point. A dump without escapes reads
// as one written by the earlier program. Numbers are written so that they read back
// to the same value: with at most 15 digits where that is exact, else with the
// shortest digits that are. Rows, lengths and tables have no limit but memory.

#include "backup/core/Notice.h"
#include "vb/Variant.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace backup {

inline constexpr const char* DumpVersion = "BackUpRestoreVer 4.0";

// The value text of one column in a "Dat:" line; escaped is set when the value needs
// the escaped form.
std::string dumpValueText(const vb::Variant& v, bool& escaped);
// The text an escaped value stands for.
std::string unescapeDumpText(const std::string& escaped);

struct DumpResult {
    bool ok = false;
    std::int64_t rows = 0;
};

// Writes the dump of every table of the database (except the engine's tables named
// "MSys…") to textPath, with the save time and the comment in the header (a line break
// in them written as a blank), replacing the file only when the whole dump was written. The
// caption shows the running row count, then the window caption. A failure shows the
// error's description (no icon, the program's title) and leaves an earlier file whole.
DumpResult DumpDataBase(const std::string& dbPath, const std::string& textPath, const std::string& saveTime,
                        const std::string& comment, const CaptionSink& caption = {},
                        const NoticeSink& notices = {});

// Whether a dump is whole and as the writer writes it: header lines of version 4.0
// ("BackUpRestoreVer 4.0 ...") and only those stand before the first table; each table is its
// "Tbl:" line, one "Fld:" line of names each followed by ",", per row an "Inf:" line with one
// length per name and a "Dat:" line of exactly the lengths' sum in bytes, and its "End:" line
// before the next "Tbl:" line; no other line but an empty one stands between the tables; the
// file ends with a line end, and it holds a table. Every value is text of code page 932 (no
// lead byte without its trail byte, no double-byte code of no character), and an escaped value
// ("S" before its length) holds only the writer's escapes ("\\", "\r", "\n", "\u{…}" of a code
// point up to U+10FFFF that is no surrogate). Empty when whole; else the message naming the
// table and the line (counted from 1) where the dump breaks off or goes wrong, and for a value
// its column.
std::string dumpFault(std::string_view bytes);

struct LoadResult {
    bool ok = false;            // the file was read to its end and is a whole dump
    std::string fault;          // why a dump that is not whole was refused (dumpFault)
    std::string comment;        // the text behind "MEMO =" of the first line holding "MEMO"
    std::int64_t rows = 0;      // rows added
    std::int64_t refused = 0;   // rows the database refused
    std::int64_t skippedValues = 0;  // values the database refused for their column
    // The database could not be opened or written (a full disk, a file that cannot be written):
    // the error's number and text; 0 when none. The loading stops there (ok is false).
    long writeErrorNumber = 0;
    std::string writeError;
};

// Reads a dump into the database, whose tables are expected to be empty: rows of a
// table the database lacks and columns a table lacks are passed over; a value or a row
// the database refuses is skipped and counted, and reading goes on. The rows of one
// table go in one transaction. ok is false when the file or the database cannot be
// opened, and when the dump is not whole (fault says why): then nothing is added.
LoadResult LoadDataBase(const std::string& textPath, const std::string& dbPath, const CaptionSink& caption = {});

// What a restore checks of a dump before it reloads it.
struct DumpSummary {
    bool readable = false;          // the file could be read
    bool isDump = false;            // its first line is a dump header
    std::string fault;              // empty when the dump is whole (dumpFault), for any file read
    // The values of the JobId column of each table's rows (not Null, not empty).
    std::map<std::string, std::set<std::string>> jobIds;
    std::string version;                // the header's version ("4.0" of "BackUpRestoreVer 4.0")
    std::vector<std::string> tables;    // the names of the "Tbl:" lines, in order
    std::string bytes;              // the file as it was read, for the reload of the same bytes
};
DumpSummary readDumpSummary(const std::string& textPath);

// The tables of a database as a dump names them (the engine's own left out). Errors are thrown.
std::vector<std::string> databaseTableNames(const std::string& dbPath);

// What a restore requires of a whole dump's tables before it reloads it into a database with
// the given tables: each table of the dump is one of them, and is there once; and a dump of
// version 4.0 (whose writer dumps every table, empty ones too) holds every one of them. Empty
// when the dump may be reloaded; else the message naming the table that is wrong or missing.
std::string dumpTablesFault(const DumpSummary& summary, const std::vector<std::string>& databaseTables);

// Why a dump of the given header version is refused: a version other than 4.0 (whose writer
// and table list this program knows), or a header without its version word. Empty for 4.0.
std::string dumpVersionFault(const std::string& version);

// Whether a database that a whole dump was reloaded into holds exactly what the dump holds, as
// a dump written back from it would show: each table of the dump has its rows, no more, in the
// dump's order, and every value reads back as the dump's (Null as Null, a number as the same
// number however written); a column the table lacks is passed over only where the dump holds
// Null for it. Empty when so; else the message naming the table, the column, the row (counted
// from 1 in its table) and the line of the dump. Errors are thrown.
std::string reloadedFault(const DumpSummary& summary, const std::string& dbPath);

// Reads the dump that the summary was made of into the database, as LoadDataBase of its file
// does, from the bytes the summary read and checked (the file is not read again). ok is false
// when the file could not be read.
LoadResult LoadDataBase(const DumpSummary& summary, const std::string& dbPath, const CaptionSink& caption = {});

}  // namespace backup
