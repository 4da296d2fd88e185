// The project file as the case database's layer knows it (its interface and
// data source record, binderdb/casecreation.h), over the repository
// manager's CQVProjectFile (projectfile.h): the case creator, the clone and
// the implicit open of a local case read and write real project files
// through it once InstallCaseProjectFiles has run.
//
// The record maps onto the data source: server, attach flag (a local case),
// database name (the catalog; for a local case its database file as a
// native path, as the case creator names it) and the extra text, which is
// not stored. The title is the file's "Name" when it has one, else the
// project file's title.
//
// Failures: Load and Save answer false and log what was raised; nothing
// throws but std::bad_alloc. Threads: one object per thread.
#pragma once

#include "binderdb/casecreation.h"
#include "repository/manager/projectfile.h"

#include <memory>
#include <string>

namespace NGRepos {

class CCaseProjectFile : public ::CQVProjectFile {
public:
    CCaseProjectFile() = default;
    ~CCaseProjectFile() override = default;

    void SetContentRoot(const std::string& root) override { m_file.SetDataDirectory(root); }
    std::string GetContentRoot() const override { return m_file.GetDataDirectory(); }
    void SetTitle(const std::string& title) override { m_title = title; }
    std::string GetTitle() const override { return m_title; }
    void SetDataSource(std::unique_ptr<::CQVDataSqlServer> source) override { m_source = std::move(source); }
    ::CQVDataSqlServer* GetDataSource() override { return m_source.get(); }
    // Writes the whole file at path, replacing one that is there (which
    // stays as it was when the write fails).
    [[nodiscard]] bool Save(const std::string& path) override;
    // Reads the file at path; the record is made from its data source.
    bool Load(const std::string& path) override;

    // The project file itself, for what the interface does not carry.
    NGRepos::CQVProjectFile& GetProjectFile() { return m_file; }

private:
    NGRepos::CQVProjectFile m_file;
    std::string m_title;
    std::unique_ptr<::CQVDataSqlServer> m_source;
};

// Makes the case creator build its project files as CCaseProjectFile (the
// program calls it once at start-up).
void InstallCaseProjectFiles();

}  // namespace NGRepos
