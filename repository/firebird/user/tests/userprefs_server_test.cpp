// A user's preferences and the lists kept in them, on a repository of the
// tests' own server, read back from outside as the stored rows.
#include "repository/firebird/user/tests/userfixture.h"

namespace userprefstest {

using namespace fbusertest;

// Each test starts with the one user row that Stored and Rows ask for by its fixed identifier, so
// a test that needs a second user has to query that user's rows itself.
class UserPrefs : public UserRepo {
protected:
    void SetUp() override
    {
        UserRepo::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone. Without this
        // check the next line would use a repository that may not have been set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        user = AddUser("00000000000000A1", "ann");
        ASSERT_TRUE(user);
    }
    // The stored value of a key, kNull for a NULL one, "" without a row.
    std::string Stored(const std::string& key)
    {
        // Each call opens its own transaction, so it sees what is committed at that moment and not
        // an older snapshot.
        IBPP::Transaction tr = IBPP::TransactionFactory(outside, IBPP::AccessMode::Read);
        tr->Start();
        IBPP::Statement st = IBPP::StatementFactory(outside, tr);
        st->Prepare("SELECT up_value FROM QVUserPref WHERE up_uuid = '00000000000000A1' AND up_key = ?");
        st->Set(1, key);
        st->Execute();
        std::string value;
        // Get returns true for a NULL column and leaves value unset, hence the replacement. A
        // missing row and a stored empty string both come back as "", so a test that must tell
        // them apart counts rows too.
        if (st->Fetch() && st->Get(1, value))
            value = kNull;
        tr->Commit();
        return value;
    }
    int Rows() { return Count("QVUserPref WHERE up_uuid = '00000000000000A1'"); }

    QVFC::TPtr<QVDB::IUser> user;
};

TEST_F(UserPrefs, OneValuePerKeyAndMissingKeysReadEmpty)
{
    EXPECT_EQ(user->GetPref("never"), "");
    user->SetPref("k", "a");
    user->SetPref("k", "b");
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Stored("k"), "b");
    EXPECT_EQ(user->GetPref("k"), "b");
    user->SetPref("empty", "");
    EXPECT_EQ(user->GetPref("empty"), "");
    // Keys and values are bound: quotes are plain characters.
    user->SetPref("it's", "O'Neil");
    EXPECT_EQ(Stored("it's"), "O'Neil");
    user->RemovePref("k");
    user->RemovePref("missing");
    EXPECT_EQ(Stored("k"), "");
    // The rows left are "empty" and "it's". Removing the key that was not there raised nothing and
    // took no other row with it.
    EXPECT_EQ(Rows(), 2);
}

TEST_F(UserPrefs, AStoreThatFailsKeepsTheOldValue)
{
    user->SetPref("k", "old");
    // Longer than the column holds.
    const QVDB::LExceptionImpl e = CatchRepo([&] { user->SetPref("k", std::string(5000, 'x')); });
    EXPECT_EQ(e.GetCategory(), QVDB::kCategorySystem);
    EXPECT_EQ(e.GetWhere(), "IUser::SetPref");
    // The failed write must leave the earlier row whole, both for an outside reader and for the
    // user object itself.
    EXPECT_EQ(Stored("k"), "old");
    EXPECT_EQ(user->GetPref("k"), "old");
}

TEST_F(UserPrefs, AllPrefsAddToTheMapWithoutReplacing)
{
    user->SetPref("k", "y");
    user->SetPref("other", "z");
    // The map already holds k as "x" while the row says "y". The caller's entry wins, and the
    // stored pair "other" is added beside it.
    std::map<QVFC::LString, QVFC::LString> prefs = {{"k", "x"}};
    user->GetAllPrefs(prefs);
    EXPECT_EQ(prefs, (std::map<QVFC::LString, QVFC::LString>{{"k", "x"}, {"other", "z"}}));

    // An empty map changes nothing, so this call cannot be used to clear a user's preferences.
    user->SetAllPrefs({});
    EXPECT_EQ(Rows(), 2);
    user->SetAllPrefs({{"b", "2"}, {"a", "1"}});
    EXPECT_EQ(Stored("a"), "1");
    EXPECT_EQ(Stored("b"), "2");
}

TEST_F(UserPrefs, MyCasesAreStoredInChunksEndedByAnEmptyOne)
{
    std::vector<QVFC::LIdent> three;
    for (const char* hex : {"00000000000000C1", "00000000000000C2", "00000000000000C3"})
        three.push_back(Ident(hex));
    user->SetMyCases(three);
    // Each code is followed by a space, the last one included, so a chunk with three cases ends in
    // a separator.
    EXPECT_EQ(Stored("MyCases.0"),
              three[0].ToCode() + " " + three[1].ToCode() + " " + three[2].ToCode() + " ");
    EXPECT_EQ(Stored("MyCases.1"), "");
    // Stored gives "" for a missing row as well, so the count is what proves that the closing
    // empty chunk was really written.
    EXPECT_EQ(Count("QVUserPref WHERE up_key = 'MyCases.1'"), 1);
    // The one entry already in the vector shows that reading appends: 1 + 3 gives 4, and the
    // stored cases start at index 1.
    std::vector<QVFC::LIdent> read(1);
    user->GetMyCases(read);
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(std::vector<QVFC::LIdent>(read.begin() + 1, read.end()), three);

    // An empty list keeps what was stored.
    user->SetMyCases({});
    EXPECT_EQ(Count("QVUserPref WHERE up_key = 'MyCases.0'"), 1);

    // Enough cases for several chunks, each under 512 characters.
    std::vector<QVFC::LIdent> many;
    // The 60 identifiers differ in their last byte alone, 0 to 59, so a case lost, repeated or
    // moved at a chunk border shows up when the lists are compared.
    for (int i = 0; i < 60; ++i) {
        QVFC::LIdent id;
        const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, static_cast<uint8_t>(i)};
        id.SetBytes(bytes, 8);
        many.push_back(id);
    }
    user->SetMyCases(many);
    int chunks = 0;
    // The loop ends at the first chunk that reads as "", so chunks ends up as the number of chunks
    // that hold cases.
    for (; !Stored("MyCases." + std::to_string(chunks)).empty(); ++chunks)
        EXPECT_LT(Stored("MyCases." + std::to_string(chunks)).size(), 512u);
    EXPECT_GT(chunks, 1);
    std::vector<QVFC::LIdent> back;
    user->GetMyCases(back);
    EXPECT_EQ(back, many);
}

TEST_F(UserPrefs, AChunkOfSeparatorsDoesNotEndTheList)
{
    const QVFC::LIdent id = Ident("00000000000000C9");
    user->SetPref("MyCases.0", "|,;: ");
    // Chunk 0 yields no case, yet reading goes on to chunk 1: an empty value ends the list, not a
    // chunk without codes. No chunk 2 is written, so a missing row has to end it too. The text
    // "not*code" is passed over without an error.
    user->SetPref("MyCases.1", id.ToCode() + ", not*code");
    std::vector<QVFC::LIdent> read;
    user->GetMyCases(read);
    EXPECT_EQ(read, std::vector<QVFC::LIdent>{id});
}

TEST_F(UserPrefs, CurrentIssuesOfEachCase)
{
    const QVFC::LIdent first = Ident("0A0B0C0D0E0F0102");
    const QVFC::LIdent second = Ident("00000000000000C2");
    std::vector<bool> active = {true};
    user->SetCaseIssues(first, {5, 0}, active, 7);
    // Each issue is written as four bytes, lowest first, so 5 becomes 0x05000000. Zero is written
    // as a bare 0x, and a semicolon closes the list. Neither the active flags nor the 7 appears in
    // the value.
    EXPECT_EQ(Stored("Case.0x0a0b0c0d0e0f0102.CurrentIssues"), "0x05000000, 0x;");
    user->SetCaseIssues(second, {}, active, 0);
    EXPECT_EQ(Stored("Case.0x00000000000000c2.CurrentIssues"), ";");

    std::vector<int32_t> issues;
    int32_t primary = 42;
    user->GetCaseIssues(first, issues, active, primary);
    EXPECT_EQ(issues, (std::vector<int32_t>{5, 0}));
    // The primary issue is not stored: the caller's 42 stays as it was, although 7 was passed when
    // the issues were set. The same holds for the active flags below.
    EXPECT_EQ(primary, 42);
    EXPECT_EQ(active, std::vector<bool>{true});
    issues.clear();
    user->GetCaseIssues(second, issues, active, primary);
    EXPECT_TRUE(issues.empty());
}

}  // namespace userprefstest
