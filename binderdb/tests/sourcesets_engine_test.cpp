// The key-fact sources on a real engine: the annotation-source union over
// the four content kinds (its order, the auto-tag filter, the report form's
// colours), the Sources rows of a key fact, and writing a Sources row.
#include "binderengine.h"
#include "keyfactfixture.h"

#include "binderdb/sourcesets.h"

namespace bindertest {
namespace {

std::vector<std::string> Read(CAnnoSourceQuerySet& set) {
    std::vector<std::string> rows;
    for (bool ok = set.MoveFirst(); ok && !set.IsEOF(); ok = set.MoveNext()) {
        CSourceInfo s;
        set.ReadSourceInfo(s);
        rows.push_back(std::to_string(s.AnnotationId) + " " + std::to_string(s.ContentType) + " " + s.SourceTitle +
                       " " + s.SourceGuid + " " + std::to_string(s.SourceId) + " " + s.GetLocationText());
    }
    return rows;
}

}  // namespace

TEST_P(BinderEngineTest, SourcesOfAKeyFactComeFromItsAnnotationsAndItsSourceRows) {
    CBinderDB db;
    std::string error;
    ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
    ASSERT_TRUE(bndSchema::CreateCaseSchema(db, &error)) << error;
    KeyFactCase c(db);
    c.User(1, "local");
    c.Transcript(1, "Smith depo");
    c.Item("Document", 1, "Contract", true);
    c.Item("Pleading", 1, "Complaint", false);
    c.Research(1, "Smith v. Jones");
    c.Issue(1, 255, "Liability", "1", "a");
    c.Annotation(1, "DocumentId", 1, 5, 0x30000, 1);   // document page 3, issue colour 255
    c.Annotation(2, "TranscriptId", 1, 0x120500, 0x120500);  // page 18 line 5
    c.Annotation(3, "PleadingId", 1, 0, 0x10000);
    c.Annotation(4, "ResearchId", 1, 0, 0x20000);
    c.Annotation(5, "TranscriptId", 1, 0x10100, 0x10100);  // an auto tag
    ASSERT_TRUE(RunSql(db, "INSERT INTO \"AutoTag\" (\"AutoTagId\", \"Phrase\") VALUES (1, 'contract')"));
    ASSERT_TRUE(RunSql(db, "UPDATE \"Annotation\" SET \"AutoTagId\" = 1, \"IsQuickMark\" = TRUE WHERE "
                           "\"AnnotationId\" = 5"));
    const uint32_t kf = c.KeyFact("fact", {}, {1, 2, 3, 4, 5});
    const uint32_t other = c.KeyFact("other", {}, {3});

    CAnnoSourceQuerySet plain(&db);
    ASSERT_TRUE(plain.Open(kf, CAnnoSourceQuerySet::eKeyFact, false)) << plain.GetLastSQL();
    EXPECT_EQ(Read(plain), (std::vector<std::string>{"2 0 Smith depo tx-1 1 18:5", "5 0 Smith depo tx-1 1 1:1",
                                                     "1 12 Contract Document-1 1 3", "3 19 Complaint Pleading-1 1 1",
                                                     "4 20 Smith v. Jones rs-1 1 2"}));
    ASSERT_TRUE(plain.Open(kf, CAnnoSourceQuerySet::eKeyFact, true));
    EXPECT_EQ(Read(plain).size(), 4u);  // the auto tag left out
    ASSERT_TRUE(plain.Open(3, CAnnoSourceQuerySet::eAnnotation, false));
    EXPECT_EQ(Read(plain), (std::vector<std::string>{"3 19 Complaint Pleading-1 1 1"}));
    EXPECT_FALSE(plain.Open(kf, 7, false));

    // The stored sources of the key fact, through its source links.
    c.Source(100, 12, 1, "Contract", 7, 0xC0000);
    c.Source(101, 0, 1, "Smith depo", 0x20300, 0x20300);
    c.Source(102, 0, 1, "elsewhere", 0, 0);
    c.SourceLink(kf, 100);
    c.SourceLink(kf, 101);
    c.SourceLink(other, 102);
    CSourcesQuerySet sources(&db);
    CSourceInfoVector stored;
    ASSERT_TRUE(sources.LoadKeyFactSources(kf, stored));
    ASSERT_EQ(stored.GetSize(), 2u);
    stored.Sort();
    EXPECT_EQ(stored.GetAt(0)->AnnotationId, 101u);
    EXPECT_EQ(stored.GetAt(0)->m_nKind, 0);
    EXPECT_EQ(stored.GetAt(1)->GetLocationText(), "12");

    // The report form: colours, quick marks, images, then the stored sources.
    CReportAnnoSourceQuerySet report(&db);
    CReportSourceInfoList list;
    ASSERT_TRUE(report.LoadKeyFactSources(kf, CAnnoSourceQuerySet::eKeyFact, list)) << report.GetLastSQL();
    ASSERT_EQ(list.size(), 7u);  // auto tags included, and the two stored sources
    EXPECT_EQ(list[0].AnnotationId, 2u);
    EXPECT_EQ(list[0].NoColor, 1);
    EXPECT_EQ(list[0].Color, 0);
    EXPECT_EQ(list[0].GetDateText(), "Mar 01, 2009");
    EXPECT_EQ(list[1].IsQuickMark, 1);
    EXPECT_EQ(list[2].AnnotationId, 1u);
    EXPECT_EQ(list[2].Color, 255);
    EXPECT_EQ(list[2].NoColor, 0);
    EXPECT_EQ(list[2].IsImage, 1);
    EXPECT_EQ(list[5].AnnotationId, 100u);
    EXPECT_EQ(list[5].GetDateText(), "Dec 30, 1899");  // a stored source's zero date, valid
    EXPECT_EQ(CReportSourceInfo().GetDateText(), "");

    // A Sources row written through the set reads back whole; an
    // unrestricted set reads each row once, links or none.
    {
        CSourcesQuerySet writer(&db);
        ASSERT_TRUE(writer.Open());
        writer.Info().AnnotationId = 200;
        writer.Info().RawLocation5 = 5;
        writer.Info().DisplayLocationCache = 0x70000;
        writer.Info().ContentType = 20;
        writer.Info().SourceId = 1;
        writer.Info().SourceTitle = "Smith v. Jones";
        writer.Info().SourceGuid = "rs-1";
        writer.Info().IsImage = 1;
        ASSERT_TRUE(writer.AddNewRecord());
        CSourcesQuerySet all(&db);
        ASSERT_TRUE(all.Open());
        EXPECT_EQ(all.GetSize(), 4);
    }
    const auto row = Client("SELECT \"AnnotationId\", \"RawLocation5\", \"DisplayLocationCache\", \"ContentType\", "
                            "\"SourceTitle\", \"IsImage\" FROM \"Sources\" WHERE \"AnnotationId\" = 200;");
    ASSERT_TRUE(row);
    EXPECT_EQ(*row, "200|5|458752|20|Smith v. Jones|1\n");
}

}  // namespace bindertest
