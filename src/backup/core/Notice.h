#pragma once
// What the backup services tell the user, handed to the window that shows it: the
// services link no widgets, so they pass each message box and each caption change to
// sinks that the window (or a test) supplies. An empty sink drops what it is given.

#include "shared/CoreTypes.h"

#include <chrono>
#include <cstdint>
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

// A running count shown in the caption at a pace a person reads: the first count at once, then
// at most one change a quarter of a second, and the true total at the end. A caption change for
// every row of a large job keeps the window manager busy for minutes and the window deaf.
// A count that ran for a pace or longer (a person watched it) keeps its total in the caption for
// a pace before whatever comes next replaces it: shown and at once replaced, the total would
// never be seen, and the last count read would be one short of it.
class CountCaption {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Wait = std::function<void(std::chrono::steady_clock::duration)>;
    // The clock the pace is read on, and the wait that holds the total; tests set their own and
    // put the defaults back.
    static Clock clock;
    static Wait wait;
    static constexpr std::chrono::milliseconds Pace{250};

    explicit CountCaption(const CaptionSink& sink, std::string prefix = {});
    // The count has reached n: shown when the pace allows.
    void count(std::int64_t n);
    // The count ended at n: shown unless the caption shows it already, and held for a pace when
    // the count ran that long.
    void finish(std::int64_t n);

private:
    void put(std::int64_t n);
    const CaptionSink& sink_;
    std::string prefix_;
    std::chrono::steady_clock::time_point first_{};
    std::chrono::steady_clock::time_point last_{};
    std::int64_t shown_ = -1;
};

// The text of a trapped error as the export shows it: its number, "：" and its description.
std::string numberedText(const std::exception& e);

}  // namespace backup
