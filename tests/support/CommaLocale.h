#pragma once
// Switches the process's C locale to one whose decimal sign is a comma (German, French, …)
// for the life of the object, as a program does that takes the user's locale (a QApplication
// does so on start). `active()` is false when no such locale is installed on this machine
// (scripts/deps.sh generates de_DE.UTF-8).

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace testsupport {

class CommaDecimalLocale {
public:
    CommaDecimalLocale() {
        const char* old = std::setlocale(LC_ALL, nullptr);
        saved_ = old ? old : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8",
                                 "it_IT.UTF-8", "es_ES.UTF-8", "ru_RU.UTF-8", "de_DE"}) {
            if (std::setlocale(LC_ALL, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
                name_ = name;
                return;
            }
        }
        std::setlocale(LC_ALL, saved_.c_str());
    }
    ~CommaDecimalLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    bool active() const { return !name_.empty(); }
    const std::string& name() const { return name_; }

    // True when the process runs under a comma-decimal locale already (set from outside).
    static bool processHasIt() { return std::strcmp(std::localeconv()->decimal_point, ",") == 0; }

private:
    std::string saved_;
    std::string name_;
};

}  // namespace testsupport

namespace testsupport {

// For a test program's main, after it took the locale of its environment: when the
// environment asks for a locale (RAVO_TEST_LOCALE) that did not take effect, says so and
// gives 77, the code CTest reports as skipped; otherwise 0.
inline int skipCodeWhenAskedLocaleMissing() {
    const char* asked = std::getenv("RAVO_TEST_LOCALE");
    if (!asked || CommaDecimalLocale::processHasIt()) return 0;
    std::fprintf(stderr, "locale %s is not installed (scripts/deps.sh makes it): skipped\n", asked);
    return 77;
}

}  // namespace testsupport
