#include "schema/Schema.h"

#include <filesystem>

#include "dao/Dao.h"
#include "vb/Blanks.h"

namespace schema {

namespace detail {
std::string_view embeddedScript();
}

std::string_view script() { return detail::embeddedScript(); }

const std::vector<std::string>& statements() {
    static const std::vector<std::string> all = splitStatements(script());
    return all;
}

std::vector<std::string> splitStatements(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    char quote = 0;  // the quote character of the literal or name we are in
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            current += c;
            if (c == quote) quote = 0;  // a doubled quote closes and reopens: same result
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            current += c;
        } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            while (i < text.size() && text[i] != '\n') ++i;
            current += '\n';
        } else if (c == ';') {
            if (auto s = vb::trimmed(current, vb::kWhiteSpace); !s.empty()) out.push_back(std::move(s));
            current.clear();
        } else {
            current += c;
        }
    }
    if (auto s = vb::trimmed(current, vb::kWhiteSpace); !s.empty()) out.push_back(std::move(s));
    return out;
}

void createMaster(const std::string& path) {
    // A workspace of its own, so that a caller's open transaction is not involved.
    dao::Workspace ws;
    dao::Database db = ws.CreateDatabase(path);  // refuses an existing file
    try {
        for (const std::string& statement : statements()) db.Execute(statement);
        db.Close();
    } catch (...) {
        ws.Close();
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ec);
        throw;
    }
}

}  // namespace schema
