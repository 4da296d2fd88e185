// The foundation's exceptions: thrown by value, caught by reference, read
// through GetText and (for system errors) GetCode.
#pragma once

#include "foundation/lstring.h"

#include <cstdint>

namespace QVFC {

class LException {
public:
    virtual ~LException() = default;
    virtual LString GetText() const { return LString(); }
};

// A system error: code and text.
class LSystemException : public LException {
public:
    // From the C library's last error (errno and strerror).
    LSystemException();
    LSystemException(const LSystemException&) = default;
    ~LSystemException() override = default;

    LString GetText() const override { return m_text; }
    virtual int32_t GetCode() const { return m_code; }

protected:
    struct EmptyTag {};
    // For subclasses that set code and text themselves.
    explicit LSystemException(EmptyTag) {}

    int32_t m_code = 0;
    LString m_text;
};

// An operating-system error of the calling thread: the code is errno at the
// time of construction, the text the leading text, ": " and the system's
// message for the code.
class LWin32Exception : public LSystemException {
public:
    explicit LWin32Exception(const char* leadingText = nullptr);
    LWin32Exception(const LWin32Exception&) = default;
};

// A service-location error; the text names the code ("SLP_PARSE_ERROR").
class LSLPException : public LSystemException {
public:
    explicit LSLPException(int32_t code);
    LSLPException(int32_t code, const char* detail);
    LSLPException(const LSLPException&) = default;

    // The name of an SLP error code, "(unknown error)" for others.
    static const char* CodeName(int32_t code);
};

class LFileException : public LException {
public:
    explicit LFileException(const LString& text) : m_text(text) {}
    LFileException(const LFileException&) = default;
    LString GetText() const override { return m_text; }

private:
    LString m_text;
};

}  // namespace QVFC
