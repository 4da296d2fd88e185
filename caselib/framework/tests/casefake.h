// A case database that reports itself open at a project path of the test's
// choosing, and the registered manager that hands it out: enough for the
// framework's code that asks whether a case is open and where it lives.
#pragma once

#include "binderdb/binderdb.h"
#include "binderdb/binderdbmanager.h"

#include <memory>
#include <string>

namespace fwtest {

class OpenCaseDB : public CBinderDB {
public:
    OpenCaseDB(const std::string& projectPath, const std::string& guid, const std::string& name = "Smith")
    {
        m_nConnected = 1;
        m_strProjectPath = projectPath;
        m_strGuid = guid;
        SetCaseName(name);
    }
    void SetOpen(bool open) { m_nConnected = open ? 1 : 0; }
    void SetGuid(const std::string& guid) { m_strGuid = guid; }
};

class FakeDBManager : public IBinderDBManager {
public:
    explicit FakeDBManager(CBinderDB* db) : m_db(db) {}
    CBinderDB* GetBinderDB(int32_t) override { return m_db; }
    bool IsOpen() override { return m_db && m_db->GetConnected() == 1; }
    void SetDB(CBinderDB* db) { m_db = db; }

private:
    CBinderDB* m_db;
};

}  // namespace fwtest
