// Documents, document types and the lock answers of annotations and issue
// marks, read from rows that isql wrote on a fresh repository.
#include "repository/firebird/lcontent.h"
#include "repository/firebird/ldocument.h"
#include "repository/firebird/tests/org_fixture.h"
#include "testsupport/logwatch.h"

namespace {

using qvdbtest::Hex;

using Documents = qvdbtest::OrgRepository;

// Each table gets one full row and one that fills only two columns, so the test covers both plain
// values and missing ones. Both factories are asked while the tables are still empty, which must
// give a count of 0 and no error.
TEST_F(Documents, FindReadsTheRowAndCountsCountThem)
{
    QVDB::LDocumentFactoryImpl documents(db);
    QVDB::LDocTypeFactoryImpl types(db);
    EXPECT_EQ(documents.Count(), 0);
    EXPECT_EQ(types.Count(), 0);
    // The list starts with two blank entries to show that GetTypes appends and never clears: it
    // holds 2 after the empty table and 2 + 2 = 4 after the two rows.
    std::vector<QVDB::SDocTypeEntry> list(2);
    types.GetTypes(list);
    EXPECT_EQ(list.size(), 2u);

    // The full rows name no columns, so their values must follow the column order of the tables.
    Sql("INSERT INTO QVDocumentType VALUES ('00000000000000E1', 'Portable', 'application/pdf', 'pdf');"
        "INSERT INTO QVDocumentType (dt_uid, dt_name) VALUES ('00000000000000E2', 'Bare');"
        "INSERT INTO QVDocument VALUES ('00000000000000F1', '00000000000000E1', 'Exhibit 1', 1234, 'ab12');"
        "INSERT INTO QVDocument (d_uid, d_name) VALUES ('00000000000000F2', 'Loose');");
    EXPECT_EQ(documents.Count(), 2);
    EXPECT_EQ(types.Count(), 2);

    QVFC::TPtr<QVDB::IDocument> doc = documents.FindByUID(Hex("00000000000000F1"));
    ASSERT_TRUE(doc);
    // ToHex writes lower-case digits, so the expected text differs in case from the inserted one.
    EXPECT_EQ(doc->uid.ToHex(), "00000000000000f1");
    EXPECT_EQ(std::string(doc->GetName()), "Exhibit 1");
    EXPECT_EQ(doc->typeUid.ToHex(), "00000000000000e1");
    EXPECT_EQ(doc->length, 1234);
    EXPECT_EQ(std::string(doc->fingerprint), "ab12");
    EXPECT_TRUE(doc->path.empty());
    QVFC::TPtr<QVDB::IDocument> loose = documents.FindByUID(Hex("00000000000000F2"));
    ASSERT_TRUE(loose);
    // A column left out of the row loads as an empty identifier or 0 and does not make the load
    // fail.
    EXPECT_TRUE(loose->typeUid.IsEmpty());
    EXPECT_EQ(loose->length, 0);
    // An unknown identifier gives a null pointer, not an exception.
    EXPECT_FALSE(documents.FindByUID(Hex("00000000000000F3")));

    types.GetTypes(list);
    ASSERT_EQ(list.size(), 4u);
    std::map<std::string, QVDB::SDocTypeEntry> byUid;
    // Starts past the two blank entries. The map makes the checks independent of the order in
    // which the rows arrive.
    for (size_t i = 2; i < list.size(); ++i)
        byUid[list[i].uid.ToHex()] = list[i];
    EXPECT_EQ(std::string(byUid["00000000000000e1"].name), "Portable");
    EXPECT_EQ(std::string(byUid["00000000000000e1"].mimeType), "application/pdf");
    EXPECT_EQ(std::string(byUid["00000000000000e1"].ext), "pdf");
    EXPECT_EQ(std::string(byUid["00000000000000e2"].mimeType), "");
}

// With its table gone, any query of the factory fails in the server. The exception must then name
// the interface and the operation, not the implementing class.
TEST_F(Documents, ErrorsNameTheOperation)
{
    Sql("DROP TABLE QVDocumentType;");
    QVDB::LDocTypeFactoryImpl types(db);
    std::vector<QVDB::SDocTypeEntry> list;
    auto e = qvdbtest::CatchRepository([&] { types.GetTypes(list); });
    EXPECT_EQ(e.GetCategory(), 2);
    EXPECT_EQ(std::string(e.GetWhere()), "IDocTypeFactory::GetTypes");
    e = qvdbtest::CatchRepository([&] { types.Count(); });
    EXPECT_EQ(std::string(e.GetWhere()), "IDocTypeFactory::Count");
}

using ContentLocks = qvdbtest::OrgRepository;

// Ann's state is 5, which is 4 + 1, Bob's is 1 and Cy has no row for the case. Only Ann's makes
// Lock answer 1; a missing row counts like Bob's and gives 0.
TEST_F(ContentLocks, AnOfflineOwnerRefusesTheLock)
{
    AddUser("00000000000000A1", "Ann", "Lee", nullptr);
    AddUser("00000000000000A2", "Bob", "Ray", nullptr);
    AddUser("00000000000000A3", "Cy", "Doe", nullptr);
    Sql("INSERT INTO QVCase (c_uid, c_name) VALUES ('00000000000000C1', 'Case');"
        "INSERT INTO QVCaseUser (cu_cuid, cu_uuid, cu_state) VALUES ('00000000000000C1', '00000000000000A1', 5);"
        "INSERT INTO QVCaseUser (cu_cuid, cu_uuid, cu_state) VALUES ('00000000000000C1', '00000000000000A2', 1);");
    QVDB::LAnnotationImpl annotation(db);
    QVDB::LIssueMarkImpl mark(db);
    // Neither object is loaded from a row: Lock works from the identifiers set here and in the
    // loop.
    annotation.caseUid = mark.caseUid = Hex("00000000000000C1");
    annotation.uid = Hex("0000000000000099");
    // The argument is not what decides.
    QVFC::LIdent someone = Hex("00000000000000A2");
    const struct {
        const char* owner;
        int32_t answer;
    } cases[] = {{"00000000000000A1", 1}, {"00000000000000A2", 0}, {"00000000000000A3", 0}};
    for (const auto& c : cases) {
        annotation.ownerUid = mark.ownerUid = Hex(c.owner);
        // Made anew for each owner, so that the line logged for Ann is not found in the later
        // rounds.
        qvtest::LogWatch log(1);
        EXPECT_EQ(annotation.Lock(someone), c.answer) << c.owner;
        EXPECT_EQ(mark.Lock(someone), c.answer) << c.owner;
        const std::string line = "IAnnotation::Lock() The owner " + std::string(annotation.ownerUid.ToCode()) +
                                 " of annotation 0000000000000099 is marked as offline";
        // Checks both directions: the line must be there when the answer is 1 and absent when it
        // is 0.
        EXPECT_EQ(log.Text().find(line) != std::string::npos, c.answer == 1) << log.Text();
    }
    EXPECT_TRUE(annotation.Unlock(someone));
    EXPECT_TRUE(mark.Unlock(someone));
}

}  // namespace
