// Feeds the structure finder the tokenized lines of arbitrary bytes, a page
// ending every (first byte % 40 + 1) lines, and checks what it delivers:
// known kinds and levels, pages already fed, titles it could have built.
#include "import/converters/structfinder.h"

#include "fuzz/scratch_file.h"
#include "util/xfile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Seen {
    int32_t pages = 0;
};

void Check(int32_t page, int32_t line, int32_t kind, int32_t level, const char* title, const char*, void* context)
{
    const Seen& seen = *static_cast<Seen*>(context);
    if (kind < 1 || kind > 3 || level < 0 || level > 1 || page < 0 || page >= seen.pages || line < 0 ||
        title == nullptr || std::strlen(title) == 0)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static qvfuzz::ScratchFile scratch("fuzz_structure_finder");
    scratch.Write(data + 1, size - 1);
    const int32_t perPage = data[0] % 40 + 1;
    XFile stream;
    if (!stream.Open(scratch.Path(), kXFileModeRead))
        std::abort();
    CTXTokenizer tokenizer;
    if (!tokenizer.Attach(&stream, false))
        return 0;
    Seen seen;
    CStructureFinder finder(Check, &seen);
    std::vector<CTXToken> tokens;
    CTXToken token;
    int32_t lines = 0;
    bool more = true;
    while (more) {
        tokens.clear();
        while ((more = tokenizer.GetToken(token)) && token.nKind != TXTOK_LINEEND && token.nKind != TXTOK_END)
            tokens.push_back(token);
        if (more && token.nKind == TXTOK_END)
            more = false;
        int32_t first = 0, indent = 0;
        if (!tokens.empty() && tokens[0].nKind == TXTOK_BLANK) {
            first = 1;
            indent = static_cast<int32_t>(tokens[0].strText.size());
        }
        finder.AddLine(lines % perPage + 1, tokens.data(), static_cast<int32_t>(tokens.size()), first, indent);
        if (++lines % perPage == 0 || !more) {
            ++seen.pages;
            finder.EndPage(seen.pages - 1);
        }
    }
    finder.Flush();
    return 0;
}
