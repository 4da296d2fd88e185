// A new case's schema on a real engine, read back with the engine's own
// client: 37 tables, 47 foreign keys by name, clean checks, the keys'
// cascade rules, case-insensitive texts; and the appender adding the keys an
// older case lacks (SQLite rebuilds the table) without losing rows.
#include "binderengine.h"

#include "binderdb/binderschema.h"
#include "binderdb/foreignkeyappender.h"
#include "binderdb/sandorianqueryset.h"
#include "binderdb/schemaddl.h"

#include <regex>
#include <set>

namespace bindertest {
namespace {

std::set<std::string> Matches(const std::string& text, const std::regex& re) {
    std::set<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.insert((*it)[1].str());
    return out;
}

std::set<std::string> ExpectedKeyNames(bool withVersion2) {
    SDDBForeignKey::CForeignKeyMgr list;
    BuildBaseForeignKeyList(list);
    if (withVersion2)
        BuildVersion2ForeignKeyList(list);
    CBinderForeignKeyFormatter formatter;
    std::set<std::string> names;
    for (size_t i = 0; i < list.GetCount(); ++i)
        names.insert(formatter.FormatName(list.Get(i)));
    return names;
}

std::set<std::string> PermanentTableNames() {
    std::set<std::string> names;
    for (int t = 0; t < bndSchema::kTableCount; ++t)
        names.insert(bndSchema::GetTableName(t));
    return names;
}

}  // namespace

class SchemaReader {
public:
    // The tables and named foreign keys the engine's client shows.
    static void Read(const std::optional<std::string>& tablesOut, const std::optional<std::string>& keysOut,
                     bool postgres, std::set<std::string>& tables, std::set<std::string>& keys) {
        ASSERT_TRUE(tablesOut);
        ASSERT_TRUE(keysOut);
        if (postgres) {
            // \dt: schema|name|type|owner
            tables = Matches(*tablesOut, std::regex(R"(public\|([^|\n]+)\|table)"));
            keys = Matches(*keysOut, std::regex(R"re("(FK_[A-Za-z_]+)" FOREIGN KEY)re"));
        } else {
            tables = Matches(*tablesOut, std::regex(R"re(CREATE TABLE (?:IF NOT EXISTS )?"?([A-Za-z#]+)"? ?\()re"));
            tables.erase("sqlite_sequence");
            keys = Matches(*keysOut, std::regex(R"re(CONSTRAINT "(FK_[A-Za-z_]+)")re"));
        }
    }
};

// \d of every table, for the keys (psql prints them under each table).
std::string DescribeAllTables() {
    std::string commands = "\\pset tuples_only off\n";  // the keys are in the footers
    for (int t = 0; t < bndSchema::kTableCount; ++t)
        commands += "\\d \"" + bndSchema::GetTableName(t) + "\"\n";
    return commands;
}

TEST_P(BinderEngineTest, SchemaNewCaseShowsItsTablesAndNamedKeys) {
    std::string error;
    ASSERT_TRUE(bndSchema::CreateCaseSchema(m_db, &error)) << error;
    std::set<std::string> tables, keys;
    if (IsPostgres())
        SchemaReader::Read(Client("\\dt"), Client(DescribeAllTables()), true, tables, keys);
    else
        SchemaReader::Read(Client(".schema"), Client(".schema"), false, tables, keys);
    EXPECT_EQ(tables, PermanentTableNames());
    EXPECT_EQ(keys.size(), 47u);
    EXPECT_EQ(keys, ExpectedKeyNames(true));
    EXPECT_TRUE(keys.count("FK_IssueRelationship_Issue_On_IssueId"));
    EXPECT_TRUE(keys.count("FK_IssueRelationship_Issue_On_ParentIssueId"));
    if (!IsPostgres()) {
        EXPECT_EQ(Client("PRAGMA integrity_check;"), std::optional<std::string>("ok\n"));
        EXPECT_EQ(Client("PRAGMA foreign_key_check;"), std::optional<std::string>(""));
    }
    // The version row of a new case.
    ado::Variant v;
    ASSERT_TRUE(m_db.ExecuteScalar("SELECT \"Version\" * 100 + \"MinorVersion\" FROM \"CaseInfo\"", v));
    EXPECT_EQ(v.AsLong(), 1706);
    // A second creation fails and leaves the case as it was.
    EXPECT_FALSE(bndSchema::CreateCaseSchema(m_db, &error));
    ASSERT_TRUE(m_db.ExecuteScalar("SELECT COUNT(*) FROM \"CaseInfo\"", v));
    EXPECT_EQ(v.AsLong(), 1);
}

// Deleting a transcript removes its annotations (cascade); deleting an
// issue clears the annotations' primary issue (set null); a user that
// annotations name cannot go (no action); texts compare without case.
TEST_P(BinderEngineTest, SchemaKeysCascadeAndTextsIgnoreCase) {
    std::string error;
    ASSERT_TRUE(bndSchema::CreateCaseSchema(m_db, &error)) << error;
    const char* const setup[] = {
        "INSERT INTO \"QvUser\" (\"UserId\", \"UserRepUserId\", \"UserLastName\", \"UserFirstName\", \"UserUserName\", "
        "\"UserPassword\", \"UserGUID\") VALUES (1, 0, 'L', 'F', 'u', '', 'g')",
        "INSERT INTO \"Transcript\" (\"GUID\", \"DocumentType\", \"Name\", \"Comment\", \"Deponent\", \"DepoAttorney\", "
        "\"DepoParty\", \"Volume\", \"Defendant\", \"Plaintiff\", \"CaseNumber\") VALUES ('t', 0, 'Smith', '', '', '', "
        "'', '', '', '', '')",
        "INSERT INTO \"Issue\" (\"Color\", \"Name\") VALUES (0, 'Damages')",
    };
    for (const char* sql : setup)
        ASSERT_TRUE(m_db.RunStatement(sql, &error)) << error;
    const std::string annotation =
        "INSERT INTO \"Annotation\" (\"UserId\", \"TranscriptId\", \"Comments\", \"Attachment\", \"RawLocation1\", "
        "\"RawLocation2\", \"RawLocation3\", \"RawLocation4\", \"RawLocation5\", \"DisplayLocationCache\", "
        "\"RepresentativeTextCache\", \"PrimaryIssue\") VALUES (1, ";
    ASSERT_TRUE(m_db.RunStatement(annotation + "1, 'a', '', 0, 0, 0, 0, 0, 0, '', 1)", &error)) << error;
    ASSERT_TRUE(m_db.RunStatement(annotation + "NULL, 'b', '', 0, 0, 0, 0, 0, 0, '', 1)", &error)) << error;
    ado::Variant v;
    ASSERT_TRUE(m_db.ExecuteScalar("SELECT COUNT(*) FROM \"Issue\" WHERE \"Name\" = 'DAMAGES'", v));
    EXPECT_EQ(v.AsLong(), 1);
    EXPECT_FALSE(m_db.RunStatement("DELETE FROM \"QvUser\""));
    ASSERT_TRUE(m_db.RunStatement("DELETE FROM \"Issue\""));
    ASSERT_TRUE(m_db.ExecuteScalar("SELECT COUNT(*) FROM \"Annotation\" WHERE \"PrimaryIssue\" IS NULL", v));
    EXPECT_EQ(v.AsLong(), 2);
    ASSERT_TRUE(m_db.RunStatement("DELETE FROM \"Transcript\""));
    ASSERT_TRUE(m_db.ExecuteScalar("SELECT \"Comments\" FROM \"Annotation\"", v));
    EXPECT_EQ(v.AsString(), "b");
    ASSERT_TRUE(m_db.ExecuteScalar("SELECT COUNT(*) FROM \"Annotation\"", v));
    EXPECT_EQ(v.AsLong(), 1);
    if (IsPostgres()) {
        // Lengths hold on the server.
        EXPECT_FALSE(m_db.RunStatement("INSERT INTO \"Issue\" (\"Color\", \"Name\") VALUES (0, '" +
                                       std::string(126, 'x') + "')"));
    } else {
        EXPECT_EQ(Client("PRAGMA foreign_key_check;"), std::optional<std::string>(""));
    }
}

// An older case lacks the 22 keys of version 2.0: the appender adds them
// (on SQLite by rebuilding each table), keeps the rows, and a second run
// adds nothing; a key the rows would break is refused and changes nothing.
TEST_P(BinderEngineTest, SchemaAppenderAddsTheMissingKeys) {
    std::string error;
    ASSERT_TRUE(bndSchema::CreateCaseSchema(m_db, &error, false)) << error;
    ASSERT_TRUE(m_db.RunStatement("INSERT INTO \"WIDocuments\" (\"LocalId\", \"Type\", \"Status\", \"Name\") "
                                  "VALUES (1, 0, 0, 'doc')", &error)) << error;
    ASSERT_TRUE(m_db.RunStatement("INSERT INTO \"WIGroupMembers\" (\"GroupId\", \"WIDocId\") VALUES (5, 1)", &error))
        << error;
    // A smart tag naming a character that does not exist.
    ASSERT_TRUE(m_db.RunStatement("INSERT INTO \"CharacterSmartTags\" (\"CharacterId\", \"Confidence\", "
                                  "\"RawLocation1\", \"RawLocation2\", \"RawLocation3\", \"RawLocation4\", "
                                  "\"RawLocation5\", \"DisplayLocation\") VALUES (99, 0, 0, 0, 0, 0, 0, 0)", &error))
        << error;
    EXPECT_FALSE(AddVersion2ForeignKeys(&m_db, 0));  // the smart tag's key is refused
    ado::Variant v;
    ASSERT_TRUE(m_db.ExecuteScalar("SELECT COUNT(*) FROM \"CharacterSmartTags\"", v));
    EXPECT_EQ(v.AsLong(), 1);
    ASSERT_TRUE(m_db.RunStatement("DELETE FROM \"CharacterSmartTags\""));
    EXPECT_TRUE(AddVersion2ForeignKeys(&m_db, 0));
    EXPECT_TRUE(AddVersion2ForeignKeys(&m_db, 0));  // nothing more to add
    EXPECT_TRUE(AddVersion2ForeignKeys(&m_db, 3));  // not a 2.0 case: nothing to do
    ASSERT_TRUE(m_db.ExecuteScalar("SELECT COUNT(*) FROM \"WIGroupMembers\"", v));
    EXPECT_EQ(v.AsLong(), 1);
    std::set<std::string> tables, keys;
    if (IsPostgres()) {
        SchemaReader::Read(Client("\\dt"), Client(DescribeAllTables()), true, tables, keys);
    } else {
        SchemaReader::Read(Client(".schema"), Client(".schema"), false, tables, keys);
        EXPECT_EQ(Client("PRAGMA integrity_check;"), std::optional<std::string>("ok\n"));
        EXPECT_EQ(Client("PRAGMA foreign_key_check;"), std::optional<std::string>(""));
    }
    EXPECT_EQ(tables, PermanentTableNames());
    EXPECT_EQ(keys, ExpectedKeyNames(true));
    // The rebuilt tables' keys work: removing the word-index document removes
    // its group membership.
    ASSERT_TRUE(m_db.RunStatement("DELETE FROM \"WIDocuments\""));
    ASSERT_TRUE(m_db.ExecuteScalar("SELECT COUNT(*) FROM \"WIGroupMembers\"", v));
    EXPECT_EQ(v.AsLong(), 0);
}

// A column an upgrade adds takes the schema's own form: a text column
// compares without case and keeps its length, a flag its default; a column
// that must always hold a value cannot be added; adding twice is harmless.
TEST_P(BinderEngineTest, SchemaUpgradeColumnsTakeTheSchemasForm) {
    CBinderSchemaDB db;
    std::string error;
    ASSERT_TRUE(db.OpenGeneric(GetParam().connectionString().c_str(), &error)) << error;
    ASSERT_TRUE(bndSchema::CreateCaseSchema(db, &error)) << error;
    ASSERT_TRUE(db.RunStatement("INSERT INTO \"QvGroup\" (\"Name\") VALUES ('g')", &error)) << error;
    ASSERT_TRUE(db.RunStatement("ALTER TABLE \"Issue\" DROP COLUMN \"SortOrder\"", &error)) << error;
    ASSERT_TRUE(db.RunStatement("ALTER TABLE \"QvGroup\" DROP COLUMN \"AllOutline\"", &error)) << error;
    EXPECT_TRUE(db.EnsureColumnExists(bndSchema::kIssue, bndSchema::Issue::SortOrder));
    EXPECT_TRUE(db.EnsureColumnExists(bndSchema::kIssue, bndSchema::Issue::SortOrder));
    EXPECT_TRUE(db.EnsureColumnExists(bndSchema::kQvGroup, bndSchema::QvGroup::AllOutline));
    EXPECT_FALSE(db.EnsureColumnExists(bndSchema::kIssue, bndSchema::Issue::Name));  // code 1
    ASSERT_TRUE(db.RunStatement("INSERT INTO \"Issue\" (\"Color\", \"Name\", \"SortOrder\") VALUES (0, 'n', 'Abc')",
                                &error)) << error;
    ado::Variant v;
    ASSERT_TRUE(db.ExecuteScalar("SELECT COUNT(*) FROM \"Issue\" WHERE \"SortOrder\" = 'ABC'", v));
    EXPECT_EQ(v.AsLong(), 1);
    ASSERT_TRUE(db.ExecuteScalar("SELECT \"AllOutline\" FROM \"QvGroup\"", v));
    EXPECT_FALSE(v.IsEmptyOrNull());
    EXPECT_FALSE(v.AsBool());
    if (IsPostgres()) {
        EXPECT_FALSE(db.RunStatement("UPDATE \"Issue\" SET \"SortOrder\" = '" + std::string(33, 'x') + "'"));
    }
}

// Explicit identities inside an identity-insert scope; automatic numbers
// after it go on past them instead of colliding.
TEST_P(BinderEngineTest, SchemaIdentityInsertScopeKeepsNumbersApart) {
    CBinderSchemaDB db;
    std::string error;
    ASSERT_TRUE(db.OpenGeneric(GetParam().connectionString().c_str(), &error)) << error;
    ASSERT_TRUE(bndSchema::CreateCaseSchema(db, &error)) << error;
    {
        CAutoNumberSwitch on(true, &db, bndSchema::kIssue);
        ASSERT_TRUE(on.IsSwitchedOn());
        ASSERT_TRUE(db.RunStatement("INSERT INTO \"Issue\" (\"IssueId\", \"Color\", \"Name\") VALUES (10, 0, 'x')",
                                    &error)) << error;
    }
    ASSERT_TRUE(db.RunStatement("INSERT INTO \"Issue\" (\"Color\", \"Name\") VALUES (0, 'y')", &error)) << error;
    ado::Variant v;
    ASSERT_TRUE(db.ExecuteScalar("SELECT \"IssueId\" FROM \"Issue\" WHERE \"Name\" = 'y'", v));
    EXPECT_EQ(v.AsLong(), 11);
}

}  // namespace bindertest
