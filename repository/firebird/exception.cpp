// The repository exception and its raisers.
#include "repository/firebird/exception.h"

namespace QVDB {

// Builds and throws the repository exception: the public raisers choose category and codes, and
// one private function fills an LExceptionImpl and throws it. Defining the destructors here,
// outside the class bodies, gives both types one home for their virtual tables.
Exception::~Exception() = default;
LExceptionImpl::~LExceptionImpl() = default;

void LExceptionImpl::SetWhere(const char* where)
{
    // A string must not be assigned from a null pointer, and raisers do pass null messages.
    if (where)
        m_where = where;
}

void LExceptionImpl::SetMessage(const char* message)
{
    if (message)
        m_message = message;
}

namespace {

// Shared end of the raisers; the local object is thrown by value, so handlers never refer to this
// stack frame.
[[noreturn]] void Raise(int32_t category, const char* where, int32_t code, int32_t subCode, const char* message)
{
    LExceptionImpl e;
    e.SetCategory(category);
    e.SetWhere(where);
    e.SetCode(code);
    e.SetSubCode(subCode);
    e.SetMessage(message);
    throw e;
}

}  // namespace

void ThrowMiscEx(const char* where, int32_t code, const char* message)
{
    Raise(kCategoryMisc, where, code, 0, message);
}

void ThrowSystemEx(const char* where, int32_t code, int32_t subCode, const char* message)
{
    Raise(kCategorySystem, where, code, subCode, message);
}

void ThrowSystemEx(const char* where, const QVFC::LException& e)
{
    // The pointer form of the cast yields null for other exception kinds, which then get sub-code
    // 0.
    const auto* system = dynamic_cast<const QVFC::LSystemException*>(&e);
    const QVFC::LString text = e.GetText();
    Raise(kCategorySystem, where, kCodeFoundation, system ? system->GetCode() : 0, text.c_str());
}

void ThrowApplEx(const char* where, int32_t code, int32_t subCode, const char* message)
{
    Raise(kCategoryApplication, where, code, subCode, message);
}

void ThrowUnknownEx(const char* where)
{
    Raise(kCategoryUnknown, where, kCodeUnexpected, 0, nullptr);
}

void ThrowQVDBExistsEx(const char* where, const char* message)
{
    Raise(kCategorySystem, where, kCodeExists, -803,
          message ? message : "item already exists - violation of foreign key constraint");
}

void ThrowNotImplEx(const char* where)
{
    Raise(kCategoryNotImplemented, where, kCodeNotImplemented, 0, nullptr);
}

}  // namespace QVDB
