// A user's cases on a repository of the tests' own server: the case lists,
// the case-user bits, and opening and closing a case, also against a second
// connection that holds the case's row.
#include "repository/firebird/fbcase/lcaseimpl.h"
#include "repository/firebird/tests/missingcase.h"
#include "repository/firebird/user/tests/userfixture.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

namespace usercasestest {

using namespace fbusertest;

// Runs a user's case operations and compares their answers with the case-user bits that a separate
// query finds committed. The fixture makes one user and no case, so a test adds the cases it needs
// before it calls anything on them. Calls go through the IUser pointer, and the implementation
// pointer serves to look at the object's own list of open cases. The tests of waiting and deadlock
// need more: further connections that hold or watch rows, and a lease procedure replaced in the
// test's repository.
constexpr char kCase[] = "00000000000000C1";
constexpr char kUser[] = "00000000000000A1";

class UserCases : public UserRepo {
protected:
    void SetUp() override
    {
        UserRepo::SetUp();
        // A skip or a fatal failure in the base class returns only from the base SetUp. Without
        // this test the lines below would go on to add a user to a repository that may not be
        // there.
        if (IsSkipped() || HasFatalFailure())
            return;
        user = AddUser(kUser, "ann");
        ASSERT_TRUE(user);
        impl = dynamic_cast<QVDB::LUserImpl*>(user.get());
        caseUid = Ident(kCase);
    }
    // The user's committed bits on the case; -1 without a row.
    int Bits(const char* caseHex = kCase, const char* userHex = kUser)
    {
        const std::string v = Value(std::string("SELECT cu_state FROM QVCaseUser WHERE cu_cuid = '") + caseHex +
                                    "' AND cu_uuid = '" + userHex + "'");
        // Tells a row without bits (0) from no row at all (-1); the tests of refusals and
        // rollbacks rest on the difference.
        return v.empty() ? -1 : std::stoi(v);
    }
    // An INSERT, so it is for a case on which the user has no row yet, before the first OpenCase.
    void SetBits(int bits)
    {
        Exec("INSERT INTO QVCaseUser (cu_cuid, cu_uuid, cu_date, cu_state) VALUES ('" + std::string(kCase) +
             "', '" + kUser + "', CURRENT_TIMESTAMP, " + std::to_string(bits) + ")");
    }
    std::vector<std::string> Names(const std::vector<QVDB::SCaseEntry>& list)
    {
        std::vector<std::string> names;
        for (const auto& entry : list)
            names.push_back(entry.name);
        // The order of the rows is not what these tests check, so names are sorted and compared as
        // a whole. Duplicates stay, so a case listed twice fails the comparison.
        std::sort(names.begin(), names.end());
        return names;
    }

    QVFC::TPtr<QVDB::IUser> user;
    // Points into the object that user holds and owns nothing; it is valid only as long as user
    // keeps that object.
    QVDB::LUserImpl* impl = nullptr;
    QVFC::LIdent caseUid;
};

TEST_F(UserCases, OpeningSetsTheOpenBitOnceAndClosingClearsIt)
{
    AddCase(kCase);
    EXPECT_EQ(user->OpenCase(caseUid), QVDB::kOpenCaseOpened);
    EXPECT_EQ(Bits(), 1);
    EXPECT_EQ(user->OpenCase(caseUid), QVDB::kOpenCaseAlreadyOpen);
    // The second call must not enter the case again: one entry for one open bit.
    EXPECT_EQ(impl->GetOpenCases().size(), 1u);
    EXPECT_EQ(user->GetCaseFlags(caseUid), 1);

    // Another object of the same user finds it open and cannot close it.
    QVFC::TPtr<QVDB::IUser> second = factory->FindByUID(user->uid);
    EXPECT_EQ(second->OpenCase(caseUid), QVDB::kOpenCaseAlreadyOpen);
    // Closing a case this object did not open answers true but leaves the bit, because the list of
    // opened cases belongs to the object and not to the user.
    EXPECT_TRUE(second->CloseCase(caseUid));
    EXPECT_EQ(Bits(), 1);

    EXPECT_TRUE(user->CloseCase(caseUid));
    EXPECT_EQ(Bits(), 0);
    EXPECT_TRUE(impl->GetOpenCases().empty());
    // The earlier answer left nothing behind in the second object: once the first has cleared the
    // bit, it opens the case normally.
    EXPECT_EQ(second->OpenCase(caseUid), QVDB::kOpenCaseOpened);
}

TEST_F(UserCases, LockedAndMissingCasesAreNotOpened)
{
    AddCase(kCase, QVDB::kCaseLocked);
    // This lock is a bit of the case's own state and holds for its users alike; the user's own
    // lock, tested further down, is a bit of the case-user row. Both give the same answer.
    EXPECT_EQ(user->OpenCase(caseUid), QVDB::kOpenCaseLocked);
    // The lease renewal is rolled back with the refusal, and no row is made.
    EXPECT_EQ(Bits(), -1);
}

// A case the repository does not have: each call answers as the SQL back
// end does (one table for both), and nothing is written.
TEST_F(UserCases, AMissingCaseAnswersAsOnEveryBackEnd)
{
    // The shared table keeps its own copies of these two answers. If one side changes, the build
    // stops here instead of the rows checking against an outdated number.
    static_assert(QVDB::kOpenCaseNoCase == repotest::kMissingOpenCase);
    static_assert(QVDB::LCaseImpl::kLockFailed == repotest::kMissingLock);
    const QVFC::LIdent missing = Ident("00000000000000C9");
    QVFC::TPtr<QVDB::LCaseImpl> gone(new QVDB::LCaseImpl(db));
    // There is no row to load the case from, so the object is built directly and given its
    // identifier by hand.
    gone->uid = missing;
    QVFC::LIdent who = user->uid;
    for (const repotest::SMissingCaseRow& row : repotest::kMissingCaseRows) {
        SCOPED_TRACE(row.name);
        int32_t answer = -1;
        switch (row.call) {
        case repotest::EMissingCaseCall::eOpenCase: answer = user->OpenCase(missing); break;
        case repotest::EMissingCaseCall::eLock: answer = gone->Lock(who); break;
        case repotest::EMissingCaseCall::eRenewLease: answer = gone->RenewLease(who) ? 1 : 0; break;
        }
        EXPECT_EQ(answer, row.answer);
        // Checked after each call and not once at the end, so that the trace names the call that
        // wrote a row.
        EXPECT_EQ(Count("QVCaseUser"), 0);
    }
    EXPECT_TRUE(impl->GetOpenCases().empty());
}

TEST_F(UserCases, TheUsersOwnBitsDecideFirst)
{
    struct Row {
        const char* name;
        int bits;
        // Whether the builder has a repository object during the call; the two offline rows differ
        // in nothing else.
        bool withRecord;
        int32_t result;
    };
    const Row rows[] = {
        {"own lock", QVDB::kCaseUserLock, true, QVDB::kOpenCaseLocked},
        {"offline on a network repository", QVDB::kCaseUserOffline, true, QVDB::kOpenCaseOffline},
        {"offline, no repository record", QVDB::kCaseUserOffline, false, QVDB::kOpenCaseOpened},
        {"open already", QVDB::kCaseUserOpen, true, QVDB::kOpenCaseAlreadyOpen},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Gives D0 to D3 at the end, a case of its own for each row. One digit fits: an eleventh
        // row would make the identifier 17 characters long instead of 16.
        const std::string hex = "00000000000000D" + std::to_string(n++);
        AddCase(hex);
        Exec("INSERT INTO QVCaseUser (cu_cuid, cu_uuid, cu_date, cu_state) VALUES ('" + hex + "', '" + kUser +
             "', CURRENT_TIMESTAMP, " + std::to_string(row.bits) + ")");
        // Kept so that it can be put back for the next row. The check in between is an EXPECT,
        // which does not leave the loop when it fails.
        QVFC::TPtr<StandInRepository> keep = builder->repository;
        if (!row.withRecord)
            builder->repository = nullptr;
        EXPECT_EQ(user->OpenCase(Ident(hex.c_str())), row.result);
        builder->repository = keep;
        // Opening adds bit 1 to what was there, so the offline row without a record ends at 4 | 1
        // = 5. The refused rows keep 8 and 4, and the one already open keeps 1.
        const int expected = row.result == QVDB::kOpenCaseOpened ? row.bits | 1 : row.bits;
        EXPECT_EQ(Bits(hex.c_str()), expected);
    }
}

TEST_F(UserCases, OpeningWaitsForAnotherConnectionThatHoldsItsRows)
{
    AddCase(kCase);
    // The second statement below can hold a row only if there is one; an UPDATE that matches
    // nothing locks nothing.
    SetBits(0);
    // The case's row, which the opener reads without record versions and
    // locks; and the user's lease row, which its renewal updates, so that
    // the other connection is seen waiting too.
    const std::string held[] = {
        std::string("UPDATE QVCase SET c_number = 'held' WHERE c_uid = '") + kCase + "'",
        std::string("UPDATE QVCaseUser SET cu_date = CURRENT_TIMESTAMP WHERE cu_cuid = '") + kCase + "'",
    };
    for (const std::string& sql : held) {
        SCOPED_TRACE(sql);
        IBPP::Transaction holder = IBPP::TransactionFactory(outside, IBPP::AccessMode::Write,
                                                            IBPP::Isolation::ReadCommitted,
                                                            IBPP::LockResolution::Wait, IBPP::tfNoRecordVersion);
        holder->Start();
        IBPP::Statement hold = IBPP::StatementFactory(outside, holder);
        // Executed but not committed: until the holder ends, a transaction that wants to lock or
        // change this row and is set to wait stands still.
        hold->Execute(sql);

        QVFC::TPtr<QVDB::IUser> opener = factory->FindByUID(user->uid);
        // The async policy matters: a deferred call would not start before get(), and there would
        // be no opener to see waiting.
        auto opening = std::async(std::launch::async, [&] { return opener->OpenCase(caseUid); });
        // Until the opener is seen waiting, from a third connection.
        IBPP::Database watcher = fb.Factory(path);
        watcher->Connect();
        bool waiting = false;
        // At most 600 looks with 50 ms between them, so about 30 seconds of sleeping before the
        // test gives up.
        for (int i = 0; i < 600 && !waiting; ++i) {
            // Firebird fixes what the monitoring tables show for the length of a transaction, so
            // each look needs a new one; a single transaction would repeat its first answer.
            IBPP::Transaction tr = IBPP::TransactionFactory(watcher, IBPP::AccessMode::Read);
            tr->Start();
            IBPP::Statement st = IBPP::StatementFactory(watcher, tr);
            // State 1 is a statement that is running. The query's own text contains the case
            // identifier too, so its connection is left out; otherwise it would always find
            // itself.
            st->Execute("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND MON$SQL_TEXT "
                        "CONTAINING '00000000000000C1' AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
            int32_t n = 0;
            if (st->Fetch())
                st->Get(1, n);
            tr->Commit();
            waiting = n > 0;
            if (!waiting)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        watcher->Disconnect();
        // Must not be an ASSERT: leaving here would destroy the future first, and its destructor
        // waits for the opener while the holder still has the row, so the test would hang.
        EXPECT_TRUE(waiting);
        EXPECT_EQ(opening.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
        holder->Commit();
        // Once the other connection commits, the opener goes on and opens.
        EXPECT_EQ(opening.get(), QVDB::kOpenCaseOpened);
        EXPECT_EQ(Bits(), 1);
        // Clears the bit for the second round, which again expects an opening. It has to be the
        // opener, since another object would leave the bit set.
        EXPECT_TRUE(opener->CloseCase(caseUid));
    }
    // The holder's change is still there after both rounds, so the opener waited for it and did
    // not undo it.
    EXPECT_EQ(Value(std::string("SELECT c_number FROM QVCase WHERE c_uid = '") + kCase + "'"), "held");
}

TEST_F(UserCases, ADeadlockStartsTheOpeningOverUnlessTheHostsTransactionHoldsIt)
{
    AddCase(kCase);
    // The lease renewal of this repository copy counts its calls (each
    // count committed on its own) and runs into a deadlock with itself on
    // the first one.
    Exec({"CREATE TABLE DL_CALLS (N INTEGER)", "CREATE TABLE DL_ROW (V INTEGER)"});
    // A call of its own, because Firebird lets a new table be filled only after its creation is
    // committed.
    Exec({"INSERT INTO DL_CALLS VALUES (0)", "INSERT INTO DL_ROW VALUES (0)"});
    // An odd count changes DL_ROW and then changes it again from an inner transaction, which can
    // never get the row its own caller holds. Call 1 therefore fails, call 2 passes and call 3
    // fails. The count is kept in an inner transaction so that it outlives the rollback; otherwise
    // each new attempt would again be number 1.
    Exec("ALTER PROCEDURE sp_RenewCaseLease (p_cuid VARCHAR(16), p_uuid VARCHAR(16), p_seconds INTEGER) "
         "RETURNS (success INTEGER) AS DECLARE VARIABLE n INTEGER; BEGIN "
         "IN AUTONOMOUS TRANSACTION DO UPDATE DL_CALLS SET N = N + 1; "
         "SELECT N FROM DL_CALLS INTO :n; "
         "IF (MOD(n, 2) = 1) THEN BEGIN UPDATE DL_ROW SET V = V + 1; "
         "IN AUTONOMOUS TRANSACTION DO UPDATE DL_ROW SET V = V + 10; END "
         "success = 1; SUSPEND; END");
    EXPECT_EQ(user->OpenCase(caseUid), QVDB::kOpenCaseOpened);
    // Two calls: the one that ran into the deadlock and the one that succeeded after a single new
    // start.
    EXPECT_EQ(Value("SELECT N FROM DL_CALLS"), "2");
    EXPECT_EQ(Bits(), 1);
    EXPECT_TRUE(user->CloseCase(caseUid));

    // The host's own transaction cannot end while it waits here: raised.
    db->Start();
    const QVDB::LExceptionImpl e = CatchRepo([&] { user->OpenCase(caseUid); });
    // Firebird's SQL code for a deadlock; the place below shows that the error reaches the caller
    // from the procedure call itself.
    EXPECT_EQ(e.GetSubCode(), -913);
    EXPECT_EQ(e.GetWhere(), "StoredProc::RenewCaseLease");
    db->Rollback();
    // One call more than before, so nothing was tried again, and the count stands although the
    // host's transaction was rolled back.
    EXPECT_EQ(Value("SELECT N FROM DL_CALLS"), "3");
    EXPECT_EQ(Bits(), 0);
    EXPECT_TRUE(impl->GetOpenCases().empty());
}

TEST_F(UserCases, AnOpeningInTheExternalTransactionGoesWithItsRollback)
{
    AddCase(kCase);
    db->Start();
    EXPECT_EQ(user->OpenCase(caseUid), QVDB::kOpenCaseOpened);
    // Bits reads outside the host's transaction, so the row just written does not show until the
    // commit.
    EXPECT_EQ(Bits(), -1);
    db->Rollback();
    EXPECT_EQ(Bits(), -1);
    db->Start();
    // Answers "opened" and not "already open", so the rolled-back attempt does not stand in the
    // way of a new one.
    EXPECT_EQ(user->OpenCase(caseUid), QVDB::kOpenCaseOpened);
    db->Commit();
    EXPECT_EQ(Bits(), 1);
}

TEST_F(UserCases, FlagsAndMembershipGoThroughTheProcedures)
{
    AddCase(kCase);
    EXPECT_EQ(user->GetCaseFlags(caseUid), 0);  // no row yet
    EXPECT_TRUE(user->SetCaseFlags(caseUid, 4 | 1));
    EXPECT_EQ(Bits(), 5);
    // Only the named bit goes: 5 without 1 leaves 4.
    EXPECT_TRUE(user->ResetCaseFlags(caseUid, 1));
    EXPECT_EQ(user->GetCaseFlags(caseUid), 4);
    // A case that does not exist is answered with false, not with an exception.
    EXPECT_FALSE(user->SetCaseFlags(Ident("00000000000000C9"), 1));
    EXPECT_FALSE(user->RenewCaseLease(caseUid));

    EXPECT_TRUE(user->AddCase(caseUid));
    std::vector<QVDB::SCaseEntry> list;
    user->GetCases(list, 0);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Case"}));
    EXPECT_TRUE(user->RemoveCase(caseUid));
    list.clear();
    user->GetCases(list, 0);
    EXPECT_TRUE(list.empty());
}

TEST_F(UserCases, CaseListsByMembershipOpennessAndBits)
{
    // C1 is reached through quarrels, C2 is open to everyone, C3 has no link to the user, and C4
    // has a case-user row but no quarrel.
    AddCase("00000000000000C1", 0, "Member");
    AddCase("00000000000000C2", QVDB::kCaseOpenToAll, "Open to all");
    AddCase("00000000000000C3", 0, "Stranger");
    AddCase("00000000000000C4", 0, "Offline");
    Exec("UPDATE QVCase SET c_comment = 'A comment', c_location = 'Here', c_clientref = 'R1' "
         "WHERE c_uid = '00000000000000C1'");
    AddQuarrel(10, 0);
    AddQuarrel(11, 1);
    // Two ways to the same case: it is listed once.
    Exec({"INSERT INTO QVQuarrelUser (qu_quid, qu_uuid) VALUES (10, '00000000000000A1')",
          "INSERT INTO QVQuarrelUser (qu_quid, qu_uuid) VALUES (11, '00000000000000A1')",
          "INSERT INTO QVQuarrelCase (qc_quid, qc_cuid) VALUES (10, '00000000000000C1')",
          "INSERT INTO QVQuarrelCase (qc_quid, qc_cuid) VALUES (11, '00000000000000C1')",
          "INSERT INTO QVCaseUser (cu_cuid, cu_uuid, cu_state) VALUES ('00000000000000C4', '00000000000000A1', 4)",
          "INSERT INTO QVCaseUser (cu_cuid, cu_uuid, cu_state) VALUES ('00000000000000C1', '00000000000000A1', 1)"});

    std::vector<QVDB::SCaseEntry> visible;
    user->GetCases(visible, 0);
    // C4 is missing although the user has a row on it: bits on a case do not make the user a
    // member.
    EXPECT_EQ(Names(visible), (std::vector<std::string>{"Member", "Open to all"}));
    for (const auto& entry : visible) {
        if (entry.name == "Member") {
            EXPECT_EQ(entry.comment, "A comment");
            EXPECT_EQ(entry.location, "Here");
            EXPECT_EQ(entry.clientRef, "R1");
            EXPECT_EQ(entry.number, "N-00C1");
            EXPECT_EQ(entry.uid, Ident("00000000000000C1"));
        } else {
            EXPECT_EQ(entry.comment, "");
            EXPECT_EQ(entry.state, QVDB::kCaseOpenToAll);
        }
    }

    std::vector<QVDB::SCaseEntry> open;
    user->GetCases(open, QVDB::kCaseUserOpen);
    EXPECT_EQ(Names(open), (std::vector<std::string>{"Member"}));
    std::vector<QVDB::SCaseEntry> offline;
    user->GetCases(offline, QVDB::kCaseUserOffline);
    // With a flag given, the bit on the case-user row decides, so the case that the plain list
    // left out appears here.
    EXPECT_EQ(Names(offline), (std::vector<std::string>{"Offline"}));

    // A user of no quarrel still sees the cases open to all.
    QVFC::TPtr<QVDB::IUser> stranger = AddUser("00000000000000A2", "bob");
    std::vector<QVDB::SCaseEntry> strangers;
    stranger->GetCases(strangers, 0);
    EXPECT_EQ(Names(strangers), (std::vector<std::string>{"Open to all"}));
}

TEST_F(UserCases, CasesWithAPermissionComeThroughRolesThatGrantIt)
{
    AddCase("00000000000000C1", 0, "By quarrel role");
    AddCase("00000000000000C2", 0, "By business role");
    AddCase("00000000000000C3", QVDB::kCaseOpenToAll, "Open to all");
    AddCase("00000000000000C4", 0, "Not granted");
    AddBusiness("00000000000000E1");
    // Quarrel 10 gives the user a role directly. In quarrel 11 the user is a plain member and the
    // role comes from the business. In quarrel 12 the user has neither, so its case C4 must stay
    // out.
    AddQuarrel(10, 1);
    AddQuarrel(11, 0);
    AddQuarrel(12, 0);
    Exec({"INSERT INTO QVRole (rl_uid, rl_name, rl_type) VALUES (40, 'Granting', 0)",
          "INSERT INTO QVRolePermission (rp_rluid, rp_suid, rp_pmuid, rp_state) VALUES (40, 'TM', 'PED', 1)",
          "INSERT INTO QVQuarrelCase (qc_quid, qc_cuid) VALUES (10, '00000000000000C1')",
          "INSERT INTO QVQuarrelUserRole (qur_quid, qur_uuid, qur_rluid) VALUES (10, '00000000000000A1', 40)",
          "INSERT INTO QVQuarrelCase (qc_quid, qc_cuid) VALUES (11, '00000000000000C2')",
          "INSERT INTO QVQuarrelCase (qc_quid, qc_cuid) VALUES (11, '00000000000000C1')",
          "INSERT INTO QVQuarrelUser (qu_quid, qu_uuid) VALUES (11, '00000000000000A1')",
          "INSERT INTO QVQuarrelCase (qc_quid, qc_cuid) VALUES (12, '00000000000000C4')",
          "INSERT INTO QVBusinessUserRole (bur_beuid, bur_uuid, bur_rluid) VALUES ('00000000000000E1', "
          "'00000000000000A1', 40)"});
    QVDB::SPermissionEntry permission;
    permission.serviceId = "TM";
    permission.permissionId = "PED";
    std::vector<QVDB::SCaseEntry> list;
    user->GetCasesWithPerm(permission, list);
    // C1 hangs on quarrels 10 and 11 and is still listed once.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"By business role", "By quarrel role", "Open to all"}));

    // Role 40 does not grant this one. Even the case open to everyone is gone from the list, so
    // openness counts only together with a role that grants the permission.
    permission.permissionId = "ADM";
    std::vector<QVDB::SCaseEntry> none;
    user->GetCasesWithPerm(permission, none);
    EXPECT_TRUE(none.empty());
}

}  // namespace usercasestest
