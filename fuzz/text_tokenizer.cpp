// Cuts arbitrary bytes into tokens, with the OEM conversion on and off (the
// first byte's low bit), and checks that the stream ends once, every token
// but the end has text, and the position never runs backwards or past the
// input.
#include "import/converters/txtokenizer.h"

#include "fuzz/scratch_file.h"
#include "util/xfile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static qvfuzz::ScratchFile scratch("fuzz_text_tokenizer");
    scratch.Write(data + 1, size - 1);
    XFile stream;
    if (!stream.Open(scratch.Path(), kXFileModeRead))
        std::abort();
    CTXTokenizer tokenizer;
    if (!tokenizer.Attach(&stream, (data[0] & 1) != 0))
        return 0;
    CTXToken token;
    int64_t position = 0;
    size_t ends = 0;
    size_t count = 0;
    while (tokenizer.GetToken(token)) {
        if (++count > size + 2)
            std::abort();  // more tokens than bytes: a loop
        if (token.nKind == TXTOK_END)
            ++ends;
        else if (token.strText.empty())
            std::abort();
        const int64_t now = tokenizer.GetPosition();
        if (now < position || now > static_cast<int64_t>(size))
            std::abort();
        position = now;
    }
    if (ends > 1 || (ends == 0 && !tokenizer.Failed()))
        std::abort();
    if (tokenizer.GetToken(token))
        std::abort();
    return 0;
}
