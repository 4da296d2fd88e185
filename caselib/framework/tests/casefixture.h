// A case made by the case creator from the template (a SQLite case file),
// opened as the open case of the framework's object registry, with some
// content in it; what a test wrote is read back with sqlite3, not through
// the classes under test.
#pragma once

#include "binderdb/binderdbmanager.h"
#include "binderdb/casecreation.h"
#include "binderdb/localbinderdb.h"
#include "binderdb/tests/projectfilefixture.h"
#include "caselib/framework/appmanager.h"
#include "caselib/framework/binderuserinfo.h"
#include "caselib/framework/tests/frameworkfixture.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace casetest {

// A registered current user of a given type and access level.
class TestUser : public IBinderUserInfo {
public:
    // SetUp creates a case file in a temporary directory, opens it through m_db and registers a
    // shell around that database, so framework code asking the registry for the current case finds
    // this one. Tests add rows with Exec or SeedContent, run the code under test and inspect the
    // file with Sql. No user is registered until a test calls RegisterUser. The shell is built on
    // a raw pointer to the database, so TearDown drops the fixture's registry and shell references
    // before it closes and destroys m_db.
    TestUser(int32_t type, int32_t level) : m_type(type), m_level(level) {}
    // The same number that SeedContent stores as the key facts' UserId.
    int32_t GetUserId() const override { return 1; }
    QVFC::LIdent GetUserIdent() const override { return {}; }
    std::string GetUserName() const override { return "Tester"; }
    int32_t GetUserType() const override { return m_type; }
    int32_t GetAccessLevel() const override { return m_level; }
    bool HasRolePermission(const std::string&) const override { return false; }

private:
    int32_t m_type;
    int32_t m_level;
};

class CaseTest : public fwtest::FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // Must be in place before the case is created, so that the creator works with fake project
        // files. The setting is static and outlives the test, which is why TearDown resets it.
        CBinderCaseCreator::SetProjectFileFactory([] { return std::make_unique<qvtest::FakeProjectFile>(); });
        m_project = m_caseDir.Path() + "/Smith.xyz";
        // The creator is not passed this path, so the name has to match the case file it writes
        // beside the project; OpenCase and Sql both depend on it.
        m_mdf = m_caseDir.Path() + "/Smith.mdf";
        std::string error;
        // A fatal failure here ends SetUp and skips the test body, but TearDown still runs and has
        // to cope with members that were never set.
        ASSERT_TRUE(CBinderCaseCreator::CreateNewQuovellaProjectUsingBAK(m_project, QV_CASE_TEMPLATE, "Data", "Log",
                                                                         nullptr, error))
            << error;
        m_db = std::make_unique<CLocalBinderDB>(CBinderDBConstruct{m_project, true});
        ASSERT_TRUE(m_db->OpenCase("", "", m_mdf, kLocalCaseServer, true, m_project));
        m_registry = GetObjectRegistry();
        m_shell = std::make_shared<CBinderDBShell>(m_db.get());
        ASSERT_TRUE(m_registry->Register(m_shell, false));
    }
    void TearDown() override
    {
        m_registry.reset();
        m_shell.reset();
        // Null when SetUp stopped before the database was made.
        if (m_db) {
            // A non-fatal check, so the clean-up below still happens when closing fails.
            EXPECT_TRUE(m_db->Close());
        }
        m_db.reset();
        CBinderCaseCreator::SetProjectFileFactory({});
        FrameworkTest::TearDown();
    }

    // Statements on the open case (seeding).
    void Exec(const std::vector<std::string>& statements)
    {
        for (const std::string& sql : statements) {
            std::string error;
            // A fatal assertion leaves only this function: the statements after the failing one
            // are not run, but the calling test goes on.
            ASSERT_TRUE(m_db->RunStatement(sql, &error)) << sql << ": " << error;
        }
    }

    // Three transcripts (3 realtime), four documents, two pleadings, two
    // research items, two outlines, two key facts, three characters (2
    // inactive), one user.
    void SeedContent()
    {
        std::vector<std::string> sql{
            "INSERT INTO QvUser VALUES (1, 1, 'User', 'Local', 'LocalUser', 'NOPASSWORD', 'u1')"};
        // Only transcript 3 is realtime. A group that excludes transcript 1 therefore resolves to
        // 2 alone, as realtime ones are not listed.
        for (int t = 1; t <= 3; ++t)
            sql.push_back("INSERT INTO Transcript (TranscriptId, GUID, IsRealtime, DocumentType, Name, Comment, Deponent, "
                          "DepoAttorney, DepoParty, Volume, Defendant, Plaintiff, CaseNumber) VALUES (" +
                          std::to_string(t) + ", 't" + std::to_string(t) + "', " + (t == 3 ? "1" : "0") +
                          ", 0, 'T', '', '', '', '', '', '', '', '')");
        // All documents share one GUID and name, so DocumentId is what tells them apart;
        // transcripts get their own GUIDs, t1 to t3.
        for (int d = 1; d <= 4; ++d)
            sql.push_back("INSERT INTO Document (DocumentId, GUID, Name, Type, Author, Recipient, BeginBates, EndBates, "
                          "Flags, NumImages, IsImage, HasOCR) VALUES (" +
                          std::to_string(d) + ", 'd', 'D', '', '', '', '', '', 0, 0, 0, 0)");
        for (int p = 1; p <= 2; ++p)
            sql.push_back("INSERT INTO Pleading (PleadingId, GUID, Name, Type, Author, Recipient, Flags, NumImages) "
                          "VALUES (" + std::to_string(p) + ", 'p', 'P', '', '', '', 0, 0)");
        for (int r = 1; r <= 2; ++r)
            sql.push_back("INSERT INTO Research (ResearchId, GUID, Title, Type, Author, Comments) VALUES (" +
                          std::to_string(r) + ", 'r', 'R', '', '', '')");
        // The ids are just 1 and 2, so excluding an absent id such as 9 leaves both.
        for (int o = 1; o <= 2; ++o)
            sql.push_back("INSERT INTO Outline (OutlineId, LastName, FirstName, DeponentType, Title, OutlineType, "
                          "Comment, Created, Modified, Author, GUID) VALUES (" +
                          std::to_string(o) + ", '', '', 0, 'O', 0, '', '2020-01-01', '2020-01-01', 1, 'o')");
        for (int k = 1; k <= 2; ++k)
            sql.push_back("INSERT INTO KeyFact (KeyFactId, Title, Description, UserId) VALUES (" + std::to_string(k) +
                          ", 'K', '', 1)");
        // Character 2 is the inactive one, so excluding character 3 leaves only 1.
        for (int c = 1; c <= 3; ++c)
            sql.push_back("INSERT INTO Character (CharacterId, Type, FirstName, LastName, Role, Organization, Phone, "
                          "Fax, Cell, Email, StreetAddress, City, StateProvince, PostalCode, CountryRegion, Comments, "
                          "Active) VALUES (" +
                          std::to_string(c) + ", 0, '', '', '', '', '', '', '', '', '', '', '', '', '', '', " +
                          (c == 2 ? "0" : "1") + ")");
        Exec(sql);
    }

    // sqlite3's output of the statements on the case file; nullopt when it
    // failed.
    std::optional<std::string> Sql(const std::string& statements) const
    {
        // The tool is a separate process with its own connection, so it sees only what m_db has
        // committed. Columns are joined by "|" and a NULL prints as nothing: group 7 with document
        // 4 and no key fact reads "7|4|".
        return qvtest::RunToolText({"sqlite3", "-batch", m_mdf, statements});
    }

    // To change users within a test, unregister the earlier one by the typeid of IBinderUserInfo
    // before calling this again.
    void RegisterUser(int32_t type, int32_t level)
    {
        ASSERT_TRUE(m_registry->Register(std::make_shared<TestUser>(type, level), false));
    }

    // Declared first and so destroyed last: the directory outlives the database and the other
    // members that depend on its files.
    qvtest::TempDir m_caseDir{"dgcase-"};
    std::string m_project;
    std::string m_mdf;
    std::unique_ptr<CLocalBinderDB> m_db;
    std::shared_ptr<ObjReg::CObjectRegistry> m_registry;
    std::shared_ptr<CBinderDBShell> m_shell;
};

}  // namespace casetest
