/*
 * Translates between the case database's data source record and the one inside the repository
 * manager's project file. Save builds a fresh file-side source from the record before writing;
 * Load reads the file first and then makes a new record and title from it. Exceptions of type
 * CSDException are logged and become a false result.
 */
#include "repository/manager/caseprojectfile.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "util/nativepath.h"

namespace NGRepos {

bool CCaseProjectFile::Save(const std::string& path) {
    if (!m_source) {
        SDLogPPError("A project file without a data source cannot be written: " + path);
        return false;
    }
    auto* source = new CQVDataSqlServer;
    source->SetServer(m_source->m_strServer);
    source->SetLocal(m_source->m_bAttach);
    // An attached case passes its database name twice, as catalog and as database file; Load
    // prefers the file and falls back to the catalog when that is empty.
    source->SetCatalog(m_source->m_strDatabaseName, m_source->m_bAttach ? m_source->m_strDatabaseName : std::string());
    m_file.SetDataSource(source);
    m_file.SetProjectName(m_title);
    try {
        return m_file.Save(path, true);
    } catch (CSDException* caught) {
        LogSDException(TakeException(caught).release(), __FILE__, __LINE__, true);
    }
    return false;
}

bool CCaseProjectFile::Load(const std::string& path) {
    try {
        (void)m_file.Load(path);  // always true: a failed read throws
    } catch (CSDException* caught) {
        LogSDException(TakeException(caught).release(), __FILE__, __LINE__, true);
        return false;
    }
    // A file whose source is missing or of another kind is refused. On both failure returns the
    // record and title keep their earlier values, although m_file may already have changed.
    const auto* read = dynamic_cast<const CQVDataSqlServer*>(m_file.GetDataSource());
    if (read == nullptr)
        return false;
    auto record = std::make_unique<::CQVDataSqlServer>();
    record->m_strServer = read->GetServer();
    record->m_bAttach = read->IsLocal();
    record->m_strDatabaseName = read->IsLocal() && !read->GetDatabaseFile().empty()
                                    ? NativePath(StoredPath(read->GetDatabaseFile())).native()
                                    : read->GetCatalog();
    m_source = std::move(record);
    m_title = m_file.GetProjectName().empty() ? projectpath::TitleOf(path) : m_file.GetProjectName();
    return true;
}

void InstallCaseProjectFiles() {
    CBinderCaseCreator::SetProjectFileFactory([] { return std::make_unique<CCaseProjectFile>(); });
}

}  // namespace NGRepos
