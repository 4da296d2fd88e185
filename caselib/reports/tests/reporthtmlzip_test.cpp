#include "caselib/reports/reporthtmlzip.h"

#include "platform/fs/faultfs.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

class ReportHtmlZipTest : public ::testing::Test {
protected:
    // A zip made by Python's zipfile (an outside writer) from name/text pairs.
    std::string MakeZip(const std::string& file, const std::vector<std::pair<std::string, std::string>>& members)
    {
        std::string script = "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n";
        for (const auto& [name, text] : members)
            script += "z.writestr(" + Py(name) + ", " + Py(text) + ")\n";
        script += "z.close()\n";
        const std::string path = m_dir.Path() + "/" + file;
        EXPECT_TRUE(qvtest::RunToolText({"python3", "-c", script, path}).has_value());
        return path;
    }
    static std::string Py(const std::string& text)
    {
        std::string out = "'";
        for (char c : text)
            out += c == '\'' || c == '\\' ? std::string("\\") + c : std::string(1, c);
        return out + "'";
    }
    static std::optional<std::string> Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    std::string Out(const std::string& name) const { return m_dir.Path() + "/out/" + name; }

    qvtest::TempDir m_dir{"qvhtmlzip-"};
};

TEST_F(ReportHtmlZipTest, ThePageTakesTheChosenPathAndTheRestGoBelowItsFolder)
{
    const std::string zip = MakeZip("r.zip", {{"report.html", "<html>page</html>"},
                                              {"style.css", "p{}"},
                                              {"images/logo.png", "PNG"},
                                              {"Upper.HTML", "not the page"}});
    auto unzipper = CreateReportHtmlUnZipper(zip);
    ASSERT_TRUE(unzipper);
    EXPECT_TRUE(unzipper->Run(Out("Chosen Name.htm")));
    EXPECT_EQ(Read(Out("Chosen Name.htm")), "<html>page</html>");
    EXPECT_EQ(Read(Out("style.css")), "p{}");
    EXPECT_EQ(Read(Out("images/logo.png")), "PNG");
    EXPECT_EQ(Read(Out("Upper.HTML")), "not the page");
    EXPECT_FALSE(Read(Out("report.html")));
    // Each unzipper extracts once.
    EXPECT_TRUE(unzipper->Run(Out("other.htm")));
    EXPECT_FALSE(Read(Out("other.htm")));
    EXPECT_FALSE(unzipper->Reserved("x"));
}

TEST_F(ReportHtmlZipTest, TheLaterOfTwoPagesWins)
{
    const std::string zip = MakeZip("two.zip", {{"a.html", "first"}, {"b.html", "second"}});
    EXPECT_TRUE(CReportHtmlUnZipper(zip).ExtractZipToClientHTMLPath(Out("r.html")));
    EXPECT_EQ(Read(Out("r.html")), "second");
}

TEST_F(ReportHtmlZipTest, MissingEmptyOrEscapingArchivesAnswerFalse)
{
    EXPECT_FALSE(CReportHtmlUnZipper(m_dir.Path() + "/none.zip").Run(Out("r.html")));
    EXPECT_FALSE(CReportHtmlUnZipper(MakeZip("empty.zip", {})).Run(Out("r.html")));

    const std::string zip = MakeZip("evil.zip", {{"../escaped.txt", "x"},
                                                 {"/abs.txt", "x"},
                                                 {"sub/../../up.txt", "x"},
                                                 {"report.html", "page"}});
    EXPECT_FALSE(CReportHtmlUnZipper(zip).Run(Out("r.html")));
    EXPECT_FALSE(Read(m_dir.Path() + "/escaped.txt"));
    EXPECT_FALSE(Read(m_dir.Path() + "/up.txt"));
    EXPECT_FALSE(Read("/abs.txt"));
    EXPECT_FALSE(Read(Out("abs.txt")));
    EXPECT_EQ(Read(Out("r.html")), "page");
}

TEST_F(ReportHtmlZipTest, ADamagedMemberIsNotWritten)
{
    const std::string zip = MakeZip("bad.zip", {{"report.html", std::string(5000, 'z')}, {"a.css", "kept"}});
    // Flip the stored CRC-32 of the first member's local header and central record.
    std::string bytes = *Read(zip);
    const size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    bytes[14] ^= 0x55;
    bytes[central + 16] ^= 0x55;
    std::ofstream(zip, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_FALSE(CReportHtmlUnZipper(zip).Run(Out("r.html")));
    EXPECT_FALSE(Read(Out("r.html")));
    EXPECT_EQ(Read(Out("a.css")), "kept");
}

TEST_F(ReportHtmlZipTest, AFailedWriteLeavesTheOldPage)
{
    const std::string zip = MakeZip("r.zip", {{"report.html", std::string(10000, 'n')}});
    ASSERT_TRUE(CReportHtmlUnZipper(MakeZip("old.zip", {{"report.html", "old"}})).Run(Out("r.html")));
    {
        platform::fs::FaultyFileSystem fs;
        fs.FailNth(platform::fs::Op::Write, 2, ENOSPC);
        EXPECT_FALSE(CReportHtmlUnZipper(zip).Run(Out("r.html")));
    }
    EXPECT_EQ(Read(Out("r.html")), "old");
}

}  // namespace
