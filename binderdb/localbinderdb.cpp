// The case database of a local case or of a case on a network server.
#include "binderdb/localbinderdb.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/keyfactxmlstream.h"
#include "binderdb/localreportxml.h"
#include "binderdb/starannotationtemp.h"
#include "binderdb/usersets.h"
#include "base/lascii.h"
#include "platform/ado/connection.h"
#include "platform/fs/fs.h"
#include "transcript/sessionmgr.h"
#include "transcript/txfile.h"
#include "transcript/txreader.h"
#include "util/xfilesys.h"
#include "util/xmldoc.h"
#include "util/db/dbconnparams.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace fs = platform::fs;

namespace {

// Guards g_folderSource, which all cases of the process share.
std::mutex g_folderMutex;
CLocalBinderDB::PreferredFolderSource g_folderSource;

// The lengths are compared first, so a mere prefix does not count as equal.
bool EqualIgnoringLetterCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (QVFC::AsciiLower(a[i]) != QVFC::AsciiLower(b[i]))
            return false;
    return true;
}

}  // namespace

// The case file belonging to a project path, made absolute where possible. With the working
// directory /work, cases/a.mdf becomes /work/cases/a.mdf. An empty path stays empty, and if the
// working directory cannot be had the relative path is returned as it is.
std::string LocalCaseFileOf(const std::string& projectPath) {
    std::string path = CBinderContentFiles::ReplaceExtension(projectPath, ".mdf");
    if (!path.empty() && path.front() != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd))
            path = std::string(cwd) + "/" + path;
    }
    return path;
}

// The project path serves twice: as the base of the content files and as the project id.
CLocalBinderDB::CLocalBinderDB(const CBinderDBConstruct& construct)
    : CBinderDB(construct), CBinderContentFiles(construct.projectPath), m_projectId(construct.projectPath) {
    SDLogPPInfo("Instantiating CLocalBinderDB");
}

CLocalBinderDB::~CLocalBinderDB() {
    SDLogPPInfo("Destroying CLocalBinderDB");
}

// Replaces the source for the whole process; an empty one makes GetPreferredCaseFolder answer an
// empty text.
void CLocalBinderDB::SetPreferredCaseFolderSource(PreferredFolderSource source) {
    std::lock_guard<std::mutex> lock(g_folderMutex);
    g_folderSource = std::move(source);
}

std::string CLocalBinderDB::GetPreferredCaseFolder() {
    PreferredFolderSource source;
    {
        // The source is copied under the lock and called after it is released. Called under the
        // lock, a source that set a new source itself would deadlock, since std::mutex cannot be
        // locked twice by one thread.
        std::lock_guard<std::mutex> lock(g_folderMutex);
        source = g_folderSource;
    }
    return source ? source() : std::string();
}

bool CLocalBinderDB::IsLocalServer(const std::string& server) { return EqualIgnoringLetterCase(server, kLocalCaseServer); }

// Attaches nothing: it checks that the case file can be read and written. True means it can. False
// means that the file is missing or otherwise out of reach, that no preferred folder is known, or
// that the file already lies in that folder. A file refused for lack of permission elsewhere
// throws, with the advice to move it.
bool CLocalBinderDB::AttachLocalMDF(const std::string& /*catalog*/, const std::string& /*server*/,
                                    const std::string& /*user*/, const std::string& /*password*/,
                                    const std::string& mdfPath) {
    // Asked without opening the file: closing a descriptor of it would drop
    // the locks of every connection this process has open on it, and
    // another process could then take the case for unused (write over a
    // reader or over a writer's transaction).
    if (fs::Current().Access(mdfPath.c_str(), R_OK | W_OK) == 0)
        return true;
    // Taken at once, because the calls that follow may change errno.
    const int error = errno;
    // Moving the file can help only against missing permission; other errors, such as a file that
    // does not exist, end here.
    if (error != EACCES && error != EPERM) {
        SDLogPPInfoF("The case file %s could not be opened: %s", mdfPath.c_str(), std::strerror(error));
        return false;
    }
    std::string folder = GetPreferredCaseFolder();
    if (folder.empty())
        return false;
    // The closing slash keeps the prefix test to whole folder names: /cases/ does not match the
    // first seven characters of /cases2/a.mdf, while /cases would match its first six.
    if (folder.back() != '/')
        folder += '/';
    // For a case already in the preferred folder, at any depth, the advice below would be
    // pointless, so the answer is a plain false.
    if (mdfPath.size() >= folder.size() && EqualIgnoringLetterCase(mdfPath.substr(0, folder.size()), folder))
        return false;
    SDLogPPErrorF("The case file %s may not be opened: %s", mdfPath.c_str(), std::strerror(error));
    const std::string details = "Try moving the case to the preferred case folder " + folder + ".";
    THROW_SD_EXCEPTION(kSDErrorDatabase, "Failed to open case.", details.c_str());
}

// Connects, then puts a hold on writes if the file turns out to be in a Jet format. The connection
// counts as made only with the hold in place; otherwise it is closed again and the caller gets
// false with a message.
bool CLocalBinderDB::Connect(IDBConnParamsInterface* params, std::string* error) {
    if (!CBinderDBRaw::Connect(params, error))
        return false;
    if (params && params->GetDBType() == 1) {
        const std::string format = ado::DetectFileFormat(params->GetParam("Data Source"));
        if (format == "Jet3" || format == "Jet4") {
            // On this path m_bJetHold is still unset, so a later Close does not release the hold a
            // second time.
            if (!HoldWrites()) {
                ReleaseWrites();
                if (error)
                    *error = "The Jet case could not be opened read-only.";
                (void)CBinderDBRaw::Close();
                return false;
            }
            // Remembers that Close owes one ReleaseWrites.
            m_bJetHold = true;
            SDLogPPInfo("A Jet case is open read-only: its writes are refused.");
        }
    }
    return true;
}

// The hold is released after the base class has closed, not before, so no write can slip in while
// the Jet case is still open. If closing fails, the hold and its flag stay for the next attempt;
// after a success the cleared flag keeps a repeated Close from releasing again.
bool CLocalBinderDB::Close() {
    const bool ok = CBinderDB::Close();
    if (ok && m_bJetHold) {
        ReleaseWrites();
        m_bJetHold = false;
    }
    return ok;
}

// Chooses between a case file and a network server. Either attach or the local server name leads
// to the file, and then user, password and catalog play no part in the connection. The project
// path is taken over only on success; a failed attempt leaves the earlier one.
bool CLocalBinderDB::Connect(const std::string& user, const std::string& password, const std::string& catalog,
                             const std::string& server, bool attach, const std::string& projectPath) {
    if (attach || IsLocalServer(server)) {
        const std::string mdf = LocalCaseFileOf(projectPath);
        // May also throw, when the file exists but may not be opened.
        if (!AttachLocalMDF(catalog, server, user, password, mdf))
            return false;
        IJetDBConnParams params;
        params.SetParam("Data Source", mdf);
        const bool ok = Connect(&params);
        // Keeps the caller's wish, not the branch taken: a case opened through the local server
        // name without attach is marked as not attached.
        m_bAttached = attach;
        if (ok)
            m_strProjectPath = projectPath;
        return ok;
    }
    ISQLServerDBConnParams params;
    params.SetParam("User Id", user);
    params.SetParam("Password", password);
    params.SetParam("Data Source", server);
    params.SetParam("Initial Catalog", catalog);
    const bool ok = Connect(&params);
    m_bAttached = false;
    if (ok)
        m_strProjectPath = projectPath;
    return ok;
}

// The caller gives the file back through CloseSession of the same session manager, as
// GetTxExhibitLinksXML does. Null comes back for a missing manager, an empty path or a transcript
// that cannot be opened. dataType appears in the log line and nowhere else.
CTXFile* CLocalBinderDB::GetTxFile(const std::string& id, int32_t dataType, CTXSessionMgr* sessionMgr) {
    if (!sessionMgr) {
        SDLogPPError("CLocalBinderDB::GetTxFile - pSessionMgr is not valid.");
        return nullptr;
    }
    const std::string path = GetTranscriptPath(id, false);
    if (path.empty())
        return nullptr;
    // TakeFile hands the file over from the temporary result, so it outlives this statement.
    CTXFile* file = OpenTranscriptForReading(sessionMgr, path).TakeFile();
    if (!file) {
        // A transcript that could not be opened may still be running in realtime. Session managers
        // without that interface give null in the cast and the file stays null.
        if (auto* realtime = dynamic_cast<IRunningRealtimeFiles*>(sessionMgr))
            file = realtime->GetRunningRealtimeFile(GetTranscriptPath(id, true));
    }
    if (!file)
        SDLogPPErrorF("Failed to get transcript pointer (%s:%d)", id.c_str(), dataType);
    return file;
}

// Takes the case's id, GUID, colour and version numbers from its information row. Unless there is
// exactly one such row the database is not taken for a case, and the members keep their values.
bool CLocalBinderDB::ReadCaseInfo() {
    const ado::Dialect& d = GetDialect();
    auto q = [&](const char* name) { return d.QuoteIdentifier(name); };
    ado::Variant rows;
    if (!ExecuteScalar("SELECT COUNT(*) FROM " + q("CaseInfo"), rows) || rows.IsEmptyOrNull() || rows.AsLong() != 1) {
        SDLogPPError("The database opened holds no case: it has not exactly one case information row.");
        return false;
    }
    std::map<std::string, ado::Variant> values;
    if (!GetFirstRowValues("SELECT " + q("CaseId") + ", " + q("GUID") + ", " + q("AutoTagColor") + ", " +
                               q("Version") + ", " + q("MinorVersion") + " FROM " + q("CaseInfo"),
                           values))
        return false;
    // A missing or null column counts as 0, so a case without a version number compares as version
    // 0.0 in CheckDatabaseVersion.
    auto number = [&](const char* name) {
        auto it = values.find(name);
        return it == values.end() || it->second.IsEmptyOrNull() ? 0 : it->second.AsLong();
    };
    // The conversions throw ado::ComError on a value that does not fit; here that becomes a logged
    // false.
    try {
        auto guid = values.find("GUID");
        m_strGuid = guid == values.end() || guid->second.IsEmptyOrNull() ? std::string() : guid->second.AsString();
        m_nCaseId = number("CaseId");
        m_nAutoTagColor = number("AutoTagColor");
        m_nMajorVersion = number("Version");
        m_nMinorVersion = number("MinorVersion");
    } catch (const ado::ComError& e) {
        SDLogPPError("The case information could not be read: " + e.Description());
        return false;
    }
    return true;
}

// 2 for a newer major version, 1 for an older version, 0 for one that can be used as it is. If the
// current version were 5.3, then 6.0 gives 2, 4.9 and 5.2 give 1, and 5.4 gives 0: a newer minor
// version alone is accepted.
int CLocalBinderDB::CheckDatabaseVersion() const {
    if (m_nMajorVersion > GetCurrentMajorVersion())
        return 2;
    // The major version cannot be higher here, so the minor numbers decide only between equal
    // majors.
    if (m_nMajorVersion < GetCurrentMajorVersion() || m_nMinorVersion < GetCurrentMinorVersion())
        return 1;
    return 0;
}

bool CLocalBinderDB::OpenCase(const std::string& user, const std::string& password, const std::string& catalog,
                              const std::string& server, bool attach, const std::string& projectPath,
                              const std::string& caseName) {
    // The open of every case (CBinderDB::Open): the minor-version column,
    // the version check with the callback set on the case (upgrading an
    // older case when it allows; a newer major version refused), the issue
    // relationship rows and the opened event; then the case information.
    UpgradeCallbackPtr setOnCase;
    // The case information is read only after a successful open.
    const bool opened = Open(user, password, catalog, server, attach, projectPath, caseName, true, setOnCase);
    const bool ok = opened && ReadCaseInfo();
    // An open can fail with the connection already made, and so can the reading of the case
    // information; the connection is then closed here so that a refused case does not stay open.
    if (!ok && GetConnected() == 1) {
        if (m_bUpgradeIssue)
            SDLogPPErrorF("The case of version %d.%d is not opened (this version opens %d.%d).", m_nMajorVersion,
                          m_nMinorVersion, GetCurrentMajorVersion(), GetCurrentMinorVersion());
        // Reset after the log line above, which still needs the number found in the case.
        m_nMajorVersion = 0;
        (void)Close();  // the open already failed; its false is what is returned
    }
    return ok;
}

// The text is collected in memory and parsed once it is complete, so a stream error halfway leaves
// doc untouched.
bool CLocalBinderDB::GetKeyFactsXML(XMLDoc& doc, uicore::IProgress* progress) {
    auto stream = std::make_shared<CMemoryByteStream>();
    CKeyFactXmlStream writer(this);
    try {
        // Id 0 asks for all key facts.
        if (!writer.WriteToStream(stream, progress, 0))
            return false;
    } catch (const ado::ComError& e) {
        SDLOG_ERROR("The key facts could not be written: " + e.Description());
        return false;
    }
    return doc.LoadXML(stream->Text());
}

namespace {

// A transcript's lines for the exhibit navigation: the whole line a link
// starts at, columns 0 to 255.
class CTXFileLineText : public ITxLineText {
public:
    // Keeps a reference, so it must be gone before the file is given back to its session manager.
    explicit CTXFileLineText(CTXFile& file) : m_file(file) {}
    std::string GetLineText(uint32_t page, uint32_t line) override {
        std::string text;
        m_file.GetLineText(text, page, line, 0, page, line, 255, false);
        return text;
    }

private:
    CTXFile& m_file;
};

// The TranscriptId of a content id text: plain decimal digits only.
bool TranscriptIdOf(const std::string& id, uint32_t& number) {
    // Ten digits are enough for the largest uint32_t, 4294967295, and the limit keeps the sum far
    // below the range of 64 bits. Leading zeros count: 0000000007 gives 7, but with one more zero
    // the text is refused.
    if (id.empty() || id.size() > 10)
        return false;
    uint64_t value = 0;
    for (const char c : id) {
        if (c < '0' || c > '9')
            return false;
        // For 42 the value goes from 0 to 4 and then to 4 * 10 + 2.
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    // Ten digits can still be too many: 4294967296 is refused here. number is written only when
    // the whole text has passed.
    if (value > UINT32_MAX)
        return false;
    number = static_cast<uint32_t>(value);
    return true;
}

}  // namespace

// Writes a transcript's exhibit links to a text and loads that into document. The id is checked
// before the transcript is opened, so a bad id costs no session. A null sessions ends at
// GetTxFile, which logs it and gives null, before it is used below.
bool CLocalBinderDB::GetTxExhibitLinksXML(const std::string& contentId, XMLDoc& document, CTXSessionMgr* sessions) {
    uint32_t transcriptId = 0;
    if (!TranscriptIdOf(contentId, transcriptId)) {
        SDLogPPErrorF("The content id %s names no transcript number.", contentId.c_str());
        return false;
    }
    CTXFile* file = GetTxFile(contentId, 0, sessions);
    if (!file)
        return false;
    std::ostringstream out;
    bool ok = false;
    // lines lives inside this block because it refers to the file, which is given back right after
    // it. The error is caught here so that CloseSession is reached after a failed write too.
    try {
        CTXFileLineText lines(*file);
        CTxExhibitLinkStream writer(this);
        ok = writer.Write(out, transcriptId, &lines);
    } catch (const ado::ComError& e) {
        SDLOG_ERROR("The exhibit links could not be written: " + e.Description());
    }
    // A failed return is logged but does not change the answer: the links have been written by
    // then.
    if (!sessions->CloseSession(file))
        SDLogPPErrorF("The transcript %s was not given back.", contentId.c_str());
    return ok && document.LoadXML(out.str());
}

bool CLocalBinderDB::GetAnnotationXML(int32_t dataType, const std::string& contentId, XMLDoc& document,
                                      CTXSessionMgr* sessions) {
    // The shared pointer keeps the writer alive for the length of the call. Without a registered
    // writer the answer is false and document is not touched.
    std::shared_ptr<ILocalReportXmlWriter> writer = GetLocalReportXmlWriter();
    return writer && writer->GetAnnotationXML(*this, dataType, contentId, document, sessions);
}

// The common end of the GetReportNav forms: they differ in the request they fill and the kind they
// pass, and fail alike when there is no writer.
bool CLocalBinderDB::ReportNav(const SRASReportNavRequest& request, int32_t kind, XMLDoc& document) {
    std::shared_ptr<ILocalReportXmlWriter> writer = GetLocalReportXmlWriter();
    return writer && writer->GetReportNavXML(*this, request, kind, document);
}

// The kind number is the report's kind where the caller knows it; the
// issue forms name theirs (3 issues, 11 characters).
bool CLocalBinderDB::GetReportNavXML(const std::string& report, XMLDoc& document, int32_t conflate) {
    return ReportNav(SRASReportNavRequest::For(report, conflate), 0, document);
}

bool CLocalBinderDB::GetReportNavGroupXML(const std::string& report, XMLDoc& document, int32_t issue,
                                          int32_t conflate) {
    return ReportNav(SRASReportNavRequest::For(report, conflate, 0, 0, issue), 3, document);
}

bool CLocalBinderDB::GetReportNavIssueXML(const std::string& report, XMLDoc& document, int32_t issue,
                                          int32_t conflate) {
    return ReportNav(SRASReportNavRequest::For(report, conflate, 0, 0, issue), 11, document);
}

bool CLocalBinderDB::GetReportNavIssueGroupXML(const std::string& report, XMLDoc& document, int32_t issue,
                                               int32_t conflate) {
    // Differs from GetReportNavIssueXML in passing the issue in both of the last two positions of
    // the request, not just the first.
    return ReportNav(SRASReportNavRequest::For(report, conflate, 0, 0, issue, issue), 11, document);
}

// The type lists take no document type: their argument goes nowhere here.
bool CLocalBinderDB::GetReportNavTypeXML(const std::string& report, int32_t navType, int32_t /*docType*/,
                                         int32_t kind, XMLDoc& document, int32_t conflate) {
    return ReportNav(SRASReportNavRequest::For(report, conflate, navType), kind, document);
}

bool CLocalBinderDB::GetReportNavTypeIssueXML(const std::string& report, int32_t navType, int32_t /*docType*/,
                                              int32_t kind, int32_t issue, XMLDoc& document, int32_t conflate) {
    return ReportNav(SRASReportNavRequest::For(report, conflate, navType, 0, issue, issue), kind, document);
}

bool CLocalBinderDB::GetReportNavDocAnnotXML(const std::string& report, int32_t navType, int32_t docType,
                                             int32_t kind, int32_t docId, int32_t annotType, XMLDoc& document,
                                             int32_t showNumbering, int32_t conflate) {
    // The document, annotation type and numbering are no arguments of this For call, so they are
    // set on the finished request.
    SRASReportNavRequest r = SRASReportNavRequest::For(report, conflate, navType, docType);
    r.nDocId = docId;
    r.nAnnotType = annotType;
    r.nShowIssueNumbering = showNumbering;
    return ReportNav(r, kind, document);
}

bool CLocalBinderDB::GetReportNavDocIssueXML(const std::string& report, int32_t navType, int32_t docType,
                                             int32_t kind, int32_t docId, int32_t issue, int32_t annotType,
                                             XMLDoc& document, int32_t conflate) {
    SRASReportNavRequest r = SRASReportNavRequest::For(report, conflate, navType, docType, issue, issue);
    r.nDocId = docId;
    r.nAnnotType = annotType;
    return ReportNav(r, kind, document);
}

bool CLocalBinderDB::GetReportNavDocXML(const std::string& report, int32_t navType, int32_t docType, int32_t kind,
                                        int32_t docId, XMLDoc& document, int32_t conflate) {
    SRASReportNavRequest r = SRASReportNavRequest::For(report, conflate, navType, docType);
    r.nDocId = docId;
    // Set outright because this form has no annotation type from its caller.
    r.nAnnotType = 0;
    return ReportNav(r, kind, document);
}

bool CLocalBinderDB::GetContentExcerpt(CONTEXT_EXCERPT_PARAMS& request) {
    if (std::shared_ptr<ILocalReportXmlWriter> writer = GetLocalReportXmlWriter())
        return writer->GetContentExcerpt(*this, request);
    // Without a writer the text is emptied, so a caller that reuses its request does not take an
    // earlier excerpt for this one.
    request.strText.clear();
    SDLogPPError("Content excerpts are not available in this version.");
    return false;
}

// Makes sure that the file exists, not that it is current: one already there is kept and
// annotations is not looked at. An id without a path gives false before anything is created.
bool CLocalBinderDB::EnsureStarAnnotationFile(const std::string& id, const CStarAnnotationList& annotations) {
    if (GetStarAnnotationPath(id).empty())
        return false;
    if (ContentFileExists(23, id))
        return true;
    // The annotations go to a file in the temporary folder first, and the callback hands its path
    // to PutFile. The type number must be the one asked for above, or the next call would not find
    // the file.
    return starannotation_detail::WithStarAnnotationFile(
        GetTempFolderPath(), annotations, [&](const std::string& temp) { return PutFile(23, temp, id); });
}
