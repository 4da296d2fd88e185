// Name splitting for the transcript properties page: the input is the
// name, split with a log sink that keeps the lines. Seeds:
// corpus/name_string (the comma and space forms, lone commas and blanks).
#include "util/parsenamestring.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QVFC::LString name(reinterpret_cast<const char*>(data), size);
    QVFC::LString first, last;
    size_t lines = 0;
    ParseNameString(name, first, last, [&](const std::string&) { ++lines; });
    // The parts never grow past the name.
    if (first.size() + last.size() > name.size() || lines < 2)
        std::abort();
    return 0;
}
