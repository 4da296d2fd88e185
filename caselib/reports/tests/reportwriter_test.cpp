// The report writer and the report result XML: the text rules on their own,
// then whole reports over a case made from the template, its rows put in
// with sqlite3 and its transcripts built byte by byte; every document is
// read back with xmllint.
#include "binderdb/contentfiles.h"
#include "caselib/reports/reportresultsets.h"
#include "caselib/reports/reportresultxml.h"
#include "caselib/reports/reportwriter.h"
#include "caselib/reports/searchresultsetfromdb.h"
#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "caselib/reports/tests/reportfixture.h"
#include "docviewer/tests/vtfixture.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "transcript/casexml.h"
#include "transcript/sessionmgr.h"
#include "transcript/tests/ptxfixture.h"
#include "transcript/txfile.h"
#include "util/bindata.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using reptest::WellFormed;
using reptest::XPath;

// ---- the text rules --------------------------------------------------------------

// Each case text passes through one escaping: blanks after blanks, markup,
// code-page bytes and control bytes.
TEST(ReportXmlText, EscapingFollowsTheTextRules)
{
    const struct {
        const char* name;
        std::string in;
        std::string out;
    } rows[] = {
        {"two blanks", "a  b", "a &nbsp;b"},
        {"three blanks", "a   b", "a &nbsp;&nbsp;b"},
        {"leading blank", " a", " a"},
        {"markup", "<&'\">", "&lt;&amp;&apos;&quot;&gt;"},
        {"e acute", "caf\xE9", "caf&#xE9;"},
        {"curly quote", "\x93x", "&#x201C;x"},
        {"control byte", "a\x01z", "a&nbsp;z"},
        {"tab, LF, CR kept", "a\tb\nc\rd", "a\tb\nc\rd"},
        {"empty", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(rptxml::Escape(row.in), row.out);
    }
}

TEST(ReportXmlText, ColoursNumbersAndLineIds)
{
    EXPECT_EQ(rptxml::ColorText(0x0000FF), "#FF0000");  // red is the low byte
    EXPECT_EQ(rptxml::ColorText(0x123456), "#563412");
    EXPECT_EQ(rptxml::ItemId(3), "RI3");
    // The seventh line of page 12 in the item of row 3: the index counts from 0.
    EXPECT_EQ(rptxml::LineId("RI3", 12, 6), "RI3-Line1206");
    EXPECT_EQ(rptxml::LineId("RI0", 1, 123), "RI0-Line1123");
}

// A 61-byte file gives one line of 120 digits and one of 2.
TEST(ReportXmlText, HexImageLinesHold120Digits)
{
    qvtest::TempDir dir("qvrptxml-");
    const std::string path = dir.Path() + "/slice.jpg";
    {
        std::ofstream file(path, std::ios::binary);
        for (int i = 0; i < 61; ++i)
            file.put(char(0xA0 + (i % 16)));
    }
    CBinData buffer;
    CXmlMemoryStore store(buffer);
    ASSERT_TRUE(rptxml::WriteHexDigits(store, path));
    const std::string text(reinterpret_cast<const char*>(buffer.GetData()), size_t(buffer.GetLength()));
    const size_t first = text.find("\r\n");
    ASSERT_EQ(first, 120u);
    EXPECT_EQ(text.substr(0, 4), "A0A1");
    EXPECT_EQ(text.substr(122), "AC\r\n");  // byte 60: 0xA0 + 60 % 16

    CBinData none;
    CXmlMemoryStore empty(none);
    EXPECT_FALSE(rptxml::WriteHexDigits(empty, dir.Path() + "/missing.jpg"));
    EXPECT_EQ(none.GetLength(), 0);
}

// ---- whole reports ---------------------------------------------------------------

constexpr char kWriterGuid[] = "b0000000-0000-0000-0000-000000000001";

// The rows of one report GUID from the case's result table, with its
// conflate sets (a row whose ConflateFlag is 1 starts a set).
class CStoredRows : public IReportRowSet {
public:
    CStoredRows(CBinderDB* db, const std::string& guid, bool conflated) : m_bConflated(conflated)
    {
        CReportResultSetBaseQuerySet set(db, guid);
        if (!set.Open())
            return;
        for (bool row = !set.IsEOF(); row; row = set.MoveNext() && !set.IsEOF()) {
            const SReportResultRow& r = set.Row();
            SRow out{};
            out.row.score = uint32_t(r.nSubItemID);
            out.row.localId = uint32_t(r.nItemID);
            out.row.docType = uint16_t(r.nItemType);
            out.row.page = uint16_t(r.nPage);
            out.row.position = uint32_t(r.nLocation1);
            out.row.position2 = uint32_t(r.nLocation2);
            out.row.contextStart = uint32_t(r.nLocation3);
            out.row.contextEnd = uint32_t(r.nLocation4);
            out.group = r.nGroupIndex;
            out.groupEmpty = r.bGroupIndexNull;
            if (r.bConflateFlag || m_sets.empty())
                m_sets.push_back({uint32_t(m_rows.size()), 0});
            ++m_sets.back().rowCount;
            m_rows.push_back(out);
        }
    }
    uint32_t Count() override { return uint32_t(m_bConflated ? m_sets.size() : m_rows.size()); }
    const SResultSetRow* Goto(uint32_t index) override
    {
        if (index >= Count())
            return nullptr;
        m_nSet = index;
        m_nInSet = 0;
        m_nCurrent = m_bConflated ? m_sets[index].firstRow : index;
        return &m_rows[m_nCurrent].row;
    }
    bool IsConflated() override { return m_bConflated; }
    const SResultSetRow* FirstInSet() override
    {
        if (!m_bConflated || m_nSet >= m_sets.size())
            return nullptr;
        m_nInSet = 0;
        m_nCurrent = m_sets[m_nSet].firstRow;
        return &m_rows[m_nCurrent].row;
    }
    const SResultSetRow* NextInSet() override
    {
        if (!m_bConflated || m_nSet >= m_sets.size() || m_nInSet + 1 >= m_sets[m_nSet].rowCount)
            return nullptr;
        ++m_nInSet;
        m_nCurrent = m_sets[m_nSet].firstRow + m_nInSet;
        return &m_rows[m_nCurrent].row;
    }
    bool CurrentGroup(int32_t& group, bool& empty) override
    {
        if (m_nCurrent >= m_rows.size())
            return false;
        group = m_rows[m_nCurrent].group;
        empty = m_rows[m_nCurrent].groupEmpty;
        return true;
    }

private:
    struct SRow {
        SResultSetRow row;
        int32_t group;
        bool groupEmpty;
    };
    bool m_bConflated;
    std::vector<SRow> m_rows;
    std::vector<SConflateSetRow> m_sets;
    uint32_t m_nSet = 0, m_nInSet = 0, m_nCurrent = 0;
};

uint32_t Point(uint32_t page, uint32_t line, uint32_t column)
{
    return CTranscriptPoint(page, line, column).GetPacked();
}

class ReportWriterTest : public reptest::ReportCaseTest {
protected:
    // A transcript row and its file of pages of numbered lines.
    void AddTranscript(int id, const std::string& guid, const std::vector<std::vector<std::string>>& pages,
                       const std::string& deponent = "Jones, Pat ")
    {
        Sqlite("INSERT INTO Transcript (TranscriptId, GUID, IsRealtime, Date, DocumentType, Name, Comment, Deponent, "
               "DepoAttorney, DepoParty, Volume, Defendant, Plaintiff, CaseNumber) VALUES (" +
               std::to_string(id) + ", '" + guid + "', '0', '2003-05-14 00:00:00', 3, 'Smith  depo', 'c<1>', '" + deponent +
               "', '', '', '', '', '', '');");
        using namespace ptxfixture;
        Spec spec;
        uint32_t number = 1;
        for (const auto& lines : pages) {
            Record record;
            uint16_t n = 1;
            for (const std::string& text : lines)
                record.lines.push_back({n++, text, {}});
            spec.pages.push_back({number++, EncodeRecord(record), {}, 0});
        }
        const std::string folder = CBinderContentFiles(m_project).GetTranscriptFolder();
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(WriteFile(folder + guid + ".ptx", Build(spec, m_dir.Path())));
    }

    // The report of the rows stored under kWriterGuid.
    std::string Write(bool conflated, uint32_t first = 0, uint32_t count = 0xFFFFFFFF,
                      const CReportOptionsEx* options = nullptr, bool anyRange = false)
    {
        CStoredRows rows(&Db(), kWriterGuid, conflated);
        if (count == 0xFFFFFFFF)
            count = rows.Count();
        CReportWriter writer(&Db(), &rows, nullptr, kWriterGuid, options ? options : &m_options, &m_sessions);
        Configure(writer);
        return WriteWith(writer, first, count, anyRange);
    }
    virtual void Configure(CReportWriter&) {}

    static std::string WriteWith(CReportWriter& writer, uint32_t first, uint32_t count, bool anyRange = false)
    {
        CBinData buffer;
        CXmlMemoryStore store(buffer);
        EXPECT_TRUE(writer.WriteXML(store, first, count, false, anyRange, nullptr));
        EXPECT_TRUE(store.Ok());
        return std::string(reinterpret_cast<const char*>(buffer.GetData()), size_t(buffer.GetLength()));
    }

    void Rows(const std::string& values) { Sqlite("INSERT INTO \"QVReportResultItems\" VALUES " + values + ";"); }
    static std::string Row(int index, int type, int item, int sub, uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4,
                           int page, int flag, const std::string& group = "NULL")
    {
        return "(" + std::to_string(index) + ", '" + kWriterGuid + "', " + std::to_string(type) + ", " +
               std::to_string(item) + ", " + std::to_string(sub) + ", " + std::to_string(int32_t(l1)) + ", " +
               std::to_string(int32_t(l2)) + ", " + std::to_string(int32_t(l3)) + ", " + std::to_string(int32_t(l4)) +
               ", " + std::to_string(page) + ", " + std::to_string(flag) + ", " + std::to_string(index) + ", " +
               group + ")";
    }

    static std::string X(const std::string& xml, const std::string& path) { return XPath(xml, path).value_or("<none>"); }

    CReportOptionsEx m_options{eReportFullTextSearch};
    CTXSessionMgr m_sessions;
};

// A report without rows has the whole skeleton, byte for byte; its
// document type is the installed report-result definition, inline, and the
// result reads back as a case document of the report-result kind.
TEST_F(ReportWriterTest, AReportWithoutRowsHasTheWholeSkeleton)
{
    Open();
    const std::string xml = Write(false, 0, 0, nullptr, true);
    const std::string doctype = CBinderXMLDoc::GetInlineDoctype("ReportResult", 503);
    ASSERT_NE(doctype.find("<!ELEMENT ReportResult "), std::string::npos) << "the definition is not installed";
    EXPECT_EQ(xml, "<?xml version=\"1.0\" standalone=\"yes\" ?>\r\n" + doctype +
                       "<ReportResult PID=\"0\" GUID=\"" +
                       kWriterGuid +
                       "\">\r\n"
                       "  <Project GUID=\"00000000-0000-0000-0000-000000000000\"/>\r\n"
                       "  <Report PID=\"0\"/>\r\n"
                       "  <ResultDescription></ResultDescription>\r\n"
                       "  <ResultSet>\r\n"
                       "  </ResultSet>\r\n"
                       "</ReportResult>\r\n");
    EXPECT_TRUE(WellFormed(xml));
    qvtest::TempDir dir("qvresult-");
    qvtest::WriteText(dir.Path() + "/result.xml", xml);
    CBinderXMLDoc reread;
    ASSERT_TRUE(reread.Load(dir.Path() + "/result.xml", true));
    EXPECT_EQ(kBinderDocReportResult, reread.dwDocKind);
    EXPECT_EQ(dir.Path() + "/result.xml", reread.GetFileName());
    const auto lint = qvtest::RunToolText({"xmllint", "--noout", "--valid", dir.Path() + "/result.xml"});
    ASSERT_TRUE(lint);
    EXPECT_EQ(*lint, "");

    // Without a definition there is no document type declaration at all.
    const std::string saved = rptxml::DocTypeDefinition();
    rptxml::SetDocTypeDefinition({});
    const std::string bare = Write(false, 0, 0, nullptr, true);
    rptxml::SetDocTypeDefinition(saved);
    EXPECT_EQ(bare.substr(0, bare.find("<ReportResult")), "<?xml version=\"1.0\" standalone=\"yes\" ?>\r\n");
}

// Transcript hits: one item per conflate set, a SearchHit per hit with the
// word and its line, then the context's transcript XML with the item's
// prefix on every ID; a slice past the rows gives an empty result set.
TEST_F(ReportWriterTest, TranscriptHitsCarryTheirWordsLinesAndContext)
{
    AddTranscript(1, "tg1", {{"Q.  Where  were you?", "A.  At home."}, {"Q.  And then?", "A.  I saw the fox."}});
    Rows(Row(0, 1, 1, 0, Point(1, 2, 14), 0, Point(1, 1, 0), Point(1, 2, 255), 0, 1) + ", " +
         Row(1, 1, 1, 0, Point(1, 1, 4), 0, Point(1, 1, 0), Point(1, 2, 255), 0, 0) + ", " +
         Row(2, 1, 1, 0, Point(0, 2, 4), 0, Point(0, 1, 0), Point(0, 2, 255), 0, 1));
    Open();
    const std::string xml = Write(true);
    ASSERT_TRUE(WellFormed(xml)) << xml;
    EXPECT_EQ(X(xml, "count(//ResultItem)"), "2");
    EXPECT_EQ(X(xml, "string(//ResultItem[1]/@ID)"), "RI0");
    EXPECT_EQ(X(xml, "string(//ResultItem[1]/@ContentType)"), "Transcript");
    EXPECT_EQ(X(xml, "string(//ResultItem[1]/@Type)"), "Search");
    EXPECT_EQ(X(xml, "count(//ResultItem[1]/SearchHit)"), "2");
    EXPECT_EQ(X(xml, "string(//ResultItem[1]/SearchHit[1]/@Term)"), "fox.");
    EXPECT_EQ(X(xml, "string(//ResultItem[1]/SearchHit[1]/TranscriptRange/StartPoint/@LineID)"), "RI0-Line101");
    EXPECT_EQ(X(xml, "string(//ResultItem[1]/SearchHit[1]/TranscriptRange/StartPoint/@Pos)"), "14");
    EXPECT_EQ(X(xml, "string(//ResultItem[1]/SearchHit[1]/TranscriptRange/EndPoint/@Pos)"), "18");
    EXPECT_EQ(X(xml, "string(//ResultItem[1]/SearchHit[2]/@Term)"), "And");
    EXPECT_EQ(X(xml, "string(//ResultItem[1]/SearchHit[1]/@TranscriptHits)"), "1");
    // No character groups: no totals.
    EXPECT_EQ(X(xml, "count(//@TotalHits)"), "0");
    // The transcript element and its text.
    EXPECT_EQ(X(xml, "string(//ResultItem[1]/Transcript/@GUID)"), "tg1");
    EXPECT_EQ(X(xml, "string(//ResultItem[1]/Transcript/@Type)"), "3");
    EXPECT_EQ(X(xml, "string(//ResultItem[1]/Transcript/@Comment)"), "c<1>");
    EXPECT_EQ(X(xml, "string(//ResultItem[1]/Transcript/Title)"), "Smith \xC2\xA0" "depo");
    EXPECT_EQ(X(xml, "string(//ResultItem[1]/Transcript/DateTime/@Year)"), "2003");
    EXPECT_EQ(X(xml, "string(//ResultItem[1]/Transcript/DateTime/@Day)"), "14");
    EXPECT_NE(xml.find("ID=\"RI0-Page"), std::string::npos);
    EXPECT_NE(xml.find("ID=\"RI0-Line"), std::string::npos);
    EXPECT_EQ(X(xml, "string(//ResultItem[2]/SearchHit/@Term)"), "At");
    EXPECT_NE(xml.find("ID=\"RI1-Line"), std::string::npos);

    // A slice that starts at the row count gives an empty result set.
    const std::string none = Write(true, 2, 1);
    EXPECT_TRUE(WellFormed(none));
    EXPECT_EQ(X(none, "count(//ResultSet/*)"), "0");
}

// A line whose text holds line feeds counts as several rows.
TEST_F(ReportWriterTest, LineIndexesCountTheRowsOfEmbeddedLineFeeds)
{
    AddTranscript(1, "tg1", {{"Q.  One\nmore", "A.  Two.", "Q.  Three words here", "A.  x\nsecond row"}});
    Open();
    CTXFile* file = m_sessions.OpenSession(CBinderContentFiles(m_project).GetTranscriptFolder() + "tg1.ptx");
    ASSERT_NE(file, nullptr);
    SReportLinePos s, e;
    // Line 3: lines 1 and 2 count 2 and 1.
    ASSERT_TRUE(CReportWriter::HitLinePosition(*file, CTranscriptPoint(0, 3, 4), 9, s, e));
    EXPECT_EQ(s.lineIndex, 3u);
    EXPECT_EQ(s.column, 4u);
    EXPECT_EQ(e.column, 9u);
    // The second row of line 4: one more, the column counted after the feed.
    ASSERT_TRUE(CReportWriter::HitLinePosition(*file, CTranscriptPoint(0, 4, 8), 14, s, e));
    EXPECT_EQ(s.lineIndex, 5u);
    EXPECT_EQ(s.column, 2u);
    EXPECT_EQ(e.column, 8u);
    // The same point twice: one result.
    ASSERT_TRUE(CReportWriter::AdjustLinePositions(*file, CTranscriptPoint(0, 4, 8), CTranscriptPoint(0, 4, 8), s, e));
    EXPECT_EQ(s.lineIndex, 5u);
    EXPECT_EQ(e.lineIndex, 5u);
    EXPECT_EQ(e.column, 2u);
    EXPECT_TRUE(m_sessions.CloseSession(file));
}

}  // namespace

namespace {

constexpr char kPeople[] = R"SQL(
INSERT INTO "QvUser" VALUES (7, 0, 'Doe', 'Jane', 'jdoe', '', 'u7');
INSERT INTO "Issue" ("IssueId", "Color", "Name", "Numbering", "SortOrder")
  VALUES (1, 255, 'Fraud', '1', '0001'), (2, 65280, 'Breach & Delay', '2.1', '0002');
INSERT INTO "Character" ("CharacterId", "Type", "FirstName", "LastName", "Role", "Organization", "Phone", "Fax", "Cell",
  "Email", "StreetAddress", "City", "StateProvince", "PostalCode", "CountryRegion", "Comments", "Active", "SortCache")
  VALUES (1, 0, ' Ann ', 'Lee', 'Witness', 'Acme', '555', '', '', 'a@b', '1 High St' || char(13) || char(10) || 'Floor 2',
          'Springfield', '', '', '', 'Says <much>', 1, 'Lee, Ann'),
         (2, 1, '', '', '', 'Widget Corp', '', '', '', '', '', '', '', '', '', '', 1, 'Widget Corp');
)SQL";

class ReportItemsTest : public ReportWriterTest {
protected:
    void SetUp() override
    {
        ReportWriterTest::SetUp();
        Sqlite(kPeople);
        m_options.display.nIssueColor = 0x00FFFF;
        m_options.display.nQuickMarkColor = 0xFF0000;
    }
    void Annotation(int id, int transcript, int document, uint32_t l1, uint32_t l2, bool quickMark,
                    const std::string& primary, const std::string& comment = "", const std::string& attachment = "")
    {
        Sqlite("INSERT INTO \"Annotation\" (\"AnnotationId\", \"UserId\", \"TranscriptId\", \"DocumentId\", \"DateTime\", "
               "\"Comments\", \"Attachment\", \"RawLocation1\", \"RawLocation2\", \"RawLocation3\", \"RawLocation4\", "
               "\"RawLocation5\", \"DisplayLocationCache\", \"RepresentativeTextCache\", \"IsQuickMark\", "
               "\"PrimaryIssue\") VALUES (" +
               std::to_string(id) + ", 7, " + (transcript ? std::to_string(transcript) : "NULL") + ", " +
               (document ? std::to_string(document) : "NULL") + ", '2004-02-03 00:00:00', '" + comment + "', '" +
               attachment + "', " + std::to_string(int32_t(l1)) + ", " + std::to_string(int32_t(l2)) +
               ", 0, 0, 0, 0, '', '" + (quickMark ? "1" : "0") + "', " + primary + ");");
    }
};

// Transcript annotations: their issues, primary issue and group, the line
// IDs of their range, a quick mark on one line and a whole line's length.
TEST_F(ReportItemsTest, TranscriptAnnotationsListIssuesAndMarkTheirLines)
{
    AddTranscript(1, "tg1", {{"Q.  One\nmore", "A.  Two words.", "Q.  Three"}, {"Q.  Alpha", "A.  Beta gamma."}});
    Annotation(1, 1, 0, Point(0, 2, 4), Point(0, 2, 9), false, "2", "note  here", "C:\\a&b.doc");
    Annotation(2, 1, 0, Point(0, 3, 4), Point(0, 3, 255), true, "NULL");
    Annotation(3, 1, 0, Point(1, 2, 0), Point(1, 2, 255), false, "NULL");
    Sqlite("INSERT INTO \"IssueAnnotation\" VALUES (1, 1), (2, 1);");
    Rows(Row(0, 12, 1, 1, Point(0, 2, 4), Point(0, 2, 9), 0, 0, 0, 1) + ", " +
         Row(1, 12, 1, 2, Point(0, 3, 4), Point(0, 3, 255), 0, 0, 0, 1) + ", " +
         Row(2, 12, 1, 3, Point(1, 2, 0), Point(1, 2, 255), 0, 0, 0, 1));
    Open();
    std::string xml = Write(false);
    ASSERT_TRUE(WellFormed(xml)) << xml;
    const std::string a = "//ResultItem[@ID='RI0']";
    EXPECT_EQ(X(xml, "string(" + a + "/@Type)"), "Annotation");
    EXPECT_EQ(X(xml, "string(" + a + "/Annotation/@PID)"), "1");
    EXPECT_EQ(X(xml, "string(" + a + "/Annotation/@QuickMark)"), "0");
    EXPECT_EQ(X(xml, "string(" + a + "/Annotation/DateTime/@Year)"), "2004");
    EXPECT_EQ(X(xml, "count(" + a + "/Annotation/IssueList/Issue)"), "2");
    EXPECT_EQ(X(xml, "string(" + a + "/Annotation/IssueList/Issue[1]/@Color)"), "#FF0000");
    EXPECT_EQ(X(xml, "string(" + a + "/Annotation/IssueList/Issue[2])"), "Breach & Delay");
    EXPECT_EQ(X(xml, "string(" + a + "/Annotation/PrimaryIssue)"), "Breach & Delay");
    EXPECT_EQ(X(xml, "string(" + a + "/Annotation/PrimaryIssue/@Color)"), "#00FF00");
    EXPECT_EQ(X(xml, "string(" + a + "/Annotation/PrimaryIssue/@Number)"), "2.1");
    EXPECT_EQ(X(xml, "string(" + a + "/Annotation/UserName)"), "jdoe");
    EXPECT_EQ(X(xml, "string(" + a + "/Annotation/Comment)"), "note \xC2\xA0here");
    EXPECT_EQ(X(xml, "string(" + a + "/Annotation/Attachment/Locator)"), "C:\\a&b.doc");
    EXPECT_EQ(X(xml, "string(" + a + "/Group/@Name)"), "Breach & Delay");
    // Line 2 of a page whose first line holds a line feed has the index 02.
    EXPECT_EQ(X(xml, "string(" + a + "/Annotation/TranscriptRange/StartPoint/@LineID)"), "RI0-Line002");
    EXPECT_EQ(X(xml, "string(" + a + "/Annotation/TranscriptRange/StartPoint/@Pos)"), "4");
    EXPECT_EQ(X(xml, "string(" + a + "/Annotation/TranscriptRange/EndPoint/@Pos)"), "9");

    // A quick mark without issues: the quick-mark colour, "NULL", and an
    // end on its start line.
    const std::string q = "//ResultItem[@ID='RI1']";
    EXPECT_EQ(X(xml, "string(" + q + "/Annotation/@QuickMark)"), "1");
    EXPECT_EQ(X(xml, "string(" + q + "/Annotation/PrimaryIssue)"), "NULL");
    EXPECT_EQ(X(xml, "string(" + q + "/Annotation/PrimaryIssue/@Color)"), "#0000FF");
    EXPECT_EQ(X(xml, "string(" + q + "/Annotation/TranscriptRange/EndPoint/@LineID)"),
              X(xml, "string(" + q + "/Annotation/TranscriptRange/StartPoint/@LineID)"));
    EXPECT_EQ(X(xml, "string(" + q + "/Group/@Name)"), "");
    EXPECT_EQ(X(xml, "count(" + q + "/Annotation/Comment)"), "0");

    // A whole line: its text's length.
    const std::string w = "//ResultItem[@ID='RI2']";
    EXPECT_EQ(X(xml, "string(" + w + "/Annotation/PrimaryIssue/@Color)"), "#FFFF00");
    EXPECT_EQ(X(xml, "string(" + w + "/Annotation/TranscriptRange/EndPoint/@Pos)"), "15");

    // Annotation text only: every start at column 0.
    CReportOptionsEx textOnly = m_options;
    textOnly.context.transcripts.bShowAnnotText = true;
    xml = Write(false, 0, 3, &textOnly);
    EXPECT_EQ(X(xml, "string(" + a + "/Annotation/TranscriptRange/StartPoint/@Pos)"), "0");
    EXPECT_EQ(X(xml, "string(" + q + "/Annotation/TranscriptRange/StartPoint/@Pos)"), "0");
}

// Character reports: a group header with the character before the first
// item of each character, and the number of hits of a row type on the
// first item of each run of that type in the group.
TEST_F(ReportItemsTest, CharacterGroupsHaveHeadersAndTotals)
{
    AddTranscript(1, "tg1", {{"Q.  Ann Lee was there", "A.  Yes, Ann."}});
    Sqlite("INSERT INTO \"Document\" (\"DocumentId\", \"GUID\", \"Name\", \"Type\", \"Author\", \"Recipient\", "
           "\"BeginBates\", \"EndBates\", \"Flags\", \"NumImages\", \"IsImage\") "
           "VALUES (2, 'dg2', 'Memo <draft>', 'Letter', 'Bo', 'Al', 'B1', 'B9', 0, 3, '0');");
    Rows(Row(0, 26, 1, 0, Point(0, 1, 4), Point(0, 1, 10), 0, 0, 0, 1, "1") + ", " +
         Row(1, 26, 1, 0, Point(0, 2, 9), Point(0, 2, 11), 0, 0, 0, 1, "1") + ", " +
         Row(2, 27, 2, 0, 10, 12, 0, 0, 1, 1, "1") + ", " +
         Row(3, 26, 1, 0, Point(0, 1, 4), Point(0, 1, 10), 0, 0, 0, 1, "2"));
    Open();
    const std::string xml = Write(false);
    ASSERT_TRUE(WellFormed(xml)) << xml;
    EXPECT_EQ(X(xml, "count(//ResultSet/GroupData)"), "2");
    EXPECT_EQ(X(xml, "string(//GroupData[1]/@ID)"), "1");
    EXPECT_EQ(X(xml, "string(//GroupData[1]/@Name)"), "Lee, Ann");
    EXPECT_EQ(X(xml, "string(//GroupData[1]/Character/@Type)"), "Individual");
    EXPECT_EQ(X(xml, "string(//GroupData[2]/Character/@Type)"), "Organization");
    EXPECT_EQ(X(xml, "string(//GroupData[2]/Character/Name)"), "Widget Corp");
    // The header comes before the group's first item.
    EXPECT_EQ(X(xml, "string(//ResultSet/*[1]/@ID)"), "1");
    EXPECT_EQ(X(xml, "string(//ResultSet/*[2]/@ID)"), "RI0");
    EXPECT_EQ(X(xml, "string(//ResultItem[@ID='RI0']/@TotalHits)"), "2");
    EXPECT_EQ(X(xml, "count(//ResultItem[@ID='RI1']/@TotalHits)"), "0");
    EXPECT_EQ(X(xml, "string(//ResultItem[@ID='RI2']/@TotalHits)"), "1");
    EXPECT_EQ(X(xml, "string(//ResultItem[@ID='RI3']/@TotalHits)"), "1");
    EXPECT_EQ(X(xml, "string(//ResultItem[@ID='RI0']/@GroupName)"), "Lee, Ann");
    EXPECT_EQ(X(xml, "string(//ResultItem[@ID='RI0']/SearchHit/@Term)"), "");
    EXPECT_EQ(X(xml, "string(//ResultItem[@ID='RI0']/SearchHit/TranscriptRange/EndPoint/@Pos)"), "10");
    // TotalHits is the item's start tag's last attribute.
    EXPECT_NE(xml.find("GroupName=\"Lee, Ann\" TotalHits=\"2\">"), std::string::npos);
    // The character hit in a document: the document form.
    const std::string d = "//ResultItem[@ID='RI2']/Document";
    EXPECT_EQ(X(xml, "string(" + d + "/@Name)"), "Memo <draft>");
    EXPECT_EQ(X(xml, "string(" + d + "/@BatesRange)"), "B1 - B9");
    EXPECT_EQ(X(xml, "string(" + d + "/@Pages)"), "3");
    EXPECT_EQ(X(xml, "string(" + d + "/Title)"), "Memo <draft>");
    // The full character form: trimmed, the address block, line ends gone.
    const std::string c = "//GroupData[1]/Character";
    EXPECT_EQ(X(xml, "string(" + c + "/FirstName)"), "Ann");
    EXPECT_EQ(X(xml, "string(" + c + "/Address/StreetAddress)"), "1 High St \xC2\xA0" "Floor 2");
    EXPECT_EQ(X(xml, "count(" + c + "/HomeAddress)"), "0");
    EXPECT_EQ(X(xml, "string(" + c + "/Comment)"), "Says <much>");
}

}  // namespace

namespace {

// Key facts: the KeyFact element with its issues, characters and sources,
// its closing tag sharing a line with the item's; hits in the title or
// the description come first.
TEST_F(ReportItemsTest, KeyFactsCarryIssuesCharactersSourcesAndHits)
{
    AddTranscript(1, "tg1", {{"Q.  Where were you that night?", "A.  Home."}});
    Annotation(5, 1, 0, Point(0, 1, 4), Point(0, 1, 14), false, "1");
    Sqlite(R"SQL(
INSERT INTO "KeyFact" ("KeyFactId", "Title", "Description", "Date", "IsUndisputed", "UserId", "EndDate", "DateTimeFlags")
  VALUES (3, 'Meeting at noon', 'They met, briefly; then   left', '2001-07-04 13:05:00', '1', 7, NULL, 1);
INSERT INTO "IssueKeyFacts" VALUES (2, 3);
INSERT INTO "KeyFactsCharacters" VALUES (3, 2);
INSERT INTO "KeyFactsAnnotation" VALUES (3, 5);
)SQL");
    // 17: the key fact of an annotation report; 10: hits at the title's
    // eighth character and the description's fifth.
    Rows(Row(0, 17, 3, 0, 0, 0, 0, 0, 0, 1) + ", " + Row(1, 10, 3, 0, 8, 0, 0, 0, 0, 1) + ", " +
         Row(2, 10, 3, 0, 0x100 | 5, 0, 0, 0, 0, 0));
    Open();
    CReportOptionsEx options = m_options;
    options.context.textDocs.bShowAnnotText = true;
    const std::string xml = Write(true, 0, 2, &options);
    ASSERT_TRUE(WellFormed(xml)) << xml;
    const std::string k = "//ResultItem[@ID='RI0']/KeyFact";
    EXPECT_EQ(X(xml, "string(//ResultItem[@ID='RI0']/@Type)"), "KeyFactAnnotation");
    EXPECT_EQ(X(xml, "string(//ResultItem[@ID='RI0']/@ContentType)"), "Key Fact");
    EXPECT_EQ(X(xml, "string(" + k + "/@PID)"), "3");
    EXPECT_EQ(X(xml, "string(" + k + "/@Title)"), "Meeting at noon");
    EXPECT_EQ(X(xml, "string(" + k + "/@Undisputed)"), "1");
    EXPECT_EQ(X(xml, "string(" + k + "/@TMProStartDate)"), "04 Jul 2001");
    EXPECT_EQ(X(xml, "string(" + k + "/@TMProStartTime)"), "1:05PM");
    EXPECT_EQ(X(xml, "string(" + k + "/@TMProEndDate)"), "");
    EXPECT_EQ(X(xml, "string(" + k + "/StartDateTime/@Hour)"), "13");
    EXPECT_EQ(X(xml, "string(" + k + "/EndDateTime/@Year)"), "");
    EXPECT_EQ(X(xml, "string(" + k + "/IssueList/Issue)"), "Breach & Delay");
    EXPECT_EQ(X(xml, "string(" + k + "/CharacterList/Character/@Type)"), "Organization");
    EXPECT_EQ(X(xml, "string(" + k + "/CharacterList/Character)"), "Widget Corp");
    EXPECT_EQ(X(xml, "count(" + k + "/SourceList/Source)"), "1");
    EXPECT_EQ(X(xml, "string(" + k + "/SourceList/Source/@Type)"), "Transcript");
    EXPECT_EQ(X(xml, "string(" + k + "/SourceList/Source/AnnotationText/DisplayText)"), "Where were");
    EXPECT_EQ(X(xml, "string(" + k + "/SourceList/Source/AnnotationText/Leading)"), "Q. \xC2\xA0");
    EXPECT_EQ(X(xml, "string(" + k + "/SourceList/Source/AnnotationText/@Color)"), "#FF0000");
    EXPECT_NE(xml.find("      </KeyFact>    </ResultItem>\r\n"), std::string::npos);

    // The hits of the conflated search item, before the KeyFact.
    const std::string h = "//ResultItem[@ID='RI1']";
    EXPECT_EQ(X(xml, "string(" + h + "/@Type)"), "KeyFactSearchHit");
    EXPECT_EQ(X(xml, "count(" + h + "/KFSearchHit)"), "2");
    EXPECT_EQ(X(xml, "string(" + h + "/KFSearchHit[1]/@Term)"), "at");
    EXPECT_EQ(X(xml, "string(" + h + "/KFSearchHit[1]/@Type)"), "Title");
    EXPECT_EQ(X(xml, "string(" + h + "/KFSearchHit[1]/EndPoint/@Pos)"), "10");
    EXPECT_EQ(X(xml, "string(" + h + "/KFSearchHit[2]/@Term)"), "met");
    EXPECT_EQ(X(xml, "string(" + h + "/KFSearchHit[2]/@Type)"), "Description");
    EXPECT_EQ(X(xml, "string(" + h + "/KFSearchHit[2]/StartPoint/@Pos)"), "5");
    EXPECT_EQ(X(xml, "string(" + h + "/*[3]/@PID)"), "3");
    EXPECT_NE(xml.find("<StartPoint Pos=\"5\" />"), std::string::npos);
}

// Transcript summaries on rows 5, 6 and 7 give one item with summaries
// RI5 to RI7, and the loop goes on at row 8.
TEST_F(ReportItemsTest, TranscriptSummariesOfOneTranscriptShareAnItem)
{
    AddTranscript(1, "tg1", {{"Q.  One."}}, "Jones , Pat ");
    Sqlite(R"SQL(
INSERT INTO "Document" ("DocumentId", "GUID", "Name", "Type", "Author", "Recipient", "BeginBates", "EndBates", "Flags", "NumImages", "IsImage")
  VALUES (4, 'dg4', 'Exhibit 4', '', '', '', '', '', 0, 1, '0');
INSERT INTO "Structure" ("StructureId", "Type", "ParentId", "TopPos", "BottomPos", "TranscriptId", "DocumentId", "Action", "Title", "MetaData", "DisplayPosition")
  VALUES (1, 4, 0, 196608, 196608, 1, 4, 0, 'E4', '', 0), (2, 4, 0, 262144, 262144, 1, 4, 0, 'E4', '', 0);
INSERT INTO "TranscriptSummary" VALUES
  (11, 1, 'Alibi', 'Was  home', 65793, 65794, 0, 0, 7),
  (12, 1, 'Motive', 'None', 131329, 131330, 0, 0, 7),
  (13, 1, 'Later', 'x < y', 196865, 196866, 0, 0, 7);
)SQL");
    std::string rows;
    for (int i = 0; i < 5; ++i)
        rows += Row(i, 0, 0, 0, 0, 0, 0, 0, 0, 1) + ", ";
    rows += Row(5, 24, 1, 11, 0, 0, 0, 0, 0, 1) + ", " + Row(6, 24, 1, 12, 0, 0, 0, 0, 0, 1) + ", " +
            Row(7, 24, 1, 13, 0, 0, 0, 0, 0, 1) + ", " + Row(8, 24, 2, 99, 0, 0, 0, 0, 0, 1);
    Rows(rows);
    Open();
    const std::string xml = Write(false);
    ASSERT_TRUE(WellFormed(xml)) << xml;
    EXPECT_EQ(X(xml, "count(//TxSumResultItem)"), "2");
    const std::string s = "//TxSumResultItem[1]";
    EXPECT_EQ(X(xml, "string(" + s + "/@ContentType)"), "TxSummary");
    EXPECT_EQ(X(xml, "count(" + s + "/TxSummary)"), "3");
    EXPECT_EQ(X(xml, "string(" + s + "/TxSummary[1]/@ID)"), "RI5");
    EXPECT_EQ(X(xml, "string(" + s + "/TxSummary[3]/@ID)"), "RI7");
    EXPECT_EQ(X(xml, "string(" + s + "/TxSummary[1]/Subject)"), " Alibi");
    EXPECT_EQ(X(xml, "string(" + s + "/TxSummary[3]/SummaryText)"), " x < y");
    EXPECT_EQ(X(xml, "string(" + s + "/TxSummary[2]/StartLocation)"), " 2:1");
    EXPECT_EQ(X(xml, "string(" + s + "/Transcript/DepositionDate)"), "5/14/2003");
    EXPECT_EQ(X(xml, "string(" + s + "/Transcript/DeponentName)"), "Pat Jones");
    // The first link of each exhibit, with its page.
    EXPECT_EQ(X(xml, "count(" + s + "/Document)"), "1");
    EXPECT_EQ(X(xml, "string(" + s + "/Document/PageNumber)"), "3");
    // Row 8, of another transcript, is an item of its own; its summary is
    // missing.
    EXPECT_EQ(X(xml, "count(//TxSumResultItem[2]/TxSummary)"), "0");
    // A transcript without a date gives zeros, not a wrapped -1.
    EXPECT_EQ(X(xml, "string(//TxSumResultItem[2]/Transcript/DateTime/@Year)"), "0");
    EXPECT_EQ(X(xml, "string(//TxSumResultItem[2]/Transcript/DepositionDate)"), "0/0/0");
}

// Annotation-note hits: the word at a place counted in line breaks and
// columns, positions counting each line break as one character.
TEST_F(ReportItemsTest, AnnotationNoteHitsFindTheirWords)
{
    AddTranscript(1, "tg1", {{"Q.  One."}});
    Annotation(6, 1, 0, 0, 0, false, "NULL");
    Sqlite("UPDATE \"Annotation\" SET \"Comments\" = 'First line' || char(13) || char(10) || 'second word here';");
    Rows(Row(0, 8, 6, 0, 0x100 | 7, 0, 0, 0, 0, 1) + ", " + Row(1, 8, 6, 0, 6, 0, 0, 0, 0, 0));
    Open();
    const std::string xml = Write(true);
    ASSERT_TRUE(WellFormed(xml)) << xml;
    const std::string n = "//ResultItem[@ID='RI0']";
    EXPECT_EQ(X(xml, "string(" + n + "/@Type)"), "AnnotationNoteSearchHit");
    EXPECT_EQ(X(xml, "count(" + n + "/AnnotSearchHit)"), "2");
    EXPECT_EQ(X(xml, "string(" + n + "/AnnotSearchHit[1]/@Term)"), "word");
    EXPECT_EQ(X(xml, "string(" + n + "/AnnotSearchHit[1]/StartPoint/@Pos)"), "18");
    EXPECT_EQ(X(xml, "string(" + n + "/AnnotSearchHit[1]/EndPoint/@Pos)"), "22");
    EXPECT_EQ(X(xml, "string(" + n + "/AnnotSearchHit[2]/@Term)"), "line");
    // The layout as it stands in the file.
    EXPECT_NE(xml.find("    <ResultItem ID=\"RI0\" ContentType=\"Annotation\" Type=\"AnnotationNoteSearchHit\">\r\n"
                       "      <AnnotSearchHit Term=\"word\">\r\n"
                       "        <StartPoint Pos=\"18\" />\r\n"
                       "        <EndPoint Pos=\"22\" />\r\n"
                       "      </AnnotSearchHit>\r\n"),
              std::string::npos);
    EXPECT_EQ(X(xml, "string(" + n + "/AnnotationNote/@PID)"), "6");
    EXPECT_EQ(X(xml, "string(" + n + "/AnnotationNote/@Type)"), "Transcript");
    EXPECT_EQ(X(xml, "string(" + n + "/AnnotationNote/@Title)"), "Feb 03, 2004 \xC2\xA0\xC2\xA0Smith \xC2\xA0" "depo");
}

// Case report entries: each kind's element closed at once; an entry whose
// content is missing stays as an empty item.
TEST_F(ReportItemsTest, CaseReportEntriesAndAnEmptyOne)
{
    AddTranscript(1, "tg1", {{"Q.  One."}});
    Sqlite(R"SQL(
INSERT INTO "Research" ("ResearchId", "IsHarlscope", "GUID", "Title", "Type", "Author", "Category", "Comments", "IsImage")
  VALUES (9, '0', 'rg9', 'Smith v. Jones', 'Case', 'Court', 'Torts', 'See   page', '0');
)SQL");
    Rows(Row(0, 18, 1, 0, 0, 0, 0, 1, 0, 1) + ", " + Row(1, 21, 9, 0, 0, 0, 0, 0, 0, 1) + ", " +
         Row(2, 19, 77, 0, 0, 0, 0, 0, 0, 1) + ", " + Row(3, 23, 1, 0, 0, 0, 0, 0, 0, 1) + ", " +
         Row(4, 18, 55, 0, 0, 0, 0, 0, 0, 1));
    Open();
    const std::string xml = Write(false);
    ASSERT_TRUE(WellFormed(xml)) << xml;
    EXPECT_EQ(X(xml, "string(//ResultItem[@ID='RI0']/@Highlight)"), "1");
    EXPECT_EQ(X(xml, "count(//ResultItem[@ID='RI1']/@Highlight)"), "0");
    EXPECT_EQ(X(xml, "string(//ResultItem[@ID='RI0']/@Type)"), "CaseReportItem");
    EXPECT_EQ(X(xml, "string(//ResultItem[@ID='RI0']/Transcript/@GUID)"), "tg1");
    EXPECT_EQ(X(xml, "string(//ResultItem[@ID='RI1']/@ContentType)"), "Research");
    EXPECT_EQ(X(xml, "string(//ResultItem[@ID='RI1']/Document/@Category)"), "Torts");
    EXPECT_EQ(X(xml, "string(//ResultItem[@ID='RI1']/Document/Comments)"), "See \xC2\xA0\xC2\xA0page");
    EXPECT_EQ(X(xml, "count(//ResultItem[@ID='RI2']/*)"), "0");
    EXPECT_EQ(X(xml, "string(//ResultItem[@ID='RI3']/Character/LastName)"), "Lee");
    // A transcript that is not there after one that is: empty, never the
    // one before.
    EXPECT_EQ(X(xml, "count(//ResultItem[@ID='RI4']/*)"), "0");
}

}  // namespace

namespace {

// A writer whose image slices are described by the test, as the context
// handler would: a slice file of 61 bytes, scale one half.
class CSliceWriter : public CReportWriter {
public:
    using CReportWriter::CReportWriter;
    bool GetImageSlice(const SResultSetRow&, SImageXY& upperLeft, SImageXY& lowerRight, bool) override
    {
        ++calls;
        if (!answer)
            return false;
        CImageDataHandler& slice = GetImageDataHandler();
        slice.SetGUID("dg1");
        slice.SetFileName("./TempImages/dg1-0.jpg");
        slice.SetAbsolutePath(path);
        slice.SetColor("#C4C4C4");
        slice.SetKind("SearchHit");
        slice.SetScale(0.5f);
        slice.SetWidth(50);
        slice.SetHeight(40);
        upperLeft = {10, 20};
        lowerRight = {110, 100};
        return true;
    }
    bool answer = true;
    int calls = 0;
    std::string path;
};

class ReportImageTest : public ReportItemsTest {
protected:
    void SetUp() override
    {
        ReportItemsTest::SetUp();
        Sqlite(R"SQL(
INSERT INTO "Document" ("DocumentId", "GUID", "Name", "Type", "Author", "Recipient", "BeginBates", "EndBates", "Flags", "NumImages", "IsImage")
  VALUES (1, 'dg1', 'Scan', '', '', '', '', '', 0, 2, '1');
)SQL");
        m_slicePath = m_dir.Path() + "/slice.jpg";
        std::ofstream file(m_slicePath, std::ios::binary);
        for (int i = 0; i < 61; ++i)
            file.put(char(i));
    }
    std::string WriteImages(bool noSlices, bool answer = true, int* calls = nullptr)
    {
        CStoredRows rows(&Db(), kWriterGuid, true);
        CSliceWriter writer(&Db(), &rows, nullptr, kWriterGuid, &m_options, &m_sessions);
        writer.bNoImageSlices = noSlices;
        writer.bEmbedImagesAsHex = true;
        writer.answer = answer;
        writer.path = m_slicePath;
        const std::string xml = WriteWith(writer, 0, rows.Count());
        if (calls)
            *calls = writer.calls;
        return xml;
    }
    static uint32_t XY(uint32_t x, uint32_t y) { return x | y << 16; }
    std::string m_slicePath;
};

// An image document with three conflated hits: three DocumentSearchHit
// elements and one slice with three rectangles and its location inside.
TEST_F(ReportImageTest, ConflatedImageHitsShareOneSlice)
{
    Rows(Row(0, 2, 1, 0, XY(20, 30), XY(40, 50), 0, 0, 1, 1) + ", " + Row(1, 2, 1, 0, XY(60, 30), XY(80, 50), 0, 0, 1, 0) +
         ", " + Row(2, 2, 1, 0, XY(20, 70), XY(50, 90), 0, 0, 1, 0));
    Open();
    std::string xml = WriteImages(false);
    ASSERT_TRUE(WellFormed(xml)) << xml;
    const std::string i = "//ResultItem[@ID='RI0']";
    EXPECT_EQ(X(xml, "count(" + i + "/DocumentSearchHit)"), "3");
    EXPECT_EQ(X(xml, "string(" + i + "/DocumentSearchHit[1]/@Term)"), "[Image]");
    EXPECT_EQ(X(xml, "string(" + i + "/DocumentSearchHit[1]/@DocumentHits)"), "1");
    EXPECT_EQ(X(xml, "string(" + i + "/DocumentSearchHit[2]/DocumentLocation/UpperLeft/@X)"), "60");
    EXPECT_EQ(X(xml, "string(" + i + "/DocumentSearchHit[3]/DocumentLocation/LowerRight/@Y)"), "90");
    EXPECT_EQ(X(xml, "string(" + i + "/DocumentSearchHit[1]/DocumentLocation/ParentFileInfo/@FileGUID)"), "dg1");
    const std::string s = i + "/Document/ImageSlice";
    EXPECT_EQ(X(xml, "count(" + s + ")"), "1");
    EXPECT_EQ(X(xml, "string(" + s + "/@Scale)"), "0.500000");
    EXPECT_EQ(X(xml, "string(" + s + "/Text/Line)"), "[Image]");
    EXPECT_EQ(X(xml, "count(" + s + "/ImageAnnotation)"), "3");
    // (20 - 10) / 2, (30 - 20) / 2, (40 - 20) / 2, (50 - 30) / 2.
    EXPECT_EQ(X(xml, "string(" + s + "/ImageAnnotation[1]/@X)"), "5");
    EXPECT_EQ(X(xml, "string(" + s + "/ImageAnnotation[1]/@Y)"), "5");
    EXPECT_EQ(X(xml, "string(" + s + "/ImageAnnotation[1]/@Width)"), "10");
    EXPECT_EQ(X(xml, "string(" + s + "/ImageAnnotation[3]/@Height)"), "10");
    EXPECT_EQ(X(xml, "string(" + s + "/ImageAnnotation[1]/@Type)"), "SearchHit");
    EXPECT_EQ(X(xml, "string(" + s + "/DocumentLocation/UpperLeft/@X)"), "10");
    EXPECT_EQ(X(xml, "string(" + s + "/DocumentLocation/LowerRight/@Y)"), "100");
    // The slice file, 120 digits a line.
    const std::string hex = X(xml, "string(" + s + "/HexImage)");
    EXPECT_NE(hex.find("000102030405"), std::string::npos);
    EXPECT_NE(hex.find("3B\n3C\n"), std::string::npos);  // the reader makes CR LF a line feed

    // Slices suppressed: no slice, and the item is still written.
    int calls = 0;
    xml = WriteImages(true, true, &calls);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(X(xml, "count(" + i + "/DocumentSearchHit)"), "3");
    EXPECT_EQ(X(xml, "count(//ImageSlice)"), "0");

    // A native-text hit in an image document prepares no slice, and shows
    // none (not the slice of the item before).
    Rows(Row(3, 5, 1, 0, XY(20, 30), XY(40, 50), 0, 0, 1, 1));
    xml = WriteImages(false, true, &calls);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(X(xml, "count(//ResultItem)"), "2");
    EXPECT_EQ(X(xml, "count(//ResultItem[@ID='RI1']//ImageSlice)"), "0");
    EXPECT_EQ(X(xml, "count(//ResultItem[@ID='RI1']/DocumentSearchHit)"), "1");

    // A slice that cannot be prepared leaves the item out.
    xml = WriteImages(false, false, &calls);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(X(xml, "count(//ResultItem[@ID='RI0'])"), "0");
}

// An image annotation: its rectangle, issues and the annotation form of
// the slice, closed before its location.
TEST_F(ReportImageTest, ImageAnnotationsCloseTheirSliceBeforeTheLocation)
{
    Annotation(8, 0, 1, 0, 0, false, "1", "look");
    Sqlite("INSERT INTO \"IssueAnnotation\" VALUES (1, 8);");
    // Top 30, bottom 50, right 70, left 20.
    Rows(Row(0, 14, 1, 8, 30, 50, 70, 20, 2, 1));
    Open();
    m_options.context.imageDocs.bShowAnnot = true;
    const std::string xml = WriteImages(false);
    ASSERT_TRUE(WellFormed(xml)) << xml;
    const std::string i = "//ResultItem[@ID='RI0']";
    EXPECT_EQ(X(xml, "string(" + i + "/@Type)"), "DocumentAnnotation");
    EXPECT_EQ(X(xml, "string(" + i + "/DocumentAnnotation/@PID)"), "8");
    EXPECT_EQ(X(xml, "string(" + i + "/DocumentAnnotation/PrimaryIssue)"), "Fraud");
    EXPECT_EQ(X(xml, "string(" + i + "/DocumentAnnotation/DocumentLocation/PageNum)"), "2");
    EXPECT_EQ(X(xml, "string(" + i + "/DocumentAnnotation/DocumentLocation/UpperLeft/@X)"), "20");
    EXPECT_EQ(X(xml, "string(" + i + "/DocumentAnnotation/DocumentLocation/UpperLeft/@Y)"), "30");
    EXPECT_EQ(X(xml, "string(" + i + "/DocumentAnnotation/DocumentLocation/LowerRight/@X)"), "70");
    EXPECT_EQ(X(xml, "string(" + i + "/Group/@Name)"), "Fraud");
    EXPECT_EQ(X(xml, "count(" + i + "/Document/ImageSlice/ImageAnnotation)"), "1");
    EXPECT_EQ(X(xml, "count(" + i + "/Document/ImageSlice/DocumentLocation)"), "0");
    EXPECT_EQ(X(xml, "count(" + i + "/Document/DocumentLocation)"), "1");
    EXPECT_EQ(X(xml, "string(" + i + "/Document/ImageSlice/ImageAnnotation/@Width)"), "25");
}

}  // namespace

namespace {

// The engine's road: the rows read back through the search report's
// result set from the case's result table, conflated, with a group index
// on the character hits.
TEST_F(ReportItemsTest, AWholeReportFromTheCaseResultSet)
{
    AddTranscript(1, "tg1", {{"Q.  Ann Lee was there", "A.  Yes, Ann."}, {"Q.  And then?", "A.  I saw the fox."}});
    Rows(Row(0, 1, 1, 0, Point(1, 2, 14), 0, Point(1, 1, 0), Point(1, 2, 255), 0, 1) + ", " +
         Row(1, 1, 1, 0, Point(1, 1, 4), 0, Point(1, 1, 0), Point(1, 2, 255), 0, 0) + ", " +
         Row(2, 26, 1, 0, Point(0, 1, 4), Point(0, 1, 10), 0, 0, 0, 1, "1") + ", " +
         Row(3, 26, 1, 0, Point(0, 2, 9), Point(0, 2, 11), 0, 0, 0, 1, "1"));
    Open();
    CSearchResultSetFromDB results(&Db(), kWriterGuid, ReportContentFilter::kNoContentFilter, true, false);
    TReportRowSet<CSearchResultSetFromDB> rows(results);
    ASSERT_EQ(rows.Count(), 3u);
    CReportWriter writer(&Db(), &rows, nullptr, kWriterGuid, &m_options, &m_sessions);
    const std::string xml = WriteWith(writer, 0, rows.Count());
    ASSERT_TRUE(WellFormed(xml)) << xml;
    EXPECT_EQ(X(xml, "count(//ResultItem)"), "3");
    EXPECT_EQ(X(xml, "count(//ResultItem[@ID='RI0']/SearchHit)"), "2");
    EXPECT_EQ(X(xml, "string(//ResultItem[@ID='RI0']/SearchHit[1]/@Term)"), "fox.");
    EXPECT_EQ(X(xml, "count(//GroupData)"), "1");
    EXPECT_EQ(X(xml, "string(//GroupData/@Name)"), "Lee, Ann");
    EXPECT_EQ(X(xml, "string(//ResultItem[@ID='RI1']/@GroupName)"), "Lee, Ann");
    EXPECT_EQ(X(xml, "string(//ResultItem[@ID='RI1']/@TotalHits)"), "2");
    EXPECT_EQ(X(xml, "count(//ResultItem[@ID='RI2']/@TotalHits)"), "0");
}

}  // namespace

namespace {

// A store that takes a number of bytes and then fails.
class CFailingStore : public CXmlStore {
public:
    explicit CFailingStore(size_t room) : m_room(room) {}
    bool Write(const void*, size_t n) override
    {
        if (!m_ok || n > m_room)
            return m_ok = false;
        m_room -= n;
        return true;
    }
    bool Ok() const override { return m_ok; }

private:
    size_t m_room;
    bool m_ok = true;
};

// A store that fails midway: the writer goes on to the end without a
// fault, and the store tells the engine the document is not whole.
TEST_F(ReportItemsTest, AStoreThatFailsMidwayIsReportedByTheStore)
{
    AddTranscript(1, "tg1", {{"Q.  Ann Lee was there", "A.  Yes, Ann."}});
    Rows(Row(0, 1, 1, 0, Point(0, 1, 4), 0, Point(0, 1, 0), Point(0, 2, 255), 0, 1) + ", " +
         Row(1, 23, 1, 0, 0, 0, 0, 0, 0, 1));
    Open();
    CStoredRows rows(&Db(), kWriterGuid, false);
    CReportWriter writer(&Db(), &rows, nullptr, kWriterGuid, &m_options, &m_sessions);
    CFailingStore store(400);
    EXPECT_TRUE(writer.WriteXML(store, 0, rows.Count(), false, false, nullptr));
    EXPECT_FALSE(store.Ok());
}

}  // namespace

namespace {

// A native document's hits: the hit runs to the end of its word as the
// document's word information gives it, and the text around it comes in
// pieces by page; a key fact source in it shows the text between its two
// offsets.
class ReportNativeTest : public ReportItemsTest {
protected:
    static constexpr const char* kText = "one two three four five six seven eight nine ten eleven twelve & thirteen";
    void SetUp() override
    {
        ReportItemsTest::SetUp();
        Sqlite(R"SQL(
INSERT INTO "Document" ("DocumentId", "GUID", "Name", "Type", "Author", "Recipient", "BeginBates", "EndBates", "Flags", "NumImages", "IsImage")
  VALUES (2, 'dg2', 'Memo', '', '', '', '', '', 0, 1, '0');
)SQL");
        m_options.context.textDocs.bShowAnnotText = true;
    }
    void MakeExhibit()
    {
        const std::string pex = Db().GetExhibitPath("dg2");
        std::filesystem::create_directories(std::filesystem::path(pex).parent_path());
        const auto doc = vtfixture::MakeDocument({{{kText}, "", ""}}, 1);
        const std::string native = m_dir.Path() + "/memo.txt", pages = m_dir.Path() + "/pages.xml",
                          words = m_dir.Path() + "/words.xml";
        qvtest::WriteText(native, kText);
        qvtest::WriteText(pages, doc.pageXml);
        qvtest::WriteText(words, doc.wordXml);
        CPexAuxData aux;
        ASSERT_EQ(CPEXFileFactory::ConstructStellantPEXFile(pex, native, 1, &aux, pages, words), kPexBuildOk);
    }
};

TEST_F(ReportNativeTest, NativeHitsRunToTheirWordsEnd)
{
    // "seven" starts at offset 29; the text runs from offset 1.
    Rows(Row(0, 5, 2, 0, 29, 0, 25, 40, 1, 1));
    Open();
    MakeExhibit();
    const std::string xml = Write(false);
    ASSERT_TRUE(WellFormed(xml)) << xml;
    const std::string v = "//ResultItem[@ID='RI0']/Document/VTTextSlice";
    EXPECT_EQ(X(xml, "string(//ResultItem[@ID='RI0']/@ContentType)"), "Document");
    EXPECT_EQ(X(xml, "string(" + v + "/VTSearchHit/StartPoint/@Pos)"), "29");
    EXPECT_EQ(X(xml, "string(" + v + "/VTSearchHit/EndPoint/@Pos)"), "34");
    EXPECT_EQ(X(xml, "string(" + v + "/VTLine/@PageNum)"), "1");
    EXPECT_EQ(X(xml, "count(" + v + "/VTLine/@LastPageNum)"), "0");
    EXPECT_NE(X(xml, "string(" + v + "/VTLine/VTText)").find("seven"), std::string::npos);
}

TEST_F(ReportNativeTest, WithoutTheExhibitAHitMarksItsFirstCharacter)
{
    Rows(Row(0, 5, 2, 0, 29, 0, 25, 40, 1, 1));
    Open();
    const std::string xml = Write(false);
    ASSERT_TRUE(WellFormed(xml)) << xml;
    const std::string v = "//ResultItem[@ID='RI0']/Document/VTTextSlice";
    EXPECT_EQ(X(xml, "string(" + v + "/VTSearchHit/EndPoint/@Pos)"), "30");
    EXPECT_EQ(X(xml, "count(" + v + "/VTLine)"), "0");
}

TEST_F(ReportNativeTest, AKeyFactSourceInADocumentShowsItsText)
{
    Sqlite(R"SQL(
INSERT INTO "KeyFact" ("KeyFactId", "Title", "Description", "Date", "IsUndisputed", "UserId", "EndDate", "DateTimeFlags")
  VALUES (4, 'Memo', 'Read it', NULL, '0', 7, NULL, 0);
INSERT INTO "KeyFactsAnnotation" VALUES (4, 9);
)SQL");
    Annotation(9, 0, 2, 29, 40, false, "NULL");
    Rows(Row(0, 17, 4, 0, 0, 0, 0, 0, 0, 1));
    Open();
    MakeExhibit();
    const std::string xml = Write(false);
    ASSERT_TRUE(WellFormed(xml)) << xml;
    const std::string s = "//ResultItem[@ID='RI0']/KeyFact/SourceList/Source";
    EXPECT_EQ(X(xml, "string(" + s + "/@Type)"), "Document");
    EXPECT_EQ(X(xml, "string(" + s + "/AnnotationText/DisplayText)"), "seven eight");
    // The default issue colour for a source without a primary issue.
    EXPECT_EQ(X(xml, "string(" + s + "/AnnotationText/@Color)"), "#00FFFF");
    EXPECT_EQ(X(xml, "string(//ResultItem[@ID='RI0']/KeyFact/@TMProStartDate)"), "");
    EXPECT_EQ(X(xml, "string(//ResultItem[@ID='RI0']/KeyFact/StartDateTime/@Year)"), "");
}

}  // namespace

namespace {

// Text pieces as a context handler gives them, over two pages.
class CPiecesWriter : public CReportWriter {
public:
    using CReportWriter::CReportWriter;
    std::vector<STextPiece> GetTextPieces(const SResultSetRow&, uint32_t, uint32_t) override
    {
        return {{"Hello  there", 1, 12, 1}, {"\n", 13, 13, 1}, {"World", 14, 18, 2}};
    }
};

// Pieces on two pages: a VTLine per page, each naming the last page; a
// piece that is one line feed is written "&nbsp;"; the last piece gets a
// blank.
TEST_F(ReportNativeTest, TextPiecesAreGroupedIntoLinesByPage)
{
    Rows(Row(0, 5, 2, 0, 3, 0, 1, 18, 1, 1));
    Open();
    CStoredRows rows(&Db(), kWriterGuid, false);
    CPiecesWriter writer(&Db(), &rows, nullptr, kWriterGuid, &m_options, &m_sessions);
    const std::string xml = WriteWith(writer, 0, rows.Count());
    ASSERT_TRUE(WellFormed(xml)) << xml;
    const std::string v = "//ResultItem[@ID='RI0']/Document/VTTextSlice";
    EXPECT_EQ(X(xml, "count(" + v + "/VTLine)"), "2");
    EXPECT_EQ(X(xml, "string(" + v + "/VTLine[1]/@PageNum)"), "1");
    EXPECT_EQ(X(xml, "string(" + v + "/VTLine[1]/@LastPageNum)"), "2");
    EXPECT_EQ(X(xml, "count(" + v + "/VTLine[1]/VTText)"), "2");
    EXPECT_EQ(X(xml, "string(" + v + "/VTLine[1]/VTText[1])"), "Hello \xC2\xA0there");
    EXPECT_EQ(X(xml, "string(" + v + "/VTLine[1]/VTText[2])"), "\xC2\xA0");
    EXPECT_EQ(X(xml, "string(" + v + "/VTLine[1]/VTText[2]/@StartOffset)"), "13");
    EXPECT_EQ(X(xml, "string(" + v + "/VTLine[2]/VTText)"), "World ");
    EXPECT_NE(xml.find("<VTText StartOffset=\"13\" EndOffset=\"13\">&nbsp;</VTText>"), std::string::npos);

    // Without the text options nothing of the slice is written.
    CReportOptionsEx plain = m_options;
    plain.context.textDocs.bShowAnnotText = false;
    CPiecesWriter quiet(&Db(), &rows, nullptr, kWriterGuid, &plain, &m_sessions);
    EXPECT_EQ(X(WriteWith(quiet, 0, rows.Count()), "count(//VTTextSlice)"), "0");
}

// A character hit in an image document: every hit's rectangle comes from
// the item's first row, through the image locations of its kind.
TEST_F(ReportImageTest, CharacterHitsInImagesUseTheFirstRowsRectangle)
{
    // Top 30, bottom 50, right 70, left 20 for the first row; other values
    // on the second.
    Rows(Row(0, 27, 1, 0, 30, 50, 70, 20, 1, 1, "1") + ", " + Row(1, 27, 1, 0, 5, 6, 7, 8, 1, 0, "1"));
    Open();
    const std::string xml = WriteImages(false);
    ASSERT_TRUE(WellFormed(xml)) << xml;
    const std::string i = "//ResultItem[@ID='RI0']";
    EXPECT_EQ(X(xml, "count(" + i + "/DocumentSearchHit)"), "2");
    for (int hit : {1, 2}) {
        SCOPED_TRACE(hit);
        const std::string at = i + "/DocumentSearchHit[" + std::to_string(hit) + "]/DocumentLocation";
        EXPECT_EQ(X(xml, "string(" + at + "/UpperLeft/@X)"), "20");
        EXPECT_EQ(X(xml, "string(" + at + "/UpperLeft/@Y)"), "30");
        EXPECT_EQ(X(xml, "string(" + at + "/LowerRight/@X)"), "70");
        EXPECT_EQ(X(xml, "string(" + at + "/PageNum)"), "1");
    }
    EXPECT_EQ(X(xml, "count(" + i + "/Document/ImageSlice/ImageAnnotation)"), "2");
    EXPECT_EQ(X(xml, "string(" + i + "/@GroupName)"), "Lee, Ann");
}

}  // namespace

namespace {

// A transcript with video: the Video line of the hit's context range.
TEST_F(ReportItemsTest, TranscriptItemsNameTheVideoOfTheirRange)
{
    AddTranscript(1, "tg1", {{"Q.  One two.", "A.  Three."}});
    Sqlite("UPDATE \"Transcript\" SET \"HasVideo\" = '1';");
    const std::string folder = CBinderContentFiles(m_project).GetProjectFolder() + "/Video/";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "tg1.xml")
        << "<BinderTranscriptInfo><Transcript><Body><Layout>"
           "<Page Number=\"1\"><Line ID=\"Line000\" Number=\"1\"/><Line ID=\"Line001\" Number=\"2\"/>"
           "<Line ID=\"Line002\" Number=\"3\"/></Page></Layout></Body></Transcript>"
           "<VideoEx><VideoSources>"
           "<VideoSource ID=\"vs000\" Source=\"C:\\media\\day&amp;1.mpg\" SDMSStartPoint=\"0\" SDMSEndPoint=\"131071\">"
           "<MediaLabel>Disc 1</MediaLabel><Offsets StartID=\"Off-Line000-0\" EndID=\"Off-Line002-end\">"
           "<Offset ID=\"Off-Line000-0\" Off=\"1000\"/><Offset ID=\"Off-Line001-0\" Off=\"2000\"/>"
           "<Offset ID=\"Off-Line002-0\" Off=\"3000\"/>"
           "</Offsets></VideoSource></VideoSources></VideoEx></BinderTranscriptInfo>";
    Rows(Row(0, 1, 1, 0, Point(0, 1, 4), 0, 0x00000000, 0x00000100, 0, 1));
    Open();
    const std::string xml = Write(false);
    ASSERT_TRUE(WellFormed(xml)) << xml;
    const std::string v = "//ResultItem[@ID='RI0']/Transcript/Video";
    EXPECT_EQ(X(xml, "string(" + v + ")"), "Disc 1");
    EXPECT_EQ(X(xml, "string(" + v + "/@FileName)"), "day&1.mpg");
    EXPECT_EQ(X(xml, "string(" + v + "/@Start)"), "1000");
    EXPECT_EQ(X(xml, "string(" + v + "/@End)"), "2000");
}

}  // namespace

namespace {

// Issue reports: an annotation's group name is its group's issue, or the
// no-issue name for the group of annotations without one.
TEST_F(ReportItemsTest, IssueGroupsNameTheirIssue)
{
    AddTranscript(1, "tg1", {{"Q.  One two.", "A.  Three."}});
    Annotation(1, 1, 0, Point(0, 1, 4), Point(0, 1, 7), false, "1");
    Annotation(2, 1, 0, Point(0, 2, 4), Point(0, 2, 9), false, "NULL");
    Sqlite("INSERT INTO \"IssueAnnotation\" VALUES (1, 1);");
    Rows(Row(0, 12, 1, 1, Point(0, 1, 4), Point(0, 1, 7), 0, 0, 0, 1, "1") + ", " +
         Row(1, 12, 1, 2, Point(0, 2, 4), Point(0, 2, 9), 0, 0, 0, 1, "2147483647"));
    Open();
    const std::string xml = Write(false);
    ASSERT_TRUE(WellFormed(xml)) << xml;
    EXPECT_EQ(X(xml, "string(//ResultItem[@ID='RI0']/@GroupName)"), "Fraud");
    EXPECT_EQ(X(xml, "string(//ResultItem[@ID='RI1']/@GroupName)"), "(No Issue)");
    // Issue groups are not character groups: no headers, no totals.
    EXPECT_EQ(X(xml, "count(//GroupData)"), "0");
    EXPECT_EQ(X(xml, "count(//@TotalHits)"), "0");
}

}  // namespace
