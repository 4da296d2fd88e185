// The session manager (sharing one open file per path, deleting and moving
// files on disk), the shell services it uses, the small file tests and the
// extraction of a transcript from an envelope.
#include "ptxfixture.h"

#include "platform/fs/faultfs.h"
#include "testsupport/tool.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txcrc.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "util/xerr.h"
#include "util/xfile.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <thread>
#include <sys/stat.h>

using namespace ptxfixture;

namespace {

Spec TwoPages()
{
    Spec s;
    s.pages.push_back(QaPage(1, 4, true));
    s.pages.push_back(QaPage(2, 4, false));
    return s;
}

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.' || (e->d_name[1] && e->d_name[1] != '.'))
                names.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class SessionTest : public ::testing::Test {
protected:
    std::string Write(const Spec& spec, const std::string& name)
    {
        const std::string path = dir.Path() + "/" + name;
        EXPECT_TRUE(WriteFile(path, Build(spec, dir.Path())));
        return path;
    }
    void SetUp() override { XErrClear(); }

    qvtest::TempDir dir;
    CTXSessionMgr mgr;
};

TEST_F(SessionTest, OneObjectPerPathUntilLastClose)
{
    const std::string path = Write(TwoPages(), "Depo.ptx");
    CTXFile* a = mgr.OpenSession(path);
    ASSERT_TRUE(a);
    CTXFile* b = mgr.OpenSession(path);
    EXPECT_EQ(a, b);
    // Paths compare without regard to case; the password does not matter
    // once the file is open.
    CTXFile* c = mgr.OpenSession(dir.Path() + "/DEPO.PTX", "IGNORED");
    EXPECT_EQ(a, c);
    EXPECT_EQ(a->GetHoldCount(), 3);
    CTXFile* keep = a;
    EXPECT_TRUE(mgr.CloseSession(b));
    EXPECT_EQ(b, nullptr);
    EXPECT_TRUE(mgr.CloseSession(c));
    EXPECT_TRUE(mgr.IsOpenSession(keep));
    EXPECT_EQ(keep->GetPageCount(), 2);
    EXPECT_TRUE(mgr.CloseSession(a));
    EXPECT_EQ(mgr.GetFirstFile(), nullptr);
    EXPECT_TRUE(mgr.IsOpenSession(nullptr));
}

TEST_F(SessionTest, NothingOpensForMissingEmptyOrBadFiles)
{
    EXPECT_EQ(mgr.OpenSession(dir.Path() + "/none.ptx"), nullptr);
    EXPECT_EQ(mgr.OpenSession(""), nullptr);
    const std::string junk = dir.Path() + "/junk.ptx";
    WriteFile(junk, Bytes(100, 0x33));
    EXPECT_EQ(mgr.OpenSession(junk), nullptr);
    Spec locked = TwoPages();
    locked.password = "PW";
    const std::string protectedPath = Write(locked, "locked.ptx");
    EXPECT_EQ(mgr.OpenSession(protectedPath), nullptr);
    EXPECT_EQ(mgr.GetFirstFile(), nullptr);
    EXPECT_EQ(mgr.GetPageCount(protectedPath, ""), 0);
    EXPECT_EQ(mgr.GetPageCount(protectedPath, "pw"), 2);
}

TEST_F(SessionTest, PageCountAndNumberOfFilesNotOpen)
{
    const std::string path = Write(TwoPages(), "t.ptx");
    EXPECT_EQ(mgr.GetPageCount(path, ""), 2);
    EXPECT_EQ(mgr.GetPageNumber(path, 1, ""), 2u);
    EXPECT_EQ(mgr.GetPageNumber(path, 2, ""), 0u);
    EXPECT_EQ(mgr.GetFirstFile(), nullptr);
    // With the file open elsewhere, the shared object answers and stays.
    CTXFile* held = mgr.OpenSession(path);
    EXPECT_EQ(mgr.GetPageNumber(path, 0, ""), 1u);
    EXPECT_EQ(mgr.GetFirstFile(), held);
    EXPECT_EQ(held->GetHoldCount(), 1);
    EXPECT_TRUE(mgr.CloseSession(held));
}

TEST_F(SessionTest, DeleteRefusesHeldFileThenDeletes)
{
    const std::string path = Write(TwoPages(), "t.ptx");
    bool denied = true;
    CTXFile* view = mgr.OpenSession(path);
    EXPECT_FALSE(mgr.DeleteTranscript(path, denied));
    EXPECT_FALSE(denied);
    EXPECT_TRUE(qvtest::Exists(path));
    EXPECT_EQ(mgr.GetFirstFile(), view);
    EXPECT_EQ(view->GetHoldCount(), 1);
    EXPECT_TRUE(mgr.CloseSession(view));
    EXPECT_TRUE(mgr.DeleteTranscript(path, denied));
    EXPECT_FALSE(qvtest::Exists(path));
    EXPECT_TRUE(mgr.DeleteTranscript(path, denied));  // a missing file is deleted already
}

// The removal refused by the system (through the file layer's seam: the
// tests run as root, for whom permissions never refuse).
TEST_F(SessionTest, RefusedRemovalSetsAccessDenied)
{
    const std::string path = Write(TwoPages(), "t.ptx");
    struct Row {
        int error;
        bool denied;
    } rows[] = {{EACCES, true}, {EPERM, true}, {EROFS, true}, {EBUSY, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.error);
        XErrClear();
        platform::fs::FaultScope fault([&](platform::fs::Op op, const std::string&, int64_t, size_t) { return op == platform::fs::Op::Remove ? r.error : 0; });
        bool denied = !r.denied;
        EXPECT_FALSE(mgr.DeleteTranscript(path, denied));
        EXPECT_EQ(denied, r.denied);
        EXPECT_TRUE(XErrGetHandler()->IsErrorSet());
        EXPECT_TRUE(qvtest::Exists(path));
    }
}

TEST_F(SessionTest, MoveCopiesWithoutOverwritingThenDeletesSource)
{
    const std::string source = Write(TwoPages(), "a.ptx");
    const std::string target = dir.Path() + "/b.ptx";
    const Bytes original = ReadFile(source);
    bool denied = true;

    CTXFile* view = mgr.OpenSession(source);
    EXPECT_FALSE(mgr.MoveTranscript(source, target, denied));
    EXPECT_FALSE(qvtest::Exists(target));
    EXPECT_TRUE(mgr.CloseSession(view));

    EXPECT_TRUE(mgr.MoveTranscript(source, target, denied));
    EXPECT_FALSE(qvtest::Exists(source));
    EXPECT_EQ(ReadFile(target), original);

    // An existing destination is never overwritten.
    const std::string other = Write(TwoPages(), "c.ptx");
    WriteFile(target, Bytes{1, 2, 3});
    EXPECT_FALSE(mgr.MoveTranscript(other, target, denied));
    EXPECT_FALSE(denied);
    EXPECT_EQ(ReadFile(target), (Bytes{1, 2, 3}));
    EXPECT_TRUE(qvtest::Exists(other));
}

TEST_F(SessionTest, MoveFailuresReportAndLeaveOneCopy)
{
    const std::string source = Write(TwoPages(), "a.ptx");
    const std::string target = dir.Path() + "/b.ptx";
    bool denied = false;
    {
        // The copy is refused: access denied, named on the destination.
        platform::fs::FaultScope fault([](platform::fs::Op op, const std::string&, int64_t, size_t) { return op == platform::fs::Op::Create ? EACCES : 0; });
        EXPECT_FALSE(mgr.MoveTranscript(source, target, denied));
        EXPECT_TRUE(denied);
        EXPECT_EQ(XErrGetCode(), "XERR_FILEACCESSDENIED");
    }
    EXPECT_FALSE(qvtest::Exists(target));
    {
        // The source cannot be deleted: the copy is taken away again.
        platform::fs::FaultScope fault([&](platform::fs::Op op, const std::string& path, int64_t, size_t) {
            return op == platform::fs::Op::Remove && path == source ? EACCES : 0;
        });
        EXPECT_FALSE(mgr.MoveTranscript(source, target, denied));
        EXPECT_TRUE(denied);
    }
    EXPECT_TRUE(qvtest::Exists(source));
    EXPECT_FALSE(qvtest::Exists(target));
}

TEST_F(SessionTest, CloseAllKeepsHeldFilesAlive)
{
    const std::string a = Write(TwoPages(), "a.ptx");
    const std::string b = Write(TwoPages(), "b.ptx");
    CTXFile* held = mgr.OpenSession(a);
    CTXFile* other = mgr.OpenSession(b);
    other->ReleaseHandle();  // no holds left: deleted by CloseAll
    mgr.CloseAll();
    EXPECT_EQ(mgr.GetFirstFile(), nullptr);
    EXPECT_EQ(held->GetPageCount(), 2);  // still usable: its holder owns it now
    EXPECT_FALSE(mgr.IsOpenSession(held));
    EXPECT_TRUE(mgr.CloseSession(held));  // not in the list: deleted
    EXPECT_EQ(held, nullptr);
}

// A file that CloseAll left to two holders lives until the second gives it
// back: the first close must not delete it under the other.
TEST_F(SessionTest, FileLeftByCloseAllLivesUntilItsLastHolderCloses)
{
    const std::string path = Write(TwoPages(), "shared.ptx");
    CTXFile* first = mgr.OpenSession(path);
    CTXFile* second = mgr.OpenSession(path);
    ASSERT_EQ(first, second);
    mgr.CloseAll();
    EXPECT_TRUE(mgr.CloseSession(first));
    EXPECT_EQ(first, nullptr);
    ASSERT_EQ(second->GetHoldCount(), 1);
    CTranscriptPage* page = second->GetPage(1);
    EXPECT_NE(page, nullptr);
    second->ReleasePage(page);
    EXPECT_TRUE(mgr.CloseSession(second));
    EXPECT_EQ(second, nullptr);
}

TEST(ShellServices, AccessorsAndDefaults)
{
    EXPECT_EQ(GetSessionManager(), nullptr);
    auto* mgr = new CBndSessionMgr;
    EXPECT_EQ(SetSessionManager(mgr), nullptr);
    EXPECT_EQ(GetSessionManager(), mgr);
    SetSessionManager(nullptr);
    delete static_cast<CTXSessionMgr*>(mgr);

    EXPECT_EQ(GetPublisherAppName(), kDefaultPublisherAppName);
    SetPublisherAppName("Viewer");
    EXPECT_EQ(GetPublisherAppName(), "Viewer");
    SetPublisherAppName("");
    EXPECT_EQ(GetPublisherAppName(), kDefaultPublisherAppName);

    EXPECT_FALSE(UseTranscriptPrintSetups());
    SetUseTranscriptPrintSetups(true);
    EXPECT_TRUE(UseTranscriptPrintSetups());
    SetUseTranscriptPrintSetups(false);
}

// ---- file tests ----

TEST_F(SessionTest, PasswordTests)
{
    Spec s = TwoPages();
    s.password = "SECRET";
    const std::string path = Write(s, "locked.ptx");
    const std::string plain = Write(TwoPages(), "plain.ptx");
    EXPECT_TRUE(IsTranscriptPasswordProtected(path));
    EXPECT_FALSE(IsTranscriptPasswordProtected(plain));
    EXPECT_FALSE(IsTranscriptPasswordProtected(dir.Path() + "/none.ptx"));

    EXPECT_TRUE(CheckTranscriptPassword(path, "SECRET"));
    EXPECT_TRUE(CheckTranscriptPassword(path, "secret"));  // upper-cased before keying
    EXPECT_FALSE(CheckTranscriptPassword(path, "SECRETS"));
    EXPECT_FALSE(CheckTranscriptPassword(path, ""));
    EXPECT_FALSE(CheckTranscriptPassword(plain, ""));
    EXPECT_FALSE(CheckTranscriptPassword(dir.Path() + "/none.ptx", "SECRET"));

    // 16 characters fill the block; a 17th never tests true. Windows-1252
    // letters are upper-cased with that page's table.
    s.password = "ABCDEFGHIJKLMNOP";
    const std::string sixteen = Write(s, "sixteen.ptx");
    EXPECT_TRUE(CheckTranscriptPassword(sixteen, "abcdefghijklmnop"));
    EXPECT_FALSE(CheckTranscriptPassword(sixteen, "abcdefghijklmnopq"));
    s.password = "\xC9T\xC9";  // "ÉTÉ"
    const std::string accented = Write(s, "accented.ptx");
    EXPECT_TRUE(CheckTranscriptPassword(accented, "\xE9t\xE9"));
    CTXFile f;
    EXPECT_TRUE(f.Open(accented, "\xE9t\xE9"));
}

TEST_F(SessionTest, ChecksumCoversEveryByteBeforeIt)
{
    Spec s = TwoPages();
    s.envelope = MinimalPeProgram(200);
    const std::string path = Write(s, "v.exe");
    EXPECT_TRUE(VerifyTranscriptChecksum(path));
    const Bytes good = ReadFile(path);
    for (size_t pos : {size_t{10}, size_t{205}, size_t{300}, good.size() - 40, good.size() - 9}) {
        SCOPED_TRACE(pos);
        Bytes b = good;
        b[pos] ^= 0x01;
        WriteFile(path, b);
        EXPECT_FALSE(VerifyTranscriptChecksum(path));
    }
    WriteFile(path, Bytes{1, 2, 3});
    EXPECT_FALSE(VerifyTranscriptChecksum(path));
}

// A checksum outcome is passed on from the file test to the session
// manager's open, so a large transcript is read once; it may only ever
// stand for the bytes it was made on. A stale "intact" must not hide a
// damaged file put at the same path, renamed over it or written in place.
TEST_F(SessionTest, AChecksumOutcomeIsTakenOnlyForTheSameBytes)
{
    Spec s = TwoPages();
    const Bytes good = Build(s, dir.Path());
    Bytes damaged = good;
    damaged[12] ^= 0x01;  // in the first page's lump
    const std::string path = dir.Path() + "/t.ptx";
    // A file written a moment ago: another write in the same clock tick
    // could leave its times as they are, so no outcome is passed on yet.
    ASSERT_TRUE(WriteFile(path, good));
    TXChecksumCheck check;
    ASSERT_TRUE(VerifyTranscriptChecksum(path, &check));
    EXPECT_FALSE(check.Made());
    const auto settled = [] { std::this_thread::sleep_for(std::chrono::nanoseconds(2 * kTXStampSettleNs)); };
    settled();

    ASSERT_TRUE(VerifyTranscriptChecksum(path, &check));
    ASSERT_TRUE(check.Made());
    EXPECT_TRUE(check.matches);

    {
        // The outcome is taken, not recomputed: told "no match" for these
        // very bytes, the open believes it.
        CTXSessionMgr manager;
        manager.NoteChecksumCheck(TXChecksumCheck{check.file, false});
        CTXFile* f = manager.OpenSession(path);
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->IsDamaged());
        (void)manager.CloseSession(f);  // closing a session cannot fail
    }

    auto expectDamaged = [&](const char* how) {
        SCOPED_TRACE(how);
        CTXSessionMgr manager;
        manager.NoteChecksumCheck(check);  // "intact", of the old bytes
        CTXFile* f = manager.OpenSession(path);
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->IsDamaged());
        EXPECT_EQ(f->GetIntegrity(), TXFileIntegrity::PagesDamaged);
        (void)manager.CloseSession(f);  // closing a session cannot fail
        // and the damage is remembered as such for the next open
        f = manager.OpenSession(path);
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->IsDamaged());
        (void)manager.CloseSession(f);  // closing a session cannot fail
        TXChecksumCheck now;
        EXPECT_FALSE(VerifyTranscriptChecksum(path, &now));
        EXPECT_TRUE(now.Made());
        EXPECT_FALSE(now.matches);
    };

    // Renamed over the path: another inode.
    const std::string beside = dir.Path() + "/t.new";
    ASSERT_TRUE(WriteFile(beside, damaged));
    ASSERT_EQ(std::rename(beside.c_str(), path.c_str()), 0);
    settled();
    expectDamaged("renamed over");

    // Written in place: the same inode and length, only its times differ.
    ASSERT_TRUE(WriteFile(path, good));
    settled();
    ASSERT_TRUE(VerifyTranscriptChecksum(path, &check));
    ASSERT_TRUE(check.Made());
    ASSERT_TRUE(WriteFile(path, damaged));
    settled();
    expectDamaged("written in place");
}

TEST_F(SessionTest, EnvelopeTest)
{
    Spec s = TwoPages();
    s.envelope = MinimalPeProgram();
    const Bytes pe = Build(s, dir.Path());

    Bytes ne = ptxfixture::MinimalPeProgram(160);
    ne[64] = 'N';
    ne[65] = 'E';
    ne[64 + 38] = 64;  // resident names at H + 64 = 128
    ne[128] = 8;
    std::memcpy(&ne[129], "Envelope", 8);
    Spec sn = TwoPages();
    sn.envelope = ne;
    const Bytes neFile = Build(sn, dir.Path());

    // Each damage keeps the checksum right, so that the header test alone
    // decides.
    auto recrc = [](Bytes b) {
        const uint32_t crc = TXCrc32(b.data(), b.size() - 8);
        for (int i = 0; i < 4; ++i)
            b[b.size() - 8 + i] = static_cast<uint8_t>(crc >> (8 * i));
        return b;
    };
    struct Row {
        const char* name;
        Bytes bytes;
        bool envelope;
    } rows[] = {
        {"PE program with a transcript", pe, true},
        {"NE program named ENVELOPE", neFile, true},
        {"a .ptx (no program header)", Build(TwoPages(), dir.Path()), false},
        {"relocation offset below 64", [&] { Bytes b = pe; b[24] = 63; return recrc(b); }(), false},
        {"no PE or NE at e_lfanew", [&] { Bytes b = pe; b[65] = 'X'; return recrc(b); }(), false},
        {"NE with another resident name", [&] { Bytes b = neFile; b[129] = 'X'; return recrc(b); }(), false},
        {"second header beyond the file", [&] { Bytes b = pe; b[60] = 0xF0; b[61] = 0xFF; return recrc(b); }(), false},
        {"checksum broken", [&] { Bytes b = pe; b[70] ^= 1; return b; }(), false},
        {"too short", Bytes{'M', 'Z'}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string path = dir.Path() + "/e.exe";
        WriteFile(path, r.bytes);
        EXPECT_EQ(IsTranscriptEnvelope(path), r.envelope);
    }
}

// ---- extraction ----

class ExtractTest : public SessionTest {
protected:
    std::string Envelope(const std::string& password)
    {
        Spec s = TwoPages();
        s.envelope = MinimalPeProgram(1001);
        s.password = password;
        return Write(s, "viewer.exe");
    }
    static std::string PageText(const std::string& path, const std::string& password)
    {
        CTXFile f;
        if (!f.Open(path, password))
            return "<no open>";
        CTranscriptPage* p = f.GetPage(1);
        const std::string text = p && p->GetLine(2) ? std::string(p->GetLine(2)->GetTextView()) : "<no page>";
        f.ReleasePage(p);
        return text;
    }
};

TEST_F(ExtractTest, PlainEnvelopeGivesPtx)
{
    const std::string exe = Envelope("");
    const std::string out = dir.Path() + "/out.ptx";
    bool bad = true;
    uint32_t auxOffset = 0;
    ASSERT_TRUE(ExtractTranscriptFromEnvelope(out, exe, bad, auxOffset, "", nullptr, false));
    EXPECT_FALSE(bad);
    const Bytes b = ReadFile(out);
    EXPECT_EQ(auxOffset, GetU32(b, 4));
    EXPECT_EQ(GetU32(b, b.size() - 4), 0u);
    EXPECT_TRUE(VerifyTranscriptChecksum(out));
    EXPECT_EQ(PageText(out, ""), "A.  Yes, I saw it on line 3.");
    // The transcript part is the same bytes as a .ptx built directly.
    EXPECT_EQ(b, Build(TwoPages(), dir.Path()));
}

TEST_F(ExtractTest, ProtectedEnvelopeDecryptedGetsCleanTrailer)
{
    const std::string exe = Envelope("SECRET");
    const std::string out = dir.Path() + "/out.ptx";
    bool bad = false;
    uint32_t auxOffset = 0;
    std::string used;
    ASSERT_TRUE(ExtractTranscriptFromEnvelope(out, exe, bad, auxOffset, "secret", &used, false));
    EXPECT_EQ(used, "SECRET");
    EXPECT_FALSE(IsTranscriptPasswordProtected(out));
    EXPECT_TRUE(VerifyTranscriptChecksum(out));
    EXPECT_EQ(PageText(out, ""), "A.  Yes, I saw it on line 3.");
    const Bytes b = ReadFile(out);
    EXPECT_EQ(auxOffset, GetU32(b, 4));
    // The block's page-data CRC (the last field of the fixture's version 4
    // block) covers the decrypted page region; no check block remains.
    const uint32_t stored = GetU32(b, auxOffset + 49);
    EXPECT_EQ(stored, TXCrc32(b.data(), auxOffset));
    EXPECT_EQ(b.size() % 8, 4u);  // region and block in whole blocks, then 12 bytes
}

TEST_F(ExtractTest, ProtectedEnvelopeKeptEncrypted)
{
    const std::string exe = Envelope("SECRET");
    const std::string out = dir.Path() + "/out.ptx";
    bool bad = false;
    uint32_t auxOffset = 0;
    ASSERT_TRUE(ExtractTranscriptFromEnvelope(out, exe, bad, auxOffset, "SECRET", nullptr, true));
    EXPECT_TRUE(IsTranscriptPasswordProtected(out));
    EXPECT_TRUE(CheckTranscriptPassword(out, "SECRET"));
    EXPECT_TRUE(VerifyTranscriptChecksum(out));
    EXPECT_EQ(PageText(out, "SECRET"), "A.  Yes, I saw it on line 3.");
    EXPECT_NE(auxOffset, GetU32(Build(TwoPages(), dir.Path()), 4));  // still enciphered
}

TEST_F(ExtractTest, BadPasswordCreatesNoOutput)
{
    const std::string exe = Envelope("SECRET");
    const std::string out = dir.Path() + "/out.ptx";
    for (const char* password : {"", "WRONG"}) {
        SCOPED_TRACE(password);
        XErrClear();
        bool bad = false;
        uint32_t auxOffset = 7;
        EXPECT_FALSE(ExtractTranscriptFromEnvelope(out, exe, bad, auxOffset, password, nullptr, false));
        EXPECT_TRUE(bad);
        EXPECT_FALSE(qvtest::Exists(out));
        // The reason is in the error state, without the password tried.
        EXPECT_EQ(XErrGetCode(), "INVALIDPWD");
        EXPECT_NE(XErrGetHandler()->GetMessage().find(exe), std::string::npos);
        EXPECT_EQ(XErrGetHandler()->GetMessage().find("WRONG"), std::string::npos);
    }
    bool bad = true;
    uint32_t auxOffset = 0;
    EXPECT_FALSE(ExtractTranscriptFromEnvelope(out, dir.Path() + "/none.exe", bad, auxOffset, "", nullptr, false));
    EXPECT_FALSE(bad);
}

// A failure midway leaves neither a partial output nor a stray file, and an
// existing output stays as it was.
TEST_F(ExtractTest, FailedWriteLeavesNothingBehind)
{
    const std::string exe = Envelope("SECRET");
    const std::string out = dir.Path() + "/out.ptx";
    WriteFile(out, Bytes{9, 9, 9});
    const std::vector<std::string> before = FolderNames(dir.Path());
    for (platform::fs::Op failing : {platform::fs::Op::Write, platform::fs::Op::Read, platform::fs::Op::Rename}) {
        SCOPED_TRACE(static_cast<int>(failing));
        XErrClear();
        int writes = 0;
        platform::fs::FaultScope fault([&](platform::fs::Op op, const std::string& path, int64_t, size_t) {
            if (op != failing)
                return 0;
            if (op == platform::fs::Op::Read && path.find("viewer.exe") != std::string::npos)
                return 0;  // only the output's reads back fail
            return op == platform::fs::Op::Write && ++writes < 2 ? 0 : ENOSPC;
        });
        bool bad = false;
        uint32_t auxOffset = 0;
        EXPECT_FALSE(ExtractTranscriptFromEnvelope(out, exe, bad, auxOffset, "SECRET", nullptr, false));
        EXPECT_FALSE(bad);
        EXPECT_TRUE(XErrGetHandler()->IsErrorSet());
        EXPECT_EQ(ReadFile(out), (Bytes{9, 9, 9}));
        EXPECT_EQ(FolderNames(dir.Path()), before);
    }
}

}  // namespace
