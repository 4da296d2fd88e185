// The remote case's manager over a case database of the remote access
// client, served by the test's fake server.
#include "caselib/reports/qvraswordindexmanager.h"

#include "binderdb/binderschema.h"
#include "binderdb/schemaddl.h"
#include "binderdb/rasbinderdb.h"
#include "testsupport/rasfake.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class NoWindow : public bnd::IWordIndexManagerDelegate {
public:
    bnd::IWordIndexWindow* GetParentWindow() override { return nullptr; }
};

TEST(RASWordIndexManagerTest, AServerThatRefusesTheBuildEndsTheJobAsFailed) {
    qvtest::TempDir dir("qvraswi-");
    const std::string connection = "Provider=SQLite;Data Source=" + dir.Path() + "/server.mdf;Create=True";
    {
        CSandorianDB db;
        std::string error;
        ASSERT_TRUE(db.OpenGeneric(connection.c_str(), &error)) << error;
        ASSERT_TRUE(bndSchema::CreateCaseSchema(db, &error)) << error;
        ASSERT_TRUE(db.RunStatement(
            "UPDATE \"CaseInfo\" SET \"CaseId\" = 7, \"GUID\" = '0f8fad5b-d9cb-469f-a165-70867728950e'", &error))
            << error;
        ASSERT_TRUE(db.Close());
    }
    qvtest::CFakeRASServer server(connection, dir.Path() + "/files", 7);
    ASSERT_TRUE(server.IsConnected());
    server.Install();
    const std::string project = dir.Path() + "/project";
    ASSERT_EQ(::mkdir(project.c_str(), 0700), 0);
    CRASBinderDB db(CRASConnectionInfo{}, project, CBinderDBConstruct{});
    std::string error;
    ASSERT_TRUE(db.OpenRemote(7, error)) << error;

    NoWindow owner;
    bnd::CQVRASWordIndexManager manager(&db, &owner, nullptr, nullptr, nullptr);
    server.ClearRequests();
    ESCResult code = ESCR_OK;
    try {
        manager.UpdateIndex(false, false, true, false);
    } catch (CSCException* exception) {
        code = exception->GetResult();
        delete exception;
    }
    EXPECT_EQ(code, ESCR_FILE_ERROR);
    EXPECT_EQ(server.CountRequests("UpdateSearchIndex UpdateSearchIndex"), 1u);
    EXPECT_EQ(server.CountRequests("ReadTaskProgress"), 0u);  // no task to follow
}

}  // namespace
