// Opening a transcript through the prompt reads its bytes for the checksum
// once: the file test's outcome goes on to the session manager, and the
// opens after it take it. Damage found by the test, or made after it, is
// never hidden by it.
#include "transcript/ui/txreaderprompt.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "platform/fs/faultfs.h"
#include "ptxfixture.h"
#include "testsupport/files.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txcrc.h"
#include "transcript/txfile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace {

namespace fs = platform::fs;

std::string Raised(const std::function<void()>& call)
{
    try {
        call();
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        return e->GetError() + "|" + e->GetDetails();
    }
    return "no exception";
}

// Past the moment in which a write could leave a file's times unchanged.
void Settle()
{
    std::this_thread::sleep_for(std::chrono::nanoseconds(2 * kTXStampSettleNs));
}

TEST(UnlockChecksum, TheFileIsReadOnceAndDamageStillShows)
{
    qvtest::TempDir dir{"unlockcrc-"};
    ptxfixture::Spec spec;
    for (uint32_t n = 1; n <= 40; ++n)
        spec.pages.push_back(ptxfixture::QaPage(n, 25, true));
    const ptxfixture::Bytes good = ptxfixture::Build(spec, dir.Path());
    ptxfixture::Bytes damaged = good;
    damaged[12] ^= 0x01;  // in the first page's lump
    const std::string path = dir.Path() + "/t.ptx";
    ASSERT_TRUE(ptxfixture::WriteFile(path, good));
    Settle();

    CTXSessionMgr manager;
    CTXSessionMgr* const old = SetSessionManager(&manager);
    std::mutex m;
    size_t readBytes = 0;
    fs::FaultyFileSystem files([&](const fs::Call& c) {
        std::lock_guard<std::mutex> lock(m);
        if (c.op == fs::Op::Read && c.path == path)
            readBytes += c.count;
        return fs::Fault::None();
    });

    // The prompt's test, its own open and the viewer's open after it.
    std::string unlocked = dir.Path() + "/unlocked.ptx";
    ASSERT_EQ(Raised([&] { EXPECT_TRUE(UnlockTranscript(path, unlocked, nullptr)); }), "no exception");
    CTXFile* file = manager.OpenSession(path);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->IsDamaged());
    (void)manager.CloseSession(file);  // the transcript was only read
    {
        std::lock_guard<std::mutex> lock(m);
        // Once in whole, beside the index, the trailer and the block.
        EXPECT_GE(readBytes, good.size());
        EXPECT_LT(readBytes, good.size() + good.size() / 2);
    }

    // Damaged in place afterwards: the same inode and length.
    ASSERT_TRUE(ptxfixture::WriteFile(path, damaged));
    Settle();
    file = manager.OpenSession(path);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->IsDamaged());
    EXPECT_EQ(file->GetIntegrity(), TXFileIntegrity::PagesDamaged);
    (void)manager.CloseSession(file);  // the transcript was only read
    EXPECT_EQ(Raised([&] { UnlockTranscript(path, unlocked, nullptr); }),
              "t.ptx| is not a valid Parvex.\n\nIts contents do not match its stored checksum: the file is damaged or "
              "was changed.");

    manager.CloseAll();
    SetSessionManager(old);
}

}  // namespace
