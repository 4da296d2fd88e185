// The repository's table query sets: one class per repository table with a
// record of its columns, and the narrowed forms that add conditions, joins
// or a fixed statement. Table and column names come from the repository
// database's schema table; values are bound.
//
// Every successful move or find loads the record; AddNewRecord opens the
// set when it is closed and, on a table with an identity key, reads the key
// the server gave the new row back into the record. A key is written only
// when SetWriteKey(true) asks for it.
//
// Ownership: the database is not owned. Threads: the database's. Failures:
// false from Open and the moves (the base logs them).
#pragma once

#include "repository/manager/repositorydb.h"
#include "repository/manager/repositoryschema.h"

#include "util/db/queryset.h"
#include "util/oledate.h"

#include <array>
#include <cstdint>
#include <string>

namespace NGRepos {

// The server's UTC clock in seconds since 1970 (the unit of CU_DATE); the
// local clock when the server cannot tell.
int32_t GetRepositorySqlTime(CSandorianDB* db);

// The date of a new record: empty, written as NULL (as a NULL reads back).
inline COleDateTime EmptyRepositoryDate() {
    COleDateTime date;
    date.SetStatus(COleDateTime::invalid);
    return date;
}

class CRepositoryQuerySet : public CSandorianUpdateableQuerySet {
public:
    explicit CRepositoryQuerySet(CSandorianDB* db) : CSandorianUpdateableQuerySet(db) {}

    bool MoveFirst() override;
    bool MoveLast() override;
    bool MoveNext() override;
    bool MovePrevious() override;
    bool Move(long count) override;
    bool GoToRecord(int index) override;
    bool FindNum(int table, int field, unsigned long value) override;
    bool FindString(int table, int field, const char* text, bool like) override;
    bool AddNewRecord() override;

    void SetWriteKey(bool write) { m_bWriteKey = write; }
    bool GetWriteKey() const { return m_bWriteKey; }

protected:
    void AddFields(int table);
    void AddEquals(int table, int field, long value);
    void AddJoin(int table, int field, int joinedTable, int joinedField);
    // The identity key of a new row into the record (tables that have one).
    virtual void ReadNewKey() {}
    long Long(int table, int field) { return GetFieldLong(table, field); }

    bool m_bWriteKey = false;
};

class CRepositoryTblQuerySet : public CRepositoryQuerySet {
public:
    explicit CRepositoryTblQuerySet(CSandorianDB* db);
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;

    int32_t m_nUID = 0;
    std::string m_strName;
    int32_t m_nVersion = 0;
    std::string m_strCode;
    int32_t m_nBEUID = 0;
    int32_t m_nUUID = 0;
    int32_t m_nCUID = 0;
    int32_t m_nSNUID = 0;
    std::string m_strQVCUID;
    int32_t m_nMinorVersion = 0;

protected:
    void ReadNewKey() override;
};

class CBusinessEntityQuerySet : public CRepositoryQuerySet {
public:
    explicit CBusinessEntityQuerySet(CSandorianDB* db);
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;

    int32_t m_nUID = 0;
    // BE_NAME to BE_TYPE, in column order.
    std::string m_strName, m_strAddress1, m_strAddress2, m_strSuburb, m_strCity, m_strPostcode, m_strCountry,
        m_strPhone, m_strFax, m_strDisplayName, m_strType;
    bool m_bBillable = true;
    std::string m_strQVCBEUID;

protected:
    void ReadNewKey() override;

private:
    // BE_NAME to BE_TYPE.
    std::array<std::string*, 11> Texts();
};

class CBusinessEntityQuerySetById : public CBusinessEntityQuerySet {
public:
    CBusinessEntityQuerySetById(CSandorianDB* db, uint32_t id);
};

class CRepUserQuerySet : public CRepositoryQuerySet {
public:
    explicit CRepUserQuerySet(CSandorianDB* db);
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;
    // Every user's password disabled (padded, recoverable) or enabled again.
    void EnableAllPasswords();
    void DisableAllPasswords();

    int32_t m_nUID = 0;
    std::string m_strLastName, m_strFirstName, m_strEmail, m_strUserName;
    // The stored (enciphered) form, copied unchanged.
    std::string m_strPassword;
    std::string m_strPrompt, m_strAnswer, m_strMessage, m_strLanguage, m_strCountry, m_strVariant, m_strState;
    COleDateTime m_dtLastLogin = EmptyRepositoryDate();
    int32_t m_nLoggedIn = 0;
    std::string m_strLegacyGuid, m_strGuid;

protected:
    void ReadNewKey() override;

private:
    void ChangeAllPasswords(bool enable);
};

class CRepUserQuerySetById : public CRepUserQuerySet {
public:
    CRepUserQuerySetById(CSandorianDB* db, uint32_t id);
};

class CRepCaseQuerySet : public CRepositoryQuerySet {
public:
    explicit CRepCaseQuerySet(CSandorianDB* db);
    bool LoadCurrentRecord() override;
    // False at the first column that cannot be written.
    bool SetDataToRecordset() override;

    int32_t m_nUID = 0;
    int32_t m_nBEUID = 0;
    std::string m_strNumber, m_strName;
    COleDateTime m_dtEstStart = EmptyRepositoryDate();
    COleDateTime m_dtEstEnd = EmptyRepositoryDate();
    COleDateTime m_dtActStart = EmptyRepositoryDate();
    COleDateTime m_dtActEnd = EmptyRepositoryDate();
    std::string m_strCountry, m_strCity, m_strCourtType, m_strCourtName, m_strLocation, m_strClientRef, m_strComment;
    int32_t m_nState = 0;
    int32_t m_nRUID = 0;
    std::string m_strCatalog;

protected:
    void ReadNewKey() override;
};

class CRepCaseQuerySetById : public CRepCaseQuerySet {
public:
    CRepCaseQuerySetById(CSandorianDB* db, uint32_t id);
};

// C_UID and C_STATE of one case, written by the caller column by column.
class CRepPessimisticCaseQuerySet : public CRepositoryQuerySet {
public:
    CRepPessimisticCaseQuerySet(CSandorianDB* db, uint32_t caseId);
    bool LoadCurrentRecord() override { return false; }
    bool SetDataToRecordset() override { return false; }
};

class CRepRoleQuerySet : public CRepositoryQuerySet {
public:
    explicit CRepRoleQuerySet(CSandorianDB* db);
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;

    int32_t m_nUID = 0;
    std::string m_strName;
    int32_t m_nType = 0;
    int32_t m_nState = 0;

protected:
    void ReadNewKey() override;
};

// The default role: RL_STATE = 1.
class CRepRoleQuerySetByState : public CRepRoleQuerySet {
public:
    explicit CRepRoleQuerySetByState(CSandorianDB* db);
};

// The user's ordinary (type 0) roles in the business that owns the case.
class CDefaultRoleQuerySetByCaseAndUser : public CRepRoleQuerySet {
public:
    CDefaultRoleQuerySetByCaseAndUser(CSandorianDB* db, uint32_t caseId, uint32_t user);
    std::string& BuildSQL(std::string& sql) override;

protected:
    std::string Param(long value);
    uint32_t m_nCase;
    uint32_t m_nUser;
};

// The user's roles in the quarrel of the case.
class CDefaultRoleQuerySetByCaseQuarrelAndUser : public CDefaultRoleQuerySetByCaseAndUser {
public:
    CDefaultRoleQuerySetByCaseQuarrelAndUser(CSandorianDB* db, uint32_t caseId, uint32_t user, uint32_t quarrel);
    std::string& BuildSQL(std::string& sql) override;

protected:
    uint32_t m_nQuarrel;
};

// The same with RL_TYPE = 1: the user's implicit role in the case.
class CDefaultRoleQuerySetByCaseQuarrelUserAndType : public CDefaultRoleQuerySetByCaseQuarrelAndUser {
public:
    CDefaultRoleQuerySetByCaseQuarrelUserAndType(CSandorianDB* db, uint32_t caseId, uint32_t user, uint32_t quarrel);
    std::string& BuildSQL(std::string& sql) override;
};

class CRepQuarrelQuerySet : public CRepositoryQuerySet {
public:
    explicit CRepQuarrelQuerySet(CSandorianDB* db);
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;

    int32_t m_nUID = 0;
    std::string m_strName;
    int32_t m_nType = 0;

protected:
    void ReadNewKey() override;
};

class CRepQuarrelCaseJoinQuerySet : public CRepQuarrelQuerySet {
public:
    explicit CRepQuarrelCaseJoinQuerySet(CSandorianDB* db);
};

// The case's implicit quarrel (Q_TYPE 1).
class CRepQuarrelCaseQuerySetByCaseAndQuarrelType : public CRepQuarrelCaseJoinQuerySet {
public:
    CRepQuarrelCaseQuerySetByCaseAndQuarrelType(CSandorianDB* db, uint32_t caseId);
};

// The case's implicit quarrel when the user belongs to it.
class CRepQuarrelQuerySetByCaseTypeAndUser : public CRepQuarrelCaseQuerySetByCaseAndQuarrelType {
public:
    CRepQuarrelQuerySetByCaseTypeAndUser(CSandorianDB* db, uint32_t caseId, uint32_t user);
};

// Tables of two or three whole numbers, all written.
class CRepNumberRowQuerySet : public CRepositoryQuerySet {
public:
    CRepNumberRowQuerySet(CSandorianDB* db, int table, int columns);
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;

protected:
    int32_t* Column(int i) { return &m_values[i]; }

private:
    int m_nTable;
    int m_nColumns;
    int32_t m_values[4] = {0, 0, 0, 0};
};

class CRepQuarrelCaseQuerySet : public CRepNumberRowQuerySet {
public:
    explicit CRepQuarrelCaseQuerySet(CSandorianDB* db);
    int32_t& m_nQUID;
    int32_t& m_nCUID;
};

class CRepQuarrelUserQuerySet : public CRepNumberRowQuerySet {
public:
    explicit CRepQuarrelUserQuerySet(CSandorianDB* db);
    int32_t& m_nQUID;
    int32_t& m_nUUID;
};

class CRepQuarrelUserQuerySetByIds : public CRepQuarrelUserQuerySet {
public:
    CRepQuarrelUserQuerySetByIds(CSandorianDB* db, uint32_t user, uint32_t quarrel);
};

class CRepQuarrelUserRoleQuerySet : public CRepNumberRowQuerySet {
public:
    explicit CRepQuarrelUserRoleQuerySet(CSandorianDB* db);
    int32_t& m_nQUID;
    int32_t& m_nUUID;
    int32_t& m_nRLUID;
};

class CBusinessEntityUserQuerySet : public CRepNumberRowQuerySet {
public:
    explicit CBusinessEntityUserQuerySet(CSandorianDB* db);
    int32_t& m_nBEUID;
    int32_t& m_nUUID;
};

class CBusinessEntityUserQuerySetByBusinessAndUser : public CBusinessEntityUserQuerySet {
public:
    CBusinessEntityUserQuerySetByBusinessAndUser(CSandorianDB* db, uint32_t business, uint32_t user);
};

class CBusinessEntityRoleQuerySet : public CRepNumberRowQuerySet {
public:
    explicit CBusinessEntityRoleQuerySet(CSandorianDB* db);
    int32_t& m_nBEUID;
    int32_t& m_nUUID;
    int32_t& m_nRLUID;
};

// The user's implicit (type 1) role in the business.
class CBusinessEntityRoleQuerySetByBusinessUserAndRoleType : public CBusinessEntityRoleQuerySet {
public:
    CBusinessEntityRoleQuerySetByBusinessUserAndRoleType(CSandorianDB* db, uint32_t business, uint32_t user);
};

class CRepCaseUserQuerySet : public CRepNumberRowQuerySet {
public:
    explicit CRepCaseUserQuerySet(CSandorianDB* db);
    int32_t& m_nCUID;
    int32_t& m_nUUID;
    int32_t& m_nDate;
    int32_t& m_nState;
};

class CRepCaseUserQuerySetByCase : public CRepCaseUserQuerySet {
public:
    CRepCaseUserQuerySetByCase(CSandorianDB* db, uint32_t caseId);
};

class CRepCaseUserQuerySetByCaseAndUser : public CRepCaseUserQuerySetByCase {
public:
    CRepCaseUserQuerySetByCaseAndUser(CSandorianDB* db, uint32_t caseId, uint32_t user);
};

// Leases older than the time-out (CU_DATE below the server time minus it).
class CRepCaseUserQuerySetByTimeOut : public CRepCaseUserQuerySet {
public:
    CRepCaseUserQuerySetByTimeOut(CSandorianDB* db, int32_t timeoutSeconds);
    // The same against a given server time.
    CRepCaseUserQuerySetByTimeOut(CSandorianDB* db, int32_t timeoutSeconds, int32_t serverTime);
};

}  // namespace NGRepos
