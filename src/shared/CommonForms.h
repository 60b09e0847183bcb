#pragma once
// Module Common, the form services: starting another program and waiting for it while the
// windows stay alive, the image paste tool, the mouse pointer, the tab order and the
// numbered error report. Part of ravo_shared (widgets); shared/Common.h includes it.

#include "shared/CommonCore.h"
#include "shared/CoreTypes.h"

#include <cstdint>
#include <string>

namespace ui {
class Form;
}
class QWidget;

namespace Common {

// ---- Programs and small form services ----

// Starts commandLine, hides form (when given) and waits for the program to end while the
// windows stay alive. Afterwards, when form was given: ends the program when MenuEnd.tmp
// is in AppDir (deleting it), else shows form again and raises it. 0 after the child
// ended, 1 after an error (shown).
std::int16_t RunAndWait(ui::Form* form, const std::string& commandLine);

// Raises the window to the front and activates it; non-zero on success.
std::int32_t BringToFront(QWidget* window);

// Starts the image paste tool toolPath (when it exists, else shows an installation hint)
// and waits for it, then moves ExeDir & "map_app\temp.bmp" into the job's bmp_data folder
// as pictureName. 0 on success, 1 after an error (shown).
std::int16_t RunImagePasteTool(ui::Form* form, const std::string& toolPath, const std::string& pictureName);

// Sets the application-wide mouse pointer (11 hourglass, 0 default).
void SetMousePointer(std::int16_t code);

// Reads the current job that JobSel.txt names (as ReadCurrentJob does, DbPath from the command
// line) while the program's start still waits for the font configuration. Questions and
// messages are held back: when the read asks or tells anything, or finds no job, the module
// state is left as it was and the load reads and tells as it does without this. Without
// JobSel.txt nothing is read: finding the job in the database would wait for the database
// being opened ahead.
void ReadCurrentJobAhead();
// True once, for the load after ReadCurrentJobAhead found the job: that load takes the job as
// read and does not read it again. Every later call answers false.
bool TakeCurrentJobReadAhead();
// Whether a job read ahead is still waiting for the load to take it.
bool CurrentJobReadAhead();

// Takes every control of the form out of the tab order; true.
bool FcClearTabStop(ui::Form& form);

// Shows "ERROR NO.: n     LINE NO: m", the error's standard description and extraText,
// asking Yes or No; returns the answer (6 Yes, 7 No).
std::int16_t FcShowError(std::int16_t errorNumber, std::int16_t lineNumber, const std::string& extraText);

// Shows a core's notices in order, each in a message box with its icon and caption (an
// empty caption: the program's title).
int IconStyle(Icon icon);
void ShowNotice(const Message& notice);
void ShowNotices(const Messages& notices);

}  // namespace Common
