// CCase: one case of a repository as the case-open wizard lists, sorts,
// opens and edits it: a local case (a case database on this machine, listed
// in the registry) or a network case (a case of the repository, possibly
// with an offline copy here).
//
// Threads: the user-interface thread. Ownership: the repository owns its
// cases; a case holds its repository case (counted) from GetQVDBCase until
// ReleaseQVDBCase or its end.
#pragma once

#include "repository/firebird/entries.h"
#include "repository/firebird/icase.h"
#include "util/oledate.h"

#include <cstdint>
#include <memory>
#include <string>

namespace NGRepos {

class CBinderUser;
class CRepository;

// Edited case information that saves take.
struct CUpdatableCaseInfo {
    std::string m_strName;
    std::string m_strMatter;
    std::string m_strComment;
    COleDateTime m_Date;
};

class CCase {
public:
    // Flag bits.
    static constexpr int32_t kUnavailable = 1;
    static constexpr int32_t kNetwork = 2;
    static constexpr int32_t kOffline = 4;
    static constexpr int32_t kMyCases = 8;

    // A local case at path.
    CCase(CRepository* owner, const std::string& path);
    // A network case from its record: identifier, name, matter (the client
    // reference), path (the location), comment and catalog.
    CCase(CRepository* owner, const QVDB::SCaseEntry& record);
    ~CCase();
    CCase(const CCase&) = delete;
    CCase& operator=(const CCase&) = delete;

    // The name, or the file title of the path when the name is empty.
    std::string GetName() const;
    // Mode 1: matter first ("<matter>   [<name>]", " <none>   [<name>]"
    // without a matter); mode 2: "<name>   [<matter>]" with a matter; else
    // the name.
    std::string GetDisplayText(int32_t sortMode) const;
    // By matter (then name) or by name (then matter), without case.
    int Compare(const CCase& other, bool byMatter) const;
    // The offline path of session "Default" for an offline case, else the
    // stored path.
    std::string GetPath() const;
    std::string GetOfflinePath(const std::string& sessionId) const;
    // Reads the information again when it is stale or force is set; copies
    // it to info when given.
    void GetCaseInfo(CUpdatableCaseInfo* info, bool force);
    [[nodiscard]] bool SaveInfo(const CUpdatableCaseInfo& info, std::string& error);
    QVFC::TPtr<QVDB::ICase> GetQVDBCase(const std::string& sessionId);
    void ReleaseQVDBCase();
    // A new case user record the caller owns, or none.
    std::unique_ptr<CBinderUser> GetBinderUser(const std::string& sessionId);

    bool IsAccessible() const;
    bool IsLocal() const;
    bool IsOffline() const { return (m_nFlags & kOffline) != 0; }
    bool IsInMyCases() const { return (m_nFlags & kMyCases) != 0; }
    const QVFC::LIdent& GetId() const { return m_Id; }
    // The repository that lists the case.
    CRepository* GetRepository() const { return m_pOwner; }
    std::string GetIdText() const { return m_Id.ToCode(); }
    // The identifier of its 32-symbol text; empty when the text is not one.
    static QVFC::LIdent ParseId(const std::string& text);
    // The repository's host for a remote-access repository, else the path.
    std::string GetLocationText() const;

    QVFC::TPtr<QVDB::ICase> m_pCase;
    std::string m_strPath;
    bool m_bReserved = false;
    // The name, matter, comment and date must be read again.
    bool m_bStale = true;
    bool m_bRemoved = false;
    std::string m_strName;
    std::string m_strMatter;
    std::string m_strComment;
    int32_t m_nFlags = 0;
    QVFC::LIdent m_Id;
    CRepository* m_pOwner;
    std::string m_strCatalog;
    COleDateTime m_Date;
};

}  // namespace NGRepos
