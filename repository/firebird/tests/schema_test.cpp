// The repository database as an outside reader sees it: isql-fb in embedded
// mode on a database that create-repository.sh made in a temporary folder.
// The expected tables, kinds and procedures are written down here from what
// the back end's statements need, not read from the schema script.
#include "repository/firebird/tests/isql.h"

#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <set>

// A named namespace: the suite's sources share compilation units.
namespace qvdbschematest {

using qvdbtest::CreateRepository;
using qvdbtest::kNull;
using qvdbtest::ParseList;
using qvdbtest::Row;
using qvdbtest::Rows;
using qvdbtest::RunIsql;

// Identifiers of the fixture rows.
const std::string kCase = "'00000000000000C1'";
// The quotes belong to the constant, so it can be pasted into a statement as a literal. isql
// returns the digits without them, which is why expected values are written out bare.
const std::string kUserA = "'00000000000000A1'";
const std::string kUserB = "'00000000000000B1'";
const std::string kBusiness = "'00000000000000E1'";
const std::string kSession = "'00000000000000F1'";

// A repository database of the test's own, removed with its folder.
class RepositorySchema : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qvtest::ToolAvailable("isql-fb"))
            GTEST_SKIP() << "isql-fb not installed";
        // An empty path would put the database at /repository.fdb, in the root folder.
        ASSERT_FALSE(m_dir.Path().empty());
        m_path = m_dir.Path() + "/repository.fdb";
        // Options is virtual and is called here, in SetUp, because a call from the base
        // constructor would not reach the derived class's version.
        ASSERT_TRUE(CreateRepository(Options(), m_path).has_value());
    }

    virtual std::vector<std::string> Options() const { return {}; }

    // Runs a script on the database; nullopt when isql reports a failure
    // (shown unless it is expected).
    std::optional<std::string> Isql(const std::string& sql,
                                    qvtest::ToolStderr errors = qvtest::ToolStderr::Inherit) const
    {
        // Procedures that are merely selected still change rows, so even a query is followed by
        // COMMIT. Each call is a separate run on the database; what one call must leave for the
        // next has to be committed.
        return RunIsql(m_path, sql + "\nCOMMIT;\n", errors);
    }

    // The same, failing the test when isql does.
    void Exec(const std::string& sql) const
    {
        // EXPECT and not ASSERT: a failed script is reported and the test goes on, so later checks
        // may fail in its wake.
        EXPECT_TRUE(Isql(sql).has_value()) << sql;
    }

    // SET LIST ON makes isql print a name and a value per line, the form ParseList reads. A failed
    // run gives no rows, so a caller has to check the size before it indexes.
    Rows Query(const std::string& sql) const
    {
        const auto out = Isql("SET LIST ON;\n" + sql);
        EXPECT_TRUE(out.has_value()) << sql;
        return out ? ParseList(*out) : Rows{};
    }

    // The one value of a one-row, one-column query.
    std::string Value(const std::string& sql) const
    {
        // Rows are maps from column name to text, so the sole value is reached through begin()
        // whatever the column is called. Any other shape gives "?", which matches none of the
        // expected values.
        const Rows rows = Query(sql);
        EXPECT_EQ(rows.size(), 1u) << sql;
        if (rows.size() != 1 || rows[0].size() != 1)
            return "?";
        return rows[0].begin()->second;
    }

    // Takes what follows FROM, joins and WHERE clause included, and gives the number as text, so
    // it is compared with "1" and not with 1.
    std::string Count(const std::string& from) const
    {
        return Value("SELECT COUNT(*) AS N FROM " + from + ";");
    }

    // The stored-procedure calls as the back end writes them.
    std::string Call(const std::string& proc, const std::string& a, const std::string& b) const
    {
        return Value("SELECT success FROM " + proc + "( " + a + ", " + b + " );");
    }
    std::string CallFlags(const std::string& proc, const std::string& a, const std::string& b, int flags) const
    {
        return Value("SELECT success FROM " + proc + "( " + a + ", " + b + ", " + std::to_string(flags) + " );");
    }
    // Gives the number of the user's implicit role, or -1 when the user does not belong to the
    // business or case.
    std::string ImplicitRole(const std::string& proc, const std::string& a, const std::string& b) const
    {
        return Value("SELECT rl_uid FROM " + proc + "( " + a + ", " + b + " );");
    }
    // Needs exactly one row for the user in the fixture case. With none, Value reports a failure,
    // so a user without a row has to be checked through Count.
    std::string CaseUserState(const std::string& user) const
    {
        return Value("SELECT cu_state FROM QVCaseUser WHERE cu_cuid = " + kCase + " AND cu_uuid = " + user + ";");
    }

    // uid comes with its quotes and name without them; the name is pasted between quotes as it
    // stands, so it must not contain an apostrophe.
    void AddUser(const std::string& uid, const std::string& name) const
    {
        Exec("INSERT INTO QVUser (u_uid, u_lastname, u_firstname, u_email, u_username, u_password, u_state)"
             " VALUES (" + uid + ", 'Last', 'First', 'x@example.org', '" + name + "', 'pw', 'A');");
    }
    void AddBusinessAndCase() const
    {
        Exec("INSERT INTO QVBusinessEntity (be_uid, be_name, be_displayname, be_type, be_billable)"
             " VALUES (" + kBusiness + ", 'Firm', 'The Firm', 'F', 'Y');\n"
             "INSERT INTO QVCase (c_uid, c_beuid, c_number, c_name, c_state, c_ruid)"
             " VALUES (" + kCase + ", " + kBusiness + ", 'N-1', 'Case One', 0, '');");
    }

    qvtest::TempDir m_dir{"qvdb-schema-"};
    std::string m_path;
};

// The same fixture with the creation script's --bare option, which leaves out the roles and
// permissions.
class BareRepositorySchema : public RepositorySchema {
protected:
    std::vector<std::string> Options() const override { return {"--bare"}; }
};

// Kinds as the system tables spell them.
enum class Kind { Ident, Number, Text, Code, Stamp, Flags, Float, Small, BlobText, BigInt };

// Names are in upper case because that is how the system tables hold names written without quotes.
struct Column {
    const char* name;
    Kind kind;
};

struct Table {
    const char* name;
    std::vector<Column> columns;
};

// The table list is a function-local static, built on the first call and shared from then on. It
// is matched by name, so the order of tables and columns here has no effect.
const std::vector<Table>& ExpectedTables()
{
    using K = Kind;
    static const std::vector<Table> tables = {
        {"QVREPOSITORY", {{"R_UID", K::Ident}, {"R_NAME", K::Text}, {"R_VERSION", K::Float},
                          {"R_UUID", K::Ident}, {"R_CUID", K::Ident}, {"R_BEUID", K::Ident},
                          {"R_SNUID", K::Ident}}},
        {"QVREPOPTIONS", {{"RO_KEY", K::Text}, {"RO_VALUE", K::Text}}},
        {"QVUSER", {{"U_UID", K::Ident}, {"U_LASTNAME", K::Text}, {"U_FIRSTNAME", K::Text},
                    {"U_EMAIL", K::Text}, {"U_USERNAME", K::Text}, {"U_PASSWORD", K::Text},
                    {"U_PROMPT", K::Text}, {"U_ANSWER", K::Text}, {"U_MESSAGE", K::Text},
                    {"U_COUNTRY", K::Text}, {"U_LANGUAGE", K::Text}, {"U_VARIANT", K::Text},
                    {"U_STATE", K::Code}, {"U_LASTLOGIN", K::Stamp}, {"U_LOGGEDIN", K::Small},
                    {"U_LEGACYGUID", K::Text}}},
        {"QVUSERPREF", {{"UP_UUID", K::Ident}, {"UP_KEY", K::Text}, {"UP_VALUE", K::Text}}},
        {"QVBUSINESSENTITY", {{"BE_UID", K::Ident}, {"BE_NAME", K::Text}, {"BE_DISPLAYNAME", K::Text},
                              {"BE_ADDRESS1", K::Text}, {"BE_ADDRESS2", K::Text}, {"BE_SUBURB", K::Text},
                              {"BE_CITY", K::Text}, {"BE_POSTCODE", K::Text}, {"BE_COUNTRY", K::Text},
                              {"BE_PHONE", K::Text}, {"BE_FAX", K::Text}, {"BE_TYPE", K::Code},
                              {"BE_BILLABLE", K::Code}}},
        {"QVBUSINESSENTITYUSER", {{"BEU_BEUID", K::Ident}, {"BEU_UUID", K::Ident}}},
        {"QVBUSINESSUSERROLE", {{"BUR_BEUID", K::Ident}, {"BUR_UUID", K::Ident}, {"BUR_RLUID", K::Number}}},
        {"QVCASE", {{"C_UID", K::Ident}, {"C_RUID", K::Ident}, {"C_BEUID", K::Ident},
                    {"C_NUMBER", K::Text}, {"C_NAME", K::Text}, {"C_ESTSTART", K::Stamp},
                    {"C_ESTEND", K::Stamp}, {"C_ACTSTART", K::Stamp}, {"C_ACTEND", K::Stamp},
                    {"C_COUNTRY", K::Text}, {"C_CITY", K::Text}, {"C_COURTTYPE", K::Text},
                    {"C_COURTNAME", K::Text}, {"C_LOCATION", K::Text}, {"C_CLIENTREF", K::Text},
                    {"C_COMMENT", K::BlobText}, {"C_STATE", K::Flags}}},
        {"QVCASEUSER", {{"CU_CUID", K::Ident}, {"CU_UUID", K::Ident}, {"CU_DATE", K::Stamp},
                        {"CU_STATE", K::Flags}}},
        {"QVQUARREL", {{"Q_UID", K::Number}, {"Q_NAME", K::Text}, {"Q_TYPE", K::Number}}},
        {"QVQUARRELUSER", {{"QU_QUID", K::Number}, {"QU_UUID", K::Ident}}},
        {"QVQUARRELCASE", {{"QC_QUID", K::Number}, {"QC_CUID", K::Ident}}},
        {"QVQUARRELUSERROLE", {{"QUR_QUID", K::Number}, {"QUR_UUID", K::Ident}, {"QUR_RLUID", K::Number}}},
        {"QVQUARRELUSERSERVICE", {{"QUS_QUID", K::Number}, {"QUS_UUID", K::Ident}, {"QUS_SUID", K::Text}}},
        // rl_state marks the default role of new members.
        {"QVROLE", {{"RL_UID", K::Number}, {"RL_NAME", K::Text}, {"RL_TYPE", K::Number},
                    {"RL_STATE", K::Number}}},
        {"QVPERMISSION", {{"PM_SUID", K::Text}, {"PM_UID", K::Text}, {"PM_NAME", K::Text},
                          {"PM_STATE", K::Flags}}},
        {"QVROLEPERMISSION", {{"RP_RLUID", K::Number}, {"RP_SUID", K::Text}, {"RP_PMUID", K::Text},
                              {"RP_STATE", K::Flags}}},
        {"QVSERVICE", {{"S_UID", K::Text}, {"S_NAME", K::Text}, {"S_TYPE", K::Code}, {"S_STATE", K::Code}}},
        {"QVSESSION", {{"SN_UID", K::Ident}, {"SN_NAME", K::Text}, {"SN_BEUID", K::Ident},
                       {"SN_CLOSED", K::Number}}},
        {"QVSESSIONQUARREL", {{"SQ_SNUID", K::Ident}, {"SQ_QUID", K::Number}}},
        {"QVDOCUMENT", {{"D_UID", K::Ident}, {"D_DTUID", K::Ident}, {"D_NAME", K::Text},
                        {"D_LENGTH", K::Number}, {"D_FINGERPRINT", K::Text}}},
        {"QVDOCUMENTTYPE", {{"DT_UID", K::Ident}, {"DT_NAME", K::Text}, {"DT_MIMETYPE", K::Text},
                            {"DT_EXT", K::Text}}},
        // tx_id keys the log's rows.
        {"QVTRANSACTIONLOG", {{"TX_ID", K::BigInt}, {"TX_DATE", K::Stamp}, {"TX_TYPE", K::Text},
                              {"TX_ACTION", K::Text}, {"TX_INFO", K::Text}, {"TX_UUID", K::Ident},
                              {"TX_CUID", K::Ident}, {"TX_BEUID", K::Ident}, {"TX_SNUID", K::Ident},
                              {"TX_DUID", K::Ident}, {"TX_DTUID", K::Ident}, {"TX_QUID", K::Ident},
                              {"TX_TUID", K::Ident}, {"TX_DSUID", K::Ident}, {"TX_IUID", K::Ident},
                              {"TX_AUID", K::Ident}, {"TX_GUID", K::Ident}, {"TX_MUID", K::Ident},
                              {"TX_SUID", K::Text}, {"TX_PMUID", K::Text}}},
    };
    return tables;
}

// Whether a column of the system tables has the kind: RDB$FIELD_TYPE 7
// SMALLINT, 8 INTEGER, 10 FLOAT, 14 CHAR, 16 BIGINT, 35 TIMESTAMP,
// 37 VARCHAR, 261 BLOB (sub-type 1 text).
bool HasKind(const Row& row, Kind kind)
{
    const std::string type = row.at("TY");
    const std::string length = row.at("LEN");
    switch (kind) {
    // Sixteen characters hold eight bytes as two hexadecimal digits each, for example
    // 00000000000000C1.
    case Kind::Ident: return type == "37" && length == "16";
    // Number and Flags are both INTEGER; the two names tell uses apart, not types.
    case Kind::Number:
    case Kind::Flags: return type == "8";
    // kNull is tested first because std::stoi throws on the text "<null>". More than one character
    // is asked for, which separates texts from one-letter codes.
    case Kind::Text: return type == "37" && length != kNull && std::stoi(length) > 1;
    case Kind::Code: return type == "14" && length == "1";
    case Kind::Stamp: return type == "35";
    case Kind::Float: return type == "10";
    case Kind::Small: return type == "7";
    case Kind::BigInt: return type == "16";
    case Kind::BlobText: return type == "261" && row.at("ST") == "1";
    }
    return false;
}

TEST_F(RepositorySchema, EveryTableHasItsColumnsOfTheirKindsAndNoOthers)
{
    // The system tables pad names with blanks, hence TRIM. RDB$SYSTEM_FLAG 0 keeps the user tables
    // and a null RDB$VIEW_BLR drops views. LEN counts characters, not bytes, and isql shows it as
    // <null> for types that are not text.
    const Rows rows = Query(
        "SELECT TRIM(rf.RDB$RELATION_NAME) AS T, TRIM(rf.RDB$FIELD_NAME) AS C,"
        " f.RDB$FIELD_TYPE AS TY, f.RDB$CHARACTER_LENGTH AS LEN, f.RDB$FIELD_SUB_TYPE AS ST"
        " FROM RDB$RELATION_FIELDS rf"
        " JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE"
        " JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME"
        " WHERE r.RDB$SYSTEM_FLAG = 0 AND r.RDB$VIEW_BLR IS NULL;");
    std::map<std::string, std::map<std::string, Row>> found;
    for (const Row& row : rows)
        found[row.at("T")][row.at("C")] = row;

    std::set<std::string> expectedTables;
    for (const Table& table : ExpectedTables()) {
        expectedTables.insert(table.name);
        // The lookup comes before found[table.name], since operator[] on a std::map would add an
        // empty entry for a table that is not there.
        ASSERT_TRUE(found.count(table.name)) << table.name;
        const auto& columns = found[table.name];
        // Equal sizes together with the loop below, which looks up every expected name, prove that
        // the two sets of columns are the same; an extra column is caught here, a misnamed one
        // there.
        EXPECT_EQ(columns.size(), table.columns.size()) << table.name;
        for (const Column& column : table.columns) {
            const auto it = columns.find(column.name);
            if (it == columns.end()) {
                ADD_FAILURE() << table.name << "." << column.name << " is missing";
                continue;
            }
            EXPECT_TRUE(HasKind(it->second, column.kind))
                << table.name << "." << column.name << " type " << it->second.at("TY")
                << " length " << it->second.at("LEN");
        }
    }
    // The other direction: the loop above finds absent tables, this one finds tables that were not
    // expected.
    for (const auto& [table, columns] : found)
        EXPECT_TRUE(expectedTables.count(table)) << "unexpected table " << table;

    // Identifiers, texts and codes are single-byte Windows text, as the
    // back end's strings are.
    EXPECT_EQ(Value("SELECT TRIM(RDB$CHARACTER_SET_NAME) AS CS FROM RDB$DATABASE;"), "WIN1252");
}

TEST_F(RepositorySchema, FlagsAndCountsDefaultToZeroAndKeysRefuseDuplicates)
{
    AddUser(kUserA, "alice");
    AddBusinessAndCase();
    // The three inserts leave out cu_state, pm_state and sn_closed, so the zeros read below come
    // from the schema and not from the test.
    Exec("INSERT INTO QVCaseUser (cu_cuid, cu_uuid) VALUES (" + kCase + ", " + kUserA + ");\n"
         "INSERT INTO QVPermission (pm_suid, pm_uid, pm_name) VALUES ('XX', 'P1', 'A permission');\n"
         "INSERT INTO QVSession (sn_uid, sn_name) VALUES (" + kSession + ", 'S');");
    EXPECT_EQ(CaseUserState(kUserA), "0");
    EXPECT_EQ(Value("SELECT pm_state FROM QVPermission WHERE pm_uid = 'P1';"), "0");
    EXPECT_EQ(Value("SELECT sn_closed FROM QVSession;"), "0");

    // A second row under a key the table already holds: the duplicate-key
    // error (SQLSTATE 23000, SQL code -803).
    const std::string twoOptions = "INSERT INTO QVRepOptions (ro_key, ro_value) VALUES ('auth_mode', 'a');\n"
                                   "INSERT INTO QVRepOptions (ro_key, ro_value) VALUES ('auth_mode', 'b');";
    const std::string twoQuarrels = "INSERT INTO QVQuarrel (q_uid, q_name) VALUES (50, 'q');\n"
                                    "INSERT INTO QVQuarrel (q_uid, q_name) VALUES (50, 'q');";
    // The first two inserts clash with rows made above. The options and the quarrels bring both
    // clashing rows themselves, because no such key has been inserted yet.
    const std::vector<std::string> duplicates = {
        "INSERT INTO QVUser (u_uid) VALUES (" + kUserA + ");",
        "INSERT INTO QVCaseUser (cu_cuid, cu_uuid) VALUES (" + kCase + ", " + kUserA + ");",
        twoOptions,
        twoQuarrels,
    };
    for (const std::string& insert : duplicates) {
        // A refused insert makes isql fail and Isql return nullopt; its message is expected and
        // thrown away.
        EXPECT_FALSE(Isql(insert, qvtest::ToolStderr::Discard).has_value()) << insert;
    }
}

TEST_F(RepositorySchema, NamesInEitherCaseAddressTheSameTable)
{
    AddBusinessAndCase();
    // Names without quotes are folded to upper case by the server, so QVCASE and QVCase are one
    // table.
    Exec("UPDATE QVCASE SET C_NAME = 'Renamed' WHERE C_UID = " + kCase + ";");
    EXPECT_EQ(Value("SELECT c_name FROM QVCase WHERE c_uid = " + kCase + ";"), "Renamed");

    // Logon without regard to case compares the upper-cased name with the
    // name the Windows-1252 table upper-cases: "andr\xE9" is "ANDR\xC9".
    AddUser(kUserA, "andr\xE9");
    EXPECT_EQ(Value("SELECT u_uid FROM QVUser WHERE UPPER(u_username) = 'ANDR\xC9';"), "00000000000000A1");
}

TEST_F(RepositorySchema, DeletingARowTakesTheLinksThatNameIt)
{
    AddUser(kUserA, "alice");
    AddBusinessAndCase();
    // Roles 2 and 4 come with a new repository, so they can be named here without being inserted.
    Exec("INSERT INTO QVQuarrel (q_uid, q_name, q_type) VALUES (40, 'Team', 0);\n"
         "INSERT INTO QVQuarrelCase (qc_quid, qc_cuid) VALUES (40, " + kCase + ");\n"
         "INSERT INTO QVQuarrelUser (qu_quid, qu_uuid) VALUES (40, " + kUserA + ");\n"
         "INSERT INTO QVQuarrelUserRole (qur_quid, qur_uuid, qur_rluid) VALUES (40, " + kUserA + ", 2);\n"
         "INSERT INTO QVCaseUser (cu_cuid, cu_uuid, cu_state) VALUES (" + kCase + ", " + kUserA + ", 1);\n"
         "INSERT INTO QVUserPref (up_uuid, up_key, up_value) VALUES (" + kUserA + ", 'k', 'v');\n"
         "INSERT INTO QVRolePermission (rp_rluid, rp_suid, rp_pmuid, rp_state) VALUES (4, 'TM', 'ADM', 1);");

    // The quarrel's user leaves it; the roles held there stay.
    Exec("DELETE FROM QVQuarrelUser WHERE qu_quid = 40 AND qu_uuid = " + kUserA + ";");
    EXPECT_EQ(Count("QVQuarrelUserRole"), "1");

    // The user still exists at this point, so the empty QVCaseUser is owed to the case's deletion
    // and not to the user's.
    Exec("DELETE FROM QVCase WHERE c_uid = " + kCase + ";");
    EXPECT_EQ(Count("QVQuarrelCase"), "0");
    EXPECT_EQ(Count("QVCaseUser"), "0");

    Exec("DELETE FROM QVRole WHERE rl_uid = 4;");
    EXPECT_EQ(Count("QVRolePermission WHERE rp_rluid = 4"), "0");

    // The role row that outlived the membership goes with the user, together with the user's
    // preferences.
    Exec("DELETE FROM QVUser WHERE u_uid = " + kUserA + ";");
    EXPECT_EQ(Count("QVQuarrelUserRole"), "0");
    EXPECT_EQ(Count("QVUserPref"), "0");
}

// The statements of the back end whose shape depends on the schema run as
// written: the row locks of case locking and identifier allocation, and the
// move of a business entity's members by INSERT ... SELECT without a
// column list.
TEST_F(RepositorySchema, TheBackEndsStatementsRunOnIt)
{
    AddUser(kUserA, "alice");
    AddBusinessAndCase();
    Exec("INSERT INTO QVBusinessEntityUser (beu_beuid, beu_uuid) VALUES (" + kBusiness + ", " + kUserA + ");");
    // The new business comes before the members copied to it, and the old one is deleted after its
    // members and cases have moved. BIN_And with -5 clears the bit of value 4 and keeps the rest:
    // 6 would become 2, and the 0 of this case stays 0.
    Exec("SELECT c_uid, c_state FROM QVCase WHERE c_uid = " + kCase + " FOR UPDATE OF c_state WITH LOCK;\n"
         "SELECT R_UUID FROM QVRepository FOR UPDATE OF R_UUID WITH LOCK;\n"
         "UPDATE QVCase SET c_state = BIN_And( c_state, -5 ) WHERE c_uid = " + kCase + ";\n"
         "SELECT COUNT(C_UID) AS THECOUNT FROM QVCASE WHERE BIN_And( C_STATE, 6 ) <> 0;\n"
         "SELECT u_uid FROM QVUser WHERE UPPER(u_username) = 'ALICE';\n"
         "INSERT INTO QVBusinessEntity (be_uid, be_name) VALUES ('00000000000000E2', 'New');\n"
         "INSERT INTO QVBusinessEntityUser SELECT '00000000000000E2', beu_uuid FROM QVBusinessEntityUser"
         " WHERE beu_beuid = " + kBusiness + ";\n"
         "DELETE FROM QVBusinessEntityUser WHERE beu_beuid = " + kBusiness + ";\n"
         "UPDATE QVCASE SET C_BEUID = '00000000000000E2' WHERE C_BEUID = " + kBusiness + ";\n"
         "DELETE FROM QVBusinessEntity WHERE be_uid = " + kBusiness + ";\n"
         "UPDATE QVTRANSACTIONLOG SET TX_BEUID = '00000000000000E2' WHERE TX_BEUID = " + kBusiness + ";\n"
         "INSERT INTO QVTransactionLog (tx_date, tx_uuid, tx_action) VALUES ('2005-03-07 14:05:09', "
         + kUserA + ", 'it''s');");
    // Value accepts a single row, so this also shows that the old membership is gone.
    EXPECT_EQ(Value("SELECT beu_uuid FROM QVBusinessEntityUser;"), "00000000000000A1");
    // isql prints four decimals of the second, though the inserted text has none.
    EXPECT_EQ(Value("SELECT tx_date FROM QVTransactionLog;"), "2005-03-07 14:05:09.0000");
    EXPECT_EQ(Value("SELECT tx_info FROM QVTransactionLog;"), kNull);
}

// Every statement the back end sends prepares: the tables, columns and
// functions it names are there with kinds that fit.
TEST_F(RepositorySchema, EveryStatementOfTheBackEndPrepares)
{
    const std::string statements = qvtest::ReadText("data/statements.sql");
    // An empty text would prepare without error and prove nothing.
    ASSERT_FALSE(statements.empty());
    // SET PLANONLY ON makes isql prepare the statements without running them, so they need no rows
    // and change none.
    EXPECT_TRUE(Isql("SET PLANONLY ON;\n" + statements).has_value());
    // A misspelt column is caught the same way.
    EXPECT_FALSE(Isql("SET PLANONLY ON;\nSELECT c_nmae FROM QVCase;", qvtest::ToolStderr::Discard).has_value());
}

// Name, number of inputs, and the name of the first result column.
struct Procedure {
    const char* name;
    int inputs;
    const char* result;
};

TEST_F(RepositorySchema, EveryProcedureAndIdentitySourceIsSelectableWithItsResult)
{
    const std::vector<Procedure> procedures = {
        {"SP_ADDCASEUSER", 2, "SUCCESS"},           {"SP_REMOVECASEUSER", 2, "SUCCESS"},
        {"SP_ADDBUSINESSUSER", 2, "SUCCESS"},       {"SP_REMOVEBUSINESSUSER", 2, "SUCCESS"},
        {"SP_ADDSESSIONUSER", 2, "SUCCESS"},        {"SP_REMOVESESSIONUSER", 2, "SUCCESS"},
        {"SP_GETIMPLICITBUSINESSROLE", 2, "RL_UID"}, {"SP_GETIMPLICITCASEROLE", 2, "RL_UID"},
        {"SP_SETCASEFLAGS", 3, "SUCCESS"},          {"SP_RESETCASEFLAGS", 3, "SUCCESS"},
        {"SP_RENEWCASELEASE", 3, "SUCCESS"},        {"ROLE_UID_GEN", 0, "RL_UID"},
        {"DT_UID_GEN", 0, "DT_UID"},                {"QUARREL_UID_GEN", 0, "Q_UID"},
    };
    // RDB$PARAMETER_TYPE is 0 for inputs and 1 for results. FIRST 1 with the order by parameter
    // number picks the first result column.
    const Rows rows = Query(
        "SELECT TRIM(p.RDB$PROCEDURE_NAME) AS P, p.RDB$PROCEDURE_TYPE AS PT,"
        " (SELECT COUNT(*) FROM RDB$PROCEDURE_PARAMETERS x WHERE x.RDB$PROCEDURE_NAME = p.RDB$PROCEDURE_NAME"
        "  AND x.RDB$PARAMETER_TYPE = 0) AS NIN,"
        " (SELECT FIRST 1 TRIM(y.RDB$PARAMETER_NAME) FROM RDB$PROCEDURE_PARAMETERS y"
        "  WHERE y.RDB$PROCEDURE_NAME = p.RDB$PROCEDURE_NAME AND y.RDB$PARAMETER_TYPE = 1"
        "  ORDER BY y.RDB$PARAMETER_NUMBER) AS R"
        " FROM RDB$PROCEDURES p WHERE p.RDB$SYSTEM_FLAG = 0;");
    std::map<std::string, Row> found;
    for (const Row& row : rows)
        found[row.at("P")] = row;
    // Goes through the expected procedures alone, so a further procedure in the schema does not
    // fail the test, unlike a further table above.
    for (const Procedure& p : procedures) {
        ASSERT_TRUE(found.count(p.name)) << p.name;
        const Row& row = found[p.name];
        // RDB$PROCEDURE_TYPE 1: selectable.
        EXPECT_EQ(row.at("PT"), "1") << p.name;
        EXPECT_EQ(row.at("NIN"), std::to_string(p.inputs)) << p.name;
        EXPECT_EQ(row.at("R"), p.result) << p.name;
    }
    // The bitwise functions are the server's own.
    EXPECT_EQ(Value("SELECT BIN_And( 6, 3 ) AS A FROM RDB$DATABASE;"), "2");
    // In binary 6 is 110 and 3 is 011: the bits in common give 010, or 2, and the bits of either
    // give 111, or 7.
    EXPECT_EQ(Value("SELECT Bin_Or( 6, 3 ) AS O FROM RDB$DATABASE;"), "7");
}

TEST_F(RepositorySchema, IdentitySourcesCountUpAndSkipNumbersTaken)
{
    // The roles of a new repository are 1 to 6.
    EXPECT_EQ(Value("SELECT * FROM ROLE_UID_GEN;"), "7");
    // Each call is a new isql session, and the count still goes on from 7 to 8 because it is kept
    // in the database.
    EXPECT_EQ(Value("SELECT * FROM ROLE_UID_GEN;"), "8");
    // The first number is read and not assumed; the check is that the next is one higher.
    const std::string firstType = Value("SELECT * FROM DT_UID_GEN;");
    EXPECT_EQ(Value("SELECT * FROM DT_UID_GEN;"), std::to_string(std::stoi(firstType) + 1));

    // Quarrel numbers chosen by hand are not handed out again.
    const int first = std::stoi(Value("SELECT * FROM QUARREL_UID_GEN;"));
    Exec("INSERT INTO QVQuarrel (q_uid, q_name) VALUES (" + std::to_string(first + 1) + ", 'a');\n"
         "INSERT INTO QVQuarrel (q_uid, q_name) VALUES (" + std::to_string(first + 2) + ", 'b');");
    // The source skips both taken numbers in one call: if first were 10, rows 11 and 12 would be
    // taken and 13 given.
    EXPECT_EQ(Value("SELECT * FROM QUARREL_UID_GEN;"), std::to_string(first + 3));
    Exec("INSERT INTO QVRole (rl_uid, rl_name) VALUES (9, 'by hand');");
    // The last role number given was 8 and 9 is now taken, so 10 follows.
    EXPECT_EQ(Value("SELECT * FROM ROLE_UID_GEN;"), "10");
}

TEST_F(RepositorySchema, CaseUsersAreAddedAndRemovedOnceWhateverTheCalls)
{
    AddUser(kUserA, "alice");
    AddBusinessAndCase();
    // The user's own grant in the business is where the case grants start.
    Exec("INSERT INTO QVBusinessEntityUser (beu_beuid, beu_uuid) VALUES (" + kBusiness + ", " + kUserA + ");");
    const std::string businessRole = ImplicitRole("sp_GetImplicitBusinessRole", kBusiness, kUserA);
    // The grant has to be there before sp_AddCaseUser runs, since that call carries the user's
    // business grants over to the case role; state 2 is looked for again there.
    Exec("INSERT INTO QVRolePermission (rp_rluid, rp_suid, rp_pmuid, rp_state) VALUES ("
         + businessRole + ", 'TM', 'PED', 2);");

    // Two equal calls both report success; the checks after them show that the second added
    // nothing.
    EXPECT_EQ(Call("sp_AddCaseUser", kCase, kUserA), "1");
    EXPECT_EQ(Call("sp_AddCaseUser", kCase, kUserA), "1");
    // One implicit quarrel of type 1 for the case, with the user in it once.
    const Rows quarrels = Query("SELECT q_uid, q_name, q_type FROM QVQuarrel, QVQuarrelCase"
                                " WHERE qc_quid = q_uid AND qc_cuid = " + kCase + ";");
    ASSERT_EQ(quarrels.size(), 1u);
    const std::string quarrel = quarrels[0].at("Q_UID");
    EXPECT_EQ(quarrels[0].at("Q_TYPE"), "1");
    // The name carries the quarrel's own number, so for quarrel 12 it would be
    // <_case_implicit_12>.
    EXPECT_EQ(quarrels[0].at("Q_NAME"), "<_case_implicit_" + quarrel + ">");
    EXPECT_EQ(Count("QVQuarrelUser WHERE qu_quid = " + quarrel), "1");
    // The user's case roles: the default named role and an implicit role,
    // which holds the business grant.
    const Rows roles = Query("SELECT rl_uid, rl_name, rl_type FROM QVQuarrelUserRole, QVRole"
                             " WHERE rl_uid = qur_rluid AND qur_quid = " + quarrel + " ORDER BY rl_type;");
    // Sorted by rl_type, the named role of type 0 comes first and the implicit one of type 1
    // second; the indexes below depend on it.
    ASSERT_EQ(roles.size(), 2u);
    EXPECT_EQ(roles[0].at("RL_NAME"), "External User");
    EXPECT_EQ(roles[1].at("RL_TYPE"), "1");
    const std::string caseRole = roles[1].at("RL_UID");
    // Asking for the role afterwards finds the one sp_AddCaseUser made, not a new one.
    EXPECT_EQ(ImplicitRole("sp_GetImplicitCaseRole", kCase, kUserA), caseRole);
    EXPECT_EQ(Value("SELECT rp_state FROM QVRolePermission WHERE rp_rluid = " + caseRole + " AND rp_pmuid = 'PED';"), "2");

    EXPECT_EQ(Call("sp_RemoveCaseUser", kCase, kUserA), "1");
    EXPECT_EQ(Call("sp_RemoveCaseUser", kCase, kUserA), "1");
    EXPECT_EQ(Count("QVQuarrelUser"), "0");
    // The case's one user has left, and the quarrel made for the case goes too, with the implicit
    // role and its grants.
    EXPECT_EQ(Count("QVQuarrel"), "0");
    EXPECT_EQ(Count("QVRole WHERE rl_uid = " + caseRole), "0");
    EXPECT_EQ(Count("QVRolePermission WHERE rp_rluid = " + caseRole), "0");
    EXPECT_EQ(ImplicitRole("sp_GetImplicitCaseRole", kCase, kUserA), "-1");

    // A case or user that does not exist is no success.
    EXPECT_EQ(Call("sp_AddCaseUser", "'00000000000000C9'", kUserA), "0");
    EXPECT_EQ(Call("sp_AddCaseUser", kCase, "''"), "0");
}

TEST_F(RepositorySchema, BusinessUsersGetTheDefaultRoleAndLoseEveryRoleOnLeaving)
{
    AddUser(kUserA, "alice");
    AddBusinessAndCase();
    EXPECT_EQ(ImplicitRole("sp_GetImplicitBusinessRole", kBusiness, kUserA), "-1");
    EXPECT_EQ(Call("sp_AddBusinessUser", kBusiness, kUserA), "1");
    EXPECT_EQ(Call("sp_AddBusinessUser", kBusiness, kUserA), "1");
    EXPECT_EQ(Count("QVBusinessEntityUser"), "1");
    // Role 6 is the one a new repository marks as default with rl_state 1. Value also requires it
    // to be the only row, so the implicit role is not linked here before it is asked for.
    EXPECT_EQ(Value("SELECT bur_rluid FROM QVBusinessUserRole;"), "6");

    const std::string implicit = ImplicitRole("sp_GetImplicitBusinessRole", kBusiness, kUserA);
    // A second request gives the same number, so asking again does not make another role.
    EXPECT_EQ(ImplicitRole("sp_GetImplicitBusinessRole", kBusiness, kUserA), implicit);
    EXPECT_EQ(Value("SELECT rl_name FROM QVRole WHERE rl_uid = " + implicit + ";"),
              "<_business_implicit_" + implicit + ">");
    // Gives the implicit role a grant, so that the removal below has one to clear and the count of
    // 0 for ADM means something.
    Exec("INSERT INTO QVRolePermission (rp_rluid, rp_suid, rp_pmuid, rp_state) VALUES (" + implicit + ", 'TM', 'ADM', 1);");

    EXPECT_EQ(Call("sp_RemoveBusinessUser", kBusiness, kUserA), "1");
    EXPECT_EQ(Call("sp_RemoveBusinessUser", kBusiness, kUserA), "1");
    EXPECT_EQ(Count("QVBusinessEntityUser"), "0");
    EXPECT_EQ(Count("QVBusinessUserRole"), "0");
    EXPECT_EQ(Count("QVRole WHERE rl_type = 1"), "0");
    EXPECT_EQ(Count("QVRolePermission WHERE rp_pmuid = 'ADM'"), "0");
    EXPECT_EQ(Call("sp_AddBusinessUser", "'00000000000000E9'", kUserA), "0");
}

TEST_F(RepositorySchema, SessionUsersFindTheSessionThroughItsHiddenQuarrel)
{
    AddUser(kUserA, "alice");
    Exec("INSERT INTO QVSession (sn_uid, sn_name, sn_closed) VALUES (" + kSession + ", 'Hearing', 0);");
    EXPECT_EQ(Call("sp_AddSessionUser", kSession, kUserA), "1");
    EXPECT_EQ(Call("sp_AddSessionUser", kSession, kUserA), "1");
    // The user's sessions as the user object lists them; the session's own
    // quarrel list (type 0 only) does not show the hidden quarrel.
    const std::string sessions = "QVSession, QVSessionQuarrel, QVQuarrelUser WHERE qu_quid = sq_quid"
                                 " AND sq_snuid = sn_uid AND qu_uuid = " + kUserA + " AND sn_closed = 0";
    // The count is taken over joined tables, so a doubled membership or a second hidden quarrel
    // would show as 2 after the repeated call.
    EXPECT_EQ(Count(sessions), "1");
    EXPECT_EQ(Count("QVSessionQuarrel, QVQuarrel WHERE sq_quid = q_uid AND q_type = 0"), "0");

    EXPECT_EQ(Call("sp_RemoveSessionUser", kSession, kUserA), "1");
    EXPECT_EQ(Call("sp_RemoveSessionUser", kSession, kUserA), "1");
    EXPECT_EQ(Count(sessions), "0");
    // The hidden quarrel is deleted when the session's one user leaves.
    EXPECT_EQ(Count("QVQuarrel"), "0");
    EXPECT_EQ(Call("sp_AddSessionUser", "'00000000000000F9'", kUserA), "0");
}

TEST_F(RepositorySchema, CaseFlagsAreSetAndClearedBitByBit)
{
    AddUser(kUserA, "alice");
    AddBusinessAndCase();
    // No row yet: setting makes it.
    EXPECT_EQ(CallFlags("sp_SetCaseFlags", kCase, kUserA, 1), "1");
    EXPECT_EQ(CaseUserState(kUserA), "1");
    EXPECT_EQ(CallFlags("sp_SetCaseFlags", kCase, kUserA, 8), "1");
    EXPECT_EQ(CallFlags("sp_SetCaseFlags", kCase, kUserA, 8), "1");
    // 1 and 8 give 9. Setting 8 a second time leaves 9, where plain addition would have made 17.
    EXPECT_EQ(CaseUserState(kUserA), "9");
    EXPECT_EQ(Count("QVCaseUser WHERE BIN_And( cu_state, 8 ) <> 0"), "1");
    EXPECT_EQ(CallFlags("sp_ResetCaseFlags", kCase, kUserA, 1), "1");
    // 9 without the bit of value 1 is 8.
    EXPECT_EQ(CaseUserState(kUserA), "8");
    EXPECT_EQ(CallFlags("sp_ResetCaseFlags", kCase, kUserA, 8), "1");
    EXPECT_EQ(CallFlags("sp_ResetCaseFlags", kCase, kUserA, 8), "1");
    // Clearing 8 twice ends at 0; a toggle would have set the bit again.
    EXPECT_EQ(CaseUserState(kUserA), "0");
    // No statement of this test writes cu_date, so the row got its date without the caller's help.
    EXPECT_NE(Value("SELECT cu_date FROM QVCaseUser;"), kNull);

    // Clearing on a user without a row changes nothing and succeeds; setting
    // for a case that does not exist fails.
    AddUser(kUserB, "bob");
    EXPECT_EQ(CallFlags("sp_ResetCaseFlags", kCase, kUserB, 4), "1");
    EXPECT_EQ(Count("QVCaseUser"), "1");
    EXPECT_EQ(CallFlags("sp_SetCaseFlags", "'00000000000000C9'", kUserA, 1), "0");
}

TEST_F(RepositorySchema, ALeaseRenewalExpiresTheStaleLeasesOfTheCase)
{
    AddUser(kUserA, "alice");
    AddUser(kUserB, "bob");
    AddUser("'00000000000000D1'", "dora");
    AddBusinessAndCase();
    // B held the lock with the case open and stopped renewing 40 seconds
    // ago; D is offline with the case open, also long ago; A had it open
    // ten minutes ago, and renews now.
    Exec("UPDATE QVCase SET c_state = 6 WHERE c_uid = " + kCase + ";\n"
         "INSERT INTO QVCaseUser (cu_cuid, cu_uuid, cu_date, cu_state) VALUES (" + kCase + ", " + kUserB
         + ", DATEADD(-40 SECOND TO CURRENT_TIMESTAMP), 9);\n"
         "INSERT INTO QVCaseUser (cu_cuid, cu_uuid, cu_date, cu_state) VALUES (" + kCase
         + ", '00000000000000D1', DATEADD(-3600 SECOND TO CURRENT_TIMESTAMP), 5);\n"
         "INSERT INTO QVCaseUser (cu_cuid, cu_uuid, cu_date, cu_state) VALUES (" + kCase + ", " + kUserA
         + ", DATEADD(-600 SECOND TO CURRENT_TIMESTAMP), 1);");

    // The last argument is the age limit in seconds. B at 40 and A at 600 are over 30 and lose
    // their bits, 9 and 1 becoming 0. D at 3600 is older still but keeps 5, because the bit of
    // value 4, offline, exempts a row. In c_state the lock is the bit of value 4, so the case goes
    // from 6 to 2.
    EXPECT_EQ(Value("SELECT success FROM sp_RenewCaseLease( " + kCase + ", " + kUserA + ", 30);"), "1");
    EXPECT_EQ(CaseUserState(kUserB), "0");
    EXPECT_EQ(CaseUserState("'00000000000000D1'"), "5");
    // The renewing user's stale state is cleared as well; renewing gives a new date but does not
    // bring back the open bit.
    EXPECT_EQ(CaseUserState(kUserA), "0");
    // The lock went with its holder's lease; the other bits stay.
    EXPECT_EQ(Value("SELECT c_state FROM QVCase;"), "2");
    // A's row now carries the present time; the ten seconds leave room for the runs of isql in
    // between.
    EXPECT_EQ(Count("QVCaseUser WHERE cu_uuid = " + kUserA
                    + " AND cu_date > DATEADD(-10 SECOND TO CURRENT_TIMESTAMP)"), "1");

    // Fresh leases are left alone, and so is the lock its holder keeps.
    Exec("UPDATE QVCaseUser SET cu_state = 9, cu_date = CURRENT_TIMESTAMP WHERE cu_uuid = " + kUserB + ";\n"
         "UPDATE QVCaseUser SET cu_state = 1 WHERE cu_uuid = " + kUserA + ";\n"
         "UPDATE QVCase SET c_state = 6;");
    // B's date was just set and A's comes from the renewal above, so both are under 30 seconds old
    // and nothing expires.
    EXPECT_EQ(Value("SELECT success FROM sp_RenewCaseLease( " + kCase + ", " + kUserA + ", 30);"), "1");
    EXPECT_EQ(CaseUserState(kUserB), "9");
    EXPECT_EQ(CaseUserState(kUserA), "1");
    EXPECT_EQ(Value("SELECT c_state FROM QVCase;"), "6");

    // A case that does not exist has no lease: success, and nothing is made.
    EXPECT_EQ(Value("SELECT success FROM sp_RenewCaseLease( '00000000000000C9', " + kUserA + ", 30);"), "1");
    EXPECT_EQ(Count("QVCaseUser WHERE cu_cuid = '00000000000000C9'"), "0");
}

TEST_F(RepositorySchema, ANewRepositoryHasItsRecordRolesAndCatalogue)
{
    const Rows rows = Query("SELECT r_uid, r_name, r_version, r_uuid, r_cuid, r_beuid, r_snuid FROM QVRepository;");
    ASSERT_EQ(rows.size(), 1u);
    const Row& r = rows[0];
    EXPECT_EQ(r.at("R_NAME"), "<uninitialised repository>");
    EXPECT_EQ(r.at("R_VERSION"), "1.1");
    const std::string uid = r.at("R_UID");
    ASSERT_EQ(uid.size(), 16u);
    EXPECT_EQ(uid.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    // The counters start from the identifier's first three bytes and the
    // kind, so no two kinds share an identifier.
    const std::string prefix = uid.substr(0, 6);
    // Six digits of prefix, two for the kind and eight for the counter make sixteen. A repository
    // whose identifier begins 1A2B3C would start its businesses at 1A2B3C0100000000 and its users
    // at 1A2B3C0200000000.
    EXPECT_EQ(r.at("R_BEUID"), prefix + "0100000000");
    EXPECT_EQ(r.at("R_UUID"), prefix + "0200000000");
    EXPECT_EQ(r.at("R_CUID"), prefix + "0300000000");
    EXPECT_EQ(r.at("R_SNUID"), prefix + "0A00000000");

    EXPECT_EQ(Value("SELECT rl_name FROM QVRole WHERE rl_uid = 1;"), "Case Manager");
    // Exactly one role carries rl_state 1: Value fails if a second default role exists.
    EXPECT_EQ(Value("SELECT rl_uid FROM QVRole WHERE rl_state = 1;"), "6");
    EXPECT_EQ(Count("QVRole WHERE rl_type = 0"), "6");
    EXPECT_EQ(Count("QVPermission"), "9");
    EXPECT_EQ(Count("QVRolePermission WHERE rp_pmuid = 'AOM' AND rp_rluid IN (1, 2, 3)"), "3");
    EXPECT_EQ(Count("QVUser"), "0");
}

TEST_F(BareRepositorySchema, HoldsOnlyTheRecord)
{
    EXPECT_EQ(Count("QVRepository"), "1");
    EXPECT_EQ(Count("QVRole"), "0");
    EXPECT_EQ(Count("QVPermission"), "0");
    // With no roles in the table the numbers begin at 1, where a full repository begins at 7.
    EXPECT_EQ(Value("SELECT * FROM ROLE_UID_GEN;"), "1");
}

TEST(RepositoryCreation, TakesTheNameAsItStandsAndRefusesWhatItCannotUse)
{
    if (!qvtest::ToolAvailable("isql-fb"))
        GTEST_SKIP() << "isql-fb not installed";
    qvtest::TempDir dir("qvdb-create-");
    ASSERT_FALSE(dir.Path().empty());
    const std::string path = dir.Path() + "/named.fdb";
    // Windows-1252 bytes, as the back end's texts are: "O'Brien & Söhne".
    const std::string name = "O'Brien & S\xF6hne; DROP TABLE QVUser; --";
    ASSERT_TRUE(CreateRepository({}, path, name).has_value());
    const auto out = RunIsql(path, "SET LIST ON;\nSELECT r_name FROM QVRepository;\n"
                                   "SELECT COUNT(*) AS N FROM QVUser;\n");
    ASSERT_TRUE(out.has_value());
    const Rows rows = ParseList(*out);
    ASSERT_EQ(rows.size(), 2u);
    // The apostrophe, the semicolon and the two dashes have a meaning in SQL, so the name comes
    // back whole only if the script passes it on as data. The count of 0 shows that QVUser is
    // still there.
    EXPECT_EQ(rows[0].at("R_NAME"), name);
    EXPECT_EQ(rows[1].at("N"), "0");

    // An existing file is left as it was; a relative path, a server's path
    // or a line break in the name is refused and nothing is made.
    EXPECT_FALSE(CreateRepository({}, path).has_value());
    // The refused call must not have replaced or damaged the first database, so it is opened once
    // more.
    EXPECT_TRUE(RunIsql(path, "SELECT 1 FROM QVRepository;\n").has_value());
    EXPECT_FALSE(CreateRepository({}, "relative.fdb").has_value());
    // A colon after a host name is how Firebird writes a path on a server, so it is refused in a
    // local path.
    EXPECT_FALSE(CreateRepository({}, dir.Path() + "/host:x.fdb").has_value());
    EXPECT_FALSE(CreateRepository({}, dir.Path() + "/broken.fdb", "two\nlines").has_value());
    // A database whose filling fails (a name too long for its column) is
    // removed again.
    EXPECT_FALSE(CreateRepository({}, dir.Path() + "/long.fdb", std::string(300, 'x')).has_value());
    // -A lists hidden entries as well, so a temporary or half-made file left by one of the refused
    // calls would show beside named.fdb.
    const auto listing = qvtest::RunToolText({"ls", "-A", dir.Path()});
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ(*listing, "named.fdb\n");
}

}  // namespace qvdbschematest
