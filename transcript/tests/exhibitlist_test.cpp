#include "transcript/exhibitlist.h"

#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Entry {
    std::string written;
    std::string full;
    std::string reference;
    bool operator==(const Entry&) const = default;
};

void PrintTo(const Entry& e, std::ostream* os)
{
    *os << "{" << e.written << " | " << e.full << " | " << e.reference << "}";
}

// Collects the entries the way the package importer takes them.
class Collector : public pqvc::CExhibitQVFileParser {
public:
    int OnEntry() override
    {
        entries.push_back({m_writtenFile, m_fullPath, m_reference});
        return entries.size() == stopAfter ? stopStatus : 0;
    }
    std::vector<Entry> entries;
    size_t stopAfter = 0;
    int stopStatus = 0;
};

int ParseText(Collector& c, const std::string& text)
{
    qvtest::TempFile f("qvexh-");
    EXPECT_TRUE(f.Write(text));
    return c.Parse(f.Path());
}

// One \p line serves the entries that follow it; each keeps its own reference.
TEST(ExhibitList, FileLineServesLaterEntries)
{
    Collector c;
    c.SetPackageFolder("C:\\pkg");
    EXPECT_EQ(0, ParseText(c, "\\p=exh\\a.pdf\r\n\\{\r\n\\r=Ex 1\r\n\\}\r\n"
                              "\\{\r\n\\r=Ex 2\r\n\\}\r\n"));
    const std::vector<Entry> want = {{"exh\\a.pdf", "C:\\pkg\\exh\\a.pdf", "Ex 1"},
                                     {"exh\\a.pdf", "C:\\pkg\\exh\\a.pdf", "Ex 2"}};
    EXPECT_EQ(want, c.entries);
}

// Lines that mean nothing are ignored; a \} without \{ hands nothing on; the
// value is everything after the first '='.
TEST(ExhibitList, IgnoredLinesAndValues)
{
    Collector c;
    c.SetPackageFolder("/pkg");
    EXPECT_EQ(0, ParseText(c, "\\}\n"                 // no entry open
                              " \\{\n"                // not a backslash first
                              "p=x\n\\x=y\n"
                              "\\{\n\\pfile\n\\r=a=b\n\\}\n"  // \p without '=' gives empty
                              "\\{\n\\p=\\lead.tif\n\\}"));   // last line without a line end
    ASSERT_EQ(2u, c.entries.size());
    EXPECT_EQ((Entry{"", "", "a=b"}), c.entries[0]);
    EXPECT_EQ((Entry{"\\lead.tif", "/pkg/lead.tif", "a=b"}), c.entries[1]);
}

// Carriage returns alone end lines too, and the line after one is not lost;
// an overlong line keeps its first 1023 characters and its tail is no line.
TEST(ExhibitList, LineEndsAndOverlongLines)
{
    Collector c;
    const std::string tail = "\\r=tail-must-not-count";
    const std::string longRef = "\\r=" + std::string(1100, 'x') + tail;
    EXPECT_EQ(0, ParseText(c, "\\{\r\\r=one\r\\}\r\\{\n" + longRef + "\n\\}\n"));
    ASSERT_EQ(2u, c.entries.size());
    EXPECT_EQ("one", c.entries[0].reference);
    EXPECT_EQ(std::string(1020, 'x'), c.entries[1].reference);  // 1023 characters less "\\r="
}

// A file from the data never points outside the package folder.
TEST(ExhibitList, PathsOutsideThePackageGetNoFullPath)
{
    for (const char* value : {"..\\..\\etc\\passwd", "a\\..\\..\\b", "C:\\x", "\\\\srv\\s\\x",
                              "/etc/passwd", "a/../../b", ".."}) {
        SCOPED_TRACE(value);
        pqvc::CExhibitQVFileParser p;
        p.SetPackageFolder("/pkg");
        EXPECT_EQ(0, p.SetFile((std::string("\\p=") + value).c_str()));
        EXPECT_EQ(value, p.GetWrittenFile());
        EXPECT_EQ("", p.GetFullPath());
    }
    pqvc::CExhibitQVFileParser p;
    p.SetPackageFolder("/pkg");
    p.SetFile("\\p=a..b\\c.pdf");  // dots inside a name are fine
    EXPECT_EQ("/pkg/a..b/c.pdf", p.GetFullPath());
}

// The owner's statuses stop the parse and are mapped; a missing file gives 4.
TEST(ExhibitList, StatusesAndMissingFile)
{
    const std::pair<int, int> map[] = {{1, 1}, {2, 7}, {3, 6}, {4, 5}, {5, 4}, {9, 1}, {-1, 1}};
    for (auto [status, result] : map) {
        SCOPED_TRACE(status);
        Collector c;
        c.stopAfter = 1;
        c.stopStatus = status;
        EXPECT_EQ(result, ParseText(c, "\\{\n\\r=a\n\\}\n\\{\n\\r=b\n\\}\n"));
        EXPECT_EQ(1u, c.entries.size());  // nothing after the stop
        EXPECT_TRUE(c.IsInEntry());
    }
    Collector c;
    EXPECT_EQ(4, c.Parse("/nonexistent-qv/transcript.exh"));
    EXPECT_FALSE(c.Close());
    EXPECT_EQ(nullptr, c.ReadLine());
}

}  // namespace
