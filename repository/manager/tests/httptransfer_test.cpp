// The HTTP transfer: the sinks on their own (memory, C files, the split
// file-plus-memory reply), gunzip, and the two posts against the remote
// access server stand-in with queued replies.
#include "repository/manager/httptransfer.h"
#include "repository/manager/tests/rastest.h"

#include "platform/http/drxhttp.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

using namespace NGRepos;
using rastest::Reply;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string ReadSink(CWebFile& sink)
{
    std::string text;
    // Seven bytes is shorter than most contents read here, so a sink must keep its place between
    // calls: 12 bytes come as 7, then 5, then 0 for the end.
    char block[7];
    for (uint32_t n; (n = sink.Read(block, sizeof block)) > 0;)
        text.append(block, n);
    return text;
}

// A folder of the test's own, removed afterwards.
class TransferFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp puts the real name in place of the X letters.
        char name[] = "/tmp/qvtransferXXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        m_dir = name;
    }
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    std::string m_dir;
};

// Leaves the zipped file at path and also returns its bytes, so it can prepare an input file for
// GunzipFile or the body of a queued reply.
std::string Gzip(const std::string& path, const std::string& text)
{
    gzFile out = gzopen(path.c_str(), "wb");
    gzwrite(out, text.data(), unsigned(text.size()));
    gzclose(out);
    return ReadAll(path);
}

using WebSinkTest = TransferFolder;

TEST_F(WebSinkTest, MemoryAndFileSinks)
{
    CWebMemFile memory;
    EXPECT_EQ(memory.Write("abc", 3), 3u);
    EXPECT_EQ(memory.Write("defghijkl", 9), 9u);
    EXPECT_EQ(memory.GetLength(), 12u);
    EXPECT_EQ(ReadSink(memory), "abcdefghijkl");
    // A memory sink has no file behind it, so Open is refused and the path is null.
    EXPECT_FALSE(memory.Open(Path("x")));
    EXPECT_EQ(memory.GetPath(), nullptr);
    memory.Reset();
    EXPECT_EQ(memory.GetLength(), 0u);

    CWebFileWriteStd writer;
    EXPECT_EQ(writer.Write("x", 1), 0u);  // no file yet
    ASSERT_TRUE(writer.Open(Path("reply")));
    EXPECT_EQ(writer.Write("", 0), 0u);
    EXPECT_EQ(writer.Write("0123456789", 10), 10u);
    EXPECT_EQ(writer.Write("abcdef", 6), 6u);
    EXPECT_EQ(writer.GetLength(), 16u);
    // Read in blocks, the whole file comes back once, then the end.
    EXPECT_EQ(ReadSink(writer), "0123456789abcdef");
    EXPECT_STREQ(writer.GetPath(), Path("reply").c_str());
    writer.Close();
    // Closing ends the sink's view of the file, so the length drops to 0 while the 16 bytes stay
    // on disk.
    EXPECT_EQ(writer.GetLength(), 0u);
    EXPECT_EQ(ReadAll(Path("reply")), "0123456789abcdef");

    CWebFileReadStd reader;
    EXPECT_FALSE(reader.Open(Path("missing")));
    ASSERT_TRUE(reader.Open(Path("reply")));
    EXPECT_EQ(reader.GetLength(), 16u);
    EXPECT_EQ(reader.Write("x", 1), 0u);
    EXPECT_EQ(ReadSink(reader), "0123456789abcdef");
    // Here Reset goes back to the start and keeps the content, unlike the memory sink above, which
    // it empties.
    reader.Reset();
    EXPECT_EQ(ReadSink(reader), "0123456789abcdef");
}

// The reply starts with a four-byte length, highest byte first, then that many bytes for the file;
// whatever follows is kept in memory as text. For example 0 0 0 4 sends four bytes to the file and
// leaves <X/> as the text, and 0 0 1 0 means 256.
TEST_F(WebSinkTest, SplitReplyIsTheSameInAnyBlocks)
{
    struct Case {
        std::string reply;
        std::string file;
        std::string xml;
    };
    // The length is given because the data holds a zero byte, at which a plain C string would end.
    const std::string data("\x01\x00\xff\x02", 4);
    const Case cases[] = {
        {std::string("\0\0\0\4", 4) + data + "<X/>", data, "<X/>"},
        {std::string("\0\0\0\0", 4) + "<GetContentExcerptOK/>", "", "<GetContentExcerptOK/>"},
        {std::string("\0\0\1\0", 4) + std::string(256, 'z'), std::string(256, 'z'), ""},
    };
    for (const Case& c : cases) {
        // Whole, the reply crosses both borders in one Write; byte by byte, the length must be
        // gathered over four calls; in threes, the first block ends inside the length and the
        // second holds its last byte plus file data.
        for (size_t block : {c.reply.size(), size_t(1), size_t(3)}) {
            CWebFileWriteEx sink;
            ASSERT_TRUE(sink.Open(Path("excerpt")));
            for (size_t at = 0; at < c.reply.size(); at += block) {
                const uint32_t n = uint32_t(std::min(block, c.reply.size() - at));
                // The full count must be reported even when a block is divided between length,
                // file and text, since a smaller count reads as a failed write.
                EXPECT_EQ(sink.Write(c.reply.data() + at, n), n);
            }
            // Closed first so that the file's bytes are on disk for ReadAll; the text part must
            // survive the close.
            sink.Close();
            EXPECT_EQ(ReadAll(Path("excerpt")), c.file) << block;
            EXPECT_EQ(sink.GetText(), c.xml) << block;
            EXPECT_EQ(sink.GetLength(), c.xml.size());
            EXPECT_EQ(ReadSink(sink), c.xml);
        }
    }
}

TEST_F(WebSinkTest, GunzipFile)
{
    const std::string text = std::string(10000, 'q') + "<DEVERROR Number=\"9\">zipped</DEVERROR>";
    Gzip(Path("a.gz"), text);
    CWebCopy copy("t");
    ASSERT_TRUE(copy.GunzipFile(Path("a.gz"), Path("a")));
    EXPECT_EQ(ReadAll(Path("a")), text);

    // Data that is not gzip passes through unchanged.
    std::ofstream(Path("plain"), std::ios::binary) << "not zipped at all";
    ASSERT_TRUE(copy.GunzipFile(Path("plain"), Path("plain.out")));
    EXPECT_EQ(ReadAll(Path("plain.out")), "not zipped at all");

    // The folder does not exist, so the output cannot be opened. The message names the output here
    // and the input in the next case.
    EXPECT_FALSE(copy.GunzipFile(Path("a.gz"), Path("no/such/folder")));
    EXPECT_EQ(copy.m_strError, "Failed to open '" + Path("no/such/folder") + "' for writing.");
    EXPECT_FALSE(copy.GunzipFile(Path("missing"), Path("b")));
    EXPECT_EQ(copy.m_strError, "Failed to find '" + Path("missing") + "' for reading.");

    // A gzip stream cut short is an error, not a short success.
    const std::string zipped = ReadAll(Path("a.gz"));
    std::ofstream(Path("cut.gz"), std::ios::binary) << zipped.substr(0, zipped.size() / 2);
    EXPECT_FALSE(copy.GunzipFile(Path("cut.gz"), Path("cut")));
}

// A progress sink that asks for a cancel once a stage is told.
class CancelOn : public CProgressWrap {
public:
    explicit CancelOn(std::string text) : CProgressWrap(nullptr), m_text(std::move(text)) {}
    void OnStatus(const char* text, bool& cancel) override
    {
        texts.emplace_back(text);
        // Set on every status, so stages other than the chosen one clear the flag. The comparison
        // is by content and needs the exact stage text.
        cancel = m_text == text;
    }
    std::vector<std::string> texts;

private:
    std::string m_text;
};

class WebCopyTest : public TransferFolder {
protected:
    void SetUp() override
    {
        TransferFolder::SetUp();
        RASTEST_REQUIRE_STANDIN();
        // Starts each test with a fresh state for this name, so the counts and the order read from
        // Log belong to the running test.
        rastest::Reset(kNs);
    }
    // The same word as the first folder in the posted paths, /transfer/, and the name under which
    // replies are queued and the log is read.
    static constexpr char kNs[] = "transfer";
};

TEST_F(WebCopyTest, PostSendsTheBodyAndTakesTheReply)
{
    rastest::Script(kNs, {rastest::Xml("Echo.aspx", "<EchoOK>done</EchoOK>"), rastest::Xml("Empty.aspx", "")});
    CWebProgress progress;
    CProgressWrap wrap(&progress);
    CWebCopy copy("Sandorian-WebCopy");
    // Before Connect a post must fail by itself; the log below holds two requests, so this one
    // never reached the server.
    EXPECT_FALSE(copy.PostFile("/transfer/Echo.aspx", nullptr, nullptr, &wrap));
    EXPECT_EQ(copy.m_strError, "Not connected.");
    ASSERT_TRUE(copy.Connect(rastest::Host(), false, rastest::Port(), &wrap));
    // Markup characters at the end show that the body travels as raw bytes, neither escaped nor
    // cut.
    const std::string body = std::string(5000, 'b') + "<&>";
    CWebMemFile request(body);
    CWebMemFile reply;
    copy.m_nReceiveTimeout = 30000;
    ASSERT_TRUE(copy.PostFile("/transfer/Echo.aspx", &request, &reply, &wrap)) << copy.m_strError;
    EXPECT_EQ(reply.GetText(), "<EchoOK>done</EchoOK>");
    EXPECT_EQ(progress.GetStatusText2(), "Request complete.");

    CWebMemFile nothing;
    CWebMemFile empty;
    // An empty body and an empty reply are both valid, so a length of 0 must not be taken for a
    // failure.
    ASSERT_TRUE(copy.PostFile("/transfer/Empty.aspx", &nothing, &empty, &wrap));
    EXPECT_EQ(empty.GetLength(), 0u);

    const auto seen = rastest::Log(kNs);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/transfer/Echo.aspx");
    EXPECT_EQ(seen[0].agent, "Sandorian-WebCopy");
    EXPECT_EQ(seen[0].contentType, "-");
    EXPECT_EQ(seen[0].body, body);
    EXPECT_EQ(seen[1].body, "");
}

TEST_F(WebCopyTest, FailuresOfAPost)
{
    const std::string zippedError = Gzip(Path("e.gz"), "<DEVERROR Number=\"1010\">Zipped trouble</DEVERROR>");
    rastest::Script(kNs, {
                             Reply{"Boom.aspx", 500, {}, "server broke", {}},
                             Reply{"Zip.aspx", 299, {{"Content-Encoding", "GZip"}}, zippedError, {}},
                             Reply{"Cut.aspx", 200, {}, "partial", "truncate"},
                             Reply{"Hang.aspx", 200, {}, "", "close"},
                             Reply{"Big.aspx", 200, {}, std::string(3000, 'x'), {}},
                             Reply{"Cancel.aspx", 200, {}, "never read", {}},
                         });
    CWebCopy copy("Sandorian-WebCopy");
    ASSERT_TRUE(copy.Connect(rastest::Host(), false, rastest::Port(), nullptr));
    CWebMemFile body("<x/>");
    {
        CWebMemFile reply;
        EXPECT_FALSE(copy.PostFile("/transfer/Boom.aspx", &body, &reply, nullptr));
        EXPECT_EQ(copy.m_nError, 500);
        EXPECT_EQ(copy.m_strError, "Http error code: 500");
        // The server's text is not passed on for a 500: the sink stays empty and the caller has
        // the status number alone.
        EXPECT_EQ(reply.GetLength(), 0u);
    }
    {
        CWebFileWriteStd reply;
        ASSERT_TRUE(reply.Open(Path("error.xml")));
        // A 299 counts as a failure, yet its body is delivered, because the description is in it.
        // It arrives unzipped, and the encoding's name is matched although it is written GZip.
        EXPECT_FALSE(copy.PostFile("/transfer/Zip.aspx", &body, &reply, nullptr));
        EXPECT_EQ(copy.m_strError, "299:Unknown Error, description in inline XML.");
        EXPECT_EQ(ReadSink(reply), "<DEVERROR Number=\"1010\">Zipped trouble</DEVERROR>");
    }
    // One reply stops short and the other connection closes without an answer. Neither may pass as
    // a short success, and the message must be the one belonging to the number in m_nError.
    for (const char* page : {"/transfer/Cut.aspx", "/transfer/Hang.aspx"}) {
        CWebMemFile reply;
        EXPECT_FALSE(copy.PostFile(page, &body, &reply, nullptr)) << page;
        EXPECT_NE(copy.m_nError, 0) << page;
        EXPECT_EQ(copy.m_strError, CDrxHttp::GetInternetErrorText(uint32_t(copy.m_nError))) << page;
    }
    {
        // A sink that takes nothing: no file is open.
        CWebFileWriteStd closed;
        EXPECT_FALSE(copy.PostFile("/transfer/Big.aspx", &body, &closed, nullptr));
        EXPECT_EQ(copy.m_strError, "Failed to write the http-post response to a local file.");
    }
    {
        CancelOn cancel("Receiving response...");
        // Connects anew with the cancelling sink; its flag stays false at this stage, so the
        // connect still succeeds.
        ASSERT_TRUE(copy.Connect(rastest::Host(), false, rastest::Port(), &cancel));
        CWebMemFile reply;
        EXPECT_FALSE(copy.PostFile("/transfer/Cancel.aspx", &body, &reply, &cancel));
        EXPECT_EQ(copy.m_strError, "Operation canceled.");
        EXPECT_TRUE(copy.m_bCancel);
        // The cancel takes effect before any of the body is handed over.
        EXPECT_EQ(reply.GetLength(), 0u);
    }
}

TEST_F(WebCopyTest, NoServerAndBadHosts)
{
    const uint16_t port = rastest::DeadPort();
    ASSERT_NE(port, 0);
    CWebCopy copy("Sandorian-WebCopy");
    // Connect succeeds although nothing listens on the port; the failure shows when a request is
    // posted.
    ASSERT_TRUE(copy.Connect("127.0.0.1", false, port, nullptr));
    CWebMemFile body("<x/>");
    CWebMemFile reply;
    EXPECT_FALSE(copy.PostFile("/Locate.aspx", &body, &reply, nullptr));
    EXPECT_EQ(copy.m_nError, 12029);
    EXPECT_EQ(copy.m_strError, "The attempt to connect to the server failed.");

    // Only a bare host name may be given: an empty one, or one with a scheme, a slash, a user part
    // or a space, is refused before any request.
    for (const char* host : {"", "http://evil", "file:///etc/passwd", "a/b", "u@h", "a b"})
        EXPECT_FALSE(copy.Connect(host, false, 0, nullptr)) << host;

    // Secure is never quietly plain: TLS to a plain server fails.
    ASSERT_TRUE(copy.Connect(rastest::Host(), true, rastest::Port(), nullptr));
    EXPECT_FALSE(copy.PostFile("/transfer/Locate.aspx", &body, &reply, nullptr));
    EXPECT_NE(copy.m_nError, 0);
    // An empty log shows that the request was not sent again in plain form after TLS failed.
    EXPECT_TRUE(rastest::Log(kNs).empty());
}

TEST_F(WebCopyTest, StreamRequestSortsTheReplyByContentType)
{
    // The explicit length of 8 keeps the zero byte after QVRS and what follows it.
    const std::string binary("QVRS\0\1\2\3", 8);
    // All four replies are for one page and are handed out in this order, one to each post below.
    rastest::Script(kNs, {
                             Reply{"SqlCmd.aspx", 200, {{"Content-Type", "Application/Octet-Stream"}}, binary, {}},
                             rastest::Xml("SqlCmd.aspx", "<SqlCmdOK/>"),
                             Reply{"SqlCmd.aspx", 500, {}, "no", {}},
                             Reply{"SqlCmd.aspx", 299, {{"Content-Type", "text/xml"}}, "<E Number=\"518\">x</E>", {}},
                         });
    CWebStream stream("Quovella-WebStream");
    ASSERT_TRUE(stream.Connect(rastest::Host(), false, rastest::Port(), nullptr));
    CWebMemFile body("<SqlCmd/>");
    CWebMemFile reply;
    ASSERT_TRUE(stream.PostRequest("/transfer/SqlCmd.aspx", &body, &reply, nullptr)) << stream.m_strError;
    // Octet-stream content, whatever the case of its type's letters, goes to the stream and leaves
    // the reply sink empty; XML goes the other way.
    EXPECT_EQ(std::string(stream.GetStream().GetBytes().begin(), stream.GetStream().GetBytes().end()), binary);
    EXPECT_EQ(stream.GetStream().GetPosition(), 0u);
    EXPECT_EQ(reply.GetLength(), 0u);

    CWebMemFile xml;
    ASSERT_TRUE(stream.PostRequest("/transfer/SqlCmd.aspx", &body, &xml, nullptr));
    EXPECT_EQ(xml.GetText(), "<SqlCmdOK/>");
    // The 8 bytes of the first answer must be gone by now, or a caller could take them for the
    // result of this request.
    EXPECT_EQ(stream.GetStreamSize(), 0u);

    CWebMemFile failed;
    EXPECT_FALSE(stream.PostRequest("/transfer/SqlCmd.aspx", &body, &failed, nullptr));
    EXPECT_EQ(stream.m_nError, 500);
    EXPECT_EQ(stream.m_strError, "Http error code: 500");

    CWebMemFile error;
    EXPECT_FALSE(stream.PostRequest("/transfer/SqlCmd.aspx", &body, &error, nullptr));
    EXPECT_EQ(stream.m_strError, "299:Unknown Error, description in inline XML.");
    // As with CWebCopy, the post fails but the error's XML still reaches the sink.
    EXPECT_EQ(error.GetText(), "<E Number=\"518\">x</E>");
    EXPECT_EQ(rastest::Log(kNs).front().agent, "Quovella-WebStream");
}

}  // namespace
