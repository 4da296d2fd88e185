// The application exception, its reporting and its logging.
#include "base/sdexception.h"

#include "base/sdlogger.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

const char* const kUnspecifiedError = "An unspecified error occurred.";
// Framework messages are read into a buffer of this size (2047 characters).
const unsigned kMaxMessageChars = 2048;

std::mutex s_hookMutex;
SDReportHook s_hook;

std::string TextOrEmpty(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

// "  <what> Exception Logged: (%s) (%lu) "
std::string CatcherHeader(const char* what, const char* fileName, unsigned long line) {
    return std::string("  ") + what + " Exception Logged: (" + TextOrEmpty(fileName) + ") (" +
           std::to_string(line) + ") ";
}

bool ReadMessage(const CException* exception, std::string& message) {
    char buffer[kMaxMessageChars];
    buffer[0] = '\0';
    if (!exception->GetErrorMessage(buffer, kMaxMessageChars, nullptr))
        return false;
    buffer[kMaxMessageChars - 1] = '\0';
    message = buffer;
    return true;
}

}  // namespace

// --- CException ------------------------------------------------------------

CException::CException() : m_bAutoDelete(true) {}

CException::CException(bool autoDelete) : m_bAutoDelete(autoDelete) {}

CException::~CException() = default;

bool CException::GetErrorMessage(char* buffer, unsigned maxChars, unsigned* helpContext) const {
    if (buffer != nullptr && maxChars > 0)
        buffer[0] = '\0';
    if (helpContext != nullptr)
        *helpContext = 0;
    return false;
}

int CException::ReportError(unsigned type, unsigned /*messageId*/) {
    std::string message;
    if (!ReadMessage(this, message))
        message = kUnspecifiedError;
    return SDShowReport(message, type);
}

void CException::Delete() {
    if (m_bAutoDelete)
        delete this;
}

// --- CSDException ----------------------------------------------------------

CSDException::CSDException() : m_nType(kSDErrorGeneral), m_nLine(0) {}

CSDException::CSDException(int type, const char* text, const char* details, const char* fileName,
                           unsigned long line)
    : m_nType(type),
      m_text(TextOrEmpty(text)),
      m_details(TextOrEmpty(details)),
      m_fileName(TextOrEmpty(fileName)),
      m_nLine(static_cast<uint32_t>(line)) {}

CSDException::~CSDException() = default;

std::string CSDException::GetTypeAsString(int type) {
    switch (type) {
    case kSDErrorInvalidData:
        return "Invalid Data Error";
    case kSDErrorFile:
        return "File Error";
    case kSDErrorDatabase:
        return "Database Error";
    case kSDErrorMemory:
        return "Memory Error";
    case kSDErrorNetwork:
        return "Network Error";
    case kSDErrorUser:
        return "User Error";
    default:
        return "Error";
    }
}

std::string CSDException::GetUserString() const {
    if (m_details.empty())
        return m_text;
    return m_text + "\n\n" + m_details;
}

std::string CSDException::GetDevString() const {
    return "SDException Type: " + GetTypeAsString(m_nType) + " Text: " + m_text + " Details: " + m_details +
           " FileName: " + m_fileName + " LineNum: " + std::to_string(m_nLine);
}

unsigned CSDException::GetMessageboxParams() const { return kSDMessageBoxIconInformation; }

int CSDException::ReportError(unsigned /*type*/, unsigned /*messageId*/) {
    return ReportSDException(this, nullptr, false);
}

// --- throwing, reporting, logging --------------------------------------------

void ThrowSDExceptionFn(int type, const char* text, const char* details, const char* fileName,
                        unsigned long line, bool warn) {
    if (type < kSDErrorGeneral || type > kSDErrorLastType)
        type = kSDErrorGeneral;
    CSDException* exception = new CSDException(type, text, details, fileName, line);
    if (warn)
        SDLOG_WARN(exception->GetDevString());
    else
        SDLOG_DEBUG(exception->GetDevString());
    throw exception;
}

int ReportSDException(CSDException* exception, SDWindow /*window*/, bool deleteIt) {
    const bool silent = exception->GetType() == kSDErrorSilent || exception->GetType() == kSDErrorCancelled;
    const unsigned style = exception->GetMessageboxParams();
    std::string text = exception->GetUserString();
    if (deleteIt)
        exception->Delete();
    if (silent)
        return kSDAnswerOK;
    return SDShowReport(text, style);
}

int ReportMFCException(CException* exception, SDWindow window) {
    std::string message;
    const bool hasMessage = ReadMessage(exception, message);
    exception->Delete();
    if (!hasMessage)
        return ReportUnknownException(window);
    return SDShowReport(message, kSDMessageBoxIconInformation);
}

int ReportUnknownException(SDWindow /*window*/) {
    return SDShowReport(kUnspecifiedError, kSDMessageBoxIconInformation);
}

void LogSDException(CSDException* exception, const char* fileName, unsigned long line, bool deleteIt) {
    std::string text = exception->GetUserString();
    if (deleteIt)
        exception->Delete();
    if (SDLoggingAtLevel(1))
        SDLogPPInfo(CatcherHeader("SD", fileName, line));
    if (SDLoggingAtLevel(1))
        SDLogPPInfo(text);
}

void LogMFCException(CException* exception, const char* fileName, unsigned long line) {
    std::string message;
    const bool hasMessage = ReadMessage(exception, message);
    exception->Delete();
    if (!hasMessage) {
        LogUnknownException(fileName, line);
        return;
    }
    if (SDLoggingAtLevel(1))
        SDLogPPInfo(CatcherHeader("MFC", fileName, line));
    if (SDLoggingAtLevel(1))
        SDLogPPInfo(message);
}

void LogUnknownException(const char* fileName, unsigned long line) {
    SDLOG_WARN(CatcherHeader("Unk", fileName, line));
}

void FormatSDError(std::string& result, const char* format, ...) {
    result.clear();
    if (format == nullptr)
        return;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed > 0) {
        result.resize(static_cast<size_t>(needed) + 1);
        std::vsnprintf(result.data(), result.size(), format, args);
        result.resize(static_cast<size_t>(needed));
    }
    va_end(args);
}

SDReportHook SetSDReportHook(SDReportHook hook) {
    std::lock_guard<std::mutex> lock(s_hookMutex);
    std::swap(s_hook, hook);
    return hook;
}

bool HasSDReportHook() {
    std::lock_guard<std::mutex> lock(s_hookMutex);
    return static_cast<bool>(s_hook);
}

int SDShowReport(const std::string& text, unsigned style) {
    SDReportHook hook;
    {
        std::lock_guard<std::mutex> lock(s_hookMutex);
        hook = s_hook;
    }
    if (hook)
        return hook(text, style);
    // No user interface: keep the report where someone can find it.
    std::string oneLine = text;
    for (char& c : oneLine)
        if (c == '\n' || c == '\r')
            c = ' ';
    SDLogPPError("Reported to the user: " + oneLine);
    std::fprintf(stderr, "%s\n", text.c_str());
    return kSDAnswerOK;
}

// --- CLogWin32Error ----------------------------------------------------------

namespace {

std::string SystemErrorText(uint32_t code) {
    std::string text = " GetLastError() = " + std::to_string(static_cast<int32_t>(code)) + "; ";
    const int number = static_cast<int32_t>(code);
    // Codes the system has no name for have no message either; strerror's
    // "Unknown error N" is not a system message.
    if (::strerrorname_np(number) == nullptr)
        return text;
    char buffer[256];
    const char* message = ::strerror_r(number, buffer, sizeof(buffer));
    if (message != nullptr)
        text += message;
    return text;
}

}  // namespace

CLogWin32Error::CLogWin32Error() : m_nCode(static_cast<uint32_t>(errno)), m_text(SystemErrorText(m_nCode)) {}

CLogWin32Error::CLogWin32Error(uint32_t code) : m_nCode(code), m_text(SystemErrorText(code)) {}

CLogWin32Error::~CLogWin32Error() = default;
