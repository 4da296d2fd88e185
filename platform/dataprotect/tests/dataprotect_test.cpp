#include "platform/dataprotect/dataprotect.h"

#include "platform/fs/faultfs.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace dp = platform::dataprotect;

namespace {

class DataProtectTest : public testing::Test {
protected:
    qvtest::TempDir m_dir{"qvdp-"};
    qvtest::ScopedEnv m_env{"QUOVELLA_DATAPROTECT_DIR", (m_dir.Path() + "/keys").c_str()};
};

}  // namespace

// A sealed value opens again for the same purpose; the clear text is not in
// it; the key file is the user's alone.
TEST_F(DataProtectTest, RoundTripAndPrivateKey)
{
    std::string sealed;
    ASSERT_TRUE(dp::Protect("s3cret pass", "RealTimePwd", sealed));
    EXPECT_TRUE(dp::IsProtected(sealed));
    EXPECT_EQ(sealed.find("s3cret"), std::string::npos);
    std::string clear;
    ASSERT_TRUE(dp::Unprotect(sealed, "RealTimePwd", clear));
    EXPECT_EQ(clear, "s3cret pass");

    std::string again;
    ASSERT_TRUE(dp::Protect("s3cret pass", "RealTimePwd", again));
    EXPECT_NE(again, sealed);  // a fresh nonce each time

    struct stat st {};
    ASSERT_EQ(::stat(dp::KeyFilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((m_dir.Path() + "/keys").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(qvtest::ReadBytes(dp::KeyFilePath()).size(), 32u);
}

// Another purpose, another user's key or a damaged value does not open.
TEST_F(DataProtectTest, ForeignSealsDoNotOpen)
{
    std::string sealed;
    ASSERT_TRUE(dp::Protect("pw", "RealTimePwd", sealed));
    std::string clear = "unchanged";
    EXPECT_FALSE(dp::Unprotect(sealed, "OtherValue", clear));
    std::string damaged = sealed;
    damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(dp::Unprotect(damaged, "RealTimePwd", clear));
    EXPECT_FALSE(dp::Unprotect("pw", "RealTimePwd", clear));
    EXPECT_FALSE(dp::Unprotect("QVDP1:!!!!", "RealTimePwd", clear));
    EXPECT_EQ(clear, "unchanged");

    qvtest::ScopedEnv other("QUOVELLA_DATAPROTECT_DIR", (m_dir.Path() + "/other").c_str());
    EXPECT_FALSE(dp::Unprotect(sealed, "RealTimePwd", clear));
}

// A key file that cannot be written seals nothing, and leaves no key behind.
TEST_F(DataProtectTest, FailedKeyWriteSealsNothing)
{
    {
        platform::fs::FaultyFileSystem fs([](const platform::fs::Call& c) {
            return c.op == platform::fs::Op::Write ? platform::fs::Fault::Error(ENOSPC)
                                                   : platform::fs::Fault::None();
        });
        std::string sealed;
        EXPECT_FALSE(dp::Protect("pw", "p", sealed));
        EXPECT_TRUE(sealed.empty());
    }
    EXPECT_FALSE(qvtest::Exists(dp::KeyFilePath()));
    EXPECT_TRUE(qvtest::FolderNames(m_dir.Path() + "/keys").empty());
}

// The empty secret seals and opens too.
TEST_F(DataProtectTest, EmptySecret)
{
    std::string sealed;
    ASSERT_TRUE(dp::Protect("", "p", sealed));
    std::string clear = "x";
    ASSERT_TRUE(dp::Unprotect(sealed, "p", clear));
    EXPECT_EQ(clear, "");
}
