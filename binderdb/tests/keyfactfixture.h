// A small case for the key-fact tests: content of the four kinds, issues,
// characters and annotations made by plain SQL (quoted names, standard
// literals: the same text on both engines), key facts by the key-fact batch.
#pragma once

#include "binderengine.h"

#include "binderdb/binderdb.h"
#include "binderdb/keyfactsets.h"
#include "binderdb/schemaddl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bindertest {

inline bool RunSql(CSandorianDB& db, const std::string& sql) {
    std::string error;
    const bool ok = db.RunStatement(sql, &error);
    if (!ok)
        ADD_FAILURE() << sql << "\n" << error;
    return ok;
}

// Connects db to the engine's empty database and makes the case schema.
inline bool ConnectNewCase(CBinderDB& db, const BinderEngine& engine) {
    std::string error;
    if (!db.ConnectString(engine.connectionString(), &error) || !bndSchema::CreateCaseSchema(db, &error)) {
        ADD_FAILURE() << error;
        return false;
    }
    return true;
}

inline std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

class KeyFactCase {
public:
    explicit KeyFactCase(CBinderDB& db) : m_db(db) {}

    void User(int id, const std::string& name) {
        RunSql(m_db, "INSERT INTO \"QvUser\" (\"UserId\", \"UserRepUserId\", \"UserLastName\", \"UserFirstName\", "
                     "\"UserUserName\", \"UserPassword\", \"UserGUID\") VALUES (" +
                         std::to_string(id) + ", 0, '', '', " + Quoted(name) + ", '', '')");
    }
    void Transcript(int id, const std::string& name) {
        RunSql(m_db, "INSERT INTO \"Transcript\" (\"TranscriptId\", \"GUID\", \"DocumentType\", \"Name\", \"Comment\", "
                     "\"Deponent\", \"DepoAttorney\", \"DepoParty\", \"Volume\", \"Defendant\", \"Plaintiff\", "
                     "\"CaseNumber\") VALUES (" +
                         std::to_string(id) + ", 'tx-" + std::to_string(id) + "', 0, " + Quoted(name) +
                         ", '', '', '', '', '', '', '', '')");
    }
    // table: Document or Pleading.
    void Item(const char* table, int id, const std::string& name, bool image) {
        const std::string t = table;
        const std::string extra = t == "Document" ? ", \"BeginBates\", \"EndBates\"" : "";
        const std::string extraValues = t == "Document" ? ", '', ''" : "";
        RunSql(m_db, "INSERT INTO \"" + t + "\" (\"" + t + "Id\", \"GUID\", \"Name\", \"Type\", \"Author\", "
                     "\"Recipient\"" + extra + ", \"Flags\", \"NumImages\", \"IsImage\") VALUES (" +
                         std::to_string(id) + ", '" + t + "-" + std::to_string(id) + "', " + Quoted(name) +
                         ", '', '', ''" + extraValues + ", 0, 0, " + (image ? "TRUE" : "FALSE") + ")");
    }
    void Research(int id, const std::string& title) {
        RunSql(m_db, "INSERT INTO \"Research\" (\"ResearchId\", \"GUID\", \"Title\", \"Type\", \"Author\", "
                     "\"Comments\", \"IsImage\") VALUES (" +
                         std::to_string(id) + ", 'rs-" + std::to_string(id) + "', " + Quoted(title) +
                         ", '', '', '', FALSE)");
    }
    void Issue(int id, int color, const std::string& name, const std::string& number, const std::string& sort) {
        RunSql(m_db, "INSERT INTO \"Issue\" (\"IssueId\", \"Color\", \"Name\", \"Numbering\", \"SortOrder\") VALUES (" +
                         std::to_string(id) + ", " + std::to_string(color) + ", " + Quoted(name) + ", " +
                         Quoted(number) + ", " + Quoted(sort) + ")");
    }
    void Character(int id, int type, const std::string& first, const std::string& last, const std::string& org) {
        const std::string sort = type == 1 ? org : (first.empty() ? last : last + ", " + first);
        std::string sql = "INSERT INTO \"Character\" (\"CharacterId\", \"Type\", \"FirstName\", \"LastName\", "
                          "\"Role\", \"Organization\", \"Phone\", \"Fax\", \"Cell\", \"Email\", \"StreetAddress\", "
                          "\"City\", \"StateProvince\", \"PostalCode\", \"CountryRegion\", \"Comments\", "
                          "\"SortCache\", \"Active\") VALUES (" +
                          std::to_string(id) + ", " + std::to_string(type) + ", " + Quoted(first) + ", " +
                          Quoted(last) + ", '', " + Quoted(org) + ", '', '', '', '', '', '', '', '', '', '', " +
                          Quoted(sort) + ", 1)";
        RunSql(m_db, sql);
    }
    // column: TranscriptId, DocumentId, PleadingId or ResearchId.
    void Annotation(int id, const char* column, int contentId, uint32_t raw1, uint32_t display, int primaryIssue = 0,
                    uint32_t raw4 = 0) {
        RunSql(m_db, "INSERT INTO \"Annotation\" (\"AnnotationId\", \"UserId\", \"" + std::string(column) +
                         "\", \"DateTime\", \"Comments\", \"Attachment\", \"RawLocation1\", \"RawLocation2\", "
                         "\"RawLocation3\", \"RawLocation4\", \"RawLocation5\", \"DisplayLocationCache\", "
                         "\"RepresentativeTextCache\", \"IsQuickMark\", \"PrimaryIssue\") VALUES (" +
                         std::to_string(id) + ", 1, " + std::to_string(contentId) +
                         ", '2009-03-01 10:00:00', '', '', " + std::to_string(raw1) + ", " + std::to_string(raw1 + 1) +
                         ", 0, " + std::to_string(raw4) + ", 0, " + std::to_string(display) + ", '', FALSE, " +
                         (primaryIssue ? std::to_string(primaryIssue) : std::string("NULL")) + ")");
    }
    void Source(int annotationId, int contentType, int sourceId, const std::string& title, uint32_t raw1,
                uint32_t display) {
        RunSql(m_db, "INSERT INTO \"Sources\" (\"AnnotationId\", \"RawLocation1\", \"RawLocation2\", "
                     "\"RawLocation3\", \"RawLocation4\", \"RawLocation5\", \"DisplayLocationCache\", "
                     "\"ContentType\", \"SourceId\", \"SourceTitle\", \"SourceGuid\", \"IsImage\") VALUES (" +
                         std::to_string(annotationId) + ", " + std::to_string(raw1) + ", 0, 0, 0, 0, " +
                         std::to_string(display) + ", " + std::to_string(contentType) + ", " +
                         std::to_string(sourceId) + ", " + Quoted(title) + ", 'src-" + std::to_string(annotationId) +
                         "', 0)");
    }
    void SourceLink(uint32_t keyFactId, int annotationId) {
        RunSql(m_db, "INSERT INTO \"KeyFactsAnnotationSources\" (\"KeyFactId\", \"AnnotationId\") VALUES (" +
                         std::to_string(keyFactId) + ", " + std::to_string(annotationId) + ")");
    }
    // A key fact through the insert batch; its new id.
    uint32_t KeyFact(const std::string& title, const std::vector<int32_t>& issues = {},
                     const std::vector<int32_t>& sources = {}, const std::vector<int32_t>& characters = {},
                     bool undisputed = false, const std::string& description = "") {
        CKeyFactInfo info;
        info.Title = title;
        info.SetDescription(description);
        info.SetUndisputed(undisputed);
        CKeyFactSqlProc proc(&m_db, true);
        EXPECT_TRUE(proc.Insert(info, &issues, &sources, &characters)) << title << ": " << proc.GetError();
        return info.KeyFactId;
    }

private:
    CBinderDB& m_db;
};

}  // namespace bindertest
