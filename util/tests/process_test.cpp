// Helper processes: resolving the program, the failure messages, judging the
// exit code, stopping a helper with its process group, argument splitting
// without a shell, the desktop opener; GUID texts and byte layout (checked
// against uuidgen); the image file kind table.
#include "util/guid.h"
#include "util/imagekind.h"
#include "util/process.h"

#include "base/sdexception.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Collects what a job would show.
class RecordingCallback : public IExecProcessUICallback {
public:
    explicit RecordingCallback(std::vector<std::string>& messages) : m_messages(messages) {}
    void ShowMessage(const std::string& text) override { m_messages.push_back(text); }

private:
    std::vector<std::string>& m_messages;
};

// Counts the subclass hooks.
class CountingProcess : public CExecProcess {
public:
    CountingProcess(const std::string& program, const std::string& arguments, IExecProcessUICallback* callback,
                    bool finishResult = true)
        : CExecProcess(program, "counting", arguments, callback), m_finishResult(finishResult)
    {
    }
    int finishes = 0;
    int cleanups = 0;

protected:
    bool Finish() override
    {
        ++finishes;
        return m_finishResult;
    }
    void Cleanup() override { ++cleanups; }

private:
    bool m_finishResult;
};

// A shell script helper (the helper itself may be a script; only our start
// of it avoids the shell).
std::string WriteScript(const qvtest::TempDir& dir, const std::string& name, const std::string& body,
                        mode_t mode = 0755)
{
    const std::string path = dir.Path() + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), mode);
    return path;
}

// Polls until the job ends (bounded).
bool WaitEnd(CExecProcess& job, bool& succeeded)
{
    for (int i = 0; i < 1000; ++i) {
        if (job.WaitForCompletion(succeeded))
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

bool ProcessGoneOrZombie(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat)
        return true;
    std::string line;
    std::getline(stat, line);
    const size_t paren = line.rfind(')');
    return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z';
}

// A relative program name is taken from the running program's folder.
TEST(ExecProcess, RelativeNameResolvesToProgramFolder)
{
    CExecProcess job("XPDF\\pdfimages.exe", "images", "-j in.pdf out");
    EXPECT_EQ(job.GetProgram(), GetProgramFolder() + "\\XPDF\\pdfimages.exe");
    EXPECT_EQ(job.GetCommandText(), GetProgramFolder() + "\\XPDF\\pdfimages.exe -j in.pdf out");
    EXPECT_EQ(job.GetDescription(), "images");
    CExecProcess absolute("C:\\tools\\x.exe");
    EXPECT_EQ(absolute.GetProgram(), "C:\\tools\\x.exe");
}

// A missing program gives the support-file message and no start.
TEST(ExecProcess, MissingProgramShowsSupportFileMessage)
{
    std::vector<std::string> messages;
    qvtest::TempDir dir;
    const std::string path = dir.Path() + "/missing-helper";
    CExecProcess job(path, "", "", new RecordingCallback(messages));
    EXPECT_FALSE(job.Start());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Could not find application support file!\n" + path +
                               "\nReinstalling the application may fix this problem.");
    bool succeeded = true;
    EXPECT_FALSE(job.WaitForCompletion(succeeded));  // nothing to wait for
    EXPECT_TRUE(succeeded);
    // Without a callback the result alone tells.
    CExecProcess silent(path);
    EXPECT_FALSE(silent.Start());
}

// A file that cannot be executed gives the execute message with the reason.
TEST(ExecProcess, UnstartableProgramShowsExecuteMessage)
{
    qvtest::TempDir dir;
    const std::string path = WriteScript(dir, "noexec", "exit 0\n", 0644);
    std::vector<std::string> messages;
    CExecProcess job(path, "", "a b", new RecordingCallback(messages));
    EXPECT_FALSE(job.Start());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Failed to execute...\n" + path + " a b\n", 0), 0u) << messages[0];
    EXPECT_GT(messages[0].size(), ("Failed to execute...\n" + path + " a b\n").size());
    EXPECT_EQ(job.GetProcessId(), 0);
}

// Exit code 3: ended, not succeeded, after Cleanup (and no Finish).
TEST(ExecProcess, NonZeroExitFailsAfterCleanup)
{
    qvtest::TempDir dir;
    const std::string path = WriteScript(dir, "fail3", "exit 3\n");
    CountingProcess job(path, "", nullptr);
    ASSERT_TRUE(job.Start());
    bool succeeded = true;
    ASSERT_TRUE(WaitEnd(job, succeeded));
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(job.cleanups, 1);
    EXPECT_EQ(job.finishes, 0);
    job.Cancel();
    EXPECT_EQ(job.GetProcessId(), 0);
}

// Exit code 0: the job's success is what Finish says.
TEST(ExecProcess, ZeroExitTakesFinishResult)
{
    qvtest::TempDir dir;
    const std::string path = WriteScript(dir, "ok", "exit 0\n");
    for (bool finishResult : {true, false}) {
        SCOPED_TRACE(finishResult);
        CountingProcess job(path, "", nullptr, finishResult);
        ASSERT_TRUE(job.Start());
        bool succeeded = !finishResult;
        ASSERT_TRUE(WaitEnd(job, succeeded));
        EXPECT_EQ(succeeded, finishResult);
        EXPECT_EQ(job.finishes, 1);
        EXPECT_EQ(job.cleanups, 0);
    }
}

// A helper killed by a signal has no exit code and counts as failed.
TEST(ExecProcess, KilledHelperCountsAsFailed)
{
    qvtest::TempDir dir;
    const std::string path = WriteScript(dir, "selfkill", "kill -KILL $$\n");
    CountingProcess job(path, "", nullptr);
    ASSERT_TRUE(job.Start());
    bool succeeded = true;
    ASSERT_TRUE(WaitEnd(job, succeeded));
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(job.cleanups, 1);
}

// The argument text is split by the Windows rules and never reaches a
// shell: quotes group, \" is a quote, and shell syntax stays literal.
TEST(ExecProcess, ArgumentsSplitWithoutShell)
{
    qvtest::TempDir dir;
    const std::string out = dir.Path() + "/args.txt";
    const std::string path =
        WriteScript(dir, "echoargs", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out + "'\n");
    const std::string marker = dir.Path() + "/pwned";
    CExecProcess job(path, "", "");
    job.SetArguments("one \"two words\" three\\\"q $(touch " + marker + ") ';' \"\"");
    ASSERT_TRUE(job.Start());
    bool succeeded = false;
    ASSERT_TRUE(WaitEnd(job, succeeded));
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(qvtest::ReadText(out), "one\ntwo words\nthree\"q\n$(touch\n" + marker + ")\n';'\n\n");
    EXPECT_NE(access(marker.c_str(), F_OK), 0);
}

// Still running: not ended, succeeded true. Cancel stops the helper and
// what it started (the whole process group).
TEST(ExecProcess, CancelStopsTheProcessGroup)
{
    qvtest::TempDir dir;
    const std::string pidFile = dir.Path() + "/child.pid";
    const std::string path =
        WriteScript(dir, "sleeper", "sleep 30 &\necho $! > '" + pidFile + "'\nwait\n");
    CountingProcess job(path, "", nullptr);
    ASSERT_TRUE(job.Start());
    std::string childText;
    for (int i = 0; i < 500 && childText.empty(); ++i) {
        std::this_thread::sleep_for(10ms);
        childText = qvtest::ReadText(pidFile);
    }
    ASSERT_FALSE(childText.empty());
    const pid_t child = static_cast<pid_t>(std::atoi(childText.c_str()));
    ASSERT_GT(child, 0);
    bool succeeded = false;
    EXPECT_FALSE(job.WaitForCompletion(succeeded));
    EXPECT_TRUE(succeeded);
    const pid_t helper = job.GetProcessId();
    job.Cancel();
    EXPECT_EQ(job.GetProcessId(), 0);
    EXPECT_TRUE(ProcessGoneOrZombie(helper));
    bool childGone = false;
    for (int i = 0; i < 200 && !childGone; ++i) {
        childGone = ProcessGoneOrZombie(child);
        if (!childGone)
            std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(childGone);
    EXPECT_EQ(job.finishes + job.cleanups, 0);
}

// Start, poll every 500 ms, forget: the job's success.
TEST(ExecProcess, RunToCompletion)
{
    qvtest::TempDir dir;
    CExecProcess ok(WriteScript(dir, "ok", "exit 0\n"));
    EXPECT_TRUE(ok.RunToCompletion());
    EXPECT_EQ(ok.GetProcessId(), 0);
    CExecProcess fail(WriteScript(dir, "fail", "exit 1\n"));
    EXPECT_FALSE(fail.RunAndWait());
    CExecProcess missing(dir.Path() + "/none");
    EXPECT_FALSE(missing.RunToCompletion());
}

// The default callback shows a plain box (OK, no icon) through the report
// hook that a user-interface program installs.
TEST(ExecProcess, DefaultCallbackGoesThroughReportHook)
{
    std::string shown;
    unsigned style = 99;
    SDReportHook old = SetSDReportHook([&](const std::string& text, unsigned s) {
        shown = text;
        style = s;
        return kSDAnswerOK;
    });
    IExecProcessUICallbackDefault().ShowMessage("helper failed");
    SetSDReportHook(old);
    EXPECT_EQ(shown, "helper failed");
    EXPECT_EQ(style, kSDMessageBoxOK);
}

// The desktop opener gets one argument; only web addresses of http and
// https pass, and documents must exist.
TEST(OpenWithDesktop, ArgumentVectorAndSchemes)
{
    qvtest::TempDir dir;
    const std::string out = dir.Path() + "/opened.txt";
    WriteScript(dir, "xdg-open", "printf '%s|%s\\n' \"$#\" \"$1\" >> '" + out + "'\n");
    const char* oldPath = std::getenv("PATH");
    qvtest::ScopedEnv path("PATH", dir.Path() + ":" + (oldPath ? oldPath : "/usr/bin:/bin"));
    const std::string document = dir.Path() + "/My Doc;rm.pdf";
    std::ofstream(document) << "%PDF-1.4\n";

    EXPECT_FALSE(OpenWithDesktop("javascript:alert(1)"));
    EXPECT_FALSE(OpenWithDesktop("file:///etc/passwd"));
    EXPECT_FALSE(OpenWithDesktop("ftp://example.org/x"));
    EXPECT_FALSE(OpenWithDesktop(dir.Path() + "/missing.pdf"));
    EXPECT_FALSE(OpenWithDesktop(""));
    ASSERT_TRUE(OpenWithDesktop("https://example.org/a?b=1&c=$(x)"));
    ASSERT_TRUE(OpenWithDesktop(document));
    std::string got;
    for (int i = 0; i < 500; ++i) {
        got = qvtest::ReadText(out);
        if (std::count(got.begin(), got.end(), '\n') >= 2)
            break;
        std::this_thread::sleep_for(10ms);
    }
    // The two openers run on their own; either may write first.
    EXPECT_NE(got.find("1|https://example.org/a?b=1&c=$(x)\n"), std::string::npos) << got;
    EXPECT_NE(got.find("1|" + document + "\n"), std::string::npos) << got;
}

// An opener that finds no program answers at once with a failure, and the
// caller hears of it; one that stays (it waits for its browser) has opened.
TEST(OpenWithDesktop, AnOpenerThatFindsNoProgramIsAFailure)
{
    qvtest::TempDir dir;
    const std::string page = dir.Path() + "/index.html";
    std::ofstream(page) << "<html></html>\n";
    const char* oldPath = std::getenv("PATH");
    qvtest::ScopedEnv path("PATH", dir.Path() + ":" + (oldPath ? oldPath : "/usr/bin:/bin"));

    WriteScript(dir, "xdg-open", "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
    EXPECT_FALSE(OpenWithDesktop(page));

    WriteScript(dir, "xdg-open", "sleep 3\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(OpenWithDesktop(page));
    EXPECT_LT(std::chrono::steady_clock::now() - start, kDesktopOpenerWait + 2s);
}

// ---- GUIDs -----------------------------------------------------------------

const GUID kSample = {0x00112233, 0x4455, 0x6677, {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}};

TEST(Guid, FormatIsUpperCaseWithoutBraces)
{
    EXPECT_EQ(FormatGuid(kSample), "00112233-4455-6677-8899-AABBCCDDEEFF");
    EXPECT_EQ(FormatGuid(kNullGuid), "00000000-0000-0000-0000-000000000000");
    char buffer[37];
    FormatGuid(kSample, buffer);
    EXPECT_STREQ(buffer, "00112233-4455-6677-8899-AABBCCDDEEFF");
}

TEST(Guid, ParseRejectsOtherLengths)
{
    GUID g = kSample;
    EXPECT_FALSE(ParseGuid("{00112233-4455-6677-8899-AABBCCDDEEFF}", g));
    EXPECT_FALSE(ParseGuid("00112233-4455-6677-8899-AABBCCDDEEF", g));
    EXPECT_FALSE(ParseGuid("", g));
    EXPECT_FALSE(ParseGuid(nullptr, g));
    EXPECT_EQ(g, kSample);
    ASSERT_TRUE(ParseGuid("00112233-4455-6677-8899-aabbccddeeff", g));
    EXPECT_EQ(g, kSample);
}

TEST(Guid, FormatThenParseRoundTrips)
{
    for (int i = 0; i < 20; ++i) {
        const GUID made = CreateGuid();
        GUID back = kNullGuid;
        ASSERT_TRUE(ParseGuid(FormatGuid(made).c_str(), back));
        EXPECT_EQ(back, made);
    }
}

// New GUIDs are random (version 4, RFC variant) and differ.
TEST(Guid, CreateMakesVersionFourGuids)
{
    const GUID a = CreateGuid();
    const GUID b = CreateGuid();
    EXPECT_NE(a, b);
    EXPECT_EQ(a.Data3 >> 12, 4);
    EXPECT_EQ(a.Data4[0] & 0xC0, 0x80);
}

int HexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// uuidgen's text read by ParseGuid; the stored bytes are the Windows layout
// (the first three fields byte-swapped), derived here by hand from the text.
TEST(Guid, AgreesWithUuidgenAndWindowsByteLayout)
{
    if (!qvtest::ToolAvailable("uuidgen"))
        GTEST_SKIP() << "uuidgen not installed";
    for (int round = 0; round < 5; ++round) {
        auto text = qvtest::RunToolText({"uuidgen"});
        ASSERT_TRUE(text);
        while (!text->empty() && (text->back() == '\n' || text->back() == '\r'))
            text->pop_back();
        ASSERT_EQ(text->size(), 36u) << *text;
        SCOPED_TRACE(*text);
        GUID g;
        ASSERT_TRUE(ParseGuid(text->c_str(), g));
        std::string upper = *text;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(FormatGuid(g), upper);

        // The text's bytes in order (RFC 4122, big-endian fields).
        std::vector<uint8_t> rfc;
        for (size_t i = 0; i < text->size();) {
            if ((*text)[i] == '-') {
                ++i;
                continue;
            }
            rfc.push_back(static_cast<uint8_t>(HexValue((*text)[i]) * 16 + HexValue((*text)[i + 1])));
            i += 2;
        }
        ASSERT_EQ(rfc.size(), 16u);
        const uint8_t expectedLe[16] = {rfc[3],  rfc[2],  rfc[1],  rfc[0],  rfc[5],  rfc[4],  rfc[7],  rfc[6],
                                        rfc[8],  rfc[9],  rfc[10], rfc[11], rfc[12], rfc[13], rfc[14], rfc[15]};
        uint8_t stored[16];
        GuidToBytes(g, stored);
        EXPECT_EQ(std::vector<uint8_t>(stored, stored + 16), std::vector<uint8_t>(expectedLe, expectedLe + 16));
        EXPECT_EQ(GuidFromBytes(stored), g);
        uint8_t inRfc[16];
        GuidToRfcBytes(g, inRfc);
        EXPECT_EQ(std::vector<uint8_t>(inRfc, inRfc + 16), rfc);
        EXPECT_EQ(GuidFromRfcBytes(rfc.data()), g);
    }
}

// ---- Image file kinds --------------------------------------------------------

TEST(ImageKind, ByExtension)
{
    struct Row {
        const char* name;
        int kind;
    };
    const Row rows[] = {
        {"scan.JPEG", kImageKindJpeg}, {"a.jpe", kImageKindJpeg},   {"fax.jfx", kImageKindTiff},
        {"x.TIF", kImageKindTiff},     {"doc.pdf", kImageKindPdf},  {"doc.pdf.bak", kImageKindNone},
        {"noext", kImageKindNone},     {"p.bmp", kImageKindBmp},    {"g.Gif", kImageKindGif},
        {"j.jbg2", kImageKindJbig2},   {"i.png", kImageKindPng},    {"dir.v1\\file", kImageKindNone},
        {"trailing.", kImageKindNone}, {"c:\\a\\b.JB2", kImageKindJbig2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GetImageFileKind(row.name), row.kind);
    }
    EXPECT_TRUE(IsPdfFile("a.PDF"));
    EXPECT_TRUE(IsJpegFile("a.jpg"));
    EXPECT_TRUE(IsJbig2File("a.jbig2"));
    EXPECT_TRUE(IsSupportedImageFile("a.png"));
    EXPECT_FALSE(IsSupportedImageFile("a.txt"));
}

TEST(ImageKind, TableOrderAndLookups)
{
    ASSERT_EQ(GetImageKindCount(), 7);
    const int order[] = {kImageKindPdf,  kImageKindTiff,  kImageKindBmp, kImageKindJpeg,
                         kImageKindGif, kImageKindJbig2, kImageKindPng};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(GetImageKindEntry(i).kind, order[i]);
        EXPECT_EQ(FindImageKindIndex(order[i]), i);
    }
    EXPECT_EQ(FindImageKindIndex(kImageKindNone), -1);
    EXPECT_EQ(GetImageKindExtensions(kImageKindNone), "");
    EXPECT_EQ(GetImageKindExtensions(kImageKindTiff), "tif|tiff|jfx");
    EXPECT_STREQ(GetImageKindEntry(3).filter, "JPG File(*.jpg;*.jpe;*.jpeg)|*.jpg;*.jpe;*.jpeg");
}

TEST(ImageKind, ByLeadingBytes)
{
    struct Row {
        const char* name;
        std::string bytes;
        int kind;
    };
    const Row rows[] = {
        {"pdf", "%PDF-1.7\n", kImageKindPdf},
        {"tiff le", std::string("II*\0\x08\0\0\0", 8), kImageKindTiff},
        {"tiff be", std::string("MM\0*\0\0\0\x08", 8), kImageKindTiff},
        {"bmp", "BM\x36\x00", kImageKindBmp},
        {"jpeg", "\xFF\xD8\xFF\xE0", kImageKindJpeg},
        {"gif", "GIF89a", kImageKindGif},
        {"jbig2", "\x97JB2\r\n\x1A\n\x01", kImageKindJbig2},
        {"png", "\x89PNG\r\n\x1A\n", kImageKindPng},
        {"short png", "\x89PNG", kImageKindNone},
        {"text", "hello", kImageKindNone},
        {"empty", "", kImageKindNone},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GetImageKindOfBytes(row.bytes.data(), row.bytes.size()), row.kind);
    }
    qvtest::TempFile file;
    ASSERT_TRUE(file.Write(std::string("\x89PNG\r\n\x1A\n....")));
    EXPECT_EQ(GetImageKindOfFile(file.Path()), kImageKindPng);
    EXPECT_EQ(GetImageKindOfFile(file.Path() + ".missing"), kImageKindNone);
}

}  // namespace
