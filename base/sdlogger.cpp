// The process-wide log over one log4cpp category with a rolling file.
#include "base/sdlogger.h"
#include "base/sdlogtime.h"

#include <log4cpp/Category.hh>
#include <log4cpp/Layout.hh>
#include <log4cpp/LoggingEvent.hh>
#include <log4cpp/Priority.hh>
#include <log4cpp/RollingFileAppender.hh>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <pwd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

extern char** environ;

namespace {

const char* const kCategoryName = "qvsd";
const char* const kAppenderName = "RollingFileAppender";
const char* const kDefaultFileName = "QVlog.txt";

// The log holds case names and paths: owner only.
constexpr mode_t kLogFileMode = 0600;

// The rolling appender of the log. It exists as a class of its own so that
// the log's appender is recognisable; it adds a way to ask whether the file
// could be opened, which log4cpp keeps to subclasses, and gives every file
// it opens (the first and each one after a roll-over) its mode exactly:
// open() would let the umask decide.
class CSDRollingFileAppender : public log4cpp::RollingFileAppender {
public:
    CSDRollingFileAppender(const std::string& name, const std::string& fileName, size_t maxFileSize,
                           unsigned int maxBackupIndex, bool append, mode_t mode)
        : log4cpp::RollingFileAppender(name, fileName, maxFileSize, maxBackupIndex, append, mode) {
        FixMode();
    }
    ~CSDRollingFileAppender() override = default;

    bool IsOpen() const { return _fd >= 0; }

    void rollOver() override {
        log4cpp::RollingFileAppender::rollOver();
        FixMode();
    }

private:
    // Also narrows a file an older build left 0644. A file of another owner
    // keeps its mode; it is written all the same.
    void FixMode() {
        if (_fd >= 0)
            (void)::fchmod(_fd, _mode);  // a file of another owner keeps its mode; the log cannot report on itself
    }
};

// log4cpp's basic layout with the time as a reader wants it: local date and
// time (ISO 8601, with milliseconds and the offset from UTC) in place of
// seconds since the epoch. One line per message.
class CSDLogLayout : public log4cpp::Layout {
public:
    std::string format(const log4cpp::LoggingEvent& event) override {
        std::string line = SDLogTimeStampText(event.timeStamp.getSeconds(), event.timeStamp.getMicroSeconds());
        line += ' ';
        line += log4cpp::Priority::getPriorityName(event.priority);
        line += ' ';
        line += event.categoryName;
        line += ' ';
        line += event.ndc;
        line += ": ";
        line += event.message;
        line += '\n';
        return line;
    }
};

// Everything the log keeps, private to this file. Made once and never
// destroyed, so that lines written during static destruction find it.
struct LoggerState {
    std::mutex lock;  // start-up, tear-down, creation and the settings
    std::once_flag created;
    std::atomic<CSDLogger*> logger{nullptr};
    std::atomic<bool> shutDown{false};
    std::atomic<int> level{1};
    int refCount = 0;  // under the lock
    // The settings: written only under the lock and only before the logger
    // is published, so that writers, who reach them through the published
    // logger, read them without it.
    std::string fileName;  // empty: the default file
    unsigned int maxFileSize = CSDLogger::k_nMaxFileSize;
    unsigned int maxBackupIndex = CSDLogger::k_nMaxBackupIndex;
    bool addThreadId = false;
};

LoggerState& LogState() {
    static LoggerState* const state = new LoggerState;
    return *state;
}

// Held while the logger lives; the category owns the appender and the
// appender owns the layout, so these only point.
CSDRollingFileAppender* s_pAppender = nullptr;
log4cpp::Layout* s_pLayout = nullptr;

// The debugger output of this platform: standard error, when asked for.
void DebugOutput(const std::string& text) {
    const char* flag = std::getenv("QUOVELLA_DEBUG_OUTPUT");
    if (flag == nullptr || *flag == '\0')
        return;
    std::fputs(text.c_str(), stderr);
}

log4cpp::Category& LogCategory() { return log4cpp::Category::getInstance(kCategoryName); }

std::string FormatV(const char* format, va_list args) {
    if (format == nullptr)
        return std::string();
    va_list copy;
    va_copy(copy, args);
    char small[512];
    int needed = std::vsnprintf(small, sizeof(small), format, copy);
    va_end(copy);
    if (needed < 0)
        return std::string();
    if (static_cast<size_t>(needed) < sizeof(small))
        return std::string(small, static_cast<size_t>(needed));
    std::string result(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(result.data(), result.size(), format, args);
    result.resize(static_cast<size_t>(needed));
    return result;
}

// The printf forms keep percent signs of their result out of the file.
std::string PercentToUnderscore(std::string text) {
    for (char& c : text)
        if (c == '%')
            c = '_';
    return text;
}

void LogFormatted(int level, const char* format, va_list args) {
    CSDLogger* logger = CSDLogger::GetLogger();
    if (logger == nullptr || !logger->LoggingAtLevel(level))
        return;
    logger->Log(level, PercentToUnderscore(FormatV(format, args)));
}

void LogPlain(int level, const std::string& text) {
    CSDLogger* logger = CSDLogger::GetLogger();
    if (logger != nullptr && logger->LoggingAtLevel(level))
        logger->Log(level, text);
}

// mkdir -p with mode 0700 for every folder it creates.
bool MakePrivateFolders(const std::string& path) {
    if (path.empty())
        return false;
    for (size_t pos = path.find('/', 1);; pos = path.find('/', pos + 1)) {
        std::string part = path.substr(0, pos);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (pos == std::string::npos)
            break;
    }
    return true;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home == '/')
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    return std::string();
}

// The folder of the default log file; empty when no home can be found.
std::string DefaultLogFolder() {
    // XDG: a relative XDG_STATE_HOME is invalid and ignored.
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state != nullptr && *state == '/') {
        base = state;
    } else {
        std::string home = HomeFolder();
        if (home.empty())
            return std::string();
        base = home + "/.local/state";
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/quovella";
}

bool IsSecretName(const std::string& name) {
    static const char* const kMarks[] = {"PASS", "PWD", "SECRET", "TOKEN", "KEY", "CREDENTIAL"};
    // ASCII only, by hand: the logger sits below the foundation's helpers.
    std::string upper = name;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    for (const char* mark : kMarks)
        if (upper.find(mark) != std::string::npos)
            return true;
    return false;
}

}  // namespace

std::string CSDLogger::DefaultLogFileName() {
    std::string folder = DefaultLogFolder();
    if (folder.empty())
        return kDefaultFileName;
    return folder + "/" + kDefaultFileName;
}

std::string SDLogTimeStampText(long long seconds, int microseconds) {
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (::localtime_r(&when, &local) == nullptr)
        return std::to_string(seconds);
    char text[64];
    const long offset = local.tm_gmtoff / 60;  // minutes east of UTC
    const long magnitude = offset < 0 ? -offset : offset;
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  microseconds / 1000 % 1000, offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return text;
}

CSDLogger* CSDLogger::GetLogger() {
    LoggerState& state = LogState();
    if (CSDLogger* logger = state.logger.load(std::memory_order_acquire))
        return logger;
    // Tear-down marks the shut-down before it takes the logger away, so a
    // thread that finds no logger also finds the mark.
    if (state.shutDown.load())
        return nullptr;
    // Shut-down is final, so the logger is made at most once per process.
    std::call_once(state.created, [&state] {
        // Held while the logger is made, so that a start-up call either
        // configures it or finds it made.
        std::lock_guard<std::mutex> guard(state.lock);
        auto* logger = new CSDLogger;
        logger->Initialize();
        state.logger.store(logger, std::memory_order_release);
    });
    return state.logger.load(std::memory_order_acquire);
}

CSDLogger::State CSDLogger::GetState() {
    LoggerState& state = LogState();
    std::lock_guard<std::mutex> guard(state.lock);
    State result;
    result.bCreated = state.logger.load() != nullptr;
    result.bShutDown = state.shutDown.load();
    result.nRefCount = state.refCount;
    result.strLogFileName = state.fileName;
    result.nMaxFileSize = state.maxFileSize;
    result.nMaxBackupIndex = state.maxBackupIndex;
    result.bAddThreadId = state.addThreadId;
    result.nLogLevel = state.level.load();
    return result;
}

void CSDLogger::InitLoggerWithLogFileName(const std::string& fileName, unsigned int maxFileSize,
                                          unsigned int maxBackupIndex, bool addThreadId) {
    DebugOutput("CSDLogger::InitLoggerWithLogFileName\n");
    LoggerState& state = LogState();
    CSDLogger* existing = nullptr;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (++state.refCount != 1)
            return;
        existing = state.logger.load();
        if (existing == nullptr) {
            state.fileName = fileName;
            state.maxFileSize = maxFileSize;
            state.maxBackupIndex = maxBackupIndex;
            state.addThreadId = addThreadId;
        }
    }
    if (existing != nullptr) {
        existing->Log(2,
                      "CSDLogger::InitLoggerWithLogFileName called after CSDLogger was initialized. "
                      "CSDLogger will continue to use the default log name.");
        return;
    }
    DebugOutput("CSDLogger::InitLoggerWithLogFileName calling GetLogger\n");
    GetLogger();
}

void CSDLogger::Destroy() {
    LoggerState& state = LogState();
    CSDLogger* old = nullptr;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (--state.refCount != 0 || state.logger.load() == nullptr)
            return;
        state.shutDown.store(true);
        old = state.logger.exchange(nullptr);
    }
    old->DeInitialize();
    delete old;
}

// Runs once, under the state's lock.
bool CSDLogger::Initialize() {
    DebugOutput("CSDLogger::Initialize\n");
    LoggerState& state = LogState();
    std::string fileName = state.fileName;
    if (fileName.empty()) {
        fileName = DefaultLogFileName();
        // The default folder may not exist yet; a failure shows as an
        // unopenable file below.
        std::string::size_type slash = fileName.rfind('/');
        if (slash != std::string::npos && slash > 0)
            MakePrivateFolders(fileName.substr(0, slash));
    }
    DebugOutput("CSDLogger::Initialize creating new log file " + fileName + "\n");

    log4cpp::Category& category = LogCategory();
    auto* appender =
        new CSDRollingFileAppender(kAppenderName, fileName, state.maxFileSize, state.maxBackupIndex, true, kLogFileMode);
    if (!appender->IsOpen()) {
        // Told always: without it a log that never appears has no explanation.
        std::fputs("CSDLogger::Initialize failed to open log file.\n", stderr);
        state.fileName.clear();
        delete appender;
        category.setAdditivity(false);
        return true;
    }
    s_pLayout = new CSDLogLayout;
    appender->setLayout(s_pLayout);
    s_pAppender = appender;
    category.setAdditivity(false);
    category.setAppender(appender);

    SetLogLevel(-1);
    Log(0, "CSDLogger Initialized ++++++++++++++++++++++++++");
    return true;
}

bool CSDLogger::DeInitialize() {
    Log(0, "CSDLogger DeInitialized ------------------------");
    log4cpp::Category::shutdown();
    s_pAppender = nullptr;
    s_pLayout = nullptr;
    return true;
}

void CSDLogger::SetLogLevel(int level) {
    static const log4cpp::Priority::Value kPriorities[] = {700, 600, 400, 300, 0};
    if (level < 0 || level > 4)
        level = 3;
    LogState().level.store(level);
    LogCategory().setPriority(kPriorities[level]);
}

bool CSDLogger::LoggingAtLevel(int level) const { return level >= LogState().level.load(std::memory_order_relaxed); }

void CSDLogger::Log(int level, const std::string& text) {
    std::string line;
    if (LogState().addThreadId)
        line = "[" + std::to_string(static_cast<long>(::gettid())) + "] " + text;
    else
        line = text;
    // The std::string overloads of log4cpp's category take the text as it
    // stands (only the char* overloads are printf formats), so percent signs
    // need no doubling here.
    log4cpp::Category& category = LogCategory();
    switch (level) {
    case 1:
        category.info(line);
        break;
    case 2:
        category.warn(line);
        break;
    case 3:
        category.error(line);
        break;
    case 4:
        category.fatal(line);
        break;
    default:
        category.debug(line);
        break;
    }
}

void CSDLogger::LogEnvironmentalVariables(int level) {
    Log(level, "Environment Variables:");
    if (environ == nullptr)
        return;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text(*entry);
        if (text.empty() || text[0] == '=')
            continue;
        std::string::size_type eq = text.find('=');
        std::string name = text.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : text.substr(eq + 1);
        if (IsSecretName(name))
            value = "********";
        // "  %-24s= %s", without a bound on the name's length.
        std::string line = "  " + name;
        if (name.size() < 24)
            line.append(24 - name.size(), ' ');
        Log(level, line + "= " + value);
    }
}

std::string CSDLogger::GetLogFileName() const {
    LoggerState& state = LogState();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.fileName;
}

void SDLogPP(int level, const std::string& text) { LogPlain(level, text); }

void SDLogPPF(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogFormatted(level, format, args);
    va_end(args);
}

void SDLogPPDebug(const std::string& text) { LogPlain(0, text); }
void SDLogPPInfo(const std::string& text) { LogPlain(1, text); }
void SDLogPPWarn(const std::string& text) { LogPlain(2, text); }
void SDLogPPError(const std::string& text) { LogPlain(3, text); }
void SDLogPPFatal(const std::string& text) { LogPlain(4, text); }

#define SD_DEFINE_PRINTF_FORM(name, level)    \
    void name(const char* format, ...) {      \
        va_list args;                         \
        va_start(args, format);               \
        LogFormatted((level), format, args);  \
        va_end(args);                         \
    }
SD_DEFINE_PRINTF_FORM(SDLogPPDebugF, 0)
SD_DEFINE_PRINTF_FORM(SDLogPPInfoF, 1)
SD_DEFINE_PRINTF_FORM(SDLogPPWarnF, 2)
SD_DEFINE_PRINTF_FORM(SDLogPPErrorF, 3)
#undef SD_DEFINE_PRINTF_FORM

bool SDLoggingAtLevel(int level) {
    CSDLogger* logger = CSDLogger::GetLogger();
    return logger != nullptr && logger->LoggingAtLevel(level);
}

std::string SDLocatedText(const std::string& message, const char* file, int line, const char* signature) {
    std::string text = message;
    text += '\t';
    text += file != nullptr ? file : "";
    text += ' ';
    text += std::to_string(line);
    text += ' ';
    text += signature != nullptr ? signature : "";
    return text;
}
