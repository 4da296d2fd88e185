// The file requests of the remote access client against the server
// stand-in: downloads (plain, gzipped, unchanged copies), package members,
// uploads with their query, removal and existence, navigation XML, index
// updates and task progress.
#include "repository/manager/rasclient.h"
#include "repository/manager/tests/rastest.h"

#include "util/ripemd160.h"
#include "util/xmldoc.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using rastest::Reply;
using rastest::Xml;

// Reads the whole file in binary mode. A path that cannot be opened gives an empty string, so a
// comparison with non-empty text also proves that the file is there.
std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Packs the text in a single deflate call with no loop, so the output buffer must take the whole
// stream at once. The 256 spare bytes leave room for header and trailer when the text is short: 6
// bytes of text get a buffer of 262.
std::string Gzipped(const std::string& text)
{
    z_stream z{};
    // 15 is the largest window size; adding 16 makes zlib write a gzip header and trailer instead
    // of its own wrapper.
    deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(text.size() + 256, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // Cuts the unused end of the buffer. Otherwise the reply body would carry zero bytes after the
    // gzip trailer.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Gives a test its own path on the server, its own temporary folder and a client for both. The
// path is built from the test name, which keeps scripted replies and logged requests apart from
// those of other tests.
class RASFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RASTEST_REQUIRE_STANDIN();
        m_ns = std::string("f_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        rastest::Reset(m_ns);
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/qvrasfilesXXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        m_dir = name;
        SRASConnectionInfo record;
        record.host = rastest::Host();
        record.port = rastest::Port();
        record.path = m_ns;
        // The angle brackets make escaping visible in the requests: the id appears with entities
        // in XML bodies and as S%3C1%3E in the upload query.
        record.sessionId = "S<1>";
        m_client = std::make_unique<CRASClient>(record);
    }
    // The recursive removal also takes folders with something in them. If SetUp stopped before
    // m_dir was set, the quoted name is empty and nothing is removed.
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    // Returns the log as it stands at the call, so a test takes it after the last request it wants
    // to see.
    std::vector<rastest::Seen> Seen() { return rastest::Log(m_ns); }

    std::string m_ns;
    std::string m_dir;
    std::unique_ptr<CRASClient> m_client;
};

TEST_F(RASFilesTest, FileTypesAndUnknownTypesSendNothing)
{
    const std::pair<int32_t, const char*> known[] = {{0, "TX"},  {12, "EX"}, {19, "PL"}, {20, "RS"},
                                                     {23, "SA"}, {25, "VID"}, {30, "OU"}, {31, "OCR"}};
    for (const auto& [type, code] : known)
        EXPECT_EQ(m_client->GetFileType(type), code);
    // Type 35 has an empty code but is no error, type 7 has an empty code and raises 1220.
    // Clearing the number first shows that the lookup of 35 leaves it alone.
    m_client->m_nError = 0;
    EXPECT_EQ(m_client->GetFileType(35), "");
    EXPECT_EQ(m_client->m_nError, 0);
    EXPECT_EQ(m_client->GetFileType(7), "");
    EXPECT_EQ(m_client->m_nError, 1220);
    EXPECT_EQ(m_client->m_strError, "The file type specified is not supported");
    // A type without a code makes these calls fail before a request goes out, whether the lookup
    // set an error (7, 99) or not (35). The empty log below proves it.
    EXPECT_FALSE(m_client->FileExists(7, "a"));
    EXPECT_FALSE(m_client->RemoveFile(35, "a"));
    std::string destination = Path("d");
    EXPECT_FALSE(m_client->GetFile(99, {0, "1"}, destination, nullptr, false));
    EXPECT_TRUE(Seen().empty());
}

TEST_F(RASFilesTest, GetFileDownloadsPlainAndGzipped)
{
    const std::string content(5000, 'c');
    // The four GetFile calls below use these replies in order. Both error replies have status 299,
    // and the Number decides the result: 303 means the local copy is still good and counts as
    // success, 404 is a failure. The added z makes the second content differ from the first, so a
    // file left over from the first download cannot pass.
    rastest::Script(m_ns, {Reply{"GetFile.aspx", 200, {}, content, {}},
                           Reply{"GetFile.aspx", 200, {}, Gzipped(content + "z"), {}},
                           Xml("GetFile.aspx", "<DEVERROR Number=\"303\">Same</DEVERROR>", 299),
                           Xml("GetFile.aspx", "<DEVERROR Number=\"404\">No such file</DEVERROR>", 299)});
    std::string destination = Path("tx.ptx");
    ASSERT_TRUE(m_client->GetFile(0, {0, "A&B"}, destination, nullptr, false)) << m_client->m_strError;
    EXPECT_EQ(FileText(destination), content);

    // Gzipped over an existing read-only file.
    ::chmod(destination.c_str(), 0444);
    // A file with mode 0444 cannot simply be opened for writing by an ordinary user, so the client
    // has to remove it before it puts the unpacked content there.
    ASSERT_TRUE(m_client->GetFile(0, {0, "A&B"}, destination, nullptr, true)) << m_client->m_strError;
    EXPECT_EQ(FileText(destination), content + "z");

    // A local copy the server knows: nothing is written.
    std::ofstream(Path("local"), std::ios::binary) << "local copy";
    const std::string local = Path("local");
    std::string target = Path("never");
    // Passing a local copy adds its hash to the request. On the 303 reply the client points target
    // at the local copy instead of writing a new file, which is why the destination is passed as a
    // changeable string.
    ASSERT_TRUE(m_client->GetFile(0, {0, "A&B"}, target, &local, false));
    EXPECT_EQ(target, local);
    EXPECT_EQ(access(Path("never").c_str(), F_OK), -1);
    // Nothing was downloaded, so the digest is that of the local copy the caller now uses.
    EXPECT_EQ(m_client->GetLastFileDigest(), CCreateHash::CreateFileHash(local));

    std::string missing = Path("m");
    // A local copy does not rescue the call when the server reports another error; the reply's
    // number ends up in m_nError.
    EXPECT_FALSE(m_client->GetFile(0, {0, "A&B"}, missing, &local, false));
    EXPECT_EQ(m_client->m_nError, 404);

    const auto seen = Seen();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].body, "<GetFile><SessionID>S&lt;1&gt;</SessionID><File Type=\"TX\" GZip=\"False\">A&amp;B</File>"
                            "</GetFile>");
    EXPECT_NE(seen[1].body.find("GZip=\"True\""), std::string::npos);
    EXPECT_NE(seen[2].body.find("<Hash>" + CCreateHash::CreateFileHash(local) + "</Hash></GetFile>"),
              std::string::npos);
}

TEST_F(RASFilesTest, DestinationThatCannotBeReplaced)
{
    // The last check needs the third reply, so the two failing calls must each use one up. The
    // client therefore asks the server even when the destination turns out to be unusable.
    rastest::Script(m_ns, {Reply{"GetFile.aspx", 200, {}, Gzipped("zipped"), {}},
                           Reply{"GetFile.aspx", 200, {}, "plain", {}},
                           Reply{"GetFile.aspx", 200, {}, "not gzip at all", {}}});
    // A folder with something in it is never deleted to make room.
    const std::string folder = Path("busy");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    std::ofstream(folder + "/inside") << "x";
    std::string destination = folder;
    EXPECT_FALSE(m_client->GetFile(0, {0, "1"}, destination, nullptr, true));
    EXPECT_EQ(m_client->m_nError, 5);
    EXPECT_EQ(m_client->m_strError, "Unable to delete destination file: " + folder);
    EXPECT_EQ(FileText(folder + "/inside"), "x");
    // The parent folders do not exist, so there is nothing to delete, yet the failure has the same
    // number 5.
    std::string nowhere = Path("no/such/folder/file");
    EXPECT_FALSE(m_client->GetFile(0, {0, "1"}, nowhere, nullptr, false));
    EXPECT_EQ(m_client->m_nError, 5);
    // A reply that is not gzip passes through the decompression unchanged.
    std::string plain = Path("plain");
    ASSERT_TRUE(m_client->GetFile(0, {0, "1"}, plain, nullptr, true));
    EXPECT_EQ(FileText(plain), "not gzip at all");
}

TEST_F(RASFilesTest, GetPexFileSendsTheCrcAsSigned)
{
    rastest::Script(m_ns, {Reply{"GetPexFile.aspx", 200, {}, "member bytes", {}},
                           Xml("GetPexFile.aspx", "<DEVERROR Number=\"303\">Unchanged</DEVERROR>", 299)});
    // A CRC of 0 means that the caller has no copy to compare: the body checked below ends after
    // Name, with no ZipCRC element.
    ASSERT_TRUE(m_client->GetPexFile(12, {12, "7"}, "page 1.tif", Path("m"), 0, false));
    EXPECT_EQ(FileText(Path("m")), "member bytes");
    std::ofstream(Path("kept"), std::ios::binary) << "kept";
    // 4294967295 has all 32 bits set and reads as -1 when signed, which is the form sent. The 303
    // reply counts as success and leaves the file at the destination as it was.
    ASSERT_TRUE(m_client->GetPexFile(12, {12, "7"}, "page 1.tif", Path("kept"), 4294967295u, false));
    EXPECT_EQ(FileText(Path("kept")), "kept");
    const auto seen = Seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].body, "<GetPexFile><SessionID>S&lt;1&gt;</SessionID><File Type=\"EX\" GZip=\"False\">7</File>"
                            "<Name>page 1.tif</Name></GetPexFile>");
    EXPECT_NE(seen[1].body.find("<Name>page 1.tif</Name><ZipCRC>-1</ZipCRC></GetPexFile>"), std::string::npos);
}

TEST_F(RASFilesTest, PutFileSendsTheFileWithAnEncodedQuery)
{
    // The bytes run from 0 to 250 and start again, so zeros and line ends are among them. A period
    // of 251 does not line up with blocks of 256 or 4096 bytes, so a shifted or repeated block
    // would show in the comparison.
    std::string bytes(7000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i % 251);
    std::ofstream(Path("up"), std::ios::binary) << bytes;
    ASSERT_TRUE(m_client->PutFile(0, Path("up"), "my file & more.ptx", "ABC123", true)) << m_client->m_strError;
    // The local file is missing, so the call fails before sending; the log holds one request and
    // not two.
    EXPECT_FALSE(m_client->PutFile(0, Path("absent"), "x", "h", false));
    const auto seen = Seen();
    ASSERT_EQ(seen.size(), 1u);
    // A space becomes %20 and the ampersand %26. Left as it is, the ampersand would end the
    // FileName value and start a new query field.
    EXPECT_EQ(seen[0].path, "/" + m_ns +
                                "/PutFile.aspx?SessionID=S%3C1%3E&FileType=TX&GZip=True&FileName=my%20file%20%26%20more.ptx"
                                "&Hash=ABC123");
    EXPECT_EQ(seen[0].body, bytes);
}

TEST_F(RASFilesTest, ExistsRemoveAndNavigation)
{
    // The five FileExists replies show what counts as yes: the word true in FileExistsOK, in upper
    // or mixed case. Another word, another root element and text that is not XML all give false.
    rastest::Script(m_ns, {Xml("FileExists.aspx", "<FileExistsOK>True</FileExistsOK>"),
                           Xml("FileExists.aspx", "<FileExistsOK>TRUE</FileExistsOK>"),
                           Xml("FileExists.aspx", "<FileExistsOK>yes</FileExistsOK>"),
                           Xml("FileExists.aspx", "<Other>true</Other>"),
                           Xml("FileExists.aspx", "not xml"),
                           Xml("GetFileAnnotationNav.aspx", "<GetFileAnnotationNavOK><A/></GetFileAnnotationNavOK>"),
                           Xml("GetSearchNav.aspx", "<GetSearchNavOK><Hit/></GetSearchNavOK>")});
    EXPECT_TRUE(m_client->FileExists(0, "a.ptx"));
    EXPECT_TRUE(m_client->FileExists(0, "a.ptx"));
    EXPECT_FALSE(m_client->FileExists(0, "a.ptx"));
    EXPECT_FALSE(m_client->FileExists(0, "a.ptx"));
    EXPECT_FALSE(m_client->FileExists(0, "a.ptx"));
    // No reply is scripted for RemoveFile.aspx or GetFileTxExhibitNav.aspx, so these two calls
    // succeed on the server's default answer.
    EXPECT_TRUE(m_client->RemoveFile(19, "o'brien.pdf"));
    XMLDoc nav;
    ASSERT_TRUE(m_client->GetFileAnnotationNav(0, {0, "5"}, nav));
    EXPECT_NE(nav.FindRootChild("A"), nullptr);
    XMLDoc tx;
    ASSERT_TRUE(m_client->GetFileTxExhibitNav(12, {12, "6"}, tx));
    XMLDoc hits;
    // The last colour is written unsigned, as 4294967295, while the same number given as a CRC to
    // GetPexFile is sent as -1.
    ASSERT_TRUE(m_client->GetSearchNav(0, 44, 1, 2, 4294967295u, hits));
    const auto seen = Seen();
    ASSERT_EQ(seen.size(), 9u);
    EXPECT_EQ(seen[0].body, "<FileExists><SessionID>S&lt;1&gt;</SessionID><File Type=\"TX\">a.ptx</File></FileExists>");
    EXPECT_EQ(seen[5].body, "<RemoveFile><SessionID>S&lt;1&gt;</SessionID><File Type=\"PL\">o&apos;brien.pdf</File>"
                            "</RemoveFile>");
    EXPECT_EQ(seen[6].body, "<GetFileAnnotationNav><SessionID>S&lt;1&gt;</SessionID><File Type=\"TX\" ID=\"0\">5</File>"
                            "</GetFileAnnotationNav>");
    EXPECT_EQ(seen[7].path, "/" + m_ns + "/GetFileTxExhibitNav.aspx");
    // The comparison is byte for byte, so the space between Type and the equals sign is part of
    // the expected request.
    EXPECT_EQ(seen[8].body, "<GetSearchNav><SessionID>S&lt;1&gt;</SessionID><File Type =\"TX\">44</File>"
                            "<Colors Issue=\"1\" AutoTag=\"2\" QuickMark=\"4294967295\"></Colors></GetSearchNav>");
}

TEST_F(RASFilesTest, SearchIndexAndTaskProgress)
{
    // Page names and reply roots are crossed on purpose in the first two replies: the build page
    // answers with the update root and the other way round. Both must be accepted.
    rastest::Script(m_ns, {Xml("BuildSearchIndex.aspx", "<UpdateSearchIndexOK>built 3</UpdateSearchIndexOK>"),
                           Xml("UpdateSearchIndex.aspx", "<BuildSearchIndexOK>updated</BuildSearchIndexOK>"),
                           Xml("UpdateSearchIndex.aspx", "<Nope/>"),
                           Xml("CheckQvWebTaskProgress.aspx", "<TaskProgressOK><ProgressPercent>40</ProgressPercent>"
                                                              "<ProgressString>Half way</ProgressString></TaskProgressOK>"),
                           Xml("CheckQvWebTaskProgress.aspx", "<TaskProgressOK><ProgressPercent>90</ProgressPercent>"
                                                              "</TaskProgressOK>"),
                           Xml("CheckQvWebTaskProgress.aspx", "<Other/>")});
    ASSERT_TRUE(m_client->UpdateSearchIndex(true));
    EXPECT_EQ(m_client->GetIndexUpdateText(), "built 3");
    ASSERT_TRUE(m_client->UpdateSearchIndex(false));
    EXPECT_EQ(m_client->GetIndexUpdateText(), "updated");
    // A reply with neither root fails and also clears the text, so the word from the previous
    // update is not shown again.
    EXPECT_FALSE(m_client->UpdateSearchIndex(false));
    EXPECT_EQ(m_client->GetIndexUpdateText(), "");

    // Neither start value occurs in a reply, so the checks below prove that the call filled in
    // both outputs.
    int32_t percent = -1;
    std::string text;
    ASSERT_TRUE(m_client->ReadTaskProgress("T&1", percent, text));
    EXPECT_EQ(percent, 40);
    EXPECT_EQ(text, "Half way");
    // Without both fields the reply is a failure, the outputs as they were:
    // a poll taking it for progress would wait on 40 for ever.
    EXPECT_FALSE(m_client->ReadTaskProgress("T&1", percent, text));
    EXPECT_EQ(m_client->m_strError, "The task progress reply lacks the progress.");
    // The failed reply did hold a percentage of 90. It is not copied out, because the text that
    // belongs with it is missing.
    EXPECT_EQ(percent, 40);
    EXPECT_EQ(text, "Half way");
    EXPECT_FALSE(m_client->ReadTaskProgress("T&1", percent, text));

    const auto seen = Seen();
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].path, "/" + m_ns + "/BuildSearchIndex.aspx");
    // The build page receives the same root element as the update page; the address alone tells
    // the two requests apart.
    EXPECT_EQ(seen[0].body, "<UpdateSearchIndex><SessionID>S&lt;1&gt;</SessionID></UpdateSearchIndex>");
    EXPECT_EQ(seen[1].path, "/" + m_ns + "/UpdateSearchIndex.aspx");
    EXPECT_EQ(seen[3].body, "<UpdateTaskProgress><SessionID>S&lt;1&gt;</SessionID><TaskID>T&amp;1</TaskID>"
                            "</UpdateTaskProgress>");
}

}  // namespace
