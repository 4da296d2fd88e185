#include "foundation/ltrace.h"

#include "base/sdlogger.h"

#include <cstdarg>

namespace QVFC {

namespace {

enum class TraceKind { Error, Info, Test };

// Our own file name, as the located suffix of trace lines has always shown it.
constexpr const char* kTraceSource = ".\\src\\ltracelog";

void TraceLine(const LString& prefix, TraceKind kind, int line, const char* signature, const char* format,
               va_list args)
{
    CSDLogger* logger = CSDLogger::GetLogger();
    if (!logger)
        return;
    const int level = kind == TraceKind::Error ? 3 : kind == TraceKind::Info ? 1 : 0;
    if (!logger->LoggingAtLevel(level))
        return;
    const LString pattern = prefix + (format ? format : "");
    LString text;
    text.FormatV(pattern.c_str(), args);
    switch (kind) {
    case TraceKind::Error:
        SDLogPPError(SDLocatedText(text, kTraceSource, line, signature));
        break;
    case TraceKind::Info:
        SDLogPPInfo(text);
        break;
    case TraceKind::Test:
        SDLogPPDebug(SDLocatedText(text, kTraceSource, line, signature));
        break;
    }
}

}  // namespace

bool& LTrace::MethodTrace()
{
    static bool on = false;
    return on;
}

LTrace::LTrace(const char* className, const char* methodName)
{
    if (className) {
        m_prefix += className;
        m_prefix += "::";
    }
    if (methodName) {
        m_prefix += methodName;
        m_prefix += "() ";
    } else if (!m_prefix.empty()) {
        m_prefix += ' ';
    }
    if (MethodTrace())
        SDLogPPInfoF("%s[entering method]", m_prefix.c_str());
}

LTrace::~LTrace()
{
    if (MethodTrace())
        SDLogPPInfoF("%s[exiting method]", m_prefix.c_str());
}

void LTrace::Error(const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    TraceLine(m_prefix, TraceKind::Error, __LINE__, __PRETTY_FUNCTION__, format, args);
    va_end(args);
}

void LTrace::Info(const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    TraceLine(m_prefix, TraceKind::Info, __LINE__, __PRETTY_FUNCTION__, format, args);
    va_end(args);
}

void LTrace::Test(const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    TraceLine(m_prefix, TraceKind::Test, __LINE__, __PRETTY_FUNCTION__, format, args);
    va_end(args);
}

}  // namespace QVFC
