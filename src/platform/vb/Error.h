#pragma once
// The runtime's error object, thrown as an exception: Err.Number, Err.Description, Err.Source.

#include <stdexcept>
#include <string>

namespace vb {

class Error : public std::runtime_error {
public:
    Error(long number, std::string description, std::string source = {})
        : std::runtime_error(description), Number(number), Description(std::move(description)),
          Source(std::move(source)) {}

    long Number;
    std::string Description;
    std::string Source;
};

// Err.Number and Err.Description as an error trap sees any exception: the runtime's
// error as it is, anything else as number 0 with its own text.
inline long errorNumber(const std::exception& e) {
    if (const auto* v = dynamic_cast<const Error*>(&e)) return v->Number;
    return 0;
}
inline std::string errorDescription(const std::exception& e) {
    if (const auto* v = dynamic_cast<const Error*>(&e)) return v->Description;
    return e.what();
}

// The description of an error number as a Japanese system gives it ("オーバーフローしました。"
// for 6, "型が一致しません。" for 13, the database engine's texts for its numbers, ...).
std::string errorText(long number);
// The description shown for an error raised with `number` and the platform's English text
// for it: the Japanese text with the same names and values filled in ("Could not find file
// 'x'." becomes "ファイル 'x' が見つかりませんでした。"). An empty text gives errorText(number);
// a text of the program's own is kept as it is.
std::string localDescription(long number, const std::string& text);

// Throws Error(number, the description for number and `description`, see localDescription).
[[noreturn]] void raise(long number, const std::string& description = {}, const std::string& source = {});

}  // namespace vb
