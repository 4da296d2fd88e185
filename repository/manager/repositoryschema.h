// The repository database's schema: its 18 tables with their aliases and
// columns (name, kind code, size), the indexes the query sets name them by,
// the schema in the database creator's form and the 17 foreign keys.
//
// Kind codes: 1 required text, 2 required whole number, 3 yes/no, 4 date and
// time, 5 identity key, 6 optional whole number, 7 optional text, 8 optional
// date and time, 10 unique identifier. On a whole-number or identifier
// column a size of 1 marks the column as part of the table's key.
// Constant data; safe from any thread.
#pragma once

#include "binderdb/foreignkeyappender.h"
#include "util/db/sandoriandbcreator.h"

#include <string>

namespace NGRepos {
namespace repSchema {

enum ETable : int {
    kBusinessEntity = 0,   // QVBUSINESSENTITY
    kBusinessEntityUser,   // QVBUSINESSENTITYUSER
    kBusinessUserRole,     // QVBUSINESSUSERROLE
    kCase,                 // QVCASE
    kPermission,           // QVPERMISSION
    kQuarrel,              // QVQUARREL
    kQuarrelCase,          // QVQUARRELCASE
    kQuarrelUser,          // QVQUARRELUSER
    kQuarrelUserRole,      // QVQUARRELUSERROLE
    kRepOptions,           // QVREPOPTIONS
    kRepository,           // QVREPOSITORY
    kRole,                 // QVROLE
    kRolePermission,       // QVROLEPERMISSION
    kUser,                 // QVUSER
    kUserPref,             // QVUSERPREF
    kCaseUser,             // QVCASEUSER
    kWebSession,           // QVWEBSESSION
    kWebSessionReport,     // QVWEBSESSIONREPORT
    kTableCount
};

inline constexpr int kMaxColumns = 19;

namespace BusinessEntity {
enum : int { BE_UID, BE_NAME, BE_ADDRESS1, BE_ADDRESS2, BE_SUBURB, BE_CITY, BE_POSTCODE, BE_COUNTRY, BE_PHONE,
             BE_FAX, BE_DISPLAYNAME, BE_TYPE, BE_BILLABLE, BE_QVC_BEUID };
}
namespace BusinessEntityUser {
enum : int { BEU_BEUID, BEU_UUID };
}
namespace BusinessUserRole {
enum : int { BUR_BEUID, BUR_UUID, BUR_RLUID };
}
namespace Case {
enum : int { C_UID, C_BEUID, C_NUMBER, C_NAME, C_ESTSTART, C_ESTEND, C_ACTSTART, C_ACTEND, C_COUNTRY, C_CITY,
             C_COURTTYPE, C_COURTNAME, C_LOCATION, C_CLIENTREF, C_COMMENT, C_STATE, C_RUID, C_CATALOG };
}
namespace Permission {
enum : int { PM_SUID, PM_UID, PM_NAME, PM_STATE };
}
namespace Quarrel {
enum : int { Q_UID, Q_NAME, Q_TYPE };
}
namespace QuarrelCase {
enum : int { QC_QUID, QC_CUID };
}
namespace QuarrelUser {
enum : int { QU_QUID, QU_UUID };
}
namespace QuarrelUserRole {
enum : int { QUR_QUID, QUR_UUID, QUR_RLUID };
}
namespace RepOptions {
enum : int { RO_KEY, RO_VALUE };
}
namespace Repository {
enum : int { R_UID, R_NAME, R_VERSION, R_CODE, R_BEUID, R_UUID, R_CUID, R_SNUID, R_QVC_UID, R_MINORVERSION };
}
namespace Role {
enum : int { RL_UID, RL_NAME, RL_TYPE, RL_STATE };
}
namespace RolePermission {
enum : int { RP_RLUID, RP_SUID, RP_PMUID, RP_STATE };
}
namespace User {
enum : int { U_UID, U_LASTNAME, U_FIRSTNAME, U_EMAIL, U_USERNAME, U_PASSWORD, U_PROMPT, U_ANSWER, U_MESSAGE,
             U_LANGUAGE, U_COUNTRY, U_VARIANT, U_STATE, U_LASTLOGIN, U_LOGGEDIN, U_LEGACYGUID, U_GUID };
}
namespace UserPref {
enum : int { UP_UUID, UP_KEY, UP_VALUE };
}
namespace CaseUser {
enum : int { CU_CUID, CU_UUID, CU_DATE, CU_STATE };
}
namespace WebSession {
enum : int { WS_SESSIONID, WS_USERID, WS_CASEID, WS_LASTUPDATED, WS_CASEDBCONN, WS_CASEFOLDER, WS_EXPIRYID,
             WS_ACCESSTOKEN, WS_CLIENTAPPLICATION, WS_FLAGS, WS_CLIENTMACHINE };
}
namespace WebSessionReport {
enum : int { WSR_ID, WSR_SESSIONID, WSR_REPORTGUID, WSR_REPORTTYPE };
}

// The schema table's answers; an index outside it gives "" and 0.
std::string TableName(int table);
std::string TableAlias(int table);
std::string ColumnName(int table, int column);
int ColumnKind(int table, int column);
int ColumnSize(int table, int column);
int ColumnCount(int table);
// A key column: kind 2, 5 or 10 with size 1.
bool IsKeyColumn(int table, int column);

// The tables for CSandorianDBCreator (key columns indexed).
DB_SCHEMA RepositorySchema();
// The 17 foreign keys in order (1 to 15 take the short names).
void BuildRepositoryForeignKeyList(SDDBForeignKey::CForeignKeyMgr& list);
void BuildShortNamedForeignKeyList(SDDBForeignKey::CForeignKeyMgr& list);

}  // namespace repSchema

// Keys 1 to 15 as "FK_<table>_<referenced>", any other in the standard
// long form.
class CRepositoryForeignKeyFormatter : public SDDBForeignKey::SStdForeignKeyFormatterEx {
public:
    explicit CRepositoryForeignKeyFormatter(CSandorianDB* db) : SStdForeignKeyFormatterEx(db) {}
    void FillShortNameKeys(SDDBForeignKey::CForeignKeyMgr& list) override;
};

}  // namespace NGRepos
