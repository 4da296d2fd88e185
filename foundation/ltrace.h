// QVFC::LTrace: a per-method trace object that prefixes a method's log lines
// with its interface and method names ("IFactoryBuilder::Init() ").
#pragma once

#include "foundation/lstring.h"

namespace QVFC {

class LTrace {
public:
    // Either name may be absent. Logs an entry line when method tracing is on.
    LTrace(const char* className, const char* methodName);
    // Logs an exit line when method tracing is on.
    ~LTrace();
    LTrace(const LTrace&) = delete;
    LTrace& operator=(const LTrace&) = delete;

    // One line each at error (3), info (1) and debug (0) level; Error and Test
    // carry the located suffix. Nothing happens when the level is not logged.
    void Error(const char* format, ...) const;
    void Info(const char* format, ...) const;
    void Test(const char* format, ...) const;

    const LString& GetPrefix() const { return m_prefix; }

    // The process-wide method-trace switch, off at start.
    static bool& MethodTrace();

private:
    LString m_prefix;
};

}  // namespace QVFC
