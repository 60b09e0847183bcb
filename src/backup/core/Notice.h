#pragma once
// What the backup services tell the user, handed to the window that shows it: the
// services link no widgets, so they pass each message box and each caption change to
// sinks that the window (or a test) supplies. An empty sink drops what it is given.

#include <functional>
#include <string>

namespace backup {

enum class Icon { None, Critical, Question, Exclamation, Information };

struct Notice {
    std::string text;
    std::string title;
    Icon icon = Icon::None;
};

using NoticeSink = std::function<void(const Notice&)>;
// Receives the window caption that shows a service's progress.
using CaptionSink = std::function<void(const std::string&)>;

// The program's title and the window's resting caption.
inline constexpr const char* ProgramTitle = "RAVOSAFE";
inline constexpr const char* WindowCaption = "バックアップ・リストア";

// Hands a notice or a caption to a sink that may be empty.
void tell(const NoticeSink& sink, Notice n);
void show(const CaptionSink& sink, const std::string& caption);

// The text of a trapped error as the export shows it: its number, "：" and its description.
std::string numberedText(const std::exception& e);

}  // namespace backup
