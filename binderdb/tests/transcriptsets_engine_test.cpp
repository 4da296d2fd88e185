// The transcript and transcript-summary sets on a real engine: realtime
// transcripts hidden unless the case includes them, the description
// record's dates and texts as written and read back by the outside client,
// the look-ups, and the summaries.
#include "binderengine.h"

#include "binderdb/binderschema.h"
#include "binderdb/schemaddl.h"
#include "binderdb/transcriptsets.h"

namespace bindertest {
namespace {

// Opens a fresh case schema for each test and writes transcripts into it through Add, then reads
// them back through the sets under test or, where the stored form matters, through the engine's
// outside client. The realtime setting lives on the shared db, so it decides what sets made after
// a change will list. Row ids are checked as literals, which holds because the table starts empty
// and the rows go in one at a time: the first Add gives 1, the second 2.
class TranscriptCase {
public:
    bool Open(const BinderEngine& engine, std::string* error) {
        return db.ConnectString(engine.connectionString(), error) && bndSchema::CreateCaseSchema(db, error);
    }
    // Writes one transcript through the basic set; its id (0 on failure).
    uint32_t Add(const CTranscriptInfo& info) {
        // The caller's setting is put back below, so adding a realtime transcript doesn't change
        // what the test's later sets list.
        const bool was = db.IncludesRealtime();
        db.SetIncludeRealtime(true);
        // Id 0 names no row here, as ids start at 1; the set is opened only to take a new record.
        // It is constructed while realtime transcripts are included, and the setting is restored
        // before Open, so the early return can't leave it switched on.
        CTranscriptLookupByIdQuerySet set(&db, 0);
        db.SetIncludeRealtime(was);
        if (!set.Open())
            return 0;
        set.SetTranscriptInfo(info);
        return set.AddNewRecord() ? set.GetCurrentRowId() : 0;
    }
    static CTranscriptInfo Info(const std::string& name, bool realtime, const std::string& guid) {
        CTranscriptInfo info;
        info.m_strName = name;
        info.m_bRealtime = realtime;
        info.m_strGUID = guid;
        // Year, month and day are packed as year << 16 | month << 8 | day, so 2024-03-05 is
        // 0x07E80305.
        info.m_nDate = 2024u << 16 | 3u << 8 | 5u;
        // Hour * 256 + minute: 14:07 is 3584 + 7 = 3591.
        info.m_nTime = 14 * 256 + 7;
        return info;
    }
    std::vector<std::string> Names(CBasicTranscriptQuerySet& set) {
        std::vector<std::string> names;
        // A marker instead of an empty list, so that a set that fails to open can't pass where no
        // names are expected.
        if (!set.Open())
            return {"<not open>"};
        // MoveFirst is false on an empty set, which leaves the list empty; otherwise the names
        // come in the set's own order.
        for (bool ok = set.MoveFirst(); ok; ok = set.MoveNext())
            names.push_back(set.GetTranscriptInfo().m_strName);
        return names;
    }
    CBinderDB db;
};

// Lower case, the form in which the record writes a GUID, so values read back can be compared with
// these directly.
const char* kGuidA = "0a1b2c3d-0000-4000-8000-00000000000a";
const char* kGuidB = "0a1b2c3d-0000-4000-8000-00000000000b";

}  // namespace

TEST_P(BinderEngineTest, TranscriptSetsHideRealtimeUnlessIncluded) {
    TranscriptCase c;
    std::string error;
    ASSERT_TRUE(c.Open(GetParam(), &error)) << error;
    ASSERT_EQ(c.Add(TranscriptCase::Info("Smith", false, kGuidA)), 1u);
    ASSERT_EQ(c.Add(TranscriptCase::Info("Live feed", true, kGuidB)), 2u);

    using Names = std::vector<std::string>;
    {
        CBasicTranscriptQuerySet all(&c.db);
        EXPECT_EQ(c.Names(all), Names{"Smith"});
        CRealtimeTranscriptQuerySet realtime(&c.db);
        // With the setting off even the set made for realtime transcripts opens and lists nothing,
        // though row 2 exists.
        EXPECT_EQ(c.Names(realtime), Names{});
        CTranscriptGuidNoRealTime guids(&c.db);
        ASSERT_TRUE(guids.Open());
        EXPECT_EQ(guids.GetSize(), 1);
    }
    c.db.SetIncludeRealtime(true);
    {
        // Ascending by name puts "Live feed" first although it was added second, so the expected
        // order can't come from the ids.
        CSortInfo byName(bndSchema::kTranscript, bndSchema::Transcript::Name, true);
        CBasicTranscriptQuerySet all(&c.db, &byName);
        EXPECT_EQ(c.Names(all), (Names{"Live feed", "Smith"}));
        CRealtimeTranscriptQuerySet realtime(&c.db);
        EXPECT_EQ(c.Names(realtime), Names{"Live feed"});
        // The realtime one is still left out by the set that never lists it.
        CTranscriptGuidNoRealTime byId(&c.db, 2);
        ASSERT_TRUE(byId.Open());
        // Finding no row is not an open failure: Open succeeds and only MoveFirst reports the
        // empty result.
        EXPECT_FALSE(byId.MoveFirst());
        CTranscriptPropsQuerySet props(&c.db, 2);
        ASSERT_TRUE(props.Open() && props.MoveFirst());
        EXPECT_TRUE(props.GetProps().m_bRealtime);
        EXPECT_FALSE(props.GetProps().m_bDraft);
    }
    CTranscriptInfo info;
    ASSERT_TRUE(GetTranscriptInfoById(&c.db, 2, info));
    // The file name is built from the GUID, not from the transcript's name.
    EXPECT_EQ(info.GetFileName(), std::string(kGuidB) + ".rtx");
    EXPECT_FALSE(GetTranscriptInfoById(&c.db, 9, info));
    EXPECT_EQ(info.m_strName, "Live feed");  // untouched by the failed look-up
}

TEST_P(BinderEngineTest, TranscriptRecordWritesDatesTextsAndGuids) {
    TranscriptCase c;
    std::string error;
    ASSERT_TRUE(c.Open(GetParam(), &error)) << error;
    // Upper case is lowered, an over-long name cut, 24:30 written as 00:30.
    CTranscriptInfo info = TranscriptCase::Info(std::string(300, 'n'), false, "0A1B2C3D-0000-4000-8000-0000000000FF");
    // 24 * 256 + 30 is 6174. It is stored as 00:30 on the same date, not the next day, and reads
    // back below as 0 * 256 + 30 = 30.
    info.m_nTime = 24 * 256 + 30;
    info.m_strDeponent = "O'Brien";
    info.m_nDocumentType = 7;
    ASSERT_EQ(c.Add(info), 1u);
    // Each engine has its own date formatting, chosen so that both print the same text and one
    // expected row serves for both.
    const auto row = Client(IsPostgres()
                                ? "SELECT \"GUID\", length(\"Name\"), to_char(\"Date\", 'YYYY-MM-DD HH24:MI'), "
                                  "\"Deponent\", \"DocumentType\" FROM \"Transcript\";"
                                : "SELECT GUID, length(Name), strftime('%Y-%m-%d %H:%M', Date), Deponent, "
                                  "DocumentType FROM Transcript;");
    ASSERT_TRUE(row);
    // Taken from the schema, so the expected length follows the column; the 300-character name
    // tests the cut as long as the column is shorter than that.
    const int size = bndSchema::GetFieldSize(bndSchema::kTranscript, bndSchema::Transcript::Name);
    EXPECT_EQ(*row, "0a1b2c3d-0000-4000-8000-0000000000ff|" + std::to_string(size) + "|2024-03-05 00:30|O'Brien|7\n");

    // Read back; a NULL date reads as all ones and is written back as NULL.
    CTranscriptLookupByIdQuerySet set(&c.db, 1);
    ASSERT_TRUE(set.Open() && set.MoveFirst());
    EXPECT_EQ(set.GetTranscriptInfo().m_nDate, 2024u << 16 | 3u << 8 | 5u);
    EXPECT_EQ(set.GetTranscriptInfo().m_nTime, 30);
    EXPECT_EQ(set.GetTranscriptInfo().m_strDeponent, "O'Brien");
    // Starts from the record as read, so the update changes the date and time and carries the
    // other fields over as they were.
    CTranscriptInfo noDate = set.GetTranscriptInfo();
    noDate.m_nDate = bndTranscript::kNoDate;
    noDate.m_nTime = bndTranscript::kNoTime;
    set.SetTranscriptInfo(noDate);
    ASSERT_TRUE(set.UpdateCurrentRecord());
    const auto nulls = Client("SELECT COUNT(*) FROM \"Transcript\" WHERE \"Date\" IS NULL;");
    ASSERT_TRUE(nulls);
    EXPECT_EQ(*nulls, "1\n");
    CTranscriptLookupByIdQuerySet again(&c.db, 1);
    ASSERT_TRUE(again.Open() && again.MoveFirst());
    EXPECT_EQ(again.GetTranscriptInfo().m_nDate, bndTranscript::kNoDate);
    // This is what hour * 256 + minute gives when both are -1: -256 - 1 = -257.
    EXPECT_EQ(again.GetTranscriptInfo().m_nTime, -257);
    // Clears the record held in memory, both the row id and the fields; no update follows, so the
    // stored row stays.
    again.ClearData();
    EXPECT_EQ(again.GetCurrentRowId(), 0u);
    EXPECT_TRUE(again.GetTranscriptInfo().m_strName.empty());
}

TEST_P(BinderEngineTest, TranscriptLookupsByGuidAndId) {
    TranscriptCase c;
    std::string error;
    ASSERT_TRUE(c.Open(GetParam(), &error)) << error;
    ASSERT_EQ(c.Add(TranscriptCase::Info("Smith", false, kGuidA)), 1u);
    // A GUID stored in upper case reads as stored (written by another tool).
    ASSERT_TRUE(c.db.RunStatement("UPDATE \"Transcript\" SET \"GUID\" = UPPER(\"GUID\")"));
    const std::string upper = "0A1B2C3D-0000-4000-8000-00000000000A";
    struct Case {
        std::string guid;
        bool found;
    };
    // Text after the GUID doesn't prevent a match, but a brace before it does. The last value must
    // be compared as plain text: taken as part of the SQL condition, it would be true for the
    // stored row and find it.
    for (const Case& k : {Case{upper, true}, Case{upper + "}trailing", true}, Case{"{" + upper + "}", false},
                          Case{"' OR '1' = '1", false}}) {
        CTranscriptLookupByGUIDQuerySet set(&c.db, k.guid);
        ASSERT_TRUE(set.Open()) << k.guid;
        EXPECT_EQ(set.MoveFirst(), k.found) << k.guid;
        if (k.found) {
            EXPECT_EQ(set.GetTranscriptInfo().m_strGUID, upper);
        }
    }
    CTranscriptGUIDLookupQuerySet guid(&c.db, 1);
    ASSERT_TRUE(guid.Open() && guid.MoveFirst());
    EXPECT_EQ(guid.GetGUID(), upper);
    CTranscriptDataQS data(&c.db, 1);
    ASSERT_TRUE(data.Open() && data.MoveFirst());
    EXPECT_EQ(data.GetData().m_strName, "Smith");
    EXPECT_EQ(data.GetData().m_nTranscriptId, 1u);
    // The id look-up has no order even when one is asked for.
    CSortInfo byName(bndSchema::kTranscript, bndSchema::Transcript::Name, false);
    // The sort is passed in on purpose; the statement kept from Open shows that it was dropped.
    CTranscriptLookupByIdQuerySet byId(&c.db, 1, &byName);
    ASSERT_TRUE(byId.Open());
    EXPECT_EQ(byId.GetLastSQL().find("ORDER BY"), std::string::npos) << byId.GetLastSQL();
}

TEST_P(BinderEngineTest, TranscriptSummariesReadWriteAndFilterTranscripts) {
    TranscriptCase c;
    std::string error;
    ASSERT_TRUE(c.Open(GetParam(), &error)) << error;
    ASSERT_EQ(c.Add(TranscriptCase::Info("Smith", false, kGuidA)), 1u);
    // Jones is second and is the one given a summary, so the filter at the end can't pass by just
    // returning the first transcript.
    ASSERT_EQ(c.Add(TranscriptCase::Info("Jones", false, kGuidB)), 2u);
    // Adds user 3 before the summary that refers to it.
    ASSERT_TRUE(c.db.RunStatement("INSERT INTO \"QvUser\" VALUES (3, 0, 'Doe', 'Jo', 'jdoe', '', 'g')"));
    {
        CTranscriptSummaryQuerySet set(&c.db, 0);
        ASSERT_TRUE(set.Open());
        CTranscriptSummaryData data;
        data.TranscriptId = 2;
        // The trailing blanks here and the newline in the text below are expected to be gone when
        // the summary is read back.
        data.Subject = "Timeline  ";
        data.SummaryText = "He said so.\n";
        // 65536 is 1 << 16 and 131072 is 2 << 16; neither fits in 16 bits, so a location cut to
        // that width would read back as 0.
        data.StartLocation = 65536;
        data.EndLocation = 131072;
        data.UserId = 3;
        set.SetSummaryData(data);
        ASSERT_TRUE(set.AddNewRecord());
        EXPECT_EQ(set.GetCurrentRowId(), 1u);
    }
    CTranscriptSummaryQuerySet set(&c.db, 1);
    ASSERT_TRUE(set.Open() && set.MoveFirst());
    CTranscriptSummaryData out;
    ASSERT_TRUE(set.GetSummaryData(out));
    EXPECT_EQ(out.GetSubject(), "Timeline");
    EXPECT_EQ(out.GetSummaryText(), "He said so.");
    EXPECT_EQ(out.GetStartLocation(), 65536u);
    EXPECT_EQ(out.GetUserId(), 3u);
    // Unlike the transcript look-up by id, this set keeps an order even for a single id.
    EXPECT_NE(set.GetLastSQL().find("ORDER BY"), std::string::npos);
    const auto rows = Client("SELECT \"TranscriptId\", \"EndLocation\" FROM \"TranscriptSummary\";");
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, "2|131072\n");

    // The last argument limits the list to transcripts that have a summary; Smith has none and
    // drops out.
    CBasicTranscriptQuerySet summarised(&c.db, nullptr, false, false, true);
    EXPECT_EQ(c.Names(summarised), std::vector<std::string>{"Jones"});
}

}  // namespace bindertest
