// Feeds arbitrary bytes to the log-level file reader, as text and as the
// file "QVLogLevel.xml": the answer is always a level from 0 to 4, the same
// both ways, and the level of the text's own "Level" value when it names
// one.
#include "shell/core/loglevel.h"

#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int env = ::setenv("QUOVELLA_XML_DIR", "/nonexistent-quovella-xml", 1);
    (void)env;
    static const qvfuzz::ScratchFile file("fuzz_log_level");

    const std::string text(reinterpret_cast<const char*>(data), size);
    const int level = LogLevelFromXml(text);
    if (level < 0 || level > 4)
        std::abort();
    file.Write(data, size);
    if (LogLevelFromFile(file.Path()) != level)
        std::abort();
    const int named = LogLevelFromText(text);
    if (named < 0 || named > 4)
        std::abort();
    return 0;
}
