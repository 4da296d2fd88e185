// The body of the CAT stream targets (cat_<system>.cpp, each defining
// QV_CAT_ID first): feeds arbitrary bytes to that CAT system's parser as a
// text file it reads, into a realtime transcript file. Every read takes
// bytes, no line may pass 127 characters, and the sink's line count stays
// that of the lines a reader sees.
#pragma once

#include "caselib/realtime/catsystem.h"
#include "caselib/realtime/connectprofile.h"

#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

#ifndef QV_CAT_ID
#error "QV_CAT_ID names the CAT system"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const qvfuzz::ScratchFile stream("fuzz_cat_stream");
    static const qvfuzz::ScratchFile text("fuzz_cat_text");
    stream.Write(data, size);
    text.Write(nullptr, 0);
    CTranscriptFileQVRT file(1);
    file.SetFileName(text.Path());
    LFileProfile profile;
    profile.m_catSystemId = QV_CAT_ID;
    profile.m_filePath = stream.Path();
    std::unique_ptr<LCatSystem> feed(MakeLocalCatSystem(QV_CAT_ID));
    if (!feed || !feed->Open(&profile, &file))
        std::abort();
    for (size_t reads = 0; feed->ProcessInput(); ++reads) {
        if (reads > size + 1)
            std::abort();  // every read takes at least one byte
    }
    feed->Close();
    int32_t lines = 0;
    for (CTranscriptPageRT* page = file.GetTranscript().GetFirstPage(); page; page = page->GetNextPage()) {
        for (CNumberedLineRT* line = page->GetFirstLineRT(); line; line = line->pNextLine) {
            if (line->GetTextView().size() > 127)
                std::abort();
            ++lines;
            if (line == page->GetLastLineRT())
                break;
        }
    }
    if (lines != file.GetLineCount())
        std::abort();
    return 0;
}
