// Datagram texts of the internet CAT feed's UDP protocol, as the server
// sends them (deciphered): the input is split at zero bytes into messages
// of at most 400 bytes, each handled in turn by a feed writing into a
// realtime transcript file. No line may pass 127 characters.
#include "caselib/realtime/connectprofile.h"
#include "caselib/realtime/internetcat.h"

#include "fuzz/scratch_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const qvfuzz::ScratchFile text("fuzz_cat_internet");
    text.Write(nullptr, 0);
    CTranscriptFileQVRT file(1);
    file.SetFileName(text.Path());
    LNetProfile profile;
    InternetCatSystemClass feed(nullptr);
    if (!feed.Open(&profile, &file))
        std::abort();
    size_t at = 0;
    while (at < size) {
        const void* zero = std::memchr(data + at, 0, size - at);
        const size_t end = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - data) : size;
        std::string message(reinterpret_cast<const char*>(data + at), std::min<size_t>(end - at, 400));
        feed.HandleMessage(message.c_str());
        at = end + 1;
    }
    for (CTranscriptPageRT* page = file.GetTranscript().GetFirstPage(); page; page = page->GetNextPage()) {
        for (CNumberedLineRT* line = page->GetFirstLineRT(); line; line = line->pNextLine) {
            if (line->GetTextView().size() > 127)
                std::abort();
            if (line == page->GetLastLineRT())
                break;
        }
    }
    feed.Close();
    return 0;
}
