#include "repository/manager/repositoryquerysets.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/openqueryset.h"
#include "foundation/lpassword.h"

#include <array>
#include <ctime>

namespace NGRepos {

using namespace repSchema;

int32_t GetRepositorySqlTime(CSandorianDB* db) {
    try {
        if (db) {
            // The server's UTC clock in whole seconds since 1970.
            const bool pg = db->GetDialect().GetEngine() == ado::Engine::Postgres;
            const std::string sql = pg ? "SELECT CAST(EXTRACT(EPOCH FROM now()) AS integer) AS \"SQLTIME\""
                                       : "SELECT CAST(strftime('%s', 'now') AS INTEGER) AS SQLTIME";
            CSimpleQuerySet set(db);
            int32_t value = 0;
            if (set.Open(sql) && !set.IsEOF() && set.ReadFieldLong("SQLTIME", value) == CSimpleQuerySet::kReadValue) {
                (void)set.Close();  // always true; the time was only read
                return value;
            }
        }
    } catch (CSDException* caught) {
        LogSDException(TakeException(caught).release(), "RepCaseUserQuerySets", 58, true);
    } catch (const std::exception&) {
        LogUnknownException("RepCaseUserQuerySets", 58);
    }
    return static_cast<int32_t>(std::time(nullptr));
}

// ---- CRepositoryQuerySet ------------------------------------------------------------

bool CRepositoryQuerySet::MoveFirst() { return CSandorianUpdateableQuerySet::MoveFirst() && LoadCurrentRecord(); }
bool CRepositoryQuerySet::MoveLast() { return CSandorianUpdateableQuerySet::MoveLast() && LoadCurrentRecord(); }
bool CRepositoryQuerySet::MoveNext() { return CSandorianUpdateableQuerySet::MoveNext() && LoadCurrentRecord(); }
bool CRepositoryQuerySet::MovePrevious() {
    return CSandorianUpdateableQuerySet::MovePrevious() && LoadCurrentRecord();
}
bool CRepositoryQuerySet::Move(long count) {
    return CSandorianUpdateableQuerySet::Move(count) && LoadCurrentRecord();
}

bool CRepositoryQuerySet::GoToRecord(int index) {
    if (index != 0 && IsOpen() && index == GetCurrentIndex())
        return true;
    return CSandorianUpdateableQuerySet::GoToRecord(index) && LoadCurrentRecord();
}

bool CRepositoryQuerySet::FindNum(int table, int field, unsigned long value) {
    return CSandorianUpdateableQuerySet::FindNum(table, field, value) && LoadCurrentRecord();
}

bool CRepositoryQuerySet::FindString(int table, int field, const char* text, bool like) {
    return CSandorianUpdateableQuerySet::FindString(table, field, text, like) && LoadCurrentRecord();
}

bool CRepositoryQuerySet::AddNewRecord() {
    if (!IsOpen() && !Open())
        return false;
    if (!CSandorianUpdateableQuerySet::AddNewRecord())
        return false;
    ReadNewKey();
    return true;
}

void CRepositoryQuerySet::AddFields(int table) {
    for (int c = 0; c < ColumnCount(table); ++c)
        AddField(table, c);
}

void CRepositoryQuerySet::AddEquals(int table, int field, long value) {
    CDataRestriction r(table, field, value);
    AddModifier(&r);
}

void CRepositoryQuerySet::AddJoin(int table, int field, int joinedTable, int joinedField) {
    CJoinRestriction j(table, field, joinedTable, joinedField, kJoinInner);
    AddModifier(&j);
}

// ---- QVREPOSITORY ------------------------------------------------------------------

CRepositoryTblQuerySet::CRepositoryTblQuerySet(CSandorianDB* db) : CRepositoryQuerySet(db) { AddFields(kRepository); }

bool CRepositoryTblQuerySet::LoadCurrentRecord() {
    using namespace Repository;
    m_nUID = Long(kRepository, R_UID);
    m_strName = GetFieldString(kRepository, R_NAME);
    m_nVersion = Long(kRepository, R_VERSION);
    m_strCode = GetFieldString(kRepository, R_CODE);
    m_nBEUID = Long(kRepository, R_BEUID);
    m_nUUID = Long(kRepository, R_UUID);
    m_nCUID = Long(kRepository, R_CUID);
    m_nSNUID = Long(kRepository, R_SNUID);
    m_strQVCUID = GetFieldString(kRepository, R_QVC_UID);
    m_nMinorVersion = Long(kRepository, R_MINORVERSION);
    return true;
}

bool CRepositoryTblQuerySet::SetDataToRecordset() {
    using namespace Repository;
    if (m_bWriteKey)
        SetFieldLong(m_nUID, kRepository, R_UID);
    SetFieldString(m_strName, kRepository, R_NAME);
    SetFieldLong(m_nVersion, kRepository, R_VERSION);
    SetFieldString(m_strCode, kRepository, R_CODE);
    SetFieldLong(m_nBEUID, kRepository, R_BEUID);
    SetFieldLong(m_nUUID, kRepository, R_UUID);
    SetFieldLong(m_nCUID, kRepository, R_CUID);
    SetFieldLong(m_nSNUID, kRepository, R_SNUID);
    SetFieldString(m_strQVCUID, kRepository, R_QVC_UID);
    SetFieldLong(m_nMinorVersion, kRepository, R_MINORVERSION);
    return true;
}

void CRepositoryTblQuerySet::ReadNewKey() { m_nUID = Long(kRepository, Repository::R_UID); }

// ---- QVBUSINESSENTITY --------------------------------------------------------------

CBusinessEntityQuerySet::CBusinessEntityQuerySet(CSandorianDB* db) : CRepositoryQuerySet(db) {
    AddFields(kBusinessEntity);
}

std::array<std::string*, 11> CBusinessEntityQuerySet::Texts() {
    return {&m_strName, &m_strAddress1, &m_strAddress2, &m_strSuburb, &m_strCity, &m_strPostcode,
            &m_strCountry, &m_strPhone, &m_strFax, &m_strDisplayName, &m_strType};
}

bool CBusinessEntityQuerySet::LoadCurrentRecord() {
    using namespace BusinessEntity;
    m_nUID = Long(kBusinessEntity, BE_UID);
    int column = BE_NAME;
    for (std::string* text : Texts())
        *text = GetFieldString(kBusinessEntity, column++);
    m_bBillable = GetFieldBool(kBusinessEntity, BE_BILLABLE);
    m_strQVCBEUID = GetFieldString(kBusinessEntity, BE_QVC_BEUID);
    return true;
}

bool CBusinessEntityQuerySet::SetDataToRecordset() {
    using namespace BusinessEntity;
    if (m_bWriteKey)
        SetFieldLong(m_nUID, kBusinessEntity, BE_UID);
    int column = BE_NAME;
    for (std::string* text : Texts())
        SetFieldString(*text, kBusinessEntity, column++);
    SetFieldBool(m_bBillable, kBusinessEntity, BE_BILLABLE);
    SetFieldString(m_strQVCBEUID, kBusinessEntity, BE_QVC_BEUID);
    return true;
}

void CBusinessEntityQuerySet::ReadNewKey() { m_nUID = Long(kBusinessEntity, BusinessEntity::BE_UID); }

CBusinessEntityQuerySetById::CBusinessEntityQuerySetById(CSandorianDB* db, uint32_t id)
    : CBusinessEntityQuerySet(db) {
    AddEquals(kBusinessEntity, BusinessEntity::BE_UID, static_cast<long>(id));
}

// ---- QVUSER ------------------------------------------------------------------------

CRepUserQuerySet::CRepUserQuerySet(CSandorianDB* db) : CRepositoryQuerySet(db) { AddFields(kUser); }

bool CRepUserQuerySet::LoadCurrentRecord() {
    using namespace User;
    m_nUID = Long(kUser, U_UID);
    m_strLastName = GetFieldString(kUser, U_LASTNAME);
    m_strFirstName = GetFieldString(kUser, U_FIRSTNAME);
    m_strEmail = GetFieldString(kUser, U_EMAIL);
    m_strUserName = GetFieldString(kUser, U_USERNAME);
    m_strPassword = GetFieldString(kUser, U_PASSWORD);
    m_strPrompt = GetFieldString(kUser, U_PROMPT);
    m_strAnswer = GetFieldString(kUser, U_ANSWER);
    m_strMessage = GetFieldString(kUser, U_MESSAGE);
    m_strLanguage = GetFieldString(kUser, U_LANGUAGE);
    m_strCountry = GetFieldString(kUser, U_COUNTRY);
    m_strVariant = GetFieldString(kUser, U_VARIANT);
    m_strState = GetFieldString(kUser, U_STATE);
    m_dtLastLogin = GetFieldDate(kUser, U_LASTLOGIN, false);
    m_nLoggedIn = Long(kUser, U_LOGGEDIN);
    m_strLegacyGuid = GetFieldString(kUser, U_LEGACYGUID);
    m_strGuid = GetFieldString(kUser, U_GUID);
    return true;
}

bool CRepUserQuerySet::SetDataToRecordset() {
    using namespace User;
    if (m_bWriteKey)
        SetFieldLong(m_nUID, kUser, U_UID);
    SetFieldString(m_strLastName, kUser, U_LASTNAME);
    SetFieldString(m_strFirstName, kUser, U_FIRSTNAME);
    SetFieldString(m_strEmail, kUser, U_EMAIL);
    SetFieldString(m_strUserName, kUser, U_USERNAME);
    SetFieldString(m_strPassword, kUser, U_PASSWORD);
    SetFieldString(m_strPrompt, kUser, U_PROMPT);
    SetFieldString(m_strAnswer, kUser, U_ANSWER);
    SetFieldString(m_strMessage, kUser, U_MESSAGE);
    SetFieldString(m_strLanguage, kUser, U_LANGUAGE);
    SetFieldString(m_strCountry, kUser, U_COUNTRY);
    SetFieldString(m_strVariant, kUser, U_VARIANT);
    SetFieldString(m_strState, kUser, U_STATE);
    SetFieldDate(m_dtLastLogin, kUser, U_LASTLOGIN, false);
    SetFieldLong(m_nLoggedIn, kUser, U_LOGGEDIN);
    SetFieldString(m_strLegacyGuid, kUser, U_LEGACYGUID);
    SetFieldString(m_strGuid, kUser, U_GUID);
    return true;
}

void CRepUserQuerySet::ReadNewKey() { m_nUID = Long(kUser, User::U_UID); }

void CRepUserQuerySet::EnableAllPasswords() { ChangeAllPasswords(true); }
void CRepUserQuerySet::DisableAllPasswords() { ChangeAllPasswords(false); }

void CRepUserQuerySet::ChangeAllPasswords(bool enable) {
    if (!Open()) {
        SDLogPPError(enable ? "Failed to open user query set to enable all passwords"
                            : "Failed to open user query set to disable all passwords");
        return;
    }
    if (!MoveFirst()) {
        SDLogPPInfo(enable ? "No users for which to enable password" : "No users for which to disable password");
        (void)Close();  // always true; nothing was read
        return;
    }
    do {
        QVFC::LPassword password(m_strPassword.c_str(), true);
        if (enable)
            password.Unpad();
        else
            password.Pad();
        m_strPassword = password.GetText();
        (void)UpdateCurrentRecord();  // the query set logs a failed write; the others go on
    } while (MoveNext());
    (void)Close();  // always true; each write answered for itself
}

CRepUserQuerySetById::CRepUserQuerySetById(CSandorianDB* db, uint32_t id) : CRepUserQuerySet(db) {
    AddEquals(kUser, User::U_UID, static_cast<long>(id));
}

// ---- QVCASE ------------------------------------------------------------------------

CRepCaseQuerySet::CRepCaseQuerySet(CSandorianDB* db) : CRepositoryQuerySet(db) { AddFields(kCase); }

bool CRepCaseQuerySet::LoadCurrentRecord() {
    using namespace Case;
    m_nUID = Long(kCase, C_UID);
    m_nBEUID = Long(kCase, C_BEUID);
    m_strNumber = GetFieldString(kCase, C_NUMBER);
    m_strName = GetFieldString(kCase, C_NAME);
    m_dtEstStart = GetFieldDate(kCase, C_ESTSTART, false);
    m_dtEstEnd = GetFieldDate(kCase, C_ESTEND, false);
    m_dtActStart = GetFieldDate(kCase, C_ACTSTART, false);
    m_dtActEnd = GetFieldDate(kCase, C_ACTEND, false);
    m_strCountry = GetFieldString(kCase, C_COUNTRY);
    m_strCity = GetFieldString(kCase, C_CITY);
    m_strCourtType = GetFieldString(kCase, C_COURTTYPE);
    m_strCourtName = GetFieldString(kCase, C_COURTNAME);
    m_strLocation = GetFieldString(kCase, C_LOCATION);
    m_strClientRef = GetFieldString(kCase, C_CLIENTREF);
    m_strComment = GetFieldString(kCase, C_COMMENT);
    m_nState = Long(kCase, C_STATE);
    m_nRUID = Long(kCase, C_RUID);
    m_strCatalog = GetFieldString(kCase, C_CATALOG);
    return true;
}

bool CRepCaseQuerySet::SetDataToRecordset() {
    using namespace Case;
    return SetFieldLong(m_nBEUID, kCase, C_BEUID) && SetFieldString(m_strNumber, kCase, C_NUMBER) &&
           SetFieldString(m_strName, kCase, C_NAME) && SetFieldDate(m_dtEstStart, kCase, C_ESTSTART, false) &&
           SetFieldDate(m_dtEstEnd, kCase, C_ESTEND, false) && SetFieldDate(m_dtActStart, kCase, C_ACTSTART, false) &&
           SetFieldDate(m_dtActEnd, kCase, C_ACTEND, false) && SetFieldString(m_strCountry, kCase, C_COUNTRY) &&
           SetFieldString(m_strCity, kCase, C_CITY) && SetFieldString(m_strCourtType, kCase, C_COURTTYPE) &&
           SetFieldString(m_strCourtName, kCase, C_COURTNAME) && SetFieldString(m_strLocation, kCase, C_LOCATION) &&
           SetFieldString(m_strClientRef, kCase, C_CLIENTREF) && SetFieldString(m_strComment, kCase, C_COMMENT) &&
           SetFieldLong(m_nState, kCase, C_STATE) && SetFieldLong(m_nRUID, kCase, C_RUID) &&
           SetFieldString(m_strCatalog, kCase, C_CATALOG) && (!m_bWriteKey || SetFieldLong(m_nUID, kCase, C_UID));
}

void CRepCaseQuerySet::ReadNewKey() { m_nUID = Long(kCase, Case::C_UID); }

CRepCaseQuerySetById::CRepCaseQuerySetById(CSandorianDB* db, uint32_t id) : CRepCaseQuerySet(db) {
    AddEquals(kCase, Case::C_UID, static_cast<long>(id));
}

CRepPessimisticCaseQuerySet::CRepPessimisticCaseQuerySet(CSandorianDB* db, uint32_t caseId)
    : CRepositoryQuerySet(db) {
    AddField(kCase, Case::C_UID);
    AddField(kCase, Case::C_STATE);
    AddEquals(kCase, Case::C_UID, static_cast<long>(caseId));
}

// ---- QVROLE ------------------------------------------------------------------------

CRepRoleQuerySet::CRepRoleQuerySet(CSandorianDB* db) : CRepositoryQuerySet(db) { AddFields(kRole); }

bool CRepRoleQuerySet::LoadCurrentRecord() {
    m_nUID = Long(kRole, Role::RL_UID);
    m_strName = GetFieldString(kRole, Role::RL_NAME);
    m_nType = Long(kRole, Role::RL_TYPE);
    m_nState = Long(kRole, Role::RL_STATE);
    return true;
}

bool CRepRoleQuerySet::SetDataToRecordset() {
    SetFieldString(m_strName, kRole, Role::RL_NAME);
    SetFieldLong(m_nType, kRole, Role::RL_TYPE);
    SetFieldLong(m_nState, kRole, Role::RL_STATE);
    return true;
}

void CRepRoleQuerySet::ReadNewKey() { m_nUID = Long(kRole, Role::RL_UID); }

CRepRoleQuerySetByState::CRepRoleQuerySetByState(CSandorianDB* db) : CRepRoleQuerySet(db) {
    AddEquals(kRole, Role::RL_STATE, 1);
}

CDefaultRoleQuerySetByCaseAndUser::CDefaultRoleQuerySetByCaseAndUser(CSandorianDB* db, uint32_t caseId,
                                                                     uint32_t user)
    : CRepRoleQuerySet(db), m_nCase(caseId), m_nUser(user) {}

std::string CDefaultRoleQuerySetByCaseAndUser::Param(long value) {
    const ado::Dialect& d = GetDialect();
    // SQL text travelling to a remote-access server carries its values.
    if (!m_pDB || m_pDB->IsRemoteAccess())
        return std::to_string(value);
    m_params.emplace_back(static_cast<int32_t>(value));
    return d.Placeholder(static_cast<int>(m_params.size()));
}

namespace {
// "TABLE.COLUMN" through the dialect.
std::string QC(const ado::Dialect& d, int table, int column) {
    return d.QuoteIdentifier(TableName(table)) + "." + d.QuoteIdentifier(ColumnName(table, column));
}
std::string QT(const ado::Dialect& d, int table) { return d.QuoteIdentifier(TableName(table)); }

std::string RoleSelectList(const ado::Dialect& d) {
    return "SELECT " + QC(d, kRole, Role::RL_UID) + ", " + QC(d, kRole, Role::RL_NAME) + ", " +
           QC(d, kRole, Role::RL_TYPE) + ", " + QC(d, kRole, Role::RL_STATE);
}
}  // namespace

std::string& CDefaultRoleQuerySetByCaseAndUser::BuildSQL(std::string& sql) {
    const ado::Dialect& d = GetDialect();
    sql = RoleSelectList(d) + " FROM " + QT(d, kBusinessUserRole) + " INNER JOIN " + QT(d, kRole) + " ON " +
          QC(d, kBusinessUserRole, BusinessUserRole::BUR_RLUID) + " = " + QC(d, kRole, Role::RL_UID) +
          " INNER JOIN " + QT(d, kCase) + " ON " + QC(d, kBusinessUserRole, BusinessUserRole::BUR_BEUID) + " = " +
          QC(d, kCase, Case::C_BEUID) + " WHERE (" + QC(d, kCase, Case::C_UID) + " = " + Param(m_nCase) +
          ") AND (" + QC(d, kBusinessUserRole, BusinessUserRole::BUR_UUID) + " = " + Param(m_nUser) + ") AND (" +
          QC(d, kRole, Role::RL_TYPE) + " = 0)";
    return sql;
}

CDefaultRoleQuerySetByCaseQuarrelAndUser::CDefaultRoleQuerySetByCaseQuarrelAndUser(CSandorianDB* db,
                                                                                   uint32_t caseId, uint32_t user,
                                                                                   uint32_t quarrel)
    : CDefaultRoleQuerySetByCaseAndUser(db, caseId, user), m_nQuarrel(quarrel) {}

std::string& CDefaultRoleQuerySetByCaseQuarrelAndUser::BuildSQL(std::string& sql) {
    const ado::Dialect& d = GetDialect();
    sql = RoleSelectList(d) + " FROM " + QT(d, kRole) + " INNER JOIN " + QT(d, kQuarrelUserRole) + " ON " +
          QC(d, kRole, Role::RL_UID) + " = " + QC(d, kQuarrelUserRole, QuarrelUserRole::QUR_RLUID) +
          " INNER JOIN " + QT(d, kQuarrelCase) + " ON " + QC(d, kQuarrelUserRole, QuarrelUserRole::QUR_QUID) +
          " = " + QC(d, kQuarrelCase, QuarrelCase::QC_QUID) + " WHERE (" +
          QC(d, kQuarrelCase, QuarrelCase::QC_CUID) + " = " + Param(m_nCase) + ") AND (" +
          QC(d, kQuarrelUserRole, QuarrelUserRole::QUR_UUID) + " = " + Param(m_nUser) + ") AND (" +
          QC(d, kQuarrelUserRole, QuarrelUserRole::QUR_QUID) + " = " + Param(m_nQuarrel) + ")";
    return sql;
}

CDefaultRoleQuerySetByCaseQuarrelUserAndType::CDefaultRoleQuerySetByCaseQuarrelUserAndType(CSandorianDB* db,
                                                                                           uint32_t caseId,
                                                                                           uint32_t user,
                                                                                           uint32_t quarrel)
    : CDefaultRoleQuerySetByCaseQuarrelAndUser(db, caseId, user, quarrel) {}

std::string& CDefaultRoleQuerySetByCaseQuarrelUserAndType::BuildSQL(std::string& sql) {
    CDefaultRoleQuerySetByCaseQuarrelAndUser::BuildSQL(sql);
    sql += " AND (" + QC(GetDialect(), kRole, Role::RL_TYPE) + " = " + Param(1) + ")";
    return sql;
}

// ---- QVQUARREL ---------------------------------------------------------------------

CRepQuarrelQuerySet::CRepQuarrelQuerySet(CSandorianDB* db) : CRepositoryQuerySet(db) { AddFields(kQuarrel); }

bool CRepQuarrelQuerySet::LoadCurrentRecord() {
    m_nUID = Long(kQuarrel, Quarrel::Q_UID);
    m_strName = GetFieldString(kQuarrel, Quarrel::Q_NAME);
    m_nType = Long(kQuarrel, Quarrel::Q_TYPE);
    return true;
}

bool CRepQuarrelQuerySet::SetDataToRecordset() {
    SetFieldString(m_strName, kQuarrel, Quarrel::Q_NAME);
    SetFieldLong(m_nType, kQuarrel, Quarrel::Q_TYPE);
    return true;
}

void CRepQuarrelQuerySet::ReadNewKey() { m_nUID = Long(kQuarrel, Quarrel::Q_UID); }

CRepQuarrelCaseJoinQuerySet::CRepQuarrelCaseJoinQuerySet(CSandorianDB* db) : CRepQuarrelQuerySet(db) {
    AddJoin(kQuarrel, Quarrel::Q_UID, kQuarrelCase, QuarrelCase::QC_QUID);
}

CRepQuarrelCaseQuerySetByCaseAndQuarrelType::CRepQuarrelCaseQuerySetByCaseAndQuarrelType(CSandorianDB* db,
                                                                                         uint32_t caseId)
    : CRepQuarrelCaseJoinQuerySet(db) {
    AddEquals(kQuarrelCase, QuarrelCase::QC_CUID, static_cast<long>(caseId));
    AddEquals(kQuarrel, Quarrel::Q_TYPE, 1);
}

CRepQuarrelQuerySetByCaseTypeAndUser::CRepQuarrelQuerySetByCaseTypeAndUser(CSandorianDB* db, uint32_t caseId,
                                                                           uint32_t user)
    : CRepQuarrelCaseQuerySetByCaseAndQuarrelType(db, caseId) {
    AddJoin(kQuarrel, Quarrel::Q_UID, kQuarrelUser, QuarrelUser::QU_QUID);
    AddEquals(kQuarrelUser, QuarrelUser::QU_UUID, static_cast<long>(user));
}

// ---- the tables of numbers -----------------------------------------------------------

CRepNumberRowQuerySet::CRepNumberRowQuerySet(CSandorianDB* db, int table, int columns)
    : CRepositoryQuerySet(db), m_nTable(table), m_nColumns(columns) {
    for (int c = 0; c < columns; ++c)
        AddField(table, c);
}

bool CRepNumberRowQuerySet::LoadCurrentRecord() {
    for (int c = 0; c < m_nColumns; ++c)
        m_values[c] = static_cast<int32_t>(Long(m_nTable, c));
    return true;
}

bool CRepNumberRowQuerySet::SetDataToRecordset() {
    for (int c = 0; c < m_nColumns; ++c)
        SetFieldLong(m_values[c], m_nTable, c);
    return true;
}

CRepQuarrelCaseQuerySet::CRepQuarrelCaseQuerySet(CSandorianDB* db)
    : CRepNumberRowQuerySet(db, kQuarrelCase, 2), m_nQUID(*Column(0)), m_nCUID(*Column(1)) {}

CRepQuarrelUserQuerySet::CRepQuarrelUserQuerySet(CSandorianDB* db)
    : CRepNumberRowQuerySet(db, kQuarrelUser, 2), m_nQUID(*Column(0)), m_nUUID(*Column(1)) {}

CRepQuarrelUserQuerySetByIds::CRepQuarrelUserQuerySetByIds(CSandorianDB* db, uint32_t user, uint32_t quarrel)
    : CRepQuarrelUserQuerySet(db) {
    AddEquals(kQuarrelUser, QuarrelUser::QU_QUID, static_cast<long>(quarrel));
    AddEquals(kQuarrelUser, QuarrelUser::QU_UUID, static_cast<long>(user));
}

CRepQuarrelUserRoleQuerySet::CRepQuarrelUserRoleQuerySet(CSandorianDB* db)
    : CRepNumberRowQuerySet(db, kQuarrelUserRole, 3), m_nQUID(*Column(0)), m_nUUID(*Column(1)),
      m_nRLUID(*Column(2)) {}

CBusinessEntityUserQuerySet::CBusinessEntityUserQuerySet(CSandorianDB* db)
    : CRepNumberRowQuerySet(db, kBusinessEntityUser, 2), m_nBEUID(*Column(0)), m_nUUID(*Column(1)) {}

CBusinessEntityUserQuerySetByBusinessAndUser::CBusinessEntityUserQuerySetByBusinessAndUser(CSandorianDB* db,
                                                                                           uint32_t business,
                                                                                           uint32_t user)
    : CBusinessEntityUserQuerySet(db) {
    AddEquals(kBusinessEntityUser, BusinessEntityUser::BEU_BEUID, static_cast<long>(business));
    AddEquals(kBusinessEntityUser, BusinessEntityUser::BEU_UUID, static_cast<long>(user));
}

CBusinessEntityRoleQuerySet::CBusinessEntityRoleQuerySet(CSandorianDB* db)
    : CRepNumberRowQuerySet(db, kBusinessUserRole, 3), m_nBEUID(*Column(0)), m_nUUID(*Column(1)),
      m_nRLUID(*Column(2)) {}

CBusinessEntityRoleQuerySetByBusinessUserAndRoleType::CBusinessEntityRoleQuerySetByBusinessUserAndRoleType(
    CSandorianDB* db, uint32_t business, uint32_t user)
    : CBusinessEntityRoleQuerySet(db) {
    AddJoin(kBusinessUserRole, BusinessUserRole::BUR_RLUID, kRole, Role::RL_UID);
    AddEquals(kBusinessUserRole, BusinessUserRole::BUR_BEUID, static_cast<long>(business));
    AddEquals(kBusinessUserRole, BusinessUserRole::BUR_UUID, static_cast<long>(user));
    AddEquals(kRole, Role::RL_TYPE, 1);
}

CRepCaseUserQuerySet::CRepCaseUserQuerySet(CSandorianDB* db)
    : CRepNumberRowQuerySet(db, kCaseUser, 4), m_nCUID(*Column(0)), m_nUUID(*Column(1)), m_nDate(*Column(2)),
      m_nState(*Column(3)) {}

CRepCaseUserQuerySetByCase::CRepCaseUserQuerySetByCase(CSandorianDB* db, uint32_t caseId)
    : CRepCaseUserQuerySet(db) {
    AddEquals(kCaseUser, CaseUser::CU_CUID, static_cast<long>(caseId));
}

CRepCaseUserQuerySetByCaseAndUser::CRepCaseUserQuerySetByCaseAndUser(CSandorianDB* db, uint32_t caseId,
                                                                     uint32_t user)
    : CRepCaseUserQuerySetByCase(db, caseId) {
    AddEquals(kCaseUser, CaseUser::CU_UUID, static_cast<long>(user));
}

CRepCaseUserQuerySetByTimeOut::CRepCaseUserQuerySetByTimeOut(CSandorianDB* db, int32_t timeoutSeconds)
    : CRepCaseUserQuerySetByTimeOut(db, timeoutSeconds, GetRepositorySqlTime(db)) {}

CRepCaseUserQuerySetByTimeOut::CRepCaseUserQuerySetByTimeOut(CSandorianDB* db, int32_t timeoutSeconds,
                                                             int32_t serverTime)
    : CRepCaseUserQuerySet(db) {
    CDataRestriction r(kCaseUser, CaseUser::CU_DATE, static_cast<long>(serverTime) - timeoutSeconds, kOpLess);
    AddModifier(&r);
}

}  // namespace NGRepos
