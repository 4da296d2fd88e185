// Feeds arbitrary text to the per-user data protection as a sealed value
// read from the settings: opened under two purposes, and sealed and opened
// again as a clear value. A text that opens must have the sealed form, and
// a seal of the input must open to the input under its own purpose only.
#include "platform/dataprotect/dataprotect.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

// A key folder of the run's own.
struct KeyFolder {
    KeyFolder()
    {
        for (const char* root : {"/dev/shm", "/tmp"}) {
            path = std::string(root) + "/fuzz_dataprotect.XXXXXX";
            if (::mkdtemp(path.data())) {
                ::setenv("QUOVELLA_DATAPROTECT_DIR", path.c_str(), 1);
                return;
            }
        }
        std::abort();
    }
    ~KeyFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const KeyFolder folder;
    namespace dp = platform::dataprotect;
    const std::string text(reinterpret_cast<const char*>(data), size);

    for (const char* purpose : {"Password", ""}) {
        std::string clear = "left alone";
        if (dp::Unprotect(text, purpose, clear) && !dp::IsProtected(text))
            std::abort();
    }

    std::string sealed;
    if (!dp::Protect(text, "Password", sealed) || !dp::IsProtected(sealed))
        std::abort();
    std::string clear;
    if (!dp::Unprotect(sealed, "Password", clear) || clear != text)
        std::abort();
    if (dp::Unprotect(sealed, "Other", clear))
        std::abort();
    return 0;
}
