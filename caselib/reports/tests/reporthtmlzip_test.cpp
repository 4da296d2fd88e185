#include "caselib/reports/reporthtmlzip.h"

#include "platform/fs/faultfs.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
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

    // A zip written byte by byte whose members hold nothing but zeros, each
    // its size in whole MiB: every MiB is the same 1 KiB deflate block (a
    // full flush forgets the history), so a GiB takes a MiB of zip and no
    // time to make.
    std::string MakeZeroZip(const std::string& file, const std::vector<std::pair<std::string, uint32_t>>& members)
    {
        std::string script = R"(import sys, struct, zlib
z = bytes(1 << 20)
c = zlib.compressobj(9, zlib.DEFLATED, -15)
block = c.compress(z) + c.flush(zlib.Z_FULL_FLUSH)
end = c.flush()
crcs = {}
out = open(sys.argv[1], 'wb')
central = b''
for arg in sys.argv[2:]:
    name, mib = arg.rsplit(':', 1)
    mib = int(mib)
    if mib not in crcs:
        crc = 0
        for i in range(mib):
            crc = zlib.crc32(z, crc)
        crcs[mib] = crc
    size = mib << 20
    packed = len(block) * mib + len(end)
    at = out.tell()
    fields = struct.pack('<HHHHHIII', 20, 0, 8, 0, 0, crcs[mib], packed, size)
    n = name.encode()
    out.write(b'PK\x03\x04' + fields + struct.pack('<HH', len(n), 0) + n)
    for i in range(mib):
        out.write(block)
    out.write(end)
    central += b'PK\x01\x02' + struct.pack('<H', 20) + fields + struct.pack('<HHHHHII', len(n), 0, 0, 0, 0, 0, at) + n
start = out.tell()
out.write(central)
count = len(sys.argv) - 2
out.write(b'PK\x05\x06' + struct.pack('<HHHHIIH', 0, 0, count, count, len(central), start, 0))
)";
        const std::string path = m_dir.Path() + "/" + file;
        std::vector<std::string> args{"python3", "-c", script, path};
        for (const auto& [name, mib] : members)
            args.push_back(name + ":" + std::to_string(mib));
        EXPECT_TRUE(qvtest::RunToolText(args).has_value());
        return path;
    }
    // The names below folder, relative, sorted.
    static std::vector<std::string> Tree(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
            names.push_back(std::filesystem::relative(e.path(), folder).string() + (e.is_directory() ? "/" : ""));
        std::sort(names.begin(), names.end());
        return names;
    }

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

// A zip that inflates far past what a report holds is refused from its
// declared sizes before a byte is inflated: the page the user had stays and
// nothing else is written. One member of 1 GiB (a 1 MiB zip), members each
// within bounds that together pass them, and too many members.
TEST_F(ReportHtmlZipTest, AZipPastTheBoundsOfAReportChangesNothing)
{
    std::vector<std::pair<std::string, uint32_t>> many;
    for (int32_t i = 0; i <= CReportHtmlUnZipper::kMaxMembers; ++i)
        many.push_back({"m" + std::to_string(i) + ".png", 0});
    const struct {
        const char* name;
        std::vector<std::pair<std::string, uint32_t>> members;
        uint64_t declared;
    } rows[] = {
        {"one member of 1 GiB", {{"report.html", 1024}}, uint64_t(1) << 30},
        {"three of 200 MiB", {{"a.png", 200}, {"b.png", 200}, {"report.html", 200}}, uint64_t(600) << 20},
        {"too many members", many, 0},
    };
    static_assert(CReportHtmlUnZipper::kMaxMemberBytes < (uint64_t(1) << 30));
    static_assert(CReportHtmlUnZipper::kMaxMemberBytes >= (uint64_t(200) << 20) &&
                  CReportHtmlUnZipper::kMaxTotalBytes < (uint64_t(600) << 20));
    ASSERT_TRUE(CReportHtmlUnZipper(MakeZip("old.zip", {{"report.html", "old"}})).Run(Out("r.html")));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string zip = MakeZeroZip("bomb.zip", row.members);
        // An outside reader sees the archive as it is meant: its members
        // and the sizes they inflate to.
        const std::optional<std::string> listing = qvtest::RunToolText({"unzip", "-l", zip});
        ASSERT_TRUE(listing.has_value());
        EXPECT_NE(listing->find(std::to_string(row.declared) + "  "), std::string::npos) << *listing;
        EXPECT_NE(listing->find(std::to_string(row.members.size()) + " file"), std::string::npos) << *listing;
        struct stat st {};
        ASSERT_EQ(::stat(zip.c_str(), &st), 0);
        if (row.declared > 0) {
            EXPECT_LT(uint64_t(st.st_size), row.declared / 1000);  // a thousandfold
        }

        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(CReportHtmlUnZipper(zip).Run(Out("r.html")));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "inflated after all";
        // (Not printed when it differs: it may be a GiB of zeros.)
        EXPECT_TRUE(Read(Out("r.html")) == "old") << "the old page is gone";
        EXPECT_EQ(Tree(m_dir.Path() + "/out"), std::vector<std::string>{"r.html"});
    }
}

// Each member's name is matched against the folder's names once read, not
// by reading the folder again: 20,000 members go in place in seconds (they
// took minutes), each where the archive's listing says, a name differing
// only in case replacing the file that is there.
TEST_F(ReportHtmlZipTest, TwentyThousandMembersExtractInSeconds)
{
    constexpr int kMembers = 20000;
    std::string script = "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                         "z.writestr('report.html', '<html>page</html>')\n"
                         "for i in range(" + std::to_string(kMembers - 1) + "):\n"
                         "    z.writestr(('img/%d/p%05d.png' if i % 2 else 'S%05d.css') % ((i // 1000, i) if i % 2 else i), 'member %d' % i)\n"
                         "z.close()\n";
    const std::string zip = m_dir.Path() + "/many.zip";
    ASSERT_TRUE(qvtest::RunToolText({"python3", "-c", script, zip}).has_value());
    const std::string out = m_dir.Path() + "/out";
    ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
    std::ofstream(out + "/s00000.css") << "before";  // the case differs from the member's

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(CReportHtmlUnZipper(zip).Run(out + "/chosen.html"));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(30)) << "20,000 members took "
                                              << std::chrono::duration_cast<std::chrono::seconds>(took).count() << " s";

    // The files are the members zipinfo lists (with their folders), but for
    // the page's name and the file matched in another case.
    const std::optional<std::string> names = qvtest::RunToolText({"zipinfo", "-1", zip});
    ASSERT_TRUE(names.has_value());
    std::set<std::string> expected{"chosen.html", "s00000.css"};
    std::istringstream lines(*names);
    for (std::string name; std::getline(lines, name);) {
        if (name == "report.html" || name == "S00000.css")
            continue;
        for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
            expected.insert(name.substr(0, slash + 1));
        expected.insert(name);
    }
    EXPECT_EQ(expected.size(), kMembers + 1 + 20u);  // and img/ with its 20 folders
    const std::vector<std::string> tree = Tree(out);
    ASSERT_EQ(std::set<std::string>(tree.begin(), tree.end()), expected);
    EXPECT_EQ(Read(out + "/chosen.html"), "<html>page</html>");
    EXPECT_EQ(Read(out + "/s00000.css"), "member 0");
    for (const char* name : {"S00002.css", "img/0/p00001.png", "img/19/p19997.png"})
        EXPECT_EQ(Read(out + "/" + name), qvtest::RunToolText({"unzip", "-p", zip, name})) << name;
}

// A report that fails partway (here the write of its last file) puts none
// of its files in place: the old page and the files beside it stay, and
// neither the folders made for it nor a temporary is left.
TEST_F(ReportHtmlZipTest, AReportThatFailsPartwayKeepsTheOldOne)
{
    ASSERT_TRUE(
        CReportHtmlUnZipper(MakeZip("old.zip", {{"report.html", "old"}, {"style.css", "old style"}})).Run(Out("r.html")));
    const std::string zip = MakeZip("r.zip", {{"report.html", "new"},
                                              {"style.css", "new style"},
                                              {"img/a/logo.png", "logo"},
                                              {"last.png", std::string(10000, 'n')}});
    for (const platform::fs::Op op : {platform::fs::Op::Write, platform::fs::Op::Create, platform::fs::Op::Rename}) {
        SCOPED_TRACE(platform::fs::OpName(op));
        {
            platform::fs::FaultyFileSystem fs;
            // The fourth file written is the page (written last); the third
            // rename would be the page's too.
            fs.FailNth(op, op == platform::fs::Op::Rename ? 4 : 3, ENOSPC, m_dir.Path() + "/out");
            EXPECT_FALSE(CReportHtmlUnZipper(zip).Run(Out("r.html")));
        }
        EXPECT_EQ(Read(Out("r.html")), "old");
        if (op != platform::fs::Op::Rename) {
            EXPECT_EQ(Read(Out("style.css")), "old style");
            EXPECT_EQ(Tree(m_dir.Path() + "/out"), (std::vector<std::string>{"r.html", "style.css"}));
        }
    }
}

}  // namespace
