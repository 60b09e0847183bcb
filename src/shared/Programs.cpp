// Starting other programs and waiting for them, the image paste tool, and the numbered
// error report of Common.

#include "shared/Common.h"

#include "ui/Form.h"
#include "ui/Prompter.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "win/FileSystemObject.h"
#include "win/Process.h"
#include "win/WaitLimit.h"
#include "win/Window.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace Common {

namespace {

// Waits until the process has ended. The program's own events keep running (repaints,
// timers, clicks on its other windows); between events the thread sleeps, woken by the
// end of the child or at the latest by a short timer. A process that was never started
// reads as ended at once. The end is asked of the process itself rather than read from
// its exit code, so a child that ends with the code 259 does not look as if it still ran.
// Under a wait limit (tests) a program still running when it runs out is stopped.
void waitForProcess(std::int64_t processId) {
    const auto limit = win::waitLimit();
    QDeadlineTimer deadline(limit ? limit->count() : -1);
    if (!QCoreApplication::instance()) {
        while (win::IsProcessActive(processId) && !deadline.hasExpired()) QThread::msleep(20);
    } else {
        QTimer wake;
        wake.start(50);
        while (win::IsProcessActive(processId) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (win::IsProcessActive(processId)) {
        win::reportWaitLimitReached("program still running");
        win::StopProcess(processId);
    }
}

// A picture name names a file inside the picture folder, nothing else.
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

std::string withoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

}  // namespace

std::int16_t RunAndWait(ui::Form* form, const std::string& commandLine) {
    try {
        const std::int64_t pid = win::Shell(commandLine, win::WindowStyle::NormalFocus);
        if (form) form->Hide();
        waitForProcess(pid);
        if (form) {
            win::FileSystemObject fso;
            const std::string marker = AppDir + "MenuEnd.tmp";
            if (fso.FileExists(marker)) {
                fso.DeleteFile(marker);
                EndProgram();
                return 0;
            }
            form->Show();
            BringToFront(form);
        }
        return 0;
    } catch (const std::exception& e) {
        ui::MsgBox(std::to_string(vb::errorNumber(e)) + vb::errorDescription(e) + "\r" + commandLine);
        return 1;
    }
}

std::int32_t BringToFront(QWidget* window) {
    return win::BringToFront(window);
}

std::int16_t RunImagePasteTool(ui::Form* /*form*/, const std::string& toolPath, const std::string& pictureName) {
    try {
        win::FileSystemObject fso;
        // The callers name the tool as "…\Fotolay.exe"; the program lookup knows that the
        // programs here may have no suffix.
        if (!win::findProgram(toolPath).empty()) {
            waitForProcess(win::Shell("\"" + toolPath + "\"", win::WindowStyle::NormalFocus));
        } else {
            // The tool is optional; a temp.bmp placed by other means is still taken in.
            ui::MsgBox("オプション「画像貼付ツール」をインストールしてください", ui::vbInformation);
        }
        if (!isPlainFileName(pictureName)) vb::raise(52);
        const std::string folder = ExeDir + CurJobId + "/bmp_data/";
        if (!fso.FolderExists(folder)) fso.CreateFolder(withoutTrailingSeparator(folder));
        const std::string picture = ExeDir + "map_app/temp.bmp";
        fso.CopyFile(picture, folder + pictureName, true);
        fso.DeleteFile(picture);
        return 0;
    } catch (const std::exception& e) {
        ui::MsgBox(vb::errorDescription(e));
        return 1;
    }
}

std::int16_t FcShowError(std::int16_t errorNumber, std::int16_t lineNumber, const std::string& extraText) {
    const std::string message = "ERROR NO.:" + vb::Str(vb::Variant(errorNumber)) + "     LINE NO:" +
                                vb::Str(vb::Variant(lineNumber)) + "\r" + vb::errorText(errorNumber) + "\r" +
                                extraText;
    return static_cast<std::int16_t>(ui::MsgBox(message, ui::vbYesNo));
}

}  // namespace Common
