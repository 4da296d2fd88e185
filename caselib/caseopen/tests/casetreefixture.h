// A repository controller registered in the framework's object registry,
// over a registry of the test's own: the local repository with the local
// cases the test lists, and network repositories and cases the test adds
// straight to the controller's list.
#pragma once

#include "caselib/framework/reposctlr.h"
#include "caselib/framework/tests/frameworkfixture.h"
#include "repository/manager/reposcase.h"
#include "repository/manager/reposmanager.h"
#include "repository/manager/reposrepository.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace caseopentest {

class ControllerTest : public fwtest::FrameworkTest {
protected:
    void TearDown() override
    {
        m_ctlr.reset();
        FrameworkTest::TearDown();
    }

    // A local case listed in the registry (before MakeController).
    void ListLocalCase(int number, const std::string& name, const std::string& matter, const std::string& path)
    {
        const std::string key = "Settings\\LocalCases\\" + std::to_string(number);
        fwtest::PutString(key, "Name", name);
        fwtest::PutString(key, "Matter", matter);
        fwtest::PutString(key, "Path", path);
    }

    void MakeController()
    {
        m_requirements.m_strOfflineCasesFolder = m_dir.Path() + "/offline";
        m_ctlr = bnd::CRepositoryCtlr::GetCtlr(&m_requirements, nullptr);
        ASSERT_NE(m_ctlr, nullptr);
        ASSERT_FALSE(m_ctlr->m_Repositories.empty());
    }

    NGRepos::CRepository* Local() const { return m_ctlr->m_Repositories.front().get(); }

    // A network repository at host (a host with "://" is reached through
    // the remote access server).
    NGRepos::CRepository* AddRepository(const std::string& name, const std::string& host, uint32_t id)
    {
        NGRepos::SRepositoryInfo info;
        info.m_Id.SetNumber(id);
        info.m_strName = name;
        info.m_Connect = QVDB::SConnect(QVDB::SConnectBase::eDirect);
        info.m_Connect.host = host;
        m_ctlr->m_Repositories.push_back(std::make_unique<NGRepos::CRepository>(m_ctlr.get(), info));
        return m_ctlr->m_Repositories.back().get();
    }

    NGRepos::CCase* AddCase(NGRepos::CRepository* repository, const std::string& name, const std::string& matter,
                            int32_t flags = 0, const std::string& location = "")
    {
        QVDB::SCaseEntry entry;
        entry.uid.SetNumber(++m_nextCase);
        entry.name = name;
        entry.clientRef = matter;
        entry.location = location.empty() ? "\\\\server\\cases\\" + name + ".xyz" : location;
        repository->AddCase(std::make_unique<NGRepos::CCase>(repository, entry));
        NGRepos::CCase* made = repository->Cases().back().get();
        made->m_nFlags |= flags;
        return made;
    }

    NGRepos::CReposManagerInitializationRequirements m_requirements;
    std::shared_ptr<bnd::CRepositoryCtlr> m_ctlr;
    uint32_t m_nextCase = 100;
};

}  // namespace caseopentest
