// The case and business operations carried out by the repository's
// procedures.
#include "repository/business/entities.h"

#include "repository/firebird/exception.h"

namespace NGDB {

bool LBusinessImpl::AddUser(const QVFC::LIdent&) { QVDB::ThrowNotImplEx("LBusinessImpl::AddUser"); }
bool LBusinessImpl::RemoveUser(const QVFC::LIdent&) { QVDB::ThrowNotImplEx("LBusinessImpl::RemoveUser"); }
bool LCaseImpl::RenewLease(const QVFC::LIdent&) { QVDB::ThrowNotImplEx("LCaseImpl::RenewLease"); }
bool LCaseImpl::AddUser(const QVFC::LIdent&) { QVDB::ThrowNotImplEx("LCaseImpl::AddUser"); }
bool LCaseImpl::RemoveUser(const QVFC::LIdent&) { QVDB::ThrowNotImplEx("LCaseImpl::RemoveUser"); }
bool LCaseImpl::SetUserFlags(const QVFC::LIdent&, int32_t) { QVDB::ThrowNotImplEx("LCaseImpl::SetUserFlags"); }
bool LCaseImpl::ResetUserFlags(const QVFC::LIdent&, int32_t) { QVDB::ThrowNotImplEx("LCaseImpl::ResetUserFlags"); }
int32_t LCaseImpl::Lock(QVFC::LIdent&) { QVDB::ThrowNotImplEx("ICase::Lock"); }
bool LCaseImpl::Unlock(QVFC::LIdent&) { QVDB::ThrowNotImplEx("ICase::Unlock"); }

}  // namespace NGDB
