// The slide writer through LibreOffice itself: presentations made from a
// template, appended to and overwritten, read back by outside tools only
// (pptxreader.h); a failed write leaves the old file; the failures that
// must not pass for a save; and which lock files stop a save.
#include "platform/slides/slides.h"

#include "platform/fs/faultfs.h"
#include "platform/slides/tests/pptxreader.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace {

using platform::slides::Presentation;
using platform::slides::Result;
using platform::slides::SavePresentation;
using platform::slides::Slide;

const std::string kData = QV_SLIDES_TEST_DATA;

class SlidesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::slides::SetScriptPath(QV_SLIDES_SCRIPT);
        if (!slidestest::OutsideToolsPresent() || !platform::slides::IsImpressAvailable())
            GTEST_SKIP() << "LibreOffice Impress, its UNO bridge, unzip or xmllint is missing";
        m_tmp = std::make_unique<qvtest::ScopedEnv>("TMPDIR", m_scratch.Path().c_str());
    }

    // A clip file the slides link (LibreOffice only links it).
    std::string Clip(const std::string& name)
    {
        const std::string path = m_dir.Path() + "/" + name;
        qvtest::WriteText(path, "not really a video");
        return path;
    }

    static Slide ClipSlide(const std::string& title, const std::string& text, const std::string& video)
    {
        Slide slide;
        slide.title = title;
        slide.text = text;
        slide.video = video;
        return slide;
    }

    // A user's presentation of three slides, made by LibreOffice itself.
    std::string Existing()
    {
        qvtest::TempDir profile("profile-");
        EXPECT_TRUE(qvtest::RunTool({"soffice", "-env:UserInstallation=file://" + profile.Path(), "--headless",
                                     "--norestore", "--convert-to", "ppt", "--outdir", m_dir.Path(),
                                     kData + "/existing.fodp"}));
        return m_dir.Path() + "/existing.ppt";
    }

    qvtest::TempDir m_dir{"slides-"};
    qvtest::TempDir m_scratch{"slides-tmp-"};
    std::unique_ptr<qvtest::ScopedEnv> m_tmp;
};

// What the saves left in the temporary folder, but for the process's one
// seed profile.
std::vector<std::string> LeftBehind(const std::string& folder)
{
    std::vector<std::string> names;
    for (const std::string& name : qvtest::FolderNames(folder)) {
        if (name.rfind("qvslides-seed-", 0) != 0)
            names.push_back(name);
    }
    return names;
}

// A new presentation holds exactly the new slides, in order: titles into
// the box whose alternative text says so in any case, the lines into the
// text box one paragraph each, the other box as the template has it, the
// picture gone and the video linked in the media object's place.
TEST_F(SlidesTest, NewPresentationHoldsExactlyTheNewSlides)
{
    Presentation p;
    p.templatePath = kData + "/template.fodp";
    const std::string first = Clip("dep-12_3 - 12_9.mpg");
    const std::string second = Clip("dep-14_1 - 15_2.mpg");
    p.slides.push_back(ClipSlide("Q: why?", "12:03  first line\n12:04  second line", first));
    p.slides.push_back(ClipSlide("Caf\xC3\xA9 & <more>", "14:01  only line", second));
    const std::string target = m_dir.Path() + "/dep.ppt";
    std::string detail;
    ASSERT_EQ(SavePresentation(p, target, &detail), Result::Ok) << detail;

    const auto slides = slidestest::ReadPresentation(target);
    ASSERT_TRUE(slides);
    ASSERT_EQ(slides->size(), 2u);
    EXPECT_EQ((*slides)[0].paragraphs,
              (std::vector<std::string>{"Q: why?", "12:03  first line", "12:04  second line", "keep me"}));
    EXPECT_EQ((*slides)[0].videos, std::vector<std::string>{slidestest::FileUrlOf(first)});
    EXPECT_EQ((*slides)[1].paragraphs,
              (std::vector<std::string>{"Caf\xC3\xA9 & <more>", "14:01  only line", "keep me"}));
    EXPECT_EQ((*slides)[1].videos, std::vector<std::string>{slidestest::FileUrlOf(second)});
    // Nothing of the save's private folder is left.
    EXPECT_TRUE(LeftBehind(m_scratch.Path()).empty());
}

// Appending keeps the presentation's slides first, in order, and adds the
// new one last; overwriting the same file leaves the new slide alone. A
// slide without a video keeps no media object.
TEST_F(SlidesTest, AppendKeepsTheSlidesFirstAndOverwriteReplacesThem)
{
    const std::string target = Existing();
    ASSERT_TRUE(qvtest::Exists(target));
    ::chmod(target.c_str(), 0640);
    Presentation append;
    append.templatePath = kData + "/template.fodp";
    append.appendTo = target;
    const std::string clip = Clip("clip.mpg");
    append.slides.push_back(ClipSlide("Appended", "1:01  text", clip));
    std::string detail;
    ASSERT_EQ(SavePresentation(append, target, &detail), Result::Ok) << detail;
    auto slides = slidestest::ReadPresentation(target);
    ASSERT_TRUE(slides);
    ASSERT_EQ(slides->size(), 4u);
    EXPECT_EQ((*slides)[0].paragraphs, std::vector<std::string>{"First slide"});
    EXPECT_EQ((*slides)[1].paragraphs, std::vector<std::string>{"Second slide"});
    EXPECT_EQ((*slides)[2].paragraphs, std::vector<std::string>{"Third slide"});
    EXPECT_EQ((*slides)[3].paragraphs.front(), "Appended");
    EXPECT_EQ((*slides)[3].videos, std::vector<std::string>{slidestest::FileUrlOf(clip)});
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file keeps its mode";
    // No lock file was left beside the user's presentation.
    EXPECT_FALSE(qvtest::Exists(platform::slides::LockFilePathOf(target)));

    Presentation overwrite;
    overwrite.templatePath = kData + "/template.fodp";
    Slide bare;
    bare.title = "Alone";
    overwrite.slides.push_back(bare);
    ASSERT_EQ(SavePresentation(overwrite, target, &detail), Result::Ok) << detail;
    slides = slidestest::ReadPresentation(target);
    ASSERT_TRUE(slides);
    ASSERT_EQ(slides->size(), 1u);
    EXPECT_EQ((*slides)[0].paragraphs, (std::vector<std::string>{"Alone", "Lines here", "keep me"}));
    EXPECT_TRUE((*slides)[0].videos.empty());
}

// The finished file cannot be put in place: the appended presentation
// keeps every byte and the failure is the answer.
TEST_F(SlidesTest, FailedWriteKeepsTheOldPresentation)
{
    const std::string target = Existing();
    const std::string before = qvtest::ReadText(target);
    Presentation p;
    p.templatePath = kData + "/template.fodp";
    p.appendTo = target;
    p.slides.push_back(ClipSlide("New", "1:01  x", Clip("c.mpg")));
    std::string detail;
    {
        platform::fs::FaultScope faults([&](platform::fs::Op op, const std::string& path, int64_t, size_t) {
            return op == platform::fs::Op::Rename && path.find(m_dir.Path()) == 0 ? EIO : 0;
        });
        EXPECT_EQ(SavePresentation(p, target, &detail), Result::WriteFailed);
    }
    EXPECT_NE(detail.find(target), std::string::npos) << detail;
    EXPECT_EQ(qvtest::ReadText(target), before);
    EXPECT_EQ(qvtest::FolderNames(m_dir.Path()).size(), 2u) << "no temporary left beside it";
}

// Failures that must never look like a save.
TEST_F(SlidesTest, FailuresWriteNothing)
{
    const std::string target = m_dir.Path() + "/none.ppt";
    std::string detail;
    {
        SCOPED_TRACE("the template is missing");
        Presentation p;
        p.templatePath = m_dir.Path() + "/missing.ppt";
        p.slides.push_back(Slide{});
        EXPECT_EQ(SavePresentation(p, target, &detail), Result::Failed);
    }
    {
        SCOPED_TRACE("the template is no presentation");
        Presentation p;
        p.templatePath = Clip("junk.ppt");
        p.slides.push_back(Slide{});
        EXPECT_EQ(SavePresentation(p, target, &detail), Result::Failed);
        EXPECT_FALSE(detail.empty());
    }
    {
        SCOPED_TRACE("the template has no such slide");
        Presentation p;
        p.templatePath = kData + "/template.fodp";
        Slide slide;
        slide.templateSlide = 3;
        p.slides.push_back(slide);
        EXPECT_EQ(SavePresentation(p, target, &detail), Result::Failed);
        EXPECT_NE(detail.find("no slide 3"), std::string::npos) << detail;
    }
    {
        SCOPED_TRACE("LibreOffice cannot be started");
        platform::slides::SetOfficeProgram(m_dir.Path() + "/no-soffice");
        Presentation p;
        p.templatePath = kData + "/template.fodp";
        p.slides.push_back(Slide{});
        EXPECT_FALSE(platform::slides::IsImpressAvailable());
        EXPECT_EQ(SavePresentation(p, target, &detail), Result::NoOffice);
        platform::slides::SetOfficeProgram("soffice");
    }
    {
        SCOPED_TRACE("past the time limit");
        platform::slides::SetTimeLimit(std::chrono::milliseconds(300));
        Presentation p;
        p.templatePath = kData + "/template.fodp";
        p.slides.push_back(Slide{});
        EXPECT_EQ(SavePresentation(p, target, &detail), Result::TimedOut);
        platform::slides::SetTimeLimit(std::chrono::minutes(2));
    }
    EXPECT_FALSE(qvtest::Exists(target));
    EXPECT_TRUE(LeftBehind(m_scratch.Path()).empty());
}

std::string ThisHost()
{
    char host[HOST_NAME_MAX + 1] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

// A process that looks like LibreOffice on a profile, for the lock tests.
class FakeOffice {
public:
    explicit FakeOffice(const std::vector<std::string>& args)
    {
        m_pid = ::fork();
        if (m_pid == 0) {
            std::vector<char*> argv;
            std::string program = QV_FAKE_SOFFICE;
            argv.push_back(program.data());
            std::vector<std::string> copies = args;
            for (std::string& arg : copies)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        // Until it has exec'd, /proc shows the test's own command line.
        for (int i = 0; i < 200; ++i) {
            if (qvtest::ReadText("/proc/" + std::to_string(m_pid) + "/cmdline").find("soffice.bin") !=
                std::string::npos)
                break;
            ::usleep(10000);
        }
    }
    ~FakeOffice() { End(); }
    void End()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
};

// Only a lock whose LibreOffice still runs on this host stops a save; one
// left by a LibreOffice that has gone does not.
TEST(SlidesLock, OnlyALiveLockBlocks)
{
    qvtest::TempDir dir("lock-");
    const std::string file = dir.Path() + "/dep.ppt";
    const std::string lock = platform::slides::LockFilePathOf(file);
    EXPECT_EQ(lock, dir.Path() + "/.~lock.dep.ppt#");
    EXPECT_FALSE(platform::slides::IsFileLockedForWriting(file)) << "no file";
    qvtest::WriteText(lock, ",me," + ThisHost() + ",19.12.2026 10:00,file:///x;");
    EXPECT_FALSE(platform::slides::IsFileLockedForWriting(file)) << "a lock without its file";
    qvtest::WriteText(file, "presentation");
    EXPECT_FALSE(platform::slides::IsFileLockedForWriting(file)) << "no lock file";

    const std::string profile = dir.Path() + "/my profile";
    const std::string url = "file://" + dir.Path() + "/my%20profile";
    struct Row {
        const char* name;
        std::string lockText;
        bool officeRuns;
        std::vector<std::string> officeArgs;
        bool locked;
    };
    const std::vector<Row> rows = {
        {"its LibreOffice runs", ",me," + ThisHost() + ",19.12.2026 10:00," + url + ";", true,
         {"-env:UserInstallation=file://" + profile, "--headless"}, true},
        {"stale: LibreOffice has gone", ",me," + ThisHost() + ",19.12.2026 10:00," + url + ";", false, {}, false},
        {"another profile's LibreOffice runs", ",me," + ThisHost() + ",19.12.2026 10:00," + url + ";", true,
         {"-env:UserInstallation=file:///elsewhere"}, false},
        {"the default profile", ",me," + ThisHost() + ",19.12.2026 10:00,file:///home/me/.config/libreoffice/4;",
         true, {"--writer"}, true},
        {"escaped fields", "Me\\, Esq.,me," + ThisHost() + ",19.12.2026 10:00," + url + ";", true,
         {"-env:UserInstallation=" + url}, true},
        {"another host", ",me,elsewhere.example,19.12.2026 10:00," + url + ";", false, {}, true},
        {"an empty lock", "", false, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        qvtest::WriteText(lock, row.lockText);
        std::unique_ptr<FakeOffice> office;
        if (row.officeRuns)
            office = std::make_unique<FakeOffice>(row.officeArgs);
        EXPECT_EQ(platform::slides::IsFileLockedForWriting(file), row.locked);
    }
}

}  // namespace
