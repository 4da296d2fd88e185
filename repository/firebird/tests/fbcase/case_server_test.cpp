// The case object against a fresh repository on the tests' Firebird server:
// its row (store, delete, copy), its lock, lease and user state, and its
// membership. What an operation wrote is read back on the test's own
// connection.
#include "repository/firebird/fbcase/lcasefactoryimpl.h"
#include "repository/firebird/fbcase/lcaseimpl.h"
#include "repository/firebird/tests/fbcase/case_fixture.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace {

using namespace qvcasetest;

constexpr const char* kCase = "00000000000000C1";
constexpr const char* kAlice = "00000000000000A1";
constexpr const char* kBob = "00000000000000B2";

class CaseTest : public RepositoryTest {
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        factory = new QVDB::LCaseFactoryImpl(db);
        AddUserRow(kAlice, "Alice", "Archer");
        AddUserRow(kBob, "Bob", "Baker");
        alice = Ident(kAlice);
        bob = Ident(kBob);
    }
    // The case loaded by the factory.
    QVFC::TPtr<QVDB::ICase> Load(const char* uid = kCase)
    {
        QVFC::TPtr<QVDB::ICase> c = factory->FindByUID(Ident(uid));
        EXPECT_TRUE(c) << uid;
        return c;
    }
    std::string CaseState() { return Value(std::string("SELECT c_state FROM QVCase WHERE c_uid = '") + kCase + "'"); }
    std::string UserState(const char* user)
    {
        const Rows rows = Query(std::string("SELECT cu_state FROM QVCaseUser WHERE cu_cuid = '") + kCase +
                                "' AND cu_uuid = '" + user + "'");
        return rows.empty() ? "none" : rows[0].at("CU_STATE");
    }

    QVFC::TPtr<QVDB::LCaseFactoryImpl> factory;
    QVFC::LIdent alice;
    QVFC::LIdent bob;
};

// The local calendar time of a time value, as the server shows a timestamp.
std::string LocalText(time_t t)
{
    struct tm local {};
    localtime_r(&t, &local);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

TEST_F(CaseTest, StoreWritesEveryFieldAndTheCommentAsABlobOrNull)
{
    AddCaseRow(kCase, "Old name", 0);
    QVFC::TPtr<QVDB::ICase> c = Load();
    ASSERT_TRUE(c);
    c->beuid = Ident("00000000000000BE");
    c->number = "2005-CV-17";
    c->name = "Smith v. Jones";
    c->estStart = QVFC::LDate(105, 2, 7, 14, 5, 9, -1);
    c->estEnd = QVFC::LDate(105, 5, 30, 8, 0, 0, -1);
    c->actStart = QVFC::LDate(106, 0, 2, 9, 30, 1, -1);
    c->actEnd = QVFC::LDate(0);
    c->country = "UK";
    c->city = "London";
    c->courtType = "High Court";
    c->courtName = "Queen's Bench";
    c->location = "Room 4";
    c->clientRef = "M-42";
    // Windows-1252 bytes and a quote go through untouched: they are bound.
    c->comment = "Witness list: O'Brien, Mu\xf1oz\r\nsecond line";
    c->state = 2 | 16 | 64;
    EXPECT_TRUE(c->Store(0));

    const Rows rows = Query(std::string("SELECT c_beuid, c_number, c_name, CAST(c_eststart AS VARCHAR(30)) AS ES, "
                                        "CAST(c_estend AS VARCHAR(30)) AS EE, CAST(c_actstart AS VARCHAR(30)) AS AS_, "
                                        "CAST(c_actend AS VARCHAR(30)) AS AE, c_country, c_city, c_courttype, "
                                        "c_courtname, c_location, c_clientref, c_comment, c_state, c_ruid "
                                        "FROM QVCase WHERE c_uid = '") +
                            kCase + "'");
    ASSERT_EQ(rows.size(), 1u);
    const Row& r = rows[0];
    EXPECT_EQ(r.at("C_BEUID"), "00000000000000BE");
    EXPECT_EQ(r.at("C_NUMBER"), "2005-CV-17");
    EXPECT_EQ(r.at("C_NAME"), "Smith v. Jones");
    EXPECT_EQ(r.at("ES").substr(0, 19), "2005-03-07 14:05:09");
    EXPECT_EQ(r.at("EE").substr(0, 19), "2005-06-30 08:00:00");
    EXPECT_EQ(r.at("AS_").substr(0, 19), "2006-01-02 09:30:01");
    // The empty date is the local time of time value zero.
    EXPECT_EQ(r.at("AE").substr(0, 19), LocalText(0));
    EXPECT_EQ(r.at("C_COUNTRY"), "UK");
    EXPECT_EQ(r.at("C_CITY"), "London");
    EXPECT_EQ(r.at("C_COURTTYPE"), "High Court");
    EXPECT_EQ(r.at("C_COURTNAME"), "Queen's Bench");
    EXPECT_EQ(r.at("C_LOCATION"), "Room 4");
    EXPECT_EQ(r.at("C_CLIENTREF"), "M-42");
    EXPECT_EQ(r.at("C_COMMENT"), "Witness list: O'Brien, Mu\xf1oz\r\nsecond line");
    EXPECT_EQ(r.at("C_STATE"), "82");
    // Store does not write the repository column.
    EXPECT_EQ(r.at("C_RUID"), kNull);

    // Loaded back: the same values; the empty date stays empty, the catalog
    // is never stored.
    c->catalog = "own-db";
    EXPECT_TRUE(c->Store(0));
    QVFC::TPtr<QVDB::ICase> back = Load();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->estStart, c->estStart);
    EXPECT_EQ(back->actStart, c->actStart);
    EXPECT_TRUE(back->actEnd.IsEmpty());
    EXPECT_EQ(back->comment, c->comment);
    EXPECT_EQ(back->beuid, c->beuid);
    EXPECT_TRUE(back->catalog.empty());

    // An empty comment is NULL, not an empty blob.
    c->comment.clear();
    EXPECT_TRUE(c->Store(0));
    EXPECT_EQ(Value(std::string("SELECT c_comment FROM QVCase WHERE c_uid = '") + kCase + "'"), kNull);
}

TEST_F(CaseTest, StoreAndDeleteOfAMissingRowChangeNothingAndReturnTrue)
{
    AddCaseRow(kCase, "Kept", 0);
    AddCaseRow("00000000000000C2", "Other", 0);
    QVFC::TPtr<QVDB::ICase> c = Load();
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->Delete());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QVCase"), "1");
    EXPECT_EQ(Value("SELECT c_name FROM QVCase"), "Other");
    // The object is still usable; its row is gone.
    c->name = "Changed";
    EXPECT_TRUE(c->Store(0));
    EXPECT_TRUE(c->Delete());
    EXPECT_EQ(Value("SELECT c_name FROM QVCase"), "Other");
}

TEST_F(CaseTest, WritesInsideTheExternalTransactionAreUndoneByItsRollback)
{
    AddCaseRow(kCase, "Before", 0);
    AddCaseRow("00000000000000C2", "Second", 0);
    QVFC::TPtr<QVDB::ICase> c = Load();
    QVFC::TPtr<QVDB::ICase> second = Load("00000000000000C2");
    ASSERT_TRUE(c && second);
    db->Start();
    c->name = "During";
    EXPECT_TRUE(c->Store(0));
    EXPECT_TRUE(second->Delete());
    c->AddCaseUserData({QVDB::SCaseUserEntry{alice, QVFC::LDate(), 1}});
    // Nothing is committed yet.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QVCase"), "2");
    db->Rollback();
    EXPECT_EQ(Value(std::string("SELECT c_name FROM QVCase WHERE c_uid = '") + kCase + "'"), "Before");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QVCase"), "2");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QVCaseUser"), "0");
}

TEST_F(CaseTest, AFailedStoreIsReportedAndLeavesTheDatabaseObjectUsable)
{
    AddCaseRow(kCase, "Name", 0);
    QVFC::TPtr<QVDB::ICase> c = Load();
    ASSERT_TRUE(c);
    c->number = std::string(200, '9');  // c_number holds 64
    const QVDB::LExceptionImpl e = CatchRepo([&] { c->Store(0); });
    EXPECT_EQ(e.GetCategory(), QVDB::kCategorySystem);
    EXPECT_EQ(e.GetWhere(), "ICase::Store");
    EXPECT_NE(e.GetSubCode(), 0);
    // The lock was released and the transaction abandoned: another thread's
    // operation goes through.
    std::thread other([&] { EXPECT_EQ(factory->Count(), 1); });
    other.join();
    EXPECT_EQ(Value("SELECT c_number FROM QVCase"), kNull);
}

TEST_F(CaseTest, CopyFromCarriesEveryFieldAndTheEmptyOperationsDoNothing)
{
    QVFC::TPtr<QVDB::IEntity> made = factory->Create();
    QVFC::TPtr<QVDB::LCaseImpl> from(dynamic_cast<QVDB::LCaseImpl*>(made.get()));
    ASSERT_TRUE(from);
    from->uid = Ident(kCase);
    from->name = "Name";
    from->beuid = Ident("0102");
    from->number = "N";
    from->estEnd = QVFC::LDate(0);
    from->clientRef = "R";
    from->comment = "C";
    from->state = 7;
    from->ruid = Ident("0A0B");
    from->catalog = "catalog";
    QVFC::TPtr<QVDB::LCaseImpl> to(new QVDB::LCaseImpl(db));
    to->CopyFrom(static_cast<const QVDB::ICase&>(*from));
    EXPECT_TRUE(to->IsSame(*from));
    EXPECT_EQ(to->beuid, from->beuid);
    EXPECT_EQ(to->number, "N");
    EXPECT_TRUE(to->estEnd.IsEmpty());
    EXPECT_EQ(to->estStart, from->estStart);
    EXPECT_EQ(to->clientRef, "R");
    EXPECT_EQ(to->comment, "C");
    EXPECT_EQ(to->state, 7);
    EXPECT_EQ(to->ruid, from->ruid);
    EXPECT_EQ(to->catalog, "catalog");
    EXPECT_EQ(to->GetDatabase().get(), db.get());

    to->Reserved9(0);
    to->Reserved15(0);
    to->Reserved18(0);
    EXPECT_FALSE(to->Reserved10(0));
    EXPECT_FALSE(to->Reserved11(0));
    EXPECT_FALSE(to->Reserved16(0));
    EXPECT_FALSE(to->Reserved17(0));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QVCase"), "0");
}

// Locking.

TEST_F(CaseTest, LockSetsBothBitsTogetherAndRefusesWhenLockedOrOpenElsewhere)
{
    AddCaseRow(kCase, "Case", 2 | 32);
    QVFC::TPtr<QVDB::ICase> c = Load();
    ASSERT_TRUE(c);
    // The caller's own open flag does not stand in the way.
    EXPECT_TRUE(c->SetUserFlags(alice, QVDB::ICase::kUserHasOpen));
    EXPECT_EQ(c->Lock(alice), QVDB::LCaseImpl::kLocked);
    EXPECT_EQ(CaseState(), "38");  // every other bit as it was
    EXPECT_EQ(UserState(kAlice), "9");
    // Already locked, by the caller too.
    EXPECT_EQ(c->Lock(alice), QVDB::LCaseImpl::kAlreadyLocked);
    EXPECT_EQ(c->Lock(bob), QVDB::LCaseImpl::kAlreadyLocked);
    EXPECT_EQ(UserState(kBob), "none");

    EXPECT_TRUE(c->Unlock(alice));
    EXPECT_EQ(CaseState(), "34");
    EXPECT_EQ(UserState(kAlice), "1");

    // Alice has it open: Bob may not lock it, and nothing changes.
    EXPECT_EQ(c->Lock(bob), QVDB::LCaseImpl::kOpenByOther);
    EXPECT_EQ(CaseState(), "34");
    EXPECT_EQ(UserState(kBob), "none");
}

TEST_F(CaseTest, ARefusedLockRollsItsLeaseRenewalBack)
{
    AddCaseRow(kCase, "Case", 4);
    Run(std::string("INSERT INTO QVCaseUser (cu_cuid, cu_uuid, cu_date, cu_state) VALUES ('") + kCase + "', '" +
        kAlice + "', '2001-02-03 04:05:06', 4)");
    QVFC::TPtr<QVDB::ICase> c = Load();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Lock(alice), QVDB::LCaseImpl::kAlreadyLocked);
    EXPECT_EQ(Value(std::string("SELECT CAST(cu_date AS VARCHAR(30)) FROM QVCaseUser WHERE cu_uuid = '") + kAlice +
                    "'")
                  .substr(0, 19),
              "2001-02-03 04:05:06");
    // A lease renewal outside a lock is committed.
    EXPECT_TRUE(c->RenewLease(alice));
    EXPECT_NE(Value(std::string("SELECT CAST(cu_date AS VARCHAR(30)) FROM QVCaseUser WHERE cu_uuid = '") + kAlice +
                    "'")
                  .substr(0, 19),
              "2001-02-03 04:05:06");
}

TEST_F(CaseTest, AStaleLockOfAnotherConnectionExpiresWhenTheCaseIsLocked)
{
    AddCaseRow(kCase, "Case", 2);
    // Bob locks the case from another process, which then goes away.
    QVFC::TPtr<QVDB::IDatabase> second(new QVDB::IDatabase(nullptr));
    second->Connect(fb.server, path, fb.user, fb.password, "IFactoryBuilder::Connect");
    {
        QVFC::TPtr<QVDB::LCaseFactoryImpl> secondFactory(new QVDB::LCaseFactoryImpl(second));
        QVFC::TPtr<QVDB::ICase> theirs = secondFactory->FindByUID(Ident(kCase));
        ASSERT_TRUE(theirs);
        ASSERT_TRUE(theirs->SetUserFlags(bob, QVDB::ICase::kUserHasOpen));
        ASSERT_EQ(theirs->Lock(bob), QVDB::LCaseImpl::kLocked);
    }
    second->Disconnect();
    QVFC::TPtr<QVDB::ICase> c = Load();
    ASSERT_TRUE(c);
    // While Bob's lease is fresh the case stays his.
    EXPECT_EQ(c->Lock(alice), QVDB::LCaseImpl::kAlreadyLocked);
    EXPECT_EQ(UserState(kBob), "9");
    // Once it is stale, Alice's lock renews her lease first, which expires
    // Bob's bits and the case's lock bit, and then takes the lock.
    Run(std::string("UPDATE QVCaseUser SET cu_date = '2001-01-01 00:00:00' WHERE cu_uuid = '") + kBob + "'");
    EXPECT_EQ(c->Lock(alice), QVDB::LCaseImpl::kLocked);
    EXPECT_EQ(CaseState(), "6");
    EXPECT_EQ(UserState(kBob), "0");
    EXPECT_EQ(UserState(kAlice), "8");
}

TEST_F(CaseTest, UnlockClearsOnlyTheLockBitAndAcceptsAnUnlockedOrMissingCase)
{
    AddCaseRow(kCase, "Case", 2);
    QVFC::TPtr<QVDB::ICase> c = Load();
    ASSERT_TRUE(c);
    // Not locked: true, nothing changed.
    EXPECT_TRUE(c->Unlock(alice));
    EXPECT_EQ(CaseState(), "2");
    EXPECT_EQ(UserState(kAlice), "none");

    ASSERT_EQ(c->Lock(alice), QVDB::LCaseImpl::kLocked);
    // Other bits change after the object was loaded: they stay.
    Run(std::string("UPDATE QVCase SET c_state = 4 + 16 + 256 WHERE c_uid = '") + kCase + "'");
    EXPECT_TRUE(c->Unlock(alice));
    EXPECT_EQ(CaseState(), "272");
    EXPECT_EQ(UserState(kAlice), "0");

    // Any user unlocks, not only the holder; the holder's bit stays.
    ASSERT_EQ(c->Lock(alice), QVDB::LCaseImpl::kLocked);
    EXPECT_TRUE(c->Unlock(bob));
    EXPECT_EQ(CaseState(), "272");
    EXPECT_EQ(UserState(kAlice), "8");

    // A lock bit that cannot be set (no such user) undoes the whole lock.
    QVFC::LIdent nobody = Ident("00000000000000EE");
    EXPECT_EQ(c->Lock(nobody), QVDB::LCaseImpl::kLockFailed);
    EXPECT_EQ(CaseState(), "272");

    // A case that is gone: Unlock gives true, Lock the failure result.
    QVFC::TPtr<QVDB::ICase> gone = factory->FindByUID(Ident(kCase));
    ASSERT_TRUE(gone);
    gone->uid = Ident("00000000000000CC");
    EXPECT_TRUE(gone->Unlock(alice));
    EXPECT_EQ(gone->Lock(alice), QVDB::LCaseImpl::kLockFailed);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QVCaseUser WHERE cu_cuid = '00000000000000CC'"), "0");
}

TEST_F(CaseTest, ANullCaseStateFailsLockAndUnlockWithNothingChanged)
{
    // The schema forbids it; a database changed by hand may still hold one.
    Run("ALTER TABLE QVCase ALTER c_state DROP NOT NULL");
    Run(std::string("INSERT INTO QVCase (c_uid, c_name, c_state) VALUES ('") + kCase + "', 'Case', NULL)");
    Run(std::string("INSERT INTO QVCaseUser (cu_cuid, cu_uuid, cu_date, cu_state) VALUES ('") + kCase + "', '" +
        kAlice + "', '2001-02-03 04:05:06', 0)");
    QVFC::TPtr<QVDB::ICase> c = Load();
    ASSERT_TRUE(c);
    for (const char* where : {"ICase::Lock", "ICase::Unlock"}) {
        const QVDB::LExceptionImpl e = CatchRepo([&] {
            if (std::string(where) == "ICase::Lock")
                c->Lock(alice);
            else
                c->Unlock(alice);
        });
        EXPECT_EQ(e.GetWhere(), where);
        EXPECT_EQ(e.GetCategory(), QVDB::kCategoryMisc);
        EXPECT_EQ(e.GetCode(), QVDB::kCodeUnexpectedNull);
        EXPECT_EQ(e.GetMessage(), "Unexpected NULL in Case State field");
    }
    // The lease renewal of the failed lock was rolled back.
    EXPECT_EQ(Value(std::string("SELECT CAST(cu_date AS VARCHAR(30)) FROM QVCaseUser WHERE cu_uuid = '") + kAlice +
                    "'")
                  .substr(0, 19),
              "2001-02-03 04:05:06");
    EXPECT_EQ(CaseState(), kNull);
}

TEST_F(CaseTest, UserFlagsAreSetClearedAndReadThroughTheCaseUserRow)
{
    AddCaseRow(kCase, "Case", 0);
    QVFC::TPtr<QVDB::ICase> c = Load();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetUserFlags(alice), 0);
    EXPECT_TRUE(c->SetUserFlags(alice, 1 | 4));
    EXPECT_EQ(UserState(kAlice), "5");
    EXPECT_EQ(c->GetUserFlags(alice), 5);
    EXPECT_TRUE(c->ResetUserFlags(alice, 4));
    EXPECT_EQ(UserState(kAlice), "1");
    EXPECT_EQ(c->GetUserFlags(alice), 1);
    EXPECT_EQ(c->GetUserFlags(bob), 0);
    // A user who does not exist gets no row.
    EXPECT_FALSE(c->SetUserFlags(Ident("00000000000000EE"), 1));

    // The flags join the external transaction; a lock never does.
    db->Start();
    EXPECT_TRUE(c->SetUserFlags(bob, 1));
    EXPECT_TRUE(c->ResetUserFlags(alice, 1));
    EXPECT_EQ(c->GetUserFlags(bob), 1);
    EXPECT_EQ(UserState(kBob), "none");
    db->Rollback();
    EXPECT_EQ(UserState(kBob), "none");
    EXPECT_EQ(UserState(kAlice), "1");
    db->Start();
    EXPECT_EQ(c->Lock(bob), QVDB::LCaseImpl::kOpenByOther);
    EXPECT_TRUE(c->ResetUserFlags(alice, 1));
    db->Commit();
    db->Start();
    EXPECT_EQ(c->Lock(bob), QVDB::LCaseImpl::kLocked);
    db->Rollback();
    EXPECT_EQ(CaseState(), "4");
    EXPECT_EQ(UserState(kBob), "8");
}

// Polls until the server shows a statement of another attachment waiting
// on a lock, or gives up after a while (the test holds either way).
void AwaitWaiter(const std::function<Rows(const std::string&)>& query, const char* text)
{
    for (int i = 0; i < 500; ++i) {
        const Rows rows = query(std::string("SELECT COUNT(*) AS N FROM MON$STATEMENTS s WHERE s.MON$STATE = 1 "
                                            "AND s.MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND s.MON$SQL_TEXT "
                                            "CONTAINING '") +
                                text + "'");
        if (!rows.empty() && rows[0].at("N") != "0")
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TEST_F(CaseTest, LockAndUnlockWaitOutAConcurrentWriterAndEndNormally)
{
    AddCaseRow(kCase, "Case", 2);
    QVFC::TPtr<QVDB::ICase> c = Load();
    ASSERT_TRUE(c);
    const auto query = [this](const std::string& sql) { return Query(sql); };
    const std::string update = std::string("UPDATE QVCase SET c_state = 2 + 64 WHERE c_uid = '") + kCase + "'";

    // Another process changes the case row and commits while Lock waits
    // for it: the conflict starts Lock over, and it locks the new state.
    for (const bool unlock : {false, true}) {
        IBPP::Transaction tr = IBPP::TransactionFactory(outside, IBPP::AccessMode::Write,
                                                        IBPP::Isolation::ReadCommitted, IBPP::LockResolution::Wait,
                                                        IBPP::tfNoRecordVersion);
        tr->Start();
        IBPP::Statement st = IBPP::StatementFactory(outside, tr);
        st->Execute(unlock ? std::string("UPDATE QVCase SET c_state = 4 + 2 + 128 WHERE c_uid = '") + kCase + "'"
                           : update);
        std::atomic<int> result{-1};
        std::thread locker([&] {
            if (unlock)
                result = c->Unlock(alice) ? 1 : 0;
            else
                result = c->Lock(alice);
        });
        AwaitWaiter(query, unlock ? "WITH LOCK" : "sp_RenewCaseLease");
        EXPECT_EQ(result.load(), -1);
        tr->Commit();
        locker.join();
        if (unlock) {
            EXPECT_EQ(result.load(), 1);
            EXPECT_EQ(CaseState(), "130");
        } else {
            EXPECT_EQ(result.load(), QVDB::LCaseImpl::kLocked);
            EXPECT_EQ(CaseState(), "70");
            EXPECT_EQ(UserState(kAlice), "8");
        }
    }
}

TEST_F(CaseTest, ALockThatDeadlocksWithAnotherTransactionStartsOver)
{
    AddCaseRow(kCase, "Case", 0);
    QVFC::TPtr<QVDB::ICase> c = Load();
    ASSERT_TRUE(c);
    const auto query = [this](const std::string& sql) { return Query(sql); };
    // Another process changes Alice's user row, so that the lock, holding
    // the case row by then, waits at its last step; that process then waits
    // for the case row in turn. The server breaks the deadlock by failing
    // one of the two: the lock starts over and ends normally, whichever it
    // was.
    IBPP::Transaction tr = IBPP::TransactionFactory(outside, IBPP::AccessMode::Write, IBPP::Isolation::ReadCommitted,
                                                    IBPP::LockResolution::Wait, IBPP::tfNoRecordVersion);
    tr->Start();
    IBPP::Statement st = IBPP::StatementFactory(outside, tr);
    st->Execute(std::string("UPDATE QVUser SET u_email = 'busy' WHERE u_uid = '") + kAlice + "'");
    std::atomic<int> result{-1};
    std::thread locker([&] { result = c->Lock(alice); });
    AwaitWaiter(query, "sp_SetCaseFlags");
    bool otherWon = true;
    try {
        st->Execute(std::string("UPDATE QVCase SET c_state = 64 WHERE c_uid = '") + kCase + "'");
        tr->Commit();
    } catch (const IBPP::Exception& e) {
        EXPECT_EQ(e.SqlCode(), -913) << e.what();
        otherWon = false;
        tr->Rollback();
    }
    locker.join();
    EXPECT_EQ(result.load(), QVDB::LCaseImpl::kLocked);
    EXPECT_EQ(CaseState(), otherWon ? "68" : "4");
    EXPECT_EQ(UserState(kAlice), "8");
}

TEST_F(CaseTest, ALockBlockedByTheBuildersOwnPendingChangeIsReported)
{
    AddCaseRow(kCase, "Case", 0);
    QVFC::TPtr<QVDB::ICase> c = Load();
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->SetUserFlags(alice, 0));
    // The host's external transaction changes Alice's row and, before it
    // ends, Bob locks the case: the lock waits for a transaction that only
    // the waiting caller could end. The server's deadlock report ends it
    // instead of a wait without end.
    db->Start();
    ASSERT_TRUE(c->SetUserFlags(alice, 1));
    const QVDB::LExceptionImpl e = CatchRepo([&] { c->Lock(bob); });
    EXPECT_EQ(e.GetCategory(), QVDB::kCategorySystem);
    EXPECT_EQ(e.GetSubCode(), -913);
    db->Rollback();
    EXPECT_EQ(CaseState(), "0");
    EXPECT_EQ(UserState(kBob), "none");
    // With the host's transaction ended, the lock is taken.
    EXPECT_EQ(c->Lock(bob), QVDB::LCaseImpl::kLocked);
}

TEST_F(CaseTest, TwoConnectionsLockingOneCaseNeverHoldItAtOnce)
{
    AddCaseRow(kCase, "Case", 0);
    // A second process: a database object of its own on the same repository.
    QVFC::TPtr<QVDB::IDatabase> second(new QVDB::IDatabase(nullptr));
    second->Connect(fb.server, path, fb.user, fb.password, "IFactoryBuilder::Connect");
    QVFC::TPtr<QVDB::LCaseFactoryImpl> secondFactory(new QVDB::LCaseFactoryImpl(second));
    QVFC::TPtr<QVDB::ICase> mine = Load();
    QVFC::TPtr<QVDB::ICase> theirs = secondFactory->FindByUID(Ident(kCase));
    ASSERT_TRUE(mine && theirs);

    std::atomic<int> holder{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> failures{0};
    const auto run = [&](QVFC::TPtr<QVDB::ICase> c, QVFC::LIdent user, int me, int& locked) {
        try {
            for (int round = 0; round < 12; ++round) {
                const int32_t r = c->Lock(user);
                if (r == QVDB::LCaseImpl::kLocked) {
                    int none = 0;
                    if (!holder.compare_exchange_strong(none, me))
                        ++overlaps;
                    ++locked;
                    holder = 0;
                    if (!c->Unlock(user))
                        ++failures;
                } else if (r != QVDB::LCaseImpl::kAlreadyLocked) {
                    ++failures;
                }
            }
        } catch (const QVDB::Exception& e) {
            ADD_FAILURE() << e.GetWhere() << ": " << e.GetMessage();
            ++failures;
        }
    };
    int lockedA = 0;
    int lockedB = 0;
    std::thread a(run, mine, alice, 1, std::ref(lockedA));
    std::thread b(run, theirs, bob, 2, std::ref(lockedB));
    a.join();
    b.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(lockedA + lockedB, 0);
    EXPECT_EQ(CaseState(), "0");
    second->Disconnect();
}

// Membership.

TEST_F(CaseTest, QuarrelsAreTiedAndUntiedAndTheCaseQuarrelIsNotListed)
{
    AddCaseRow(kCase, "Case", 0);
    AddQuarrelRow(10, "Plaintiffs", 0);
    AddQuarrelRow(11, "Experts", 2);
    AddQuarrelRow(12, "<implicit>", 1);
    QVFC::TPtr<QVDB::ICase> c = Load();
    ASSERT_TRUE(c);
    for (int q : {10, 11, 12})
        EXPECT_TRUE(c->AddQuarrel(QVDB::QuarrelUid(q)));
    EXPECT_EQ(Value(std::string("SELECT COUNT(*) FROM QVQuarrelCase WHERE qc_cuid = '") + kCase + "'"), "3");

    std::vector<QVDB::SQuarrelEntry> list(1);  // appended to, never cleared
    c->GetQuarrels(list);
    ASSERT_EQ(list.size(), 3u);
    std::map<uint32_t, QVDB::SQuarrelEntry> byNumber;
    for (size_t i = 1; i < list.size(); ++i)
        byNumber[list[i].uid.AsNumber()] = list[i];
    ASSERT_EQ(byNumber.count(10), 1u);
    ASSERT_EQ(byNumber.count(11), 1u);
    EXPECT_EQ(byNumber[10].name, "Plaintiffs");
    EXPECT_EQ(byNumber[11].type, 2);

    // Tied twice: the key refuses it.
    const QVDB::LExceptionImpl e = CatchRepo([&] { c->AddQuarrel(QVDB::QuarrelUid(10)); });
    EXPECT_EQ(e.GetWhere(), "ICase::AddQuarrel");
    EXPECT_EQ(e.GetCode(), QVDB::kCodeExists);

    EXPECT_TRUE(c->RemoveQuarrel(QVDB::QuarrelUid(10)));
    EXPECT_TRUE(c->RemoveQuarrel(QVDB::QuarrelUid(99)));  // never tied
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QVQuarrelCase WHERE qc_quid = 10"), "0");
    EXPECT_EQ(Value(std::string("SELECT COUNT(*) FROM QVQuarrelCase WHERE qc_cuid = '") + kCase + "'"), "2");
}

TEST_F(CaseTest, GetUsersListsByBitsByQuarrelsOrEveryUserOfAnOpenCase)
{
    AddCaseRow(kCase, "Case", 0);
    AddUserRow("00000000000000D3", " ", "", "carol@example.org");
    AddUserRow("00000000000000E4", "Eve", "Outsider");
    AddQuarrelRow(10, "Team", 0);
    AddQuarrelRow(11, "Other team", 0);
    TieQuarrel(10, kCase);
    TieQuarrel(11, kCase);
    for (int q : {10, 11}) {
        AddMember(q, kAlice);
        AddMember(q, "00000000000000D3");
    }
    QVFC::TPtr<QVDB::ICase> c = Load();
    ASSERT_TRUE(c);
    const auto names = [&](int32_t bits) {
        std::vector<QVDB::SUserEntry> list;
        c->GetUsers(list, bits);
        std::map<std::string, std::string> byUid;
        for (const auto& u : list)
            EXPECT_TRUE(byUid.emplace(u.uid.ToHex(), u.name).second) << "listed twice: " << u.name;
        return byUid;
    };
    // Members of the case's quarrels, each once; blank names give the mail.
    auto members = names(0);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[Ident(kAlice).ToHex()], "Alice Archer");
    EXPECT_EQ(members[Ident("00000000000000D3").ToHex()], "carol@example.org");

    // By bits: the users who have the case open.
    ASSERT_TRUE(c->SetUserFlags(bob, 1 | 8));
    ASSERT_TRUE(c->SetUserFlags(alice, 8));
    auto open = names(1);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open.begin()->second, "Bob Baker");
    EXPECT_EQ(names(9).size(), 2u);

    // Open to every user in memory, whatever the row holds.
    c->state = QVDB::ICase::kStateOpenToAll;
    EXPECT_EQ(names(0).size(), 4u);
}

TEST_F(CaseTest, GetUsersExListsOneEntryPerRoleOfTypeZero)
{
    AddCaseRow(kCase, "Case", 0);
    Run("UPDATE QVUser SET u_email = 'alice@example.org', u_state = 'A', u_loggedin = 1, "
        "u_lastlogin = '2006-01-02 03:04:05' WHERE u_uid = '" + std::string(kAlice) + "'");
    Run("INSERT INTO QVRole (rl_uid, rl_name, rl_type) VALUES (9001, 'Counsel', 0)");
    Run("INSERT INTO QVRole (rl_uid, rl_name, rl_type) VALUES (9002, 'Reader', 0)");
    Run("INSERT INTO QVRole (rl_uid, rl_name, rl_type) VALUES (9003, 'Implicit', 1)");
    AddQuarrelRow(10, "Team", 0);
    AddQuarrelRow(20, "Elsewhere", 0);
    TieQuarrel(10, kCase);
    AddMember(10, kAlice);
    AddMember(10, kBob);
    AddMember(20, kBob);
    for (const auto& [user, role] : std::vector<std::pair<std::string, int>>{
             {kAlice, 9001}, {kAlice, 9002}, {kAlice, 9003}, {kBob, 9002}})
        Run("INSERT INTO QVQuarrelUserRole (qur_quid, qur_uuid, qur_rluid) VALUES (10, '" + user + "', " +
            std::to_string(role) + ")");
    Run("INSERT INTO QVQuarrelUserRole (qur_quid, qur_uuid, qur_rluid) VALUES (20, '" + std::string(kBob) +
        "', 9001)");
    QVFC::TPtr<QVDB::ICase> c = Load();
    ASSERT_TRUE(c);

    std::vector<QVDB::SUserEntryEx> list;
    c->GetUsersEx(list, nullptr);
    ASSERT_EQ(list.size(), 3u);
    std::multimap<std::string, std::string> roles;
    for (const auto& u : list)
        roles.emplace(u.name, u.roleName);
    EXPECT_EQ(roles.count("Alice Archer"), 2u);
    EXPECT_EQ(roles.count("Bob Baker"), 1u);
    for (const auto& u : list) {
        if (u.uid != alice)
            continue;
        EXPECT_EQ(u.email, "alice@example.org");
        EXPECT_EQ(u.userName, std::string("u") + kAlice);
        EXPECT_EQ(u.state, 'A');
        EXPECT_TRUE(u.loggedIn);
        EXPECT_EQ(u.lastLogin, QVFC::LDate(106, 0, 2, 3, 4, 5, -1));
        EXPECT_EQ(u.firstName, "Alice");
        EXPECT_EQ(u.lastName, "Archer");
    }

    // One quarrel's members with their roles there; the case does not enter.
    list.clear();
    const QVFC::LIdent elsewhere = QVDB::QuarrelUid(20);
    c->GetUsersEx(list, &elsewhere);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].uid, bob);
    EXPECT_EQ(list[0].roleName, "Counsel");
    EXPECT_EQ(list[0].state, '\0');
    EXPECT_TRUE(list[0].lastLogin.IsEmpty());
}

TEST_F(CaseTest, AddAndRemoveUserGoThroughTheCaseQuarrel)
{
    AddCaseRow(kCase, "Case", 0);
    QVFC::TPtr<QVDB::ICase> c = Load();
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->AddUser(alice));
    const std::string members = std::string("SELECT COUNT(*) FROM QVQuarrelUser, QVQuarrelCase, QVQuarrel WHERE "
                                            "qu_quid = qc_quid AND q_uid = qc_quid AND q_type = 1 AND qc_cuid = '") +
                                kCase + "' AND qu_uuid = '" + kAlice + "'";
    EXPECT_EQ(Value(members), "1");
    // A user who does not exist is refused through the result.
    EXPECT_FALSE(c->AddUser(Ident("00000000000000EE")));
    EXPECT_TRUE(c->RemoveUser(alice));
    EXPECT_EQ(Value(members), "0");
}

TEST_F(CaseTest, CaseUserRowsAreWrittenOneByOneAndReadBack)
{
    AddCaseRow(kCase, "Case", 0);
    AddUserRow("00000000000000D3", "Carol", "Clerk");
    QVFC::TPtr<QVDB::ICase> c = Load();
    ASSERT_TRUE(c);
    c->AddCaseUserData({});
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QVCaseUser"), "0");
    const std::vector<QVDB::SCaseUserEntry> rows = {
        {alice, QVFC::LDate(105, 2, 7, 14, 5, 9, -1), 1},
        {bob, QVFC::LDate(106, 6, 1, 0, 0, 59, -1), 8 | 4},
        {Ident("00000000000000D3"), QVFC::LDate(104, 11, 31, 23, 59, 58, -1), 0},
    };
    c->AddCaseUserData(rows);
    const Rows written = Query(std::string("SELECT cu_uuid, CAST(cu_date AS VARCHAR(30)) AS D, cu_state FROM "
                                           "QVCaseUser WHERE cu_cuid = '") +
                               kCase + "' ORDER BY cu_uuid");
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0].at("CU_UUID"), kAlice);
    EXPECT_EQ(written[0].at("D").substr(0, 19), "2005-03-07 14:05:09");
    EXPECT_EQ(written[1].at("CU_STATE"), "12");
    EXPECT_EQ(written[1].at("D").substr(0, 19), "2006-07-01 00:00:59");
    EXPECT_EQ(written[2].at("D").substr(0, 19), "2004-12-31 23:59:58");

    Run("INSERT INTO QVUser (u_uid) VALUES ('00000000000000F5')");
    Run(std::string("INSERT INTO QVCaseUser (cu_cuid, cu_uuid, cu_date, cu_state) VALUES ('") + kCase +
        "', '00000000000000F5', NULL, 2)");
    std::vector<QVDB::SCaseUserEntry> back;
    c->GetCaseUserData(back);
    ASSERT_EQ(back.size(), 4u);
    std::map<std::string, QVDB::SCaseUserEntry> byUid;
    for (const auto& e : back)
        byUid[e.userUid.ToHex()] = e;
    for (const auto& e : rows) {
        EXPECT_EQ(byUid[e.userUid.ToHex()].date, e.date);
        EXPECT_EQ(byUid[e.userUid.ToHex()].state, e.state);
    }
    EXPECT_TRUE(byUid[Ident("00000000000000F5").ToHex()].date.IsEmpty());

    // A row refused midway: the rows before it stay, the error names the
    // operation.
    Run("INSERT INTO QVUser (u_uid) VALUES ('00000000000000F6')");
    const QVDB::LExceptionImpl e = CatchRepo([&] {
        c->AddCaseUserData({{Ident("00000000000000F6"), QVFC::LDate(), 1}, {alice, QVFC::LDate(), 1}});
    });
    EXPECT_EQ(e.GetWhere(), "ICase::AddCaseUserData");
    EXPECT_EQ(e.GetCode(), QVDB::kCodeExists);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QVCaseUser WHERE cu_uuid = '00000000000000F6'"), "1");
}

}  // namespace
