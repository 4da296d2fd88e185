// The user sets and the exhibit navigation XML on a real engine: display
// names, a new GUID for a user written without one, the linked-document
// list with its link counts, and the XML as xmllint reads it.
#include "binderengine.h"

#include "binderdb/binderschema.h"
#include "binderdb/documentsets.h"
#include "binderdb/localbinderdb.h"
#include "binderdb/schemaddl.h"
#include "binderdb/transcriptsets.h"
#include "binderdb/usersets.h"
#include "testsupport/tool.h"
#include "transcript/sessionmgr.h"
#include "transcript/tests/ptxfixture.h"
#include "util/xmldoc.h"

#include <map>
#include <sstream>

namespace bindertest {
namespace {

// Answers line lookups from a map keyed by page and line. A pair that was never put in gives an
// empty string, so a test fills in only the lines whose text it means to check.
class Lines : public ITxLineText {
public:
    std::string GetLineText(uint32_t page, uint32_t line) override {
        auto it = text.find({page, line});
        return it == text.end() ? std::string() : it->second;
    }
    std::map<std::pair<uint32_t, uint32_t>, std::string> text;
};

// Counts what is opened and given back.
class CountingSessions : public CTXSessionMgr {
public:
    // Delegates to the real manager and counts only a non-null result, so a failed open leaves the
    // count alone.
    CTXFile* OpenSession(const std::string& path, const CTranscriptKey& password) override {
        CTXFile* file = CTXSessionMgr::OpenSession(path, password);
        opened += file ? 1 : 0;
        return file;
    }
    // Counts every call, before the base class gets the caller's pointer by reference. The count
    // rises even if the base returns false.
    bool CloseSession(CTXFile*& file) override {
        ++closed;
        return CTXSessionMgr::CloseSession(file);
    }
    int opened = 0;
    int closed = 0;
};

}  // namespace

TEST_P(BinderEngineTest, UserSetsNameUsersAndGiveThemGuids) {
    CBinderDB db;
    std::string error;
    ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
    ASSERT_TRUE(bndSchema::CreateCaseSchema(db, &error)) << error;
    struct Case {
        uint32_t id;
        const char* first;
        const char* last;
        const char* display;
    };
    // The ids start at 2 because a default-built CBinderUserBase already has id 1. The display
    // name joins the two parts with a space only when both are present: "Ann" and "Lee" give "Ann
    // Lee", an empty first name gives just "Lee", and two empty parts give an empty name.
    const Case cases[] = {{2, "Ann", "Lee", "Ann Lee"}, {3, "", "Lee", "Lee"}, {4, "Ann", "", "Ann"}, {5, "", "", ""}};
    for (const Case& k : cases) {
        CUserByIdQuerySet set(&db, k.id);
        ASSERT_TRUE(set.Open());
        CBinderUserBase user;
        user.m_nUserId = k.id;
        user.m_strFirstName = k.first;
        user.m_strLastName = k.last;
        // Cleared explicitly so that the 36 characters read back below can't have come from this
        // object.
        user.m_strGUID.clear();
        set.SetFromUser(user);
        ASSERT_TRUE(set.AddNewRecord()) << k.id;
    }
    // The local user as built, written with its own GUID.
    CBinderUserBase local;
    EXPECT_EQ(local.m_nUserId, 1u);
    EXPECT_EQ(local.m_strDisplayName, "LocalUser");
    // The type is read before the SetUserTypeFromRole calls, so 5 is what construction alone
    // gives.
    EXPECT_EQ(local.GetUserType(), 5);
    EXPECT_EQ(local.SetUserTypeFromRole(7), 5);
    EXPECT_EQ(local.SetUserTypeFromRole(4), 2);
    for (const Case& k : cases) {
        CUserByIdQuerySet set(&db, k.id);
        ASSERT_TRUE(set.Open() && set.MoveFirst());
        EXPECT_EQ(set.m_strDisplayName, k.display);
        // 36 characters is the plain text form of a GUID: 32 hex digits and four hyphens, without
        // braces.
        EXPECT_EQ(set.m_strGUID.size(), 36u);
        EXPECT_EQ(set.m_strPassword, CBinderUserBase::kNoPassword);
    }
    // An update of a row without a GUID gives it one too.
    ASSERT_TRUE(db.RunStatement("UPDATE \"QvUser\" SET \"UserGUID\" = '' WHERE \"UserId\" = 2"));
    {
        CUserByIdQuerySet set(&db, 2);
        ASSERT_TRUE(set.Open() && set.MoveFirst());
        // Reading the row must leave the blank visible. This shows that the new GUID comes from
        // UpdateCurrentRecord and not from opening or moving.
        EXPECT_TRUE(set.m_strGUID.empty());
        ASSERT_TRUE(set.UpdateCurrentRecord());
    }
    // Blank GUIDs are filtered out and equal ones collapse, so the four users added above give 4
    // only if each has a GUID of its own. Had the update left user 2 blank, the result would be 3.
    const auto rows = Client("SELECT COUNT(DISTINCT \"UserGUID\") FROM \"QvUser\" WHERE \"UserGUID\" <> '';");
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, "4\n");
}

TEST_P(BinderEngineTest, ExhibitNavigationXmlListsEachDocumentWithItsLinks) {
    CBinderDB db;
    std::string error;
    ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
    ASSERT_TRUE(bndSchema::CreateCaseSchema(db, &error)) << error;
    // Insertion order matters: the links and the Write calls below refer to these transcripts as 1
    // and 2. The second gets no links and serves as the empty case.
    for (const char* name : {"Smith", "Jones"}) {
        CTranscriptLookupByIdQuerySet tx(&db, 0);
        CTranscriptInfo info;
        info.m_strName = name;
        tx.SetTranscriptInfo(info);
        ASSERT_TRUE(tx.Open() && tx.AddNewRecord());
    }
    // The quotes and the ampersand in the first name are there to exercise attribute escaping.
    for (const char* name : {"Contract \"A\" & annex", "Letter"}) {
        CPubExhibitQuerySet set(&db);
        ASSERT_TRUE(set.Open());
        set.Exhibit().m_strName = name;
        set.Exhibit().m_strGUID = std::string("ffffffff-0000-4000-8000-00000000000") + (name[0] == 'C' ? "1" : "2");
        ASSERT_TRUE(set.AddNewRecord());
    }
    // Document 1 three times from transcript 1; document 2 once.
    struct Link {
        int32_t document, top;
    };
    for (const Link& l : {Link{1, 3 << 16 | 4 << 8 | 2}, Link{1, 5 << 16 | 1 << 8}, Link{1, 7 << 16 | 9 << 8},
                          Link{2, 8 << 16 | 2 << 8}}) {
        CBasicEntryQuerySet set(&db);
        ASSERT_TRUE(set.Open());
        set.Entry().m_nType = CEntryTypes::eExhibitLink;
        set.Entry().m_nTranscriptId = 1;
        set.Entry().m_nDocumentId = l.document;
        set.Entry().m_nTopPos = l.top;
        // Adding 10 changes only the character byte as long as the sum stays below 256. The first
        // link ends at character 12 of the same line.
        set.Entry().m_nBottomPos = l.top + 10;
        set.Entry().m_nDisplayPosition = l.top;
        ASSERT_TRUE(set.AddNewRecord());
    }
    CBasicTxLinkedDocListQuerySet list(&db, 1);
    ASSERT_TRUE(list.Open()) << list.GetLastSQL();
    ASSERT_TRUE(list.MoveFirst());
    std::map<uint32_t, int32_t> counts;
    // MoveFirst already stands on the first row, so the body has to run before MoveNext or
    // document 1 could be missed.
    do
        counts[list.m_nDocumentId] = list.m_nLinkCount;
    while (list.MoveNext());
    EXPECT_EQ(counts, (std::map<uint32_t, int32_t>{{1, 3}, {2, 1}}));

    Lines file;
    file.text[{3, 4}] = "Q. Smith & Sons <ltd>?";
    std::ostringstream xml;
    CTxExhibitLinkStream stream(&db);
    ASSERT_TRUE(stream.Write(xml, 1, &file));
    const std::string text = xml.str();
    EXPECT_NE(text.find("<Exhibit ID=\"1\" Name=\"Contract &quot;A&quot; &amp; annex\" "
                        "GUID=\"ffffffff-0000-4000-8000-000000000001\">\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("StartPage=\"3\" StartLine=\"4\" StartPos=\"2\" EndPage=\"3\" EndLine=\"4\" EndPos=\"12\" "
                        "DispPage=\"3\" DispLine=\"4\">Q. Smith &amp; Sons &lt;ltd&gt;?</Link>\n"),
              std::string::npos)
        << text;
    // xmllint parses all of standard input before it evaluates the count, so this also checks that
    // the output is well formed. Three links for document 1 and one for document 2 make 4.
    const auto linted = qvtest::RunToolText({"xmllint", "--xpath", "count(//Link)", "-"},
                                            qvtest::Bytes(text.begin(), text.end()), qvtest::ToolStderr::Inherit);
    ASSERT_TRUE(linted) << text;
    EXPECT_EQ(*linted, "4\n");
    std::ostringstream none;
    // A transcript without links is still a success: Write returns true and emits a single empty
    // element.
    ASSERT_TRUE(stream.Write(none, 2, &file));
    EXPECT_EQ(none.str(), "<GetFileTxExhibitNavOK />\n");
}

TEST_P(BinderEngineTest, LocalCaseExhibitNavigationReadsTheTranscriptsLines) {
    qvtest::TempDir dir("qvtxnav-");
    const std::string project = dir.Path() + "/Smith.xyz";
    // The content folders are created first because the transcript file is later written to a path
    // that the database object derives.
    ASSERT_TRUE(CBinderContentFiles::CreateContentFolders(project));
    CLocalBinderDB db({project, true});
    std::string error;
    ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
    ASSERT_TRUE(bndSchema::CreateCaseSchema(db, &error)) << error;
    CTranscriptLookupByIdQuerySet tx(&db, 0);
    CTranscriptInfo info;
    info.m_strName = "Smith";
    tx.SetTranscriptInfo(info);
    ASSERT_TRUE(tx.Open() && tx.AddNewRecord());
    CPubExhibitQuerySet exhibit(&db);
    ASSERT_TRUE(exhibit.Open());
    exhibit.Exhibit().m_strName = "Lease";
    exhibit.Exhibit().m_strGUID = "ffffffff-0000-4000-8000-000000000009";
    ASSERT_TRUE(exhibit.AddNewRecord());
    // A link on the first page (index 0), line 2, column 4.
    CBasicEntryQuerySet entry(&db);
    ASSERT_TRUE(entry.Open());
    entry.Entry().m_nType = CEntryTypes::eExhibitLink;
    entry.Entry().m_nTranscriptId = 1;
    entry.Entry().m_nDocumentId = 1;
    entry.Entry().m_nTopPos = 2 << 8 | 4;
    entry.Entry().m_nBottomPos = 2 << 8 | 20;
    entry.Entry().m_nDisplayPosition = 2 << 8;
    ASSERT_TRUE(entry.AddNewRecord());

    // The transcript of id text "1" is the file Transcripts/1.ptx.
    ptxfixture::Record record;
    record.lines = {{1, "Q.  Who signed it?", {}}, {2, "A.  Smith & Sons <Ltd> did.", {}}};
    ptxfixture::Spec spec;
    spec.pages.push_back({7, ptxfixture::EncodeRecord(record), {}, 0});
    // The path comes from the database object itself, so the file lies where that object places
    // transcript "1". It must exist before the navigation XML is requested.
    ASSERT_TRUE(ptxfixture::WriteFile(db.GetTranscriptPath("1", false), ptxfixture::Build(spec, dir.Path())));

    CountingSessions sessions;
    XMLDoc doc;
    ASSERT_TRUE(db.GetTxExhibitLinksXML("1", doc, &sessions));
    const auto links = doc.SelectNodes(doc.GetRootElement(), "Exhibit/Link");
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(doc.GetElementText(links[0]), "A.  Smith & Sons <Ltd> did.");
    EXPECT_EQ(doc.GetAttributeValue(links[0], "StartPos"), "4");
    // One open and one close for a single request shows that the session is neither leaked nor
    // closed twice. These counts are checked before the failing calls below, which share the same
    // counter.
    EXPECT_EQ(sessions.opened, 1);
    EXPECT_EQ(sessions.closed, 1) << "the transcript is given back";
    const std::string saved = dir.Path() + "/nav.xml";
    ASSERT_TRUE(doc.SaveAs(saved));
    const auto lint = qvtest::RunToolText({"xmllint", "--noout", saved});
    ASSERT_TRUE(lint);
    // With --noout, xmllint prints nothing for a well-formed file, so empty output is the passing
    // result.
    EXPECT_EQ(*lint, "");

    // An id that is no number, or a transcript that cannot be had: false.
    for (const char* id : {"T1", "", "1x", "99999999999", "2"})
        EXPECT_FALSE(db.GetTxExhibitLinksXML(id, doc, &sessions)) << id;
    // Id "1" succeeded above, so the null session manager alone accounts for this false.
    EXPECT_FALSE(db.GetTxExhibitLinksXML("1", doc, nullptr));
}

}  // namespace bindertest
