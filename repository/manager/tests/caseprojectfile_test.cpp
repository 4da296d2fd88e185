// The project file as the case creator makes and reads it through its own
// interface: the record's fields in the file (read with xmllint) and back,
// and failures answered as false, never thrown.
#include "repository/manager/caseprojectfile.h"

#include "binderdb/localbinderdb.h"
#include "platform/fs/faultfs.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace {

// Saves project files through CBinderCaseCreator's own functions, then checks them twice: as raw
// XML through xmllint, and as fields after loading into a fresh object. The fixture installs the
// factory that MakeProjectFile draws on and takes it out again, since it is held statically and
// would reach later tests. Prepared builds the record that the tests save, and each test works on
// Smith.qvp in a temporary folder of its own.
std::string XPath(const std::string& path, const std::string& expression) {
    auto out = qvtest::RunToolText({"xmllint", "--xpath", expression, path});
    if (!out)
        return "<xmllint failed>";
    // xmllint ends its answer with a newline; one is removed so that the text compares equal to
    // the bare attribute value.
    if (!out->empty() && out->back() == '\n')
        out->pop_back();
    return *out;
}

class CaseProjectFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        NGRepos::InstallCaseProjectFiles();
        m_project = m_dir.Path() + "/Smith.qvp";
        ASSERT_EQ(mkdir((m_dir.Path() + "/Smith.dir").c_str(), 0700), 0);
    }
    void TearDown() override { CBinderCaseCreator::SetProjectFileFactory(nullptr); }

    // A project file prepared as the case creator prepares one.
    std::unique_ptr<::CQVProjectFile> Prepared(const char* server, const std::string& database) {
        // The order matters: the data source must be set before GetDataSource can be prepared, and
        // the database name goes in last, so it is the caller's value that gets saved.
        std::unique_ptr<::CQVProjectFile> file = CBinderCaseCreator::MakeProjectFile();
        EXPECT_NE(dynamic_cast<NGRepos::CCaseProjectFile*>(file.get()), nullptr);
        EXPECT_TRUE(CBinderCaseCreator::PrepProjFileForQuovellaProject(file.get(), m_project));
        file->SetDataSource(std::make_unique<::CQVDataSqlServer>());
        EXPECT_TRUE(CBinderCaseCreator::PrepDataSourceForQuovellaProject(file->GetDataSource(), server));
        file->GetDataSource()->m_strDatabaseName = database;
        return file;
    }

    qvtest::TempDir m_dir{"caseprojectfile-"};
    std::string m_project;
};

TEST_F(CaseProjectFileTest, LocalCaseRoundTrip) {
    ASSERT_TRUE(qvtest::ToolOrSkip("xmllint"));
    // The full path goes in and the file holds ./Smith.mdf; loading must turn that back into the
    // same full path.
    const std::string mdf = LocalCaseFileOf(m_project);
    // A null server makes the local case: it loads back with m_bAttach set and kLocalCaseServer as
    // its server.
    ASSERT_TRUE(Prepared(nullptr, mdf)->Save(m_project));
    EXPECT_EQ(XPath(m_project, "string(/QuovellaProject/Files/@Path)"), "./Smith.dir");
    EXPECT_EQ(XPath(m_project, "string(/QuovellaProject/DataBase/SqlServer/@Catalog)"), "./Smith.mdf");
    EXPECT_EQ(XPath(m_project, "string(/QuovellaProject/DataBase/SqlServer/@Local)"), "Yes");
    EXPECT_EQ(XPath(m_project, "string(/QuovellaProject/DataBase/SqlServer/@Server)"), ".\\HARLQUOVELLA");

    std::unique_ptr<::CQVProjectFile> read = CBinderCaseCreator::MakeProjectFile();
    ASSERT_TRUE(read->Load(m_project));
    EXPECT_EQ(read->GetContentRoot(), m_dir.Path() + "/Smith.dir");
    EXPECT_EQ(read->GetTitle(), "Smith");
    ASSERT_NE(read->GetDataSource(), nullptr);
    EXPECT_TRUE(read->GetDataSource()->m_bAttach);
    EXPECT_EQ(read->GetDataSource()->m_strServer, kLocalCaseServer);
    EXPECT_EQ(read->GetDataSource()->m_strDatabaseName, mdf);
}

TEST_F(CaseProjectFileTest, ServerCaseRoundTrip) {
    // With a server named, the database is a catalog name rather than a file, so SmithCat must
    // come back without a folder in front and m_bAttach must be false.
    ASSERT_TRUE(Prepared("DBHOST", "SmithCat")->Save(m_project));
    std::unique_ptr<::CQVProjectFile> read = CBinderCaseCreator::MakeProjectFile();
    ASSERT_TRUE(read->Load(m_project));
    EXPECT_FALSE(read->GetDataSource()->m_bAttach);
    EXPECT_EQ(read->GetDataSource()->m_strServer, "DBHOST");
    EXPECT_EQ(read->GetDataSource()->m_strDatabaseName, "SmithCat");
}

TEST_F(CaseProjectFileTest, FailuresAnswerFalse) {
    std::unique_ptr<::CQVProjectFile> file = CBinderCaseCreator::MakeProjectFile();
    EXPECT_FALSE(file->Load(m_dir.Path() + "/none.qvp"));
    // The root element is never closed, so this is not well-formed XML. The same text then serves
    // as the old content that both failed saves must leave untouched.
    qvtest::WriteText(m_project, "<QuovellaProject><Files Path=\"Smith.dir\"/>");
    EXPECT_FALSE(file->Load(m_project));
    EXPECT_FALSE(file->Save(m_project)) << "no data source";
    EXPECT_EQ(qvtest::ReadText(m_project), "<QuovellaProject><Files Path=\"Smith.dir\"/>");

    platform::fs::FaultyFileSystem full;
    // The first write fails as on a full disk. Save must answer false and keep the old file whole,
    // which rules out emptying it before the new text is written.
    full.FailNth(platform::fs::Op::Write, 1, ENOSPC);
    EXPECT_FALSE(Prepared("DBHOST", "SmithCat")->Save(m_project));
    EXPECT_EQ(qvtest::ReadText(m_project), "<QuovellaProject><Files Path=\"Smith.dir\"/>");
}

}  // namespace
