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

// The runtime's own text for its error numbers ("Overflow" for 6, "Type mismatch" for 13, ...).
std::string errorText(long number);

// Throws Error(number, description or the runtime's text for number).
[[noreturn]] void raise(long number, const std::string& description = {}, const std::string& source = {});

}  // namespace vb
