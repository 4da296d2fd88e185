// The application manager's lifecycle (session manager, recent files), the
// object registry's life and the accessors that look into it.
#include "caselib/framework/appmanager.h"

#include "binderdb/annotationsets.h"
#include "binderdb/binderdb.h"
#include "caselib/framework/tests/frameworkfixture.h"

#include <gtest/gtest.h>

namespace {

using namespace fwtest;

class TestUser : public IBinderUserInfo {
public:
    TestUser(int32_t id, std::string ident) : m_id(id), m_ident(std::move(ident)) {}
    int32_t GetUserId() const override { return m_id; }
    // An empty m_ident is handed over with length 0; that is the case in which GetCurrentUserIdent
    // answers with the user number instead.
    QVFC::LIdent GetUserIdent() const override
    {
        QVFC::LIdent ident;
        ident.SetBytes(m_ident.data(), static_cast<int32_t>(m_ident.size()));
        return ident;
    }
    std::string GetUserName() const override { return "Tester"; }
    int32_t GetUserType() const override { return 1; }
    int32_t GetAccessLevel() const override { return 2; }
    bool HasRolePermission(const std::string&) const override { return false; }

private:
    int32_t m_id;
    std::string m_ident;
};

class TestDBManager : public IBinderDBManager {
public:
    // The index is ignored. The pointer is to this object's own member, so it is valid only while
    // the manager lives.
    CBinderDB* GetBinderDB(int32_t) override { return &db; }
    bool IsOpen() override { return true; }
    CBinderDB db;
};

// Takes the length from the ident instead of looking for a terminating zero.
std::string IdentText(const QVFC::LIdent& ident)
{
    return std::string(reinterpret_cast<const char*>(ident.GetBytes()), static_cast<size_t>(ident.GetLength()));
}

using AppManagerTest = FrameworkTest;

TEST_F(AppManagerTest, SessionManagerRequestMakesTheManagerAndLoadsRecentFiles)
{
    PutString("Recent Files", "File1", "C:\\Cases\\One.mdf");
    // File2 is left out on purpose. FileN loads into Entries[N-1], and the gap does not end the
    // loading: Entries[1] is empty, yet Entries[2] is still filled.
    PutString("Recent Files", "File3", "C:\\Cases\\Three.mdf");
    ASSERT_EQ(bnd::CBinderAppManager::ExistingInstance(), nullptr);

    CTXSessionMgr* sessions = GetRTSessionManager();
    ASSERT_NE(sessions, nullptr);
    auto* manager = bnd::CBinderAppManager::ExistingInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(sessions, manager->GetSessionManager());
    EXPECT_EQ(bnd::GetRecentFiles()->Entries[0], "C:\\Cases\\One.mdf");
    EXPECT_EQ(bnd::GetRecentFiles()->Entries[1], "");
    EXPECT_EQ(bnd::GetRecentFiles()->Entries[2], "C:\\Cases\\Three.mdf");
    EXPECT_TRUE(manager->IsEventRegistered(7700, 37));
}

TEST_F(AppManagerTest, DestroyingSavesRecentFilesUpToTheFirstEmptyEntry)
{
    // A manager has to exist first, because destroying it is what triggers the save.
    ASSERT_NE(bnd::CBinderAppManager::GetInstance(), nullptr);
    auto& entries = bnd::GetRecentFiles()->Entries;
    // Saving writes "A.mdf" as File1 and stops at the empty second entry, so "C.mdf" is lost
    // although it is not empty.
    entries = {"A.mdf", "", "C.mdf", ""};
    bnd::CBinderAppManager::DestroyInstance();

    EXPECT_EQ(bnd::CBinderAppManager::ExistingInstance(), nullptr);
    EXPECT_EQ(StoredString("Recent Files", "File1"), "A.mdf");
    EXPECT_FALSE(StoredString("Recent Files", "File2"));
    EXPECT_FALSE(StoredString("Recent Files", "File3"));
    // The next manager starts from what was stored.
    ASSERT_NE(bnd::CBinderAppManager::GetInstance(), nullptr);
    EXPECT_EQ(bnd::GetRecentFiles()->Entries[0], "A.mdf");
    // This slot held "C.mdf" before the destruction, so an empty value shows that the list was
    // reloaded and not kept in memory.
    EXPECT_EQ(bnd::GetRecentFiles()->Entries[2], "");
}

TEST_F(AppManagerTest, RecentFilesThatCannotBeStoredKeepTheEarlierValues)
{
    PutString("Recent Files", "File1", "Old.mdf");
    bnd::CMRUHelper recent;
    recent.Entries = {"New1.mdf", "New2.mdf", "", ""};
    // Armed only after File1 is seeded and reset straight after Save, so that Save alone runs
    // under the injected failure.
    reg::testing::FailWriteStatementAfter(1);
    EXPECT_FALSE(recent.Save());
    reg::testing::FailWriteStatementAfter(-1);
    // Save is all or nothing: New1.mdf has not replaced the old value, and File2 was not added.
    EXPECT_EQ(StoredString("Recent Files", "File1"), "Old.mdf");
    EXPECT_FALSE(StoredString("Recent Files", "File2"));
}

TEST_F(AppManagerTest, VersionNumbersAreParsedOnFirstRequest)
{
    // The last field is asked for first, so the parsing cannot depend on the major number being
    // requested before the others.
    EXPECT_EQ(GetAppVersionRevision(), 149);
    EXPECT_EQ(GetAppVersionMajor(), 5);
    EXPECT_EQ(GetAppVersionMinor(), 5);
    EXPECT_EQ(GetAppVersionBuild(), 1);
    EXPECT_NE(bnd::CBinderAppManager::ExistingInstance(), nullptr);
}

TEST_F(AppManagerTest, RegistryIsSharedUntilReleasedThenMadeAnew)
{
    auto first = GetObjectRegistry();
    EXPECT_EQ(first, GetObjectRegistry());
    ASSERT_TRUE(first->Register(std::make_shared<TestUser>(4, ""), false));

    ReleaseObjectRegistry();
    // The holder's reference keeps the old one alive; the new one is empty.
    auto second = GetObjectRegistry();
    // Both registries are alive at this point, so different pointers really mean two objects and
    // not a reused address.
    EXPECT_NE(first, second);
    EXPECT_FALSE(second->GetRegisteredObject(ObjReg::TypeId(typeid(IBinderUserInfo))));
    EXPECT_TRUE(first->GetRegisteredObject(ObjReg::TypeId(typeid(IBinderUserInfo))));
    // A weak pointer does not own, so its expiry after the reset shows that nothing else still
    // held the old registry.
    std::weak_ptr<ObjReg::CObjectRegistry> gone = first;
    first.reset();
    EXPECT_TRUE(gone.expired());
}

TEST_F(AppManagerTest, CurrentDatabaseComesFromTheRegisteredManager)
{
    EXPECT_EQ(GetCurrentBinderDB(), nullptr);
    GetObjectRegistry();
    // A registry without a database manager gives null too, not a failure.
    EXPECT_EQ(GetCurrentBinderDB(), nullptr);

    auto manager = std::make_shared<TestDBManager>();
    ASSERT_TRUE(GetObjectRegistry()->Register(manager, false));
    EXPECT_EQ(GetCurrentBinderDB(), &manager->db);
    // The local manager is still alive here, so the null that follows comes from the registry
    // look-up and not from the object's end.
    GetObjectRegistry()->Unregister(ObjReg::TypeId(typeid(IBinderDBManager)));
    EXPECT_EQ(GetCurrentBinderDB(), nullptr);
}

TEST_F(AppManagerTest, CurrentUserIdentIsTheRecordsOwnElseItsNumber)
{
    EXPECT_FALSE(GetBinderUserInfo());
    EXPECT_FALSE(GetCurrentUserIdent());

    ASSERT_TRUE(GetObjectRegistry()->Register(std::make_shared<TestUser>(17, ""), false));
    ASSERT_TRUE(GetCurrentUserIdent());
    EXPECT_EQ(IdentText(*GetCurrentUserIdent()), "17");

    // Starting over with an empty registry drops the first user, so the next look-up can only find
    // the second.
    ReleaseObjectRegistry();
    ASSERT_TRUE(GetObjectRegistry()->Register(std::make_shared<TestUser>(17, "u-abc"), false));
    // The number is 17 both times; a non-empty ident wins over it.
    EXPECT_EQ(IdentText(*GetCurrentUserIdent()), "u-abc");
    EXPECT_EQ(GetBinderUserInfo()->GetUserId(), 17);
}

TEST_F(AppManagerTest, UnavailableContentTypesFollowTheRegisteredUser)
{
    class ReaderUser : public TestUser {
    public:
        ReaderUser() : TestUser(2, "") {}
        int32_t GetAccessLevel() const override { return 0; }
    };
    // The set starts with an entry so that an empty result proves the call clears what the caller
    // passed in, even with no user registered.
    std::set<int32_t> types{1};
    GetUnavailableContentTypes(types);
    EXPECT_TRUE(types.empty());
    ASSERT_TRUE(GetObjectRegistry()->Register(std::make_shared<ReaderUser>(), false));
    GetUnavailableContentTypes(types);
    EXPECT_EQ(types, (std::set<int32_t>{4, 5, 6, 7}));
}

}  // namespace
