// Repagination of converted transcripts, read back through the transcript
// library.
#include "import/converters/converters.h"
#include "import/converters/repaginate.h"
#include "import/converters/workingtx.h"

#include "platform/fs/faultfs.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "transcript/txwriter.h"
#include "util/xerr.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

struct RPage {
    uint32_t number = 0;
    uint32_t flags = 0;
    std::vector<std::string> lines;
    std::string header;
};

class RepaginateTest : public ::testing::Test {
protected:
    // A working transcript of pages, as a converter leaves it.
    std::string Source(const std::vector<RPage>& pages)
    {
        const std::string path = dir.Path() + "/src" + std::to_string(++counter) + ".tmp";
        CWorkingTranscript working;
        EXPECT_TRUE(working.Create(path));
        CTXWriteFile& writer = working.Writer();
        for (size_t i = 0; i < pages.size(); ++i) {
            CTranscriptPage page(static_cast<uint16_t>(i), pages[i].number);
            page.SetPageFlags(pages[i].flags);
            page.SetHeaderText(pages[i].header);
            for (size_t l = 0; l < pages[i].lines.size(); ++l)
                page.AddLine(static_cast<uint8_t>(l + 1), pages[i].lines[l]);
            EXPECT_TRUE(writer.WritePage(page));
        }
        EXPECT_TRUE(working.Finish());
        return path;
    }
    std::vector<RPage> Read(const std::string& lump)
    {
        std::vector<RPage> pages;
        CTXFile file;
        if (!file.Open(lump, CTranscriptKey())) {
            ADD_FAILURE() << "open " << XErrGetCode();
            return pages;
        }
        for (uint32_t i = 0; i < file.GetPageCount(); ++i) {
            CTranscriptPage* page = file.GetPage(i);
            RPage p;
            p.number = file.GetPageNumber(i);
            p.flags = page->GetPageFlags();
            p.header = std::string(page->GetHeaderView());
            for (CNumberedLine* l = page->GetFirstLine(); l != nullptr; l = l->GetNext())
                p.lines.emplace_back(l->GetTextView());
            file.ReleasePage(page);
            pages.push_back(std::move(p));
        }
        return pages;
    }
    std::vector<RPage> Run(const std::vector<RPage>& source, RepaginateSettings& settings, uint32_t* count = nullptr)
    {
        const std::string out = dir.Path() + "/out" + std::to_string(++counter) + ".tmp";
        uint32_t pages = 0;
        EXPECT_TRUE(RepaginateTranscript(Source(source), out, settings, pages)) << XErrGetCode();
        if (count != nullptr)
            *count = pages;
        return Read(out);
    }
    static std::vector<RPage> Numbered(int pages, int lines, uint32_t firstNumber = 1)
    {
        std::vector<RPage> out;
        for (int p = 0; p < pages; ++p) {
            RPage page;
            page.number = firstNumber + static_cast<uint32_t>(p);
            page.header = "H" + std::to_string(p);
            for (int l = 0; l < lines; ++l)
                page.lines.push_back("p" + std::to_string(p) + "l" + std::to_string(l + 1));
            out.push_back(page);
        }
        return out;
    }

    qvtest::TempDir dir{"repag-"};
    int counter = 0;
};

}  // namespace

// Neither option: one output page per source page with its printed number,
// header and kind; with SetFirstPage numbered from FirstPageNumber; a
// first page number of 0 takes the source's.
TEST_F(RepaginateTest, OneToOneKeepsPagesAndNumbers)
{
    auto source = Numbered(3, 4, 20);
    source[1].flags = 1;
    RepaginateSettings plain;
    uint32_t count = 0;
    auto out = Run(source, plain, &count);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].number, 21u);
    EXPECT_EQ(out[1].flags, 1u);
    EXPECT_EQ(out[1].header, "H1");
    EXPECT_EQ(out[2].lines, source[2].lines);
    EXPECT_EQ(plain.FirstPageNumber, 20);

    RepaginateSettings numbered;
    numbered.SetFirstPage = 1;
    numbered.FirstPageNumber = 100;
    out = Run(source, numbered, &count);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].number, 100u);
    EXPECT_EQ(out[2].number, 102u);
    EXPECT_EQ(count, 3u);

    RepaginateSettings none;
    out = Run({}, none, &count);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(none.FirstPageNumber, 0);
}

// Repaginate: every output page holds RepaginateLines lines, the last
// padded with empty lines; blank lines that would open a page are dropped;
// the kind goes to the first output page after its source page began.
TEST_F(RepaginateTest, PagesCutToTheLineCount)
{
    auto source = Numbered(2, 25);
    source[1].lines[0] = "   ";
    source[1].flags = 1;
    RepaginateSettings s;
    s.Repaginate = 1;
    s.RepaginateLines = 20;
    s.InsertLineOne = 1;
    uint32_t count = 0;
    auto out = Run(source, s, &count);
    // 50 lines (the blank one falls inside a page and stays) -> 3 pages.
    ASSERT_EQ(out.size(), 3u);
    for (const RPage& p : out)
        EXPECT_EQ(p.lines.size(), 20u);
    EXPECT_EQ(out[1].lines[0], "p0l21");
    EXPECT_EQ(out[1].lines[5], "   ");
    EXPECT_EQ(out[2].lines[9], "p1l25");
    EXPECT_EQ(out[2].lines[10], "");
    EXPECT_EQ(out[0].flags, 0u);
    EXPECT_EQ(out[1].flags, 1u);
    EXPECT_EQ(count, 3u);

    // A blank line at the top of an output page is dropped.
    auto blanks = Numbered(1, 6);
    blanks[0].lines[3] = "";
    RepaginateSettings three;
    three.Repaginate = 1;
    three.RepaginateLines = 3;
    three.InsertLineOne = 1;
    out = Run(blanks, three);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].lines, (std::vector<std::string>{"p0l5", "p0l6", ""}));
}

// Line one: remove mode with DiscardLineOne drops it in the range only;
// remove mode repaginating carries the latest one to every page; insert
// mode puts an empty line one on every page.
TEST_F(RepaginateTest, LineOneModes)
{
    auto source = Numbered(4, 5);
    RepaginateSettings discard;
    discard.PreserveMode = 1;
    discard.StartIgnore = 1;
    discard.DiscardLineOne = 1;
    auto out = Run(source, discard);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].lines.size(), 5u);
    EXPECT_EQ(out[1].lines, (std::vector<std::string>{"p1l2", "p1l3", "p1l4", "p1l5"}));

    RepaginateSettings carried;
    carried.Repaginate = 1;
    carried.RepaginateLines = 3;
    out = Run(Numbered(2, 5), carried);
    // 8 lines below the headers, two per page under the carried line one.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].lines, (std::vector<std::string>{"p0l1", "p0l2", "p0l3"}));
    EXPECT_EQ(out[2].lines, (std::vector<std::string>{"p1l1", "p1l2", "p1l3"}));
    EXPECT_EQ(out[3].lines, (std::vector<std::string>{"p1l1", "p1l4", "p1l5"}));

    RepaginateSettings inserted;
    inserted.InsertLineOne = 1;
    inserted.DiscardLineOne = 1;
    out = Run(Numbered(2, 2), inserted);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].lines, (std::vector<std::string>{"", "p0l1", "p0l2"}));
}

// PreserveMode 1 with 2 leading and 1 trailing kept on ten pages: pages 0,
// 1 and 9 as they were, 2 to 8 repaginated; kept counts past the page
// count leave no range, every page copied.
TEST_F(RepaginateTest, KeptPagesStayOutsideTheRange)
{
    RepaginateSettings s;
    s.Repaginate = 1;
    s.RepaginateLines = 7;
    s.InsertLineOne = 1;
    s.PreserveMode = 1;
    s.StartIgnore = 2;
    s.EndIgnore = 1;
    auto out = Run(Numbered(10, 5), s);
    // 2 kept + ceil(35 / 7) = 5 + 1 kept.
    ASSERT_EQ(out.size(), 8u);
    EXPECT_EQ(out[1].lines.size(), 5u);
    EXPECT_EQ(out[2].lines.size(), 7u);
    EXPECT_EQ(out[6].lines.back(), "p8l5");
    EXPECT_EQ(out[7].lines.front(), "p9l1");
    EXPECT_EQ(out[7].number, 8u);

    RepaginateSettings past = s;
    past.StartIgnore = 3;
    past.EndIgnore = 40;
    out = Run(Numbered(4, 5), past);
    ASSERT_EQ(out.size(), 4u);
    for (const RPage& p : out)
        EXPECT_EQ(p.lines.size(), 5u);
}

// Re-wrapping joins a word broken after its hyphen, keeps a blank after a
// lone or double hyphen, and writes a word longer than the width whole.
TEST_F(RepaginateTest, RewrapJoinsAndBreaks)
{
    CTXRepaginator r;
    const struct {
        const char* name;
        std::vector<std::string> in;
        int width;
        std::vector<std::string> out;
    } rows[] = {
        {"hyphen joins", {"the well-", "known fact"}, 40, {"the well-known fact"}},
        {"lone hyphen", {"a -", "b -- c"}, 40, {"a - b -- c"}},
        {"long word", {std::string(12, 'x') + " y"}, 8, {std::string(12, 'x'), "y"}},
        {"wrap", {"one two three", "four five"}, 9, {"one two", "three", "four five"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CTXRepaginator rep;
        std::string carry;
        int32_t previous = 0;
        std::vector<std::string> written;
        for (const std::string& in : row.in) {
            std::string text = in;
            bool qa = false, col = false, complete = false;
            rep.RewrapLine(row.width, text, carry, previous, qa, col, complete);
            if (complete)
                written.push_back(text);
            while (static_cast<int>(carry.size()) > row.width) {
                text = carry;
                carry.clear();
                rep.RewrapLine(row.width, text, carry, previous, qa, col, complete);
                if (complete)
                    written.push_back(text);
            }
        }
        if (!carry.empty())
            written.push_back(carry);
        EXPECT_EQ(written, row.out);
    }
}

// A page that cannot be read, or a write that fails, ends the run with
// false.
TEST_F(RepaginateTest, FailuresAreReported)
{
    const std::string src = Source(Numbered(3, 4));
    const std::string out = dir.Path() + "/fail.tmp";
    RepaginateSettings s;
    uint32_t count = 0;
    for (const char* part : {"pages.lump", "fail.tmp"}) {
        SCOPED_TRACE(part);
        platform::fs::FaultyFileSystem faults([&](const platform::fs::Call& c) {
            return c.op == platform::fs::Op::Write && c.path.find(part) != std::string::npos
                       ? platform::fs::Fault::Error(ENOSPC)
                       : platform::fs::Fault::None();
        });
        EXPECT_FALSE(RepaginateTranscript(src, out, s, count));
        EXPECT_FALSE(qvtest::Exists(out));
    }
    EXPECT_FALSE(RepaginateTranscript(dir.Path() + "/missing.tmp", out, s, count));
}

namespace {

// A source one of whose pages cannot be read.
class MissingPageFile : public CTXFile {
public:
    CTranscriptPage* GetPage(uint32_t index) override { return index == 1 ? nullptr : CTXFile::GetPage(index); }
};

}  // namespace

// A page that cannot be read is not passed over: the run fails with
// "NOPAGE" and leaves no output.
TEST_F(RepaginateTest, UnreadablePageFailsTheRun)
{
    const std::string src = Source(Numbered(3, 4));
    const std::string out = dir.Path() + "/nopage.tmp";
    MissingPageFile file;
    ASSERT_TRUE(file.Open(src, CTranscriptKey()));
    RepaginateSettings s;
    CTXRepaginator repaginator;
    uint32_t count = 0;
    XErrClear();
    EXPECT_FALSE(repaginator.RepaginatePages(file, out, s, count));
    EXPECT_EQ(XErrGetCode(), "NOPAGE");
    EXPECT_EQ(XErrGetHandler()->GetMessage(), "Page 2 of the transcript could not be read.");
    EXPECT_FALSE(qvtest::Exists(out));
}
