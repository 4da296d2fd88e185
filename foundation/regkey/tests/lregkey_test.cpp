#include "foundation/regkey/lregkey.h"

#include "foundation/wsspi/lsid.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

namespace reg = platform::registry;
using QVFC::LRegKey;
using QVFC::LString;

namespace {

class LRegKeyTest : public testing::Test {
protected:
    void TearDown() override { reg::CloseStores(); }

    // Whether the key exists, read straight from the store.
    static bool KeyExists(const char* path)
    {
        reg::HKEY key = nullptr;
        if (reg::OpenKey(reg::HKEY_CURRENT_USER, path, reg::KEY_READ, &key) != reg::ERROR_SUCCESS)
            return false;
        reg::CloseKey(key);
        return true;
    }
    static void SetDword(const char* path, const char* name, uint32_t value)
    {
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, path, reg::KEY_ALL_ACCESS, &key), reg::ERROR_SUCCESS);
        ASSERT_EQ(reg::SetDword(key, name, value), reg::ERROR_SUCCESS);
        reg::CloseKey(key);
    }

    qvtest::TempDir m_dir{"qvregkey-"};
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str()};
};

}  // namespace

// Without keep-open a read creates the missing key, answers false for the
// missing value and leaves no key open.
TEST_F(LRegKeyTest, ReadCreatesMissingKeyAndClosesAgain)
{
    LRegKey key(reg::HKEY_CURRENT_USER, "Software\\Test\\Profiles");
    EXPECT_FALSE(key.IsOpen());
    int32_t out = 7;
    EXPECT_FALSE(key.ReadDword("Missing", out));
    EXPECT_EQ(out, -1);
    EXPECT_FALSE(key.IsOpen());
    EXPECT_TRUE(KeyExists("Software\\Test\\Profiles"));
    EXPECT_EQ(key.ReadInt("Missing", 42), 42);
}

// Typed reads: only a 32-bit number counts as one, only 1 is true, and a
// string read of a number gives the default.
TEST_F(LRegKeyTest, TypedReadsAndDefaults)
{
    SetDword("Software\\Test", "Two", 2);
    SetDword("Software\\Test", "One", 1);
    LRegKey key(reg::HKEY_CURRENT_USER, "Software\\Test", true);
    ASSERT_TRUE(key.IsOpen());
    ASSERT_TRUE(key.WriteString("Text", "hello"));
    EXPECT_FALSE(key.ReadBool("Two", true));
    EXPECT_TRUE(key.ReadBool("One", false));
    EXPECT_TRUE(key.ReadBool("Text", true));
    EXPECT_FALSE(key.ReadBool("Text", false));
    EXPECT_EQ(key.ReadInt("Two", 0), 2);

    LString text;
    EXPECT_TRUE(key.ReadString("Text", text));
    EXPECT_EQ(text, "hello");
    EXPECT_FALSE(key.ReadString("Two", text, "dflt"));
    EXPECT_EQ(text, "dflt");

    char small[4];
    EXPECT_FALSE(key.ReadString("Text", small, sizeof small, "abcdef"));
    EXPECT_STREQ(small, "abc");
    char room[6];
    EXPECT_TRUE(key.ReadString("Text", room, sizeof room, "x"));
    EXPECT_STREQ(room, "hello");
    EXPECT_TRUE(key.IsOpen());  // keep-open stays open

    // The stored string carries its terminator, as the system stores it.
    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_EQ(reg::QueryValue(key.GetHandle(), "Text", &type, &data), reg::ERROR_SUCCESS);
    EXPECT_EQ(type, reg::REG_SZ);
    EXPECT_EQ(data, (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', 0}));
}

// The default value (empty name) and empty data are skipped; a value too
// long for the enumeration buffer ends it.
TEST_F(LRegKeyTest, ReadAllValuesSkipsEmptyAndStopsAtLong)
{
    LRegKey key(reg::HKEY_CURRENT_USER, "Software\\All", true, true);
    ASSERT_TRUE(key.WriteString("", "default"));
    ASSERT_TRUE(key.WriteString("Empty", ""));
    ASSERT_TRUE(key.WriteString("A", "1"));
    ASSERT_TRUE(key.WriteString("B", "2"));
    ASSERT_TRUE(key.WriteString("Long", std::string(300, 'x').c_str()));
    ASSERT_TRUE(key.WriteString("C", "3"));
    std::map<LString, LString> all;
    key.ReadAllValues(all);
    EXPECT_EQ(all, (std::map<LString, LString>{{"A", "1"}, {"B", "2"}}));
}

TEST_F(LRegKeyTest, SubKeysOpenEnumerateDelete)
{
    LRegKey key(reg::HKEY_CURRENT_USER, "Software\\Tree", true, true);
    ASSERT_TRUE(key.IsOpen());
    LRegKey a(reg::HKEY_CURRENT_USER, "Software\\Tree\\beta", true, true);
    LRegKey b(reg::HKEY_CURRENT_USER, "Software\\Tree\\Alpha", true, true);
    std::vector<LString> names;
    EXPECT_EQ(key.EnumSubKeys(names), 2u);
    EXPECT_EQ(names, (std::vector<LString>{"Alpha", "beta"}));

    LRegKey probe(reg::HKEY_CURRENT_USER, nullptr);
    EXPECT_TRUE(probe.OpenSubKey(reg::HKEY_CURRENT_USER, "Software\\Tree\\Alpha"));
    EXPECT_FALSE(probe.IsOpen());
    EXPECT_FALSE(probe.OpenSubKey(reg::HKEY_CURRENT_USER, "Software\\Tree\\Gamma"));
    // The machine hive allows no writing: not all access.
    EXPECT_FALSE(probe.OpenSubKey(reg::HKEY_LOCAL_MACHINE, "Software"));

    EXPECT_TRUE(b.Close());
    EXPECT_TRUE(key.DeleteSubKey("Alpha"));
    EXPECT_FALSE(KeyExists("Software\\Tree\\Alpha"));
    EXPECT_FALSE(key.DeleteSubKey("Alpha"));
}

TEST_F(LRegKeyTest, OpenFailureRecordsTextAndAttachRules)
{
    LRegKey key(reg::HKEY_CURRENT_USER, "Software\\Nowhere", true);
    EXPECT_FALSE(key.IsOpen());
    EXPECT_FALSE(key.GetErrorText().empty());
    EXPECT_FALSE(key.Close());

    EXPECT_FALSE(key.Attach(reg::HKEY_CURRENT_USER, nullptr));
    EXPECT_TRUE(key.GetPath().empty());
    EXPECT_TRUE(key.Attach(reg::HKEY_CURRENT_USER, "Software\\Later"));  // opened on use
    EXPECT_FALSE(key.IsOpen());
    EXPECT_TRUE(key.Attach(reg::HKEY_CURRENT_USER, "Software\\Later", true, true));
    EXPECT_TRUE(key.IsOpen());
    EXPECT_TRUE(key.Open(false, true));
    EXPECT_FALSE(key.WriteString("x", "y"));  // opened for reading only
    EXPECT_TRUE(key.Close());
}

TEST(AccountHelpers, SidEqualityAndUnknownAccount)
{
    const uint32_t subs[] = {21, 1, 2, 3, 1001};
    const QVFC::LSid a = QVFC::LSid::FromParts(5, subs, 5);
    const QVFC::LSid b = QVFC::LSid::FromParts(5, subs, 5);
    const QVFC::LSid c = QVFC::LSid::FromParts(5, subs, 4);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a != c);
    EXPECT_TRUE(QVFC::LSid() == QVFC::LSid());
    EXPECT_EQ(a.ToString(), "S-1-5-21-1-2-3-1001");
    EXPECT_EQ(QVFC::GetAccountSidString("no-such-account-qv"), "");
    EXPECT_EQ(QVFC::GetAccountSidString(nullptr), "");
    (void)QVFC::GetProcessSessionId();  // any number; must not fail
}
