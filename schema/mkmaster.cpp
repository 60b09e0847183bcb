// ravo_mkmaster OUTPUT: writes the master database RAVOBASE.mdb with every table of
// the suite. The file is built beside OUTPUT and renamed into place when complete,
// so a failed run never leaves a master that looks finished.

#include <exception>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "schema/Schema.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: ravo_mkmaster OUTPUT\n";
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path out(argv[1]);
    fs::path part = out;
    part += ".part";
    std::error_code ec;
    fs::remove(part, ec);
    try {
        schema::createMaster(part.string());
        fs::rename(part, out);
    } catch (const std::exception& e) {
        fs::remove(part, ec);
        std::cerr << "ravo_mkmaster: " << out.string() << ": " << e.what() << '\n';
        return 1;
    }
    return 0;
}
