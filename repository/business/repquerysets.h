// The repository's query sets of permissions, user sessions, options and
// session reports, in the manner of the table query sets of
// repository/manager (one class per table, a record of its columns), and
// the statements that count and list live sessions and keep the time-out
// and directory options. Values are always bound.
//
// A session is live while its last update lies less than the time-out
// ("SessionTimeoutInSeconds", 600 when there is no such option) before the
// server's UTC clock.
//
// Ownership: the database is not owned. Threads: the database's. Failures:
// false or 0 after one error log line.
#pragma once

#include "binderdb/openqueryset.h"
#include "repository/manager/repositoryquerysets.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace NGDB {

inline constexpr const char* kSessionTimeoutKey = "SessionTimeoutInSeconds";
inline constexpr const char* kAuthDomainKey = "AuthDomain";
inline constexpr const char* kAuthDomainSidKey = "8CE1AC49-F607-4fee-8E5C-047D522FE163";
inline constexpr int32_t kDefaultSessionTimeout = 600;

// The server's UTC clock as a value for a date column, and the whole seconds
// from a date column (holding UTC) to that clock, in the database's dialect.
std::string UtcNowSql(CSandorianDB* db);
std::string AgeInSecondsSql(CSandorianDB* db, const std::string& column);

}  // namespace NGDB

class CRepPermissionQuerySet : public NGRepos::CRepositoryQuerySet {
public:
    explicit CRepPermissionQuerySet(CSandorianDB* db);
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;

    std::string m_strSUID, m_strUID, m_strName;
    uint32_t m_nState = 0;
};

class CRepWebSessionQuerySet : public NGRepos::CRepositoryQuerySet {
public:
    explicit CRepWebSessionQuerySet(CSandorianDB* db);
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;
    // One bound INSERT stamped with the server's UTC clock (the recordset is
    // not used); empty token, application and machine are written as NULL.
    bool AddNewRecord() override;

    std::string m_strSessionID;
    uint32_t m_nUserID = 0;
    uint32_t m_nCaseID = 0;
    COleDateTime m_dtLastUpdated = NGRepos::EmptyRepositoryDate();
    std::string m_strCaseDBConn, m_strCaseFolder, m_strExpiryID, m_strAccessToken, m_strClientApplication;
    uint32_t m_nFlags = 0;
    std::string m_strClientMachine;
};

class CRepOptionsQuerySet : public NGRepos::CRepositoryQuerySet {
public:
    explicit CRepOptionsQuerySet(CSandorianDB* db);
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;

    std::string m_strKey, m_strValue;
};

class CSessionTimeoutOptionQuerySet : public CRepOptionsQuerySet {
public:
    explicit CSessionTimeoutOptionQuerySet(CSandorianDB* db);
    // The row updated when there is one, else added; false when the set
    // cannot be opened.
    bool SetTimeout(int32_t seconds);
    // The stored value read like atoi; 600 without a row or an open set.
    static int32_t ReadTimeout(CSandorianDB* db);
};

class CActiveDirectoryOptionQuerySet : public CRepOptionsQuerySet {
public:
    explicit CActiveDirectoryOptionQuerySet(CSandorianDB* db) : CRepOptionsQuerySet(db) {}
    bool ClearActiveDirectoryOptions();
    bool SetActiveDirectoryDomain(const std::string& domain);
    bool SetActiveDirectoryDomainSid(const std::string& sid);

private:
    bool Run(const std::string& sql, const std::vector<ado::Variant>& params, int line);
};

class CRepWebSessionReportQuerySet : public NGRepos::CRepositoryQuerySet {
public:
    explicit CRepWebSessionReportQuerySet(CSandorianDB* db);
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;

    uint32_t m_nID = 0;
    std::string m_strSessionID;  // written as the session row holds it
    std::string m_strReportGUID;
    uint32_t m_nReportType = 0;

protected:
    void ReadNewKey() override;
};

class CRepWebSessionAccessQuerySet : public CSimpleQuerySet {
public:
    struct SAccessListItem {
        std::string m_strUser;
        std::string m_strClientApplication;
        std::string m_strClientMachine;
    };

    explicit CRepWebSessionAccessQuerySet(CSandorianDB* db) : CSimpleQuerySet(db), m_pDatabase(db) {}

    // Live sessions with the token (an empty token: none set), of the user
    // and case when given.
    uint32_t CountSessions(const std::string& token, std::optional<uint32_t> user, std::optional<uint32_t> caseId);
    // Live sessions whose token is set and differs from the token, of the
    // user when given, appended as "name (last, first)"; the list's size.
    uint32_t ListOtherClientSessions(std::optional<uint32_t> user, const std::string& token,
                                     std::vector<SAccessListItem>& list);

protected:
    // condition: " AND ..." with placeholders from 2 on (1 is the time-out).
    uint32_t DoCount(const std::string& condition, const std::vector<ado::Variant>& params);
    uint32_t DoList(std::vector<SAccessListItem>& list, const std::string& condition,
                    const std::vector<ado::Variant>& params);

private:
    std::string Name(const char* name) const;
    std::string LiveCondition() const;
    std::string TokenCondition(const std::string& token, bool equal, std::vector<ado::Variant>& params) const;

    CSandorianDB* m_pDatabase;
};
