#include "transcript/txxml.h"

#include "platform/fs/faultfs.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"
#include "transcript/bundleservices.h"
#include "transcript/shellservices.h"
#include "transcript/tests/memtxfile.h"
#include "util/bindata.h"
#include "util/xfile.h"
#include "util/xmldoc.h"

#include <gtest/gtest.h>

#include "platform/codepage/codepage.h"
#include "testsupport/files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using qvtest::CMemoryTXFile;

std::string ToMemory(CMemoryTXFile& tx)
{
    CBinData out;
    CTXToXML writer;
    EXPECT_TRUE(writer.ConvertToMemory(out, 0, tx));
    EXPECT_EQ(0, tx.held);
    return std::string(out.View());
}

// xmllint's verdict on a document, with the definitions of the xml folder.
void ExpectValid(const std::string& document)
{
    if (!qvtest::ToolAvailable("xmllint"))
        GTEST_SKIP() << "xmllint missing";
    qvtest::TempDir dir("qvtxxml-");
    const std::string path = dir.Path() + "/doc.xml";
    std::ofstream(path, std::ios::binary) << document;
    const std::optional<std::string> out = qvtest::RunToolText(
        {"xmllint", "--valid", "--noout", "--nonet", "--path", QV_XML_DIR, path}, std::nullopt,
        qvtest::ToolStderr::Inherit);
    EXPECT_TRUE(out.has_value()) << document.substr(0, 4000);
}

// A question, a blank line, an answer of two rows with a second text, and
// colloquy on the next page.
void SmallTranscript(CMemoryTXFile& tx)
{
    CTranscriptPage& p0 = tx.AddPage(5);
    p0.AddLine(1, "  Q.  Did you & \"x\"?")->SetFlags(SPEECH_QA_START | SPEECH_QUESTION);
    p0.AddLine(2, "   ");
    p0.AddLine(3, "A.  Caf\xE9\nsecond", "10:00:01 <a>")->SetFlags(SPEECH_QA_START | SPEECH_ANSWER);
    CTranscriptPage& p1 = tx.AddPage(6);
    p1.AddLine(1, "MR. X:  Objection.")->SetFlags(SPEECH_COLLOQUY_START | SPEECH_COLLOQUY);
    tx.fillAux = [](CTXAuxData& aux) {
        aux.szTitle = "Dep & Co";
        aux.TxDate.Year = 2024;
        aux.TxDate.Month = 3;
        aux.TxDate.Day = 9;
        aux.TxTime = 0x0E05;
        aux.dwFlags = kTXFlagDraft;
        aux.szReporter = "R";
        ParseGuid("0123ABCD-4567-89EF-0123-456789ABCDEF", aux.TxGuid);
    };
}

const char kSmallDocument[] =
    "<?xml version=\"1.0\" standalone=\"no\" ?>\r\n"
    "<!DOCTYPE Transcript SYSTEM \"trnx2001_02_12.dtd\" >\r\n"
    "<Transcript>\r\n"
    "  <Head>\r\n"
    "    <Title>Dep &amp; Co</Title>\r\n"
    "    <Date>2024-3-9 14:05</Date>\r\n"
    "    <Flags IsDraft=\"Yes\" IsSealed=\"No\"/>\r\n"
    "    <Reporter>R</Reporter>\r\n"
    "    <GUID>0123ABCD-4567-89EF-0123-456789ABCDEF</GUID>\r\n"
    "  </Head>\r\n"
    "  <Body>\r\n"
    "    <Layout>\r\n"
    "      <Page ID=\"Page0\" Number=\"5\">\r\n"
    "        <Line ID=\"Line000\" Number=\"1\" Indent=\"2\">\r\n"
    "          <SpanRef IDREF=\"Span0\"/>\r\n"
    "        </Line>\r\n"
    "        <Line ID=\"Line001\" Number=\"2\" Indent=\"3\"/>\r\n"
    "        <Line ID=\"Line002\" Number=\"3\">\r\n"
    "          <SpanRef IDREF=\"Span1\"/>\r\n"
    "        </Line>\r\n"
    "        <Line ID=\"Line003\">\r\n"
    "          <SpanRef IDREF=\"Span2\"/>\r\n"
    "        </Line>\r\n"
    "      </Page>\r\n"
    "      <Page ID=\"Page1\" Number=\"6\">\r\n"
    "        <Line ID=\"Line100\" Number=\"1\">\r\n"
    "          <SpanRef IDREF=\"Span3\"/>\r\n"
    "        </Line>\r\n"
    "      </Page>\r\n"
    "    </Layout>\r\n"
    "    <Text>\r\n"
    "      <Speech Type=\"Question\">\r\n"
    "        <Span ID=\"Span0\">\r\n"
    "        Q. &nbsp;Did you &amp; &quot;x&quot;?\r\n"
    "        </Span>\r\n"
    "      </Speech>\r\n"
    "      <Speech Type=\"Answer\">\r\n"
    "        <Span ID=\"Span1\" Begin=\"10:00:01 &lt;a&gt;\">\r\n"
    "        A. &nbsp;Caf&#xE9;\r\n"
    "        </Span>\r\n"
    "        <Span ID=\"Span2\">\r\n"
    "        second\r\n"
    "        </Span>\r\n"
    "      </Speech>\r\n"
    "      <Speech Type=\"Other\">\r\n"
    "        <Span ID=\"Span3\">\r\n"
    "        MR. X: &nbsp;Objection.\r\n"
    "        </Span>\r\n"
    "      </Speech>\r\n"
    "    </Text>\r\n"
    "  </Body>\r\n"
    "</Transcript>\r\n";

// The whole document byte for byte: rows, indents, span references in both
// passes, speeches, escaping (runs of blanks, markup, e acute, the second
// text in Begin), and the file is valid against its definition.
TEST(TranscriptXml, WritesTheDocumentByteForByte)
{
    CMemoryTXFile tx;
    SmallTranscript(tx);
    const std::string doc = ToMemory(tx);
    EXPECT_EQ(kSmallDocument, doc);
    ExpectValid(doc);
}

// The head: no time gives the date alone; sealed comes from its own flag;
// unreadable auxiliary data gives an empty head and the export goes on.
TEST(TranscriptXml, HeadVariants)
{
    CMemoryTXFile tx;
    tx.AddPage(1, {"x"});
    tx.fillAux = [](CTXAuxData& aux) {
        aux.TxDate = CTXDate::FromU32(2001u << 16 | 2u << 8 | 12u);
        aux.dwFlags = kTXFlagSealed;
        aux.szWitness = "W <1>";
    };
    std::string doc = ToMemory(tx);
    EXPECT_NE(std::string::npos, doc.find("    <Date>2001-2-12</Date>\r\n"
                                          "    <Flags IsDraft=\"No\" IsSealed=\"Yes\"/>\r\n"
                                          "    <Witness>W &lt;1&gt;</Witness>\r\n"
                                          "    <GUID>00000000-0000-0000-0000-000000000000</GUID>\r\n"));
    ExpectValid(doc);

    tx.auxReadable = false;
    doc = ToMemory(tx);
    EXPECT_NE(std::string::npos, doc.find("  <Head>\r\n  </Head>\r\n  <Body>\r\n"));
    ExpectValid(doc);
}

// Row IDs keep their two-digit form below 100 rows and stay unique beyond:
// page 1 row 100 and page 11 row 0 once both gave "Line1100".
TEST(TranscriptXml, LineIdsStayUniqueOnLongPages)
{
    EXPECT_EQ("Line307", CTXToXML::LineId(3, 7));
    EXPECT_EQ("Line1199", CTXToXML::LineId(11, 99));
    EXPECT_EQ("Line1-100", CTXToXML::LineId(1, 100));
    CMemoryTXFile tx;
    for (int p = 0; p < 12; ++p) {
        CTranscriptPage& page = tx.AddPage(p + 1);
        const int rows = p == 1 ? 120 : 1;
        for (int r = 0; r < rows; ++r)
            page.AddLine(static_cast<uint8_t>(r + 1), "row");
    }
    const std::string doc = ToMemory(tx);
    EXPECT_NE(std::string::npos, doc.find("<Line ID=\"Line1100\" Number=\"1\">"));   // page 11
    EXPECT_NE(std::string::npos, doc.find("<Line ID=\"Line1-100\" Number=\"101\">")); // page 1
    ExpectValid(doc);  // duplicate IDs would make it invalid
}

// A part of a transcript: rows of lines skipped on the start page still
// count, the start line begins at its column, the end line ends before the
// end column and the lines after it are left out.
TEST(TranscriptXml, BodyOfARange)
{
    CMemoryTXFile tx;
    tx.AddPage(1, {"one", "two\nthree four", "five", "six"});
    tx.AddPage(2, {"seven", "eight nine", "ten"});
    CBinData out;
    CTXToXML writer;
    ASSERT_TRUE(writer.WriteBody(out, 0, tx, CTranscriptPoint(0, 2, 4), CTranscriptPoint(1, 2, 5)));
    const std::string body(out.View());
    // Page 0: line 1 is skipped (row 0), line 2 starts after its line feed
    // (row 1 is skipped too), so the first row written is row 2.
    EXPECT_EQ(std::string::npos, body.find("Line000"));
    EXPECT_NE(std::string::npos, body.find("<Line ID=\"Line002\" Number=\"2\">"));
    EXPECT_NE(std::string::npos, body.find("<Line ID=\"Line003\" Number=\"3\">"));
    EXPECT_NE(std::string::npos, body.find("<Line ID=\"Line101\" Number=\"2\">"));
    EXPECT_EQ(std::string::npos, body.find("Line102"));
    EXPECT_NE(std::string::npos, body.find(" three four\r\n"));
    EXPECT_NE(std::string::npos, body.find(" eight\r\n"));
    EXPECT_EQ(std::string::npos, body.find("nine"));
    EXPECT_EQ(std::string::npos, body.find("ten"));
}

// The memory export writes into the caller's buffer, sized from a sample
// of the pages: a document that outgrows that guess (its long pages fall
// between the sampled ones) comes out whole in place of what the buffer
// held; exporting again into the same buffer reuses its array, and a
// shorter document leaves nothing of the longer one behind.
TEST(TranscriptXml, MemoryExportIntoCallersBuffer)
{
    CMemoryTXFile tx;
    for (int p = 0; p < 64; ++p)
        tx.AddPage(p + 1, {"Q.  " + std::string(p % 2 ? 60000 : 10, 'a' + p % 26), "A.  Yes."});
    CBinData appended;
    CXmlMemoryStore store(appended);
    CTXToXML writer;
    ASSERT_TRUE(writer.Convert(store, 0, tx));
    CBinData out;
    ASSERT_TRUE(out.SetText("old contents"));
    ASSERT_TRUE(writer.ConvertToMemory(out, 0, tx));
    EXPECT_TRUE(out.View() == appended.View());

    const uint8_t* array = out.GetData();
    ASSERT_TRUE(writer.ConvertToMemory(out, 0, tx));
    EXPECT_EQ(array, out.GetData());
    EXPECT_TRUE(out.View() == appended.View());

    CMemoryTXFile small;
    SmallTranscript(small);
    CBinData expected;
    ASSERT_TRUE(writer.ConvertToMemory(expected, 0, small));
    ASSERT_TRUE(writer.ConvertToMemory(out, 0, small));
    EXPECT_EQ(array, out.GetData());
    EXPECT_TRUE(out.View() == expected.View());
}

// A document beyond the size from which arrays are laid out for huge pages,
// larger than its sample promised: it grows into such an array on the way
// and comes out byte for byte as the appending store writes it.
TEST(TranscriptXml, LargeDocumentIntoCallersBuffer)
{
    CMemoryTXFile tx;
    const std::string row(30000, 'x');
    for (int p = 0; p < 640; ++p)
        tx.AddPage(p + 1, p % 20 ? std::vector<std::string>{"Q.  " + row, "A.  " + row}
                                 : std::vector<std::string>{"A.  Yes."});
    CBinData appended;
    CXmlMemoryStore store(appended);
    CTXToXML writer;
    ASSERT_TRUE(writer.Convert(store, 0, tx));
    ASSERT_GT(size_t(appended.GetLength()), CXmlBufferStore::kHugeFrom);
    CBinData out;
    ASSERT_TRUE(writer.ConvertToMemory(out, 0, tx));
    EXPECT_TRUE(out.View() == appended.View());
}

// A failed write is reported, not a finished export.
TEST(TranscriptXml, WriteFailuresPropagate)
{
    CMemoryTXFile tx;
    SmallTranscript(tx);
    qvtest::TempDir dir("qvtxxml-");
    XFile file;
    ASSERT_TRUE(file.Open(dir.Path() + "/t.xml", kXFileModeWrite));
    platform::fs::FaultScope fault([](platform::fs::Op op, const std::string&, int64_t, size_t) {
        return op == platform::fs::Op::Write ? ENOSPC : 0;
    });
    CXmlFileStore store(file);
    CTXToXML writer;
    writer.Convert(store, 0, tx);
    EXPECT_FALSE(store.Flush());
    EXPECT_FALSE(store.Ok());
    EXPECT_FALSE(writer.Convert(store, 0, tx));
    file.Abandon();
}

// ---- BinderTranscriptInfo

class Bundle : public CTXBundleView {
public:
    bool GetTranscript(const std::string& id, CTXBundleTranscript& record) const override
    {
        if (id != record_.strContentId)
            return false;
        record = record_;
        return true;
    }
    CTXBundleTranscript record_;
};

class Bundles : public CTXBundleServices {
public:
    const CTXBundleView& GetCurrentBundle() const override { return bundle; }
    Bundle bundle;
};

class Sessions : public CTXSessionMgr {
public:
    CTXFile* OpenSession(const std::string& path, const CTranscriptKey&) override
    {
        opened = path;
        if (path != wanted)
            return nullptr;
        ++open;
        return file;
    }
    bool CloseSession(CTXFile*& f) override
    {
        --open;
        f = nullptr;
        return true;
    }
    CTXFile* file = nullptr;
    std::string wanted, opened;
    int open = 0;
};

void U32(std::string& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<char>(v >> (8 * i)));
}

std::string Field(const std::string& s, size_t width)
{
    std::string f = s.substr(0, width);
    f.resize(width, '\0');
    return f;
}

class VideoExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        tx.AddPage(1, {"a", "b"});
        tx.AddPage(2, {"c"});
        sessions.file = &tx;
        sessions.wanted = dir.Path() + "/Transcripts/TX1/dep.ptx";
        bundles.bundle.record_ = {"TX1", "Dep\x01Title", "{GUID}", 2003u << 16 | 4u << 8 | 5u, 0, true,
                                  sessions.wanted};
        mkdir((dir.Path() + "/video").c_str(), 0700);
        mkdir((dir.Path() + "/video/tx1").c_str(), 0700);
        before = SetSessionManager(&sessions);
        CTXBundleServices::SetInstance(&bundles);
    }
    void TearDown() override
    {
        SetSessionManager(before);
        CTXBundleServices::SetInstance(nullptr);
    }
    // Pages of 2 and 1 lines; source 0 has offsets for lines 1..2, source 1
    // none.
    std::string VidFile()
    {
        std::string b = Field("VIDEONOTE1", 11);
        U32(b, 1);
        U32(b, 2);
        b += std::string("\x02\x01", 2);
        U32(b, 2);
        b += Field("Tape <1>", 80) + Field("C:\\v\\a&b.mpg", 200);
        U32(b, 1);
        U32(b, 2);
        U32(b, 1500);
        U32(b, 2500);
        U32(b, 0);
        b += Field("Tape 2", 80) + Field("b.mpg", 200);
        U32(b, 0);
        U32(b, 0);
        U32(b, 0);
        return b;
    }
    std::string InfoPath() const { return dir.Path() + "/video/tx1/dep.xml"; }

    qvtest::TempDir dir{"qvtxvid-"};
    CMemoryTXFile tx;
    Sessions sessions;
    Bundles bundles;
    CTXSessionMgr* before = nullptr;
};

TEST_F(VideoExport, WritesTheInfoDocument)
{
    // The whole path is lower-cased; the file system finds its folders all the same.
    EXPECT_EQ(codepage::AnsiLower(dir.Path() + "/video/tx1/dep.xml"), [&] {
        std::string p;
        bundles.GetBundlePath(p, "TX1");
        return p;
    }());
    qvtest::TempFile vid("qvvid-");
    ASSERT_TRUE(vid.Write(VidFile()));
    ASSERT_TRUE(ExportTranscriptVideoXml(vid.Path(), "TX1"));
    EXPECT_EQ(0, sessions.open);
    const std::string doc = qvtest::ReadText(InfoPath());
    const std::string head =
        "<?xml version=\"1.0\" standalone=\"no\" ?>\r\n"
        "<!DOCTYPE BinderTranscriptInfo SYSTEM \"bndr2001_02_12.dtd\" >\r\n"
        "<BinderTranscriptInfo>\r\n"
        "  <StructureEntries>\r\n  </StructureEntries>\r\n"
        "  <Issues>\r\n  </Issues>\r\n"
        "  <Annotations>\r\n  </Annotations>\r\n"
        "  <Transcript>\r\n"
        "    <Head>\r\n"
        "      <Title>Dep&nbsp;Title</Title>\r\n"
        "      <Date>2003-4-5</Date>\r\n"
        "      <Flags IsDraft=\"Yes\" IsSealed=\"No\"/>\r\n"
        "      <GUID>{GUID}</GUID>\r\n"
        "    </Head>\r\n"
        "    <Body>\r\n"
        "      <Layout>\r\n";
    EXPECT_EQ(head, doc.substr(0, head.size()));
    const std::string tail =
        "  </Transcript>\r\n"
        "  <VideoEx>\r\n"
        "    <VideoSources>\r\n"
        "      <VideoSource ID=\"vs000\" Type=\"file\" Format=\"Mpeg2\" Source=\"C:\\v\\a&amp;b.mpg\">\r\n"
        "        <MediaLabel>Tape &lt;1&gt;</MediaLabel>\r\n"
        "                        <Offsets StartID=\"Off-Line001-0\" EndID=\"Off-Line100-end\">\r\n"
        "              <Offset ID=\"Off-Line001-0\" Off=\"1500\"/>\r\n"
        "              <Offset ID=\"Off-Line100-0\" Off=\"2500\"/>\r\n"
        "              <Offset ID=\"Off-Line100-end\" Off=\"2500\"/>\r\n"
        "          </Offsets>\r\n"
        "      </VideoSource>\r\n"
        "      <VideoSource ID=\"vs001\" Type=\"file\" Format=\"Mpeg2\" Source=\"b.mpg\">\r\n"
        "        <MediaLabel>Tape 2</MediaLabel>\r\n"
        "      </VideoSource>\r\n"
        "    </VideoSources>\r\n"
        "  </VideoEx>\r\n"
        "</BinderTranscriptInfo>\r\n";
    ASSERT_GE(doc.size(), tail.size());
    EXPECT_EQ(tail, doc.substr(doc.size() - tail.size()));
    ExpectValid(doc);

    // Our own reader finds the definitions through the catalog: IDs work.
    qvtest::ScopedEnv xmlDir("QUOVELLA_XML_DIR", QV_XML_DIR);
    XMLDoc reread;
    ASSERT_TRUE(reread.Load(InfoPath()));
    EXPECT_TRUE(reread.NodeFromID("Span2"));
    EXPECT_TRUE(reread.NodeFromID("vs001"));
}

// Driver outcomes: no video file writes nothing and is true; a transcript
// the bundle lacks or that does not open is false; a write failing midway
// is false and leaves the earlier document as it was.
TEST_F(VideoExport, Outcomes)
{
    EXPECT_TRUE(ExportTranscriptVideoXml(dir.Path() + "/none.vid", "TX1"));
    EXPECT_FALSE(std::ifstream(InfoPath()).good());
    EXPECT_EQ(0, sessions.open);
    EXPECT_FALSE(ExportTranscriptVideoXml(dir.Path() + "/none.vid", "TX2"));
    sessions.wanted = "elsewhere";
    EXPECT_FALSE(ExportTranscriptVideoXml(dir.Path() + "/none.vid", "TX1"));
    sessions.wanted = sessions.opened;

    qvtest::TempFile vid("qvvid-");
    ASSERT_TRUE(vid.Write(VidFile()));
    ASSERT_TRUE(ExportTranscriptVideoXml(vid.Path(), "TX1"));
    const std::string good = qvtest::ReadText(InfoPath());
    tx.AddPage(3, {std::string(70000, 'x')});  // the document now outgrows the store's buffer
    {
        platform::fs::FaultScope fault([](platform::fs::Op op, const std::string&, int64_t pos, size_t) {
            return op == platform::fs::Op::Write && pos > 0 ? ENOSPC : 0;
        });
        EXPECT_FALSE(ExportTranscriptVideoXml(vid.Path(), "TX1"));
    }
    EXPECT_EQ(0, sessions.open);
    EXPECT_EQ(good, qvtest::ReadText(InfoPath()));
}

// The look-ups are the user-interface thread's; asking for
// them from a second thread stops the program.
TEST(BundleServices, GetInstanceFromASecondThreadStopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            CTXBundleServices::GetInstance();
            std::thread([] { CTXBundleServices::GetInstance(); }).join();
        },
        "second thread");
}

}  // namespace
