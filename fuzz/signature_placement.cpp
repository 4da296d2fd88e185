// Signature placements on transcript pages: the table a transcript's
// auxiliary data carries, read and placed on a page. The first byte picks
// the input's form:
//   'T'  a bare table: u16 signature count, i16 default page, then 8-byte
//        entries (i32 page, i16 line, i16 column), little-endian;
//   else an auxiliary-data block (as the aux_block target reads it).
// Every signature index (and a few past the count) is placed on a page of
// rows with line feeds, dashes and timestamps; a placement must never come
// from past the table, and an unplaced one must go to the default page.
// Seeds: corpus/signature_placement.
#include "transcript/auxblock.h"
#include "transcript/stream/auxdata.h"
#include "transcript/stream/auxstream.h"
#include "transcript/themes/printsetup.h"
#include "fuzz/fuzzthemes.h"
#include "transcript/txpage.h"
#include "txview/txsignatures.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using qvfuzz::FuzzThemes;

uint32_t Le(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

bool ReadTable(const uint8_t* data, size_t size, CTXAuxData& aux)
{
    if (size < 4)
        return false;
    aux.SignatureCount = uint16_t(Le(data, 2));
    aux.wExtraIndex = int16_t(Le(data + 2, 2));
    aux.dwFlags = kTXFlagSigned;
    for (size_t at = 4; at + 8 <= size; at += 8) {
        CTXExtraItem item;
        item.dwValue1 = Le(data + at, 4);
        item.dwValue2 = Le(data + at + 4, 4);
        aux.ExtraItems.push_back(item);
    }
    return true;
}

const CTranscriptPage& SamplePage()
{
    static CTranscriptPage* page = [] {
        auto* p = new CTranscriptPage(0, 1);
        for (uint8_t n = 1; n <= 25; ++n) {
            const char* text = n % 5 == 0 ? "first\nsecond\n-------" : n % 3 == 0 ? "" : "  Q. plain text";
            p->AddLine(n, text, n % 4 == 0 ? "10:00:00" : "");
        }
        return p;
    }();
    return *page;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    CTXAuxData aux;
    if (data[0] == 'T') {
        if (!ReadTable(data + 1, size - 1, aux))
            return 0;
    } else {
        FuzzThemes themes;
        CTXMemorySource source(data + 1, size - 1);
        CTXAuxReader reader(source, 0, size - 1);
        uint16_t option = 0;
        if (!ReadAuxDataBlock(reader, aux, option, false, &themes))
            return 0;
    }

    const int entries = SignaturePlacementCount(aux);
    const uint32_t defaultPage = DefaultSignaturePage(aux);
    if (defaultPage > 0xFFFF)
        std::abort();
    const CTranscriptPage& page = SamplePage();
    TXSignatureMetrics metrics;
    metrics.rowHeight = 18;
    metrics.charWidth = 10;
    metrics.charHeight = 18;
    // Placements of a large count are all alike past the table.
    const int count = std::min<int>(aux.SignatureCount, entries + 3);
    for (int i = -1; i < count + 2; ++i) {
        const TXSignaturePlacement placement = ReadSignaturePlacement(aux, i);
        if (placement.placed && (i < 0 || i >= entries || placement.page < 0))
            std::abort();
        const TXSignatureSpot spot = ResolveSignatureSpot(placement, defaultPage, page);
        if (!placement.placed && (spot.page != defaultPage || spot.column != 37 || spot.line != 20))
            std::abort();
        for (int shown = 0; shown < 2; ++shown) {
            metrics.timestampsShown = shown != 0;
            int top = 0, x = 0;
            if (ComputeSignatureTop(page, spot.line, spot.column, -1000, metrics, top, x))
                (void)ComputeSealTop(top, spot.line, std::max(spot.line, 6), metrics.charHeight);
        }
    }
    return 0;
}
