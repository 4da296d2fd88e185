// Importing a Sanction database through a scripted wizard host: the text
// file (time texts, page breaks, row texts kept on their line), the timed
// lines and the XML offsets (checked with xmllint against the DTD), the
// properties of the Info row, and every failure: wrong kind, a text or XML
// file that cannot be written (through the file layer's seam), a failed
// pre-parse or conversion.
#include "import/importwizard/core/sanctionimport.h"

#include "import/importwizard/core/tests/sanctionfixture.h"
#include "platform/fs/faultfs.h"
#include "transcript/sessionmgr.h"
#include "transcript/stream/auxdata.h"
#include "transcript/tests/ptxfixture.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using namespace sanctiontest;
using platform::fs::Call;
using platform::fs::Fault;
using platform::fs::FaultyFileSystem;
using platform::fs::Op;

// The wizard as the step sees it: records what it is asked and writes a
// small transcript as its conversion.
class ScriptedHost : public ISanctionImportHost {
public:
    void ShowProgress(int32_t total, const std::string& caption, const std::string& message,
                      const std::string& detail) override {
        progress.push_back("show " + std::to_string(total) + " " + caption + " " + message + " " + detail);
    }
    void UpdateProgress(int32_t step, const std::string& detail, const std::string& message) override {
        ++updates;
        lastDetail = detail;
        EXPECT_EQ(step, 1);
        EXPECT_TRUE(message.empty());
    }
    void CloseProgress() override { progress.push_back("close"); }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool PreParseText(const std::string& path) override {
        preParsed.push_back(qvtest::ReadText(path));
        return preParseOk;
    }
    bool ConvertText(STXImportSource& source, int32_t keepAuxData) override {
        converted = source.strSourcePath;
        keep = keepAuxData;
        if (!convertOk)
            return false;
        ptxfixture::Spec spec;
        spec.pages.push_back(ptxfixture::QaPage(1, 3, true));
        return ptxfixture::WriteFile(working, ptxfixture::Build(spec, scratch));
    }
    std::string GetWorkingOutputPath() override { return working; }

    std::string working;
    std::string scratch;
    bool preParseOk = true;
    bool convertOk = true;
    std::vector<std::string> progress;
    std::vector<std::string> messages;
    std::vector<std::string> preParsed;
    int updates = 0;
    std::string lastDetail;
    std::string converted;
    int32_t keep = -1;
};

class SanctionImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_dir.Path().empty());
        m_temp = m_dir.Path() + "/tmp/";
        ASSERT_EQ(::mkdir(m_temp.c_str(), 0700), 0);
        m_host.working = m_dir.Path() + "/work.ptx";
        m_host.scratch = m_dir.Path();
        m_context.tempFolder = m_temp;
        m_context.auxData = &m_aux;
        m_context.sessionMgr = &m_sessions;
    }
    std::string Db(const char* name) const { return m_dir.Path() + "/" + name; }
    // One source record for the database at path.
    bool Import(const std::string& path) {
        m_sources.clear();
        STXImportSource source;
        source.nKind = kTxSourceCaseDatabase;
        source.strSourcePath = path;
        source.strFileName = "depo.mdb";
        m_sources.push_back(source);
        return ImportSanctionDatabase(m_sources, m_context, m_host);
    }
    std::string Xpath(const std::string& file, const std::string& expression) {
        std::string out = qvtest::RunToolText({"xmllint", "--nonet", "--xpath", expression, file}).value_or("<failed>");
        if (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    qvtest::TempDir m_dir{"sanctionimport-"};
    std::string m_temp;
    ScriptedHost m_host;
    CTXAuxData m_aux;
    CTXSessionMgr m_sessions;
    SSanctionImportContext m_context;
    CTxImportDataList m_sources;
};

// Rows with the edge cases of a Sanction table: a first row marked "PG", a
// time of 0, one of 3725.9 seconds, two LineNum 1 rows, a page change,
// text with a line break and a form feed, a negative and a huge time; and
// two videos, the second starting after lines that come later.
const char* const kEdgeRows =
    "INSERT INTO Info VALUES (1, 'g', 'Case 1', 'Ann', 'Smith', '03/07/2010', 4, 9, 26, 1);\n"
    "INSERT INTO MPEGS VALUES (1, 'g', 'tape1', 'tape1.mpg', 2.5, 0.0);\n"
    "INSERT INTO MPEGS VALUES (2, 'g', 'tape2 & caf' || char(233), 'C:\\v\\tape2.mpg', 1.0, 2.5);\n"
    "INSERT INTO Main (\"Index\", Timecode, Temp, PageNum, LineNum, Text) VALUES\n"
    " (1, 0, 'PG', 5, 1, 'first'),\n"
    " (2, 3725.9, 'LN', 5, 2, 'second'),\n"
    " (3, 1.0, 'LN', 5, 1, 'third'),\n"
    " (4, 2.0, 'LN', 5, 1, 'fourth'),\n"
    " (5, NULL, 'PG', 6, 0, NULL),\n"
    " (6, 5.0, 'pg', 6, 1, 'broken' || char(13) || char(10) || 'line' || char(12) || 'end'),\n"
    " (7, -3.0, 'LN', 6, 2, 'negative'),\n"
    " (8, 1e12, 'LN', 6, 3, 'huge');\n";

TEST_F(SanctionImportTest, TextFileTimedLinesAndXml) {
    ASSERT_TRUE(MakeDatabase(Db("edge.mdb"), kEdgeRows));
    ASSERT_TRUE(Import(Db("edge.mdb")));

    ASSERT_EQ(m_sources.size(), 2u);
    const std::string text = m_temp + "transcript.txt";
    EXPECT_EQ(m_sources[0].strOutputPath, text);
    EXPECT_EQ(m_sources[1].nKind, 5);
    EXPECT_EQ(m_sources[1].strSourcePath, text);
    EXPECT_EQ(m_context.sourcePath, text);
    EXPECT_EQ(m_host.converted, text);
    EXPECT_EQ(m_host.keep, 1);

    ASSERT_EQ(m_host.preParsed.size(), 1u);
    EXPECT_EQ(m_host.preParsed[0],
              "         first\n"
              "01:02:05 second\n"
              "00:00:01 third\n"
              "00:00:02 fourth\n"
              "\f         \n"
              "00:00:05 broken  line end\n"
              "         negative\n"
              "99:59:59 huge\n");
    EXPECT_EQ(qvtest::ReadText(text), m_host.preParsed[0]);
    EXPECT_EQ(m_host.progress,
              (std::vector<std::string>{"show 8 Extracting Transcript depo.mdb Reading line", "close"}));
    EXPECT_EQ(m_host.updates, 8);
    EXPECT_EQ(m_host.lastDetail, "Reading line 8 of 8");

    // Properties from the Info row.
    EXPECT_EQ(m_context.nFirstPage, 4);
    EXPECT_EQ(m_context.nLinesPerPage, 26);
    EXPECT_STREQ(m_aux.szTitle.c_str(), "Smith, Ann");
    EXPECT_EQ(m_sources[0].strTitle, "Smith, Ann");
    EXPECT_STREQ(m_aux.szCaseName.c_str(), "Case 1");
    EXPECT_EQ(m_aux.TxDate.ToU32(), (2010u << 16) | (3u << 8) | 7u);
    EXPECT_NE(m_aux.TxGuid, kNullGuid);

    // The XML beside the working transcript: valid, and the timed lines
    // (page index x 100 + line index) under the videos they fall in. The
    // 3725.9 s line is past both videos' ends and still goes under the
    // second; lines before the second video's start are at its start; the
    // line after its end ends the list.
    const std::string xml = m_dir.Path() + "/work.xml";
    EXPECT_EQ(m_sources[1].strVideoPath, xml);
    ASSERT_TRUE(qvtest::Exists(xml));
    EXPECT_TRUE(
        qvtest::RunTool({"xmllint", "--nonet", "--noout", "--valid", "--path", QV_XML_DTD_DIR, xml}).has_value());
    EXPECT_EQ(Xpath(xml, "count(//VideoSource)"), "2");
    EXPECT_EQ(Xpath(xml, "string(//VideoSource[2]/@Source)"), "C:\\v\\tape2.mpg");
    EXPECT_EQ(Xpath(xml, "string(//VideoSource[2]/MediaLabel)"), "tape2 & caf\xC3\xA9");
    EXPECT_EQ(Xpath(xml, "count(//VideoSource[1]//Offset)"), "0");
    EXPECT_EQ(Xpath(xml, "//VideoSource[2]//Offset/@Off"), " Off=\"3723399\"\n Off=\"0\"\n Off=\"0\"\n Off=\"0\"");
    EXPECT_EQ(Xpath(xml, "//VideoSource[2]//Offset/@ID"),
              " ID=\"Off-Line001-0\"\n ID=\"Off-Line000-0\"\n ID=\"Off-Line001-0\"\n ID=\"Off-Line001-end\"");
    EXPECT_EQ(m_context.writtenFiles, (std::vector<std::string>{text, xml}));
}

// Values of the Info row that the line map cannot hold leave the measured
// layout; a title needs both names.
TEST_F(SanctionImportTest, InfoRowProperties) {
    struct Row {
        const char* first;
        const char* last;
        int start, lines;
        int wantStart, wantLines;
        const char* title;
    } rows[] = {
        {"Ann", "Smith", 1, 255, 1, 255, "Smith, Ann"},
        {"", "Smith", 0, 0, 0, 0, "Transcript"},
        {"Ann", "", -2, 300, 0, 0, "Transcript"},
        {"Ann", "Smith", 2, -1, 2, 0, "Smith, Ann"},
        {"Ann", "Smith", 0, 256, 0, 0, "Smith, Ann"},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(n);
        const std::string db = Db(("info" + std::to_string(++n) + ".mdb").c_str());
        ASSERT_TRUE(MakeDatabase(db, "INSERT INTO Info (FirstName, LastName, StartPage, LinesPerPage) VALUES ('" +
                                         std::string(r.first) + "', '" + r.last + "', " + std::to_string(r.start) +
                                         ", " + std::to_string(r.lines) + ");\n" +
                                         MainRow(1, "0", "LN", 1, 1, "x")));
        m_aux.Reset();
        m_context.nFirstPage = 0;
        m_context.nLinesPerPage = 0;
        ASSERT_TRUE(Import(db));
        EXPECT_EQ(m_context.nFirstPage, r.wantStart);
        EXPECT_EQ(m_context.nLinesPerPage, r.wantLines);
        EXPECT_STREQ(m_aux.szTitle.c_str(), r.title);
        EXPECT_STREQ(m_aux.szWitnessLast.c_str(), r.last);
    }
}

// No videos: the import succeeds and names an XML file that is not there.
TEST_F(SanctionImportTest, NoVideosNoXml) {
    ASSERT_TRUE(MakeDatabase(Db("plain.mdb"), MainRow(1, "3", "LN", 1, 1, "x")));
    ASSERT_TRUE(Import(Db("plain.mdb")));
    EXPECT_EQ(m_sources[1].strVideoPath, m_dir.Path() + "/work.xml");
    EXPECT_FALSE(qvtest::Exists(m_sources[1].strVideoPath));
    EXPECT_EQ(m_context.writtenFiles, (std::vector<std::string>{m_temp + "transcript.txt"}));
}

// What is not a Sanction transcript database: no message for a file that
// does not open, the format message for one without transcript lines.
TEST_F(SanctionImportTest, WrongKinds) {
    const std::string message =
        "This Sanction MDB does not have the correct format. Please ensure\n"
        "that it is the transcript video format rather than the case format.";
    qvtest::WriteText(Db("junk.mdb"), "not a database at all, just text");
    ASSERT_TRUE(MakeDatabase(Db("empty.mdb"), ""));
    struct Row {
        std::string path;
        bool message;
    } rows[] = {
        {Db("missing.mdb"), false},
        {Db("junk.mdb"), false},
        {Db("empty.mdb"), true},
        {QV_JET_TEST_DATA "/nwind.mdb", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        m_host.messages.clear();
        EXPECT_FALSE(Import(r.path));
        EXPECT_EQ(m_host.messages, r.message ? std::vector<std::string>{message} : std::vector<std::string>{});
        EXPECT_EQ(m_sources.size(), 1u);
        EXPECT_TRUE(m_host.preParsed.empty());
    }
}

// A text file that cannot be written whole is not there for the pre-parse:
// the import fails, a file of an earlier run stays as it was.
TEST_F(SanctionImportTest, FailedTextWriteLeavesNoPartialFile) {
    std::string rows;
    for (int i = 1; i <= 3000; ++i)
        rows += MainRow(i, "1.0", "LN", 1 + i / 25, 1 + i % 25, std::string(200, 'x'));
    ASSERT_TRUE(MakeDatabase(Db("long.mdb"), rows));
    const std::string text = m_temp + "transcript.txt";
    for (const Op op : {Op::Create, Op::Write, Op::Rename}) {
        SCOPED_TRACE(platform::fs::OpName(op));
        qvtest::WriteText(text, "earlier run");
        FaultyFileSystem faults([&](const Call& c) {
            // The second write lands midway through the text.
            static int writes = 0;
            if (c.op != op || c.path.find(m_temp) != 0)
                return Fault::None();
            return op != Op::Write || ++writes == 2 ? Fault::Error(ENOSPC) : Fault::None();
        });
        m_host.preParsed.clear();
        EXPECT_FALSE(Import(Db("long.mdb")));
        EXPECT_TRUE(m_host.preParsed.empty());
        EXPECT_EQ(qvtest::ReadText(text), "earlier run");
        EXPECT_EQ(qvtest::FolderNames(m_temp), std::vector<std::string>{"transcript.txt"});
    }
}

// A failed XML write fails the import and leaves no XML file.
TEST_F(SanctionImportTest, FailedXmlWrite) {
    ASSERT_TRUE(MakeDatabase(Db("edge.mdb"), kEdgeRows));
    const std::string folder = m_dir.Path();
    FaultyFileSystem faults([&](const Call& c) {
        const bool xml = c.path.find(".xml") != std::string::npos || c.path.find("work.xml") != std::string::npos ||
                         c.target.find("work.xml") != std::string::npos;
        return xml && (c.op == Op::Write || c.op == Op::Rename) ? Fault::Error(EIO) : Fault::None();
    });
    EXPECT_FALSE(Import(Db("edge.mdb")));
    EXPECT_EQ(m_host.preParsed.size(), 1u);  // the text file was written
    EXPECT_FALSE(m_host.converted.empty());
    EXPECT_FALSE(qvtest::Exists(folder + "/work.xml"));
}

// A failed pre-parse or conversion fails the import; the second source
// record stays in the list.
TEST_F(SanctionImportTest, PlainTextRoadFailures) {
    ASSERT_TRUE(MakeDatabase(Db("plain.mdb"), MainRow(1, "3", "LN", 1, 1, "x")));
    m_host.preParseOk = false;
    EXPECT_FALSE(Import(Db("plain.mdb")));
    EXPECT_EQ(m_sources.size(), 2u);
    EXPECT_TRUE(m_host.converted.empty());
    m_host.preParseOk = true;
    m_host.convertOk = false;
    EXPECT_FALSE(Import(Db("plain.mdb")));
    EXPECT_EQ(m_sources.size(), 2u);
    EXPECT_FALSE(m_host.converted.empty());
}

// The bounds of times taken from the file and their texts.
TEST(SanctionTime, BoundsAndTexts) {
    struct Row {
        double seconds;
        const char* text;
    } rows[] = {
        {0.0, "        "},     {0.99, "        "},   {3725.9, "01:02:05"},
        {-1.0, "        "},    {1e300, "99:59:59"},  {std::nan(""), "        "},
        {359999.5, "99:59:59"}, {60.0, "00:01:00"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.seconds);
        EXPECT_EQ(SanctionTimeText(r.seconds), r.text);
    }
    EXPECT_EQ(BoundSanctionTime(std::nan("")), 0.0);
    EXPECT_EQ(BoundSanctionTime(-5.0), 0.0);
    EXPECT_EQ(BoundSanctionTime(1e20), kSanctionMaxSeconds);
}

}  // namespace
