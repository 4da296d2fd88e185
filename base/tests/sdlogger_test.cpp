// The logger's state is process-wide and its shut-down is final, so each
// lifecycle test runs its steps in a fresh child process (threadsafe death
// tests re-execute the binary) and the parent reads the log file back.
#include "base/sdlogger.h"
#include "base/sdlogtime.h"
#include "base/tests/test_log.h"
#include "testsupport/env.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <log4cpp/Category.hh>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using basalt_test::ReadWholeFile;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// In a child: report the failed condition on stderr and exit non-zero, which
// the parent's EXPECT_EXIT shows.
#define CHILD_CHECK(cond)                                                               \
    do {                                                                                \
        if (!(cond)) {                                                                  \
            std::fprintf(stderr, "child check failed: %s (line %d)\n", #cond, __LINE__); \
            std::_Exit(1);                                                              \
        }                                                                               \
    } while (0)

int CategoryPriority() { return log4cpp::Category::getInstance("qvsd").getPriority(); }

// A temporary folder shared by the parent and its re-executed child: the
// parent makes it and passes its name down in the environment.
class LoggerProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        const char* inherited = std::getenv("BASALT_TEST_DIR");
        if (inherited != nullptr && *inherited != '\0') {
            m_dir = inherited;
            return;
        }
        std::string pattern = (fs::temp_directory_path() / "basalt-log-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_owner = true;
        ::setenv("BASALT_TEST_DIR", m_dir.c_str(), 1);
        // Children start with the default location inside the folder and no
        // debugger output.
        ::setenv("XDG_STATE_HOME", (m_dir + "/state").c_str(), 1);
        ::unsetenv("QUOVELLA_DEBUG_OUTPUT");
    }
    void TearDown() override {
        if (!m_owner)
            return;
        ::unsetenv("BASALT_TEST_DIR");
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    std::string DefaultLog() const { return m_dir + "/state/quovella/QVlog.txt"; }

    // Runs the steps in a fresh process; they end the process themselves
    // only on failure.
    static void InChild(const std::function<void()>& steps) {
        EXPECT_EXIT(
            {
                steps();
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }

    qvtest::ScopedEnv m_xdg{"XDG_STATE_HOME", std::getenv("XDG_STATE_HOME")};
    qvtest::ScopedEnv m_debug{"QUOVELLA_DEBUG_OUTPUT", std::getenv("QUOVELLA_DEBUG_OUTPUT")};
    std::string m_dir;
    bool m_owner = false;
};

// Guards the Linux stand-in for "/QVlog.txt": XDG state folder, then the home.
TEST(SDLoggerDefaultFile, FollowsXdgStateHomeThenHome) {
    struct Row {
        const char* state;
        const char* home;
        const char* expected;
    };
    const Row rows[] = {
        {"/srv/state", "/home/u", "/srv/state/quovella/QVlog.txt"},
        {"/srv/state/", "/home/u", "/srv/state/quovella/QVlog.txt"},
        {nullptr, "/home/u", "/home/u/.local/state/quovella/QVlog.txt"},
        {"", "/home/u", "/home/u/.local/state/quovella/QVlog.txt"},
        // A relative XDG_STATE_HOME is invalid by the XDG rules.
        {"relative/state", "/home/u", "/home/u/.local/state/quovella/QVlog.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        qvtest::ScopedEnv state("XDG_STATE_HOME", row.state);
        qvtest::ScopedEnv home("HOME", row.home);
        EXPECT_EQ(CSDLogger::DefaultLogFileName(), row.expected);
    }
}

// Local date and time with milliseconds and the offset from UTC, east and
// west, whole and half hours.
TEST(SDLoggerTimeStamp, LocalIsoTimeWithOffset) {
    const struct Row {
        const char* tz;
        long long seconds;
        int micro;
        const char* expected;
    } rows[] = {
        {"UTC0", 1797522002, 123456, "2026-12-17T15:40:02.123+00:00"},
        {"<+0530>-5:30", 1797522002, 999999, "2026-12-17T21:10:02.999+05:30"},
        {"<-0330>3:30", 1797522002, 0, "2026-12-17T12:10:02.000-03:30"},
        // Daylight saving time: the offset in force on that day.
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1782864000, 5000, "2026-07-01T02:00:00.005+02:00"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1797522002, 5000, "2026-12-17T16:40:02.005+01:00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tz);
        qvtest::ScopedEnv tz("TZ", row.tz);
        ::tzset();
        EXPECT_EQ(SDLogTimeStampText(row.seconds, row.micro), row.expected);
    }
    ::tzset();
}

TEST(SDLoggerLocatedText, MessageTabFileLineSignature) {
    EXPECT_EQ(SDLocatedText("Open failed", "util/xfile.cpp", 120, "bool XFile::Open()"),
              "Open failed\tutil/xfile.cpp 120 bool XFile::Open()");
}

// A line before start-up creates the default log (level 3, default size and
// backups); the start-up call that follows keeps it and only warns.
TEST_F(LoggerProcessTest, WriteBeforeStartUpCreatesDefaultLogAndKeepsIt) {
    const std::string configured = Path("configured.log");
    InChild([&] {
        SDLogPPError("early error line");
        CHILD_CHECK(CSDLogger::GetState().bCreated);
        CHILD_CHECK(CSDLogger::GetState().nLogLevel == 3);
        CHILD_CHECK(CategoryPriority() == 300);
        CHILD_CHECK(CSDLogger::GetState().nMaxFileSize == 20971520u);
        CHILD_CHECK(CSDLogger::GetState().nMaxBackupIndex == 5u);
        SDLogPPWarn("warn dropped at level 3");
        CSDLogger::GetLogger()->SetLogLevel(2);  // let the warning through
        CSDLogger::InitLoggerWithLogFileName(configured, 100, 1, true);
        const CSDLogger::State after = CSDLogger::GetState();
        CHILD_CHECK(after.nRefCount == 1);
        CHILD_CHECK(after.strLogFileName.empty());
        CHILD_CHECK(after.nMaxFileSize == 20971520u);
        CHILD_CHECK(!after.bAddThreadId);
        SDLogPPError("error after start-up");
    });
    const std::string text = ReadWholeFile(DefaultLog());
    EXPECT_THAT(text, HasSubstr("ERROR qvsd : early error line\n"));
    EXPECT_THAT(text, HasSubstr("ERROR qvsd : error after start-up\n"));
    EXPECT_THAT(text, Not(HasSubstr("warn dropped")));
    EXPECT_THAT(text, HasSubstr("WARN qvsd : CSDLogger::InitLoggerWithLogFileName called after CSDLogger was "
                                "initialized. CSDLogger will continue to use the default log name.\n"));
    EXPECT_FALSE(fs::exists(configured));
    struct stat info {};
    ASSERT_EQ(::stat((m_dir + "/state/quovella").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// The text reaches the file as given; the printf forms turn the percent
// signs of their result into underscores.
TEST_F(LoggerProcessTest, PercentSignsPlainAndPrintfForms) {
    const std::string log = Path("percent.log");
    InChild([&] {
        CSDLogger::InitLoggerWithLogFileName(log, 1 << 20, 1, false);
        CSDLogger::GetLogger()->SetLogLevel(1);
        SDLogPPInfo("100% sure %s %d %%n");
        SDLogPPInfoF("rate %d%% of %s", 50, "a%b");
        SDLogPPF(3, "%s", "x%y");
        SDLogPPDebugF("debug %s", "dropped");
    });
    const std::string text = ReadWholeFile(log);
    EXPECT_THAT(text, HasSubstr("INFO qvsd : 100% sure %s %d %%n\n"));
    EXPECT_THAT(text, HasSubstr("INFO qvsd : rate 50_ of a_b\n"));
    EXPECT_THAT(text, HasSubstr("ERROR qvsd : x_y\n"));
    EXPECT_THAT(text, Not(HasSubstr("dropped")));
}

TEST_F(LoggerProcessTest, LevelsSetCategoryPriorities) {
    InChild([&] {
        CSDLogger::InitLoggerWithLogFileName(Path("levels.log"), 1 << 20, 1, false);
        CSDLogger* logger = CSDLogger::GetLogger();
        const struct {
            int set;
            int level;
            int priority;
        } rows[] = {{0, 0, 700}, {1, 1, 600}, {2, 2, 400}, {3, 3, 300}, {4, 4, 0},
                    {7, 3, 300}, {-1, 3, 300}, {5, 3, 300}};
        for (const auto& row : rows) {
            logger->SetLogLevel(row.set);
            CHILD_CHECK(CSDLogger::GetState().nLogLevel == row.level);
            CHILD_CHECK(CategoryPriority() == row.priority);
        }
        logger->SetLogLevel(7);
        CHILD_CHECK(logger->LoggingAtLevel(3));
        CHILD_CHECK(logger->LoggingAtLevel(4));
        CHILD_CHECK(!logger->LoggingAtLevel(2));
        CHILD_CHECK(SDLoggingAtLevel(3) && !SDLoggingAtLevel(2));
    });
}

// Levels outside 1..4 (0 included) go out at debug priority.
TEST_F(LoggerProcessTest, LogMapsLevelsToPriorities) {
    const std::string log = Path("priorities.log");
    InChild([&] {
        CSDLogger::InitLoggerWithLogFileName(log, 1 << 20, 1, false);
        CSDLogger* logger = CSDLogger::GetLogger();
        logger->SetLogLevel(0);
        logger->Log(0, "level zero");
        logger->Log(9, "level nine");
        logger->Log(-2, "level minus two");
        logger->Log(1, "level one");
        logger->Log(2, "level two");
        logger->Log(3, "level three");
        logger->Log(4, "level four");
        SDLogPPFatal("fatal function");
    });
    const std::string text = ReadWholeFile(log);
    for (const char* line : {"DEBUG qvsd : level zero\n", "DEBUG qvsd : level nine\n",
                             "DEBUG qvsd : level minus two\n", "INFO qvsd : level one\n",
                             "WARN qvsd : level two\n", "ERROR qvsd : level three\n", "FATAL qvsd : level four\n",
                             "FATAL qvsd : fatal function\n"})
        EXPECT_THAT(text, HasSubstr(line));
}

// Two start-up calls need two tear-downs; after the last one the log is
// closed for good and later lines create nothing.
TEST_F(LoggerProcessTest, CountedStartUpAndFinalShutDown) {
    const std::string log = Path("counted.log");
    InChild([&] {
        CSDLogger::InitLoggerWithLogFileName(log, 1 << 20, 1, false);
        CSDLogger::InitLoggerWithLogFileName(Path("second.log"), 1 << 20, 1, false);
        CHILD_CHECK(CSDLogger::GetState().nRefCount == 2);
        CHILD_CHECK(CSDLogger::GetLogger()->GetLogFileName() == log);
        CSDLogger::Destroy();
        CHILD_CHECK(CSDLogger::GetState().bCreated);
        SDLogPPError("still open");
        CSDLogger::Destroy();
        CHILD_CHECK(!CSDLogger::GetState().bCreated);
        CHILD_CHECK(CSDLogger::GetState().bShutDown);
        CHILD_CHECK(log4cpp::Category::getInstance("qvsd").getAllAppenders().empty());
        SDLogPPError("after shut-down");
        SDLogPPFatal("fatal after shut-down");
        CHILD_CHECK(CSDLogger::GetLogger() == nullptr);
        CHILD_CHECK(!SDLoggingAtLevel(4));
        // Shut-down is final: a new start-up call only counts.
        CSDLogger::InitLoggerWithLogFileName(log, 1 << 20, 1, false);
        CHILD_CHECK(CSDLogger::GetLogger() == nullptr);
    });
    const std::string text = ReadWholeFile(log);
    EXPECT_THAT(text, HasSubstr("ERROR qvsd : still open\n"));
    EXPECT_THAT(text, Not(HasSubstr("after shut-down")));
    EXPECT_FALSE(fs::exists(Path("second.log")));
    EXPECT_FALSE(fs::exists(Path("state")));
}

// An unbalanced tear-down drives the count below zero: the next start-up
// call applies nothing and the first line opens the default log.
TEST_F(LoggerProcessTest, TearDownWithoutStartUpMakesNextStartUpApplyNothing) {
    const std::string configured = Path("configured.log");
    InChild([&] {
        CSDLogger::Destroy();
        CHILD_CHECK(CSDLogger::GetState().nRefCount == -1);
        CSDLogger::InitLoggerWithLogFileName(configured, 1 << 20, 1, false);
        CHILD_CHECK(!CSDLogger::GetState().bCreated);
        SDLogPPError("into the default log");
    });
    EXPECT_FALSE(fs::exists(configured));
    EXPECT_THAT(ReadWholeFile(DefaultLog()), HasSubstr("into the default log"));
}

// A file that cannot be opened is said on standard error even without the
// debugger output; the logger stays usable and drops every line.
TEST_F(LoggerProcessTest, UnopenableFileIsReportedAndLinesAreDropped) {
    const std::string log = Path("no/such/folder/x.log");
    EXPECT_EXIT(
        {
            CSDLogger::InitLoggerWithLogFileName(log, 1 << 20, 1, false);
            CHILD_CHECK(CSDLogger::GetLogger() != nullptr);
            CHILD_CHECK(CSDLogger::GetState().strLogFileName.empty());
            CHILD_CHECK(log4cpp::Category::getInstance("qvsd").getAllAppenders().empty());
            SDLogPPFatal("goes nowhere");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "^CSDLogger::Initialize failed to open log file\\.\n$");
    EXPECT_FALSE(fs::exists(log));
    EXPECT_FALSE(fs::exists(Path("state")));
}

// The debugger output (standard error) speaks only when asked to.
TEST_F(LoggerProcessTest, DebuggerOutputOnlyWhenEnabled) {
    const std::string log = Path("debug.log");
    const auto steps = [&] {
        CSDLogger::InitLoggerWithLogFileName(log, 1 << 20, 1, false);
        std::_Exit(0);
    };
    EXPECT_EXIT(steps(), ::testing::ExitedWithCode(0), ::testing::IsEmpty());
    ::setenv("QUOVELLA_DEBUG_OUTPUT", "1", 1);
    EXPECT_EXIT(steps(), ::testing::ExitedWithCode(0),
                "^CSDLogger::InitLoggerWithLogFileName\nCSDLogger::InitLoggerWithLogFileName calling GetLogger\n"
                "CSDLogger::Initialize\nCSDLogger::Initialize creating new log file " +
                    log + "\n$");
}

// With the thread-id option every line names the thread that wrote it.
TEST_F(LoggerProcessTest, ThreadIdPrefix) {
    const std::string log = Path("threads.log");
    InChild([&] {
        CSDLogger::InitLoggerWithLogFileName(log, 1 << 20, 1, true);
        CSDLogger::GetLogger()->SetLogLevel(1);
        SDLogPPInfo("from main");
        std::thread([] { SDLogPPInfo("from worker"); }).join();
    });
    const std::string text = ReadWholeFile(log);
    std::smatch main, worker;
    ASSERT_TRUE(std::regex_search(text, main, std::regex("INFO qvsd : \\[([0-9]+)\\] from main\n")));
    ASSERT_TRUE(std::regex_search(text, worker, std::regex("INFO qvsd : \\[([0-9]+)\\] from worker\n")));
    EXPECT_NE(main[1].str(), worker[1].str());
}

// The configured size and backup count reach the appender.
TEST_F(LoggerProcessTest, RollsOverAndKeepsConfiguredBackups) {
    const std::string log = Path("roll.log");
    InChild([&] {
        CSDLogger::InitLoggerWithLogFileName(log, 400, 2, false);
        CSDLogger::GetLogger()->SetLogLevel(1);
        for (int i = 0; i < 60; ++i)
            SDLogPPInfoF("line %02d of the rolling test, padded to some length", i);
    });
    EXPECT_TRUE(fs::exists(log));
    EXPECT_TRUE(fs::exists(log + ".1"));
    EXPECT_TRUE(fs::exists(log + ".2"));
    EXPECT_FALSE(fs::exists(log + ".3"));
    EXPECT_LT(fs::file_size(log), 400u + 200u);
    // The newest lines survive, the oldest went with the dropped backups.
    const std::string kept = ReadWholeFile(log + ".2") + ReadWholeFile(log + ".1") + ReadWholeFile(log);
    EXPECT_THAT(kept, HasSubstr("line 59 of the rolling test"));
    EXPECT_THAT(kept, Not(HasSubstr("line 00 of the rolling test")));
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
}

// The log holds case names and paths: 0600 whatever the umask lets through
// or takes away, for the first file, the files after a roll-over, the
// default file, and a file an older build left 0644.
TEST_F(LoggerProcessTest, LogFilesAreOwnerOnlyWhateverTheUmask) {
    const struct {
        const char* name;
        mode_t umask;
    } rows[] = {{"umask-000", 0}, {"umask-022", 022}, {"umask-277", 0277}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string log = Path(std::string(row.name) + ".log");
        InChild([&] {
            ::umask(row.umask);
            CSDLogger::InitLoggerWithLogFileName(log, 400, 1, false);
            CSDLogger::GetLogger()->SetLogLevel(1);
            for (int i = 0; i < 30; ++i)
                SDLogPPInfoF("line %02d, long enough to roll the file over", i);
        });
        EXPECT_EQ(ModeOf(log), 0600u);
        EXPECT_EQ(ModeOf(log + ".1"), 0600u);
    }

    InChild([] {
        ::umask(0);
        SDLogPPError("into the default log");
    });
    EXPECT_EQ(ModeOf(DefaultLog()), 0600u);
    EXPECT_EQ(ModeOf(m_dir + "/state/quovella"), 0700u);

    const std::string old = Path("old.log");
    basalt_test::WriteWholeFile(old, "an older build's line\n");
    ASSERT_EQ(::chmod(old.c_str(), 0644), 0);
    InChild([&] { CSDLogger::InitLoggerWithLogFileName(old, 1 << 20, 1, false); });
    EXPECT_EQ(ModeOf(old), 0600u);
}

// Many threads whose lines are the first of the process: one logger, one
// appender, every line written once into the one file.
TEST_F(LoggerProcessTest, ThreadsRacingForTheFirstLineMakeOneLog) {
    constexpr int kThreads = 32;
    InChild([] {
        std::atomic<int> waiting{kThreads};
        std::vector<CSDLogger*> seen(kThreads, nullptr);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                // All start together, so that they meet in the creation.
                waiting.fetch_sub(1);
                while (waiting.load() > 0) {
                }
                seen[size_t(i)] = CSDLogger::GetLogger();
                SDLogPPErrorF("first line from thread %02d", i);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (CSDLogger* logger : seen)
            CHILD_CHECK(logger != nullptr && logger == seen[0]);
        CHILD_CHECK(log4cpp::Category::getInstance("qvsd").getAllAppenders().size() == 1);
    });
    const std::string text = ReadWholeFile(DefaultLog());
    for (int i = 0; i < kThreads; ++i) {
        char line[64];
        std::snprintf(line, sizeof(line), "ERROR qvsd : first line from thread %02d\n", i);
        const std::string wanted(line);
        size_t count = 0;
        for (size_t at = text.find(wanted); at != std::string::npos; at = text.find(wanted, at + 1))
            ++count;
        EXPECT_EQ(count, 1u) << wanted;
    }
}

// One line per variable, drive entries ("=C:=...") skipped, secrets masked.
TEST_F(LoggerProcessTest, EnvironmentVariablesSkipDriveEntriesAndMaskSecrets) {
    const std::string log = Path("env.log");
    InChild([&] {
        CSDLogger::InitLoggerWithLogFileName(log, 1 << 20, 1, false);
        CSDLogger::GetLogger()->SetLogLevel(1);
        static char entries[][64] = {"PATH=/usr/bin",
                                     "=C:=C:\\work",
                                     "DB_Password=hunter2",
                                     "api_token=tok-98765",
                                     "QV_MODE=a=b",
                                     "EMPTY=",
                                     "A_NAME_LONGER_THAN_THE_FIELD_WIDTH=long"};
        static char* fake[] = {entries[0], entries[1], entries[2], entries[3],
                               entries[4], entries[5], entries[6], nullptr};
        environ = fake;
        CSDLogger::GetLogger()->LogEnvironmentalVariables(1);
    });
    const std::string text = ReadWholeFile(log);
    for (const char* line : {"INFO qvsd : Environment Variables:\n",
                             "INFO qvsd :   PATH                    = /usr/bin\n",
                             "INFO qvsd :   DB_Password             = ********\n",
                             "INFO qvsd :   api_token               = ********\n",
                             "INFO qvsd :   QV_MODE                 = a=b\n",
                             "INFO qvsd :   EMPTY                   = \n",
                             "INFO qvsd :   A_NAME_LONGER_THAN_THE_FIELD_WIDTH= long\n"})
        EXPECT_THAT(text, HasSubstr(line));
    EXPECT_THAT(text, Not(HasSubstr("hunter2")));
    EXPECT_THAT(text, Not(HasSubstr("tok-98765")));
    EXPECT_THAT(text, Not(HasSubstr("C:\\work")));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7);
}

int s_built = 0;
std::string Built(const char* text) {
    ++s_built;
    return text;
}

// The kit's macros: located lines at 0, 2, 3, 4, the message alone at 1,
// and no text built when the level does not pass.
// Every line begins with the local time stamp, then the priority and the
// category.
TEST_F(LoggerProcessTest, LinesBeginWithTheLocalTime) {
    const std::string log = Path("stamp.log");
    InChild([&] {
        CSDLogger::InitLoggerWithLogFileName(log, 1 << 20, 1, false);
        SDLogPPError("first");
        SDLogPPError("second");
    });
    const std::string text = ReadWholeFile(log);
    const std::regex line("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}[+-][0-9]{2}:[0-9]{2} "
                          "ERROR qvsd : (first|second)\n");
    EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), line), std::sregex_iterator()), 2) << text;
}

TEST_F(LoggerProcessTest, MacrosWriteLocatedLines) {
    const std::string log = Path("macros.log");
    InChild([&] {
        CSDLogger::InitLoggerWithLogFileName(log, 1 << 20, 1, false);
        CSDLogger::GetLogger()->SetLogLevel(0);
        SDLOG_WARN("warn here");
        SDLOG_INFO("info here");
        SDLOG_UNIMPLEMENTED();
        CSDLogger::GetLogger()->SetLogLevel(3);
        SDLOG_DEBUG(Built("never"));
        SDLOG_WARN(Built("never"));
        CHILD_CHECK(s_built == 0);
        SDLOG_ERROR(Built("error here"));
        CHILD_CHECK(s_built == 1);
    });
    const std::string text = ReadWholeFile(log);
    // The file is named from the top of the source tree, whichever form
    // the compiler was handed (absolute, or relative to the build folder).
    EXPECT_TRUE(std::regex_search(text, std::regex("WARN qvsd : warn here\tbase/tests/sdlogger_test\\.cpp [0-9]+ .+\n")))
        << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("ERROR qvsd : error here\tbase/tests/sdlogger_test\\.cpp [0-9]+ .+\n")));
    EXPECT_THAT(text, HasSubstr("INFO qvsd : info here\n"));
    EXPECT_TRUE(std::regex_search(
        text, std::regex("ERROR qvsd : UNIMPLEMENTED CODE section\\.\nFile: base/tests/sdlogger_test\\.cpp\nLine: [0-9]+\n"
                         "Datetime: [A-Z][a-z]{2} [ 0-9]{2} [0-9]{4} [0-9:]{8}\n")));
    EXPECT_THAT(text, Not(HasSubstr("never")));
}

}  // namespace
