// The case database of an online case, through the remote access server.
#include "binderdb/rasbinderdb.h"
#include "bundle/pexfile.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/sandorianqueryset.h"
#include "binderdb/starannotationtemp.h"
#include "platform/fs/fs.h"
#include "util/pathfs.h"
#include "util/ripemd160.h"
#include "util/xfilesys.h"
#include "util/xmldoc.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>

namespace fs = platform::fs;

// ---- the client factory ---------------------------------------------------------------

namespace rasclient_detail {

// Every request fails: there is no remote access server in this version.
class CRASClientStandIn : public IRASClient {
public:
    bool OpenCase(int32_t) override { return Fail(); }
    bool CloseCase() override { return Fail(); }
    bool SqlCmd(const std::string&, ado::RecordsetPtr&) override { return Fail(); }
    bool GetFile(int32_t, const std::string&, const std::string&) override { return Fail(); }
    bool PutFile(int32_t, const std::string&, const std::string&, const std::string&) override { return Fail(); }
    bool RemoveFile(int32_t, const std::string&) override { return Fail(); }
    bool FileExists(int32_t, const std::string&) override { return Fail(); }
    bool GetKeyFacts(int32_t, XMLDoc&) override { return Fail(); }
    bool GetFileAnnotationNav(int32_t, const std::string&, XMLDoc&) override { return Fail(); }
    bool GetFileTxExhibitNav(int32_t, const std::string&, XMLDoc&) override { return Fail(); }
    bool GetReportNavPane(const SRASReportNavRequest&, XMLDoc&) override { return Fail(); }
    bool GetContentExcerpt(CONTEXT_EXCERPT_PARAMS&) override { return Fail(); }
    bool UpdateSearchIndex(const std::string&, std::string&) override { return Fail(); }
    bool ReadTaskProgress(const std::string&, int32_t&, std::string&) override { return Fail(); }
    int32_t GetLastErrorNumber() const override { return -1; }
    std::string GetLastErrorText() const override { return kRASNotAvailable; }
    std::string GetSessionId() const override { return {}; }

private:
    // The out parameters of the overrides stay as the caller passed them; false is the whole
    // answer, and the reason is read from GetLastErrorText.
    static bool Fail() {
        SDLogPPError(kRASNotAvailable);
        return false;
    }
};

// Made on first use: the case library installs its factory while the
// shared library's globals are still being made, in an order between
// files that nothing fixes.
struct CFactorySlot {
    // Guards factory, which one thread may store through SetRASClientFactory while another copies
    // it in CreateRASClient.
    std::mutex mutex;
    RASClientFactory factory;
};

// C++ initializes a function-local static once even when several threads arrive together, so the
// slot's mutex exists before anyone locks it.
CFactorySlot& FactorySlot() {
    static CFactorySlot slot;
    return slot;
}

}  // namespace rasclient_detail

// Affects only clients made afterwards; those already handed out keep working with what they were
// made from.
void SetRASClientFactory(RASClientFactory factory) {
    rasclient_detail::CFactorySlot& slot = rasclient_detail::FactorySlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.factory = std::move(factory);
}

std::unique_ptr<IPEXReaderFactory> IRASClient::CreatePEXReaderFactory() { return nullptr; }

std::unique_ptr<IRASClient> CreateRASClient(const CRASConnectionInfo& info) {
    RASClientFactory factory;
    {
        // The factory is copied under the lock but called after it is released, so a factory that
        // itself installs another one cannot deadlock, and a slow one holds nobody up.
        rasclient_detail::CFactorySlot& slot = rasclient_detail::FactorySlot();
        std::lock_guard<std::mutex> lock(slot.mutex);
        factory = slot.factory;
    }
    std::unique_ptr<IRASClient> client = factory ? factory(info) : nullptr;
    if (!client)
        client = std::make_unique<rasclient_detail::CRASClientStandIn>();
    return client;
}

// ---- CRASBinderDB --------------------------------------------------------------------------

namespace rasbinderdb_detail {

// Gives the last path part without its last extension: "/c/Exhibits/A.1.pex" becomes "A.1". A
// leading dot does not start an extension, so ".pex" stays ".pex", and a path ending in a slash
// gives an empty title, which callers must be ready for.
std::string FileTitle(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The kind of entry is not looked at, so a folder counts as well as a file. An empty path, and any
// failure of the query, count as not there.
bool IsThere(const std::string& path) {
    struct stat st {};
    return !path.empty() && fs::Current().LinkStat(path.c_str(), &st) == 0;
}

// Works from the deepest folder up to the first one that exists, then creates on the way back.
// With only "/a" present, "/a/b/c" first makes "/a/b" and then itself. The recursion ends at an
// existing parent, at the root or at a relative name without a slash.
bool MakeFolder(const std::string& folder) {
    if (IsThere(folder))
        return true;
    // The remote cases folder of a fresh account lacks its parents too.
    const size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolder(folder.substr(0, slash)))
        return false;
    // Only the owner gets access, and this holds for each parent made on the way too.
    if (fs::Current().MakeFolder(folder.c_str(), 0700) == 0)
        return true;
    SDLogPPErrorF("Failed to create directory %s. GetLastError() = %d", folder.c_str(), errno);
    return false;
}

}  // namespace rasbinderdb_detail

CRASBinderDB::CRASBinderDB(const CRASConnectionInfo& info, const std::string& localProjectFolder,
                           const CBinderDBConstruct& construct)
    : CBinderDB(construct), m_info(info), m_localProjectFolder(localProjectFolder) {
    // An online case is never an attached local file: its backups are named
    // as a server database's.
    m_bAttached = false;
    // Stays empty until SetCaseInfo has a cache folder and a GUID to build it from.
    m_strProjectPath.clear();
    // The client is destroyed at the end of this statement while the factory lives on in
    // m_pexFactory, so the factory must not depend on that client object. m_info is already set
    // here, as Client() needs it.
    m_pexFactory = Client()->CreatePEXReaderFactory();
    if (m_pexFactory)
        (void)SetPEXReaderFactory(m_pexFactory.get());  // the one replaced stays its owner's
    SDLogPPInfo("Instantiating CRASBinderDB");
}

// Only local things are undone here. The server is told that the case is closed by Close, so that
// has to be called before the object goes.
CRASBinderDB::~CRASBinderDB() {
    // None again, unless another online case has put its own in since.
    if (m_pexFactory && GetPEXReaderFactory() == m_pexFactory.get())
        (void)SetPEXReaderFactory(nullptr);  // the factory it gives back is ours, owned by m_pexFactory
    // Freed only after the process-wide pointer has stopped naming it; the other order would leave
    // that pointer dangling for a moment.
    m_pexFactory.reset();
    RemoveCache();
    SDLogPPInfo("Destroying CRASBinderDB");
}

// Makes a fresh client for each call and keeps none. The error text belongs to the client that
// failed, so a method that reports it must hold on to its client: a second Client() call would
// know nothing of the failure.
std::unique_ptr<IRASClient> CRASBinderDB::Client() const { return CreateRASClient(m_info); }

const ado::Dialect& CRASBinderDB::GetDialect() const { return ado::PostgresDialect(); }

// May be called repeatedly: Close and the destructor both do, and the second finds the name empty.
// The name is cleared even when the removal failed, so it is tried once and a later SetCaseInfo
// makes a new folder.
void CRASBinderDB::RemoveCache() {
    if (m_cacheFolder.empty())
        return;
    if (int e = pathfs::RemoveTree(NativePath::FromNative(m_cacheFolder)))
        SDLogPPErrorF("The case cache %s could not be removed: %s", m_cacheFolder.c_str(), std::strerror(e));
    m_cacheFolder.clear();
}

// m_bCaseOpen is tested rather than m_bOpen because OpenRas can fail after the server has opened
// the case; m_bOpen is then false, yet the server still has to be told. A refusal by the server is
// logged and does not stop the local cleanup, and the result is the base class's alone.
bool CRASBinderDB::Close() {
    if (m_bCaseOpen) {
        std::unique_ptr<IRASClient> client = Client();
        if (!client->CloseCase())
            SDLogPPErrorF("The online case did not close on the server: %s", client->GetLastErrorText().c_str());
        m_bCaseOpen = false;
    }
    RemoveCache();
    // The content paths were built on the cache folder just removed, so they must not outlive it.
    SetContentProjectPath({});
    m_bOpen = false;
    return CBinderDB::Close();
}

// ---- SQL -----------------------------------------------------------------------------------

bool CRASBinderDB::SqlRequest(const std::string& sql, ado::RecordsetPtr& rs, std::string* error) {
    std::unique_ptr<IRASClient> client = Client();
    ado::RecordsetPtr reply;
    // A command reported as done but without a recordset counts as failed, so after true the
    // callers may use rs without a null check. Until then rs is untouched: a failure leaves the
    // caller's old recordset in place.
    if (!client->SqlCmd(sql, reply) || !reply) {
        const std::string text = client->GetLastErrorText();
        SDLogPPErrorF("Failed to execute the SQL command on the remote access server:\n %s\nError: %s",
                      MaskConnectionString(sql).c_str(), text.c_str());
        if (error)
            *error = text;
        return false;
    }
    // error is not cleared on success, so it means something only when the result is false.
    rs = std::move(reply);
    return true;
}

// The cursor, lock and options have no place in SqlCmd and are dropped. A null sql is sent as
// empty text, since a std::string cannot be made from a null pointer.
bool CRASBinderDB::OpenRecordset(ado::RecordsetPtr& rs, const char* sql, ado::CursorTypeEnum /*cursor*/,
                                 ado::LockTypeEnum /*lock*/, int32_t /*options*/) {
    return SqlRequest(sql ? sql : "", rs, nullptr);
}

// The request to return no records is ignored: the reply's recordset comes back whenever the
// command succeeded, and null otherwise.
ado::RecordsetPtr CRASBinderDB::ExecuteCommand(const std::string& sql, bool* ok, bool /*noRecords*/,
                                               std::string* error) {
    ado::RecordsetPtr rs;
    const bool done = SqlRequest(sql, rs, error);
    if (ok)
        *ok = done;
    return done ? rs : nullptr;
}

// The dialect decides how a value is quoted, so it has to be the one of the server that will parse
// the text.
bool CRASBinderDB::WithLiterals(const std::string& sql, const std::vector<ado::Variant>& params,
                                std::string& out) const {
    return ado::WithLiterals(GetDialect(), sql, params, out);
}

bool CRASBinderDB::OpenBoundRecordset(ado::RecordsetPtr& rs, const std::string& sql, ado::CursorTypeEnum cursor,
                                      ado::LockTypeEnum lock, int32_t options,
                                      const std::vector<ado::Variant>& params) {
    std::string text;
    // Checked before anything is sent, so a statement with an unfilled placeholder never reaches
    // the server. This form has no error parameter, hence the log line, while RunBoundStatement
    // hands the same text to its caller.
    if (!WithLiterals(sql, params, text)) {
        SDLogPPError("A statement names a value it was not given.");
        return false;
    }
    return OpenRecordset(rs, text.c_str(), cursor, lock, options);
}

bool CRASBinderDB::RunBoundStatement(const std::string& sql, const std::vector<ado::Variant>& params,
                                     std::string* error, int32_t* affected) {
    std::string text;
    if (!WithLiterals(sql, params, text)) {
        if (error)
            *error = "A statement names a value it was not given.";
        return false;
    }
    // Set before the statement runs, so it is -1 on success and on a server failure alike; only a
    // binding failure leaves it alone. Callers cannot tell from it whether a row was changed.
    if (affected)
        *affected = -1;  // the server does not tell
    return RunStatement(text, error);
}

bool CRASBinderDB::RunStatement(const std::string& sql, std::string* error) {
    ado::RecordsetPtr rs;
    return SqlRequest(sql, rs, error);
}

// The result says whether the server answered, not whether a row came back. ExtractScalar is
// called after a failure too, then with ok false and a null recordset.
bool CRASBinderDB::ExecuteScalar(const std::string& sql, ado::Variant& value) {
    ado::RecordsetPtr rs;
    const bool ok = SqlRequest(sql, rs, nullptr);
    ExtractScalar(rs, ok, value);
    return ok;
}

// True means the query ran. A result without rows leaves the map as it was, and an error while
// reading keeps the columns read so far and still gives true, so callers must look a column up
// rather than assume it.
bool CRASBinderDB::GetFirstRowValues(const std::string& sql, std::map<std::string, ado::Variant>& values) {
    ado::RecordsetPtr rs;
    if (!SqlRequest(sql, rs, nullptr))
        return false;
    try {
        // emplace never overwrites: of two columns with the same name the first wins, and an entry
        // already in the caller's map is kept. The map should therefore come in empty.
        if (!rs->IsEOF())
            for (int32_t i = 0; i < rs->FieldCount(); ++i)
                values.emplace(rs->GetFieldInfo(i).name, rs->GetValue(i));
    } catch (const ado::ComError& e) {
        SDLOG_DEBUG(e.Description());
    }
    return true;
}

// Allocated here and not kept, so whoever receives the pointer has to delete it. It is handed this
// database to work through, which has to outlive it.
IUpdateableRecordset* CRASBinderDB::CreateUpdateableRecordset(const ado::RecordsetPtr& rs) {
    return new CDirectSQLUpdateableRecordset(this, rs);
}

// ---- opening ----------------------------------------------------------------------------

bool CRASBinderDB::OpenRemote(int32_t caseId, std::string& error) { return OpenRas(caseId, error); }

bool CRASBinderDB::OpenRas(int32_t caseId, std::string& error) {
    std::unique_ptr<IRASClient> client = Client();
    // Reset on each attempt, so an upgrade issue from an earlier case does not stick to this one.
    m_bUpgradeIssue = false;
    if (!client->OpenCase(caseId)) {
        if (client->GetLastErrorNumber() == kRASErrorUpgradeFirst)
            m_bUpgradeIssue = true;
        error = client->GetLastErrorText();
        SDLogPPErrorF("CRASBinderDB::OpenRas - Failed to open case on RAS server. %s", error.c_str());
        return false;
    }
    // Set as soon as the server has accepted the case, before SetCaseInfo can fail, so that Close
    // releases it on the server either way.
    m_bCaseOpen = true;
    m_nConnected = 1;
    m_bOpen = true;
    if (!SetCaseInfo()) {
        SDLogPPError("CRASBinderDB::OpenRas - Failed to validate case information.");
        m_nConnected = 22;
        m_bOpen = false;
    }
    return m_bOpen;
}

bool CRASBinderDB::SetCaseInfo() {
    // The base reading comes first because the GUID used below is taken from it.
    if (!CBinderDB::SetCaseInfo())
        return false;
    const std::string projectFile = m_strGuid + ".ras";
    // The GUID comes from the server and is about to become part of a path; one holding a slash
    // could point outside the cache. Only its length is logged.
    if (!IsSafeContentName(m_strGuid) || !IsSafeContentName(projectFile)) {
        SDLogPPErrorF("The online case's GUID cannot name a file (%zu characters).", m_strGuid.size());
        return false;
    }
    // SetCaseInfo can run again for an open case, as CheckVersionAndUpgrade calls it. The folder
    // is then reused; making another would lose the first one's name and leave it on disk.
    if (m_cacheFolder.empty()) {
        if (!rasbinderdb_detail::MakeFolder(m_localProjectFolder))
            return false;
        std::string folder = m_localProjectFolder;
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        // The six X characters are the pattern mkdtemp needs at the end of the name. They are
        // replaced in folder itself, so afterwards it holds the real name.
        folder += "qvcase-XXXXXX";
        if (fs::Current().MakeTempFolder(folder) != 0) {
            SDLogPPErrorF("Failed to create directory %s. GetLastError() = %d", folder.c_str(), errno);
            return false;
        }
        // Stored only once the folder exists, so RemoveCache is never given the unfilled pattern.
        m_cacheFolder = folder;
    }
    // No such file is created here; the path serves to place the content folders inside the cache.
    m_strProjectPath = m_cacheFolder + "/" + projectFile;
    SetContentProjectPath(m_strProjectPath);
    return true;
}

// ---- content paths ------------------------------------------------------------------------

std::string CRASBinderDB::FetchedPath(const std::string& path, int dataType, const std::string& name) {
    // An empty path is a refused name and is passed on without asking the server. A file already
    // present is returned as it is, without comparing it with the server's copy.
    if (path.empty() || rasbinderdb_detail::IsThere(path))
        return path;
    const size_t slash = path.find_last_of('/');
    const std::string folder = path.substr(0, slash);
    const std::string root = GetProjectFolder();
    // The folders are made before the download because the client is given a full target path. A
    // failure here or in GetFile still returns the path, so a non-empty answer does not prove that
    // the file exists.
    if (rasbinderdb_detail::MakeFolder(root) && rasbinderdb_detail::MakeFolder(folder)) {
        std::unique_ptr<IRASClient> client = Client();
        if (!client->GetFile(dataType, name, path))
            SDLogPPErrorF("Failed to download %s from the remote access server: %s", name.c_str(),
                          client->GetLastErrorText().c_str());
    }
    return path;
}

// The base version is named explicitly because it only builds the path; an unqualified call would
// come back to this override without end. The type number must match the one DeleteContentFile
// uses for the same kind: 0 here, 25 for videos and 31 for OCR.
std::string CRASBinderDB::GetTranscriptPath(const std::string& name, bool realtime) {
    return FetchedPath(CBinderContentFiles::GetTranscriptPath(name, realtime), 0, name);
}

std::string CRASBinderDB::GetVideoPath(const std::string& name) {
    return FetchedPath(CBinderContentFiles::GetVideoPath(name), 25, name);
}

std::string CRASBinderDB::GetOCRPath(const std::string& name) {
    return FetchedPath(CBinderContentFiles::GetOCRPath(name), 31, name);
}

// 23 is also the number EnsureStarAnnotationFile uploads under, so the two have to change
// together.
std::string CRASBinderDB::GetStarAnnotationPath(const std::string& name) {
    return FetchedPath(CBinderContentFiles::GetStarAnnotationPath(name), 23, name);
}

std::string CRASBinderDB::GetPathToContent(const std::string& name, const std::string& contentFolder, bool download,
                                           bool named) {
    // Both parts become path components, so both are checked. The cache test refuses calls made
    // before SetCaseInfo or after Close, when there is no private folder to put anything in.
    if (!IsSafeContentName(name) || !IsSafeContentName(contentFolder) || m_cacheFolder.empty()) {
        SDLogPPErrorF("A content name was refused: %zu characters", name.size());
        return {};
    }
    std::string folder = GetProjectFolder() + "/" + contentFolder;
    // Unnamed content gets a folder of its own because each marker has the same file name,
    // RAS.pex; side by side they would overwrite one another.
    if (!named)
        folder += "/" + name;
    if (download && !rasbinderdb_detail::IsThere(folder)) {
        // A folder that cannot be made fails the download below, which says so.
        (void)rasbinderdb_detail::MakeFolder(GetProjectFolder());
        (void)rasbinderdb_detail::MakeFolder(GetProjectFolder() + "/" + contentFolder);  // a failure fails the download
        (void)rasbinderdb_detail::MakeFolder(folder);  // a failure fails the download
    }
    const std::string path = folder + "/" + (named ? name : std::string("RAS")) + ".pex";
    // With download false the path is only worked out: no folder is made, no file is written and
    // the server is not asked.
    if (!download || rasbinderdb_detail::IsThere(path))
        return path;
    // The server wants a number, derived here from the folder: "Pleadings" gives 19, and a folder
    // not in the list gives 35. A new content folder needs its own entry, or it is requested as
    // 35.
    if (named) {
        const int dataType = contentFolder == "Exhibits" ? 12
                             : contentFolder == "Transcripts" ? 0
                             : contentFolder == "Research" ? 20
                             : contentFolder == "Pleadings" ? 19
                                                            : 35;
        std::unique_ptr<IRASClient> client = Client();
        // Unlike FetchedPath, a failed download gives the empty path, so here a non-empty answer
        // means the client reported success or the file was already there.
        if (!client->GetFile(dataType, name, path)) {
            SDLogPPError("Failed to download PEX file from RAS server.");
            return {};
        }
        return path;
    }
    // A marker standing for a package the server keeps: its own path.
    if (fs::ReplaceFileContents(path, path.data(), path.size()) != 0)
        SDLogPPErrorF("Failed to create file %s. Error = %d", path.c_str(), errno);
    // A marker that could not be written is only logged; the path is returned all the same.
    return path;
}

std::string CRASBinderDB::GetTempPackagePath(const std::string& name) {
    // Not the shared temporary folder, where another user could put a file
    // or link of that name first: the case's private cache.
    if (!IsSafeContentName(name) || m_cacheFolder.empty())
        return {};
    // Only the path is given: nothing is fetched or created. The folder needs no making, since a
    // non-empty m_cacheFolder was created by SetCaseInfo.
    return m_cacheFolder + "/" + name + ".pex";
}

// ---- content files ----------------------------------------------------------------------

bool CRASBinderDB::PutFile(int dataType, const std::string& source, const std::string& name) {
    if (!IsSafeContentName(name))
        return false;
    // The hash is taken from the local file and sent with it. An empty one ends the upload before
    // a client is made.
    const std::string hash = CCreateHash::CreateFileHash(source);
    if (hash.empty())
        return false;
    std::unique_ptr<IRASClient> client = Client();
    return client->PutFile(dataType, source, name, hash);
}

// Only the title of the target counts: "/x/Exhibits/A12.pex" uploads under the name "A12". Nothing
// is written at the target path itself.
bool CRASBinderDB::CopyContentFile(int dataType, const std::string& source, const std::string& target) {
    return PutFile(dataType, source, rasbinderdb_detail::FileTitle(target));
}

bool CRASBinderDB::DeleteContentFile(int dataType, const std::string& name) {
    if (!IsSafeContentName(name))
        return false;
    std::string path;
    // An unlisted number ends here, before the server is asked, so 23 is refused. For 12, 19 and
    // 20 the final 0 selects the unnamed form, so the local file meant is the marker
    // "<name>/RAS.pex".
    switch (dataType) {
    case 0: path = GetTranscriptPath(name, false); break;
    case 12: path = GetExhibitPath(name, true, 0); break;
    case 19: path = GetPleadingPath(name, true, 0); break;
    case 20: path = GetResearchPath(name, true, 0); break;
    case 25: path = GetVideoPath(name); break;
    case 30: path = GetOutlinePath(name); break;
    case 31: path = GetOCRPath(name); break;
    default: return false;
    }
    if (rasbinderdb_detail::IsThere(path))
        (void)fs::Current().Remove(path.c_str());  // the local copy is only a cache; the server's removal answers
    std::unique_ptr<IRASClient> client = Client();
    return client->RemoveFile(dataType, name);
}

bool CRASBinderDB::DeleteFileByPath(int dataType, const std::string& path) {
    // The server knows content by title, not by path, so "/x/A12.pex" is removed there as "A12".
    // The title is checked before the local file is touched, so a refused name removes nothing on
    // either side.
    const std::string name = rasbinderdb_detail::FileTitle(path);
    if (!IsSafeContentName(name))
        return false;
    if (rasbinderdb_detail::IsThere(path))
        (void)fs::Current().Remove(path.c_str());  // the local copy is only a cache; the server's removal answers
    std::unique_ptr<IRASClient> client = Client();
    return client->RemoveFile(dataType, name);
}

// False also covers a refused name and a failed request, so it does not prove that the server
// lacks the file.
bool CRASBinderDB::ContentFileExists(int dataType, const std::string& name) {
    if (!IsSafeContentName(name))
        return false;
    return Client()->FileExists(dataType, name);
}

// The name is checked, but the folder of localPath is not made here as FetchedPath does; the
// caller has to provide it.
bool CRASBinderDB::DownloadContentFile(const std::string& localPath, const std::string& content, int dataType) {
    if (!IsSafeContentName(content))
        return false;
    return Client()->GetFile(dataType, content, localPath);
}

bool CRASBinderDB::GetContentExcerpt(CONTEXT_EXCERPT_PARAMS& request) { return Client()->GetContentExcerpt(request); }

bool CRASBinderDB::EnsureStarAnnotationFile(const std::string& name, const CStarAnnotationList& annotations) {
    if (!IsSafeContentName(name))
        return false;
    // A file the server already has is left alone: the annotations passed in are not compared with
    // it or merged into it.
    if (ContentFileExists(23, name))
        return true;
    return starannotation_detail::WithStarAnnotationFile(
        GetTempFolderPath(), annotations, [&](const std::string& temp) {
            // The upload alone decides the result. It comes before the local copy so that the
            // cache does not gain a file the server refused.
            if (!PutFile(23, temp, name))
                return false;
            // The uploaded file is also kept in the local cache.
            const std::string local = CBinderContentFiles::GetStarAnnotationPath(name);
            // The base class's path is used because this class's GetStarAnnotationPath would
            // download the file that has just been uploaded. An existing local file is kept.
            if (!local.empty() && !rasbinderdb_detail::IsThere(local)) {
                const size_t slash = local.find_last_of('/');
                // A folder that cannot be made fails the copy below, which is logged.
                (void)rasbinderdb_detail::MakeFolder(GetProjectFolder());
                (void)rasbinderdb_detail::MakeFolder(local.substr(0, slash));  // a failure fails the logged copy
                // Runs inside the callback, where the temporary file is known to exist; its path
                // should not be used after the callback returns.
                if (int e = fs::ReplaceWithCopy(temp, local, {}))
                    SDLogPPErrorF("Failed to copy %s to %s %s", temp.c_str(), local.c_str(), std::strerror(e));
            }
            return true;
        });
}

// ---- asked of the server ----------------------------------------------------------------

bool CRASBinderDB::GetKeyFactsXML(XMLDoc& document, uicore::IProgress* progress) {
    if (progress)
        (void)progress->SetPos(0);  // no cancel here; the bar only starts
    return Client()->GetKeyFacts(0, document);
}

bool CRASBinderDB::GetAnnotationXML(int32_t dataType, const std::string& contentId, XMLDoc& document,
                                    CTXSessionMgr* /*sessions*/) {
    return Client()->GetFileAnnotationNav(dataType, contentId, document);
}

bool CRASBinderDB::GetTxExhibitLinksXML(const std::string& contentId, XMLDoc& document,
                                        CTXSessionMgr* /*sessions*/) {
    // 0 is the number GetTranscriptPath fetches under, so the links are asked for a transcript.
    return Client()->GetFileTxExhibitNav(0, contentId, document);
}

// The request is taken by value, so filling in the colours does not change the caller's copy. All
// the report methods end here, which keeps the colours in one place; values set earlier in these
// three fields are overwritten.
bool CRASBinderDB::ReportNav(SRASReportNavRequest request, XMLDoc& document) {
    request.nIssueColor = GetDefaultIssueColor();
    request.nAutoTagColor = GetAutoTagColor();
    request.nQuickMarkColor = GetQuickMarkColor();
    return Client()->GetReportNavPane(request, document);
}

bool CRASBinderDB::GetReportNavXML(const std::string& report, XMLDoc& document, int32_t conflate) {
    return ReportNav(SRASReportNavRequest::For(report, conflate), document);
}

bool CRASBinderDB::GetReportNavGroupXML(const std::string& report, XMLDoc& document, int32_t issue,
                                        int32_t conflate) {
    // Sends the issue without setting nGroupIndex, which is where it differs from
    // GetReportNavIssueGroupXML.
    return GetReportNavIssueXML(report, document, issue, conflate);
}

bool CRASBinderDB::GetReportNavIssueXML(const std::string& report, XMLDoc& document, int32_t issue,
                                        int32_t conflate) {
    SRASReportNavRequest r = SRASReportNavRequest::For(report, conflate);
    r.nIssueId = issue;
    return ReportNav(r, document);
}

bool CRASBinderDB::GetReportNavIssueGroupXML(const std::string& report, XMLDoc& document, int32_t issue,
                                             int32_t conflate) {
    SRASReportNavRequest r = SRASReportNavRequest::For(report, conflate);
    r.nIssueId = issue;
    // The issue doubles as the group index: issue 7 sends 7 in both fields.
    r.nGroupIndex = issue;
    return ReportNav(r, document);
}

bool CRASBinderDB::GetReportNavTypeXML(const std::string& report, int32_t navType, int32_t docType, int32_t /*kind*/,
                                       XMLDoc& document, int32_t conflate) {
    // The kind is not sent. This holds for each report method that takes one, so two calls
    // differing only in kind make the same request.
    return ReportNav(SRASReportNavRequest::For(report, conflate, navType, docType), document);
}

bool CRASBinderDB::GetReportNavTypeIssueXML(const std::string& report, int32_t navType, int32_t docType,
                                            int32_t /*kind*/, int32_t issue, XMLDoc& document, int32_t conflate) {
    SRASReportNavRequest r = SRASReportNavRequest::For(report, conflate, navType, docType);
    r.nIssueId = issue;
    r.nGroupIndex = issue;
    return ReportNav(r, document);
}

bool CRASBinderDB::GetReportNavDocAnnotXML(const std::string& report, int32_t navType, int32_t docType,
                                           int32_t /*kind*/, int32_t docId, int32_t annotType, XMLDoc& document,
                                           int32_t showNumbering, int32_t conflate) {
    // Fields not assigned here, such as nIssueId, keep what For gave them, so the request is not
    // limited to an issue by this method.
    SRASReportNavRequest r = SRASReportNavRequest::For(report, conflate, navType, docType);
    r.nDocId = docId;
    r.nAnnotType = annotType;
    r.nShowIssueNumbering = showNumbering;
    return ReportNav(r, document);
}

bool CRASBinderDB::GetReportNavDocIssueXML(const std::string& report, int32_t navType, int32_t docType,
                                           int32_t /*kind*/, int32_t docId, int32_t issue, int32_t annotType,
                                           XMLDoc& document, int32_t conflate) {
    // The narrowest of the report requests: document, issue and annotation type are all set, with
    // the issue repeated as the group index.
    SRASReportNavRequest r = SRASReportNavRequest::For(report, conflate, navType, docType);
    r.nDocId = docId;
    r.nIssueId = issue;
    r.nGroupIndex = issue;
    r.nAnnotType = annotType;
    return ReportNav(r, document);
}

bool CRASBinderDB::GetReportNavDocXML(const std::string& report, int32_t navType, int32_t docType, int32_t /*kind*/,
                                      int32_t docId, XMLDoc& document, int32_t conflate) {
    SRASReportNavRequest r = SRASReportNavRequest::For(report, conflate, navType, docType);
    r.nDocId = docId;
    return ReportNav(r, document);
}

bool CRASBinderDB::UpdateRemoteSearchIndex(const std::string& argument, std::string& taskId, std::string& error) {
    std::unique_ptr<IRASClient> client = Client();
    const bool ok = client->UpdateSearchIndex(argument, taskId);
    // Written on success too, unlike in SqlRequest, so the result and not the text tells whether
    // the task started. It is read from the client that made the request.
    error = client->GetLastErrorText();
    return ok;
}

bool CRASBinderDB::ReadRemoteTaskProgress(const std::string& taskId, int32_t& percent, std::string& text) {
    // Each poll uses a new client, so the task is identified by taskId alone and the caller has to
    // keep the id from UpdateRemoteSearchIndex.
    return Client()->ReadTaskProgress(taskId, percent, text);
}
