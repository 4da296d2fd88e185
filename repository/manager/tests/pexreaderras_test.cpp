// The package reader of remote cases against the server stand-in: the
// package's place gives the content id and kind, members are fetched one
// by one into the package's folder and found there later (again with the
// refetch mark), hostile member names and refused fetches fail.
#include "repository/manager/pexreaderras.h"
#include "repository/manager/rasclient.h"
#include "repository/manager/tests/rastest.h"

#include "bundle/pexauxdata.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using NGRepos::CPEXReaderRAS;
using rastest::Reply;

std::string MemberText(const std::string& path)
{
    // A file that can't be opened gives the same empty text as an empty file, so absence is
    // checked with MemberExists instead.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool MemberExists(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

class PEXReaderRASTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RASTEST_REQUIRE_STANDIN();
        // The test's own name keeps its script and log apart from those of the other tests; the
        // client gets the same name, so Log(m_ns) shows this client's requests.
        m_ns = std::string("p_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        rastest::Reset(m_ns);
        m_client = std::make_shared<CRASClient>(rastest::Host(), m_ns, false, rastest::Port());
        m_folder = m_dir.Path() + "/Pleadings/1234";
        // mkdir makes one level at a time, so the kind's folder has to come before the package's.
        ASSERT_EQ(::mkdir((m_dir.Path() + "/Pleadings").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(m_folder.c_str(), 0700), 0);
        m_reader = NGRepos::CPEXReaderFactoryRAS(m_client).CreateReader();
        m_ras = dynamic_cast<CPEXReaderRAS*>(m_reader.get());
        ASSERT_TRUE(m_ras);
        // No 1234.pex is ever created here: Open has to succeed on the path alone.
        ASSERT_TRUE(m_ras->Open(m_folder + "/1234.pex"));
    }
    size_t Fetches() const
    {
        size_t n = 0;
        // Adds one for each logged request whose path names the member page; other requests don't
        // count.
        for (const rastest::Seen& s : rastest::Log(m_ns))
            n += s.path.find("GetPexFile.aspx") != std::string::npos;
        return n;
    }
    // Declared first and so destroyed last: the folder outlives the reader that writes into it.
    qvtest::TempDir m_dir;
    std::string m_ns;
    std::string m_folder;
    std::shared_ptr<CRASClient> m_client;
    std::unique_ptr<IPEXReader> m_reader;
    // A second view of the object m_reader owns, for calls IPEXReader lacks; never deleted through
    // this pointer.
    CPEXReaderRAS* m_ras = nullptr;
};

TEST_F(PEXReaderRASTest, ThePackagesPlaceNamesItsContentAndKind)
{
    EXPECT_EQ(m_ras->GetContentId(), "1234");
    EXPECT_EQ(m_ras->GetDataType(), 19);
    EXPECT_EQ(m_ras->GetPackageFolder(), m_folder);
    CPEXReaderRAS other(m_client);
    // The kind's folder is matched whatever its case: "exhibits" gives 12 here and "OUTLINES"
    // gives 30 below.
    ASSERT_TRUE(other.Open("/cache/exhibits/77/77.pex"));
    EXPECT_EQ(other.GetContentId(), "77");
    EXPECT_EQ(other.GetDataType(), 12);
    ASSERT_TRUE(other.Open("/cache/OUTLINES/8/8.pex"));
    EXPECT_EQ(other.GetDataType(), 30);
    // Depends on the Open just before it: 30 is left over from OUTLINES, while the content id
    // still changes to 9.
    ASSERT_TRUE(other.Open("/cache/Elsewhere/9/9.pex"));
    EXPECT_EQ(other.GetDataType(), 30) << "an unknown kind keeps the type";

    // A pointer file names the package; an empty one fails.
    FILE* pointer = std::tmpfile();
    ASSERT_TRUE(pointer);
    EXPECT_FALSE(other.OpenStream(pointer));
    std::fputs("/cache/Research/5/5.pex", pointer);
    // Moves back to the start so the path can be read; C also requires a reposition between
    // writing and reading one stream.
    std::rewind(pointer);
    EXPECT_TRUE(other.OpenStream(pointer));
    std::fclose(pointer);
    EXPECT_EQ(other.GetContentId(), "5");
    EXPECT_EQ(other.GetDataType(), 20);
    EXPECT_EQ(Fetches(), 0u);
}

TEST_F(PEXReaderRASTest, MembersAreFetchedOnceUnlessRefetched)
{
    // The second reply stays unused until the refetch mark is set, so an unwanted second fetch
    // would show as "page one again".
    rastest::Script(m_ns, {Reply{"GetPexFile.aspx", 200, {}, "page one", {}},
                           Reply{"GetPexFile.aspx", 200, {}, "page one again", {}}});
    CPexAuxDataPage page;
    page.File.FileName = "p1.tif";
    std::string path;
    ASSERT_TRUE(m_reader->ExtractPage(&page, path));
    EXPECT_EQ(path, m_folder + "/p1.tif");
    EXPECT_EQ(MemberText(path), "page one");
    const std::vector<rastest::Seen> seen = rastest::Log(m_ns);
    ASSERT_EQ(seen.size(), 1u);
    // Both values come from the package's path: PL goes with Pleadings, and 1234 is the folder's
    // name.
    EXPECT_NE(seen[0].body.find("<File Type=\"PL\" GZip=\"False\">1234</File><Name>p1.tif</Name>"), std::string::npos)
        << seen[0].body;

    void* buffer = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(m_reader->ReadPageToBuffer(&page, &buffer, &size));
    // The length comes from size, as the buffer isn't assumed to end in a null; the caller
    // releases it with free.
    EXPECT_EQ(std::string(static_cast<const char*>(buffer), size), "page one");
    std::free(buffer);
    EXPECT_EQ(Fetches(), 1u) << "found in the cache";

    m_ras->SetRefetch(true);
    ASSERT_TRUE(m_reader->ExtractPage(&page, path));
    EXPECT_EQ(MemberText(path), "page one again");
    EXPECT_EQ(Fetches(), 2u);
}

TEST_F(PEXReaderRASTest, AuxDataOcrAndPageMarkUp)
{
    const std::string aux =
        "<?xml version=\"1.0\"?>\n<AuxData><Document GUID=\"G-1\" Name=\"Smith &amp; Co\"></Document></AuxData>\n";
    // The order must match the calls below: aux data, the broken aux data, OCR, page markup.
    rastest::Script(m_ns, {Reply{"GetPexFile.aspx", 200, {}, aux, {}},
                           Reply{"GetPexFile.aspx", 200, {}, "not xml <", {}},
                           Reply{"GetPexFile.aspx", 200, {}, "<OCR/>", {}},
                           Reply{"GetPexFile.aspx", 200, {}, "<PAGEML/>", {}}});
    CPexAuxData data;
    ASSERT_TRUE(m_reader->ReadAuxData(&data, 0x01));
    EXPECT_EQ(data.GUID, "G-1");
    // With the refetch mark every read fetches it anew: a broken one fails.
    m_ras->SetRefetch(true);
    CPexAuxData again;
    EXPECT_FALSE(m_reader->ReadAuxData(&again, 0x01));
    // Neither of the next two members is in the folder yet, so they are fetched even without the
    // mark.
    m_ras->SetRefetch(false);
    std::string path;
    ASSERT_TRUE(m_reader->ExtractOcr(path));
    EXPECT_EQ(path, m_folder + "/OCR.xml");
    ASSERT_TRUE(m_reader->ExtractPageML(path));
    EXPECT_EQ(MemberText(path), "<PAGEML/>");
    // Both loads give null although OCR.xml and the page markup were fetched just above.
    EXPECT_EQ(m_reader->LoadOcrDocument(), nullptr);
    EXPECT_EQ(m_reader->LoadPageMLDocument(), nullptr);
    void* buffer = nullptr;
    uint32_t size = 0;
    EXPECT_FALSE(m_reader->ReadAuxDataToBuffer(&buffer, &size));
}

TEST_F(PEXReaderRASTest, HostileNamesAndRefusedFetches)
{
    CPexAuxDataFile attachment("A", "../../escaped.txt");
    std::string path;
    // Covers climbing out, a subfolder, a backslash, an empty name and the parent itself; each
    // must be refused before any request is sent.
    for (const char* name : {"../../escaped.txt", "sub/x", "a\\b", "", ".."}) {
        attachment.FileName = name;
        EXPECT_FALSE(m_reader->ExtractAttachment(&attachment, path)) << name;
    }
    EXPECT_EQ(Fetches(), 0u);
    // From Pleadings/1234 two steps up lead to the temporary folder's root, which is where the
    // first name would have landed.
    EXPECT_FALSE(MemberExists(m_dir.Path() + "/escaped.txt"));

    // The refusals arrive with status 299, still in the success range, so the failure has to be
    // read from the DEVERROR body; its Number becomes the client's m_nError.
    rastest::Script(m_ns, {rastest::Xml("GetPexFile.aspx", "<DEVERROR Number=\"404\">no such member</DEVERROR>", 299),
                           rastest::Xml("GetPexFile.aspx", "<DEVERROR Number=\"303\">Unchanged</DEVERROR>", 299),
                           Reply{"GetPexFile.aspx", 200, {}, "attached", {}}});
    attachment.FileName = "note.txt";
    EXPECT_FALSE(m_reader->ExtractAttachment(&attachment, path));
    EXPECT_EQ(m_client->m_nError, 404);
    EXPECT_FALSE(MemberExists(m_folder + "/note.txt"));
    // "Unchanged" wrote nothing, so there is no member to give.
    EXPECT_FALSE(m_reader->ExtractAttachment(&attachment, path));
    // Takes the third reply without the refetch mark: the two failures left no file behind that
    // could pass for the member.
    ASSERT_TRUE(m_reader->ExtractAttachment(&attachment, path));
    EXPECT_EQ(MemberText(m_folder + "/note.txt"), "attached");
}

}  // namespace
