// Feeds arbitrary bytes to a realtime transcript file as a feed's steps:
// each byte picks a step of the line sink (lines added, taken back and
// replaced, pages started and filled, hold on and off, page markers and
// numbered lines straight from a parser) and the next bytes its values.
// After every step the in-memory transcript must hold together, and the
// reader's row text must fit its buffer.
#include "caselib/realtime/rtfile.h"

#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t at = 0;
    auto next = [&]() -> uint32_t { return at < size ? data[at++] : 0; };
    // The session's text file, emptied for every input.
    static const qvfuzz::ScratchFile scratch("fuzz_rt_sink_steps");
    scratch.Write(nullptr, 0);
    CTranscriptFileQVRT file(1);
    file.SetFileName(scratch.Path());
    file.SetLinesPerPage(1 + static_cast<int32_t>(next() % 40));
    while (at < size) {
        const uint32_t step = next();
        TextLineClass line;
        const uint32_t length = next() % 48;
        std::string text(length, static_cast<char>('a' + next() % 26));
        if (length > 2 && (step & 0x80))
            text[length / 2] = '\n';
        line.SetText(text);
        switch (step % 11) {
        case 0: case 1: file.AddLine(&line, 0, nullptr); break;
        case 2: file.TakeBackLastLine(&line); break;
        case 3: (void)file.ReplaceLastLine(&line); break;
        case 4: file.NewPage(0); break;
        case 5: file.FillPage(0); break;
        case 6: file.SetHold((next() & 1) != 0); break;
        case 7:
            file.CTranscriptFileRT::NewPage(static_cast<uint16_t>(next() % (file.GetPageCount() + 2u)), next() % 30);
            break;
        case 8:
            file.CTranscriptFileRT::AddLine(new CNumberedLineRT(static_cast<uint16_t>(next() % (file.GetPageCount() + 2u)),
                                                                next() % 30, static_cast<uint8_t>(next()), text));
            break;
        case 9: file.TakeBackIntoBuffer(&line); break;
        default: file.SetLinesPerPage(static_cast<int32_t>(next())); break;
        }
        if (!CheckTranscriptRT(file.GetTranscript()) || file.GetPageCount() == 0)
            std::abort();
        char buffer[12];
        uint32_t start = 0;
        if (file.GetRowText(next() % (file.GetPageCount() + 1u), next(), buffer, sizeof buffer, next(), start) &&
            std::strlen(buffer) >= sizeof buffer)
            std::abort();
    }
    file.SetHold(false);
    if (!CheckTranscriptRT(file.GetTranscript()))
        std::abort();
    return 0;
}
