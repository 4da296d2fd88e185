#include "binderdb/sqlsvrpasswordmgmt.h"

#include "util/bindata.h"

const char* const CRASServerPasswordReader::kKeyFormat = "%s\\RASLoginInfo";

std::string CRASServerPasswordReader::ReadUser(const std::string& server, const std::string& defaultText,
                                               const char* keyFormat, bool* usedDefault) const {
    return CPasswordManagementReader::ReadUser(server, defaultText, keyFormat, usedDefault);
}

std::string CRASServerPasswordReader::ReadPassword(const std::string& server, const std::string& defaultText,
                                                   const char* keyFormat, bool* usedDefault) const {
    return CPasswordManagementReader::ReadPassword(server, defaultText, keyFormat, usedDefault);
}

std::string CRASServerPasswordReader::GetUserName(const std::string& server) const {
    return ReadUser(server, stored_login_settings::Read(stored_login_settings::kRemoteAccessUser), kKeyFormat,
                    nullptr);
}

std::string CRASServerPasswordReader::GetPassword(const std::string& server) const {
    // No key path: the fallback is the answer, whatever the store holds.
    return ReadPassword(server, stored_login_settings::Read(stored_login_settings::kRemoteAccessPassword), nullptr,
                        nullptr);
}

namespace qv_password_management_writer {

bool CPasswordManagementWriter::Encrypt(const std::string& text, std::string& result) const {
    std::string bytes = text;
    m_blowfish->Encrypt(bytes.data(), static_cast<int64_t>(bytes.size()));
    CBinData data;
    result.clear();
    if (bytes.empty())
        return true;
    if (!data.Append(bytes.data(), static_cast<int32_t>(bytes.size())) || !data.ToBase64())
        return false;  // memory ran out: no text to hand out
    result.assign(data.GetText());
    return true;
}

}  // namespace qv_password_management_writer
