// Runs the plain-text pre-parser over arbitrary bytes: the items up to the
// end of input (options from the first byte), then the layout analysis over
// the same bytes. The items must end, once, and carry sane numbers.
#include "import/converters/txpreparser.h"

#include "fuzz/scratch_file.h"
#include "util/xfile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool Answer(int32_t code, int32_t, int32_t, int32_t, void* context, int32_t& answer)
{
    const uint8_t mode = *static_cast<const uint8_t*>(context);
    if (code == 3 || code == 6 || code == 2 || code == 9)
        answer = (mode & 0x10) ? 2 : 1;
    if (code == 10)
        answer = (mode & 0x20) ? 4 : 1;
    return true;
}

void Configure(CBaseTXPreParser& parser, uint8_t mode)
{
    parser.SetLinesPerPage((mode & 0x40) ? 10 : 25);
    parser.SetFirstNumberedPage((mode & 2) ? -1 : 0);
    parser.SetFooterLineIsText(mode & 4);
    parser.SetNumberPagesWithoutNumbers(mode & 8);
    parser.SetPageNumbersFromFirstNumberedPage(mode & 0x80);
    parser.SetFirstPageNumber(1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static qvfuzz::ScratchFile scratch("fuzz_text_preparser");
    scratch.Write(data + 1, size - 1);
    uint8_t mode = data[0];
    {
        XFile stream;
        if (!stream.Open(scratch.Path(), kXFileModeRead))
            std::abort();
        CTXPreParser parser((mode & 1) != 0);
        Configure(parser, mode);
        parser.SetCallback(Answer, &mode);
        if (parser.Attach(&stream)) {
            std::string text, stamp;
            int32_t page = 0, line = 0, flags = 0;
            size_t items = 0;
            while (parser.GetLine(text, stamp, page, line, flags)) {
                if (++items > size + 2)
                    std::abort();  // more items than bytes: a loop
                if (line < 0 || line > 255)
                    std::abort();
                if (flags & TXPRE_END)
                    break;
            }
        }
    }
    {
        XFile stream;
        if (!stream.Open(scratch.Path(), kXFileModeRead))
            std::abort();
        CTXPreParser parser((mode & 1) != 0);
        Configure(parser, mode);
        if (parser.Attach(&stream)) {
            int32_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
            (void)parser.AnalyzeLayout(a, b, c, d, e, f);
        }
    }
    return 0;
}
