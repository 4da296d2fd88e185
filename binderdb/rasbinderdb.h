// CRASBinderDB: the case database of an online case, reached only through
// the remote access server (rasclient.h). It holds no connection: every
// SQL text goes to the server (SqlCmd) and its rows come back as a
// recordset; query sets write through the direct-SQL strategy (literals of
// the server's dialect, PostgreSQL here). Content files are fetched on
// first use into a local cache and uploaded, removed and tested for through
// the server; navigation panes and the key-fact list are asked of it.
//
// The cache is a private folder (mkdtemp, 0700) made inside the local
// project folder handed in; closing the case removes that folder with
// everything in it, and nothing else of the project folder. Names from the
// server (the case GUID, content names) become file names only when they
// are one file name (CBinderContentFiles::IsSafeContentName): any other
// gives the empty path, and nothing is fetched, written or removed for it.
//
// Threads: one; each operation makes its own client. Failures: answers and
// log lines, as the client reports them.
#pragma once

#include "binderdb/binderdb.h"
#include "binderdb/contentfiles.h"
#include "binderdb/rasclient.h"
#include "docviewer/starannotation.h"
#include "util/progress.h"

#include <string>

class IPEXReaderFactory;

class CRASBinderDB : public CBinderDB, public CBinderContentFiles {
public:
    CRASBinderDB(const CRASConnectionInfo& info, const std::string& localProjectFolder,
                 const CBinderDBConstruct& construct);
    ~CRASBinderDB() override;

    // While the object lives, the package reader factory its client gives
    // (IRASClient::CreatePEXReaderFactory, asked once here) is the
    // process-wide one (bundle/pexfile.h): a package of the case is read
    // member by member from the server, never fetched whole. A client that
    // gives none (the stand-in) installs nothing. The destructor puts none
    // back unless another factory has been installed since.
    // Closes the case on the server, removes the cache, then the base close.
    [[nodiscard]] bool Close() override;
    bool IsRemoteAccess() override { return true; }
    const ado::Dialect& GetDialect() const override;

    // Every SQL text goes to the server.
    bool OpenRecordset(ado::RecordsetPtr& rs, const char* sql, ado::CursorTypeEnum cursor, ado::LockTypeEnum lock,
                       int32_t options) override;
    ado::RecordsetPtr ExecuteCommand(const std::string& sql, bool* ok, bool noRecords,
                                     std::string* error = nullptr) override;
    // Bound forms: the text travels, so the values go into it as the
    // server dialect's literals (placeholders outside quotes only).
    bool OpenBoundRecordset(ado::RecordsetPtr& rs, const std::string& sql, ado::CursorTypeEnum cursor,
                            ado::LockTypeEnum lock, int32_t options, const std::vector<ado::Variant>& params) override;
    bool RunBoundStatement(const std::string& sql, const std::vector<ado::Variant>& params,
                           std::string* error = nullptr, int32_t* affected = nullptr) override;
    bool RunStatement(const std::string& sql, std::string* error = nullptr) override;
    bool ExecuteScalar(const std::string& sql, ado::Variant& value) override;
    bool GetFirstRowValues(const std::string& sql, std::map<std::string, ado::Variant>& values) override;
    IUpdateableRecordset* CreateUpdateableRecordset(const ado::RecordsetPtr& rs) override;

    // Opens the case of that id on the server, then reads its case
    // information; error receives the client's text on failure (the server's
    // error 519 sets the upgrade issue).
    bool OpenRemote(int32_t caseId, std::string& error) override;
    bool OpenRas(int32_t caseId, std::string& error);
    // The base reading through the server, then the cache folder made and
    // the project path set to "<cache>/<GUID>.ras".
    bool SetCaseInfo() override;
    // No version check or upgrade here: the server's case is the server's.
    bool CheckVersionAndUpgrade() override { return SetCaseInfo(); }
    using CBinderDB::CheckVersionAndUpgrade;

    // Content paths in the cache; a missing file is fetched first.
    std::string GetTranscriptPath(const std::string& name, bool realtime) override;
    std::string GetVideoPath(const std::string& name) override;
    std::string GetOCRPath(const std::string& name) override;
    std::string GetStarAnnotationPath(const std::string& name) override;
    std::string GetExhibitPath(const std::string& name) override { return GetTempPackagePath(name); }
    std::string GetResearchPath(const std::string& name) override { return GetTempPackagePath(name); }
    std::string GetPleadingPath(const std::string& name) override { return GetTempPackagePath(name); }
    std::string GetOutlinePath(const std::string& name) override {
        return GetPathToContent(name, "Outlines", true, false);
    }
    std::string GetExhibitPath(const std::string& name, bool /*flag*/, int32_t named) override {
        return GetPathToContent(name, "Exhibits", true, named != 0);
    }
    std::string GetResearchPath(const std::string& name, bool /*flag*/, int32_t named) override {
        return GetPathToContent(name, "Research", true, named != 0);
    }
    std::string GetPleadingPath(const std::string& name, bool /*flag*/, int32_t named) override {
        return GetPathToContent(name, "Pleadings", true, named != 0);
    }
    // A package below the cache's content folder: "<folder>/<name>.pex"
    // (named) or a marker "<folder>/<name>/RAS.pex" holding its own path.
    std::string GetPathToContent(const std::string& name, const std::string& contentFolder, bool download, bool named);
    // The name with ".pex" in the private cache folder (empty while the
    // case is not open).
    std::string GetTempPackagePath(const std::string& name);

    bool PutFile(int dataType, const std::string& source, const std::string& name) override;
    bool CopyContentFile(int dataType, const std::string& source, const std::string& target) override;
    bool DeleteContentFile(int dataType, const std::string& name) override;
    bool DeleteFileByPath(int dataType, const std::string& path) override;
    bool ContentFileExists(int dataType, const std::string& name);
    bool DownloadContentFile(const std::string& localPath, const std::string& content, int dataType) override;
    bool GetContentExcerpt(CONTEXT_EXCERPT_PARAMS& request) override;
    // Uploads star annotations the server does not have yet and keeps a
    // copy in the cache.
    bool EnsureStarAnnotationFile(const std::string& name, const CStarAnnotationList& annotations) override;

    // The key facts (when a progress sink is given, its position is set
    // to 0 first).
    bool GetKeyFactsXML(XMLDoc& document, uicore::IProgress* progress) override;
    bool GetAnnotationXML(int32_t dataType, const std::string& contentId, XMLDoc& document,
                          CTXSessionMgr* sessions) override;
    bool GetTxExhibitLinksXML(const std::string& contentId, XMLDoc& document, CTXSessionMgr* sessions) override;
    bool GetReportNavXML(const std::string& report, XMLDoc& document, int32_t conflate) override;
    bool GetReportNavGroupXML(const std::string& report, XMLDoc& document, int32_t issue, int32_t conflate) override;
    bool GetReportNavIssueXML(const std::string& report, XMLDoc& document, int32_t issue, int32_t conflate) override;
    bool GetReportNavIssueGroupXML(const std::string& report, XMLDoc& document, int32_t issue,
                                   int32_t conflate) override;
    bool GetReportNavTypeXML(const std::string& report, int32_t navType, int32_t docType, int32_t kind,
                             XMLDoc& document, int32_t conflate) override;
    bool GetReportNavTypeIssueXML(const std::string& report, int32_t navType, int32_t docType, int32_t kind,
                                  int32_t issue, XMLDoc& document, int32_t conflate) override;
    bool GetReportNavDocAnnotXML(const std::string& report, int32_t navType, int32_t docType, int32_t kind,
                                 int32_t docId, int32_t annotType, XMLDoc& document, int32_t showNumbering,
                                 int32_t conflate) override;
    bool GetReportNavDocIssueXML(const std::string& report, int32_t navType, int32_t docType, int32_t kind,
                                 int32_t docId, int32_t issue, int32_t annotType, XMLDoc& document,
                                 int32_t conflate) override;
    bool GetReportNavDocXML(const std::string& report, int32_t navType, int32_t docType, int32_t kind, int32_t docId,
                            XMLDoc& document, int32_t conflate) override;

    void GetRASConnectionInfo(CRASConnectionInfo& info) const { info = m_info; }
    // The server's index task: started (its id out), then its progress.
    bool UpdateRemoteSearchIndex(const std::string& argument, std::string& taskId, std::string& error);
    bool ReadRemoteTaskProgress(const std::string& taskId, int32_t& percent, std::string& text);

    using CBinderContentFiles::GetProjectFolder;
    // The cache folder (empty until the case information was read).
    const std::string& GetCacheFolder() const { return m_cacheFolder; }

private:
    std::unique_ptr<IRASClient> Client() const;
    // The text with each placeholder replaced by its value's literal; false
    // when a placeholder has no value.
    bool WithLiterals(const std::string& sql, const std::vector<ado::Variant>& params, std::string& out) const;
    bool SqlRequest(const std::string& sql, ado::RecordsetPtr& rs, std::string* error);
    bool ReportNav(SRASReportNavRequest request, XMLDoc& document);
    // The base path of a kind; when no file is there, fetched.
    std::string FetchedPath(const std::string& path, int dataType, const std::string& name);
    void RemoveCache();

    CRASConnectionInfo m_info;
    std::string m_localProjectFolder;
    std::string m_cacheFolder;
    bool m_bCaseOpen = false;
    std::unique_ptr<IPEXReaderFactory> m_pexFactory;
};
