// The error state: recording, formatting, showing once, the fallback text
// of a deliverable without the message table, and the translations of error
// numbers into codes.
#include "util/xerr.h"
#include "util/xerrtexts.h"

#include "base/sdexception.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "testsupport/sanitizers.h"

namespace {

// Captures what would be shown, and puts the hook and lookup back after.
class XErrTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Keeps the text and style of each report and answers OK in the user's place, so no test
        // waits for a person. The hook holds a pointer to this fixture, which is why TearDown must
        // take it out before the fixture goes.
        m_oldHook = SetSDReportHook([this](const std::string& text, unsigned style) {
            m_shown.push_back(text);
            m_styles.push_back(style);
            return kSDAnswerOK;
        });
        // Installs the built-in table and hands back the former lookup, kept for TearDown. Tests
        // that need no table set the lookup to null themselves.
        m_oldLookup = XErrUseBuiltInMessages();
        XErrClear();
    }
    void TearDown() override {
        SetSDReportHook(m_oldHook);
        XErrSetMessageLookup(m_oldLookup);
        // The global handler outlives the fixture, so the last test's code would otherwise still
        // be set for whatever runs next.
        XErrClear();
    }

    std::vector<std::string> m_shown;
    std::vector<unsigned> m_styles;
    SDReportHook m_oldHook;
    XErrMessageLookup m_oldLookup = nullptr;
};

// A handler that counts its OnError calls.
class CountingHandler : public XErrHandler {
public:
    void OnError() override { ++calls; }
    int calls = 0;
};

TEST_F(XErrTest, ReportWithTableFillsTemplate) {
    XErrReport("XERR_FILENOTFOUND", "C:\\x.txt");
    EXPECT_EQ(XErrGetCode(), "XERR_FILENOTFOUND");
    EXPECT_EQ(XErrGetHandler()->GetMessage(),
              "The file \"C:\\x.txt\" could not be found.\n\nEnsure that the path and filename are correct.");
    EXPECT_TRUE(XErrGetHandler()->IsErrorSet());
    // A fresh report is set but not yet shown, which is the state XErrShowMessage looks for.
    EXPECT_FALSE(XErrGetHandler()->IsShown());
}

// A deliverable without the table: the code is kept, the text is the fallback.
TEST_F(XErrTest, ReportWithoutTableGivesFallback) {
    XErrSetMessageLookup(nullptr);
    XErrReport("XERR_FILENOTFOUND", "C:\\x.txt");
    EXPECT_EQ(XErrGetCode(), "XERR_FILENOTFOUND");
    EXPECT_EQ(XErrGetHandler()->GetMessage(), "Problem XERR_FILENOTFOUND occurred.");
    EXPECT_TRUE(XErrGetHandler()->IsCode("XERR_FILENOTFOUND"));
    // Codes are compared with case, so the lower-case spelling does not count as the same code.
    EXPECT_FALSE(XErrGetHandler()->IsCode("xerr_filenotfound"));
}

// The nested XERR_RESDATA report happens first and is replaced.
TEST_F(XErrTest, MissingEntryReportsResDataFirst) {
    // A handler of its own, apart from the global one, so that the outer report and the nested one
    // land in different places and can both be checked.
    CountingHandler handler;
    handler.Report("XERR_NOSUCHCODE", "a");
    EXPECT_EQ(handler.GetCode(), "XERR_NOSUCHCODE");
    EXPECT_EQ(handler.GetMessage(), "Problem XERR_NOSUCHCODE occurred.");
    // The nested report went to the global handler, so this one hears of its own error only: one
    // call, not two.
    EXPECT_EQ(handler.calls, 1);
    // The global handler got the XERR_RESDATA report, with its table text.
    EXPECT_EQ(XErrGetCode(), "XERR_RESDATA");
}

TEST_F(XErrTest, ShowMessageShowsOnce) {
    XErrReport("XERR_FILEBADPATH", "C:\\a");
    XErrShowMessage();
    XErrShowMessage();
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_styles[0], 0x30u);
    EXPECT_EQ(m_shown[0], "The path \"C:\\a\" could not be found.\n\nEnsure that the path is correct.");
    // Showing sets the shown mark but does not clear the error. That mark is what keeps the second
    // XErrShowMessage quiet, and the code can still be read.
    EXPECT_TRUE(XErrGetHandler()->IsShown());
    EXPECT_TRUE(XErrGetHandler()->IsErrorSet());
}

TEST_F(XErrTest, SetErrorChoosesArgumentsByPresence) {
    struct Row {
        const char* name;
        const char* a1;
        const char* a2;
        const char* a3;
        const char* expected;
    };
    // Null marks an argument as not given, and its place in the template becomes empty text: "x",
    // "y" and null turn "[%s|%s|%s]" into "[x|y|]".
    const Row rows[] = {
        {"three", "x", "y", "z", "[x|y|z]"},
        {"two", "x", "y", nullptr, "[x|y|]"},
        {"one", "x", nullptr, nullptr, "[x||]"},
        {"none", nullptr, nullptr, nullptr, "[||]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XErrSetError("XERR_TEST", "[%s|%s|%s]", row.a1, row.a2, row.a3);
        EXPECT_EQ(XErrGetHandler()->GetMessage(), row.expected);
    }
    // A doubled percent sign still becomes a single one when an argument is filled in beside it.
    XErrSetError("XERR_TEST", "100%% of %s", "it");
    EXPECT_EQ(XErrGetHandler()->GetMessage(), "100% of it");
}

TEST_F(XErrTest, ReportingNoneLeavesNothingPending) {
    XErrReport("XERR_NONE");
    // XERR_NONE counts as set yet is marked shown at once, so IsErrorSet alone does not tell
    // whether a message is waiting.
    EXPECT_TRUE(XErrGetHandler()->IsShown());
    EXPECT_TRUE(XErrGetHandler()->IsErrorSet());
    XErrShowMessage();
    EXPECT_TRUE(m_shown.empty());
}

TEST_F(XErrTest, CriticalShowsOnceAndCounts) {
    XErrHandler handler;
    handler.Critical();
    handler.Critical();
    handler.Critical();
    // Every call is counted, but only the first is shown: three calls give a count of 3 and one
    // message.
    EXPECT_EQ(handler.GetCriticalCount(), 3);
    ASSERT_EQ(m_shown.size(), 1u);
    // rfind from position 0 matches only at the start, so this checks the opening words and leaves
    // the rest of the text free.
    EXPECT_EQ(m_shown[0].rfind("The system is unstable.", 0), 0u);
}

TEST_F(XErrTest, ClearAndAssign) {
    XErrHandler a;
    a.Report("XERR_FILEGENERIC", "f");
    XErrHandler b;
    b.Assign(a);
    EXPECT_EQ(b.GetCode(), "XERR_FILEGENERIC");
    EXPECT_EQ(b.GetMessage(), a.GetMessage());
    // The source was never shown, so its copy is still waiting to be shown too.
    EXPECT_FALSE(b.IsShown());
    b.Clear();
    EXPECT_TRUE(b.GetCode().empty());
    EXPECT_TRUE(b.GetMessage().empty());
    EXPECT_FALSE(b.IsErrorSet());
    // A cleared handler reads as shown, meaning that nothing is pending, the same mark that
    // XERR_NONE leaves.
    EXPECT_TRUE(b.IsShown());
}

TEST_F(XErrTest, LaterReportOverwrites) {
    XErrReport("XERR_FILENOTFOUND", "a");
    // The state holds one error, not a queue: the newer report replaces the older even though that
    // one was never shown.
    XErrReport("XERR_FILEBADPATH", "b");
    EXPECT_EQ(XErrGetCode(), "XERR_FILEBADPATH");
}

TEST_F(XErrTest, TableHasEveryCode) {
    size_t count = 0;
    const XErrMessageEntry* table = XErrBuiltInTable(&count);
    // A fixed number, so adding or dropping a table entry means changing it here as well.
    EXPECT_EQ(count, 66u);
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(table[i].code);
        EXPECT_EQ(std::string(table[i].code).rfind("XERR_", 0), 0u);
        // Looks each code up again and expects the text of its own row. A code entered twice with
        // different texts would fail, since the lookup can give only one of them.
        EXPECT_EQ(XErrBuiltInMessage(table[i].code), table[i].text);
    }
    EXPECT_EQ(XErrBuiltInMessage("XERR_NOPE"), nullptr);
}

TEST_F(XErrTest, AllocReportsOutOfMemory) {
    void* block = XErrAlloc(16);
    ASSERT_NE(block, nullptr);
    // The block is released with free, so XErrAlloc has to hand out memory from the C heap.
    free(block);
    EXPECT_TRUE(XErrGetCode().empty());
#if !QV_HAS_ASAN
    // More than any machine has (the sanitizers abort on such a request).
    EXPECT_EQ(XErrAlloc(static_cast<size_t>(PTRDIFF_MAX) - 4096), nullptr);
    EXPECT_EQ(XErrGetCode(), "XERR_OUTOFMEMORY");
#endif
}

TEST_F(XErrTest, ErrnoTranslation) {
    struct Row {
        int number;
        const char* code;
    };
    // This table is not interchangeable with the one for ReportSystemError below: EINVAL gives
    // XERR_FILEHARDIO here and XERR_FILEGENERIC there.
    const Row rows[] = {
        {EPERM, "XERR_FILEACCESSDENIED"}, {EACCES, "XERR_FILEACCESSDENIED"},
        {ENOENT, "XERR_FILENOTFOUND"},    {ENFILE, "XERR_FILENOTFOUND"},
        {EIO, "XERR_FILEHARDIO"},         {EINVAL, "XERR_FILEHARDIO"},
        {EBADF, "XERR_FILEBADHANDLE"},    {ENOTDIR, "XERR_FILEBADPATH"},
        {EMFILE, "XERR_FILETOOMANYOPEN"}, {EDEADLK, "XERR_FILESHAREVIOLATION"},
        {EEXIST, "XERR_FILEGENERIC"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.number);
        XFileErrObj::ReportError(row.number, "C:\\f");
        EXPECT_EQ(XErrGetCode(), row.code);
    }
}

TEST_F(XErrTest, DiskFullGetsTheDrive) {
    // The message names the drive, not the file: "D:" is cut from the front of the path.
    XFileErrObj::ReportError(ENOSPC, "D:\\out\\file.txt");
    EXPECT_EQ(XErrGetCode(), "XERR_FILEDISKFULL");
    EXPECT_EQ(XErrGetHandler()->GetMessage(),
              "Drive D: is full.\n\nDelete some files from the drive, or specify a new drive and try again.");
    // A path without a drive letter gives its folder instead, and null gives empty text.
    EXPECT_EQ(XFileErrObj::DriveOf("/srv/out/file.txt"), "/srv/out");
    EXPECT_EQ(XFileErrObj::DriveOf(nullptr), "");
}

TEST_F(XErrTest, SystemErrorTranslation) {
    struct Row {
        int number;
        const char* code;
    };
    // Several numbers may share a code, as EACCES, EPERM and EROFS do. EINVAL has no code of its
    // own here and gets the general one.
    const Row rows[] = {
        {ENOENT, "XERR_FILENOTFOUND"},        {ENOTDIR, "XERR_FILEBADPATH"},
        {EMFILE, "XERR_FILETOOMANYOPEN"},     {EACCES, "XERR_FILEACCESSDENIED"},
        {EPERM, "XERR_FILEACCESSDENIED"},     {EROFS, "XERR_FILEACCESSDENIED"},
        {EBADF, "XERR_FILEBADHANDLE"},        {EBUSY, "XERR_FILEREMOVECURRENT"},
        {ESPIPE, "XERR_FILEBADSEEK"},         {EIO, "XERR_FILEHARDIO"},
        {ETXTBSY, "XERR_FILESHAREVIOLATION"}, {ENOLCK, "XERR_FILELOCKVIOLATION"},
        {EMLINK, "XERR_FILEDIRECTORYFULL"},   {EINVAL, "XERR_FILEGENERIC"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.number);
        XFileErrObj::ReportSystemError(row.number, "C:\\f");
        EXPECT_EQ(XErrGetCode(), row.code);
    }
}

TEST_F(XErrTest, ExecErrorTranslation) {
    // The text is a command line, with the program in quotes and its arguments after it, not a
    // bare path.
    XFileErrObj::ReportExecError(ENOENT, "\"prog\" a");
    EXPECT_EQ(XErrGetCode(), "XERR_FILENOTFOUND");
    XFileErrObj::ReportExecError(ENOEXEC, "\"prog\" a");
    EXPECT_EQ(XErrGetCode(), "XERR_EXECBADEXEC");
    XFileErrObj::ReportExecError(ENOMEM, "\"prog\" a");
    EXPECT_EQ(XErrGetCode(), "XERR_OUTOFMEMORY");
    XFileErrObj::ReportExecError(ENOTDIR, "C:\\tools\\prog.exe");
    EXPECT_EQ(XErrGetCode(), "XERR_FILEBADPATH");
    // For a bad path the message names the program's folder, so "C:\tools\prog.exe" is reported as
    // "C:\tools".
    EXPECT_NE(XErrGetHandler()->GetMessage().find("\"C:\\tools\""), std::string::npos);
    XFileErrObj::ReportExecError(EINVAL, "x");
    EXPECT_EQ(XErrGetCode(), "XERR_FILEGENERIC");
}

TEST_F(XErrTest, MapSystemErrorToErrno) {
    struct Row {
        int in;
        int out;
    };
    // Folds many numbers into fewer: ENAMETOOLONG becomes ENOTDIR and ENFILE becomes EMFILE, while
    // EIO comes out as EACCES.
    const Row rows[] = {{ENOENT, ENOENT}, {ENOTDIR, ENOTDIR}, {ENAMETOOLONG, ENOTDIR},
                        {EMFILE, EMFILE}, {ENFILE, EMFILE},   {EBADF, EBADF},
                        {ENOSPC, ENOSPC}, {EEXIST, EEXIST},   {EIO, EACCES}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.in);
        // The function takes its input from errno, so it is set directly before the call, where
        // nothing can change it in between.
        errno = row.in;
        EXPECT_EQ(MapSystemErrorToErrno(), row.out);
        // The result is stored in errno as well as returned, so callers may read either.
        EXPECT_EQ(errno, row.out);
    }
}

TEST_F(XErrTest, SystemErrorText) {
    EXPECT_EQ(GetSystemErrorText(ENOENT), "No such file or directory");
    // Numbers the system has no text for, too large or negative, give one fixed text instead of an
    // empty one.
    EXPECT_EQ(GetSystemErrorText(2500), "<error lookup failed!>");
    EXPECT_EQ(GetSystemErrorText(-7), "<error lookup failed!>");
}

}  // namespace
