// Fuzz target of the second-layout section parser.
#include "ParserFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzParser(ParserRun::Second, data, size);
}
