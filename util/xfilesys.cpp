#include "util/xfilesys.h"

#include <algorithm>

#include "base/sdexception.h"
#include "foundation/lencode.h"
#include "platform/codepage/codepage.h"
#include "platform/fs/fs.h"
#include "platform/spawn/spawn.h"
#include "util/cmdline.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xfilename.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>

bool g_xFoldersWithTrailingSeparator = true;

namespace {

constexpr size_t kCopyBlock = 16384;

std::string BaseOfNative(const std::string& native) {
    size_t slash = native.rfind('/');
    return slash == std::string::npos ? native : native.substr(slash + 1);
}

thread_local std::mt19937 t_random{std::random_device{}()};

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    if (passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
        return pw->pw_dir;
    }
    return {};
}

// A folder of user-dirs.dirs (XDG_DOCUMENTS_DIR="$HOME/Documents"), or
// ~/fallback when the file does not name it.
std::string UserDir(const char* key, const char* fallback) {
    const std::string home = HomeFolder();
    const std::string config = XdgUserFolder("XDG_CONFIG_HOME", ".config");
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    const std::string prefix = std::string(key) + "=\"";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) != 0 || line.back() != '"') {
            continue;
        }
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.rfind("$HOME", 0) == 0) {
            value = home + value.substr(5);
        }
        if (!value.empty() && value[0] == '/') {
            return value;
        }
    }
    return home.empty() ? std::string() : home + "/" + fallback;
}

bool MakeFolders(const std::string& native) {
    if (native.empty()) {
        return false;
    }
    XDirectory dir;
    // The folder may be missing: make it quietly, keeping the error state.
    XErrHandler saved;
    saved.Assign(*XErrGetHandler());
    bool ok = dir.Open(native, 0x03);
    XErrGetHandler()->Assign(saved);
    return ok;
}

std::string WithTrailing(std::string folder) {
    if (g_xFoldersWithTrailingSeparator && !folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

std::string Utf8Argument(const std::string& text) {
    return codepage::TextToUtf8(text);
}

}  // namespace

std::string XdgUserFolder(const char* variable, const char* fallbackUnderHome) {
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
        return value;
    }
    std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/" + fallbackUnderHome;
}

// ---- XFileSys --------------------------------------------------------------

int XFileSys::CopyFileExclusive(const std::string& source, const std::string& target) {
    // The copy appears under its name only when whole, and never over a file.
    platform::fs::FileReplacement::Options options;
    options.exclusive = true;
    return pathfs::ReplaceWithCopy(StoredPath(source), StoredPath(target), options);
}

int XFileSys::ReplaceWithCopy(const std::string& source, const std::string& target) {
    return ReplaceWithCopy(StoredPath(source), StoredPath(target));
}

int XFileSys::ReplaceWithCopy(const pathfs::FilePath& source, const pathfs::FilePath& target) {
    // An existing target (read-only or not, or a link) is replaced only by a
    // whole copy and stays as it was when the copy fails.
    platform::fs::FileReplacement::Options options;
    options.overwriteReadOnly = true;
    options.replaceLink = true;
    return pathfs::ReplaceWithCopy(source, target, options);
}

int XFileSys::ReplaceContents(const std::string& source, const std::string& target) {
    platform::fs::FileReplacement::Options options;
    options.overwriteReadOnly = true;
    return pathfs::ReplaceContentsWithFile(StoredPath(source), StoredPath(target), options);
}

bool XFileSys::CopyFile(const std::string& source, const std::string& target) {
    const int e = ReplaceWithCopy(source, target);
    if (e != 0) {
        std::string details;
        FormatSDError(details, "Unable to copy %s to %s: %s", source.c_str(), target.c_str(),
                      GetSystemErrorText(e).c_str());
        ThrowSDExceptionFn(kSDErrorFile, "File Copy Error", details.c_str(), ".\\xfilesys", __LINE__, true);
    }
    return true;
}

bool XFileSys::GetFileStatus(const std::string& path, XFileStatus& record) {
    const std::string native = NativePath(StoredPath(path)).native();
    struct stat st;
    if (platform::fs::Current().Stat(native.c_str(), &st) != 0) {
        return false;
    }
    return XStatNative(native, &record);
}

bool XFileSys::SetFileStatus(const std::string& path, const XFileStatus& record) {
    const std::string native = NativePath(StoredPath(path)).native();
    auto failWith = [&](int cErrno) {
        ReportError(cErrno, path.c_str());
        return false;
    };
    uint8_t current = 0;
    if (int e = XFile::GetAttributes(path, &current); e != 0) {
        return failWith(e);
    }
    const uint8_t wanted = record.attributes & kXAttrReadOnly;
    const bool differ = (current & kXAttrReadOnly) != wanted;
    bool setAlready = false;
    if (differ && (current & kXAttrReadOnly) != 0) {
        if (int e = XFile::SetAttributes(path, record.attributes); e != 0) {
            return failWith(e);
        }
        setAlready = true;
    }
    if (record.modificationTime != 0) {
        timespec times[2];
        times[0].tv_nsec = record.accessTime != 0 ? 0 : UTIME_OMIT;
        times[0].tv_sec = record.accessTime;
        times[1].tv_sec = record.modificationTime;
        times[1].tv_nsec = 0;
        int e = 0;
        if (platform::fs::Current().SetPathTimes(native.c_str(), times) != 0) {
            e = errno;
        }
        if (e != 0) {
            errno = e;
            return failWith(MapSystemErrorToErrno());
        }
    }
    if (differ && !setAlready) {
        if (int e = XFile::SetAttributes(path, record.attributes); e != 0) {
            return failWith(e);
        }
    }
    return true;
}

bool XFileSys::CopyFileTo(const std::string& path, XFile& target) {
    XFile in;
    if (!in.Open(path, kXFileModeRead)) {
        return false;
    }
    std::vector<char> buffer(kCopyBlock);
    for (;;) {
        int32_t n = in.Read(buffer.data(), static_cast<uint32_t>(buffer.size()));
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        if (!target.Write(buffer.data(), static_cast<uint32_t>(n))) {
            return false;
        }
    }
}

bool XFileSys::CopyFileWithStatus(const std::string& source, const std::string& target,
                                  bool clearReadOnly, bool createFolder) {
    XFileStatus record;
    if (!GetFileStatus(source, record)) {
        ReportError(ENOENT, source.c_str());
        return false;
    }
    if (createFolder) {
        XFileName name(target);
        const std::string folder = name.GetFolder();
        XDirectory dir;
        if (!folder.empty()) {
            dir.SetName(folder);
            if (!dir.Exists() && !dir.Open(folder, 0x03)) {
                return false;
            }
        }
    }
    XFile out;
    if (!out.Open(target, kXFileModeWrite)) {
        return false;
    }
    if (!CopyFileTo(source, out)) {
        // The replacement is dropped: an old target stays as it was, and a
        // new one never appears.
        out.Abandon();
        return false;
    }
    if (!out.Close()) {
        return false;
    }
    if (clearReadOnly) {
        record.attributes &= static_cast<uint8_t>(~kXAttrReadOnly);
    }
    return SetFileStatus(target, record);
}

bool XFileSys::MakeTempFileNameIn(const char* prefix, const char* folder, std::string& name) {
    const std::string storedFolder = folder != nullptr && *folder != '\0' ? folder : GetTempFolderPath();
    std::string pre = prefix != nullptr ? prefix : "~sfx";
    if (pre.size() > 3) {
        pre.resize(3);
    }
    const std::string nativeFolder = NativePath(StoredPath(storedFolder)).native();
    std::string tmpl = nativeFolder;
    if (!tmpl.empty() && tmpl.back() != '/') {
        tmpl += '/';
    }
    // The prefix is a name, not a path: taken as it is (a path look-up
    // would list the working folder for it), separators made harmless.
    std::replace(pre.begin(), pre.end(), '\\', '_');
    std::replace(pre.begin(), pre.end(), '/', '_');
    tmpl += pre + "XXXXXX.tmp";
    platform::fs::FileSystem& files = platform::fs::Current();
    int fd = files.MakeTemp(tmpl, 4);
    if (fd < 0) {
        XErrReport("XERR_DEVICETEMPLIMIT", m_name.c_str());
        return false;
    }
    (void)files.Close(fd);  // nothing was written through it
    name = StoredPathJoin(storedFolder, StoredNameFromNative(BaseOfNative(tmpl)));
    return true;
}

bool XFileSys::MakeTempFileName(const char* prefix, std::string& name) {
    return MakeTempFileNameIn(prefix, nullptr, name);
}

bool XFileSys::MakeUniqueTempFile(const char* prefix, const char* folder, std::string& path,
                                  const char* extension) {
    XFileName name;
    if (folder != nullptr && *folder != '\0') {
        name.SetDirectory(folder);
    }
    name.SetExtension(extension != nullptr && *extension != '\0' ? extension : "tmp");
    std::string pre = prefix != nullptr ? prefix : "~sfx";
    if (pre.size() > 4) {
        pre.resize(4);
    }
    for (int attempt = 0; attempt < 128; ++attempt) {
        std::string title = pre;
        for (int k = 0; k < 2; ++k) {
            unsigned byte = t_random() & 0xFF;
            title += QVFC::HexDigitChar(byte >> 4);
            title += QVFC::HexDigitChar(byte);
        }
        name.SetTitle(title);
        const std::string full = name.GetFullPath();
        // O_EXCL: the name is ours only when we made the file.
        platform::fs::FileSystem& files = platform::fs::Current();
        int fd = pathfs::Open(StoredPath(full), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) {
            continue;
        }
        (void)files.Close(fd);  // nothing was written through it
        path = full;
        return true;
    }
    XErrReport("XERR_DEVICETEMPLIMIT", m_name.c_str());
    return false;
}

bool XFileSys::MakeUniqueTempFile(const char* prefix, std::string& path, const char* extension) {
    const std::string folder = GetTempFolderPath();
    return MakeUniqueTempFile(prefix, folder.c_str(), path, extension);
}

int XFileSys::Execute(const std::string& program, const std::string& arguments, int /*showState*/,
                      bool /*waitUntilIdle*/) {
    const std::string commandLine = "\"" + program + "\" " + arguments;
    std::vector<std::string> args = SplitCommandLine(commandLine);
    if (args.empty() || args[0].empty()) {
        ReportExecError(ENOENT, commandLine);
        return 0;
    }
    // A program named with a folder is a stored path; a bare name is looked
    // up on PATH.
    if (args[0].find_first_of("\\/") != std::string::npos) {
        args[0] = NativePath(StoredPath(args[0])).native();
    }
    for (size_t i = 1; i < args.size(); ++i) {
        args[i] = Utf8Argument(args[i]);
    }
    spawn::Options options;
    options.stdinPath.reset();  // the program shares our standard streams
    pid_t pid = 0;
    int e = spawn::Start(args, options, &pid);
    if (e != 0) {
        ReportExecError(e, commandLine);
        return 0;
    }
    // Nobody waits for the program; reap it so that it leaves no zombie.
    spawn::ReapInBackground(pid);
    return kExecuteStarted;
}

void XFileSys::DeleteFilesIn(const std::string& folder) {
    XFindHandle search;
    XFindData data;
    if (!search.First(StoredPathJoin(folder, "*"), &data)) {
        return;
    }
    do {
        const std::string stored = StoredPathJoin(folder, data.name);
        if (pathfs::Remove(StoredPath(stored)) == 0) {
            continue;
        }
        ReportError(MapSystemErrorToErrno(), stored.c_str());
    } while (search.Next(&data));
}

bool XFileSys::FindFirst(const std::string& pattern, XFindData& data) {
    return m_find.First(pattern, &data);
}

bool XFileSys::FindNext(XFindData& data) {
    return m_find.Next(&data);
}

void XFileSys::FindClose() {
    m_find.Close();
}

// ---- free functions --------------------------------------------------------

int FileReadError(const std::string& path) {
    if (path.empty())
        return ENOENT;
    const pathfs::FilePath file{StoredPath(path)};
    struct stat st {};
    if (pathfs::Stat(file, &st) != 0)
        return errno != 0 ? errno : ENOENT;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    const int fd = pathfs::Open(file, O_RDONLY, 0);
    if (fd < 0)
        return errno != 0 ? errno : EACCES;
    (void)platform::fs::Current().Close(fd);  // nothing was written through it
    return 0;
}

std::string FileReadErrorText(const std::string& path, int error) {
    return "Unable to open " + path + ": " + GetSystemErrorText(error) + ".";
}

bool IsAbsolutePath(std::string_view text) {
    if (!text.empty() && text[0] == '/') {
        return true;
    }
    if (text.size() < 2) {
        return false;
    }
    const char c = text[0];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return (letter && text[1] == ':') || (text[0] == '\\' && text[1] == '\\');
}

std::string GetModulePath() {
    char buffer[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string GetTempFolderPath() {
    std::string folder;
    if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') {
        folder = tmp;
    } else {
        folder = "/tmp";
    }
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

uint64_t GetFileSizeByName(const std::string& path) {
    struct stat st;
    if (pathfs::Stat(StoredPath(path), &st) != 0 || !S_ISREG(st.st_mode)) {
        return 0;
    }
    return static_cast<uint64_t>(st.st_size);
}

int64_t GetStreamLength(FILE* stream) {
    if (stream == nullptr || std::fseek(stream, 0, SEEK_END) != 0) {
        return -1;
    }
    long length = std::ftell(stream);
    std::fseek(stream, 0, SEEK_SET);
    return length;
}

bool ClearFileAttributes(const std::string& path) {
    return XFile::SetAttributes(path, 0) == 0;
}

// ---- well-known folders ----------------------------------------------------

XCommonFolders& GetCommonFolders() {
    static XCommonFolders folders;
    return folders;
}

void AppendAppSubfolders(std::string& out, bool withCompany, bool withProduct, const std::string& base) {
    XCommonFolders& folders = GetCommonFolders();
    out = base;
    while (out.size() > 1 && out.back() == '/') {
        out.pop_back();
    }
    const bool both = withCompany && withProduct;
    if (!(both && (folders.companyName.empty() || folders.productName.empty()))) {
        if (withCompany && !folders.companyName.empty()) {
            out += "/" + folders.companyName;
            if (MakeFolders(out)) {
                folders.subfolderCreated = true;
            }
        }
        if (withProduct && !folders.productName.empty()) {
            out += "/" + folders.productName;
            if (MakeFolders(out)) {
                folders.subfolderCreated = true;
            }
        }
    }
    out = WithTrailing(out);
}

void GetAppDataFolder(std::string& out, bool withSubfolders, const std::string& base) {
    AppendAppSubfolders(out, withSubfolders, withSubfolders, base);
}

void InitCommonFolders() {
    XCommonFolders& f = GetCommonFolders();
    const std::string data = XdgUserFolder("XDG_DATA_HOME", ".local/share");
    const std::string config = XdgUserFolder("XDG_CONFIG_HOME", ".config");

    // create: made when missing. A folder that cannot be named keeps its
    // old text.
    auto set = [](std::string& field, const std::string& path, bool create) {
        if (path.empty()) {
            return;
        }
        if (create) {
            MakeFolders(path);
        }
        field = WithTrailing(path);
    };
    set(f.sharedTemplates, UserDir("XDG_TEMPLATES_DIR", "Templates"), true);
    set(f.sharedStartMenu, data.empty() ? data : data + "/applications", true);
    set(f.sharedPrograms, data.empty() ? data : data + "/applications", true);
    set(f.sharedStartup, config.empty() ? config : config + "/autostart", true);
    set(f.sharedDesktop, UserDir("XDG_DESKTOP_DIR", "Desktop"), true);
    set(f.sharedFavourites, data.empty() ? data : data + "/favorites", true);
    set(f.personalDocuments, UserDir("XDG_DOCUMENTS_DIR", "Documents"), false);
    set(f.userAppData, config, true);
    const std::string documents = UserDir("XDG_DOCUMENTS_DIR", "Documents");
    if (!documents.empty()) {
        AppendAppSubfolders(f.sharedDocuments, true, true, documents);
    }
    if (!data.empty()) {
        MakeFolders(data);
        AppendAppSubfolders(f.sharedAppData, true, true, data);
    }
    const std::string module = GetModulePath();
    const std::string moduleFolder = module.substr(0, module.rfind('/') == std::string::npos ? 0 : module.rfind('/'));
    if (!moduleFolder.empty()) {
        const size_t up = moduleFolder.rfind('/');
        set(f.programFiles, up == std::string::npos || up == 0 ? std::string("/") : moduleFolder.substr(0, up), false);
        f.moduleFolder = moduleFolder + "/";
    }
    f.initialised = true;
}
