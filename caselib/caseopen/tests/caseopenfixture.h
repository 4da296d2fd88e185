// A local case made from the template case in a registry of the test's own,
// listed in the local repository of a repository controller, with the case
// database instance manager registered as the wizard's Init registers it.
// The case's database can be replaced by an older one from the case
// database layer's scripts (run by sqlite3), and what the open left behind
// is read back with sqlite3.
#pragma once

#include "caselib/caseopen/caseopenglobal.h"

#include "base/sdexception.h"
#include "binderdb/binderdbinst.h"
#include "binderdb/casecreation.h"
#include "binderdb/localbinderdb.h"
#include "caselib/framework/projectmanager.h"
#include "caselib/framework/reposctlr.h"
#include "caselib/framework/tests/frameworkfixture.h"
#include "repository/manager/caseprojectfile.h"
#include "repository/manager/reposcase.h"
#include "repository/manager/reposrepository.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"
#include "util/ui/messagebox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace caseopentest {

struct Box {
    std::string text;
    unsigned style;
};

// Records every report box and answers it (Yes unless the test says).
class BoxRecorder {
public:
    explicit BoxRecorder(std::function<int(const std::string&)> answer = {}) : m_answer(std::move(answer))
    {
        m_before = SetSDReportHook([this](const std::string& text, unsigned style) {
            boxes.push_back({text, style});
            return m_answer ? m_answer(text) : kIdYes;
        });
    }
    ~BoxRecorder() { SetSDReportHook(m_before); }
    bool Saw(const std::string& part) const
    {
        for (const Box& box : boxes)
            if (box.text.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::vector<Box> boxes;

private:
    std::function<int(const std::string&)> m_answer;
    SDReportHook m_before;
};

inline std::string Sqlite(const std::string& file, const std::string& sql)
{
    const std::string input = sql + "\n";
    auto out = qvtest::RunToolText({"sqlite3", "-batch", file}, qvtest::Bytes(input.begin(), input.end()),
                                   qvtest::ToolStderr::Inherit);
    return out ? *out : std::string("<sqlite3 failed>");
}

class CaseOpenFixture : public fwtest::FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        m_tmp = std::make_unique<qvtest::ScopedEnv>("TMPDIR", Copies().c_str());
        std::filesystem::create_directories(Copies());
        std::filesystem::create_directories(m_dir.Path() + "/cases");
        NGRepos::InstallCaseProjectFiles();
        CLocalBinderDB::SetPreferredCaseFolderSource([this] { return m_dir.Path() + "/cases"; });
        m_project = m_dir.Path() + "/cases/Smith.qvp";
        std::string error;
        ASSERT_TRUE(CBinderCaseCreator::CreateNewQuovellaProjectUsingBAK(m_project, QV_CASE_TEMPLATE, "Data", "Log",
                                                                         nullptr, error))
            << error;
        fwtest::PutString("Settings\\LocalCases\\1", "Name", "Smith");
        fwtest::PutString("Settings\\LocalCases\\1", "Path", m_project);
        ASSERT_TRUE(GetObjectRegistry()->Register(std::make_shared<CBinderDBInstExManager>(), false));
        m_requirements.m_strOfflineCasesFolder = m_dir.Path() + "/offline";
        m_ctlr = bnd::CRepositoryCtlr::GetCtlr(&m_requirements, nullptr);
        ASSERT_NE(m_ctlr, nullptr);
        ASSERT_FALSE(m_ctlr->m_Repositories.empty());
        ASSERT_EQ(m_ctlr->m_Repositories[0]->Cases().size(), 1u);
        m_case = m_ctlr->m_Repositories[0]->Cases()[0].get();
        ASSERT_TRUE(m_case->IsLocal());
    }
    void TearDown() override
    {
        bnd::CBinderProjectManager::DestroyInstance();
        m_case = nullptr;
        m_ctlr.reset();
        CLocalBinderDB::SetPreferredCaseFolderSource(nullptr);
        CBinderCaseCreator::SetProjectFileFactory({});
        m_tmp.reset();
        FrameworkTest::TearDown();
    }

    std::string Copies() const { return m_dir.Path() + "/copies"; }
    std::string Database() const { return m_dir.Path() + "/cases/Smith.mdf"; }
    std::string ContentRoot() const { return m_dir.Path() + "/cases/Smith.dir"; }
    std::string Version(const std::string& file) const
    {
        return Sqlite(file, "SELECT \"Version\" || '.' || \"MinorVersion\" FROM \"CaseInfo\";");
    }
    // The case's database as an older version of the system made it.
    void MakeOlder(const std::string& version)
    {
        ASSERT_TRUE(std::filesystem::remove(Database()));
        std::ifstream in(std::string(QV_BINDERDB_TEST_DATA) + "/case" + version + ".sqlite.sql");
        std::stringstream script;
        script << in.rdbuf();
        ASSERT_FALSE(script.str().empty());
        const std::string text = script.str();
        ASSERT_TRUE(qvtest::RunToolText({"sqlite3", "-batch", Database()}, qvtest::Bytes(text.begin(), text.end()),
                                        qvtest::ToolStderr::Inherit));
        // That version had no outlines folder.
        std::filesystem::remove_all(ContentRoot() + "/Outlines");
    }
    // The folders below the copies' folder.
    std::vector<std::string> CopyFolders() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Copies()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::unique_ptr<qvtest::ScopedEnv> m_tmp;
    std::string m_project;
    NGRepos::CReposManagerInitializationRequirements m_requirements;
    std::shared_ptr<bnd::CRepositoryCtlr> m_ctlr;
    NGRepos::CCase* m_case = nullptr;
};

}  // namespace caseopentest
