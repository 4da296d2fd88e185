// The sample deposition through the case export's portable transcript
// format and back through the converter: pages, their numbers and every
// line (numbers, texts with their line feeds) come back as they were.
#include "import/converters/converters.h"
#include "import/converters/ptfdata.h"

#include "bundlebuild/exports/caseexportptf.h"
#include "testsupport/tool.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "util/xerr.h"

#include <gtest/gtest.h>

namespace {

struct Page {
    uint32_t number;
    std::vector<std::pair<int, std::string>> lines;
    bool operator==(const Page&) const = default;
};

// A file that does not open records a test failure and gives an empty list, so the caller carries
// on and must check for emptiness itself.
std::vector<Page> Pages(const std::string& path)
{
    std::vector<Page> pages;
    CTXFile file;
    if (!file.Open(path, CTranscriptKey())) {
        ADD_FAILURE() << "open " << path;
        return pages;
    }
    for (uint32_t i = 0; i < file.GetPageCount(); ++i) {
        CTranscriptPage* page = file.GetPage(i);
        Page p{file.GetPageNumber(i), {}};
        // A page that comes back null still adds an entry with its number and no lines, so index i
        // in the result stays page i of the file.
        for (CNumberedLine* l = page ? page->GetFirstLine() : nullptr; l != nullptr; l = l->GetNext())
            p.lines.emplace_back(l->bLineNumber, std::string(l->GetTextView()));
        file.ReleasePage(page);
        pages.push_back(std::move(p));
    }
    return pages;
}

}  // namespace

TEST(PtfRoundTrip, SampleDepositionKeepsPagesAndLines)
{
    const std::string sample = std::string(QV_SAMPLES_DIR) + "/sample-deposition.ptx";
    qvtest::TempDir dir("ptfrt-");
    const std::string ptf = dir.Path() + "/depo.ptf";
    {
        // This aux is separate from the one the converter fills below, so the title checked at the
        // end can only have travelled through the .ptf file.
        CTXFile transcript;
        ASSERT_TRUE(transcript.Open(sample, CTranscriptKey()));
        CTXAuxData aux;
        aux.szTitle.Set("Sample deposition");
        CPubCaseExportPTF().ExportTranscript(ptf, transcript, aux);
    }
    CTXAuxData aux;
    CPtfData data;
    CTXLineMap lineMap;
    CPtfToPvxConverter converter(&aux, &data);
    converter.SetSourceFile(ptf);
    converter.SetOutputFile(dir.Path() + "/working.ptx");
    converter.SetLineMap(&lineMap);
    ASSERT_TRUE(converter.Convert()) << XErrGetCode();
    const std::string final = dir.Path() + "/back.ptx";
    ASSERT_TRUE(WriteEnvelope(dir.Path() + "/working.ptx", final, 0, aux, true)) << XErrGetCode();

    const auto before = Pages(sample);
    const auto after = Pages(final);
    // With no pages in the sample, the size check would pass as 0 == 0 and the loop would compare
    // nothing.
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(after.size(), before.size());
    // A differing page count does not stop the test, so the loop ends at the shorter list: with 10
    // pages before and 9 after, indexes 0 to 8 are compared and neither vector is read past its
    // end.
    for (size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].number, before[i].number);
        EXPECT_TRUE(after[i].lines == before[i].lines);
    }
    EXPECT_STREQ(aux.szTitle.c_str(), "Sample deposition");
    EXPECT_EQ(converter.GetPageCount(), static_cast<int32_t>(before.size()));
}
