// The open case database's base.
#include "binderdb/binderdb.h"

#include "base/sdlogger.h"
#include "binderdb/binderdbupgrader.h"
#include "binderdb/binderqueryset.h"
#include "binderdb/binderschema.h"
#include "binderdb/casequeryset.h"
#include "binderdb/contentfiles.h"
#include "binderdb/localbinderdb.h"
#include "binderdb/masterdb.h"
#include "binderdb/schemaddl.h"
#include "binderdb/versionupgrade.h"
#include "platform/fs/fs.h"
#include "transcript/casexml.h"
#include "util/process.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace binderdb_base {

// The file name without its folder and extension.
std::string FileTitleOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash ? slash : 1);
}

}  // namespace binderdb_base


const char* GetLocalInstanceName() { return ".\\HARLQUOVELLA"; }

bool IsLocalInstanceAvailable() { return IsInstanceInstalled(GetLocalInstanceName()); }

std::string CBinderDB::CreateNewGuidString() {
    std::string guid;
    bnd::MakeGuidText(guid);
    return guid;
}

bool CBinderDBRaw::Connect(IDBConnParamsInterface* params, std::string* error) {
    bool ok = CBinderSchemaDB::Connect(params, error);
    if (ok && params && params->GetDBType() == 1)
        ok = RefuseForeignTables(params->GetParam("Data Source"), error);
    m_nConnected = ok ? 1 : 0;
    return ok;
}

bool CBinderDBRaw::RefuseForeignTables(const std::string& path, std::string* error) {
    std::string reason;
    if (bndSchema::CaseTablesArePlain(*this, &reason))
        return true;
    const std::string text = "The case file '" + path + "' was not opened: " + reason + ".";
    SDLogPPError(text);
    if (error)
        *error = text;
    // The refusal is the answer; a failed close of a connection that ran
    // only the check leaves nothing to tell.
    (void)CBinderSchemaDB::Close();
    return false;
}

bool CBinderDBRaw::ConnectString(const std::string& connectionString, std::string* error) {
    const bool ok = OpenGeneric(connectionString.c_str(), error);
    m_nConnected = ok ? 1 : 0;
    return ok;
}

bool CBinderDBRaw::Close() {
    const bool ok = CBinderSchemaDB::Close();
    if (ok)
        m_nConnected = 0;
    return ok;
}

CBinderDB::CBinderDB(const CBinderDBConstruct& construct)
    : m_strProjectPath(construct.projectPath),
      m_strConstructionPath(construct.projectPath),
      m_pColours(construct.colourProvider),
      m_bEventsEnabled(construct.eventsEnabled) {
    m_bAttached = true;
    SDLogPPInfo("Instantiating CBinderDB");
}

CBinderDB::~CBinderDB() {
    ClearXSLCache();
    if (IDefaultSortProvider* sorts = GetDefaultSortProvider())
        sorts->ReleaseCachedSettings();
    SDLogPPInfo("Destroying CBinderDB");
}

std::string CBinderDB::GetProjectFolder() const { return CBinderContentFiles::ContentRootOf(m_strProjectPath); }

std::string CBinderDB::GetBinderProjectPath() const {
    if (m_strProjectPath.empty())
        return {};
    std::string path = CBinderContentFiles::ReplaceExtension(m_strProjectPath, ".pxl");
    if (path.front() != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd))
            path = std::string(cwd) + "/" + path;
    }
    return path;
}

void CBinderDB::SendDatabaseEvent(int32_t code) {
    if (!m_bEventsEnabled)
        return;
    CBinderDBEvent event(code, -1, 0, BinderDBEvent::kDatabaseType);
    SendDBEvent(event);
}

bool CBinderDB::ConnectCase(const std::string& user, const std::string& password, const std::string& catalog,
                            const std::string& server, bool attach, const std::string& /*projectPath*/) {
    if (attach) {
        SDLogPPError("This case database cannot attach a case file.");
        return false;
    }
    ISQLServerDBConnParams params;
    params.SetParam("User Id", user);
    params.SetParam("Password", password);
    params.SetParam("Data Source", server);
    params.SetParam("Initial Catalog", catalog);
    m_bAttached = false;
    return Connect(&params);
}

bool CBinderDB::Open(const std::string& user, const std::string& password, const std::string& catalog,
                     const std::string& server, bool attach, const std::string& projectPath,
                     const std::string& caseName, bool checkVersion, UpgradeCallbackPtr& callback) {
    if (attach && !IsLocalInstanceAvailable())
        return false;
    m_bUpgradeIssue = false;
    // The connect closes first (CBinderDB::Close, with its closed event).
    if (!ConnectCase(user, password, catalog, server, attach, projectPath))
        return false;
    m_strProjectPath = projectPath;
    // Without a callback here, the one set last (SetUpgradeCallback).
    const UpgradeCallbackPtr used = callback ? callback : m_pUpgradeCallback;
    PointUpgradeContextHere(attach, used);
    if (m_nConnected == 1) {
        // Logged inside; a case without the column fails the version check below.
        (void)EnsureMinorVersion();
        if (checkVersion && !(callback ? CheckVersionAndUpgrade(callback) : CheckVersionAndUpgrade()))
            return false;
        m_strCaseFileName = caseName;
    }
    // The copy of a clone announces nothing: it is not the open case.
    if (!used || used->GetCopyFlag() == 0)
        SendDatabaseEvent(BinderDBEvent::kOpened);
    return m_nConnected == 1;
}

bool CBinderDB::OpenFile(const std::string& path, bool checkVersion) {
    m_bUpgradeIssue = false;
    IJetDBConnParams params;
    params.SetParam("Data Source", path);
    const bool ok = Connect(&params);
    m_nConnected = ok ? 1 : 0;
    m_strProjectPath = path;
    if (ok && checkVersion)
        // The open answers by its connection alone; the check logs and flags its own failure.
        (void)CheckVersionAndUpgrade();
    m_strCaseFileName = binderdb_base::FileTitleOf(path);
    SendDatabaseEvent(BinderDBEvent::kOpened);
    return m_nConnected == 1;
}

bool CBinderDB::Close() {
    m_strProjectPath.clear();
    m_nMajorVersion = 0;
    const bool ok = CBinderDBRaw::Close();
    m_nConnected = 0;
    SendDatabaseEvent(BinderDBEvent::kClosed);
    return ok;
}

bool CBinderDB::EnsureMinorVersion() {
    SDLogPPDebug("bool CBinderDB::EnsureMinorVersion()");
    std::string error;
    const ado::ConnectionPtr connection = GetConnection();
    bool ok = connection != nullptr;
    if (ok) {
        try {
            ok = GetDialect().AddColumnIfMissing(*connection, "CaseInfo", "MinorVersion", "integer", "NOT NULL DEFAULT 0",
                                                 &error);
        } catch (const ado::ComError& e) {
            error = e.Description();
            ok = false;
        }
    }
    if (!ok)
        SDLogPPErrorF("Failed to ensure minor version column exists in db: %s", error.c_str());
    return ok;
}

namespace binderdb_base {

// The CaseInfo rows' count and, with exactly one, the first row's values.
enum class ECaseRows { None, One, Several, Failed };

ECaseRows ReadCaseRow(CSandorianDB& db, const std::vector<const char*>& columns,
                      std::map<std::string, ado::Variant>& values) {
    const ado::Dialect& d = db.GetDialect();
    ado::Variant count;
    if (!db.ExecuteScalar("SELECT COUNT(*) FROM " + d.QuoteIdentifier("CaseInfo"), count) || count.IsEmptyOrNull())
        return ECaseRows::Failed;
    if (count.AsLong() == 0)
        return ECaseRows::None;
    if (count.AsLong() > 1)
        return ECaseRows::Several;
    std::string list;
    for (const char* c : columns)
        list += (list.empty() ? "" : ", ") + d.QuoteIdentifier(c);
    return db.GetFirstRowValues("SELECT " + list + " FROM " + d.QuoteIdentifier("CaseInfo"), values)
               ? ECaseRows::One
               : ECaseRows::Failed;
}

bool LogCaseRows(ECaseRows rows) {
    if (rows == ECaseRows::One)
        return true;
    if (rows == ECaseRows::Several)
        SDLogPPError("Tried to open project with multiple records in the case table. Case database not opened.");
    else
        SDLogPPError("Tried to open project with no case table or an empty case table. Case database not opened.");
    return false;
}

int32_t NumberOf(const std::map<std::string, ado::Variant>& values, const char* name) {
    auto it = values.find(name);
    return it == values.end() || it->second.IsEmptyOrNull() ? 0 : it->second.AsLong();
}

}  // namespace binderdb_base

bool CBinderDB::SetCaseInfo() {
    std::map<std::string, ado::Variant> values;
    if (!binderdb_base::LogCaseRows(binderdb_base::ReadCaseRow(*this, {"GUID", "CaseId", "Version", "AutoTagColor"}, values)))
        return false;
    try {
        if (binderdb_base::NumberOf(values, "Version") != GetCurrentMajorVersion()) {
            SDLogPPError("Tried to open project with no matching version number. Case database not opened.");
            return false;
        }
        auto guid = values.find("GUID");
        m_strGuid = guid == values.end() || guid->second.IsEmptyOrNull() ? std::string() : guid->second.AsString();
        m_nCaseId = binderdb_base::NumberOf(values, "CaseId");
        m_nMajorVersion = binderdb_base::NumberOf(values, "Version");
        m_nAutoTagColor = binderdb_base::NumberOf(values, "AutoTagColor");
    } catch (const ado::ComError& e) {
        SDLogPPError("The case information could not be read: " + e.Description());
        return false;
    }
    return true;
}

bool CBinderDB::CheckVersionAndUpgrade() { return CheckVersionAndUpgrade(m_pUpgradeCallback); }

void CBinderDB::PointUpgradeContextHere(bool attach, const UpgradeCallbackPtr& callback) {
    if (attach || !callback || !callback->GetRules())
        return;
    if (const std::shared_ptr<IVersionUpgrade::CDBUpgradeContext> context = callback->GetRules()->GetContext()) {
        context->m_strProjectPath = m_strProjectPath;
        context->m_bInCasesFolder = false;
    }
}

void CBinderDB::SetUpgradeCallback(std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback) {
    m_pUpgradeCallback = std::move(callback);
}

bool CBinderDB::CheckVersionAndUpgrade(std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback>& callback) {
    std::map<std::string, ado::Variant> values;
    if (!binderdb_base::LogCaseRows(binderdb_base::ReadCaseRow(*this, {"Version", "MinorVersion"}, values)))
        return false;
    try {
        m_nMajorVersion = binderdb_base::NumberOf(values, "Version");
        m_nMinorVersion = binderdb_base::NumberOf(values, "MinorVersion");
    } catch (const ado::ComError& e) {
        SDLogPPError("The case version could not be read: " + e.Description());
        return false;
    }
    if (m_nMajorVersion < 0 || m_nMinorVersion < 0 ||
        !bnd::UpgradeBinderDB(*this, static_cast<uint32_t>(m_nMajorVersion), static_cast<uint32_t>(m_nMinorVersion),
                              callback)) {
        m_bUpgradeIssue = true;
        return false;
    }
    if (callback && callback->GetCopyFlag() != 0)
        return true;
    if (!SetCaseInfo())
        return false;
    // A case opened read-only (a Jet file) is never written.
    if (WritesHeld())
        return true;
    CBinderDBUpgrader sync(this, dynamic_cast<BinderDBUpgradeCallBacks::CBaseBinderDBUpgradeCallBack*>(callback.get()),
                           dynamic_cast<ISDCloneProgress*>(callback.get()), false);
    // Logged inside; a case left unsynced still opens, and the next open asks again.
    (void)sync.SyncIssueRelationshipTable();
    return true;
}

bool CBinderDB::HasFlag(int32_t bits) {
    std::map<std::string, ado::Variant> values;
    if (!binderdb_base::LogCaseRows(binderdb_base::ReadCaseRow(*this, {"Flags"}, values)))
        return false;
    try {
        return (binderdb_base::NumberOf(values, "Flags") & bits) != 0;
    } catch (const ado::ComError& e) {
        SDLogPPError("The case flags could not be read: " + e.Description());
        return false;
    }
}

bool CBinderDB::SetFlag(bool set, int32_t bits) {
    std::map<std::string, ado::Variant> values;
    if (!binderdb_base::LogCaseRows(binderdb_base::ReadCaseRow(*this, {"Flags"}, values))) {
        SDLogPPError("Exception @ CBinderDB::SetFlag: CBinderDB::SetFlag Unable to open destination database.");
        return false;
    }
    const ado::Dialect& d = GetDialect();
    const std::string flags = d.QuoteIdentifier("Flags");
    // One statement computes the new value from the stored one, so that a
    // concurrent change of another bit is not lost.
    const std::string sql =
        set ? "UPDATE " + d.QuoteIdentifier("CaseInfo") + " SET " + flags + " = " + flags + " | " + d.Placeholder(1)
            : "UPDATE " + d.QuoteIdentifier("CaseInfo") + " SET " + flags + " = " + flags + " & ~" +
                  d.Placeholder(1) + " WHERE (" + flags + " & " + d.Placeholder(1) + ") <> 0";
    std::string error;
    if (!RunBoundStatement(sql, {ado::Variant(bits)}, &error)) {
        SDLogPPErrorF("Exception @ CBinderDB::SetFlag: CBinderDB::SetFlag Unable to write to destination database. %s",
                      error.c_str());
        return false;
    }
    return true;
}

std::string CBinderDB::FormatBackupStamp(const std::tm& local) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%03d%02d%02d%02d", local.tm_year + 1900, local.tm_yday + 1, local.tm_hour,
                  local.tm_min, local.tm_sec);
    return stamp;
}

std::string CBinderDB::GetDatabaseBackupPath(int32_t major, int32_t minor, bool createFolder) {
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    const std::string stamp = FormatBackupStamp(local);
    char tail[96];
    std::snprintf(tail, sizeof tail, "_%d_%d_%s.bak", major, minor, stamp.c_str());
    if (m_bAttached) {
        std::string cases = CLocalBinderDB::GetPreferredCaseFolder();
        if (cases.empty())
            cases = binderdb_base::FolderOf(m_strProjectPath);
        while (cases.size() > 1 && cases.back() == '/')
            cases.pop_back();
        std::string folder = cases + "/Upgrade Backup";
        if (createFolder) {
            struct stat st {};
            if (platform::fs::Current().LinkStat(folder.c_str(), &st) != 0 &&
                platform::fs::Current().MakeFolder(folder.c_str(), 0700) != 0) {
                SDLogPPErrorF("Failed to create directory %s GetLastError() = %d", folder.c_str(), errno);
                folder = cases;
            }
        }
        return folder + "/" + binderdb_base::FileTitleOf(m_strProjectPath) + tail;
    }
    std::string catalog;
    if (IDBConnParamsInterface* params = GetStoredParams()) {
        catalog = params->GetCatalog();
    } else {
        SDLogPPError("Failed to access catalog");
        catalog = "UNKNOWN";
    }
    // The catalog becomes a file name: only its own characters stay.
    for (char& c : catalog)
        if (c == '/' || c == '\0')
            c = '_';
    return catalog + tail;
}

void CBinderDB::SetCaseName(const std::string& name) {
    m_strCaseName = name.empty() ? binderdb_base::FileTitleOf(m_strProjectPath) : name;
}

uint32_t CBinderDB::GetDefaultIssueColor() const {
    return m_pColours ? m_pColours->GetDefaultIssueColor() : 0xFFFF00u;
}

uint32_t CBinderDB::GetQuickMarkColor() const { return m_pColours ? m_pColours->GetQuickMarkColor() : 0x00FFFFu; }

void CBinderDB::SetProgressCallback(ProgressCallback callback, void* userData) {
    m_pProgress = callback;
    m_pProgressData = callback ? userData : nullptr;
}

void CBinderDB::ReportProgress(int32_t step, int32_t a, int32_t b, int32_t c) const {
    if (m_pProgress)
        m_pProgress(m_pProgressData, step, a, b, c);
}

// An address inside this file's module, for finding the module's folder.
static void BinderDbModuleAnchor() {}

CBinderXMLDoc* CBinderDB::GetXSLDocument(const std::string& name, const std::string& folder) {
    auto it = m_xslCache.find(name);
    if (it != m_xslCache.end())
        return it->second.get();
    std::string path;
    if (folder.empty()) {
        // Beside the file holding this code (the case library), not the
        // host program: style sheets ship with the library.
        const std::string own = GetModuleFolderOf(reinterpret_cast<const void*>(&BinderDbModuleAnchor));
        path = (own.empty() ? GetProgramFolder() : own) + "/XML/" + name;
    } else {
        path = folder + (folder.back() == '/' ? "" : "/") + name;
    }
    auto document = std::make_unique<CBinderXMLDoc>();
    if (!document->Load(path)) {
        SDLogPPError("Unable to open XSL file in CBinderDB.GetXSLDocument");
        return nullptr;
    }
    CBinderXMLDoc* result = document.get();
    m_xslCache.emplace(name, std::move(document));
    return result;
}

void CBinderDB::ClearXSLCache() { m_xslCache.clear(); }

bool CBinderDB::GetKeyFactsXML(XMLDoc& /*doc*/, uicore::IProgress* /*progress*/) { return false; }

bool CBinderDB::HasStatusFlag1() { return HasCaseStatusFlag1(this) == 1; }
bool CBinderDB::EnsureStarAnnotationFile(const std::string& /*id*/, const CStarAnnotationList& /*annotations*/) {
    SDLOG_UNIMPLEMENTED();
    return false;
}

bool CBinderDB::GetAnnotationXML(int32_t, const std::string&, XMLDoc&, CTXSessionMgr*) { return false; }
bool CBinderDB::GetTxExhibitLinksXML(const std::string&, XMLDoc&, CTXSessionMgr*) { return false; }
bool CBinderDB::GetReportNavXML(const std::string&, XMLDoc&, int32_t) { return false; }
bool CBinderDB::GetReportNavGroupXML(const std::string&, XMLDoc&, int32_t, int32_t) { return false; }
bool CBinderDB::GetReportNavIssueXML(const std::string&, XMLDoc&, int32_t, int32_t) { return false; }
bool CBinderDB::GetReportNavIssueGroupXML(const std::string&, XMLDoc&, int32_t, int32_t) { return false; }
bool CBinderDB::GetReportNavTypeXML(const std::string&, int32_t, int32_t, int32_t, XMLDoc&, int32_t) { return false; }
bool CBinderDB::GetReportNavTypeIssueXML(const std::string&, int32_t, int32_t, int32_t, int32_t, XMLDoc&, int32_t) {
    return false;
}
bool CBinderDB::GetReportNavDocAnnotXML(const std::string&, int32_t, int32_t, int32_t, int32_t, int32_t, XMLDoc&,
                                        int32_t, int32_t) {
    return false;
}
bool CBinderDB::GetReportNavDocIssueXML(const std::string&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                        XMLDoc&, int32_t) {
    return false;
}
bool CBinderDB::GetReportNavDocXML(const std::string&, int32_t, int32_t, int32_t, int32_t, XMLDoc&, int32_t) {
    return false;
}

bool CBinderDB::CopyContentFile(int /*dataType*/, const std::string& source, const std::string& target) {
    // Paths differing only in letter case are two files here: only the
    // same file needs no copy.
    struct stat a {}, b {};
    if (source == target || (platform::fs::Current().Stat(source.c_str(), &a) == 0 &&
                             platform::fs::Current().Stat(target.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
                             a.st_ino == b.st_ino))
        return true;
    if (const int e = platform::fs::ReplaceWithCopy(source, target, {})) {
        SDLogPPErrorF("Failed to copy %s to %s: %s", source.c_str(), target.c_str(), std::strerror(e));
        return false;
    }
    return true;
}

bool CBinderDB::DeleteFileByPath(int dataType, const std::string& path) {
    struct stat st {};
    if (platform::fs::Current().LinkStat(path.c_str(), &st) != 0)
        return dataType == 0 && errno == ENOENT;
    return platform::fs::Current().Remove(path.c_str()) == 0;
}

bool CBinderDB::DownloadContentFile(const std::string&, const std::string&, int) {
    SDLOG_UNIMPLEMENTED();
    return false;
}

bool CBinderDB::GetContentExcerpt(CONTEXT_EXCERPT_PARAMS&) {
    SDLOG_UNIMPLEMENTED();
    return false;
}

void CBinderDB::SendDBEvent(CDrxEvent& event) {
    if (m_bEventsEnabled)
        CBinderDBEventSender::Instance().Send(event);
}

int CBinderDB::GetSchemaTableCount() const { return bndSchema::kSchemaTableCount; }
int CBinderDB::GetTableCount() const { return bndSchema::kTableCount; }
int CBinderDB::GetMaxColumnCount() const { return bndSchema::kMaxColumnCount; }
const char* const* CBinderDB::GetTableNames() const { return bndSchema::GetTableNames(); }
const char* const (*CBinderDB::GetColumnNames() const)[bndSchema::kMaxColumnCount] { return bndSchema::GetColumnNames(); }
const int (*CBinderDB::GetColumnTypes() const)[bndSchema::kMaxColumnCount] { return bndSchema::GetColumnTypes(); }
const int (*CBinderDB::GetColumnSizes() const)[bndSchema::kMaxColumnCount] { return bndSchema::GetColumnSizes(); }
const bndSchema::SSchemaInfo& CBinderDB::GetSchemaInfo() const { return bndSchema::GetSchemaInfo(); }

std::string CBinderDB::GetTableNameByIndex(int table) const { return bndSchema::GetTableNames()[table]; }

std::string CBinderDB::GetColumnNameByIndex(int table, int column) const {
    const char* name = bndSchema::GetColumnNames()[table][column];
    return name ? name : "";
}

// ---- the shell ----------------------------------------------------------------

std::shared_ptr<IBinderDBManager> CBinderDBShell::RegisteredManager() const {
    std::shared_ptr<ObjReg::CObjectRegistry> registry = GetObjectRegistry();
    if (!registry)
        return {};
    auto manager = std::dynamic_pointer_cast<IBinderDBManager>(
        registry->GetRegisteredObject(ObjReg::TypeId(typeid(IBinderDBManager))));
    return manager.get() == this ? nullptr : manager;
}

CBinderDB* CBinderDBShell::GetBinderDB(int32_t usage) {
    if (m_pDB)
        return m_pDB;
    if (m_parent && m_parent.get() != this)
        return m_parent->GetBinderDB(usage);
    if (auto manager = RegisteredManager())
        return manager->GetBinderDB(usage);
    return nullptr;
}

bool CBinderDBShell::IsBinderDBOpen() {
    if (m_pDB)
        return m_pDB->GetConnected() == 1;
    if (m_parent && m_parent.get() != this)
        return m_parent->IsOpen();
    if (auto manager = RegisteredManager())
        return manager->IsOpen();
    return false;
}

std::shared_ptr<IBinderDBManager> CBinderDBShell::GetManager() {
    if (m_pDB)
        return std::make_shared<CBinderDBShell>(m_pDB);
    if (m_parent)
        return m_parent;
    return RegisteredManager();
}
