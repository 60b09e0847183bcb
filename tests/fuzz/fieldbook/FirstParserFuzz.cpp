// Fuzz target of the first-layout section parser, and of the page-by-page read that hands
// pages between the two parsers.
#include "ParserFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzParser(ParserRun::First, data, size);
    return fuzzParser(ParserRun::Pages, data, size);
}
