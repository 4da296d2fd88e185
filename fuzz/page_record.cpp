// Page records as they come out of a transcript's page lumps: the checked
// parser, then every read-back operation of the page, then the unchecked
// record constructor over the same bytes. Seeds: corpus/page_record (whole
// records, records without their optional parts, line feeds in texts).
#include "transcript/txpage.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    // An exact copy, so that a read past the record's end is seen.
    std::unique_ptr<uint8_t[]> record(new uint8_t[size == 0 ? 1 : size]);
    if (size > 0)
        std::memcpy(record.get(), data, size);
    const auto length = static_cast<uint32_t>(size);

    bool hasClasses = false;
    std::string error;
    std::unique_ptr<CTranscriptPage> page(
        CTranscriptPage::Parse(record.get(), length, 0, 1, nullptr, hasClasses, error));
    if (page) {
        char buffer[64];
        int32_t rows = 0;
        while (page->GetRowText(rows, buffer, sizeof buffer))
            ++rows;
        if (rows != page->wRowCount)
            __builtin_trap();
        uint32_t state = 0;
        for (const CNumberedLine* line = page->GetFirstLine(); line != nullptr; line = line->GetNext()) {
            int32_t row = 0;
            int32_t lastBreak = 0;
            page->GetRowIndex(line->bLineNumber, 255, &row, &lastBreak);
            if (row < 0 || row >= rows)
                __builtin_trap();
            state = line->ClassifySpeech(state);
        }
        page->GetMaxTextWidth();
        page->GetMaxText2Width();
        CTXStringTextSink sink;
        // The string sink cannot fail.
        if (!page->WriteText(sink, true, 3, 3, true, false, true, true, 5, 3, false, true) ||
            !page->WriteText(sink, false, 0, 0, true, true, false, false, 8, 1, true, true))
            __builtin_trap();
    }
    CTranscriptPage cut(length, record.get(), 0, 1, nullptr, hasClasses);
    cut.GetMaxTextWidth();
    return 0;
}
