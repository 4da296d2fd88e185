// QVDB::Exception: the one exception every repository operation of every
// back end throws. Nobody constructs it but the raisers below, which libqvdb
// exports so that the case library's back ends raise the same categories and
// codes; the type has default visibility, so that a catch in one deliverable
// sees what another threw. Thrown by value as LExceptionImpl, caught by
// reference as LExceptionImpl, QVDB::Exception or QVFC::LException.
#pragma once

#include "foundation/lexception.h"
#include "foundation/lstring.h"
#include "repository/firebird/qvdb_export.h"

#include <cstdint>

namespace QVDB {

// Categories of a repository exception.
enum ExceptionCategory : int32_t {
    kCategoryNotImplemented = 0,
    kCategoryMisc = 1,
    kCategorySystem = 2,
    kCategoryApplication = 3,
    kCategoryUnknown = 4,
};

// Codes the Firebird back end raises.
enum ExceptionCode : int32_t {
    kCodeUnexpected = 1,        // an unexpected exception was caught
    kCodeNotImplemented = 2,    // not implemented by this back end
    kCodeBlobTooLarge = 3,      // a blob over 65536 bytes
    kCodeDatabase = 8,          // SQL code 100, or -1 to -899 without a code of its own
    kCodeSql530 = 9,            // SQL code -530
    kCodeSql616 = 10,           // SQL code -616
    kCodeExists = 11,           // SQL code -803: the item already exists
    kCodeOtherDatabase = 12,    // any other database error
    kCodeIdentityKind = 13,     // an identity source of an unknown kind
    kCodeVersion = 16,          // the repository's version does not fit
    kCodeFoundation = 18,       // a foundation exception passed on
    kCodeUnexpectedNull = 19,   // a column that must hold a value came back NULL
    kCodeServerUnreachable = 20,  // Firebird status 335544721, network error
    kCodeServerIo = 21,           // Firebird status 335544344, I/O error
};

class QVDB_EXPORT Exception : public QVFC::LException {
public:
    ~Exception() override;
    // GetText stays the foundation's: empty for repository exceptions.
    virtual int32_t GetCategory() const = 0;
    // The failing operation, interface and method joined by "::".
    virtual QVFC::LString GetWhere() const = 0;
    virtual QVFC::LString GetMessage() const = 0;
    virtual int32_t GetCode() const = 0;
    virtual int32_t GetSubCode() const = 0;

protected:
    Exception() = default;
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;
};

// The one concrete repository exception.
class QVDB_EXPORT LExceptionImpl : public Exception {
public:
    LExceptionImpl() = default;
    LExceptionImpl(const LExceptionImpl&) = default;
    LExceptionImpl& operator=(const LExceptionImpl&) = default;
    ~LExceptionImpl() override;

    int32_t GetCategory() const override { return m_category; }
    QVFC::LString GetWhere() const override { return m_where; }
    QVFC::LString GetMessage() const override { return m_message; }
    int32_t GetCode() const override { return m_code; }
    int32_t GetSubCode() const override { return m_subCode; }

    void SetCategory(int32_t category) { m_category = category; }
    // A null text leaves the field as it is.
    void SetWhere(const char* where);
    void SetMessage(const char* message);
    void SetCode(int32_t code) { m_code = code; }
    void SetSubCode(int32_t subCode) { m_subCode = subCode; }

private:
    int32_t m_category = kCategoryUnknown;
    QVFC::LString m_where;
    QVFC::LString m_message;
    int32_t m_code = 0;
    int32_t m_subCode = 0;
};

// The raisers: they build the exception and throw it; none logs. A null
// text leaves its field empty.
[[noreturn]] QVDB_EXPORT void ThrowMiscEx(const char* where, int32_t code, const char* message);
[[noreturn]] QVDB_EXPORT void ThrowSystemEx(const char* where, int32_t code, int32_t subCode, const char* message);
// A foundation exception passed on: code 18, its text, and its system error
// code as the sub-code when it is a QVFC::LSystemException.
[[noreturn]] QVDB_EXPORT void ThrowSystemEx(const char* where, const QVFC::LException& e);
[[noreturn]] QVDB_EXPORT void ThrowApplEx(const char* where, int32_t code, int32_t subCode, const char* message);
[[noreturn]] QVDB_EXPORT void ThrowUnknownEx(const char* where);
// Code 11, sub-code -803; the message defaults to the foreign-key text.
[[noreturn]] QVDB_EXPORT void ThrowQVDBExistsEx(const char* where, const char* message);
[[noreturn]] QVDB_EXPORT void ThrowNotImplEx(const char* where);

}  // namespace QVDB
