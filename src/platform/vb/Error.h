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

// The runtime's own text for its error numbers ("Overflow" for 6, "Type mismatch" for 13, ...).
std::string errorText(long number);

// Throws Error(number, description or the runtime's text for number).
[[noreturn]] void raise(long number, const std::string& description = {}, const std::string& source = {});

}  // namespace vb
