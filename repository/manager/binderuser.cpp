/*
 * Makes a user's identifier on first request and keeps it for later calls, and decides one right
 * of service "TM" from a list of permission entries.
 */
#include "repository/manager/binderuser.h"

namespace NGRepos {

CBinderUser::~CBinderUser() = default;

std::shared_ptr<QVFC::LIdent> CBinderUser::GetIdent()
{
    if (!m_pIdent) {
        // The identifier's bytes are the characters of the decimal id.
        const std::string text = std::to_string(m_nUserId);
        m_pIdent = std::make_shared<QVFC::LIdent>();
        m_pIdent->SetBytes(text.data(), static_cast<int32_t>(text.size()));
    }
    return m_pIdent;
}

bool HasTMPermission(const std::vector<QVDB::SPermissionEntry>& list, const std::string& permissionId, bool offline)
{
    for (const QVDB::SPermissionEntry& entry : list) {
        if (entry.serviceId != "TM" || entry.permissionId != permissionId)
            continue;
        // Bit 4 beats the grant bits: state 5 is refused online although bit 1 is set. The first
        // match decides, so later duplicates are not read.
        if ((entry.state & 4) != 0)
            return false;
        return (entry.state & (offline ? 2 : 1)) != 0;
    }
    return false;
}

}  // namespace NGRepos
