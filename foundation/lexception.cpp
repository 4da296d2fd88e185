#include "foundation/lexception.h"

#include <cerrno>
#include <cstring>

namespace QVFC {

LSystemException::LSystemException() : m_code(errno), m_text(std::strerror(errno)) {}

LWin32Exception::LWin32Exception(const char* leadingText) : LSystemException(EmptyTag{})
{
    const int code = errno;
    m_code = code;
    if (leadingText) {
        m_text = leadingText;
        m_text += ": ";
    }
    m_text += std::strerror(code);
}

LSLPException::LSLPException(int32_t code) : LSLPException(code, nullptr) {}

LSLPException::LSLPException(int32_t code, const char* detail) : LSystemException(EmptyTag{})
{
    m_code = code;
    m_text = "LSLPException: ";
    if (detail)
        m_text += detail;
    m_text += CodeName(code);
}

const char* LSLPException::CodeName(int32_t code)
{
    switch (code) {
    case 1: return "SLP_LAST_CALL";
    case 0: return "SLP_OK";
    case -1: return "SLP_LANGUAGE_NOT_SUPPORTED";
    case -2: return "SLP_PARSE_ERROR";
    case -3: return "SLP_INVALID_REGISTRATION";
    case -4: return "SLP_SCOPE_NOT_SUPPORTED";
    case -6: return "SLP_AUTHENTICATION_ABSENT";
    case -7: return "SLP_AUTHENTICATION_FAILED";
    case -13: return "SLP_INVALID_UPDATE";
    case -15: return "SLP_REFRESH_REJECTED";
    case -17: return "SLP_NOT_IMPLEMENTED";
    case -18: return "SLP_BUFFER_OVERFLOW";
    case -19: return "SLP_NETWORK_TIMED_OUT";
    case -20: return "SLP_NETWORK_INIT_FAILED";
    case -21: return "SLP_MEMORY_ALLOC_FAILED";
    case -22: return "SLP_PARAMETER_BAD";
    case -23: return "SLP_NETWORK_ERROR";
    case -24: return "SLP_INTERNAL_SYSTEM_ERROR";
    case -25: return "SLP_HANDLE_IN_USE";
    case -26: return "SLP_TYPE_ERROR";
    default: return "(unknown error)";
    }
}

}  // namespace QVFC
