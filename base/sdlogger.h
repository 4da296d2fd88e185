// The process-wide log of every deliverable: one log4cpp category ("qvsd")
// with one size-limited rolling file, made 0600 whatever the umask (it holds
// case names and paths).
//
// The main program configures it once at start-up (InitLoggerWithLogFileName)
// and tears it down at exit (Destroy); everything else only writes through the
// SDLogPP functions. Writing before configuration creates the log with its
// defaults. Nothing here throws or shows a message.
//
// Threads: lines may be written from any thread, and the first line of the
// process may come from several at once: the log is made exactly once. The
// level may be changed from any thread. Start-up and tear-down happen on the
// main thread; tear-down while no worker writes.
#pragma once

#include "base/basalt_export.h"

#include <string>

class BASALT_EXPORT CSDLogger {
public:
    CSDLogger() = default;
    CSDLogger(const CSDLogger&) = default;
    CSDLogger& operator=(const CSDLogger&) = default;
    virtual ~CSDLogger() = default;

    static const unsigned int k_nMaxFileSize = 20971520;
    static const unsigned int k_nMaxBackupIndex = 5;

    // What the log is set to, as one consistent copy (diagnostics and tests);
    // reading it creates nothing.
    struct State {
        bool bCreated = false;   // a logger lives
        bool bShutDown = false;  // torn down for good
        int nRefCount = 0;       // start-up calls less tear-downs
        std::string strLogFileName;  // empty: the default file (or none)
        unsigned int nMaxFileSize = k_nMaxFileSize;
        unsigned int nMaxBackupIndex = k_nMaxBackupIndex;
        bool bAddThreadId = false;
        int nLogLevel = 1;
    };
    static State GetState();

    // The live logger, created on first use (once, whichever threads race
    // for it); none after shut-down. A file that cannot be opened is said
    // once on standard error; the logger then exists and drops every line.
    static CSDLogger* GetLogger();
    // Counted start-up call: only the call that brings the count to 1 applies
    // its settings, and only when nothing was logged before.
    static void InitLoggerWithLogFileName(const std::string& fileName, unsigned int maxFileSize,
                                          unsigned int maxBackupIndex, bool addThreadId);
    // Counted tear-down; the call that brings the count to 0 shuts the log down
    // for the rest of the process.
    static void Destroy();

    // The file used when no name was configured:
    // $XDG_STATE_HOME/quovella/QVlog.txt (~/.local/state when unset or not
    // absolute). Its folders are made (0700) when the log opens.
    static std::string DefaultLogFileName();

    // 0 debug .. 4 fatal; any other value means 3.
    void SetLogLevel(int level);
    // level >= the current level.
    bool LoggingAtLevel(int level) const;
    // One line as given (levels other than 1..4 at debug priority); the
    // category's priority filters, not LoggingAtLevel.
    void Log(int level, const std::string& text);
    // "Environment Variables:" and one line per variable; the values of
    // names that look secret (PASS, PWD, SECRET, TOKEN, KEY, CREDENTIAL)
    // are masked.
    void LogEnvironmentalVariables(int level);
    // The configured path; empty when the default file (or none) is used.
    std::string GetLogFileName() const;

protected:
    bool Initialize();
    bool DeInitialize();
};

BASALT_EXPORT void SDLogPP(int level, const std::string& text);
BASALT_EXPORT void SDLogPPF(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
BASALT_EXPORT void SDLogPPDebug(const std::string& text);
BASALT_EXPORT void SDLogPPDebugF(const char* format, ...) __attribute__((format(printf, 1, 2)));
BASALT_EXPORT void SDLogPPInfo(const std::string& text);
BASALT_EXPORT void SDLogPPInfoF(const char* format, ...) __attribute__((format(printf, 1, 2)));
BASALT_EXPORT void SDLogPPWarn(const std::string& text);
BASALT_EXPORT void SDLogPPWarnF(const char* format, ...) __attribute__((format(printf, 1, 2)));
BASALT_EXPORT void SDLogPPError(const std::string& text);
BASALT_EXPORT void SDLogPPErrorF(const char* format, ...) __attribute__((format(printf, 1, 2)));
BASALT_EXPORT void SDLogPPFatal(const std::string& text);

// True when a line of this level would be written (a logger exists and the
// level passes). Callers test it before building expensive texts.
BASALT_EXPORT bool SDLoggingAtLevel(int level);

// The located form: message, tab, file, blank, line, blank, signature.
BASALT_EXPORT std::string SDLocatedText(const std::string& message, const char* file, int line,
                                        const char* signature);

// Located lines at levels 0, 2, 3, 4; level 1 takes the message alone. The
// text is only built when the level passes.
#define SD_LOG_LOCATED(level, message)                                                           \
    do {                                                                                         \
        if (SDLoggingAtLevel(level))                                                             \
            SDLogPP((level), SDLocatedText((message), __FILE__, __LINE__, __PRETTY_FUNCTION__)); \
    } while (0)
#define SDLOG_DEBUG(message) SD_LOG_LOCATED(0, message)
#define SDLOG_INFO(message)                  \
    do {                                     \
        if (SDLoggingAtLevel(1))             \
            SDLogPPInfo(std::string(message)); \
    } while (0)
#define SDLOG_WARN(message) SD_LOG_LOCATED(2, message)
#define SDLOG_ERROR(message) SD_LOG_LOCATED(3, message)
#define SDLOG_FATAL(message) SD_LOG_LOCATED(4, message)

// Marks code that is not written yet (plain form: the text is not a format).
#define SDLOG_UNIMPLEMENTED()                                                                 \
    SDLogPP(3, std::string("UNIMPLEMENTED CODE section.\nFile: ") + __FILE__ + "\nLine: " +   \
                   std::to_string(__LINE__) + "\nDatetime: " + __DATE__ + " " + __TIME__)
