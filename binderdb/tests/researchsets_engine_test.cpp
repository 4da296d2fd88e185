// The pleading and research sets on a real engine: their records as the
// outside client reads them, an image pleading's page count, the
// image/OCR selections and the research set's outer-joined flag texts.
#include "binderengine.h"

#include "binderdb/binderschema.h"
#include "binderdb/researchsets.h"
#include "binderdb/schemaddl.h"

namespace bindertest {

// The three rows cover an image with OCR, a text and an image without OCR, so each selection below
// has one row to find and others to leave out.
TEST_P(BinderEngineTest, PleadingSetsWriteAndSelect) {
    CBinderDB db;
    std::string error;
    ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
    ASSERT_TRUE(bndSchema::CreateCaseSchema(db, &error)) << error;
    struct Row {
        const char* name;
        bool image, ocr;
    };
    for (const Row& r : {Row{"Complaint", true, true}, Row{"Answer", false, false}, Row{"Motion", true, false}}) {
        CPleadingPropsQuerySet set(&db);
        ASSERT_TRUE(set.Open());
        CPleadingProps p;
        p.m_strName = r.name;
        // A new set is opened for each row, and its size is the number of rows already stored. The
        // last GUID digit therefore runs 1, 2, 3 and matches the identity expected for that row.
        // This holds for up to nine rows.
        p.m_strGUID = "DDDDDDDD-0000-4000-8000-00000000000" + std::to_string(set.GetSize() + 1);
        p.m_strAuthor = "Counsel";
        p.m_strType = "Filing";
        p.m_bIsImage = r.image;
        p.m_bHasOCR = r.ocr;
        p.m_date = COleDateTime(2022, 1, 31, 0, 0, 0);
        set.SetPleadingProps(p);
        // The page count is worked out by SetPleadingProps from the image flag, so it is already
        // there before the record is written.
        EXPECT_EQ(set.GetNumImages(), r.image ? 1 : 0);
        ASSERT_TRUE(set.AddNewRecord()) << r.name;
    }
    const auto rows =
        Client("SELECT \"PleadingId\", \"Name\", \"GUID\", \"Author\", \"NumImages\" FROM \"Pleading\" ORDER BY 1;");
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows,
              "1|Complaint|DDDDDDDD-0000-4000-8000-000000000001|Counsel|1\n"
              "2|Answer|DDDDDDDD-0000-4000-8000-000000000002|Counsel|0\n"
              "3|Motion|DDDDDDDD-0000-4000-8000-000000000003|Counsel|1\n");
    CPleadingProps props;
    ASSERT_TRUE(GetPleadingPropsById(&db, 2, props));
    EXPECT_EQ(props.m_strName, "Answer");
    EXPECT_EQ(props.m_strType, "Filing");
    EXPECT_EQ(props.m_date.GetMonth(), 1);
    EXPECT_FALSE(GetPleadingPropsById(&db, 4, props));
    // The OCR selection wants both flags and the text selection wants a row that is no image.
    // "Motion", an image without OCR, appears in neither, and the failing MoveNext calls prove it.
    CImageOCROnlyPleadingQuerySet ocr(&db);
    ASSERT_TRUE(ocr.Open() && ocr.MoveFirst());
    EXPECT_EQ(ocr.m_strName, "Complaint");
    EXPECT_FALSE(ocr.MoveNext());
    CVTPleadingQuerySet text(&db);
    ASSERT_TRUE(text.Open() && text.MoveFirst());
    EXPECT_EQ(text.m_strName, "Answer");
    EXPECT_FALSE(text.MoveNext());
    // The plain set renames without touching the properties columns.
    CPleadingByIdQuerySet byId(&db, 3);
    ASSERT_TRUE(byId.Open() && byId.MoveFirst());
    CPleadingProps record;
    // The current record is read first and only its name changed, so the update writes the other
    // fields back with their own values.
    byId.GetPleadingRecord(record);
    record.m_strName = "Motion to dismiss";
    byId.SetPleadingProps(record);
    ASSERT_TRUE(byId.UpdateCurrentRecord());
    // The author is read along with the name to show that the rename left it alone.
    const auto renamed = Client("SELECT \"Name\", \"Author\" FROM \"Pleading\" WHERE \"PleadingId\" = 3;");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(*renamed, "Motion to dismiss|Counsel\n");
}

// Three records vary the flag id, the image state and IsHarlscope, so the joins and selections
// below give different answers for each.
TEST_P(BinderEngineTest, ResearchSetsReadEveryColumnAndTheirFlag) {
    CBinderDB db;
    std::string error;
    ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
    ASSERT_TRUE(bndSchema::CreateCaseSchema(db, &error)) << error;
    // This first flag row of a new case gets identity 1, the number the records below refer to.
    ASSERT_TRUE(db.RunStatement("INSERT INTO \"QuillmarkFlags\" (\"Name\", \"FileName\", \"HelpText\") "
                                "VALUES ('Red', 'red.png', 'Negative')"));
    for (int i = 0; i < 3; ++i) {
        CResearchQuerySet set(&db);
        ASSERT_TRUE(set.Open());
        CResearchData d;
        d.GUID = "EEEEEEEE-0000-4000-8000-00000000000" + std::to_string(i + 1);
        d.Title = i == 0 ? "Smith v. Jones" : "Memo";
        d.IsHarlscope = i == 0;
        d.QuillmarkFlagId = i == 2 ? 0 : 1;  // the third has no flag row
        d.IsImage = i == 1;
        d.HasOCR = i == 1;
        d.RequestDate = COleDateTime(2021, 6, 1, 9, 30, 15);
        // The single quotes would end an SQL text literal if they were not handled, so this
        // address must come back character for character.
        d.PersistentURL = "https://example.org/?a=1&b='2'";
        set.SetResearchData(d);
        ASSERT_TRUE(set.AddNewRecord());
    }
    // Each engine formats the date with its own function to reach the same text. Date was never
    // set and must be stored as NULL. The Postgres client prints a true condition as t, and the
    // CASE gives the same letter on SQLite.
    const auto rows = Client(IsPostgres() ? "SELECT \"GUID\", to_char(\"RequestDate\", 'YYYY-MM-DD HH24:MI:SS'), "
                                            "\"PersistentURL\", \"Date\" IS NULL FROM \"Research\" WHERE \"ResearchId\" = 1;"
                                          : "SELECT GUID, strftime('%Y-%m-%d %H:%M:%S', RequestDate), PersistentURL, "
                                            "CASE WHEN Date IS NULL THEN 't' END FROM Research WHERE ResearchId = 1;");
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, "EEEEEEEE-0000-4000-8000-000000000001|2021-06-01 09:30:15|https://example.org/?a=1&b='2'|t\n");
    CResearchData out;
    ASSERT_TRUE(GetResearchDataById(&db, 1, out));
    EXPECT_EQ(out.Title, "Smith v. Jones");
    EXPECT_EQ(out.RequestDate.GetSecond(), 15);
    // A NULL date comes back as a date whose status is not valid, so callers must check the status
    // before using it.
    EXPECT_NE(out.Date.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(out.QuillmarkFlagId, 1);
    EXPECT_FALSE(GetResearchDataById(&db, 9, out));

    struct Flag {
        uint32_t id;
        const char* name;
    };
    // Record 2 carries flag id 1 and still reads an empty name, so the id alone does not decide
    // the join. Record 1 is the one with IsHarlscope set. An inner join would lose records 2 and 3
    // altogether.
    for (const Flag& f : {Flag{1, "Red"}, Flag{2, ""}, Flag{3, ""}}) {
        CQuillmarkFlagResearchQuerySetByID set(&db, f.id);
        ASSERT_TRUE(set.Open()) << set.GetLastSQL();
        ASSERT_TRUE(set.MoveFirst()) << f.id;  // also without a flag row
        EXPECT_EQ(set.m_strFlagName, f.name) << f.id;
    }
    struct Count {
        CResearchGuidQuerySet* set;
        long rows;
    };
    CResearchGuidQuerySet all(&db);
    CResearchGuidOCRImgOnlyQuerySet ocr(&db);
    CResearchGuidVTOnlyQuerySet text(&db);
    // Only the second record is an image with OCR. The first and third are texts, so the two
    // narrower selections add up to all three.
    for (const Count& c : {Count{&all, 3}, Count{&ocr, 1}, Count{&text, 2}}) {
        ASSERT_TRUE(c.set->Open());
        EXPECT_EQ(c.set->GetSize(), c.rows) << c.set->GetLastSQL();
    }
    CResearchVTQuerySet vt(&db);
    ASSERT_TRUE(vt.Open());
    EXPECT_EQ(vt.GetSize(), 2);
    CResearchIsImageQuerySet image(&db, 2);
    ASSERT_TRUE(image.Open() && image.MoveFirst());
    EXPECT_TRUE(image.m_bIsImage && image.m_bHasOCR);
}

}  // namespace bindertest
