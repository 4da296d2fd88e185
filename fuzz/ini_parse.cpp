// Feeds arbitrary bytes to the INI reader, from memory and from a file, and
// checks that what the writer makes of them reads back the same.
#include "foundation/lexception.h"
#include "foundation/linifile.h"

#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace QVFC;

namespace {

// The sections and entries as one comparable text. An entry with an empty
// key and an empty value is written as an empty line, which reads as
// nothing, so it is left out.
std::string Shape(LIniFile& ini)
{
    std::string out;
    for (size_t i = 0; i < ini.GetSectionCount(); ++i) {
        const LIniSection* s = ini.GetSection(i);
        out += "[" + s->GetName() + "]\n";
        for (const auto& [key, value] : s->GetEntries())
            if (!key.empty() || !value.empty())
                out += key + "\x01" + value + "\n";
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    LIniFile fromText;
    fromText.ParseText(text, size);
    const std::string shape = Shape(fromText);
    if (fromText.GetSectionCount() > 0) {
        const LIniSection* first = fromText.GetSection(0);
        const LString name = first->GetName();
        if (fromText.FindSection(name.c_str()) != first)
            std::abort();
        for (const auto& [key, value] : first->GetEntries())
            if (fromText.GetString(name.c_str(), key.c_str(), nullptr) != value)
                std::abort();
        fromText.GetInt(name.c_str(), "Port", 3050);
    }

    // The same bytes as a file read the same, and survive a round trip
    // through the writer.
    static const qvfuzz::ScratchFile scratch("fuzz_ini_parse");
    scratch.Write(data, size);
    const std::string& path = scratch.Path();
    try {
        LIniFile fromFile(path.c_str(), false);
        if (Shape(fromFile) != shape)
            std::abort();
        fromFile.Write();
        LIniFile reread(path.c_str(), false);
        if (Shape(reread) != shape)
            std::abort();
    } catch (const LException&) {
        std::abort();
    }
    return 0;
}
