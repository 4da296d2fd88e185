// Foreign keys of the case database.
#include "binderdb/foreignkeyappender.h"

#include "base/sdlogger.h"
#include "binderdb/binderschema.h"
#include "base/lascii.h"

namespace SDDBForeignKey {

// Asks the attached database first. A null database, or an empty answer from it, falls back to the
// case schema's name for the same index.
std::string SStdForeignKeyFormatter::TableName(int table) const {
    std::string name = m_pDB ? m_pDB->GetTableName(table) : std::string();
    return name.empty() ? bndSchema::GetTableName(table) : name;
}

std::string SStdForeignKeyFormatter::ColumnName(int table, int column) const {
    std::string name = m_pDB ? m_pDB->GetFieldName(table, column) : std::string();
    return name.empty() ? bndSchema::GetFieldName(table, column) : name;
}

std::string SStdForeignKeyFormatter::FormatName(const SForeignKey& key) {
    return "FK_" + TableName(key.m_nTable) + "_" + TableName(key.m_nRefTable) + "_On_" +
           ColumnName(key.m_nTable, key.m_nColumn);
}

// The scan uses SameKey, which ignores the action, so a listed key keeps its short name even when
// its cascade differs. A short name leaves out the column, so the list may hold only one key for a
// given pair of tables: a second would get the same name and AppendKey would take it as already
// present.
std::string SStdForeignKeyFormatterEx::FormatName(const SForeignKey& key) {
    if (!m_shortNames) {
        // Filled here and not in the constructor, because a virtual call from a base constructor
        // would not reach the derived class's FillShortNameKeys. The list is then kept for the
        // formatter's lifetime.
        m_shortNames = std::make_unique<CForeignKeyMgr>();
        FillShortNameKeys(*m_shortNames);
    }
    for (size_t i = 0; i < m_shortNames->GetCount(); ++i)
        if (m_shortNames->Get(i).SameKey(key))
            return "FK_" + TableName(key.m_nTable) + "_" + TableName(key.m_nRefTable);
    return SStdForeignKeyFormatter::FormatName(key);
}

// The text starts with a space because ForeignKeyClause joins it straight to the closing
// parenthesis. Apart from the no-action pair, the options all cascade updates and differ only in
// what a delete does.
std::string CForeignKeyAppender::GetConstraintOptions(int32_t action) {
    switch (action) {
    case SForeignKey::eOnCascadeDoNothing:
        return " ON UPDATE NO ACTION ON DELETE NO ACTION";
    case SForeignKey::eOnCascadeCascade:
        return " ON UPDATE CASCADE ON DELETE CASCADE";
    case SForeignKey::eOnCascadeSetNull:
        return " ON UPDATE CASCADE ON DELETE SET NULL";
    case SForeignKey::eOnCascadeSetDefault:
        return " ON UPDATE CASCADE ON DELETE SET DEFAULT";
    default:
        SDLOG_ERROR("CForeignKeyAppender::GetConstraintOptions invalid option treated as eOnCascadeDoNothing");
        return " ON UPDATE NO ACTION ON DELETE NO ACTION";
    }
}

// Two answers: the return value tells whether the lookup worked, and has tells whether the key is
// there. When the result is false, has stays false but means nothing, so callers must test the
// result first.
bool CForeignKeyAppender::HasKey(const std::string& table, const std::string& name, bool& has) {
    has = false;
    ado::ConnectionPtr connection = m_pDB ? m_pDB->GetConnection() : nullptr;
    if (!connection)
        return false;
    const ado::Dialect& d = m_pDB->GetDialect();
    try {
        if (d.GetEngine() == ado::Engine::Postgres) {
            // Limiting the count to the current schema keeps a table of the same name in another
            // schema from counting. An absent table counts 0 here and is reported as a lookup that
            // worked.
            ado::RecordsetPtr rs = connection->ExecuteParams(
                "SELECT COUNT(*) FROM information_schema.table_constraints WHERE table_schema = current_schema() "
                "AND table_name = $1 AND constraint_name = $2 AND constraint_type = 'FOREIGN KEY'",
                {ado::Variant(table), ado::Variant(name)});
            has = rs && !rs->IsEOF() && rs->GetValue(0).AsLong() > 0;
            return true;
        }
        // SQLite keeps no list of constraint names: the name is in the
        // table's CREATE text, as CONSTRAINT "name".
        ado::RecordsetPtr rs = connection->ExecuteParams(
            "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1", {ado::Variant(table)});
        // Unlike the PostgreSQL branch, an absent table is a failed lookup here, so AppendKey
        // stops before it tries a rebuild.
        if (!rs || rs->IsEOF())
            return false;
        const std::string sql = QVFC::ToAsciiLower(rs->GetValue(0).AsString());
        // Both sides are lowered, so letter case does not matter, but the spacing and quoting do:
        // the search expects the form ForeignKeyClause writes, one space and then the quoted name.
        // Changing that form there would make existing keys look absent.
        has = sql.find("constraint " + QVFC::ToAsciiLower(d.QuoteIdentifier(name))) != std::string::npos;
        return true;
    } catch (const ado::ComError& e) {
        SDLOG_ERROR("CForeignKeyAppender::AppendKey failed: " + e.Description());
        connection->GetErrors().Clear();
        return false;
    }
}

// The error pointer is written without a null test, so the caller must pass one. The body is set
// only on success.
bool ReadSqliteTableBody(ado::Connection& connection, const std::string& table, std::string& body,
                         std::string* error) {
    ado::RecordsetPtr rs = connection.ExecuteParams(
        "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1", {ado::Variant(table)});
    if (!rs || rs->IsEOF()) {
        *error = "no table " + table;
        return false;
    }
    const std::string sql = rs->GetValue(0).AsString();
    // The first opening and the last closing parenthesis mark the outer pair, so nested ones stay
    // in the body: CREATE TABLE t (a INT, CHECK (a > 0)) yields a INT, CHECK (a > 0).
    const size_t open = sql.find('(');
    const size_t close = sql.rfind(')');
    // The order test matters because the length below is unsigned: a closing parenthesis before
    // the opening one would wrap it to a huge count.
    if (open == std::string::npos || close == std::string::npos || close < open) {
        *error = "the definition of " + table + " cannot be read";
        return false;
    }
    body = sql.substr(open + 1, close - open - 1);
    return true;
}

// Builds a second table from the old definition plus the new key, copies the rows, drops the old
// table and gives the new one its name. The steps between BeginTrans and CommitTrans stand or fall
// together, so a failure there leaves the old table as it was.
bool CForeignKeyAppender::AppendSqlite(const SForeignKey& key, const std::string& name, std::string* error) {
    ado::ConnectionPtr connection = m_pDB->GetConnection();
    const ado::Dialect& d = m_pDB->GetDialect();
    const std::string table = m_pDB->GetTableName(key.m_nTable).empty() ? bndSchema::GetTableName(key.m_nTable)
                                                                        : m_pDB->GetTableName(key.m_nTable);
    if (connection->InTransaction() || m_pDB->GetTransactionLevel() > 0) {
        *error = "a table cannot be rebuilt inside a transaction";
        return false;
    }
    const std::string rebuilt = "qv_rebuild_" + table;
    bool ok = false;
    try {
        std::string body;
        if (!ReadSqliteTableBody(*connection, table, body, error))
            return false;
        // The key goes after the old body because SQLite wants table constraints behind the column
        // definitions.
        const std::string createSql = "CREATE TABLE " + d.QuoteIdentifier(rebuilt) + " (" + body + ", " +
                                      ForeignKeyClause(key, name, d, m_pDB) + ")";
        // The rebuild drops the table: with the checks on, that would run
        // the cascades of the keys that point at it.
        connection->Execute("PRAGMA foreign_keys=OFF", nullptr, ado::adExecuteNoRecords);
        try {
            connection->BeginTrans(ado::Connection::Begin::Immediate);
            connection->Execute(createSql, nullptr, ado::adExecuteNoRecords);
            // SELECT * copies by position. That fits because the new table repeats the old body
            // and a constraint adds no column.
            connection->Execute("INSERT INTO " + d.QuoteIdentifier(rebuilt) + " SELECT * FROM " +
                                    d.QuoteIdentifier(table),
                                nullptr, ado::adExecuteNoRecords);
            // The drop must come before the rename, which needs the name to be free. Keys refer to
            // their table by name, so those pointing here match again once the new table has it.
            // That includes a self-reference such as Structure's ParentId, whose clause already
            // names the final table.
            connection->Execute("DROP TABLE " + d.QuoteIdentifier(table), nullptr, ado::adExecuteNoRecords);
            connection->Execute("ALTER TABLE " + d.QuoteIdentifier(rebuilt) + " RENAME TO " + d.QuoteIdentifier(table),
                                nullptr, ado::adExecuteNoRecords);
            ado::RecordsetPtr check =
                connection->Execute("PRAGMA foreign_key_check(" + d.QuoteIdentifier(table) + ")");
            if (check && !check->IsEOF()) {
                *error = "rows of " + table + " break the new key " + name;
                connection->RollbackTrans();
            } else {
                connection->CommitTrans();
                ok = true;
            }
        } catch (const ado::ComError& e) {
            *error = e.Description();
            // BeginTrans itself may be what failed, in which case there is nothing to roll back.
            if (connection->InTransaction())
                connection->RollbackTrans();
        }
        connection->Execute("PRAGMA foreign_keys=ON", nullptr, ado::adExecuteNoRecords);
    } catch (const ado::ComError& e) {
        *error = e.Description();
        // ok can already be true here, when the commit worked and only switching the checks back
        // on failed. The caller then gets false although the key is stored; a later AppendKey
        // finds it by name.
        ok = false;
    }
    connection->GetErrors().Clear();
    return ok;
}

bool CForeignKeyAppender::AppendKey(const SForeignKey& key, IForeignKeyFormatter& formatter) {
    if (!m_pDB || !m_pDB->GetConnection()) {
        SDLOG_ERROR("CForeignKeyAppender::AppendKey failed: no database");
        return false;
    }
    // The same name serves the lookup and the new constraint, which is what makes a second run
    // find the key. A formatter that names a key differently from the run that created it would
    // add a duplicate.
    const std::string name = formatter.FormatName(key);
    const std::string table = m_pDB->GetTableName(key.m_nTable).empty() ? bndSchema::GetTableName(key.m_nTable)
                                                                        : m_pDB->GetTableName(key.m_nTable);
    bool has = false;
    // A lookup that failed is not taken as an absent key: going on could add the key twice or
    // rebuild a table that could not be read.
    if (!HasKey(table, name, has))
        return false;
    if (has)
        return true;
    std::string error;
    bool ok = false;
    const ado::Dialect& d = m_pDB->GetDialect();
    if (d.GetEngine() == ado::Engine::Postgres) {
        ok = m_pDB->RunStatement(
            "ALTER TABLE " + d.QuoteIdentifier(table) + " ADD " + ForeignKeyClause(key, name, d, m_pDB), &error);
    } else {
        ok = AppendSqlite(key, name, &error);
    }
    if (!ok)
        SDLOG_ERROR("CForeignKeyAppender::AppendKey failed: " + error);
    return ok;
}

// Keys are added one by one and not as a unit, so those added before or after a failure stay.
// Running the list again then skips them by name and tries only the missing ones. An empty list
// gives true.
bool CForeignKeyAppender::AppendKeys(const CForeignKeyMgr& list, IForeignKeyFormatter& formatter) {
    bool all = true;
    for (size_t i = 0; i < list.GetCount(); ++i)
        if (!AppendKey(list.Get(i), formatter))
            all = false;
    return all;
}

}  // namespace SDDBForeignKey

namespace {

using SDDBForeignKey::CForeignKeyMgr;
using SDDBForeignKey::SForeignKey;
using namespace bndSchema;

constexpr SForeignKey::ECascadeDBAction kNo = SForeignKey::eOnCascadeDoNothing;
constexpr SForeignKey::ECascadeDBAction kCascade = SForeignKey::eOnCascadeCascade;
// Used by a single key, Annotation's PrimaryIssue: deleting the issue keeps the annotation and
// empties the column.
constexpr SForeignKey::ECascadeDBAction kSetNull = SForeignKey::eOnCascadeSetNull;

// Each row reads table, column, referenced table, referenced column, action. This list also
// decides which keys CBinderForeignKeyFormatter shortens, so a row added here changes how that key
// is named. No pair of tables occurs twice, as names without the column require.
const SForeignKey kBaseKeys[] = {
    {kAnnotation, Annotation::DocumentId, kDocument, Document::DocumentId, kCascade},
    {kAnnotation, Annotation::UserId, kQvUser, QvUser::UserId, kNo},
    {kAnnotation, Annotation::PleadingId, kPleading, Pleading::PleadingId, kCascade},
    {kAnnotation, Annotation::ResearchId, kResearch, Research::ResearchId, kCascade},
    {kAnnotation, Annotation::TranscriptId, kTranscript, Transcript::TranscriptId, kCascade},
    {kAnnotation, Annotation::PrimaryIssue, kIssue, Issue::IssueId, kSetNull},
    {kAnnotation, Annotation::AutoTagId, kAutoTag, AutoTag::AutoTagId, kCascade},
    {kGroupMembers, GroupMembers::DocumentId, kDocument, Document::DocumentId, kCascade},
    {kGroupMembers, GroupMembers::GroupId, kQvGroup, QvGroup::GroupId, kCascade},
    {kGroupMembers, GroupMembers::ResearchId, kResearch, Research::ResearchId, kCascade},
    {kGroupMembers, GroupMembers::TranscriptId, kTranscript, Transcript::TranscriptId, kCascade},
    {kGroupMembers, GroupMembers::PleadingId, kPleading, Pleading::PleadingId, kCascade},
    {kGroupMembers, GroupMembers::KeyFactId, kKeyFact, KeyFact::KeyFactId, kCascade},
    {kIssueAnnotation, IssueAnnotation::AnnotationId, kAnnotation, Annotation::AnnotationId, kCascade},
    {kIssueKeyFacts, IssueKeyFacts::IssueId, kIssue, Issue::IssueId, kCascade},
    {kIssueKeyFacts, IssueKeyFacts::KeyFactId, kKeyFact, KeyFact::KeyFactId, kCascade},
    {kKeyFact, KeyFact::UserId, kQvUser, QvUser::UserId, kNo},
    {kKeyFactsAnnotation, KeyFactsAnnotation::AnnotationId, kAnnotation, Annotation::AnnotationId, kCascade},
    {kKeyFactsAnnotation, KeyFactsAnnotation::KeyFactId, kKeyFact, KeyFact::KeyFactId, kCascade},
    {kKeyFactsCharacters, KeyFactsCharacters::CharacterId, kCharacter, Character::CharacterId, kCascade},
    {kKeyFactsCharacters, KeyFactsCharacters::KeyFactId, kKeyFact, KeyFact::KeyFactId, kCascade},
    {kStructure, Structure::DocumentId, kDocument, Document::DocumentId, kCascade},
    {kStructure, Structure::TranscriptId, kTranscript, Transcript::TranscriptId, kCascade},
    {kStructure, Structure::ParentId, kStructure, Structure::StructureId, kNo},
    {kAutoTag, AutoTag::UserId, kQvUser, QvUser::UserId, kNo},
};

// IssueRelationship points at Issue twice, through IssueId and ParentIssueId. Only the column part
// of the long name tells the two apart, so these rows cannot move to the short-named list as they
// stand.
const SForeignKey kVersion2Keys[] = {
    {kGroupMembers, GroupMembers::OutlineId, kOutline, Outline::OutlineId, kCascade},
    {kGroupMembers, GroupMembers::CharacterId, kCharacter, Character::CharacterId, kCascade},
    {kOutline, Outline::Author, kQvUser, QvUser::UserId, kNo},
    {kOutlineReference, OutlineReference::OutlineId, kOutline, Outline::OutlineId, kCascade},
    {kOutlineReference, OutlineReference::DocumentId, kDocument, Document::DocumentId, kCascade},
    {kOutlineReference, OutlineReference::PleadingId, kPleading, Pleading::PleadingId, kCascade},
    {kOutlineReference, OutlineReference::ResearchId, kResearch, Research::ResearchId, kCascade},
    {kOutlineReference, OutlineReference::TranscriptId, kTranscript, Transcript::TranscriptId, kCascade},
    {kTranscriptSummary, TranscriptSummary::TranscriptId, kTranscript, Transcript::TranscriptId, kCascade},
    {kTranscriptSummary, TranscriptSummary::UserId, kQvUser, QvUser::UserId, kNo},
    {kCharacterAlias, CharacterAlias::CharacterId, kCharacter, Character::CharacterId, kCascade},
    {kCharacterSmartTags, CharacterSmartTags::CharacterId, kCharacter, Character::CharacterId, kCascade},
    {kCharacterSmartTags, CharacterSmartTags::TranscriptId, kTranscript, Transcript::TranscriptId, kCascade},
    {kCharacterSmartTags, CharacterSmartTags::DocumentId, kDocument, Document::DocumentId, kCascade},
    {kCharacterSmartTags, CharacterSmartTags::PleadingId, kPleading, Pleading::PleadingId, kCascade},
    {kCharacterPropsMap, CharacterPropsMap::CharacterId, kCharacter, Character::CharacterId, kCascade},
    {kKeyFactsAnnotationSources, KeyFactsAnnotationSources::AnnotationId, kSources, Sources::AnnotationId, kCascade},
    {kKeyFactsAnnotationSources, KeyFactsAnnotationSources::KeyFactId, kKeyFact, KeyFact::KeyFactId, kCascade},
    {kWIGroupMembers, WIGroupMembers::WIDocId, kWIDocuments, WIDocuments::WIDocId, kCascade},
    {kIssueRelationship, IssueRelationship::IssueId, kIssue, Issue::IssueId, kCascade},
    {kIssueAnnotation, IssueAnnotation::IssueId, kIssue, Issue::IssueId, kNo},
    {kIssueRelationship, IssueRelationship::ParentIssueId, kIssue, Issue::IssueId, kNo},
};

}  // namespace

void CBinderForeignKeyFormatter::FillShortNameKeys(SDDBForeignKey::CForeignKeyMgr& list) {
    BuildBaseForeignKeyList(list);
}

// Appends copies to whatever the list already holds. Filling one list twice doubles its entries.
void BuildBaseForeignKeyList(CForeignKeyMgr& list) {
    for (const SForeignKey& key : kBaseKeys)
        list.Add(key);
}

void BuildVersion2ForeignKeyList(CForeignKeyMgr& list) {
    for (const SForeignKey& key : kVersion2Keys)
        list.Add(key);
}

std::string ForeignKeyClause(const SForeignKey& key, const std::string& name, const ado::Dialect& d) {
    return ForeignKeyClause(key, name, d, nullptr);
}

// The owning table is not named in the text, so the clause fits both uses: behind ALTER TABLE ...
// ADD and inside a CREATE TABLE body. key.m_nTable serves only to look up the column's name.
std::string ForeignKeyClause(const SForeignKey& key, const std::string& name, const ado::Dialect& d,
                             CSandorianDB* db) {
    // A database with a schema of its own names its keys' columns itself.
    auto table = [db](int t) {
        std::string text = db ? db->GetTableName(t) : std::string();
        return text.empty() ? GetTableName(t) : text;
    };
    auto field = [db](int t, int f) {
        std::string text = db ? db->GetFieldName(t, f) : std::string();
        return text.empty() ? GetFieldName(t, f) : text;
    };
    return "CONSTRAINT " + d.QuoteIdentifier(name) + " FOREIGN KEY (" +
           d.QuoteIdentifier(field(key.m_nTable, key.m_nColumn)) + ") REFERENCES " +
           d.QuoteIdentifier(table(key.m_nRefTable)) + " (" +
           d.QuoteIdentifier(field(key.m_nRefTable, key.m_nRefColumn)) + ")" +
           SDDBForeignKey::CForeignKeyAppender::GetConstraintOptions(key.m_eAction);
}

bool AddForeignKeyList(CSandorianDB* db, const CForeignKeyMgr& list, SDDBForeignKey::IForeignKeyFormatter* formatter) {
    SDDBForeignKey::CForeignKeyAppender appender(db);
    if (formatter)
        return appender.AppendKeys(list, *formatter);
    // Only base keys are shortened, so a version 2.0 key passed without a formatter still gets its
    // long name.
    CBinderForeignKeyFormatter binder(db);
    return appender.AppendKeys(list, binder);
}

// With another minor the list stays empty, and AppendKeys answers true without touching the
// database.
bool AddVersion2ForeignKeys(CSandorianDB* db, int minor) {
    CForeignKeyMgr list;
    if (minor == 0)
        BuildVersion2ForeignKeyList(list);
    SDDBForeignKey::SStdForeignKeyFormatter formatter(db);
    return AddForeignKeyList(db, list, &formatter);
}
