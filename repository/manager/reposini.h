// The repository manager's registry lists, below the program's settings
// root under HKEY_CURRENT_USER (the case library sets it to
// "SOFTWARE\Quovella\Harl Quovella" at start-up): the local cases
// ("\Settings\LocalCases": "MyCases" and one subkey per case number with
// "Name", "Matter" and "Path") and one entry per network repository
// ("\Settings\SecureCases\<key name>"). Machine-wide entries live under
// HKEY_LOCAL_MACHINE "Software\Quovella\Harl Quovella\Settings\SecureCases".
//
// Threads: the user-interface thread. Failures: missing values read as
// empty texts; writes that fail leave the earlier values.
#pragma once

#include "foundation/lident.h"
#include "repository/firebird/iuser.h"
#include "util/settings.h"

#include <string>
#include <vector>

namespace NGRepos {

class CCase;
class CRepository;
struct CUpdatableCaseInfo;

inline constexpr const char* kLocalCasesKey = "\\Settings\\LocalCases";
inline constexpr const char* kSecureCasesKey = "\\Settings\\SecureCases";

// A settings object over one key path below the settings root.
class CDrxSettingsKey : public CDrxSettings {
public:
    explicit CDrxSettingsKey(std::string keyPath) : m_strKeyPath(std::move(keyPath)) {}
    std::string GetKeyName() const override { return m_strKeyPath; }
    // The value, or the empty text (at most 255 characters).
    std::string Read(const char* name);
    [[nodiscard]] bool Write(const char* name, const std::string& text) { return WriteString(name, text); }

private:
    std::string m_strKeyPath;
};

class CLocalReposINI : public CDrxSettingsKey {
public:
    CLocalReposINI() : CDrxSettingsKey(kLocalCasesKey) {}
    // Appends the listed local cases to the repository: every subkey with a
    // "Path", marked 8 when its number is in "MyCases".
    void LoadCases(CRepository& repository);
    // Writes the case's "Name", "Matter" (from info when given) and "Path",
    // all or none; false when they could not be written.
    [[nodiscard]] bool SaveCase(const CCase& theCase, const CUpdatableCaseInfo* info);
};

class CCURepositoriesINI : public CDrxSettingsKey {
public:
    CCURepositoriesINI() : CDrxSettingsKey(kSecureCasesKey) {}
};

class CSecureReposINI : public CDrxSettingsKey {
public:
    explicit CSecureReposINI(std::string keyPath = kSecureCasesKey) : CDrxSettingsKey(std::move(keyPath)) {}
};

// Writes "Name" and "Matter" of the case numbered by caseId below settings'
// key ("%s\%d"); false when a write failed.
[[nodiscard]] bool WriteNameMatter(const QVFC::LIdent& caseId, CDrxSettingsKey& settings, const std::string& name,
                     const std::string& matter);
// Splits text at blanks, "|", ",", ".", ";" and ":"; each token as a number
// (numeric) or an identifier text; empty identifiers are dropped.
void ParseCaseIdList(const std::string& text, std::vector<QVFC::LIdent>& list, bool numeric);
// The identifiers of the preferences "MyCases.0", "MyCases.1", ... up to the
// first empty one.
void ReadMyCasesPreferences(QVDB::IUser& user, std::vector<QVFC::LIdent>& list);

}  // namespace NGRepos
