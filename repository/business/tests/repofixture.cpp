#include "repofixture.h"

#include <utility>
#include <vector>

namespace ngdbtest {

namespace {

// Column kinds of the fixture's tables.
enum Kind { kKey, kInt, kText, kDate, kBit, kTextKey };

struct Column {
    const char* name;
    Kind kind;
};

struct Table {
    const char* name;
    std::vector<Column> columns;
};

const std::vector<Table>& Tables()
{
    static const std::vector<Table> tables = {
        {"QVBUSINESSENTITY",
         {{"BE_UID", kKey}, {"BE_NAME", kText}, {"BE_ADDRESS1", kText}, {"BE_ADDRESS2", kText},
          {"BE_SUBURB", kText}, {"BE_CITY", kText}, {"BE_POSTCODE", kText}, {"BE_COUNTRY", kText},
          {"BE_PHONE", kText}, {"BE_FAX", kText}, {"BE_DISPLAYNAME", kText}, {"BE_TYPE", kText},
          {"BE_BILLABLE", kBit}, {"BE_QVC_BEUID", kText}}},
        {"QVBUSINESSENTITYUSER", {{"BEU_BEUID", kInt}, {"BEU_UUID", kInt}}},
        {"QVBUSINESSUSERROLE", {{"BUR_BEUID", kInt}, {"BUR_UUID", kInt}, {"BUR_RLUID", kInt}}},
        {"QVCASE",
         {{"C_UID", kKey}, {"C_BEUID", kInt}, {"C_NUMBER", kText}, {"C_NAME", kText}, {"C_ESTSTART", kDate},
          {"C_ESTEND", kDate}, {"C_ACTSTART", kDate}, {"C_ACTEND", kDate}, {"C_COUNTRY", kText},
          {"C_CITY", kText}, {"C_COURTTYPE", kText}, {"C_COURTNAME", kText}, {"C_LOCATION", kText},
          {"C_CLIENTREF", kText}, {"C_COMMENT", kText}, {"C_STATE", kInt}, {"C_RUID", kInt},
          {"C_CATALOG", kText}}},
        {"QVQUARREL", {{"Q_UID", kKey}, {"Q_NAME", kText}, {"Q_TYPE", kInt}}},
        {"QVQUARRELCASE", {{"QC_QUID", kInt}, {"QC_CUID", kInt}}},
        {"QVQUARRELUSER", {{"QU_QUID", kInt}, {"QU_UUID", kInt}}},
        {"QVQUARRELUSERROLE", {{"QUR_QUID", kInt}, {"QUR_UUID", kInt}, {"QUR_RLUID", kInt}}},
        {"QVROLE", {{"RL_UID", kKey}, {"RL_NAME", kText}, {"RL_TYPE", kInt}, {"RL_STATE", kInt}}},
        {"QVROLEPERMISSION", {{"RP_RLUID", kInt}, {"RP_SUID", kText}, {"RP_PMUID", kText}, {"RP_STATE", kInt}}},
        {"QVUSER",
         {{"U_UID", kKey}, {"U_LASTNAME", kText}, {"U_FIRSTNAME", kText}, {"U_EMAIL", kText},
          {"U_USERNAME", kText}, {"U_PASSWORD", kText}, {"U_PROMPT", kText}, {"U_ANSWER", kText},
          {"U_MESSAGE", kText}, {"U_LANGUAGE", kText}, {"U_COUNTRY", kText}, {"U_VARIANT", kText},
          {"U_STATE", kText}, {"U_LASTLOGIN", kDate}, {"U_LOGGEDIN", kInt}, {"U_LEGACYGUID", kText},
          {"U_GUID", kText}}},
        {"QVUSERPREF", {{"UP_UUID", kInt}, {"UP_KEY", kText}, {"UP_VALUE", kText}}},
        {"QVCASEUSER", {{"CU_CUID", kInt}, {"CU_UUID", kInt}, {"CU_DATE", kInt}, {"CU_STATE", kInt}}},
        {"QVPERMISSION", {{"PM_SUID", kText}, {"PM_UID", kText}, {"PM_NAME", kText}, {"PM_STATE", kInt}}},
        {"QVREPOPTIONS", {{"RO_KEY", kText}, {"RO_VALUE", kText}}},
        {"QVWEBSESSION",
         {{"WS_SESSIONID", kTextKey}, {"WS_USERID", kInt}, {"WS_CASEID", kInt}, {"WS_LASTUPDATED", kDate},
          {"WS_CASEDBCONN", kText}, {"WS_CASEFOLDER", kText}, {"WS_EXPIRYID", kText}, {"WS_ACCESSTOKEN", kText},
          {"WS_CLIENTAPPLICATION", kText}, {"WS_FLAGS", kInt}, {"WS_CLIENTMACHINE", kText}}},
        {"QVWEBSESSIONREPORT",
         {{"WSR_ID", kKey}, {"WSR_SESSIONID", kText}, {"WSR_REPORTGUID", kText}, {"WSR_REPORTTYPE", kInt}}},
        {"QVREPOSITORY",
         {{"R_UID", kKey}, {"R_NAME", kText}, {"R_VERSION", kInt}, {"R_CODE", kText}, {"R_BEUID", kInt},
          {"R_UUID", kInt}, {"R_CUID", kInt}, {"R_SNUID", kInt}, {"R_QVC_UID", kText}, {"R_MINORVERSION", kInt}}},
    };
    return tables;
}

std::string TypeOf(const ado::Dialect& d, Kind kind)
{
    const bool pg = d.GetEngine() == ado::Engine::Postgres;
    switch (kind) {
    case kKey:
        return pg ? "SERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
    case kInt:
        return d.ColumnType(ado::kColumnInteger, 0);
    case kText:
        return d.ColumnType(ado::kColumnText, 1100);
    case kDate:
        return d.ColumnType(ado::kColumnDateTime, 0);
    case kBit:
        return d.ColumnType(ado::kColumnBit, 0);
    case kTextKey:
        return d.ColumnType(ado::kColumnText, 1100) + " PRIMARY KEY";
    }
    return {};
}

}  // namespace

bool CreateRepositoryTables(CSandorianDB& db, std::string* error)
{
    const ado::Dialect& d = db.GetDialect();
    for (const Table& t : Tables()) {
        if (!db.RunStatement("DROP TABLE IF EXISTS " + d.QuoteIdentifier(t.name), error))
            return false;
        std::string sql = "CREATE TABLE " + d.QuoteIdentifier(t.name) + " (";
        for (size_t i = 0; i < t.columns.size(); ++i)
            sql += (i ? ", " : "") + d.QuoteIdentifier(t.columns[i].name) + " " + TypeOf(d, t.columns[i].kind);
        if (!db.RunStatement(sql + ")", error))
            return false;
    }
    return true;
}

void RepoEngineTest::SetUp()
{
    m_db = new RepoTestDB;
    std::string error;
    if (!GetParam().open(*m_db, &error)) {
        if (error.find("QV_TEST_PGHOST") != std::string::npos)
            GTEST_SKIP() << error;
        FAIL() << error;
    }
    ASSERT_TRUE(CreateRepositoryTables(*m_db, &error)) << error;
    m_handle = new NGDB::IDatabase(nullptr);
    m_handle->SetDatabase(m_db);
}

void RepoEngineTest::TearDown()
{
    m_handle = nullptr;
    if (m_db)
        (void)m_db->Close();
    m_db = nullptr;
}

void RepoEngineTest::Run(const std::string& sql)
{
    std::string error;
    ASSERT_TRUE(m_db->RunStatement(sql, &error)) << sql << ": " << error;
}

}  // namespace ngdbtest
