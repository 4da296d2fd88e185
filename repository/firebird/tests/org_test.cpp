// The pieces of the business, document, content and log objects that need
// no database: the stubs' fixed answers, a document's file reading, and the
// row the log writes for a mask.
#include "repository/firebird/lcontent.h"
#include "repository/firebird/ldocument.h"
#include "repository/firebird/llog.h"
#include "repository/firebird/tests/repokit.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using qvdbtest::CatchRepository;

// Exercises the document, content and log classes on a database object that is constructed but not
// connected, so these calls must answer without a server. One test writes a real file and reads it
// through a document; the others ask the factories for objects, for refusals or for the exception
// that stands in for an operation. The log test calls a static row builder and compares its column
// and value lists as text. Every test builds its own database object, and no state passes between
// tests.
QVFC::LIdent Hex(const char* hex) { return qvdbtest::Ident(hex); }

TEST(OrgDocument, GetContentsReadsAPieceOfTheFile)
{
    qvtest::TempDir dir("qvdb-doc-");
    const std::string file = dir.Path() + "/doc.bin";
    std::string bytes(1000, '\0');
    // Seven is odd, so the pattern runs through 256 different bytes before it repeats, and a read
    // from a wrong offset shows. Byte 995, for example, is 995 * 7 = 6965, which modulo 256 is 53,
    // while the file starts with 0.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the document opens it.
    std::ofstream(file, std::ios::binary) << bytes;

    QVFC::TPtr<QVDB::IDatabase> db = new QVDB::IDatabase(nullptr);
    QVDB::LDocumentImpl doc(db);
    doc.path = file;
    std::vector<uint8_t> buffer(4096, 0xEE);
    QVDB::SDocBuffer request{4096, 0, buffer.data()};
    doc.GetContents(request);
    EXPECT_EQ(request.size, 1000);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 1000), bytes);
    EXPECT_EQ(buffer[1000], 0xEE);

    // The size field is the request going in and the number of bytes read coming out, so the
    // structure is filled anew for every call. From offset 995, 1000 - 995 = 5 of the 10 bytes
    // remain.
    request = {10, 995, buffer.data()};
    doc.GetContents(request);
    EXPECT_EQ(request.size, 5);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 5), bytes.substr(995));
    // Offset 1000 is the exact end of the file and 5000 lies past it; both give size 0 and no
    // exception.
    for (uint32_t offset : {1000u, 5000u}) {
        request = {10, offset, buffer.data()};
        doc.GetContents(request);
        EXPECT_EQ(request.size, 0) << offset;
    }
    request = {-5, 0, buffer.data()};
    doc.GetContents(request);
    EXPECT_EQ(request.size, 0);
}

TEST(OrgDocument, GetContentsOfAMissingFileLogsAndReadsNothing)
{
    QVFC::TPtr<QVDB::IDatabase> db = new QVDB::IDatabase(nullptr);
    QVDB::LDocumentImpl doc(db);
    // With the empty path the expected line closes up to "GetContents() : Unable to open file!",
    // so both paths share one format.
    for (const char* path : {"", "/nonexistent/qvdb-org-missing.doc"}) {
        doc.path = path;
        uint8_t buffer[16];
        QVDB::SDocBuffer request{16, 0, buffer};
        qvtest::LogWatch log;
        doc.GetContents(request);
        EXPECT_EQ(request.size, 0);
        const std::string line = std::string("IDocument::GetContents() ") + path + ": Unable to open file!";
        EXPECT_NE(log.Text().find(line), std::string::npos) << log.Text();
    }
    EXPECT_FALSE(doc.Store(0));
    EXPECT_FALSE(doc.Delete());
}

TEST(OrgDocument, FactoriesWithoutObjectsOrAnswers)
{
    QVFC::TPtr<QVDB::IDatabase> db = new QVDB::IDatabase(nullptr);
    QVDB::LDocumentFactoryImpl documents(db);
    EXPECT_FALSE(documents.Reserved4(0));
    QVFC::TPtr<QVDB::IEntity> made = documents.Create();
    ASSERT_TRUE(dynamic_cast<QVDB::LDocumentImpl*>(made.get()));
    EXPECT_EQ(dynamic_cast<QVDB::LDocumentImpl*>(made.get())->GetDatabase().get(), db.get());
    QVDB::LDocTypeFactoryImpl types(db);
    EXPECT_FALSE(types.Create());
    EXPECT_EQ(types.GetFactoryId(), QVDB::eDocTypeFactory);
    EXPECT_EQ(documents.GetFactoryId(), QVDB::eDocumentFactory);
}

TEST(OrgContent, FactoriesMakeEmptyObjectsAndCountNothing)
{
    QVFC::TPtr<QVDB::IDatabase> db = new QVDB::IDatabase(nullptr);
    QVDB::LAnnotationFactoryImpl annotations(db);
    QVDB::LIssueMarkFactoryImpl marks(db);
    QVDB::LIssueFactoryImpl issues(db);
    QVDB::LGroupFactoryImpl groups(db);
    QVDB::LTranscriptFactoryImpl transcripts(db);
    QVDB::IFactory* all[] = {&annotations, &marks, &issues, &groups, &transcripts};
    for (QVDB::IFactory* f : all) {
        EXPECT_EQ(f->Count(), -1);
        QVFC::TPtr<QVDB::IEntity> e = f->Create();
        ASSERT_TRUE(e);
        EXPECT_TRUE(e->uid.IsEmpty());
        EXPECT_FALSE(e->Store(0));
        EXPECT_FALSE(e->Delete());
    }
    EXPECT_EQ(annotations.GetFactoryId(), QVDB::eAnnotationFactory);
    EXPECT_EQ(marks.GetFactoryId(), QVDB::eIssueMarkFactory);
    EXPECT_EQ(issues.GetFactoryId(), QVDB::eIssueFactory);
    EXPECT_EQ(groups.GetFactoryId(), QVDB::eGroupFactory);
    EXPECT_EQ(transcripts.GetFactoryId(), QVDB::eTranscriptFactory);

    QVFC::TPtr<QVDB::IEntity> e = annotations.Create();
    auto* annotation = dynamic_cast<QVDB::IAnnotation*>(e.get());
    ASSERT_TRUE(annotation);
    for (int32_t v : annotation->values)
        EXPECT_EQ(v, -1);
    EXPECT_TRUE(annotation->uids.empty());
    QVFC::LIdent anyone = Hex("0102030405060708");
    EXPECT_TRUE(annotation->Unlock(anyone));

    QVFC::TPtr<QVDB::ITranscript> transcript = new QVDB::LTranscriptImpl(db);
    EXPECT_FALSE(transcript->Reserved9());
    EXPECT_EQ(transcript->Reserved11(), -1);
    transcript->Reserved10(0);
    transcript->Reserved12(0);
    QVFC::TPtr<QVDB::ITranscript> none;
    // A null transcript is answered with the empty identifier, where the Add of the four factories
    // in the next test raises an exception.
    EXPECT_TRUE(transcripts.Add(none, &anyone).IsEmpty());
    EXPECT_FALSE(transcripts.FindByUID(anyone));
    EXPECT_FALSE(groups.FindByUID(anyone));
    EXPECT_FALSE(marks.Reserved3(1, 2, 3));
    QVFC::TPtr<QVDB::IIssue> issue = new QVDB::LIssueImpl(db);
    EXPECT_FALSE(issue->Reserved8(1));
    EXPECT_FALSE(issue->Reserved9());
}

TEST(OrgContent, TheFactoriesWithoutTheirOperationsRaiseNotImplemented)
{
    QVFC::TPtr<QVDB::IDatabase> db = new QVDB::IDatabase(nullptr);
    QVDB::LAnnotationFactoryImpl annotations(db);
    QVDB::LIssueMarkFactoryImpl marks(db);
    QVDB::LIssueFactoryImpl issues(db);
    QVDB::LGroupFactoryImpl groups(db);
    const QVFC::LIdent uid = Hex("0102030405060708");
    // The pointers stay null: the exception has to come before the object is used, so no entity is
    // needed.
    QVFC::TPtr<QVDB::IAnnotation> a;
    QVFC::TPtr<QVDB::IIssueMark> m;
    QVFC::TPtr<QVDB::IIssue> i;
    QVFC::TPtr<QVDB::IGroup> g;
    // The lambdas capture by reference and run later, in the loop below, so the factories, the
    // pointers and uid have to outlive this array.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { annotations.FindByUID(uid); }, "IAnnotationFactory::FindByUID"},
        {[&] { annotations.Add(a, &uid); }, "IAnnotationFactory::Add"},
        {[&] { marks.Add(m, &uid); }, "IIssueMarkFactory::Add"},
        {[&] { issues.Add(i, &uid); }, "IIssueFactory::Add"},
        {[&] { issues.FindByUID(uid); }, "IIssueFactory::FindByUID"},
        {[&] { groups.Add(g, nullptr); }, "IGroupFactory::Add"},
    };
    for (const auto& [call, where] : cases) {
        const auto e = CatchRepository(call);
        EXPECT_EQ(e.GetCategory(), 0) << where;
        EXPECT_EQ(e.GetCode(), 2) << where;
        EXPECT_EQ(std::string(e.GetWhere()), where);
    }
}

TEST(OrgLog, TheMaskChoosesTheColumns)
{
    QVDB::SLogEntry e;
    // LDate counts years from 1900 and months from 0, as struct tm does: 105, 2, 7 is 2005-03-07,
    // and 120, 0, 2 is 2020-01-02.
    e.date = QVFC::LDate(105, 2, 7, 14, 5, 9, -1);
    const QVFC::LDate now(120, 0, 2, 3, 4, 5, -1);
    e.uuid = Hex("00000000000000A1");
    e.suid = "SVC";
    struct Case {
        uint32_t mask;
        const char* columns;
        const char* values;
    } cases[] = {
        {0, "tx_date", "'2020-01-02 03:04:05'"},
        {0x100, "tx_date", "'2020-01-02 03:04:05'"},
        {0x2, "tx_date, tx_uuid", "'2020-01-02 03:04:05', '00000000000000A1'"},
        {0x80002, "tx_date, tx_uuid", "'2005-03-07 14:05:09', '00000000000000A1'"},
        {0x4, "tx_date, tx_suid", "'2020-01-02 03:04:05', ?"},
        {0xFFF00000, "tx_date", "'2020-01-02 03:04:05'"},
    };
    // Bit 0x80000 takes the entry's own date; without it the row gets now. 0x2 adds uuid as a
    // literal and 0x4 adds suid as a bound parameter. The field behind 0x100 is empty here, so it
    // adds no column, and bits from 0x100000 up select nothing.
    for (const Case& c : cases) {
        const auto row = QVDB::LLogFactoryImpl::MakeRow(e, c.mask, now);
        EXPECT_EQ(std::string(row.columns), c.columns) << std::hex << c.mask;
        EXPECT_EQ(std::string(row.values), c.values) << std::hex << c.mask;
    }
    // Every field filled and selected: 19 columns in the entry's order, the
    // texts bound in that order too.
    QVDB::SLogEntry full;
    for (QVFC::LIdent* id : {&full.beuid, &full.uuid, &full.cuid, &full.quid, &full.tuid, &full.dsuid, &full.snuid,
                             &full.duid, &full.dtuid, &full.iuid, &full.auid, &full.guid, &full.muid})
        *id = Hex("0102030405060708");
    full.suid = "S";
    full.pmuid = "P";
    full.type = "T";
    full.action = "A";
    full.info = "I";
    // Thirteen identifiers, five texts and tx_date make the 19 columns. The mask stops short of
    // 0x80000, so the unset date of this entry is not used.
    const auto row = QVDB::LLogFactoryImpl::MakeRow(full, 0x7FFFF, now);
    EXPECT_EQ(std::string(row.columns),
              "tx_date, tx_beuid, tx_uuid, tx_suid, tx_pmuid, tx_cuid, tx_quid, tx_tuid, tx_dsuid, tx_snuid, tx_duid, "
              "tx_dtuid, tx_iuid, tx_auid, tx_guid, tx_muid, tx_type, tx_action, tx_info");
    std::vector<std::string> texts(row.texts.begin(), row.texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"S", "P", "T", "A", "I"}));

    // Identifiers of another length and empty texts are left out.
    QVDB::SLogEntry odd;
    // Eight hex digits give four bytes, where the accepted identifiers above have eight. Mask 0x6
    // asks for uuid and suid, and neither this short uuid nor the empty suid reaches the row.
    odd.uuid = Hex("01020304");
    EXPECT_EQ(std::string(QVDB::LLogFactoryImpl::MakeRow(odd, 0x6, now).columns), "tx_date");

    QVFC::TPtr<QVDB::IDatabase> db = new QVDB::IDatabase(nullptr);
    QVDB::LLogFactoryImpl log(db);
    EXPECT_EQ(log.Count(), -1);
    EXPECT_FALSE(log.Create());
    EXPECT_EQ(log.GetFactoryId(), QVDB::eLogFactory);
}

}  // namespace
