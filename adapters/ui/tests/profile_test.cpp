// The application profile: values below Software\<key>\<name>, a failed
// write leaving the earlier value.
#include "adapters/ui/profile.h"

#include "platform/registry/registry.h"
#include "platform/registry/registry_testing.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

namespace reg = platform::registry;

namespace {

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override { SetApplicationProfile("Quovella", "ProfileTest"); }
    void TearDown() override
    {
        SetApplicationProfile("", "");
        reg::CloseStores();
    }
    qvtest::TempDir m_dir{"qvprofile-"};
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str()};
};

TEST_F(ProfileTest, ValuesLiveBelowTheApplicationsKey)
{
    EXPECT_EQ(GetProfileInt("S", "N", 7), 7);
    EXPECT_FALSE(GetProfileBinary("S", "B"));
    ASSERT_TRUE(WriteProfileInt("S", "N", -3));
    ASSERT_TRUE(WriteProfileBinary("S", "B", {1, 2, 3}));
    EXPECT_EQ(GetProfileInt("S", "N", 7), -3);
    EXPECT_EQ(*GetProfileBinary("S", "B"), (std::vector<uint8_t>{1, 2, 3}));

    reg::HKEY key = nullptr;
    ASSERT_EQ(reg::OpenKey(reg::HKEY_CURRENT_USER, "Software\\Quovella\\ProfileTest\\S", reg::KEY_READ, &key), 0);
    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_EQ(reg::QueryValue(key, "B", &type, &data), 0);
    EXPECT_EQ(type, reg::REG_BINARY);
    ASSERT_EQ(reg::QueryValue(key, "N", &type, &data), 0);
    EXPECT_EQ(type, reg::REG_DWORD);
    reg::CloseKey(key);

    // A value of another type is not taken for the one asked.
    EXPECT_FALSE(GetProfileBinary("S", "N"));
    EXPECT_EQ(GetProfileInt("S", "B", 9), 9);
}

TEST_F(ProfileTest, FailedWriteKeepsTheEarlierValue)
{
    ASSERT_TRUE(WriteProfileBinary("S", "B", {1, 2}));
    ASSERT_TRUE(WriteProfileInt("S", "N", 1));
    reg::testing::FailWriteStatementAfter(0);
    EXPECT_FALSE(WriteProfileBinary("S", "B", {9, 9, 9}));
    reg::testing::FailWriteStatementAfter(0);
    EXPECT_FALSE(WriteProfileInt("S", "N", 2));
    reg::testing::FailWriteStatementAfter(-1);
    EXPECT_EQ(*GetProfileBinary("S", "B"), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(GetProfileInt("S", "N", 0), 1);
}

TEST_F(ProfileTest, ValuesWrittenTogetherAreStoredWholeOrNotAtAll)
{
    ASSERT_TRUE(WriteProfileInt("S", "A", 1));
    ASSERT_TRUE(WriteProfileInt("S", "B", 1));
    for (int failAfter : {0, 1}) {  // the first write fails, or the second
        reg::testing::FailWriteStatementAfter(failAfter);
        EXPECT_FALSE(WriteProfileValues([] { return WriteProfileInt("S", "A", 2) && WriteProfileInt("S", "B", 2); }))
            << failAfter;
        reg::testing::FailWriteStatementAfter(-1);
        EXPECT_EQ(GetProfileInt("S", "A", 0), 1) << failAfter;
        EXPECT_EQ(GetProfileInt("S", "B", 0), 1) << failAfter;
    }
    EXPECT_TRUE(WriteProfileValues([] { return WriteProfileInt("S", "A", 3) && WriteProfileInt("S", "B", 3); }));
    EXPECT_EQ(GetProfileInt("S", "B", 0), 3);
}

TEST_F(ProfileTest, NothingWithoutAKey)
{
    SetApplicationProfile("", "");
    EXPECT_FALSE(ApplicationProfileKeyPath());
    EXPECT_FALSE(WriteProfileInt("S", "N", 1));
    EXPECT_EQ(GetProfileInt("S", "N", 4), 4);
}

}  // namespace
