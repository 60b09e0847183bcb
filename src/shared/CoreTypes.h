#pragma once
// The plain types that program cores hand to their forms: the job a procedure works on and
// the messages it asks its form to show. Forms copy between their controls and these values.

#include <cstdint>
#include <string>
#include <vector>

namespace Common {

// The job a procedure works on: the job database path, the job letter and its grade.
struct Job {
    std::string dbPath;
    std::string jobId;
    std::int16_t tokyu = 1;
};

// A message a procedure asks its form to show.
enum class Icon { None, Critical, Exclamation, Information, Question };
struct Message {
    std::string text;
    std::string title;  // empty: the program's own title
    Icon icon = Icon::None;
    bool operator==(const Message&) const = default;
};
using Messages = std::vector<Message>;

}  // namespace Common
