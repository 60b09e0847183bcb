#pragma once
// The plain types that program cores hand to their forms: the job a procedure works on, the
// notices it asks its form to show, and the outcome that carries them back. Forms copy between
// their controls and these values.
//
// How a core tells its form about a failure: the procedure returns an Outcome. A refusal (bad
// input, a rule the data breaks) or a trapped error is a failed outcome carrying the notice to
// show; a procedure that went through may still carry notices (a count, a warning). The form
// tests the outcome as a bool and shows its notices, in order, with its message box. A long
// run that must show a box while it goes on (a question, a progress caption) takes a sink of
// the same Message instead.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Common {

// The job a procedure works on: the job database path, the job letter and its grade.
struct Job {
    std::string dbPath;
    std::string jobId;
    std::int16_t tokyu = 1;
};

// The icon of a notice's message box. Forms map it by name; nothing stores its number.
enum class Icon { None, Critical, Exclamation, Information, Question };

// A notice a procedure asks its form to show: the text, the box's caption and its icon.
struct Message {
    std::string text;
    std::string title;  // empty: the program's own title
    Icon icon = Icon::None;
    bool operator==(const Message&) const = default;
};
using Messages = std::vector<Message>;

// What a procedure hands back: whether it went through, and the notices to show, in order.
// `true` and `false` convert to an outcome with nothing to show (done, or stopped quietly).
struct Outcome {
    bool ok = true;
    Messages notices;

    Outcome() = default;
    Outcome(bool done) : ok(done) {}  // NOLINT(google-explicit-constructor): `return false;` reads as it means
    template <class T>
    Outcome(T) = delete;  // no number or pointer passes for a bool
    // Stopped, with the one notice that says why.
    static Outcome failed(Message notice) {
        Outcome o(false);
        o.notices.push_back(std::move(notice));
        return o;
    }
    static Outcome failed(std::string text, std::string title, Icon icon = Icon::Critical) {
        return failed(Message{std::move(text), std::move(title), icon});
    }
    // Went through, with a notice to show.
    static Outcome done(Message notice) {
        Outcome o;
        o.notices.push_back(std::move(notice));
        return o;
    }

    explicit operator bool() const { return ok; }
    // The first notice, or an empty one: the reason a refusing procedure gives.
    const Message& notice() const {
        static const Message none;
        return notices.empty() ? none : notices.front();
    }
    // Appends another outcome's notices; the result fails when either does.
    Outcome& add(const Outcome& other) {
        ok = ok && other.ok;
        notices.insert(notices.end(), other.notices.begin(), other.notices.end());
        return *this;
    }
};

}  // namespace Common
