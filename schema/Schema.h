#pragma once
// The schema of the job database RAVOBASE.mdb: every table and index of the suite,
// as the statements of schema/tables.sql, which are compiled into this library.
//
//   schema::createMaster("/tmp/x/RAVOBASE.mdb");   // a new, empty job database
//
// createMaster runs each statement through the database layer's Execute, so the
// layer's translation of the engine's kinds applies exactly as for the installed
// master, which the build makes with the same function (ravo_mkmaster).

#include <string>
#include <string_view>
#include <vector>

namespace schema {

// The schema script as compiled in.
std::string_view script();

// The statements of the schema script, in order.
const std::vector<std::string>& statements();

// Splits a script into its statements: ';' ends a statement, "--" starts a comment
// that runs to the end of the line; neither counts inside '…' or "…". Statements are
// trimmed; empty ones are left out.
std::vector<std::string> splitStatements(std::string_view script);

// Creates the database file at path and runs every schema statement on it. Fails
// (vb::Error from the database layer) when the file exists or a statement fails;
// a file that failed midway is removed.
void createMaster(const std::string& path);

}  // namespace schema
