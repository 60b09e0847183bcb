// The two settings files of the program folder: RAVOinf.ini (company name) and
// RAVOver.ini (version text).

#include "shared/CommonCore.h"

#include "vb/Error.h"
#include "vb/Strings.h"
#include "win/Profile.h"

namespace Common {

namespace {

constexpr int kBufferSize = 128;
constexpr int kCritical = 16;  // the critical icon of a message box

std::string iniPath(const char* name) {
    return ProgramFolder() + "/" + name;
}

}  // namespace

bool fnc_GetSysteminfo(const std::string& section, const std::string& key, std::string& value,
                       std::int16_t mode) {
    try {
        const std::string path = iniPath(mode == 1 ? "RAVOver.ini" : "RAVOinf.ini");
        // A default of blanks reads back as "" once the reader drops its trailing blanks,
        // so a missing key and an empty value both give a length of 0.
        const std::string read =
            win::GetPrivateProfileString(section, key, vb::Space(kBufferSize), kBufferSize, path);
        if (read.empty()) return false;
        // In the buffer the value is followed by its terminator and the rest of the blanks;
        // trimming that buffer and dropping the terminator leaves the value without its
        // leading blanks, its trailing ones (kept by quotes) shielded by the terminator.
        std::string v = vb::LTrim(read);
        if (v == ";") v.clear();
        value = v;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool fnc_PutSyteminfo(const std::string& section, const std::string& key, const std::string& value) {
    std::string message;
    try {
        if (win::WritePrivateProfileString(section, key, value, iniPath("RAVOinf.ini"))) return true;
    } catch (const vb::Error& e) {
        message = e.Description;
    } catch (const std::exception& e) {
        message = e.what();
    }
    if (message.empty()) message = "RAVOinf.iniファイルへの出力に失敗しました。システムを終了します。";
    ShowMessage(message, kCritical, "fnc_PutSyteminfo");
    EndProgram();
    return false;
}

}  // namespace Common
