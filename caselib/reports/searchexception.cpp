/*
 * Raises search failures as exceptions on the heap. The object is built before anything is logged,
 * because the logged text is taken from its own developer string, and the throw comes last so that
 * the log entry precedes any handling.
 */
#include "caselib/reports/searchexception.h"

#include "base/sdlogger.h"

CSCException::CSCException(const char* message, ESCResult code, const char* fileName, unsigned long line)
    : CSDException(kSDErrorInvalidData, message, nullptr, fileName, line), m_nResult(code)
{
}

CSCException::~CSCException() = default;

void CSCException::ThrowSCExceptionFn(const char* message, const ESCResult& code, const char* fileName,
                                      unsigned long line, bool warn)
{
    auto* exception = new CSCException(message, code, fileName, line);
    const std::string text = SDLocatedText(exception->GetDevString(), "SearchErrors", warn ? 92 : 96,
                                           __PRETTY_FUNCTION__);
    SDLogPP(warn ? 2 : 0, text);
    throw exception;
}

