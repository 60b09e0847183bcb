#pragma once
// What the backup services tell the user, handed to the window that shows it: the
// services link no widgets, so they pass each message box and each caption change to
// sinks that the window (or a test) supplies. An empty sink drops what it is given.

#include "shared/CoreTypes.h"

#include <functional>
#include <string>

namespace backup {

// The one notice type of every core (text, caption, icon).
using Common::Icon;
using Common::Message;

using NoticeSink = std::function<void(const Message&)>;
// Receives the window caption that shows a service's progress.
using CaptionSink = std::function<void(const std::string&)>;

// The program's title and the window's resting caption.
inline constexpr const char* ProgramTitle = "RAVOSAFE";
inline constexpr const char* WindowCaption = "バックアップ・リストア";

// Hands a notice or a caption to a sink that may be empty.
void tell(const NoticeSink& sink, Message n);
void show(const CaptionSink& sink, const std::string& caption);

// The text of a trapped error as the export shows it: its number, "：" and its description.
std::string numberedText(const std::exception& e);

}  // namespace backup
