// The open case database: the connection (over the case schema) with its
// connected flag, the sender of the change events of its query sets, and
// its IBinderDBManager face (it answers itself for every usage).
//
// This is the base the case database's own operations (opening from
// requirements, content files, versions, upgrades) are built on.
//
// Ownership: query sets hold the database, never own it. Threads: one
// thread per object and its query sets; events go out on that thread.
#pragma once

#include "binderdb/binderdb_export.h"
#include "binderdb/binderdatatypes.h"
#include "binderdb/binderdbevent.h"
#include "binderdb/binderdbmanager.h"
#include "binderdb/binderschema.h"
#include "binderdb/rasclient.h"
#include "binderdb/sandorianqueryset.h"
#include "docviewer/starannotation.h"
#include "transcript/casexml.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>

class CTXSessionMgr;
class XMLDoc;
namespace IVersionUpgrade {
class IVersionUpgradeCallback;
}
namespace uicore {
class IProgress;
}
namespace IVersionUpgrade {
class IVersionUpgradeCallback;
}

// The connection with its connected flag (1 while open).
class BINDERDB_EXPORT CBinderDBRaw : public CBinderSchemaDB {
public:
    // A database file (the Jet form of the parameters) is refused, and left
    // closed, when a table of the case schema in it is not a plain table
    // (bndSchema::CaseTablesArePlain): the reason is logged and in *error.
    bool Connect(IDBConnParamsInterface* params, std::string* error = nullptr) override;
    [[nodiscard]] bool Close() override;
    // Opens a connection string (the engines' forms, platform/ado).
    bool ConnectString(const std::string& connectionString, std::string* error = nullptr);
    int32_t GetConnected() const { return m_nConnected; }
    bool IsAttached() const { return m_bAttached; }

protected:
    int32_t m_nConnected = 0;
    bool m_bAttached = false;

private:
    bool RefuseForeignTables(const std::string& path, std::string* error);
};

// The colours a case's user chose (COLORREF, 0x00BBGGRR).
class BINDERDB_EXPORT IBinderColourProvider {
public:
    virtual ~IBinderColourProvider() = default;
    virtual uint32_t GetDefaultIssueColor() = 0;
    virtual uint32_t GetQuickMarkColor() = 0;
};

// What a case database is constructed with.
struct BINDERDB_EXPORT CBinderDBConstruct {
    std::string projectPath;
    bool eventsEnabled = true;
    IBinderColourProvider* colourProvider = nullptr;  // may be null; not owned
};

// The server name of the local case instance, and whether it is there
// (always: its cases are files, IsInstanceInstalled).
const char* GetLocalInstanceName();
bool IsLocalInstanceAvailable();
// 3000 for -1 (the database as a whole), else 4000 + 100 x the table.
inline int32_t DBEventType(int32_t table) { return BinderDBEvent::TypeOfTable(table); }

class BINDERDB_EXPORT CBinderDB : public CBinderDBRaw, public CBinderDataTypes, public IBinderDBManager {
public:
    CBinderDB() = default;
    explicit CBinderDB(const CBinderDBConstruct& construct);
    ~CBinderDB() override;

    CBinderDB* GetBinderDB(int32_t /*usage*/) override { return this; }
    bool IsOpen() override { return m_nConnected == 1; }

    // Hands a change event to the one sender, unless this database's events
    // are off.
    virtual void SendDBEvent(CDrxEvent& event);
    bool AreEventsEnabled() const { return m_bEventsEnabled; }
    void EnableEvents(bool enabled) { m_bEventsEnabled = enabled; }
    const std::string& GetProjectPath() const { return m_strProjectPath; }
    // The content root (the project path with ".dir") and the binder
    // project (".pxl", a full path).
    std::string GetProjectFolder() const;
    std::string GetBinderProjectPath() const;
    const std::string& GetConstructionPath() const { return m_strConstructionPath; }

    // Opening. Open connects (ConnectCase; a close, with its closed event,
    // comes first), ensures the MinorVersion column, checks the version when
    // asked (CheckVersionAndUpgrade) and sends the opened event; true when
    // connected. A failed version check leaves the connection for the owner
    // to close.
    // With an upgrade callback the version check runs the upgrade its
    // rules allow (binderdbupgrader.h); without one, the callback set last.
    using UpgradeCallbackPtr = std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback>;
    virtual bool Open(const std::string& user, const std::string& password, const std::string& catalog,
                      const std::string& server, bool attach, const std::string& projectPath,
                      const std::string& caseName, bool checkVersion, UpgradeCallbackPtr& callback);
    bool Open(const std::string& user, const std::string& password, const std::string& catalog,
              const std::string& server, bool attach, const std::string& projectPath, const std::string& caseName,
              bool checkVersion) {
        UpgradeCallbackPtr none;
        return Open(user, password, catalog, server, attach, projectPath, caseName, checkVersion, none);
    }
    virtual bool OpenWithDefaults(const std::string& user, const std::string& password, const std::string& catalog,
                                  const std::string& server, bool attach, const std::string& projectPath,
                                  const std::string& caseName) {
        return Open(user, password, catalog, server, attach, projectPath, caseName, true);
    }
    // Opens the online case of that id (the remote-access form); any other
    // form answers false.
    virtual bool OpenRemote(int32_t /*caseId*/, std::string& /*error*/) { return false; }
    // A database file (SQLite, or Jet read-only) at path.
    virtual bool OpenFile(const std::string& path, bool checkVersion = true);
    // Empties the project path and the case information's version, closes
    // the connection and sends the closed event (also when it was not open).
    [[nodiscard]] bool Close() override;
    // Adds MinorVersion to CaseInfo when missing.
    bool EnsureMinorVersion();
    // The check that the database is a case of this major version: its one
    // CaseInfo row (GUID, CaseId, Version, AutoTagColor); false, logged, for
    // no row, several rows or another version.
    virtual bool SetCaseInfo();
    // The version check with the upgrade callback set last (none: the
    // default callback, which never upgrades): a case of 17.6 or a newer
    // minor version passes; an older one is upgraded when the callback's
    // rules allow it. Then, unless the callback made a copy to upgrade,
    // SetCaseInfo and the issue relationship rows of issues that lack one
    // (read first: a case needing none, or opened read-only, is not written).
    // A refused or failed upgrade sets the upgrade issue and fails.
    virtual bool CheckVersionAndUpgrade();
    bool CheckVersionAndUpgrade(std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback>& callback);
    void SetUpgradeCallback(std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback);
    // The project path becomes path (an upgrade of a copy of an attached
    // case works on the copy's); the local form moves its content root too.
    virtual void ReplaceProjectPath(const std::string& path) { m_strProjectPath = path; }
    // Whether CaseInfo's Flags has any of bits; SetFlag sets or clears them.
    bool HasFlag(int32_t bits);
    bool SetFlag(bool set, int32_t bits);
    // The backup name before an upgrade: "<folder>/<title>_<major>_<minor>_
    // <stamp>.bak" in the cases folder's "Upgrade Backup" for an attached
    // local case (the folder made when asked), else "<catalog>_<major>_
    // <minor>_<stamp>.bak"; stamp the local time as year, day of the year,
    // hour, minute, second ("%04d%03d%02d%02d%02d"). The cases folder is the
    // preferred case folder (CLocalBinderDB), else the project's folder; a
    // catalog's "/" and NUL become "_" (it is a file name).
    std::string GetDatabaseBackupPath(int32_t major, int32_t minor, bool createFolder);
    static std::string FormatBackupStamp(const std::tm& local);

    // A new GUID as text.
    static std::string CreateNewGuidString();

    // The case information.
    const std::string& GetGuid() const { return m_strGuid; }
    int32_t GetCaseId() const { return m_nCaseId; }
    int32_t GetMajorVersion() const { return m_nMajorVersion; }
    int32_t GetMinorVersion() const { return m_nMinorVersion; }
    static int32_t GetCurrentMajorVersion() { return 17; }
    static int32_t GetCurrentMinorVersion() { return 6; }
    bool HasUpgradeIssue() const { return m_bUpgradeIssue; }
    const std::string& GetCaseFileName() const { return m_strCaseFileName; }
    // The display name; an empty text gives the project path's file title.
    void SetCaseName(const std::string& name);
    const std::string& GetCaseName() const { return m_strCaseName; }
    bool GetSecondOpenFlag() const { return m_bSecondOpen; }
    void SetSecondOpenFlag(bool flag) { m_bSecondOpen = flag; }

    // Colours (COLORREF): the provider's, else issues 0xFFFF00 and quick
    // marks 0x00FFFF; the auto-tag colour is the case's.
    uint32_t GetDefaultIssueColor() const;
    uint32_t GetQuickMarkColor() const;
    int32_t GetAutoTagColor() const { return m_nAutoTagColor; }
    void SetAutoTagColor(int32_t colour) { m_nAutoTagColor = colour; }

    // Progress of long operations: (user data, step, three values).
    using ProgressCallback = void (*)(void* userData, int32_t step, int32_t a, int32_t b, int32_t c);
    void SetProgressCallback(ProgressCallback callback, void* userData);
    void ReportProgress(int32_t step, int32_t a, int32_t b, int32_t c) const;

    // An XSL document by name from folder (empty: the program's "XML"
    // folder), loaded once and kept until ClearXSLCache or destruction;
    // null when it cannot be loaded (asked again next time).
    CBinderXMLDoc* GetXSLDocument(const std::string& name, const std::string& folder);
    void ClearXSLCache();

    // Operations only the local or the remote form can do. Here the XML
    // operations answer false; the star annotations, excerpts and downloads
    // log that they are not implemented and answer false.
    virtual bool EnsureStarAnnotationFile(const std::string& id, const CStarAnnotationList& annotations);
    virtual bool GetAnnotationXML(int32_t dataType, const std::string& contentId, XMLDoc& document,
                                  CTXSessionMgr* sessions);
    virtual bool GetTxExhibitLinksXML(const std::string& contentId, XMLDoc& document, CTXSessionMgr* sessions);
    virtual bool GetReportNavXML(const std::string& report, XMLDoc& document, int32_t conflate);
    virtual bool GetReportNavGroupXML(const std::string& report, XMLDoc& document, int32_t issue, int32_t conflate);
    virtual bool GetReportNavIssueXML(const std::string& report, XMLDoc& document, int32_t issue, int32_t conflate);
    virtual bool GetReportNavIssueGroupXML(const std::string& report, XMLDoc& document, int32_t issue,
                                           int32_t conflate);
    virtual bool GetReportNavTypeXML(const std::string& report, int32_t navType, int32_t docType, int32_t kind,
                                     XMLDoc& document, int32_t conflate);
    virtual bool GetReportNavTypeIssueXML(const std::string& report, int32_t navType, int32_t docType, int32_t kind,
                                          int32_t issue, XMLDoc& document, int32_t conflate);
    virtual bool GetReportNavDocAnnotXML(const std::string& report, int32_t navType, int32_t docType, int32_t kind,
                                         int32_t docId, int32_t annotType, XMLDoc& document, int32_t showNumbering,
                                         int32_t conflate);
    virtual bool GetReportNavDocIssueXML(const std::string& report, int32_t navType, int32_t docType, int32_t kind,
                                         int32_t docId, int32_t issue, int32_t annotType, XMLDoc& document,
                                         int32_t conflate);
    virtual bool GetReportNavDocXML(const std::string& report, int32_t navType, int32_t docType, int32_t kind,
                                    int32_t docId, XMLDoc& document, int32_t conflate);
    // A copy of source at target (true at once when both name one file).
    virtual bool CopyContentFile(int dataType, const std::string& source, const std::string& target);
    // Deletes the file at path; a missing transcript (type 0) is no failure.
    virtual bool DeleteFileByPath(int dataType, const std::string& path);
    virtual bool DownloadContentFile(const std::string& localPath, const std::string& content, int dataType);
    virtual bool GetContentExcerpt(CONTEXT_EXCERPT_PARAMS& request);
    virtual bool ReservedCheck() { return true; }
    virtual std::string ReservedText() { return {}; }
    // Whether the transcript sets list realtime transcripts (copied from the
    // open requirements after a successful open; clear until then).
    bool IncludesRealtime() const { return m_bIncludeRealtime; }
    void SetIncludeRealtime(bool include) { m_bIncludeRealtime = include; }
    // The key facts as the display pane's XML, loaded into doc; false here
    // (the forms of a case that hold its key facts answer).
    virtual bool GetKeyFactsXML(XMLDoc& doc, uicore::IProgress* progress);
    // Whether the case's status flag 1 (of EncStatus) is set.
    bool HasStatusFlag1();

    // The schema, from the case schema table (binderschema.h): the counts
    // (the temporary table included in the first), the arrays, and names by
    // index (the caller keeps those indexes in range).
    int GetSchemaTableCount() const;
    int GetTableCount() const;
    int GetMaxColumnCount() const;
    const char* const* GetTableNames() const;
    const char* const (*GetColumnNames() const)[bndSchema::kMaxColumnCount];
    const int (*GetColumnTypes() const)[bndSchema::kMaxColumnCount];
    const int (*GetColumnSizes() const)[bndSchema::kMaxColumnCount];
    const bndSchema::SSchemaInfo& GetSchemaInfo() const;
    std::string GetTableNameByIndex(int table) const;
    std::string GetColumnNameByIndex(int table, int column) const;

protected:
    // Connects to the case's database (the local form opens the ".mdf"
    // file of an attach; this form connects to the catalog on the server).
    virtual bool ConnectCase(const std::string& user, const std::string& password, const std::string& catalog,
                             const std::string& server, bool attach, const std::string& projectPath);
    void SendDatabaseEvent(int32_t code);
    // A case opened without attaching under rules with an upgrade context:
    // the copy to upgrade is this case (its project path, not in the cases
    // folder).
    void PointUpgradeContextHere(bool attach, const UpgradeCallbackPtr& callback);

    std::string m_strGuid;
    std::string m_strCaseFileName;
    int32_t m_nCaseId = 0;
    std::string m_strProjectPath;
    std::string m_strCaseName;
    int32_t m_nAutoTagColor = 0;
    int32_t m_nMajorVersion = 0;
    int32_t m_nMinorVersion = 0;
    std::string m_strConstructionPath;
    ProgressCallback m_pProgress = nullptr;
    void* m_pProgressData = nullptr;
    IBinderColourProvider* m_pColours = nullptr;
    bool m_bEventsEnabled = true;
    std::map<std::string, std::unique_ptr<CBinderXMLDoc>> m_xslCache;
    bool m_bUpgradeIssue = false;
    std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> m_pUpgradeCallback;
    bool m_bIncludeRealtime = false;
    bool m_bSecondOpen = false;
};
