// The case database of a local case or of a case on a network server.
//
// A local case is a SQLite file beside its project file: the project path
// with ".mdf". "Attaching" it is opening that file; the server name
// ".\HARLQUOVELLA" stays the marker of a local case. A case on a server is
// a PostgreSQL database named by its catalog.
//
// Ownership: the instantiator's until the host takes it. Threads: one.
// Failures: answers false; an attach refused access (EACCES, the old
// "system error 5") outside the preferred case folder throws CSDException*.
#pragma once

#include "binderdb/binderdb.h"
#include "binderdb/contentfiles.h"
#include "docviewer/starannotation.h"

#include <functional>
#include <string>

class CTXFile;
class CTXSessionMgr;

// The realtime form of a transcript session manager: the file of a
// realtime session still running (the feed's own, not reopened).
class IRunningRealtimeFiles {
public:
    virtual ~IRunningRealtimeFiles() = default;
    virtual CTXFile* GetRunningRealtimeFile(const std::string& path) = 0;
};

// The local instance's marker in project files and data sources.
inline constexpr char kLocalCaseServer[] = ".\\HARLQUOVELLA";

class CLocalBinderDB : public CBinderDB, public CBinderContentFiles {
public:
    explicit CLocalBinderDB(const CBinderDBConstruct& construct);
    ~CLocalBinderDB() override;

    // Where a user is told to keep cases (empty: none configured). Installed
    // by the case-locations settings; empty unless installed.
    using PreferredFolderSource = std::function<std::string()>;
    static void SetPreferredCaseFolderSource(PreferredFolderSource source);
    static std::string GetPreferredCaseFolder();

    // Whether server names the local instance (letter case aside).
    static bool IsLocalServer(const std::string& server);

    // Opens the parameters' database. A Jet file (read through an in-memory
    // copy that is lost at close) refuses every write, so none is lost
    // after answering success.
    bool Connect(IDBConnParamsInterface* params, std::string* error = nullptr) override;
    [[nodiscard]] bool Close() override;
    bool IsReadOnlyJetCase() const { return m_bJetHold; }
    // With attach (or the local marker) opens the project path's ".mdf"
    // file; else the catalog on the server. The attached flag follows
    // attach; the connected flag the answer.
    bool Connect(const std::string& user, const std::string& password, const std::string& catalog,
                 const std::string& server, bool attach, const std::string& projectPath);
    // The open of every case (CBinderDB::Open with the version check and
    // the upgrade callback set on the case), then the case information (the
    // one CaseInfo row); closed again when either fails. So the minor-version
    // column is ensured, an older case is upgraded when the callback allows
    // it, a current case gets its missing issue relationship rows, and the
    // opened event goes out. A refused or failed upgrade, or a newer major
    // version, sets the upgrade issue.
    bool OpenCase(const std::string& user, const std::string& password, const std::string& catalog,
                  const std::string& server, bool attach, const std::string& projectPath,
                  const std::string& caseName = {});
    // Reads the one CaseInfo row; false when there is not exactly one.
    bool ReadCaseInfo();
    // 0 current (a newer minor version too), 1 older (an upgrade is due),
    // 2 a newer major version (refused).
    int CheckDatabaseVersion() const;

    // Checks the case file may be opened for writing. An access refusal
    // outside the preferred case folder throws type 3 "Failed to open case.".
    static bool AttachLocalMDF(const std::string& catalog, const std::string& server, const std::string& user,
                               const std::string& password, const std::string& mdfPath);

    // The open transcript of id: its ".ptx" file through the session
    // manager, else the running realtime file (".rtx") when the manager is
    // the realtime form; null when neither. The caller gives it back to the
    // manager (CloseSession).
    CTXFile* GetTxFile(const std::string& id, int32_t dataType, CTXSessionMgr* sessionMgr);

    // Writes the star annotations of id into the case when it has none yet
    // (an existing file is kept); true when the file is there afterwards.
    bool EnsureStarAnnotationFile(const std::string& id, const CStarAnnotationList& annotations) override;

    // Every key fact written by CKeyFactXmlStream and loaded into doc.
    bool GetKeyFactsXML(XMLDoc& doc, uicore::IProgress* progress) override;
    // The exhibit navigation of a transcript: the content id is its id text,
    // which names the transcript's file, and whose decimal number is its
    // TranscriptId. False when the id is no number, the transcript cannot be
    // had or the writer fails; the transcript is given back either way.
    bool GetTxExhibitLinksXML(const std::string& contentId, XMLDoc& document, CTXSessionMgr* sessions) override;

    // The annotation navigation reply of an item and the nine report
    // navigation replies, written by the installed local report XML writer
    // (binderdb/localreportxml.h); false without one, or when it fails.
    bool GetAnnotationXML(int32_t dataType, const std::string& contentId, XMLDoc& document,
                          CTXSessionMgr* sessions) override;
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

    // Excerpts of a local case's content are not built in this version:
    // false, the answer emptied, logged as not available.
    bool GetContentExcerpt(CONTEXT_EXCERPT_PARAMS& request) override;

    // The content operations, from the base.
    bool PutFile(int dataType, const std::string& source, const std::string& id) override {
        return CBinderContentFiles::PutFile(dataType, source, id);
    }
    bool DeleteContentFile(int dataType, const std::string& id) override {
        return CBinderContentFiles::DeleteContentFile(dataType, id);
    }

    void ReplaceProjectPath(const std::string& path) override {
        CBinderDB::ReplaceProjectPath(path);
        SetContentProjectPath(path);
    }

    const CProjectIdManager& GetProjectIdManager() const { return m_projectId; }
    // The content root of the content files (kept while closed).
    using CBinderContentFiles::GetProjectFolder;

protected:
    bool ConnectCase(const std::string& user, const std::string& password, const std::string& catalog,
                     const std::string& server, bool attach, const std::string& projectPath) override {
        return Connect(user, password, catalog, server, attach, projectPath);
    }

private:
    bool ReportNav(const SRASReportNavRequest& request, int32_t kind, XMLDoc& document);

    CProjectIdManager m_projectId;
    bool m_bJetHold = false;
};

// Full path of a project path's case file (".mdf").
std::string LocalCaseFileOf(const std::string& projectPath);
