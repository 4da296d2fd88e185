// A project file of lines "key=value" for the tests that make or upgrade
// cases: written whole through the file layer (so that a fault file system
// reaches it), read back with the test support's reader.
#pragma once

#include "binderdb/binderdbinst.h"
#include "binderdb/casecreation.h"
#include "platform/fs/fs.h"
#include "testsupport/files.h"

#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace qvtest {

class FakeProjectFile : public CQVProjectFile {
public:
    void SetContentRoot(const std::string& root) override { m_root = root; }
    std::string GetContentRoot() const override { return m_root; }
    void SetTitle(const std::string& title) override { m_title = title; }
    std::string GetTitle() const override { return m_title; }
    void SetDataSource(std::unique_ptr<CQVDataSqlServer> source) override { m_source = std::move(source); }
    CQVDataSqlServer* GetDataSource() override { return m_source.get(); }
    bool Save(const std::string& path) override {
        std::ostringstream out;
        out << "root=" << m_root << "\ntitle=" << m_title << "\nserver=" << m_source->m_strServer
            << "\nattach=" << m_source->m_bAttach << "\ndatabase=" << m_source->m_strDatabaseName << "\n";
        const std::string text = out.str();
        return platform::fs::ReplaceFileContents(path, text.data(), text.size()) == 0;
    }
    bool Load(const std::string& path) override {
        std::istringstream in(ReadText(path));
        std::map<std::string, std::string> values;
        for (std::string line; std::getline(in, line);) {
            const size_t eq = line.find('=');
            if (eq != std::string::npos)
                values[line.substr(0, eq)] = line.substr(eq + 1);
        }
        if (!values.count("server"))
            return false;
        m_root = values["root"];
        m_title = values["title"];
        m_source = std::make_unique<CQVDataSqlServer>();
        m_source->m_strServer = values["server"];
        m_source->m_bAttach = values["attach"] == "1";
        m_source->m_strDatabaseName = values["database"];
        return true;
    }

private:
    std::string m_root;
    std::string m_title;
    std::unique_ptr<CQVDataSqlServer> m_source;
};

// What the instance manager opens a local case by: its project file, and
// the case's name when one is given.
inline std::shared_ptr<CBinderDBRequirements> ImplicitLocalCase(const std::string& project,
                                                                 const std::string& caseName = std::string()) {
    auto open = std::make_unique<COpenImplicitLocalBinderDbRequirements>();
    open->m_strProjectPath = project;
    if (!caseName.empty())
        open->m_strCaseName = caseName;
    return std::make_shared<CBinderDBRequirements>(std::make_unique<CCreateLocalDbRequirements>(), std::move(open));
}

}  // namespace qvtest
