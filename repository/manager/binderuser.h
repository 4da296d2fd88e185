// CBinderUser: who works in an opened network case, built from the
// repository user (names, identifiers, the user type of the role, the
// "PED" and "CXR" rights of service "TM").
#pragma once

#include "binderdb/usersets.h"
#include "foundation/lident.h"
#include "repository/firebird/entries.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace NGRepos {

class CBinderUser : public CBinderUserBase {
public:
    CBinderUser() = default;
    ~CBinderUser() override;

    uint32_t GetUserId() const { return m_nUserId; }
    uint32_t GetUserId2() const { return m_nRepUserId; }
    // Made on first request from the decimal text of the user id; shared by
    // the callers that keep it.
    std::shared_ptr<QVFC::LIdent> GetIdent();
    bool IsLocalUser() const { return m_bLocal; }
    const std::string& GetName() const { return m_strDisplayName; }
    const std::string& GetLoginName() const { return m_strUserName; }
    bool HasPED() const { return m_bPED; }
    bool HasCXR() const { return m_bCXR; }
    // No right is granted by the record: 8 answers true (its negation), the
    // others false.
    bool QueryRight1() const { return QueryRight(1); }
    bool QueryRight2() const { return QueryRight(2); }
    bool QueryRight4() const { return QueryRight(4); }
    bool QueryRight8() const { return !QueryRight(8); }
    bool QueryRight256() const { return QueryRight(256); }
    bool QueryRight512() const { return QueryRight(512); }
    bool CheckAccess(int32_t, int32_t, int32_t) const { return false; }

    bool m_bPED = false;
    bool m_bCXR = false;

private:
    static bool QueryRight(uint32_t /*mask*/) { return false; }
    std::shared_ptr<QVFC::LIdent> m_pIdent;
};

// The first entry of service "TM" with the permission id (both exact):
// none or state bit 4: false; else the offline bit 2 for an offline case,
// the online bit 1 otherwise.
bool HasTMPermission(const std::vector<QVDB::SPermissionEntry>& list, const std::string& permissionId,
                     bool offline);

}  // namespace NGRepos
