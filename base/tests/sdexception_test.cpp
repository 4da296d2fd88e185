/*
 * Checks how SD exceptions are thrown, caught, shown to the user and written to the log, and how
 * error codes become text. Exceptions travel as heap pointers, so much of the checking is about
 * who frees them: test classes set a caller's flag in their destructors, and the tests read that
 * flag after each handover. Reports are caught by a hook that stores the text and style, while log
 * output is read back from a shared log between Mark and Since. Mark also takes the log level, so
 * it has to come before the call whose lines are checked.
 */
#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "base/tests/test_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

// Records its own deletion, to see which handler frees it.
class TrackedSDException : public CSDException {
public:
    // The location is fixed because no test reads it from this class. The flag belongs to the test
    // and must outlive the exception, since the destructor writes through it.
    TrackedSDException(int type, const char* text, const char* details, bool* deleted)
        : CSDException(type, text, details, "thrower.cpp", 12), m_deleted(deleted) {}
    ~TrackedSDException() override { *m_deleted = true; }

private:
    bool* m_deleted;
};

// A framework exception other than ours, with or without a message.
class FrameworkException : public CException {
public:
    FrameworkException(std::string message, bool* deleted) : m_message(std::move(message)), m_deleted(deleted) {}
    ~FrameworkException() override { *m_deleted = true; }
    // An empty message hands over to the base class, which is how the tests get an exception that
    // has no text of its own.
    bool GetErrorMessage(char* buffer, unsigned maxChars, unsigned* helpContext) const override {
        if (helpContext != nullptr)
            *helpContext = 0;
        if (m_message.empty())
            return CException::GetErrorMessage(buffer, maxChars, helpContext);
        // strncpy writes no terminator when the text fills the limit, so the last byte is set by
        // hand. With a 2048-byte buffer and 3000 characters, 2047 are copied and the terminator
        // takes the last place.
        std::strncpy(buffer, m_message.c_str(), maxChars - 1);
        buffer[maxChars - 1] = '\0';
        return true;
    }

private:
    std::string m_message;
    bool* m_deleted;
};

// Installs a hook that records what would be shown, for one test.
class ReportTest : public basalt_test::SharedLogTest {
protected:
    struct Shown {
        std::string text;
        unsigned style;
    };
    void SetUp() override {
        SharedLogTest::SetUp();
        // The hook captures this fixture, so it must not stay installed after the test ends. The
        // previous hook is kept here and put back in TearDown.
        m_previous = SetSDReportHook([this](const std::string& text, unsigned style) {
            m_shown.push_back({text, style});
            return m_answer;
        });
    }
    void TearDown() override { SetSDReportHook(m_previous); }

    SDReportHook m_previous;
    std::vector<Shown> m_shown;
    // The hook's reply. Tests compare it with the return value of the report functions to see that
    // the user's answer is passed back.
    int m_answer = 2;
};

using SDExceptionLogTest = basalt_test::SharedLogTest;

// Throws through the real function and hands the caught pointer to an owner, so callers need no
// cleanup. The result is null only if nothing was thrown, which is why callers assert on it before
// use.
CaughtException<CSDException> CatchThrown(int type, bool warn) {
    try {
        ThrowSDExceptionFn(type, "It broke.", "At step 3.", "caller.cpp", 77, warn);
    } catch (CSDException* caught) {
        return TakeException(caught);
    }
    return nullptr;
}

// Types without a name of their own, and values outside the range, share the name "Error". The
// name therefore can't tell type 10 from type 0; compare GetType for that.
TEST(SDExceptionTypes, NamesOfEveryType) {
    const struct {
        int type;
        const char* name;
    } rows[] = {{0, "Error"},       {1, "Invalid Data Error"}, {2, "File Error"}, {3, "Database Error"},
                {4, "Memory Error"}, {5, "Network Error"},      {6, "Error"},      {7, "User Error"},
                {8, "Error"},       {9, "Error"},              {10, "Error"},     {11, "Error"},
                {-1, "Error"}};
    for (const auto& row : rows)
        EXPECT_EQ(CSDException::GetTypeAsString(row.type), row.name) << row.type;
}

TEST(SDExceptionTexts, UserAndDeveloperStrings) {
    // Null details add neither text nor the blank line that otherwise separates the two parts.
    CSDException plain(2, "Cannot open.", nullptr, "f.cpp", 9);
    EXPECT_EQ(plain.GetUserString(), "Cannot open.");
    CSDException detailed(3, "Cannot open.", "Table missing.", "f.cpp", 9);
    EXPECT_EQ(detailed.GetUserString(), "Cannot open.\n\nTable missing.");
    EXPECT_EQ(detailed.GetDevString(),
              "SDException Type: Database Error Text: Cannot open. Details: Table missing. FileName: f.cpp LineNum: 9");
    CSDException empty;
    EXPECT_EQ(empty.GetType(), 0);
    EXPECT_EQ(empty.GetUserString(), "");
    // The labels stay when the fields are empty, so the separating spaces meet: "Text:" is
    // followed by two spaces.
    EXPECT_EQ(empty.GetDevString(), "SDException Type: Error Text:  Details:  FileName:  LineNum: 0");
    EXPECT_EQ(empty.GetMessageboxParams(), kSDMessageBoxIconInformation);
    // Starts non-empty so that the check on the first byte proves the failing call cleared the
    // buffer.
    char buffer[8] = "x";
    EXPECT_FALSE(detailed.GetErrorMessage(buffer, sizeof(buffer), nullptr));  // not overridden
    EXPECT_EQ(buffer[0], '\0');
}

// Out-of-range types become 0; the fields carry the caller's values.
TEST_F(SDExceptionLogTest, ThrowOutOfRangeTypesBecomeGeneralError) {
    // 11 and -1 lie just outside the accepted range at either end, and 1000 lies far outside it.
    for (int type : {11, -1, 1000}) {
        const auto e = CatchThrown(type, true);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->GetType(), 0);
        EXPECT_THAT(e->GetDevString(), StartsWith("SDException Type: Error"));
        EXPECT_EQ(e->GetError(), "It broke.");
        EXPECT_EQ(e->GetDetails(), "At step 3.");
        EXPECT_EQ(e->GetFilename(), "caller.cpp");
        EXPECT_EQ(e->GetLineNum(), 77u);
        EXPECT_TRUE(e->IsAutoDelete());
    }
    // 10 is the highest type that is kept, so this pins the upper edge against the 11 above.
    const auto kept = CatchThrown(10, false);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetType(), 10);
}

// Failures log at level 2, cancellations at level 0, each in the located
// form of the throwing function; at level 3 nothing is written.
TEST_F(SDExceptionLogTest, ThrowLogsDeveloperTextByWarnFlagAndLevel) {
    // A line passes when its own level is at least the level set. The cancellation row at level 1
    // writes nothing because 0 is below 1, and the failure row at level 3 writes nothing because 2
    // is below 3.
    const struct {
        int level;
        bool warn;
        const char* expected;  // null: nothing logged
    } rows[] = {
        {2, true, "WARN qvsd : SDException Type: File Error Text: It broke. Details: At step 3. FileName: caller.cpp "
                  "LineNum: 77\t"},
        {0, false, "DEBUG qvsd : SDException Type: File Error Text: It broke. Details: At step 3. FileName: "
                   "caller.cpp LineNum: 77\t"},
        {1, false, nullptr},
        {3, true, nullptr},
    };
    basalt_test::SharedLog& log = m_log;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.level);
        log.Mark(row.level);
        auto e = CatchThrown(2, row.warn);
        ASSERT_NE(e, nullptr);
        e.reset();
        const std::string text = log.Since();
        if (row.expected == nullptr) {
            EXPECT_EQ(text, "");
            continue;
        }
        EXPECT_THAT(text, HasSubstr(row.expected));
        EXPECT_THAT(text, HasSubstr("ThrowSDExceptionFn("));
    }
}

TEST_F(SDExceptionLogTest, ThrowMacrosPassTheCallersLocation) {
    int line = 0;
    try {
        // The throwing macro must stay on the line directly after this one. A comment or blank
        // line between them would make the expected number wrong.
        line = __LINE__ + 1;
        THROW_SD_EXCEPTION(5, "No network.", nullptr);
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetType(), 5);
        EXPECT_EQ(e->GetLineNum(), static_cast<uint32_t>(line));
        // Only the end of the path is compared, since the compiler may be given the file by a
        // relative or an absolute path.
        EXPECT_THAT(e->GetFilename(), HasSubstr("sdexception_test.cpp"));
    }
    try {
        THROW_SD_CANCEL();
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetType(), 10);
        EXPECT_EQ(e->GetError(), "The user cancelled the operation.");
    }
}

// Silent types show nothing and answer OK; the others show the user text
// with the information icon and return the answer.
TEST_F(ReportTest, ReportSDExceptionShowsAllButSilentTypes) {
    for (int type : {9, 10}) {
        bool deleted = false;
        // The exception is freed even though nothing is shown, so a silent type doesn't leak when
        // the delete flag is set.
        EXPECT_EQ(ReportSDException(new TrackedSDException(type, "quiet", nullptr, &deleted), nullptr, true),
                  kSDAnswerOK);
        EXPECT_TRUE(deleted) << type;
    }
    EXPECT_TRUE(m_shown.empty());

    bool deleted = false;
    EXPECT_EQ(ReportSDException(new TrackedSDException(2, "Disk full.", "Free space.", &deleted), nullptr, true),
              m_answer);
    EXPECT_TRUE(deleted);
    // Stops the test here on a wrong count, because the next lines index into the vector.
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].text, "Disk full.\n\nFree space.");
    EXPECT_EQ(m_shown[0].style, kSDMessageBoxIconInformation);

    // Without the delete flag the caller still owns it; ReportError is the same report.
    deleted = false;
    auto* kept = new TrackedSDException(7, "Wrong date.", nullptr, &deleted);
    EXPECT_EQ(ReportSDException(kept, nullptr, false), m_answer);
    EXPECT_FALSE(deleted);
    // The arguments have no effect on the outcome: the same text is shown and the hook's answer
    // comes back, and the exception stays alive.
    EXPECT_EQ(kept->ReportError(99, 99), m_answer);
    EXPECT_FALSE(deleted);
    // One report from the first exception and two from the kept one.
    ASSERT_EQ(m_shown.size(), 3u);
    EXPECT_EQ(m_shown[2].text, "Wrong date.");
    kept->Delete();
    EXPECT_TRUE(deleted);
}

// Unlike ReportSDException, this call takes no delete flag, so the pointer must not be used after
// it returns.
TEST_F(ReportTest, FrameworkExceptionsAreShownAndAlwaysDeleted) {
    bool deleted = false;
    EXPECT_EQ(ReportMFCException(new FrameworkException("Out of paper.", &deleted), nullptr), m_answer);
    EXPECT_TRUE(deleted);
    deleted = false;
    // With no message the report falls back to the same general text that ReportUnknownException
    // shows.
    ReportMFCException(new FrameworkException("", &deleted), nullptr);
    EXPECT_TRUE(deleted);
    // Messages are read up to 2047 characters.
    deleted = false;
    ReportMFCException(new FrameworkException(std::string(3000, 'm'), &deleted), nullptr);
    ReportUnknownException(nullptr);
    ASSERT_EQ(m_shown.size(), 4u);
    EXPECT_EQ(m_shown[0].text, "Out of paper.");
    EXPECT_EQ(m_shown[1].text, "An unspecified error occurred.");
    EXPECT_EQ(m_shown[2].text, std::string(2047, 'm'));
    EXPECT_EQ(m_shown[3].text, "An unspecified error occurred.");
    for (const Shown& shown : m_shown)
        EXPECT_EQ(shown.style, kSDMessageBoxIconInformation);
}

// Without a user interface the report goes to standard error and the log,
// and the answer is OK.
TEST_F(ReportTest, WithoutHookReportGoesToStandardErrorAndLog) {
    // TearDown still restores the earlier hook, so clearing it here affects this test alone.
    SetSDReportHook(nullptr);
    bool deleted = false;
    ::testing::internal::CaptureStderr();
    const int answer = ReportSDException(new TrackedSDException(1, "Bad value.", "Row 4.", &deleted), nullptr, true);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, kSDAnswerOK);
    EXPECT_EQ(err, "Bad value.\n\nRow 4.\n");
    // The log keeps the report on one line: the two line breaks before "Row 4." become two spaces,
    // while standard error shows them as they are.
    EXPECT_THAT(m_log.Since(), HasSubstr("ERROR qvsd : Reported to the user: Bad value.  Row 4.\n"));
    EXPECT_TRUE(m_shown.empty());
}

TEST(CExceptionDelete, OnlyAutoDeleteExceptionsDeleteThemselves) {
    // False marks the object as not owning its own memory, which turns Delete into a call without
    // effect.
    CException onStack(false);
    onStack.Delete();  // must not free a stack object
    EXPECT_FALSE(onStack.IsAutoDelete());
}

// A family thrown by pointer without Delete (the logon exchange's) is taken
// the same way and freed with delete, on every way out of the handler.
TEST(CExceptionDelete, AFamilyWithoutDeleteIsFreedWithDelete) {
    struct PlainThrown {
        bool* freed;
        ~PlainThrown() { *freed = true; }
    };
    bool freed = false;
    try {
        throw new PlainThrown{&freed};
    } catch (PlainThrown* caught) {
        // The owner ends with the handler's block, so the flag is still false inside it and true
        // right after.
        const auto e = TakeException(caught);
        EXPECT_FALSE(freed);
    }
    EXPECT_TRUE(freed);
}

// The catcher's location as header, then the user text; deleted on request
// even when the level drops the lines.
TEST_F(SDExceptionLogTest, LogSDExceptionWritesHeaderAndUserText) {
    basalt_test::SharedLog& log = m_log;
    log.Mark(1);
    bool deleted = false;
    LogSDException(new TrackedSDException(3, "No table.", "Name: X", &deleted), "catcher.cpp", 501, true);
    EXPECT_TRUE(deleted);
    std::string text = log.Since();
    EXPECT_THAT(text, HasSubstr("INFO qvsd :   SD Exception Logged: (catcher.cpp) (501) \n"));
    EXPECT_THAT(text, HasSubstr("INFO qvsd : No table.\n\nName: X\n"));

    // The lines go out at level 1, so level 2 drops them and only the ownership rules remain to be
    // seen.
    log.Mark(2);
    deleted = false;
    auto* kept = new TrackedSDException(3, "No table.", nullptr, &deleted);
    LogSDException(kept, "catcher.cpp", 502, false);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(log.Since(), "");
    // The macro deletes the exception, so the pointer is dead afterwards. The flag turns true
    // although the level is still 2.
    LOG_SD_EXCEPTION(kept);
    EXPECT_TRUE(deleted);
}

TEST_F(SDExceptionLogTest, FrameworkAndUnknownExceptions) {
    basalt_test::SharedLog& log = m_log;
    log.Mark(1);
    bool deleted = false;
    LogMFCException(new FrameworkException("Printer offline.", &deleted), "view.cpp", 33);
    EXPECT_TRUE(deleted);
    std::string text = log.Since();
    EXPECT_THAT(text, HasSubstr("INFO qvsd :   MFC Exception Logged: (view.cpp) (33) \n"));
    EXPECT_THAT(text, HasSubstr("INFO qvsd : Printer offline.\n"));

    // No message: an unknown exception, located, at level 2.
    log.Mark(1);
    deleted = false;
    LogMFCException(new FrameworkException("", &deleted), "view.cpp", 34);
    EXPECT_TRUE(deleted);
    text = log.Since();
    EXPECT_THAT(text, HasSubstr("WARN qvsd :   Unk Exception Logged: (view.cpp) (34) \t"));
    EXPECT_THAT(text, HasSubstr("LogUnknownException("));
    EXPECT_THAT(text, Not(HasSubstr("MFC Exception")));

    // Unknown exceptions are written at level 2, so level 3 suppresses them.
    log.Mark(3);
    LogUnknownException("view.cpp", 35);
    EXPECT_EQ(log.Since(), "");
}

TEST(SDExceptionFormat, FormatSDErrorReplacesTheResult) {
    std::string result = "old";
    FormatSDError(result, "%s failed (%d%%)", "Copy", 42);
    EXPECT_EQ(result, "Copy failed (42%)");
    // A long result must arrive whole, so the function can't cut at a smaller fixed size. The
    // temporary string lives until the call has ended, which keeps its pointer valid.
    FormatSDError(result, "%s", std::string(5000, 'z').c_str());
    EXPECT_EQ(result, std::string(5000, 'z'));
}

TEST(LogWin32Error, CodeAndSystemText) {
    CLogWin32Error notFound(2);
    EXPECT_EQ(notFound.GetCode(), 2u);
    EXPECT_EQ(notFound.ToString(), std::string(" GetLastError() = 2; ") + std::strerror(2));

    // The constructor without arguments takes the code from errno, so nothing that may change
    // errno can stand between these two lines.
    errno = EACCES;
    CLogWin32Error fromErrno;
    EXPECT_EQ(fromErrno.GetCode(), static_cast<uint32_t>(EACCES));
    EXPECT_EQ(fromErrno.ToString(), " GetLastError() = 13; " + std::string(std::strerror(EACCES)));

    // No system message: the prefix alone.
    EXPECT_EQ(CLogWin32Error(99999).ToString(), " GetLastError() = 99999; ");
    // The code is held unsigned but printed as signed, so 0xFFFFFFFF appears as -1.
    EXPECT_EQ(CLogWin32Error(0xFFFFFFFFu).ToString(), " GetLastError() = -1; ");

    CLogWin32Error copy(notFound);
    EXPECT_EQ(copy.ToString(), notFound.ToString());
    // Assignment must replace both the code and the text: the copy held 2 and now gives 13 with
    // the matching message.
    copy = fromErrno;
    EXPECT_EQ(copy.GetCode(), 13u);
    EXPECT_EQ(copy.ToString(), fromErrno.ToString());
}

}  // namespace
