// The case and business operations carried out by the repository's
// procedures.
#include "repository/business/entities.h"

#include "repository/firebird/exception.h"

namespace NGDB {

bool LBusinessImpl::AddUser(const QVFC::LIdent&) { QVDB::ThrowNotImplEx("LBusinessImpl::AddUser"); }
bool LBusinessImpl::RemoveUser(const QVFC::LIdent&) { QVDB::ThrowNotImplEx("LBusinessImpl::RemoveUser"); }
bool LCaseImpl::RenewLease(const QVFC::LIdent& user)
{
    (void)RunRenewal(user);
    return true;
}
bool LCaseImpl::RunRenewal(const QVFC::LIdent&) { QVDB::ThrowNotImplEx("LCaseImpl::RenewLease"); }
bool LCaseImpl::RunSetFlags(const QVFC::LIdent&, int32_t) { QVDB::ThrowNotImplEx("LCaseImpl::SetUserFlags"); }
bool LCaseImpl::RunResetFlags(const QVFC::LIdent&, int32_t) { QVDB::ThrowNotImplEx("LCaseImpl::ResetUserFlags"); }
bool LCaseImpl::AddUser(const QVFC::LIdent&) { QVDB::ThrowNotImplEx("LCaseImpl::AddUser"); }
bool LCaseImpl::RemoveUser(const QVFC::LIdent&) { QVDB::ThrowNotImplEx("LCaseImpl::RemoveUser"); }
bool LCaseImpl::SetUserFlags(const QVFC::LIdent& user, int32_t flags) { return RunSetFlags(user, flags); }
bool LCaseImpl::ResetUserFlags(const QVFC::LIdent& user, int32_t flags) { return RunResetFlags(user, flags); }

}  // namespace NGDB
