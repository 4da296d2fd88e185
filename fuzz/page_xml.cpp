// Feeds arbitrary bytes as page XML to both of its readers, the page table
// and the page information, and asks each the questions its users ask; a
// page table that read pages must answer within them.
#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "docviewer/viewertechpageinfo.h"
#include "docviewer/viewertechpages.h"

#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int env = ::setenv("QUOVELLA_XML_DIR", "/nonexistent-quovella-xml", 1);
    (void)env;
    static const qvfuzz::ScratchFile scratch("fuzz_page_xml");
    scratch.Write(data, size);

    {
        CViewerTechPages pages;
        try {
            pages.LoadPageXml(scratch.Path());
        } catch (CSDException* caught) {
            TakeException(caught);  // a page without an ordinal
        }
        for (const CViewerTechPageEntry& page : pages.GetPages()) {
            const SViewerTechOffsetRange main = page.GetMainRange();
            (void)pages.FindPageByOffset(main.start);
            (void)pages.FindPageByOffset(main.end);
            if (pages.GetPageStartOffset(page.ordinal) == CViewerTechPageEntry::kNoPage &&
                pages.GetPageEndOffset(page.ordinal) != CViewerTechPageEntry::kNoPage)
                std::abort();
            (void)page.IsInSecondGroup(main.start);
            (void)page.IsInThirdGroup(main.end);
        }
        (void)pages.FindPageByOffset(0);
        (void)pages.FindPageByOffset(0xFFFFFFFFu);
    }

    CViewerTechPageInfo info;
    info.Open(scratch.Path(), false);
    for (const SPageInfoEntry& e : info.GetEntries()) {
        if (e.firstOffset >= e.lastOffset)
            std::abort();  // such a page is never added
        for (const uint32_t o : {e.firstOffset, e.lastOffset, e.lastOffset + 1, e.firstOffset - 1}) {
            (void)info.GetPage(o);
            (void)info.IsOffsetInBody(o);
        }
        try {
            (void)info.GetPageEntry(e.ordinal);
        } catch (CSDException* caught) {
            TakeException(caught);
            std::abort();  // every ordinal read is found
        }
    }
    (void)info.GetLastPage();
    (void)info.IsEqual(info);
    info.Close();
    return 0;
}
