// The document, exhibit and structure-entry sets on a real engine: a
// marked exhibit link's writes refresh its exhibit (the document's update
// events), the records as the outside client reads them, the joined entry
// sets and the report writers' exhibit texts.
#include "binderengine.h"

#include "binderdb/binderschema.h"
#include "binderdb/documentsets.h"
#include "binderdb/schemaddl.h"
#include "binderdb/transcriptsets.h"

#include <tuple>

namespace bindertest {
namespace {

using namespace bndSchema;

// Records the events that the sets raise, in order, as type, code and row id. In these tests 4100
// carries a structure entry's row and 4700 an exhibit's; codes 10 and 11 surround an add, 12 and
// 13 an update, 8 and 9 a delete.
class DocEventLog : public CEventConsumer {
public:
    DocEventLog() {
        for (int32_t type : {4100, 4700})
            for (int32_t code : {8, 9, 10, 11, 12, 13})
                Subscribe(type, code);
    }
    std::string ConsumerName() const override { return "DocEventLog"; }
    void Consume(CDrxEvent* event) override {
        auto* db = dynamic_cast<CBinderDBEvent*>(event);
        // ASSERT returns from Consume alone, so an event of another class fails the test without
        // being dereferenced, and the writing code goes on.
        ASSERT_NE(db, nullptr);
        seen.emplace_back(event->GetType(), event->GetCode(), db->GetRowId());
    }
    std::vector<std::tuple<int32_t, int32_t, uint32_t>> seen;
};
using Ev = std::tuple<int32_t, int32_t, uint32_t>;

// A case database of its own for each test, with one transcript in it. Open must succeed before
// AddExhibit is used, and the sets opened on db must be gone before the DocCase is.
struct DocCase {
    bool Open(const BinderEngine& engine, std::string* error) {
        if (!db.ConnectString(engine.connectionString(), error) || !bndSchema::CreateCaseSchema(db, error))
            return false;
        CTranscriptLookupByIdQuerySet tx(&db, 0);
        CTranscriptInfo info;
        info.m_strName = "Smith";
        info.m_strGUID = "aaaaaaaa-0000-4000-8000-000000000001";
        tx.SetTranscriptInfo(info);
        // The transcript added here is the one the tests name as id 1 in their entries.
        return tx.Open() && tx.AddNewRecord();
    }
    // Returns the new row's id, or 0 when the set does not open or the record is not added, so a
    // caller can check success and the expected id in one comparison.
    uint32_t AddExhibit(const std::string& name, const std::string& guid, bool image, bool ocr) {
        CPubExhibitQuerySet set(&db);
        if (!set.Open())
            return 0;
        // Starts from a default exhibit, so the fields not set below do not depend on what the
        // opened set held.
        set.Exhibit() = CPubExhibitSuper();
        set.Exhibit().m_strName = name;
        set.Exhibit().m_strGUID = guid;
        set.Exhibit().m_bIsImage = image;
        set.Exhibit().m_bHasOCR = ocr;
        return set.AddNewRecord() ? set.GetCurrentRowId() : 0;
    }
    CBinderDB db;
};

}  // namespace

TEST_P(BinderEngineTest, ExhibitLinksRefreshTheirMarkedExhibit) {
    DocCase c;
    std::string error;
    ASSERT_TRUE(c.Open(GetParam(), &error)) << error;
    ASSERT_EQ(c.AddExhibit("Ex 1", "BBBBBBBB-0000-4000-8000-000000000001", true, false), 1u);
    ASSERT_EQ(c.AddExhibit("Ex 2", "bbbbbbbb-0000-4000-8000-000000000002", true, false), 2u);
    // Created after the exhibits are added, so their own events stay out of the lists compared
    // below.
    DocEventLog log;
    uint32_t link = 0;
    {
        CBasicEntryQuerySet set(&c.db);
        ASSERT_TRUE(set.Open());
        set.Entry().m_nType = CEntryTypes::eExhibitLink;
        // The marked action on an exhibit link, together with a document id, is what makes this
        // entry's writes refresh exhibit 1.
        set.Entry().m_nAction = CEntryTypes::eActionMarked;
        set.Entry().m_nTranscriptId = 1;
        set.Entry().m_nDocumentId = 1;
        set.Entry().m_nTopPos = 65536 * 3 + 256 * 4;
        set.Entry().m_strTitle = "Marked";
        ASSERT_TRUE(set.AddNewRecord());
        link = set.GetCurrentRowId();
    }
    // The refresh falls between the entry's own two events. The first carries row 0 because the
    // entry has no id until it is written; the last carries the new id.
    EXPECT_EQ(log.seen, (std::vector<Ev>{{4100, 10, 0}, {4700, 12, 1}, {4700, 13, 1}, {4100, 11, link}}));

    log.seen.clear();
    {
        CBasicEntryByTranscriptIdQuerySet set(&c.db, 1);
        ASSERT_TRUE(set.Open() && set.MoveFirst());
        set.Entry().m_nDocumentId = 2;  // moved: both exhibits refreshed
        ASSERT_TRUE(set.UpdateCurrentRecord());
    }
    // The exhibit that loses the link is refreshed first, then the one that gains it, both inside
    // the entry's 12 and 13. Refreshing only the new one would leave listeners of exhibit 1 with a
    // link that has moved away.
    EXPECT_EQ(log.seen, (std::vector<Ev>{{4100, 12, link},
                                         {4700, 12, 1},
                                         {4700, 13, 1},
                                         {4700, 12, 2},
                                         {4700, 13, 2},
                                         {4100, 13, link}}));
    log.seen.clear();
    {
        CExhibitLinkEntryByTranscriptIdQuerySet links(&c.db, 1);
        ASSERT_TRUE(links.Open() && links.MoveFirst());
        EXPECT_EQ(links.Entry().m_nDocumentId, 2);
        // Moving the link changed its row and did not add a second one.
        EXPECT_FALSE(links.MoveNext());
        CBasicEntryByTranscriptIdAndTypeQuerySet set(&c.db, 1, CEntryTypes::eExhibitLink);
        ASSERT_TRUE(set.Open() && set.MoveFirst());
        set.Entry().m_strTitle = "Renamed";  // nothing of the link changed
        ASSERT_TRUE(set.UpdateCurrentRecord());
    }
    // No 4700 event: a new title alone raises just the entry's own pair.
    EXPECT_EQ(log.seen, (std::vector<Ev>{{4100, 12, link}, {4100, 13, link}}));
    log.seen.clear();
    {
        // Looks from the exhibit's side: the entries marked for document 2, joined with the
        // transcript's name and the document's GUID.
        CPubExhibitMarkedEntryQuerySet marked(&c.db, 2);
        ASSERT_TRUE(marked.Open() && marked.MoveFirst());
        EXPECT_EQ(marked.m_strTranscriptName, "Smith");
        EXPECT_EQ(marked.m_strDocumentGUID, "bbbbbbbb-0000-4000-8000-000000000002");
        EXPECT_EQ(marked.Entry().m_strTitle, "Renamed");
        CEntryData copy;
        // Takes the entry's fields out of the joined set into a plain record that can be used
        // without the set.
        CopyEntryData(marked, copy);
        EXPECT_EQ(copy.m_nId, link);
        EXPECT_EQ(copy.m_nDocumentId, 2);
    }
    {
        // (Written through Structure alone: the joined sets are for reading.)
        CBasicEntryQuerySet set(&c.db);
        // The link is the only entry in the case, so the first row is the one to delete.
        ASSERT_TRUE(set.Open() && set.MoveFirst());
        ASSERT_TRUE(set.DeleteCurrentRecord());
    }
    // The refreshed exhibit is 2, the one the entry named when it was deleted, not the 1 it was
    // created with.
    EXPECT_EQ(log.seen, (std::vector<Ev>{{4100, 8, link}, {4700, 12, 2}, {4700, 13, 2}, {4100, 9, link}}));
    // An entry without a document refreshes nothing when deleted (no row 0).
    EXPECT_TRUE(RefreshMarkedExhibit(&c.db, 0));
    // Without a database the refresh reports failure, whereas document 0 above counts as success
    // with nothing to do.
    EXPECT_FALSE(RefreshMarkedExhibit(nullptr, 1));
}

TEST_P(BinderEngineTest, DocumentAndEntryRecordsAsStored) {
    DocCase c;
    std::string error;
    ASSERT_TRUE(c.Open(GetParam(), &error)) << error;
    // The exhibit writer lowers its GUID; the document writer keeps it.
    ASSERT_EQ(c.AddExhibit("Ex 1", "BBBBBBBB-0000-4000-8000-000000000001", true, true), 1u);
    {
        CDocumentQuerySet docs(&c.db);
        ASSERT_TRUE(docs.Open());
        CDocumentData d;
        d.m_strGUID = "CCCCCCCC-0000-4000-8000-000000000002";
        d.m_strName = "Contract";
        // The two Bates numbers differ only in case, so that GetBatesText below has to treat them
        // as one: "A1", not a range.
        d.m_strBeginBates = "A1";
        d.m_strEndBates = "a1";
        d.m_date = COleDateTime(2023, 11, 2, 0, 0, 0);
        d.m_nNumImages = 4;
        docs.SetDocumentData(d);
        ASSERT_TRUE(docs.AddNewRecord());
        // Exhibits and documents share the Document table and its ids: the exhibit took 1, so this
        // document is 2.
        EXPECT_EQ(docs.GetCurrentRowId(), 2u);
    }
    const auto guids = Client("SELECT \"DocumentId\", \"GUID\" FROM \"Document\" ORDER BY 1;");
    ASSERT_TRUE(guids);
    EXPECT_EQ(*guids, "1|bbbbbbbb-0000-4000-8000-000000000001\n2|CCCCCCCC-0000-4000-8000-000000000002\n");
    CDocumentData out;
    ASSERT_TRUE(GetDocumentDataById(&c.db, 2, out));
    EXPECT_EQ(out.m_strName, "Contract");
    EXPECT_EQ(out.m_date.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(out.m_date.GetDay(), 2);
    // out still holds the valid date of document 2, so this load also shows that a NULL date
    // replaces what an earlier load left.
    ASSERT_TRUE(GetDocumentDataById(&c.db, 1, out));
    EXPECT_NE(out.m_date.GetStatus(), COleDateTime::valid);  // NULL date
    EXPECT_FALSE(GetDocumentDataById(&c.db, 7, out));

    CDocumentDataHandler handler(&c.db);
    ASSERT_TRUE(handler.LoadExhibit(2));
    EXPECT_EQ(handler.GetBatesText(), "A1");  // the same but for case
    // Month, day and year without leading zeros: 2 November 2023 gives "11 / 2 / 2023".
    EXPECT_EQ(handler.GetDateText(), "11 / 2 / 2023");
    EXPECT_EQ(handler.GetPageCount(), 4);
    // The same handler is loaded again: the date text must come from exhibit 1, which has no date,
    // and not stay from exhibit 2.
    ASSERT_TRUE(handler.LoadExhibit(1));
    EXPECT_EQ(handler.GetDateText(), "");
    EXPECT_FALSE(handler.LoadExhibit(9));

    struct Guids {
        CPubExhibitGuidQuerySet* set;
        long rows;
    };
    CPubExhibitGuidQuerySet all(&c.db);
    CPubExhibitOcrGuidQuerySet ocr(&c.db);
    CPubExhibitVTGuidQuerySet text(&c.db);
    // The plain set counts both rows of the Document table; the OCR set counts just Ex 1, the one
    // added with OCR. The base pointer lets one loop open all three, and a failure prints the SQL
    // that was run.
    for (const Guids& g : {Guids{&all, 2}, Guids{&ocr, 1}, Guids{&text, 1}}) {
        ASSERT_TRUE(g.set->Open());
        EXPECT_EQ(g.set->GetSize(), g.rows) << g.set->GetLastSQL();
    }
    CDocumentIsImageQuerySet image(&c.db, 1);
    ASSERT_TRUE(image.Open() && image.MoveFirst());
    EXPECT_TRUE(image.m_bIsImage && image.m_bHasOCR);

    // A parent of 0 and a document of 0 are stored as NULL and read as 0.
    {
        CBasicEntryQuerySet set(&c.db);
        ASSERT_TRUE(set.Open());
        set.Entry().m_nType = 1;
        set.Entry().m_nTranscriptId = 1;
        set.Entry().m_strTitle = "Heading";
        ASSERT_TRUE(set.AddNewRecord());
    }
    // Asked through the outside client, because the set reads NULL back as 0 and could not tell
    // the two apart.
    const auto nulls = Client("SELECT COUNT(*) FROM \"Structure\" WHERE \"ParentId\" IS NULL AND \"DocumentId\" IS NULL;");
    ASSERT_TRUE(nulls);
    EXPECT_EQ(*nulls, "1\n");
    CBasicEntryQuerySet read(&c.db);
    ASSERT_TRUE(read.Open() && read.MoveFirst());
    EXPECT_EQ(read.Entry().m_nParentId, 0);
    EXPECT_EQ(read.Entry().m_strTitle, "Heading");
    // The leading 0u picks another constructor than the plain set above. The case's only entry is
    // the heading, which has no document, so nothing is left.
    CBasicEntryQuerySet ofDocuments(0u, &c.db);  // entries with a document only
    ASSERT_TRUE(ofDocuments.Open());
    EXPECT_EQ(ofDocuments.GetSize(), 0);
}

}  // namespace bindertest
