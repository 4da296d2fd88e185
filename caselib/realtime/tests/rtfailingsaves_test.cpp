// Saves of the realtime settings and of a connection profile with each
// registry statement failing in turn (the stored values stay as they were,
// never half of a new set, and the failure is told, read back past the
// settings layer), and the message store's rewrites with each file step
// failing.
#include "caselib/realtime/connectprofile.h"
#include "caselib/realtime/rtmsgstore.h"
#include "caselib/realtime/rtsessoptions.h"

#include "platform/dataprotect/dataprotect.h"
#include "platform/fs/faultfs.h"
#include "platform/registry/registry.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/logwatch.h"
#include "testsupport/registrysnapshot.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace reg = platform::registry;

namespace {

constexpr const char* kRoot = "SOFTWARE\\Quovella\\Realtime Failing Saves";

class RtFailingSavesTest : public testing::Test {
protected:
    void SetUp() override { SetSettingsRootKeyPath(std::string(kRoot)); }
    void TearDown() override
    {
        SetSettingsRootKeyPath(std::nullopt);
        reg::CloseStores();
    }

    qvtest::TempDir m_dir{"qvrtfail-"};
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str()};
    qvtest::ScopedEnv m_keys{"QUOVELLA_DATAPROTECT_DIR", (m_dir.Path() + "/keys").c_str()};
};

TEST_F(RtFailingSavesTest, SessionSettingsAreStoredWholeOrNotAtAll)
{
    CRTSessOptions original;
    ASSERT_TRUE(original.Load());
    original.m_password = "first";
    original.m_savePassword = 1;
    CRTSessOptions options;
    ASSERT_TRUE(options.Load());
    options.m_password = "second";
    options.m_savePassword = 1;
    options.m_commPort = "COM3";
    options.m_serial->baudRate = 9600;
    options.m_linesPerPage = 30;

    // A seal differs at every save: the password is compared by what it
    // opens to.
    const auto read = [] {
        qvtest::RegistryTree tree =
            qvtest::ReadRegistryTree(reg::HKEY_CURRENT_USER, std::string(kRoot) + "\\RealTimeSettings");
        auto& [type, data] = tree["|RealTimePwd"];
        std::string clear;
        const std::string sealed(data.begin(), data.end());
        EXPECT_TRUE(platform::dataprotect::Unprotect(sealed.c_str(), "RealTimePwd", clear)) << sealed;
        data.assign(clear.begin(), clear.end());
        return tree;
    };
    EXPECT_GT(qvtest::FailEachRegistryStatement(read, [&] { ASSERT_TRUE(original.Save()); },
                                                [&] { return options.Save(); }),
              1);

    CRTSessOptions loaded;
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.m_password, "second");
    EXPECT_EQ(loaded.m_commPort, "COM3");
    EXPECT_EQ(loaded.m_serial->baudRate, 9600u);
}

TEST_F(RtFailingSavesTest, ConnectionProfileIsStoredWholeOrNotAtAllAndAFailureIsLogged)
{
    const std::string keyPath = "Software\\Quovella\\Realtime Failing Saves\\Connect\\Serial";
    LSerialProfile original(0);
    original.SetKeyPath(keyPath.c_str());
    original.m_serialPort = "COM1";
    LSerialProfile profile(0);
    profile.SetKeyPath(keyPath.c_str());
    profile.m_serialPort = "COM4";
    profile.m_baudRate = 19200;
    profile.m_logInput = true;
    profile.m_logPath = "/var/tmp/feed.log";

    int logged = 0;
    const auto save = [&] {
        qvtest::LogWatch log;
        profile.Save();
        const bool told = log.Text().find("Cannot") != std::string::npos;
        logged += told ? 1 : 0;
        return !told;
    };
    const int failed = qvtest::FailEachRegistryStatement(
        [&] { return qvtest::ReadRegistryTree(reg::HKEY_CURRENT_USER, keyPath); }, [&] { original.Save(); }, save);
    EXPECT_GT(failed, 1);
    // Every failed run was told; the clean save that comes first was not.
    EXPECT_EQ(logged, failed);

    LSerialProfile loaded(0);
    loaded.Load(keyPath.c_str());
    EXPECT_EQ(loaded.m_serialPort, "COM4");
    EXPECT_EQ(loaded.m_baudRate, 19200);
}

}  // namespace

namespace {

// Hiding a user's messages rewrites the session's whole message store: a
// step of that write failing answers false, keeps the store byte for byte
// and leaves no temporary beside it; a message appended with a step
// failing is not marked as stored.
TEST(RtMessageStoreFailingWrites, EachFailingStepKeepsTheStore)
{
    qvtest::TempDir dir("qvrtmsgfail-");
    LRtmUserList users;
    RtMessageStoreContext context;
    context.projectFolder = dir.Path() + "/";
    context.currentUser.SetBytes("A", 1);
    context.users = &users;
    for (const char* body : {"first", "second"}) {
        LRtmMsg message;
        message.m_body1 = body;
        ASSERT_TRUE(CRtMessageStore(context, 3).Append(message));
    }
    const std::string path = dir.Path() + "/3.qvm";
    const std::string before = qvtest::ReadText(path);

    namespace pfs = platform::fs;
    for (const pfs::Op op : {pfs::Op::Create, pfs::Op::Write, pfs::Op::Flush, pfs::Op::Close, pfs::Op::Rename}) {
        SCOPED_TRACE(pfs::OpName(op));
        const int error = op == pfs::Op::Write ? ENOSPC : EIO;
        // The steps on the replacement's temporary, not the read before it.
        const std::string temporary = "/.3.qvm.";
        {
            pfs::FaultyFileSystem faults;
            faults.FailNth(op, 1, error, temporary);
            EXPECT_FALSE(CRtMessageStore(context, 3).WriteStateWords(true));
        }
        LRtmMsg third;
        third.m_body1 = "third";
        {
            pfs::FaultyFileSystem faults;
            faults.FailNth(op, 1, error, temporary);
            EXPECT_FALSE(CRtMessageStore(context, 3).Append(third));
        }
        EXPECT_FALSE(third.m_flags & kRtmMsgStored);
        EXPECT_EQ(qvtest::ReadText(path), before);
        EXPECT_EQ(qvtest::FolderNames(dir.Path()), std::vector<std::string>{"3.qvm"});
    }
    EXPECT_TRUE(CRtMessageStore(context, 3).WriteStateWords(true));
    EXPECT_NE(qvtest::ReadText(path), before);
    DeleteUsers(users);
}

}  // namespace
