// Feeds arbitrary bytes as word-offset XML to its reader, through the SAX
// stream and through the document fallback, and asks the word information
// for text and words at the offsets it read.
#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "docviewer/viewertechpageinfo.h"
#include "docviewer/viewertechwordinfo.h"

#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Read(const std::string& path)
{
    CViewerTechPageInfo pages;
    CViewerTechWordInfo words;
    try {
        if (!words.OpenOffsetXML(path, &pages, false))
            return;
    } catch (CSDException* caught) {
        TakeException(caught);
        return;
    }
    size_t total = 0;
    for (const SViewerTechWord& w : words.GetWordList())
        total += w.text.size();
    if (total > CViewerTechWordInfoParser::kMaxText)
        std::abort();
    std::string text, before, word, after;
    size_t asked = 0;
    for (const SViewerTechWord& w : words.GetWordList()) {
        if (++asked > 64)
            break;
        for (const uint32_t o : {w.offset, w.offset + 1, static_cast<uint32_t>(w.offset + w.text.size())}) {
            try {
                words.GetText(o, o + 16, text, 0, true, true);
                words.GetWord(o, word);
                words.GetWordWithContext(o, 8, before, word, after);
            } catch (CSDException* caught) {
                TakeException(caught);  // a position outside the text
            }
            if (text.find(CViewerTechWordInfoParser::kFillerChar) != std::string::npos)
                std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int env = ::setenv("QUOVELLA_XML_DIR", "/nonexistent-quovella-xml", 1);
    (void)env;
    static const qvfuzz::ScratchFile scratch("fuzz_word_offset_xml");
    scratch.Write(data, size);
    Read(scratch.Path());
    {
        CVTScopedNoSaxReader noSax;
        Read(scratch.Path());
    }
    return 0;
}
