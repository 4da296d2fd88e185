// Creating a case from the template: what it makes (read back with
// sqlite3), what it refuses to make over, and that a failure midway leaves
// nothing behind.
#include "binderdb/casecreation.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"

#include "binderdb/localbinderdb.h"
#include "binderdb/tests/projectfilefixture.h"
#include "platform/fs/faultfs.h"
#include "search/searchsd.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <sstream>

namespace fs = platform::fs;

namespace {

using qvtest::FakeProjectFile;

// Keeps titles and items in one list, so a test can check their order against each other. Begin
// and Step are ignored, which leaves the step counts free to change.
class RecordingProgress : public ISDCloneProgress {
public:
    // The prefix tells a title from an item with the same text.
    void SetTitle(const std::string& title) override { steps.push_back("title:" + title); }
    void Begin(int32_t) override {}
    void SetCurrentItem(const std::string& item) override { steps.push_back(item); }
    void Step(int32_t) override {}
    std::vector<std::string> steps;
};

// Each test gets a new fixture and with it an empty folder, so the tests can compare the folder's
// whole content and not just look for single files.
class CaseCreationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The factory is static state of the creator, not of one creation. TearDown clears it
        // again so that the fake does not reach tests outside this fixture.
        CBinderCaseCreator::SetProjectFileFactory([] { return std::make_unique<FakeProjectFile>(); });
        m_project = m_dir.Path() + "/Smith.xyz";
    }
    void TearDown() override { CBinderCaseCreator::SetProjectFileFactory({}); }

    bool Create(std::string& error, ISDCloneProgress* progress = nullptr) {
        return CBinderCaseCreator::CreateNewQuovellaProjectUsingBAK(m_project, QV_CASE_TEMPLATE, "Data", "Log",
                                                                    nullptr, error, progress);
    }
    // The order of a folder listing is not fixed; sorting makes the result comparable with a
    // literal list.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        EXPECT_EQ(fs::System().ListFolder(m_dir.Path().c_str(), names), 0);
        std::sort(names.begin(), names.end());
        return names;
    }

    qvtest::TempDir m_dir{"qvcreate-"};
    std::string m_project;
};

TEST_F(CaseCreationTest, MakesTheCaseFileTheProjectFileAndTheContentTree) {
    std::string error;
    RecordingProgress progress;
    ASSERT_TRUE(Create(error, &progress)) << error;
    const std::string mdf = m_dir.Path() + "/Smith.mdf";
    // An outside client reads the file, so the check does not depend on the code that made it. A
    // sound database prints ok, then comes the version row, 17|6.
    const auto check = qvtest::RunToolText({"sqlite3", "-batch", mdf, "PRAGMA integrity_check; SELECT Version, MinorVersion FROM CaseInfo;"});
    ASSERT_TRUE(check);
    EXPECT_EQ(*check, "ok\n17|6\n");
    // The paths and the title all follow from m_project: Smith.xyz gives the folder Smith.dir, the
    // title Smith and the database Smith.mdf beside it.
    EXPECT_EQ(qvtest::ReadText(m_project), "root=" + m_dir.Path() + "/Smith.dir\ntitle=Smith\nserver=.\\HARLQUOVELLA\n"
                                           "attach=1\ndatabase=" + mdf + "\n");
    EXPECT_TRUE(qvtest::IsFolder(m_dir.Path() + "/Smith.dir/Exhibits"));
    EXPECT_TRUE(qvtest::IsFolder(m_dir.Path() + "/Smith.dir/users.tbl"));
    // The whole list is compared, so a step that is added, dropped or moved fails the test.
    EXPECT_EQ(progress.steps, (std::vector<std::string>{"title:Creating new project ...", "Preparing for creation",
                                                        "Preparing new project data source",
                                                        "Install new project data source",
                                                        "Write project file to disk", "Initialize project structure"}));
    // The new case opens as a local case.
    CLocalBinderDB db({m_project, true});
    EXPECT_TRUE(db.Connect("", "", mdf, kLocalCaseServer, true, m_project));
    EXPECT_TRUE(db.Close());
}

TEST_F(CaseCreationTest, RefusesToMakeACaseOverAnother) {
    // Each name is tried alone, since any one of them has to be enough for a refusal. The journal
    // counts even without its database, because SQLite looks under that name for the rollback
    // journal of Smith.mdf.
    struct Case {
        const char* name;
        bool folder;
    } cases[] = {{"Smith.xyz", false}, {"Smith.dir", true}, {"Smith.mdf", false}, {"Smith.mdf-journal", false}};
    for (const auto& c : cases) {
        const std::string taken = m_dir.Path() + "/" + c.name;
        if (c.folder)
            ASSERT_EQ(::mkdir(taken.c_str(), 0700), 0);
        else
            qvtest::WriteText(taken, "the firm's record");
        std::string error;
        EXPECT_FALSE(Create(error)) << c.name;
        // The message has to name the path that is in the way, not just say that something is.
        EXPECT_NE(error.find(taken), std::string::npos) << error;
        // Only the file or folder that was there before may remain: the refusal comes without a
        // partial case beside it.
        EXPECT_EQ(Names(), std::vector<std::string>{c.name});
        if (!c.folder) {
            EXPECT_EQ(qvtest::ReadText(taken), "the firm's record");
        }
        // The next round needs an empty folder; a leftover would cause a refusal for the wrong
        // reason. The command removes files and folders alike.
        ASSERT_EQ(::system(("rm -rf '" + taken + "'").c_str()), 0);
    }
}

TEST_F(CaseCreationTest, AFailureMidwayLeavesNothingBehind) {
    // Each row makes one operation fail on a path containing pathPart. By the order of the
    // progress steps the database is installed first, then the project file is written, then the
    // folders are made, so a failure at Video has the most to undo.
    struct Case {
        const char* what;
        fs::Op op;
        const char* pathPart;
        const char* error;
    } cases[] = {
        {"project file", fs::Op::Rename, "Smith.xyz", "Failed to write project file"},
        {"content folder", fs::Op::MakeFolder, "Research", "Failed to create the project's content folders"},
        {"content root", fs::Op::MakeFolder, "Smith.dir", "Failed to create the project's content folders"},
        {"project file write", fs::Op::Write, "Smith.xyz", "Failed to write project file"},
        {"project file flush", fs::Op::Flush, "Smith.xyz", "Failed to write project file"},
        {"last content folder", fs::Op::MakeFolder, "Video", "Failed to create the project's content folders"},
    };
    for (const auto& c : cases) {
        std::string error;
        {
            // The inner block ends the faults before the folder is listed, so they cannot disturb
            // the check itself.
            fs::FaultyFileSystem faults;
            faults.FailNth(c.op, 1, EIO, c.pathPart);
            EXPECT_FALSE(Create(error)) << c.what;
        }
        EXPECT_EQ(error, c.error);
        // An empty list covers the database too, which was in place before the step that failed.
        EXPECT_EQ(Names(), std::vector<std::string>{}) << c.what;
    }
    // A template that is no case: the restore's reason, nothing made.
    const std::string bad = m_dir.Path() + "/bad.bak";
    // The bad template lies in the same folder as the project, so it is the one name expected
    // afterwards.
    qvtest::WriteText(bad, "not a database");
    std::string error;
    EXPECT_FALSE(CBinderCaseCreator::CreateNewQuovellaProjectUsingBAK(m_project, bad, "Data", "Log", nullptr, error));
    EXPECT_NE(error.find("not a SQLite database"), std::string::npos) << error;
    EXPECT_EQ(Names(), std::vector<std::string>{"bad.bak"});
    // No project file factory: refused before anything.
    CBinderCaseCreator::SetProjectFileFactory({});
    EXPECT_FALSE(Create(error));
    EXPECT_EQ(error, "Invalid project file");
}

// A null server and an empty one differ: null picks the local server and attaches the file, while
// an empty name stays empty and attaches nothing. The local name is recognised in lower case and
// stored in its standard spelling; another server passes through unchanged.
TEST(CaseCreationPrep, DataSourceAndProjectFileRecords) {
    struct Case {
        const char* server;
        const char* expected;
        bool attach;
    } cases[] = {
        {nullptr, ".\\HARLQUOVELLA", true},
        {".\\harlquovella", ".\\HARLQUOVELLA", true},
        {"", "", false},
        {"dbhost,5432", "dbhost,5432", false},
    };
    for (const auto& c : cases) {
        CQVDataSqlServer source;
        // Filled beforehand, so the empty value checked below proves that the call clears it.
        source.m_strExtra = "old";
        ASSERT_TRUE(CBinderCaseCreator::PrepDataSourceForQuovellaProject(&source, c.server));
        EXPECT_EQ(source.m_strServer, c.expected);
        EXPECT_EQ(source.m_bAttach, c.attach);
        EXPECT_EQ(source.m_strExtra, "");
    }
    // A null record is answered with false, whatever the second argument is.
    EXPECT_FALSE(CBinderCaseCreator::PrepDataSourceForQuovellaProject(nullptr, nullptr));
    EXPECT_FALSE(CBinderCaseCreator::PrepProjFileForQuovellaProject(nullptr, "/a/b.xyz"));
    FakeProjectFile file;
    // Only the extension is replaced; the spaces in the name stay in both the folder and the
    // title.
    ASSERT_TRUE(CBinderCaseCreator::PrepProjFileForQuovellaProject(&file, "/cases/Smith v Jones.xyz"));
    EXPECT_EQ(file.GetContentRoot(), "/cases/Smith v Jones.dir");
    EXPECT_EQ(file.GetTitle(), "Smith v Jones");
}

}  // namespace

namespace {

// Adds nothing to the fixture; it lists the clone tests under a suite name of their own.
class CloneTest : public CaseCreationTest {};

TEST_F(CloneTest, TheCloneCarriesTheDataUnderItsOwnGuidAndTheBackupGoes) {
    std::string error;
    ASSERT_TRUE(Create(error)) << error;
    CLocalBinderDB source({m_project, true});
    ASSERT_TRUE(source.Connect("", "", "", kLocalCaseServer, true, m_project));
    // Two marks to follow: the colour has to arrive in the clone, the GUID must not.
    ASSERT_TRUE(source.RunStatement("UPDATE CaseInfo SET AutoTagColor = 42, GUID = 'source-guid'"));

    const std::string clone = m_dir.Path() + "/Clone.xyz";
    CLocalBinderDB target({clone, true});
    RecordingProgress progress;
    ASSERT_TRUE(CBinderCaseCreator::CreateNewQuovellaProjectFromThisUsingBAK(source, clone, &target, nullptr, false,
                                                                             true, &progress));
    // The target comes back unconnected, and its file is then read from outside.
    EXPECT_EQ(target.GetConnected(), 0);
    const auto row = qvtest::RunToolText({"sqlite3", "-batch", m_dir.Path() + "/Clone.mdf",
                                          "PRAGMA integrity_check; SELECT AutoTagColor, GUID <> 'source-guid', "
                                          "length(GUID) FROM CaseInfo;"});
    ASSERT_TRUE(row);
    // 42 is the colour carried over, 1 says that the GUID differs from the source's, and 36 is the
    // length of a GUID written with hyphens and without braces.
    EXPECT_EQ(*row, "ok\n42|1|36\n");
    EXPECT_TRUE(qvtest::IsFolder(m_dir.Path() + "/Clone.dir/Exhibits"));
    // The source's content folder is searched, as a backup left behind there would show by its
    // extension.
    std::vector<std::string> names;
    ASSERT_EQ(fs::System().ListFolder((m_dir.Path() + "/Smith.dir").c_str(), names), 0);
    for (const std::string& name : names)
        EXPECT_EQ(name.find(".bak"), std::string::npos) << name;
    EXPECT_EQ(progress.steps.front(), "title:Replicating project ...");

    // A clone onto an existing case is refused; the backup goes all the same.
    CLocalBinderDB again({clone, true});
    try {
        CBinderCaseCreator::CreateNewQuovellaProjectFromThisUsingBAK(source, clone, &again, nullptr, false, false);
        // Reached only if the call returns; without it a clone that was wrongly accepted would
        // pass unnoticed.
        ADD_FAILURE() << "no exception";
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetType(), kSDErrorDatabase);
        // rfind from position 0 gives 0 only when the details begin with this text, so what
        // follows it may vary.
        EXPECT_EQ(e->GetDetails().rfind("Failed to install destination data source - A case exists already", 0), 0u)
            << e->GetDetails();
    }
    // Emptied first, so that no name from the earlier listing can count in this one.
    names.clear();
    ASSERT_EQ(fs::System().ListFolder((m_dir.Path() + "/Smith.dir").c_str(), names), 0);
    for (const std::string& name : names)
        EXPECT_EQ(name.find(".bak"), std::string::npos) << name;
    // The case cloned onto kept its data.
    const auto kept = qvtest::RunToolText({"sqlite3", "-batch", m_dir.Path() + "/Clone.mdf",
                                           "SELECT AutoTagColor FROM CaseInfo;"});
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, "42\n");

    try {
        // A missing target is reported by an exception as well, not by a false result.
        CBinderCaseCreator::CreateNewQuovellaProjectFromThisUsingBAK(source, clone, nullptr, nullptr, false, false);
        ADD_FAILURE() << "no exception";
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetDetails(), "Destination database not specified.");
    }
    // The source stayed connected through all three attempts, and the two that failed must leave
    // it able to close normally.
    EXPECT_TRUE(source.Close());
}

}  // namespace
