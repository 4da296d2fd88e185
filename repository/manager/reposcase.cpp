#include "repository/manager/reposcase.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "repository/firebird/irole.h"
#include "repository/manager/binderuser.h"
#include "repository/manager/projectfile.h"
#include "repository/manager/reposrepository.h"
#include "util/nativepath.h"

#include <sys/stat.h>

namespace NGRepos {
namespace {

// The file name of a stored path (after its last separator), split into
// title and extension (with its dot).
void SplitFileName(const std::string& path, std::string& title, std::string& extension)
{
    const size_t slash = path.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        title = name;
        extension.clear();
    } else {
        title = name.substr(0, dot);
        extension = name.substr(dot);
    }
}

int CaseTextCompare(const std::string& a, const std::string& b)
{
    return QVFC::LString(a).CompareNoCase(QVFC::LString(b));
}

bool StoredPathExists(const std::string& path)
{
    if (path.empty())
        return false;
    struct stat status {};
    const NativePath native{StoredPath(path)};
    return stat(native.c_str(), &status) == 0;
}

}  // namespace

CCase::CCase(CRepository* owner, const std::string& path) : m_strPath(path), m_pOwner(owner) {}

CCase::CCase(CRepository* owner, const QVDB::SCaseEntry& record)
    : m_strPath(record.location),
      m_strName(record.name),
      m_strMatter(record.clientRef),
      m_strComment(record.comment),
      m_Id(record.uid),
      m_pOwner(owner),
      m_strCatalog(record.catalog)
{
}

CCase::~CCase() = default;

std::string CCase::GetName() const
{
    if (!m_strName.empty())
        return m_strName;
    std::string title;
    std::string extension;
    SplitFileName(m_strPath, title, extension);
    return title;
}

std::string CCase::GetDisplayText(int32_t sortMode) const
{
    const std::string name = GetName();
    if (sortMode == 1)
        return m_strMatter.empty() ? " <none>   [" + name + "]" : m_strMatter + "   [" + name + "]";
    if (sortMode == 2 && !m_strMatter.empty())
        return name + "   [" + m_strMatter + "]";
    return name;
}

int CCase::Compare(const CCase& other, bool byMatter) const
{
    if (byMatter) {
        const int matter = CaseTextCompare(m_strMatter, other.m_strMatter);
        return matter != 0 ? matter : CaseTextCompare(GetName(), other.GetName());
    }
    const int name = CaseTextCompare(GetName(), other.GetName());
    return name != 0 ? name : CaseTextCompare(m_strMatter, other.m_strMatter);
}

std::string CCase::GetPath() const
{
    return IsOffline() ? GetOfflinePath(kDefaultSessionId) : m_strPath;
}

std::string CCase::GetOfflinePath(const std::string& sessionId) const
{
    if (m_pOwner == nullptr) {
        SDLOG_ERROR(
            "The owning repository in cunjunction with the logged on user determine where this path actually "
            "is.Do not use this function for cases not obtained via the repository.");
        return m_strPath;
    }
    std::string title;
    std::string extension;
    SplitFileName(m_strPath, title, extension);
    return m_pOwner->OfflineDirectory(true, this, sessionId) + "\\" + title + extension;
}

void CCase::GetCaseInfo(CUpdatableCaseInfo* info, bool force)
{
    if (m_bStale || force) {
        if (IsLocal()) {
            CQVProjectFile project(m_strPath);
            try {
                project.Load(m_strPath);
                m_strName = project.GetCaseName();
                m_strMatter = project.GetClientMatter();
                m_strComment = project.GetComments();
                m_Date = project.GetDateCreated();
            } catch (CSDException* caught) {
                // A case whose project file cannot be read keeps what its
                // list entry says.
                LogSDException(TakeException(caught).release(), __FILE__, __LINE__, true);
            }
        } else {
            const QVFC::TPtr<QVDB::ICase> repositoryCase =
                m_pOwner ? m_pOwner->GetRepositoryCase(this, kDefaultSessionId) : QVFC::TPtr<QVDB::ICase>();
            if (repositoryCase) {
                m_strName = repositoryCase->GetName();
                m_strMatter = repositoryCase->clientRef;
                m_strComment = repositoryCase->comment;
                const int32_t time = repositoryCase->estStart.GetTime();
                m_Date = time > 0 ? COleDateTime(25569.0 + time / 86400.0) : COleDateTime();
            }
        }
        m_bStale = false;
    }
    if (info != nullptr) {
        info->m_strName = m_strName;
        info->m_strMatter = m_strMatter;
        info->m_strComment = m_strComment;
        info->m_Date = m_Date;
    }
}

bool CCase::SaveInfo(const CUpdatableCaseInfo& info, std::string& error)
{
    return m_pOwner != nullptr && m_pOwner->SaveCase(this, &info, error);
}

QVFC::TPtr<QVDB::ICase> CCase::GetQVDBCase(const std::string& sessionId)
{
    if (!m_pCase && m_pOwner != nullptr) {
        SDLogPPInfo("Obtaining QVDB case pointer for CCase::GetQVDBCase");
        m_pCase = m_pOwner->GetRepositoryCase(this, sessionId);
    }
    return m_pCase;
}

void CCase::ReleaseQVDBCase()
{
    SDLogPPInfo("Releasing QVDB case pointer @ CCase::ReleaseQVDBCase");
    m_pCase = nullptr;
}

std::unique_ptr<CBinderUser> CCase::GetBinderUser(const std::string& sessionId)
{
    if (m_pOwner == nullptr)
        return nullptr;
    const QVFC::TPtr<QVDB::IUser> user = m_pOwner->GetUser(this, sessionId);
    if (!user)
        return nullptr;
    auto record = std::make_unique<CBinderUser>();
    record->m_nUserId = user->uid.AsNumber();
    record->m_nRepUserId = record->m_nUserId;
    record->m_bLocal = false;
    record->m_strFirstName = user->firstName;
    record->m_strLastName = user->lastName;
    record->m_strDisplayName = user->GetName();
    record->m_strPassword = user->password.GetText();
    record->m_strUserName = user->userName;

    const QVFC::TPtr<QVDB::ICase> repositoryCase = GetQVDBCase(sessionId);
    QVFC::TPtr<QVDB::IRole> role = user->GetCaseRole(m_Id);
    if (!role && repositoryCase)
        role = user->GetBusinessRole(repositoryCase->beuid);
    if (role)
        record->SetUserTypeFromRole(role->type);
    else
        record->SetUserType(0);

    std::vector<QVDB::SPermissionEntry> permissions;
    user->GetAllCasePerms(m_Id, permissions, IsOffline());
    record->m_bPED = HasTMPermission(permissions, "PED", IsOffline());
    record->m_bCXR = HasTMPermission(permissions, "CXR", IsOffline());
    return record;
}

bool CCase::IsAccessible() const
{
    if ((m_nFlags & kUnavailable) != 0)
        return false;
    if (!IsOffline() && m_pOwner != nullptr && m_pOwner->IsRemoteAccess())
        return true;
    return StoredPathExists(GetPath());
}

bool CCase::IsLocal() const
{
    return m_pOwner != nullptr && m_pOwner->IsLocal();
}

QVFC::LIdent CCase::ParseId(const std::string& text)
{
    QVFC::LIdent id;
    if (!id.SetFromCode(QVFC::LString(text)))
        id.Clear();
    return id;
}

std::string CCase::GetLocationText() const
{
    if (m_pOwner != nullptr && m_pOwner->IsRemoteAccess())
        return m_pOwner->GetHost();
    return m_strPath;
}

}  // namespace NGRepos
