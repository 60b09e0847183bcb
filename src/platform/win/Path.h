#pragma once
// Paths and the program's environment.
//
// The programs build paths with the backslash as separator ("C:\dir\file", AppDir & "\x.ini").
// Every path-related function of this layer first passes its path through nativePath():
//   - each "\" becomes "/" (the suite never uses a backslash inside a file name);
//   - runs of separators collapse into one ("dir/" & "\x" gives "dir/x"); a trailing
//     separator stays, since "into that folder" depends on it;
//   - a drive prefix "X:" at the start is replaced by the folder that stands in for that
//     drive (driveRoot). Relative paths stay relative to the current directory.
// resolvePath() then finds each component of the path without regard to case, because the
// original file system compared names that way: "…\RAVOBASE.MDB" finds "RAVOBASE.mdb".

#include <string>

namespace win {

// The path with the separators and drive prefix of this platform (see above).
std::string nativePath(const std::string& path);

// nativePath(path) with every component mapped to an existing entry of the same name
// compared without regard to case. An exact match wins; components from the first one
// that has no match onwards are kept as given (so new files keep the caller's spelling).
std::string resolvePath(const std::string& path);

// The folder that stands in for drive letter `drive` (any case). Set by setDriveRoot, else
// taken from the environment variable RAVO_DRIVE_<LETTER> (for example RAVO_DRIVE_C),
// else the user's home folder. Returned without a trailing separator.
std::string driveRoot(char drive);
void setDriveRoot(char drive, const std::string& folder);

// Folder of the running program, without a trailing separator.
std::string AppPath();

// The program's command line after the program name as one text: argv[1..] joined with
// single blanks, so a path handed over as one argument arrives whole.
std::string CommandLine();

// Called once from main() with main's arguments; sets CommandLine() and, before a
// QCoreApplication exists, the program's own path.
void setCommandLine(int argc, const char* const* argv);

}  // namespace win
