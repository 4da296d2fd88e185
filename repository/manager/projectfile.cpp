/*
 * Turns a case's project XML into an object and back, and opens or detaches the SQL Server
 * database it names. Load checks the document's shape first, then resolves the data directory,
 * then lets the data source read its own element with the version number just read; Save runs the
 * same path in reverse. Both directions share the path helpers at the top: ResolveBelow turns a
 * stored relative path into a full one, and RelativeBelow produces the form that ResolveBelow
 * accepts. Failures in Load and Save leave through RaiseFileError, which does not return, so the
 * code after a check can rely on it. DetachDatabase loads first and turns whatever is thrown into
 * a result code.
 */
#include "repository/manager/projectfile.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "platform/codepage/codepage.h"
#include "util/db/sandoriandbcreator.h"
#include "util/db/sqlserverpassword.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xmldoc.h"

#include <cstdarg>
#include <cstdio>
#include <limits>
#include <strings.h>
#include <vector>

namespace {

// Compared exactly, letter case included, when loading. Save spells the same root in its XML
// literal, so the two must change together.
constexpr char kRootElement[] = "QuovellaProject";
// Shared by three failures in Load: XML that does not parse, a different root element, and a
// missing "Files" or "SqlServer" element.
constexpr char kNotFormatted[] = "The file \"%s\" does not appear to be a properly formatted Quovella project file.\n";

using NGRepos::projectpath::IsSeparator;

// The letter test is spelled out for A to Z so that the answer does not depend on the C locale.
// "C:" and "C:name" count as having a drive, so a drive alone does not make a path absolute.
bool HasDrive(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// The path's names, "." and empty ones passed over, after its root.
std::vector<std::string> NamesOf(const std::string& path, size_t from) {
    std::vector<std::string> names;
    std::string name;
    // Runs one step past the last character so that the final name is pushed by the same branch as
    // the others. ".\a\\b" gives "a" and "b": the dot and the empty name between the two
    // separators are dropped, while ".." is kept for callers to refuse.
    for (size_t i = from; i <= path.size(); ++i) {
        if (i == path.size() || IsSeparator(path[i])) {
            if (!name.empty() && name != ".")
                names.push_back(name);
            name.clear();
        } else {
            name += path[i];
        }
    }
    return names;
}

// Where a path's names begin: after a drive, a share's two separators or a
// leading separator.
size_t RootLength(const std::string& path) {
    size_t n = HasDrive(path) ? 2 : 0;
    while (n < path.size() && IsSeparator(path[n]))
        ++n;
    return n;
}

// With a drive, a separator must follow it: "C:\x" is absolute, "C:x" is not. Without one, a
// leading slash or backslash is enough, which covers shares and native paths.
bool IsAbsolute(const std::string& path) {
    if (HasDrive(path))
        return path.size() > 2 && IsSeparator(path[2]);
    return !path.empty() && IsSeparator(path[0]);
}

// One backslash anywhere, or a drive, selects the backslash, so "C:/cases" is extended with "\"
// while "/cases" is extended with "/". A bare name without either gets "/".
char SeparatorFor(const std::string& path) {
    return path.find('\\') != std::string::npos || HasDrive(path) ? '\\' : '/';
}

bool SameName(const std::string& a, const std::string& b) {
    return codepage::AnsiUpper(a) == codepage::AnsiUpper(b);
}

// A text with the file path in it; the path is an argument, never the format.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up args, so the second pass needs its own copy, taken before the
    // measuring call.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A negative length means a formatting error and yields an empty text, as a zero length does.
    // The size leaves out the terminator, which the second call writes into the string's own
    // closing null, hence size() + 1 there.
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

// Being noreturn matters to the callers: Load uses its element pointers directly after a null
// check that ends here.
[[noreturn]] void RaiseFileError(const std::string& text) {
    THROW_SD_EXCEPTION(kSDErrorFile, text.c_str(), nullptr);
}

// A decimal number as the C library's atoi reads it, held to 32 bits: a
// number out of range takes the nearest end instead of wrapping round.
int32_t ReadDecimal(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping at 2147483648, one above the largest int32, on each digit keeps the 64-bit
        // product from overflowing however long the text is. That extra one lets "-2147483648"
        // come out exactly, while "99999999999" is cut to 2147483647 after the loop. Text without
        // leading digits gives 0.
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1)
            value = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// The stored path with ".mdf" in place of its extension.
std::string WithMdfExtension(const std::string& path) {
    size_t nameStart = 0;
    for (size_t i = 0; i < path.size(); ++i)
        if (IsSeparator(path[i]))
            nameStart = i + 1;
    const size_t dot = path.find_last_of('.');
    // A dot before the file name belongs to a folder: in "C:\a.b\case" the dot is at 4 and the
    // name starts at 7, so the result is "C:\a.b\case.mdf" and not "C:\a.mdf".
    if (dot == std::string::npos || dot < nameStart)
        return path + ".mdf";
    return path.substr(0, dot) + ".mdf";
}

bool IsYes(const std::string& text) { return strcasecmp(text.c_str(), "yes") == 0; }

}  // namespace

namespace NGRepos::projectpath {

// Looks at whole names, so "a..b" passes and "a\..\b" does not. The root is skipped first, which
// keeps "C:..\x" from hiding its ".." behind the drive.
bool HasParentName(const std::string& path) {
    for (const std::string& name : NamesOf(path, RootLength(path)))
        if (name == "..")
            return true;
    return false;
}

std::string FolderOf(const std::string& path) {
    size_t last = std::string::npos;
    for (size_t i = 0; i < path.size(); ++i)
        if (IsSeparator(path[i]))
            last = i;
    if (last == std::string::npos)
        return HasDrive(path) ? path.substr(0, 2) : std::string();
    // A separator that is part of the root stays.
    const size_t root = RootLength(path);
    // For "C:\case" the last separator is at 2 and the root is 3 long, so the whole root "C:\" is
    // returned; cutting at the separator would leave "C:", which IsAbsolute rejects. "C:\cases\x"
    // takes the last line and gives "C:\cases".
    if (last < root)
        return path.substr(0, root);
    return path.substr(0, last);
}

// Only the last extension goes: "C:\cases\a.b.xml" gives "a.b". Starting after the drive makes
// "C:a.xml" give "a".
std::string TitleOf(const std::string& path) {
    size_t start = HasDrive(path) ? 2 : 0;
    for (size_t i = 0; i < path.size(); ++i)
        if (IsSeparator(path[i]))
            start = i + 1;
    std::string name = path.substr(start);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string ResolveBelow(const std::string& folder, const std::string& relative) {
    if (relative.empty())
        return {};
    // Comes before the absolute test on purpose, so an absolute path holding ".." is refused too.
    // Callers see each refusal as an empty string.
    if (HasParentName(relative))
        return {};
    if (IsAbsolute(relative))
        return relative;
    // "C:name" names a place relative to some other current folder.
    if (HasDrive(relative))
        return {};
    // Splitting and rejoining drops "." names and changes either separator to the one the folder
    // uses: ".\Acme/data" below "C:\Cases" is joined as "Acme\data". A path of nothing but dots
    // and separators, such as ".\", has no names and is refused.
    const std::vector<std::string> names = NamesOf(relative, 0);
    if (names.empty())
        return {};
    const char separator = SeparatorFor(folder.empty() ? relative : folder);
    std::string joined;
    for (const std::string& name : names) {
        if (!joined.empty())
            joined += separator;
        joined += name;
    }
    return folder.empty() ? joined : StoredPathJoin(folder, joined);
}

// Compares name by name rather than by text prefix, so "C:\Cases2\x" is not taken to lie below
// "C:\Cases". Folder "C:\Cases" and target "c:\cases\Acme\db" give ".\Acme\db", with the target's
// own spelling kept.
std::string RelativeBelow(const std::string& folder, const std::string& target) {
    if (folder.empty() || target.empty() || IsAbsolute(folder) != IsAbsolute(target))
        return {};
    if (HasDrive(folder) != HasDrive(target) || (HasDrive(folder) && !SameName(folder.substr(0, 1), target.substr(0, 1))))
        return {};
    const std::vector<std::string> base = NamesOf(folder, RootLength(folder));
    const std::vector<std::string> names = NamesOf(target, RootLength(target));
    // The target needs at least one name more than the folder, so the folder itself gives the
    // empty answer. This also keeps names[i] in range in the loop below.
    if (names.size() <= base.size())
        return {};
    for (size_t i = 0; i < base.size(); ++i)
        if (base[i] == ".." || !SameName(base[i], names[i]))
            return {};
    const char separator = SeparatorFor(target);
    std::string relative = std::string(".") + separator;
    for (size_t i = base.size(); i < names.size(); ++i) {
        // A ".." further down could lead back out of the folder, and ResolveBelow would refuse it
        // on reading.
        if (names[i] == "..")
            return {};
        if (i > base.size())
            relative += separator;
        relative += names[i];
    }
    return relative;
}

}  // namespace NGRepos::projectpath

namespace NGRepos {

// ---- CQVDataSqlServer -------------------------------------------------------

void CQVDataSqlServer::SetCatalog(const std::string& catalog, const std::string& databaseFile) {
    // The kept description contains the catalog, so it is dropped here and built again on the next
    // request. Leaving out databaseFile also erases a path set earlier.
    m_catalog = catalog;
    m_databaseFile = databaseFile;
    m_description.clear();
}

bool CQVDataSqlServer::Open(CBinderDB* database, const std::string& projectPath, const std::string& caseName,
                            UpgradeCallbackPtr callback) {
    if (database == nullptr || database->GetConnected() == 1)
        return false;
    // The login is looked up by server name on each call and held in locals, so this object stores
    // neither user nor password.
    const CSqlServerPasswordReader logins;
    const std::string user = logins.GetUserName(m_server);
    const std::string password = logins.GetPassword(m_server);
    return database->Open(user, password, m_catalog, m_server, m_bLocal, projectPath, caseName, true, callback);
}

bool CQVDataSqlServer::Detach(const std::string& projectPath, bool flag) {
    const CSqlServerPasswordReader logins;
    return CSandorianDBCreator::DetachSqlDb(m_server, m_catalog, logins.GetUserName(m_server),
                                            logins.GetPassword(m_server), projectPath, m_bLocal, flag);
}

std::string CQVDataSqlServer::GetDescription() {
    if (m_description.empty()) {
        const std::string user = CSqlServerPasswordReader().GetUserName(m_server);
        // For a login of two characters, catalog "Acme" and server "HOST" this reads "SqlServer
        // User:** Cat:Acme Server:HOST".
        m_description = "SqlServer User:" + std::string(user.size(), '*') + " Cat:" + m_catalog + " Server:" + m_server;
    }
    return m_description;
}

bool CQVDataSqlServer::ReadXml(const XMLDoc& doc, _xmlNode* element, const std::string& projectPath,
                               int32_t version) {
    m_description.clear();
    m_databaseFile.clear();
    m_catalog = doc.GetAttributeValue(element, "Catalog");
    m_bLocal = IsYes(doc.GetAttributeValue(element, "Local"));
    m_server = doc.GetAttributeValue(element, "Server");
    std::string file;
    // Here the "Catalog" attribute holds a file path, not a catalog name. A refused path clears
    // the catalog, so IsValid fails and Load raises its error. A file without a "Version" element
    // arrives as version 0 and takes this branch as well.
    if (m_bLocal && version != 1) {
        file = projectpath::ResolveBelow(projectpath::FolderOf(projectPath), m_catalog);
        if (file.empty())
            m_catalog.clear();
    } else if (m_bLocal && m_catalog.empty()) {
        // A version 1 file names no catalog for a local case (nor does one
        // written in that version): its database lies beside the project.
        file = projectPath;
    }
    // Reached with a path for local sources only. A remote source, or a version 1 local one that
    // names its catalog, keeps the attribute's text and has no database file.
    if (!file.empty()) {
        m_databaseFile = WithMdfExtension(file);
        // The name the case creator gave the file's database.
        m_catalog = CSandorianDBCreator::EnsuredSQLCatalog(NativePath(StoredPath(m_databaseFile)).native());
    }
    return IsValid();
}

_xmlNode* CQVDataSqlServer::WriteXml(XMLDoc& doc, _xmlNode* parent, const std::string& projectPath,
                                     int32_t version) {
    XMLNodePtr element = doc.AppendElement(parent, "SqlServer");
    if (element == nullptr)
        return nullptr;
    // An attribute that is not stored fails the element, so that the save
    // is refused rather than writing a file without it.
    bool ok = true;
    if (!m_bLocal) {
        ok = doc.CreateAttribute(element, "Catalog", m_catalog);
    } else if (version != 1) {
        // The resolved file is preferred because the catalog may be a derived name from which the
        // path cannot be recovered. A file "C:\Cases\Acme\db.mdf" of a project in "C:\Cases" is
        // stored as ".\Acme\db.mdf", which ReadXml resolves again.
        const std::string file = m_databaseFile.empty() ? m_catalog : m_databaseFile;
        const std::string relative = projectpath::RelativeBelow(projectpath::FolderOf(projectPath), file);
        ok = doc.CreateAttribute(element, "Catalog", relative.empty() ? file : relative);
    }
    // The call stands before "&& ok" so that it runs even after an earlier failure, and one
    // failure is enough to make the result null.
    ok = doc.CreateAttribute(element, "Local", m_bLocal ? "Yes" : "No") && ok;
    ok = doc.CreateAttribute(element, "Server", m_server) && ok;
    return ok ? element : nullptr;
}

bool CQVDataSqlServer::IsValid() const { return !m_catalog.empty() && !m_server.empty(); }

// ---- CQVProjectFile ---------------------------------------------------------

CQVProjectFile::CQVProjectFile() = default;

// Works on the text of the path alone: nothing is read or created, and no data source is set, so
// Save refuses until one is supplied.
CQVProjectFile::CQVProjectFile(const std::string& casePath)
    : m_projectFilePath(casePath), m_projectName(projectpath::TitleOf(casePath)) {
    const std::string folder = projectpath::FolderOf(casePath);
    const std::string name = m_projectName + ".dir";
    m_dataDirectory = folder.empty() ? name : StoredPathJoin(folder, name);
}

CQVProjectFile::~CQVProjectFile() = default;

void CQVProjectFile::SetDataSource(CQVProjectDataSource* source) {
    // Resetting a unique_ptr to the pointer it already holds would delete the object and keep a
    // dangling pointer.
    if (source == m_pDataSource.get())
        return;
    m_pDataSource.reset(source);
}

bool CQVProjectFile::Load(const std::string& path) {
    // Set before any check, so the path stays remembered even when the load then fails. A path
    // remembered earlier is not replaced, though the file read is the one passed in.
    if (m_projectFilePath.empty())
        m_projectFilePath = path;
    if (!pathfs::PathExists(StoredPath(path)))
        RaiseFileError(FormatText("The file \"%s\" does not exist.\n", path.c_str()));

    XMLDoc doc;
    if (!doc.Load(path))
        RaiseFileError(FormatText(kNotFormatted, path.c_str()));
    const XMLNodePtr root = doc.GetRootElement();
    if (root == nullptr || doc.GetNodeName(root) != kRootElement)
        RaiseFileError(FormatText(kNotFormatted, path.c_str()));
    const XMLNodePtr version = doc.FindChildElement(root, "Version");
    const XMLNodePtr files = doc.FindChildElement(root, "Files");
    const XMLNodePtr database = doc.FindChildElement(root, "DataBase");
    const XMLNodePtr sqlServer = doc.FindChildElement(database, "SqlServer");
    if (files == nullptr || sqlServer == nullptr)
        RaiseFileError(FormatText(kNotFormatted, path.c_str()));

    // Members are overwritten from here on, after the structure has been checked. A throw further
    // down, for example over the data directory, leaves the name and version already replaced.
    m_projectName = doc.GetAttributeValue(root, "Name");
    m_nVersion = version != nullptr ? ReadDecimal(doc.GetAttributeValue(version, "VerNum")) : 0;

    const std::string stored = doc.GetAttributeValue(files, "Path");
    const std::string directory = projectpath::ResolveBelow(projectpath::FolderOf(path), stored);
    // The message shows the stored text when the path was refused, since there is no resolved one,
    // and the resolved directory when it is merely absent. The member is set after this test has
    // passed.
    if (directory.empty() || !pathfs::FolderExists(StoredPath(directory)))
        RaiseFileError(FormatText("The project data directory (\"%s\") \ncontained in \"%s\" \ndoes not appear to "
                                  "exist or is not accessible at this time.\n",
                                  (directory.empty() ? stored : directory).c_str(), path.c_str()));
    m_dataDirectory = directory;

    // This block and the next are optional: without the element the fields keep the values they
    // had before the call. The same holds for the creation date when its attribute is empty.
    if (const XMLNodePtr properties = doc.FindChildElement(root, "Properties")) {
        m_caseName = doc.GetAttributeValue(properties, "CaseName");
        m_clientMatter = doc.GetAttributeValue(properties, "ClientMatter");
        m_comments = doc.GetAttributeValue(properties, "Comments");
        const std::string created = doc.GetAttributeValue(properties, "DateCreated");
        if (!created.empty()) {
            int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
            // Fields it cannot read stay 0, which makes no valid date (below).
            (void)std::sscanf(created.c_str(), "%04d%02d%02d%02d%02d%02d", &year, &month, &day, &hour, &minute,
                              &second);
            // Fields that do not make a date leave it marked invalid.
            m_dateCreated.SetDateTime(year, month, day, hour, minute, second);
        }
    }
    if (const XMLNodePtr secure = doc.FindChildElement(root, "SecureProperties")) {
        m_bIsSecure = IsYes(doc.GetAttributeValue(secure, "IsSecure"));
        m_repositoryUID = doc.GetAttributeValue(secure, "RepositoryUID");
        m_caseUID = doc.GetAttributeValue(secure, "CaseUID");
    }

    auto* source = new CQVDataSqlServer;
    // Ownership passes before ReadXml, so a throw from there on does not leak the source. The raw
    // pointer stays usable because the project now holds the object.
    SetDataSource(source);
    if (!source->ReadXml(doc, sqlServer, path, m_nVersion))
        RaiseFileError(FormatText("The file \"%s\" does not appear to have valid database connection information.\n",
                                  path.c_str()));
    if (SDLoggingAtLevel(0))
        SDLogPPDebugF("QVProjectFile '%s' Read Successfully DataDir:%s", path.c_str(), m_dataDirectory.c_str());
    return true;
}

bool CQVProjectFile::Save(const std::string& path, bool overwrite) {
    // A data source of another class gives null here and is refused like a missing one, since
    // writing needs WriteXml. These checks come before the disk is touched.
    auto* source = dynamic_cast<CQVDataSqlServer*>(m_pDataSource.get());
    if (source == nullptr || !source->IsValid() || m_dataDirectory.empty())
        RaiseFileError(FormatText("Cannot write project file \"%s\".\n", path.c_str()));
    // An existing file is replaced whole when the new one is complete, never
    // deleted first: a failed save keeps it.
    if (pathfs::PathExists(StoredPath(path))) {
        if (!overwrite)
            RaiseFileError(FormatText("Cannot write project file \"%s\". File already exists.\n", path.c_str()));
        if (pathfs::FolderExists(StoredPath(path)))
            RaiseFileError("Failed to update project file.\n");
    }

    XMLDoc doc;
    if (!doc.LoadXML("<?xml version=\"1.0\" encoding=\"utf-8\"?><QuovellaProject/>"))
        RaiseFileError(FormatText("Cannot write project file \"%s\". Error during file save.\n", path.c_str()));
    const XMLNodePtr root = doc.GetRootElement();
    const std::string folder = projectpath::FolderOf(path);

    // Every attribute must land: a file missing one would be saved as if whole.
    bool built = true;
    // A failure sticks: the attribute is attempted first and its result combined with the earlier
    // ones, and built is tested once before saving.
    const auto attribute = [&](XMLNodePtr node, const char* name, const std::string& value) {
        built = doc.CreateAttribute(node, name, value) && built;
    };

    const XMLNodePtr version = doc.AppendElement(root, "Version");
    attribute(version, "VerNum", std::to_string(m_nVersion));

    const XMLNodePtr files = doc.AppendElement(root, "Files");
    const std::string relative = projectpath::RelativeBelow(folder, m_dataDirectory);
    attribute(files, "Path", relative.empty() ? m_dataDirectory : relative);

    const XMLNodePtr properties = doc.AppendElement(root, "Properties");
    attribute(properties, "CaseName", m_caseName);
    attribute(properties, "ClientMatter", m_clientMatter);
    attribute(properties, "Comments", m_comments);
    std::string created;
    // A date that is not valid is stored as an empty attribute, which Load passes over instead of
    // parsing.
    if (m_dateCreated.GetStatus() == COleDateTime::valid)
        created = FormatText("%04d%02d%02d%02d%02d%02d", m_dateCreated.GetYear(), m_dateCreated.GetMonth(),
                             m_dateCreated.GetDay(), m_dateCreated.GetHour(), m_dateCreated.GetMinute(),
                             m_dateCreated.GetSecond());
    attribute(properties, "DateCreated", created);

    const XMLNodePtr secure = doc.AppendElement(root, "SecureProperties");
    attribute(secure, "IsSecure", m_bIsSecure ? "Yes" : "No");
    attribute(secure, "RepositoryUID", m_repositoryUID);
    attribute(secure, "CaseUID", m_caseUID);

    const XMLNodePtr database = doc.AppendElement(root, "DataBase");
    // The order of the tests matters: SaveAs is reached after every attribute and the data
    // source's element have succeeded, so an incomplete document does not get to the disk.
    if (!built || source->WriteXml(doc, database, path, m_nVersion) == nullptr || !doc.SaveAs(path))
        RaiseFileError(FormatText("Cannot write project file \"%s\". Error during file save.\n", path.c_str()));
    return true;
}

// Runs a full Load into this object, replacing its fields and data source. The file must therefore
// pass all of Load's checks, the existing data directory included, before the detach is tried.
int32_t CQVProjectFile::DetachDatabase(const std::string& path, bool flag) {
    try {
        // Tested ahead of Load, which would throw for a missing file; the caller gets a code of
        // its own instead of a reported error.
        if (!pathfs::PathExists(StoredPath(path)))
            return kNoSuchFile;
        if (!Load(path))
            return kNotLoaded;
        auto* source = dynamic_cast<CQVDataSqlServer*>(m_pDataSource.get());
        return source != nullptr && source->Detach(path, flag) ? kDetached : kDetachFailed;
    } catch (CSDException* caught) {
        ReportSDException(TakeException(caught).release(), nullptr, true);
    } catch (CException* caught) {
        ReportMFCException(TakeException(caught).release(), nullptr);
    } catch (...) {
        // Reported to the user; the detach has failed either way.
        ReportUnknownException(nullptr);
    }
    return kDetachFailed;
}

}  // namespace NGRepos
