#include "repository/manager/activedirectory.h"

#include "base/sdlogger.h"
#include "foundation/lpassword.h"
#include "platform/ado/comerror.h"
#include "platform/codepage/codepage.h"
#include "platform/registry/registry.h"

#include <vector>

namespace ActiveDirectory {

namespace dir = platform::directory;
namespace reg = platform::registry;

namespace {

constexpr int32_t kPageSize = 500;
constexpr const char* kErrorSource = "Active Directory";

std::string ReadSetting(const char* name) { return reg::QueryUserOrMachineText(kSettingsKey, name); }

}  // namespace

CActiveDirectory::CActiveDirectory() : m_settings(LoadBindSettings()) {}

CActiveDirectory::CActiveDirectory(dir::BindSettings settings) : m_settings(std::move(settings)) {}

CActiveDirectory::~CActiveDirectory() = default;

dir::BindSettings CActiveDirectory::LoadBindSettings() {
    dir::BindSettings settings;
    settings.uri = ReadSetting(kUriValue);
    settings.bindDn = codepage::TextToUtf8(ReadSetting(kBindDnValue));
    settings.caCertFile = ReadSetting(kCACertFileValue);
    const std::string stored = ReadSetting(kBindPasswordValue);
    if (!stored.empty())
        settings.password = QVFC::LPassword(stored, true).GetPlainText();
    return settings;
}

void CActiveDirectory::Raise(dir::HRESULT hr, const std::string& why) {
    throw ado::ComError(hr, codepage::TextFromUtf8(why), kErrorSource);
}

std::string CActiveDirectory::GetRootADsPath() {
    SDLOG_DEBUG("CActiveDirectory::GetRootADsPath");
    if (m_sRootADsPath.empty()) {
        SDLOG_DEBUG("Fetching root ADs path.");
        std::unique_ptr<dir::DirectoryObject> root;
        std::string why;
        dir::HRESULT hr = dir::DirectoryObject::Open("LDAP://rootDSE", m_settings, &root, &why);
        if (dir::Failed(hr)) {
            SDLogPPErrorF("ADsOpenObject() returned %d", hr);
            Raise(hr, why);
        }
        std::string context;
        hr = root->Get("defaultNamingContext", &context);
        if (dir::Failed(hr))
            Raise(hr, root->LastDiagnostic());
        m_sRootADsPath = codepage::TextFromUtf8(context);
    }
    SDLogPPDebugF("m_sRootADsPath is %s", m_sRootADsPath.c_str());
    return m_sRootADsPath;
}

std::unique_ptr<dir::DirectoryObject> CActiveDirectory::GetDirectorySearch() {
    SDLOG_DEBUG("CActiveDirectory::GetDirectorySearch");
    const std::string path = "LDAP://" + codepage::TextToUtf8(GetRootADsPath());
    std::unique_ptr<dir::DirectoryObject> search;
    std::string why;
    dir::HRESULT hr = dir::DirectoryObject::Open(path, m_settings, &search, &why);
    if (dir::Failed(hr)) {
        SDLogPPErrorF("ADsOpenObject() returned %d", hr);
        Raise(hr, why);
    }
    return search;
}

void CActiveDirectory::SelectSubTreeSearch(dir::DirectoryObject* search) {
    SDLOG_DEBUG("CActiveDirectory::SelectSubTreeSearch");
    dir::HRESULT hr = search->SetSearchPreference(dir::DirectoryObject::Preference::SearchScope,
                                                  dir::DirectoryObject::kScopeSubtree);
    if (dir::Failed(hr))
        Raise(hr, search->LastDiagnostic());
    hr = search->SetSearchPreference(dir::DirectoryObject::Preference::PageSize, kPageSize);
    if (dir::Failed(hr))
        Raise(hr, search->LastDiagnostic());
}

bool CActiveDirectory::IsAvailable() {
    try {
        GetRootADsPath();
        return true;
    } catch (const ado::ComError& e) {
        SDLogPPErrorF("_com_error caught, HRESULT = %d", e.Error());
        return false;
    }
}

QVFC::LSid CActiveDirectory::FindAccountSid(const std::string& accountName) {
    std::unique_ptr<dir::DirectoryObject> search = GetDirectorySearch();
    SelectSubTreeSearch(search.get());
    // The name is a value inside the filter, never a piece of it.
    const std::string filter = "(&(objectClass=user)(objectCategory=person)(sAMAccountName=" +
                               dir::EscapeFilterValue(codepage::TextToUtf8(accountName)) + "))";
    std::unique_ptr<dir::SearchResult> rows;
    dir::HRESULT hr = search->ExecuteSearch(filter, {"objectSid"}, &rows);
    if (dir::Failed(hr))
        Raise(hr, search->LastDiagnostic());
    hr = rows->GetFirstRow();
    if (hr == dir::S_ADS_NOMORE_ROWS)
        return QVFC::LSid();
    if (dir::Failed(hr))
        Raise(hr, rows->LastDiagnostic());
    dir::Column column;
    hr = rows->GetColumn("objectSid", &column);
    if (dir::Failed(hr))
        Raise(hr, "the account has no objectSid");
    if (column.values.empty())
        return QVFC::LSid();
    const std::string& bytes = column.values.front();
    return QVFC::LSid(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

}  // namespace ActiveDirectory
