// Feeds arbitrary bytes to the exhibit-list parser as a file, with an owner
// that takes every entry; every entry's full path stays inside the package
// folder.
#include "transcript/exhibitlist.h"

#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class Owner : public pqvc::CExhibitQVFileParser {
public:
    int OnEntry() override
    {
        // Inside the package folder ("." names the folder itself), never above it.
        const std::string& full = GetFullPath();
        if (!full.empty() && full != "/pkg" && full.rfind("/pkg/", 0) != 0)
            std::abort();
        size_t start = 0;
        while (start <= full.size()) {
            size_t end = full.find_first_of("/\\", start);
            if (end == std::string::npos)
                end = full.size();
            if (full.compare(start, end - start, "..") == 0)
                std::abort();
            start = end + 1;
        }
        if (GetReference().size() > 1023 || GetWrittenFile().size() > 1023)
            std::abort();
        return GetReference() == "stop" ? 2 : 0;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const qvfuzz::ScratchFile scratch("fuzz_exhibit_list");
    scratch.Write(data, size);
    Owner owner;
    owner.SetPackageFolder("/pkg");
    const int status = owner.Parse(scratch.Path());
    if (status != 0 && status != 7)
        std::abort();
    return 0;
}
