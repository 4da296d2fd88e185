#include "transcript/ui/txreaderprompt.h"
#include "transcript/txreader.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "platform/fs/faultfs.h"
#include "adapters/ui/modal.h"
#include "ptxfixture.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "testsupport/writerconformance.h"
#include "transcript/stream/auxdata.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "transcript/ui/passwordprompt.h"

#include <QLineEdit>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ptxfixture::Bytes;

// Scripted answers: each password prompt takes the next typed text (none
// left: Cancel); message boxes are counted and answered OK.
struct Script {
    std::deque<std::string> passwords;
    int prompts = 0;
    std::vector<std::string> messages;

    int operator()(QDialog& dialog)
    {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            messages.push_back(box->text().toStdString());
            return QMessageBox::Ok;
        }
        auto* prompt = qobject_cast<CTranscriptPasswordDlg*>(&dialog);
        EXPECT_NE(prompt, nullptr) << "an unexpected dialog";
        if (prompt == nullptr)
            return QDialog::Rejected;
        ++prompts;
        if (passwords.empty())
            return QDialog::Rejected;
        prompt->PasswordEdit()->setText(QString::fromStdString(passwords.front()));
        passwords.pop_front();
        return QDialog::Accepted;
    }
};

class UnlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.Path().empty());
        m_oldManager = SetSessionManager(&m_manager);
    }
    void TearDown() override
    {
        m_manager.CloseAll();
        SetSessionManager(m_oldManager);
    }

    std::string P(const std::string& name) const { return m_dir.Path() + "/" + name; }

    // Three pages of questions and answers; password as the cipher takes it.
    std::string Make(const std::string& name, const std::string& password, bool envelope)
    {
        ptxfixture::Spec spec;
        for (uint32_t n = 1; n <= 3; ++n)
            spec.pages.push_back(ptxfixture::QaPage(n, 6, true));
        spec.password = password;
        if (envelope)
            spec.envelope = ptxfixture::MinimalPeProgram();
        const Bytes bytes = ptxfixture::Build(spec, m_dir.Path());
        EXPECT_TRUE(ptxfixture::WriteFile(P(name), bytes));
        return P(name);
    }

    // Opens path without a password: its page count, -1 when it does not open.
    int PagesWithoutPassword(const std::string& path)
    {
        CTXFile* file = m_manager.OpenSession(path);
        if (file == nullptr)
            return -1;
        const int pages = file->GetPageCount();
        (void)m_manager.CloseSession(file);  // the transcript was only read
        return pages;
    }

    // The exception's text and details, or "no exception".
    static std::string Raised(const std::function<void()>& call)
    {
        try {
            call();
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            const std::string text = e->GetError() + "|" + e->GetDetails();
            return text;
        }
        return "no exception";
    }

    qvtest::TempDir m_dir{"unlock-"};
    CTXSessionMgr m_manager;
    CTXSessionMgr* m_oldManager = nullptr;
};

TEST_F(UnlockTest, UnprotectedTranscriptsAreReadWhereTheyAre)
{
    for (const bool envelope : {false, true}) {
        const std::string source = Make(envelope ? "Self Viewing.EXE" : "plain.ptx", "", envelope);
        const Bytes before = ptxfixture::ReadFile(source);
        Script script;
        CScopedModalHook hook(std::ref(script));
        std::string unlocked = P("target.tmp");
        ASSERT_TRUE(UnlockTranscript(source, unlocked, nullptr));
        EXPECT_EQ(unlocked, source) << "the caller opens the transcript itself";
        EXPECT_EQ(script.prompts, 0);
        EXPECT_TRUE(script.messages.empty());
        EXPECT_FALSE(qvtest::Exists(P("target.tmp")));
        EXPECT_EQ(PagesWithoutPassword(unlocked), 3);
        EXPECT_EQ(ptxfixture::ReadFile(source), before);
    }
}

TEST_F(UnlockTest, ProtectedTranscriptIsRewrittenWithoutPassword)
{
    for (const bool envelope : {false, true}) {
        SCOPED_TRACE(envelope ? "envelope" : "plain");
        const std::string source = Make(envelope ? "locked.exe" : "locked.ptx", "HUSH", envelope);
        const Bytes before = ptxfixture::ReadFile(source);
        Script script;
        // A wrong password brings the prompt back; the right one in any case.
        script.passwords = {"nope", "hush"};
        CScopedModalHook hook(std::ref(script));
        const std::string target = P("unlocked.tmp");
        std::string unlocked = target;
        ASSERT_TRUE(UnlockTranscript(source, unlocked, nullptr));
        EXPECT_EQ(unlocked, target);
        EXPECT_EQ(script.prompts, 2);
        EXPECT_EQ(script.messages, std::vector<std::string>{kTranscriptPasswordsRemovedText});
        EXPECT_FALSE(IsTranscriptPasswordProtected(target));
        EXPECT_TRUE(VerifyTranscriptChecksum(target));
        EXPECT_EQ(PagesWithoutPassword(target), 3);
        EXPECT_EQ(ptxfixture::ReadFile(source), before) << "the transcript itself is never written";

        CTXFile* copy = m_manager.OpenSession(target);
        ASSERT_NE(copy, nullptr);
        CTranscriptPage* page = copy->GetPage(0);
        ASSERT_NE(page, nullptr);
        copy->ReleasePage(page);
        CTXAuxData aux;
        uint16_t option = 0;
        ASSERT_TRUE(copy->ReadHeader(aux, option, false));
        EXPECT_STREQ(aux.szTitle.c_str(), "Fixture");
        EXPECT_TRUE(m_manager.CloseSession(copy));
        m_manager.CloseAll();
        ASSERT_EQ(::unlink(target.c_str()), 0);
    }
}

TEST_F(UnlockTest, CancelWritesNothing)
{
    const std::string source = Make("locked.ptx", "HUSH", false);
    Script script;
    script.passwords = {"wrong"};
    CScopedModalHook hook(std::ref(script));
    std::string unlocked = P("unlocked.tmp");
    EXPECT_FALSE(UnlockTranscript(source, unlocked, nullptr));
    EXPECT_EQ(script.prompts, 2);
    EXPECT_TRUE(script.messages.empty());
    EXPECT_FALSE(qvtest::Exists(P("unlocked.tmp")));
}

TEST_F(UnlockTest, TheTranscriptItselfIsNeverTheTarget)
{
    const std::string source = Make("Locked.ptx", "HUSH", false);
    ASSERT_EQ(::symlink(source.c_str(), P("alias.ptx").c_str()), 0);
    for (const std::string& target : {source, P("LOCKED.PTX"), P("alias.ptx"), m_dir.Path() + "/./Locked.ptx"}) {
        Script script;
        CScopedModalHook hook(std::ref(script));
        std::string unlocked = target;
        EXPECT_EQ(Raised([&] { UnlockTranscript(source, unlocked, nullptr); }),
                  "IsTranscriptUnlocked()|DecryptPath must differ from TranscriptPath")
            << target;
        EXPECT_EQ(script.prompts, 0) << "refused before any prompt";
    }
}

TEST_F(UnlockTest, DamagedAndForeignFilesAreRefused)
{
    const Bytes good = ptxfixture::ReadFile(Make("good.ptx", "", false));
    Bytes flipped = good;
    flipped[flipped.size() / 2] ^= 0x10;
    const Bytes cut(good.begin(), good.begin() + good.size() / 2);
    const Bytes envelope = ptxfixture::ReadFile(Make("good.exe", "", true));
    Bytes flippedEnvelope = envelope;
    flippedEnvelope[20] ^= 0x01;
    // Each refusal gives the reason the checks found after the file's name.
    const std::string damaged = "Its contents do not match its stored checksum: the file is damaged or was changed.";
    const std::string noTranscript = "The file holds no transcript, or its transcript is damaged.";
    const struct {
        const char* name;
        Bytes bytes;
        std::string reason;
    } cases[] = {
        {"flipped.ptx", flipped, damaged},
        {"cut.ptx", cut, damaged},
        {"empty.ptx", {}, "The file is empty."},
        {"short.ptx", Bytes(good.begin(), good.begin() + 7), "The file is too short to be a transcript."},
        {"program.exe", ptxfixture::MinimalPeProgram(), noTranscript},
        {"flipped.exe", flippedEnvelope, noTranscript},
        // A plain transcript under a program's name holds no envelope.
        {"renamed.exe", good, noTranscript},
        {"empty.exe", {}, "The file is empty."},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(ptxfixture::WriteFile(P(c.name), c.bytes));
        Script script;
        CScopedModalHook hook(std::ref(script));
        std::string unlocked = P("unlocked.tmp");
        EXPECT_EQ(Raised([&] { UnlockTranscript(P(c.name), unlocked, nullptr); }),
                  std::string(c.name) + "| is not a valid Parvex.\n\n" + c.reason)
            << c.name;
        EXPECT_FALSE(qvtest::Exists(P("unlocked.tmp")));
    }
}

// A file that cannot be read is not called a foreign file: the message
// gives the path and the system's reason.
TEST_F(UnlockTest, AMissingOrUnreadableFileSaysWhy)
{
    std::string unlocked;
    EXPECT_EQ(Raised([&] { UnlockTranscript(P("missing.ptx"), unlocked, nullptr); }),
              "Unable to open " + P("missing.ptx") + ": No such file or directory.|");
    ASSERT_EQ(mkdir(P("folder.ptx").c_str(), 0700), 0);
    EXPECT_EQ(Raised([&] { UnlockTranscript(P("folder.ptx"), unlocked, nullptr); }),
              "Unable to open " + P("folder.ptx") + ": Is a directory.|");
    const std::string locked = Make("locked.ptx", "", false);
    platform::fs::FaultyFileSystem fs([&](const platform::fs::Call& call) {
        return call.op == platform::fs::Op::Open && call.path == locked ? platform::fs::Fault::Error(EACCES)
                                                                         : platform::fs::Fault::None();
    });
    EXPECT_EQ(Raised([&] { UnlockTranscript(locked, unlocked, nullptr); }),
              "Unable to open " + locked + ": Permission denied.|");
}

// The unprotected copy goes through the one file seam: each failed step
// leaves an earlier copy as it was and is reported.
TEST_F(UnlockTest, FailedCopiesLeaveTheEarlierFile)
{
    const std::string source = Make("locked.ptx", "HUSH", false);
    Script script;
    CScopedModalHook hook([&](QDialog& dialog) {
        script.passwords = {"hush"};
        return script(dialog);
    });
    qvtest::RunWriterConformance({
        "unlocked transcript",
        [&](const std::string& folder) {
            const std::string path = folder + "/unlocked.tmp";
            std::string unlocked = path;
            EXPECT_TRUE(UnlockTranscript(source, unlocked, nullptr));
            return path;
        },
        [&](const std::string& path) {
            try {
                std::string unlocked = path;
                const bool ok = UnlockTranscript(source, unlocked, nullptr);
                m_manager.CloseAll();
                return ok;
            } catch (CSDException* caught) {
                const auto e = TakeException(caught);
                m_manager.CloseAll();
                return false;
            }
        },
    });
}

TEST_F(UnlockTest, AFailedRewriteIsRaisedWithThePath)
{
    const std::string source = Make("locked.ptx", "HUSH", false);
    const std::string target = P("unlocked.tmp");
    qvtest::WriteText(target, "earlier copy");
    Script script;
    script.passwords = {"hush"};
    CScopedModalHook hook(std::ref(script));
    std::string unlocked = target;
    std::string raised;
    {
        platform::fs::FaultyFileSystem fail;
        fail.FailNth(platform::fs::Op::Rename, 1, EIO, m_dir.Path());
        raised = Raised([&] { UnlockTranscript(source, unlocked, nullptr); });
    }
    EXPECT_EQ(raised, source + "|Failed to rewrite unencrypted transcript");
    EXPECT_EQ(qvtest::ReadText(target), "earlier copy");
}

}  // namespace

namespace {

TEST_F(UnlockTest, TheViewerOpensTheTranscriptOrItsPrivateCopy)
{
    const std::string plain = Make("plain.exe", "", true);
    const std::string locked = Make("locked.exe", "HUSH", true);
    Script script;
    CScopedModalHook hook(std::ref(script));

    std::string copyPath;
    {
        OpenTranscriptForReading lone(&m_manager);
        ASSERT_TRUE(OpenTranscriptWithPrompt(lone, plain, nullptr));
        EXPECT_EQ(lone.Path(), plain);
        EXPECT_FALSE(lone.IsCopy());

        script.passwords = {"hush"};
        ASSERT_TRUE(OpenTranscriptWithPrompt(lone, locked, nullptr));
        EXPECT_TRUE(lone.IsCopy());
        copyPath = lone.Path();
        EXPECT_NE(copyPath.find("/transcript.ptx"), std::string::npos);
        EXPECT_EQ(PagesWithoutPassword(copyPath), 3);
        m_manager.CloseAll();

        // Cancel: nothing to open.
        EXPECT_FALSE(OpenTranscriptWithPrompt(lone, locked, nullptr));
        EXPECT_TRUE(lone.Path().empty());
        EXPECT_FALSE(qvtest::Exists(copyPath)) << "the earlier copy went with its folder";
    }
    EXPECT_TRUE(qvtest::Exists(plain));
}

}  // namespace
