// The back end's entry and factory builder, and the repository record, on a
// fresh repository of the tests' Firebird server.
#include "repository/firebird/dbcrypt.h"
#include "repository/firebird/tests/fbrepo/repo_fixture.h"
#include "repository/firebird/version.h"

#include <atomic>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using namespace qvdbtest;

using BuilderTest = RepoTest;
using RepositoryTest = RepoTest;

// The host's start-up road: GetBuilder, Init, GetFactory, work, Close.
TEST_F(BuilderTest, HostStartsUpThroughGetBuilderInitAndGetFactory)
{
    EXPECT_FLOAT_EQ(Version(), 9.0f);
    QVFC::TPtr<QVDB::IRepository> repo = builder->GetRepository();
    ASSERT_TRUE(repo);
    // The call to at(0) throws when the query returns no row, so the test stops here instead of
    // reading a row that is not there. Firebird folds unquoted column names to upper case, which
    // is why the value is looked up below as "R_UID".
    const Row row = Query("SELECT r_uid, r_name FROM QVRepository;").at(0);
    EXPECT_EQ(repo->GetName(), "Test's repository");
    // ToHex writes lower-case digits, so the stored text is lowered before the two are compared.
    EXPECT_EQ(repo->GetUID().ToHex(), QVFC::LString(row.at("R_UID")).MakeLower());
    EXPECT_EQ(repo->GetAuthMode(), QVDB::IRepository::eAuthPassword);

    QVFC::TPtr<QVDB::IRoleFactory> roles = Factory<QVDB::IRoleFactory>(QVDB::eRoleFactory);
    ASSERT_TRUE(roles);
    // The expected number is taken from the table itself, with rl_type = 0, because roles of other
    // types are not part of Count.
    EXPECT_EQ(roles->Count(), std::stoi(Value("SELECT COUNT(*) FROM QVRole WHERE rl_type = 0;")));

    EXPECT_EQ(builder->GetConnect()->database, path);
    EXPECT_TRUE(builder->GetName().empty());
    EXPECT_FALSE(builder->IsRemoteAccess());
    EXPECT_TRUE(builder->IsAvailable());
    EXPECT_TRUE(builder->Close());
    // This holds for a null answer as well as for a newly made factory. As "roles" still keeps the
    // old object alive, a new one cannot turn up at the same address and pass for it.
    EXPECT_FALSE(builder->GetFactory(QVDB::eRoleFactory) == roles);
}

TEST_F(BuilderTest, FactoriesAreMadeOncePerIdentifierUntilClose)
{
// An interface is a type and cannot be stored in a table, so each row carries a lambda with its
// dynamic_cast built in. The cast gives null for a factory of another kind, so a wrong pairing of
// identifier and interface shows up as false.
#define KIND(id, iface) {QVDB::id, [](QVDB::IFactory* f) { return dynamic_cast<QVDB::iface*>(f) != nullptr; }}
    struct {
        int32_t id;
        std::function<bool(QVDB::IFactory*)> isKind;
    } const rows[] = {
        KIND(eIdentFactory, IIdentFactory),         KIND(eBusinessFactory, IBusinessFactory),
        KIND(eUserFactory, IUserFactory),
        KIND(eCaseFactory, ICaseFactory),           KIND(eTranscriptFactory, ITranscriptFactory),
        KIND(eDocumentFactory, IDocumentFactory),   KIND(eQuarrelFactory, IQuarrelFactory),
        KIND(eIssueFactory, IIssueFactory),         KIND(eAnnotationFactory, IAnnotationFactory),
        KIND(eIssueMarkFactory, IIssueMarkFactory), KIND(eSessionFactory, ISessionFactory),
        KIND(eServiceFactory, IServiceFactory),     KIND(eSearchFactory, ISearchFactory),
        KIND(eGroupFactory, IGroupFactory),         KIND(eLogFactory, ILogFactory),
        KIND(ePermissionFactory, IPermissionFactory), KIND(eRoleFactory, IRoleFactory),
        KIND(eDocTypeFactory, IDocTypeFactory),
    };
#undef KIND
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        QVFC::TPtr<QVDB::IFactory> first = builder->GetFactory(r.id);
        ASSERT_TRUE(first);
        EXPECT_TRUE(r.isKind(first.get()));
        EXPECT_EQ(first->GetFactoryId(), r.id);
        // "first" still holds the object, so an equal pointer means the same factory was handed
        // out again, not a new one at a reused address.
        EXPECT_TRUE(builder->GetFactory(r.id) == first);
    }
    // Identifiers without a factory, a negative and a very large one among them, are answered with
    // null and not with an exception.
    for (int32_t id : {11, 18, 19, 21, 22, -1, 1000}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(builder->GetFactory(id));
    }
    // Every identifier of the factory table has its factory, and no other.
    for (int32_t id = -2; id <= 24; ++id) {
        // The table lookup and the builder must agree on each number from -2 to 24, so an
        // identifier in this range that is known to only one of them fails here.
        SCOPED_TRACE(id);
        EXPECT_EQ(static_cast<bool>(builder->GetFactory(id)), QVDB::FindFactoryKind(id) != nullptr);
    }
}

// A factory the host keeps outlives the builder it came from.
TEST_F(BuilderTest, FactoryKeepsWorkingAfterTheBuilderIsReleased)
{
    // The factory has to be fetched before the builder is dropped. The next line gives up the
    // fixture's pointer, so the count must then come through what the factory itself keeps hold
    // of.
    QVFC::TPtr<QVDB::IRoleFactory> roles = Factory<QVDB::IRoleFactory>(QVDB::eRoleFactory);
    builder = nullptr;
    EXPECT_EQ(roles->Count(), 6);
}

TEST_F(BuilderTest, InitWithoutDatabaseOrUserReadsOnlyHostAndPort)
{
    qvtest::TempDir dir("fbrepo-ini-");
    const std::string ini = dir.Path() + "/qvdb.ini";
    // The stream is a temporary and is destroyed at the end of this statement, which flushes and
    // closes the file before Init reads it. A named stream would still be open, perhaps with its
    // text unwritten.
    std::ofstream(ini) << "[DB]\r\nHost = elsewhere\r\nPort = 3051\r\nDatabase = /x.fdb\r\nUser = someone\r\n";

    QVFC::TPtr<QVDB::IFactoryBuilder> bare = GetBuilder(nullptr);
    // The file's database and user are passed over, so Init has too little to connect with. It
    // says so with false, not an exception, and the host and port it did read stay in the connect
    // record.
    EXPECT_FALSE(bare->Init(nullptr, ini.c_str(), false));
    EXPECT_EQ(bare->GetConnect()->host, "elsewhere");
    EXPECT_EQ(bare->GetConnect()->port, 3051);
    // An empty path and the built-in default are both accepted; what matters is that the file's
    // /x.fdb did not get in.
    EXPECT_TRUE(bare->GetConnect()->database.empty() ||
                bare->GetConnect()->database == QVDB::SConnectBase::DefaultDatabase());
    EXPECT_TRUE(bare->GetConnect()->user.empty());
    EXPECT_FALSE(bare->GetRepository());

    // A missing file stands for the defaults and is not made.
    const std::string missing = dir.Path() + "/none.ini";
    QVFC::TPtr<QVDB::IFactoryBuilder> other = GetBuilder(nullptr);
    EXPECT_FALSE(other->Init(nullptr, missing.c_str(), false));
    EXPECT_EQ(other->GetConnect()->host, "localhost");
    EXPECT_EQ(other->GetConnect()->port, 3050);
    struct stat st {};
    // stat returns 0 for a path that exists, so a nonzero result shows that Init did not create
    // the file.
    EXPECT_NE(stat(missing.c_str(), &st), 0);

    // A file that cannot be read is the foundation's error passed on.
    QVFC::TPtr<QVDB::IFactoryBuilder> unreadable = GetBuilder(nullptr);
    // The path given is the directory itself. It exists, so the missing-file case above does not
    // apply, yet it cannot be read as a file.
    const Caught c = CatchRepo([&] { unreadable->Init(nullptr, dir.Path().c_str(), false); });
    EXPECT_TRUE(c.thrown);
    EXPECT_EQ(c.category, QVDB::kCategorySystem);
    EXPECT_EQ(c.code, QVDB::kCodeFoundation);
    // The error bears Init's name and not Connect's, since it arises while the settings are read.
    EXPECT_EQ(c.where, "IFactoryBuilder::Init");

    // A complete record never takes the file's host.
    const QVDB::SConnect rec = Record();
    QVFC::TPtr<QVDB::IFactoryBuilder> full = GetBuilder(&rec);
    EXPECT_TRUE(full->Init(nullptr, ini.c_str(), false));
    EXPECT_EQ(full->GetConnect()->host, rec.host);
    EXPECT_TRUE(full->GetRepository());
}

// A second Connect detaches the first attachment before it makes its own.
TEST_F(BuilderTest, ConnectTwiceLeavesOneAttachment)
{
    // CURRENT_CONNECTION leaves out the attachment that runs this query, and MON$SYSTEM_FLAG = 0
    // leaves out the server's own background attachments. What remains to be counted is the
    // builder's.
    const char* attachments = "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                              "AND MON$SYSTEM_FLAG = 0;";
    EXPECT_EQ(Value(attachments), "1");
    // A null record stands for the one the builder already holds; the call further down passes one
    // explicitly. Both are made while an attachment is open, so without the detach the count would
    // go from 1 to 3.
    EXPECT_TRUE(builder->Connect(nullptr));
    const QVDB::SConnect rec = Record();
    EXPECT_TRUE(builder->Connect(&rec));
    EXPECT_EQ(Value(attachments), "1");
    EXPECT_TRUE(builder->Close());
    EXPECT_EQ(Value(attachments), "0");
    // A record without a user is refused before anything is touched.
    QVDB::SConnect noUser = Record();
    noUser.user.clear();
    // The refusal is a false return, unlike the failures of a complete record, which throw.
    EXPECT_FALSE(builder->Connect(&noUser));
}

TEST_F(BuilderTest, ConnectFailuresAreRepositoryExceptionsOfTheSystemCategory)
{
    // Each bad record starts as a copy of the working one and has a single field spoiled, so only
    // that field can be the cause of the failure.
    QVDB::SConnect wrongPassword = Record();
    wrongPassword.password.SetPlainText("not the password");
    QVDB::SConnect missingDatabase = Record();
    missingDatabase.database = path + ".missing";
    // A loopback port nobody listens on.
    QVDB::SConnect unreachable = Record();
    unreachable.port = 1;
    struct {
        const char* name;
        QVDB::SConnect* rec;
        int32_t code;  // -1: any
    } const rows[] = {
        {"wrong password", &wrongPassword, -1},
        {"missing database", &missingDatabase, -1},
        {"unreachable server", &unreachable, QVDB::kCodeServerUnreachable},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        QVFC::TPtr<QVDB::IFactoryBuilder> b = GetBuilder(r.rec);
        // Both pointers are null, so Init has just the record to go by. The failure then comes
        // from connecting, and the error is named for Connect although the host called Init.
        const Caught c = CatchRepo([&] { b->Init(nullptr, nullptr, false); });
        EXPECT_TRUE(c.thrown);
        EXPECT_EQ(c.category, QVDB::kCategorySystem);
        EXPECT_EQ(c.where, "IFactoryBuilder::Connect");
        if (r.code >= 0) {
            EXPECT_EQ(c.code, r.code);
        }
        EXPECT_FALSE(b->GetRepository());
    }
}

// A database without the repository's tables: the record's load fails as a
// database error named for it, and the builder keeps no record.
TEST_F(BuilderTest, DatabaseThatIsNoRepositoryIsRefusedByTheRecordsLoad)
{
    const std::string other = path + "-plain.fdb";
    qvtest::TempFile script("fbrepo-create-");
    ASSERT_TRUE(script.Write("CREATE DATABASE '" + server + ":" + other + "' USER 'SYSDBA';\n"));
    // With -b, isql stops at the first error. The test ends here if the tool fails, because the
    // Init below would then fail for a different cause than the one under test.
    ASSERT_TRUE(qvtest::RunToolText({"isql-fb", "-q", "-b", "-i", script.Path()}).has_value());
    QVDB::SConnect rec = Record();
    rec.database = other;
    QVFC::TPtr<QVDB::IFactoryBuilder> b = GetBuilder(&rec);
    const Caught c = CatchRepo([&] { b->Init(nullptr, nullptr, false); });
    EXPECT_TRUE(c.thrown);
    EXPECT_EQ(c.category, QVDB::kCategorySystem);
    // Connecting works, as the database exists and the login is unchanged; the failure comes a
    // step later, when the record is read. The operation named in the error tells the two apart.
    EXPECT_EQ(c.where, "IRepository::Init");
    EXPECT_FALSE(b->GetRepository());
    // Close has to come before the DROP below: Firebird does not drop a database while another
    // attachment is using it.
    EXPECT_TRUE(b->Close());
    RunIsql(server + ":" + other, "DROP DATABASE;\n", qvtest::ToolStderr::Discard);
}

TEST_F(BuilderTest, ExternalTransactionGroupsOperationsUntilCommitOrRollback)
{
    QVFC::TPtr<QVDB::IRepository> repo = builder->GetRepository();
    QVFC::TPtr<QVDB::IRoleFactory> roles = Factory<QVDB::IRoleFactory>(QVDB::eRoleFactory);
    // The entity returned by Create lives until the end of this statement, long enough for "role"
    // to take its own hold on it.
    QVFC::TPtr<QVDB::IRole> role = dynamic_cast<QVDB::IRole*>(roles->Create().get());
    role->GetName() = "Grouped";

    EXPECT_TRUE(builder->Commit());  // not started: nothing
    EXPECT_TRUE(builder->StartTrans());
    // Inside StartTrans the two writes, an option and a role, share one transaction, so the
    // Rollback below must undo both and not just the later one.
    EXPECT_TRUE(repo->AddOption("grouped", "1", false));
    EXPECT_EQ(roles->Add(role), 1);
    // The operations see their own work; nobody else does yet.
    EXPECT_EQ(repo->GetOption("grouped"), "1");
    // Value reads over a different attachment from the builder's, so it sees committed rows only.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QVRole WHERE rl_name = 'Grouped';"), "0");
    EXPECT_TRUE(builder->Rollback());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QVRepOptions WHERE ro_key = 'grouped';"), "0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QVRole WHERE rl_name = 'Grouped';"), "0");

    EXPECT_TRUE(builder->StartTrans());
    EXPECT_TRUE(repo->AddOption("grouped", "2", false));
    // The same role object can be added again after the rollback. The final count of 1 shows that
    // nothing of the first attempt was left behind.
    EXPECT_EQ(roles->Add(role), 1);
    EXPECT_TRUE(builder->Commit());
    EXPECT_EQ(Value("SELECT ro_value FROM QVRepOptions WHERE ro_key = 'grouped';"), "2");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QVRole WHERE rl_name = 'Grouped';"), "1");

    // Without it, each operation commits on its own.
    EXPECT_TRUE(repo->RemoveOption("grouped"));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QVRepOptions WHERE ro_key = 'grouped';"), "0");
}

// After Close the operations of the builder's factories fail as database
// errors, named for the operation.
TEST_F(BuilderTest, OperationsAfterCloseRaiseNamedErrors)
{
    QVFC::TPtr<QVDB::IRoleFactory> roles = Factory<QVDB::IRoleFactory>(QVDB::eRoleFactory);
    EXPECT_TRUE(builder->Close());
    const Caught c = CatchRepo([&] { roles->Count(); });
    EXPECT_TRUE(c.thrown);
    EXPECT_EQ(c.category, QVDB::kCategorySystem);
    EXPECT_EQ(c.where, "IRoleFactory::Count");
    // Connect brings the same factory back to work.
    EXPECT_TRUE(builder->Connect(nullptr));
    // The factory was fetched before Close and is not asked for again, so it must follow the
    // builder's new connection instead of staying tied to the old one.
    EXPECT_EQ(roles->Count(), 6);
}

// The host's threads share one builder; the database object serialises them.
TEST_F(BuilderTest, ThreadsShareOneBuilder)
{
    QVFC::TPtr<QVDB::IRoleFactory> roles = Factory<QVDB::IRoleFactory>(QVDB::eRoleFactory);
    QVFC::TPtr<QVDB::IRepository> repo = builder->GetRepository();
    // Several threads count mismatches here at once, so the counter has to be atomic.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                // The number runs through 1 to 6, shifted by thread: for t = 3 and i = 4 it is 1 +
                // 7 % 6 = 2, while thread 0 at the same step asks for 5. A result row handed to
                // the wrong thread therefore shows as a wrong number.
                QVFC::TPtr<QVDB::IRole> role = roles->FindByUID(1 + (i + t) % 6);
                if (!role || role->number != 1 + (i + t) % 6)
                    ++wrong;
                // Each thread has a key of its own, t0 to t3, so the value read back must be the
                // one it has just written.
                const QVFC::LString key = QVFC::LString::MakeFormatted("t%d", t);
                repo->AddOption(key, QVFC::LString::MakeFormatted("%d", i), false);
                if (repo->GetOption(key) != QVFC::LString::MakeFormatted("%d", i))
                    ++wrong;
            }
        });
    }
    // Factories asked for at the same time: one object per identifier.
    std::vector<std::vector<QVDB::IFactory*>> seen(4);
    // The outer vector already has its four elements, and each thread appends only to its own one,
    // so no lock is needed around "seen".
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                seen[t].push_back(builder->GetFactory(i % 21).get());
        });
    }
    // The joins must come before "wrong" and "seen" are read; until then the threads may still be
    // writing to them.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
    // Each list asks for the same identifiers in the same order, 0 to 20 again and again, so equal
    // lists mean equal pointers at each step. Identifiers without a factory compare as null.
    for (int t = 1; t < 4; ++t)
        EXPECT_EQ(seen[t], seen[0]);
    // Each key was written 25 times, yet four rows are expected: AddOption replaces the value of
    // an existing key.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QVRepOptions WHERE ro_key STARTING WITH 't';"), "4");
}

TEST_F(RepositoryTest, VersionWithWholePartOneIsAccepted)
{
    // The version in the message is padded to four characters with one decimal, so 2.0 appears as
    // " 2.0", while "-0.5" already fills the width. The -0.5 row also guards against rounding or
    // dropping the sign on the way to a whole part of 1.
    struct {
        const char* stored;
        bool accepted;
        const char* shown;
    } const rows[] = {
        {"1.0", true, nullptr},
        {"1.9", true, nullptr},
        {"2.0", false, " 2.0"},
        {"0.9", false, " 0.9"},
        {"-0.5", false, "-0.5"},
        {"NULL", false, " 0.0"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.stored);
        // The text goes into the statement without quotes, so "NULL" is the SQL keyword and stores
        // no value; the message then shows it as 0.0.
        Exec(std::string("UPDATE QVRepository SET r_version = ") + r.stored + ";");
        const QVDB::SConnect rec = Record();
        QVFC::TPtr<QVDB::IFactoryBuilder> b = GetBuilder(&rec);
        // If Init throws, the inner expectation is never evaluated and the outcome is told by
        // c.thrown alone.
        const Caught c = CatchRepo([&] { EXPECT_TRUE(b->Init(nullptr, nullptr, false)); });
        if (r.accepted) {
            EXPECT_FALSE(c.thrown);
            EXPECT_TRUE(b->GetRepository());
            continue;
        }
        EXPECT_TRUE(c.thrown);
        // The category is the application's and not the system's: the database was read without
        // trouble, and the refusal is the program's own.
        EXPECT_EQ(c.category, QVDB::kCategoryApplication);
        EXPECT_EQ(c.code, QVDB::kCodeVersion);
        EXPECT_EQ(c.subCode, 0);
        EXPECT_EQ(c.where, "IRepository::_CheckVersion");
        EXPECT_EQ(c.message,
                  std::string("The repository version (") + r.shown + ") is incompatible (expected  1.1)");
        // A refused repository stays refused when the host tries again.
        EXPECT_FALSE(b->GetRepository());
        EXPECT_TRUE(CatchRepo([&] { b->Init(nullptr, nullptr, false); }).thrown);
        EXPECT_TRUE(b->Close());
    }
}

TEST_F(RepositoryTest, AuthModeComesFromTheOptionWithoutRegardToCase)
{
    // The comparison ignores case but does not trim, so " kerberos" is not recognised. An unknown
    // word, an empty value and a missing row all end as eAuthPassword.
    struct {
        const char* value;  // null: no row
        int32_t mode;
    } const rows[] = {
        {"insecure", QVDB::IRepository::eAuthInsecure}, {"NEGOTIATE", QVDB::IRepository::eAuthNegotiate},
        {"KerBeRos", QVDB::IRepository::eAuthKerberos}, {"NTLM", QVDB::IRepository::eAuthPassword},
        {"", QVDB::IRepository::eAuthPassword},         {" kerberos", QVDB::IRepository::eAuthPassword},
        {nullptr, QVDB::IRepository::eAuthPassword},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.value ? r.value : "(no row)");
        // The old row is removed first, so that the null case really finds no row and the insert
        // does not meet the previous value.
        Exec("DELETE FROM QVRepOptions WHERE ro_key = 'auth_mode';");
        if (r.value)
            Exec(std::string("INSERT INTO QVRepOptions (ro_key, ro_value) VALUES ('auth_mode', '") + r.value +
                 "');");
        // The mode is read when the record is loaded, so each value needs a new builder.
        QVFC::TPtr<QVDB::IFactoryBuilder> b = NewBuilder();
        ASSERT_TRUE(b->GetRepository());
        EXPECT_EQ(b->GetRepository()->GetAuthMode(), r.mode);
        EXPECT_TRUE(b->Close());
    }
    // The record a builder loaded keeps its mode.
    EXPECT_EQ(builder->GetRepository()->GetAuthMode(), QVDB::IRepository::eAuthPassword);
}

TEST_F(RepositoryTest, EmptyTableOrBadIdentifierLeavesTheInitialValues)
{
    // Neither the unreadable identifier nor the NULL name makes the load fail; both simply stay
    // empty.
    Exec("UPDATE QVRepository SET r_uid = 'not hex', r_name = NULL;");
    QVFC::TPtr<QVDB::IFactoryBuilder> b = NewBuilder();
    ASSERT_TRUE(b->GetRepository());
    EXPECT_TRUE(b->GetRepository()->GetUID().ToHex().empty());
    EXPECT_TRUE(b->GetRepository()->GetName().empty());
    EXPECT_TRUE(b->Close());

    Exec("DELETE FROM QVRepository;");
    QVFC::TPtr<QVDB::IFactoryBuilder> empty = NewBuilder();
    // A table without rows still gives a repository, whereas a row whose version is NULL is
    // refused as version 0.0.
    ASSERT_TRUE(empty->GetRepository());
    EXPECT_TRUE(empty->GetRepository()->GetUID().ToHex().empty());
    EXPECT_EQ(empty->GetRepository()->GetAuthMode(), QVDB::IRepository::eAuthPassword);
    EXPECT_TRUE(empty->Close());
}

TEST_F(RepositoryTest, OptionsAreStoredAsGivenOrEnciphered)
{
    QVFC::TPtr<QVDB::IRepository> repo = builder->GetRepository();
    // The quote in the key, and those in the values below, would break a statement that pasted
    // them in unescaped.
    const QVFC::LString key = "O'Key";
    EXPECT_TRUE(repo->GetOption(key).empty());
    // Removing an option that does not exist counts as success.
    EXPECT_TRUE(repo->RemoveOption(key));

    EXPECT_TRUE(repo->AddOption(key, "it's one", false));
    EXPECT_TRUE(repo->AddOption(key, "it's two", false));
    Rows rows = Query("SELECT ro_value FROM QVRepOptions WHERE ro_key = 'O''Key';");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("RO_VALUE"), "it's two");
    EXPECT_EQ(repo->GetOption(key), "it's two");

    EXPECT_TRUE(repo->AddOption("secret", "hidden value", true));
    const std::string stored = Value("SELECT ro_value FROM QVRepOptions WHERE ro_key = 'secret';");
    EXPECT_NE(stored, "hidden value");
    // The comparison works because db_encrypt gives the same text each time for the same value and
    // length.
    EXPECT_EQ(stored, db_encrypt("hidden value", 64));
    // Deciphered with the blanks it was padded with.
    EXPECT_EQ(db_decrypt(stored, 64).TrimRight(), "hidden value");
    // GetOption returns the stored text as it is. A caller who wrote the option enciphered has to
    // decipher it and trim the padding.
    EXPECT_EQ(repo->GetOption("secret"), stored);

    EXPECT_TRUE(repo->RemoveOption(key));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QVRepOptions WHERE ro_key = 'O''Key';"), "0");

    // A value the column cannot hold is refused, and the old value stays.
    EXPECT_TRUE(repo->AddOption("long", "short", false));
    const Caught c = CatchRepo([&] { repo->AddOption("long", QVFC::LString(std::string(600, 'x')), false); });
    EXPECT_TRUE(c.thrown);
    EXPECT_EQ(c.category, QVDB::kCategorySystem);
    EXPECT_EQ(c.where, "IRepository::AddOption");
    EXPECT_EQ(Value("SELECT ro_value FROM QVRepOptions WHERE ro_key = 'long';"), "short");
    EXPECT_EQ(repo->GetOption("long"), "short");
}

TEST_F(RepositoryTest, StoreNamesEveryRowAndTheRestAreFixedAnswers)
{
    // The second row shows how far Store reaches: it writes the name to both rows and not just to
    // the one the record was loaded from.
    Exec("INSERT INTO QVRepository (r_uid, r_name, r_version) VALUES ('0102', 'Second', 1.1);");
    QVFC::TPtr<QVDB::IRepository> repo = builder->GetRepository();
    repo->GetName() = "Renamed 'here'";
    EXPECT_TRUE(repo->Store(0));
    const Rows rows = Query("SELECT r_name FROM QVRepository;");
    ASSERT_EQ(rows.size(), 2u);
    for (const Row& row : rows)
        EXPECT_EQ(row.at("R_NAME"), "Renamed 'here'");

    // Delete answers false and leaves the table alone, as the unchanged count of 2 confirms.
    EXPECT_FALSE(repo->Delete());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QVRepository;"), "2");
    EXPECT_EQ(repo->GetSessionTimeout(), 600);
    // The timeout cannot be set: the call answers false and the value stays at 600.
    EXPECT_FALSE(repo->SetSessionTimeout(30));
    EXPECT_EQ(repo->GetSessionTimeout(), 600);
    EXPECT_FALSE(repo->GetUserSessionManager());
    EXPECT_TRUE(repo->CheckWebSessionAccess(QVFC::LIdent(), Hex("0102")));
}

}  // namespace
