#pragma once
// Module Common, the part that needs no window: the current job and its grade, the job
// database path from the command line, the two ini files, the end of the program, and the
// byte-wise Shift-JIS and Null/blank text helpers. Core libraries include this header and
// link ravo_shared_core; shared/Common.h adds the form services.

#include "dao/Dao.h"
#include "vb/Variant.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Common {

// ---- Module state, one set per running program ----

// The job database a program keeps open for its lifetime, where it does so; released by
// EndProgram.
extern dao::Database JobDb;
// Letter of the current job ("A" to "J"); set by ReadCurrentJob.
extern std::string CurJobId;
// Grade digit 1 to 4; set by ReadCurrentJob, replaced by FcGetJigyoToukyu.
extern std::int16_t CurTokyu;
// The suite's program folder as stored in Exe_Dir of A_ExePath, ending with a separator;
// each program sets it at start.
extern std::string ExeDir;
// List index handed from a pick list back to its caller.
extern std::int32_t SelectedIndex;
// Folder of the running program with a trailing separator; set by ReadCurrentJob.
extern std::string AppDir;
// Whether the project in hand uses rod temperatures; set by FcGetJigyoToukyu.
extern bool UseTemperature;
// The job database path. It belongs to the program: each program fills it from
// GetCommandLine at start (the main frame sets it itself); ReadCurrentJob and
// FcGetJigyoToukyu open the database named by it.
extern std::string DbPath;

// Puts every module variable back to its start value (also DbPath, the program folder
// override and the end action).
void resetForTests();

// The folder of the running program without a trailing separator (win::AppPath), unless a
// test named another one.
std::string ProgramFolder();
// Makes ProgramFolder answer folder (with or without a trailing separator); "" restores
// the real folder.
void setProgramFolderForTests(const std::string& folder);

// What ending the program does. The default exits the process at once. A test installs
// its own action to observe the end; when that action returns, the procedure that ended
// the program returns as well, doing nothing more. nullptr restores the default.
void setProgramEnd(std::function<void()> end);

// ---- Job context ----

// The program's command line as it was handed over: the job database path.
std::string GetCommandLine();

// Sets AppDir, then CurJobId and CurTokyu from JobSel.txt in the program folder (first and
// last character of its first line), else from the JobData row with JikkouFlg = 1.
// True when a job was found; false when none is marked or after an error (shown).
bool ReadCurrentJob();

// Sets CurTokyu and UseTemperature from the grade name of the project in ComJigyoBangoMst
// (the first project delivered when jigyoNo is empty). Errors pass to the caller.
void FcGetJigyoToukyu(const std::string& jigyoNo);

// ---- Settings files ----

// Reads key of section from RAVOver.ini (mode 1) or RAVOinf.ini (any other mode) in the
// program folder. True with the value when the key holds one (";" reads as empty);
// false, value unchanged, when it is missing or empty, or on any error.
bool fnc_GetSysteminfo(const std::string& section, const std::string& key, std::string& value,
                       std::int16_t mode);

// Writes key=value into section of RAVOinf.ini in the program folder. True when written;
// on failure shows a critical message and ends the program.
bool fnc_PutSyteminfo(const std::string& section, const std::string& key, const std::string& value);

// ---- The end of the program and its messages ----

// Releases JobDb and ends the program at once.
void EndProgram();

// How the procedures of this header show a message: the MsgBox style (buttons and icon
// added together) and the title, "" for the program's own; gives the MsgBox answer code.
// A program with windows shows it through the prompter (shared/Common.h routes it
// there); without one the message goes to the standard error and is answered with the
// first button of the style.
using MessageShower = int (*)(const std::string& prompt, int style, const std::string& title);
// Installs shower; nullptr restores the standard error. Not undone by resetForTests.
void setMessageShower(MessageShower shower);
int ShowMessage(const std::string& prompt, int style = 0, const std::string& title = {});

// ---- Byte-wise text helpers (Shift-JIS, code page 932) ----
// Counts and starts are bytes of the text's Shift-JIS form; a negative count or a start
// below 1 raises error 5.

std::string CutLeftBytes(const std::string& s, std::int32_t n);
std::string CutRightBytes(const std::string& s, std::int32_t n);
std::string CutMidBytes(const std::string& s, std::int32_t start,
                        std::optional<std::int32_t> length = std::nullopt);
std::int32_t ByteLength(const std::string& s);

// ---- Null and blank helpers ----
// Blank means Null, the empty text, or blanks (U+0020) only.

// Null when v is blank, else v unchanged.
vb::Variant EmptyToNull(const vb::Variant& v);
// " " when v is Null or the empty text (not trimmed), else v as text.
std::string NullToSpace(const vb::Variant& v);
// "" when v is blank, else v as text without leading and trailing blanks.
std::string TrimOrEmpty(const vb::Variant& v);
// "0" when v is blank, else v as text without leading and trailing blanks.
std::string TrimOrZero(const vb::Variant& v);

// The floor of x after x was written with at most 15 significant digits and read back,
// so that 2.9999999999999996 gives 3.
double IntOfString(double x);

}  // namespace Common
