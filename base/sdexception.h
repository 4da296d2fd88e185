// The application exception of the system and the functions that throw it,
// show it to the user and write it to the log; plus CLogWin32Error, a system
// error code turned into a loggable text.
//
// Ownership: exceptions live on the heap and are thrown by pointer
// (`throw CSDException*`, `catch (CSDException* e)`). The handler frees the
// exception, either with Delete() or by passing deleteIt = true to
// ReportSDException / LogSDException; ReportMFCException and LogMFCException
// always free it.
//
// Threads: nothing here keeps state between calls except the report hook,
// which the user-interface program installs once at start-up; any thread may
// throw, log or report. A report through the hook blocks the calling thread
// until the user answers.
//
// Failures: only ThrowSDExceptionFn throws (by design); every other call
// returns normally whatever happens.
#pragma once

#include "base/basalt_export.h"

#include <cstdint>
#include <functional>
#include <string>

// Message-box styles and answers, with the values user-interface code knows.
inline constexpr unsigned kSDMessageBoxOK = 0x00;
inline constexpr unsigned kSDMessageBoxIconInformation = 0x40;
inline constexpr int kSDAnswerOK = 1;

// The types of CSDException, with the numbers the throwers and catchers
// have always used (they are stored in the exception and compared by
// callers). Types without a name of their own in GetTypeAsString are
// named "Error".
enum SDExceptionType : int {
    kSDErrorGeneral = 0,      // a failure of no particular kind; also every out-of-range type
    kSDErrorInvalidData = 1,  // input data that is not what was asked for
    kSDErrorFile = 2,         // a file that cannot be found, opened, copied or removed
    kSDErrorDatabase = 3,     // a database that cannot be reached or used
    kSDErrorMemory = 4,
    kSDErrorNetwork = 5,
    kSDErrorUnused6 = 6,      // no thrower uses it
    kSDErrorUser = 7,         // a user's mistake
    kSDErrorInternal = 8,     // a programming fault, such as an unexpected null pointer
    kSDErrorSilent = 9,       // never shown by ReportSDException
    kSDErrorCancelled = 10,   // the user cancelled; never shown either
};
inline constexpr int kSDErrorLastType = kSDErrorCancelled;

// The owner window of a report; unused, kept so that callers can pass one.
using SDWindow = void*;

// Base of the framework's exceptions: a message query, a report to the user
// and self-deletion of heap exceptions.
class BASALT_EXPORT CException {
public:
    CException();
    explicit CException(bool autoDelete);
    CException(const CException&) = delete;
    CException& operator=(const CException&) = delete;
    virtual ~CException();

    // Copies the message (cut to maxChars - 1 characters, zero-terminated)
    // and sets *helpContext to 0 when given. False, with the buffer emptied
    // when there is room, when the exception has no text; this base has none.
    virtual bool GetErrorMessage(char* buffer, unsigned maxChars, unsigned* helpContext = nullptr) const;

    // Shows the message (or "An unspecified error occurred." when there is
    // none) with the given style; returns the answer. messageId is unused.
    virtual int ReportError(unsigned type = kSDMessageBoxOK, unsigned messageId = 0);

    // Deletes the exception when it was created for auto-deletion (the
    // default); otherwise does nothing. The pointer is dead afterwards.
    void Delete();

    bool IsAutoDelete() const { return m_bAutoDelete; }

protected:
    bool m_bAutoDelete;
};

// The one exception the system's own code throws.
class BASALT_EXPORT CSDException : public CException {
public:
    CSDException();
    // Null texts leave their field empty.
    CSDException(int type, const char* text, const char* details, const char* fileName, unsigned long line);
    ~CSDException() override;

    int GetType() const { return m_nType; }
    std::string GetError() const { return m_text; }
    std::string GetDetails() const { return m_details; }
    std::string GetFilename() const { return m_fileName; }
    uint32_t GetLineNum() const { return m_nLine; }

    // "Error", "Invalid Data Error", "File Error", "Database Error",
    // "Memory Error", "Network Error", "User Error"; "Error" for the rest.
    static std::string GetTypeAsString(int type);
    // The text, then a blank line and the details when there are details.
    std::string GetUserString() const;
    // Everything, for developers and the log.
    std::string GetDevString() const;
    // The style of the report box: the information icon.
    unsigned GetMessageboxParams() const;

    // Ignores both arguments: ReportSDException(this, no window, false).
    int ReportError(unsigned type = kSDMessageBoxOK, unsigned messageId = 0) override;

private:
    int m_nType;
    std::string m_text;
    std::string m_details;
    std::string m_fileName;
    uint32_t m_nLine;
};

// Throws a new CSDException of the type (types outside kSDErrorGeneral to
// kSDErrorLastType become kSDErrorGeneral) after logging its developer text:
// at level 2 when warn (failures), else at level 0 (cancellations), each
// only when that level passes.
[[noreturn]] BASALT_EXPORT void ThrowSDExceptionFn(int type, const char* text, const char* details,
                                                   const char* fileName, unsigned long line, bool warn = true);

#define THROW_SD_EXCEPTION(type, text, details) \
    ThrowSDExceptionFn((type), (text), (details), __FILE__, __LINE__, true)
#define THROW_SD_CANCEL() \
    ThrowSDExceptionFn(kSDErrorCancelled, "The user cancelled the operation.", nullptr, __FILE__, __LINE__, false)
#define LOG_SD_EXCEPTION(exception) LogSDException((exception), __FILE__, __LINE__, true)

// Shows the user text in an information box and returns the answer; the
// silent types kSDErrorSilent and kSDErrorCancelled show nothing and answer
// kSDAnswerOK. Deletes the exception first when deleteIt.
BASALT_EXPORT int ReportSDException(CSDException* exception, SDWindow window, bool deleteIt);
// Shows the framework exception's message, or the unknown-error box when it
// has none; always deletes the exception.
BASALT_EXPORT int ReportMFCException(CException* exception, SDWindow window);
// Shows "An unspecified error occurred.".
BASALT_EXPORT int ReportUnknownException(SDWindow window);

// Writes the catcher's file and line and the user text to the log at
// level 1; deletes the exception first when deleteIt.
BASALT_EXPORT void LogSDException(CSDException* exception, const char* fileName, unsigned long line,
                                  bool deleteIt);
// Same for a framework exception (always deleted); one without a message is
// logged as an unknown exception.
BASALT_EXPORT void LogMFCException(CException* exception, const char* fileName, unsigned long line);
// A located level-2 line naming the catcher's file and line.
BASALT_EXPORT void LogUnknownException(const char* fileName, unsigned long line);

// printf into result (replacing its content).
BASALT_EXPORT void FormatSDError(std::string& result, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Shows reports to the user: the user-interface program installs a message
// box here. The hook gets the text and the style (kSDMessageBox* values) and
// returns the answer. Without a hook a report goes to the log (one level-3
// line) and to standard error, and the answer is 1 (OK). Returns the hook
// that was installed before; an empty function removes the hook.
using SDReportHook = std::function<int(const std::string& text, unsigned style)>;
BASALT_EXPORT SDReportHook SetSDReportHook(SDReportHook hook);
// Shows one report through the hook (or its stand-in) and returns the answer.
BASALT_EXPORT int SDShowReport(const std::string& text, unsigned style);
// True while a report hook is installed (a library with windows of its own
// shows its boxes itself when none is).
BASALT_EXPORT bool HasSDReportHook();

// A system error code (errno) and its text: " GetLastError() = <code>; "
// followed by the system's message for the code (nothing more when the
// system knows no message for it).
class BASALT_EXPORT CLogWin32Error {
public:
    // Takes the calling thread's errno.
    CLogWin32Error();
    explicit CLogWin32Error(uint32_t code);
    CLogWin32Error(const CLogWin32Error&) = default;
    CLogWin32Error& operator=(const CLogWin32Error&) = default;
    virtual ~CLogWin32Error();

    uint32_t GetCode() const { return m_nCode; }
    // Valid as long as this holder.
    const std::string& ToString() const { return m_text; }

private:
    uint32_t m_nCode;
    std::string m_text;
};
