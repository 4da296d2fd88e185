// A case's content files.
#include "binderdb/contentfiles.h"

#include "base/sdlogger.h"
#include "platform/fs/fs.h"
#include "util/nativepath.h"
#include "util/xfilesys.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace fs = platform::fs;

namespace {

// Guards g_definitionFolder, which the whole process shares; readers take a copy while holding it.
std::mutex g_definitionMutex;
std::string g_definitionFolder;

// False for a plain file and also for a path that cannot be examined, since a failed Stat counts
// as no folder.
bool IsContentFolder(const std::string& path) {
    struct stat st {};
    return fs::Current().Stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ContentPathExists(const std::string& path) {
    struct stat st {};
    return fs::Current().Stat(path.c_str(), &st) == 0;
}

// One folder; 0 or the errno (an existing folder is no failure).
int MakeOneContentFolder(const std::string& path) {
    if (fs::Current().MakeFolder(path.c_str(), 0777) == 0)
        return 0;
    // Saved at once, because the Stat inside IsContentFolder may overwrite errno.
    const int error = errno;
    // EEXIST passes only when a folder is there, which also covers another process making it
    // first; a plain file in the way stays an error.
    return error == EEXIST && IsContentFolder(path) ? 0 : error;
}

// The folder with every missing parent.
int MakeContentFolders(const std::string& path) {
    if (path.empty())
        return ENOENT;
    if (IsContentFolder(path))
        return 0;
    // Parents are made from the top down: for "/a/b/c" the recursion reaches "/a", whose slash is
    // at 0, makes it directly, then makes "/a/b" and "/a/b/c" on the way back. A relative name
    // without a slash ends the recursion too. The first parent that fails ends the work with its
    // errno.
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        if (int e = MakeContentFolders(path.substr(0, slash)))
            return e;
    }
    return MakeOneContentFolder(path);
}

void LogContentFolderFailure(const std::string& folder, int error) {
    SDLogPPErrorF("Failed to create directory %s GetLastError() = %d", folder.c_str(), error);
}

void CopyContentDefinition(const std::string& name, const std::string& folder) {
    // Plain joining works because GetDefinitionFolder ends its answer with a separator; the folder
    // argument must end with one as well.
    const std::string source = CBinderContentFiles::GetDefinitionFolder() + name;
    const std::string target = folder + name;
    if (int e = fs::ReplaceWithCopy(source, target, {}))
        SDLogPPErrorF("Failed to copy file %s to %s GetLastError() = %d", source.c_str(), target.c_str(), e);
}

bool SameContentPath(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    // Different spellings or links can lead to one file, so device and inode decide. If either
    // path cannot be examined the answer is false, and PutFile goes on to copy.
    struct stat sa {}, sb {};
    return fs::Current().Stat(a.c_str(), &sa) == 0 && fs::Current().Stat(b.c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

std::string CBinderContentFiles::ReplaceExtension(const std::string& path, const std::string& ext) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // The dot must lie in the last component and not be its first character. "/c/case.mdf" becomes
    // "/c/case.dir", while "/c.d/case" and "/c/.case" keep their whole text and get ".dir"
    // appended.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
        return path.substr(0, dot) + ext;
    return path + ext;
}

std::string CBinderContentFiles::ContentRootOf(const std::string& projectPath) {
    return ReplaceExtension(projectPath, ".dir");
}

// A NUL is refused because paths reach the file system through c_str(), which would end at it and
// lose the rest of the name and the extension.
bool CBinderContentFiles::IsSafeContentName(const std::string& name) {
    // Dots inside a name ("a..b", "x." and its "x..ptx") are the name's own.
    return !name.empty() && name != "." && !HasParentComponent(name) && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

std::string CBinderContentFiles::SubFolder(const char* name) const {
    return GetProjectFolder() + "/" + name + "/";
}

std::string CBinderContentFiles::ContentFile(const char* folder, const std::string& name, const char* ext) const {
    if (!IsSafeContentName(name)) {
        // Only the length is logged, not the refused text.
        SDLogPPErrorF("A content file name was refused: %zu characters", name.size());
        return {};
    }
    return SubFolder(folder) + name + ext;
}

std::string CBinderContentFiles::GetTranscriptPath(const std::string& id, bool realtime) {
    return ContentFile("Transcripts", id, realtime ? ".rtx" : ".ptx");
}
std::string CBinderContentFiles::GetVideoPath(const std::string& id) { return ContentFile("Video", id, ".xml"); }
std::string CBinderContentFiles::GetExhibitPath(const std::string& id) { return ContentFile("Exhibits", id, ".pex"); }
std::string CBinderContentFiles::GetOCRPath(const std::string& id) { return ContentFile("OCR", id, ".xml"); }
std::string CBinderContentFiles::GetResearchPath(const std::string& id) { return ContentFile("Research", id, ".pex"); }
std::string CBinderContentFiles::GetPleadingPath(const std::string& id) { return ContentFile("Pleadings", id, ".pex"); }
std::string CBinderContentFiles::GetExhibitPath(const std::string& id, bool /*flag*/, int32_t /*named*/) {
    return ContentFile("Exhibits", id, ".pex");
}
std::string CBinderContentFiles::GetResearchPath(const std::string& id, bool /*flag*/, int32_t /*named*/) {
    return ContentFile("Research", id, ".pex");
}
std::string CBinderContentFiles::GetPleadingPath(const std::string& id, bool /*flag*/, int32_t /*named*/) {
    return ContentFile("Pleadings", id, ".pex");
}
std::string CBinderContentFiles::GetOutlinePath(const std::string& id) { return ContentFile("Outlines", id, ".pex"); }
std::string CBinderContentFiles::GetStarAnnotationPath(const std::string& id) {
    return ContentFile("StarAnnotations", id, ".xml");
}
std::string CBinderContentFiles::GetResultsXMLPath(const std::string& report) const {
    return ContentFile("Results", report, ".xml");
}
std::string CBinderContentFiles::GetReportResultsFile(const std::string& report) const {
    return ContentFile("Results", report, ".dat");
}
std::string CBinderContentFiles::GetResultsFolder() const { return GetProjectFolder() + "/Results"; }
std::string CBinderContentFiles::GetWordIndexFolder() const { return GetProjectFolder() + "/words.ftr/"; }
std::string CBinderContentFiles::GetCaseIniPath() const { return GetProjectFolder() + "/Case.ini"; }

// The path getters called here are virtual, so a derived class that overrides them also redirects
// the existence test, PutFile and DeleteContentFile.
std::string CBinderContentFiles::GetContentPath(int dataType, const std::string& id) {
    switch (dataType) {
    // Type 0 means the ".ptx" file here; the ".rtx" path is reached only through GetTranscriptPath
    // with realtime set.
    case 0: return GetTranscriptPath(id, false);
    case 12: return GetExhibitPath(id);
    case 19: return GetPleadingPath(id);
    case 20: return GetResearchPath(id);
    case 23: return GetStarAnnotationPath(id);
    case 25: return GetVideoPath(id);
    case 30: return GetOutlinePath(id);
    case 31: return GetOCRPath(id);
    default: break;
    }
    SDLogPPErrorF("CBinderDB::GetContentPath failed to get the path for type %d", dataType);
    return {};
}

bool CBinderContentFiles::ContentFileExists(int dataType, const std::string& id) {
    const std::string path = GetContentPath(dataType, id);
    return !path.empty() && ContentPathExists(path);
}

bool CBinderContentFiles::PutFile(int dataType, const std::string& source, const std::string& id) {
    const std::string target = GetContentPath(dataType, id);
    if (target.empty() || source.empty())
        return false;
    // Source already is the target, so there is nothing to copy and the call succeeds without
    // touching the file.
    if (SameContentPath(source, target))
        return true;
    if (dataType == 23 || dataType == 30) {
        const std::string folder = target.substr(0, target.find_last_of('/'));
        // Makes one level only, so the content root must exist already; otherwise this fails
        // before any copy is tried.
        if (int e = MakeOneContentFolder(folder)) {
            LogContentFolderFailure(folder, e);
            return false;
        }
    }
    constexpr int kAttempts = 10;
    // Any error is retried, whatever its cause. The tenth failure returns without a pause, so at
    // the default 500 ms the waits add up to 9 x 500 = 4500 ms on the calling thread.
    for (int attempt = 1;; ++attempt) {
        fs::FileReplacement::Options options;
        options.overwriteReadOnly = true;
        const int error = fs::ReplaceWithCopy(source, target, options);
        if (error == 0)
            return true;
        if (attempt == kAttempts) {
            SDLogPPErrorF("Failed to copy file %s to %s GetLastError() = %d", source.c_str(), target.c_str(), error);
            return false;
        }
        SDLogPPWarnF("Failed to copy file %s to %s GetLastError() = %d", source.c_str(), target.c_str(), error);
        std::this_thread::sleep_for(std::chrono::milliseconds(m_nRetryWaitMs));
    }
}

bool CBinderContentFiles::DeleteContentFile(int dataType, const std::string& id) {
    const std::string target = GetContentPath(dataType, id);
    if (target.empty())
        return false;
    // Only type 0 treats a missing file as success; for other types the final Remove fails and the
    // answer is false.
    if (dataType == 0 && !ContentPathExists(target))
        return true;
    const std::string stars = GetStarAnnotationPath(id);
    // For type 23 both paths are equal, and removing the file here would make the final Remove
    // fail. The result of this removal is ignored: the answer depends on the item's own file.
    if (!stars.empty() && stars != target && ContentPathExists(stars))
        fs::Current().Remove(stars.c_str());
    return fs::Current().Remove(target.c_str()) == 0;
}

void CBinderContentFiles::SetDefinitionFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_definitionMutex);
    // An empty folder stays empty, which brings back the default place; testing empty() first also
    // keeps back() off an empty string.
    g_definitionFolder = folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

std::string CBinderContentFiles::GetDefinitionFolder() {
    {
        std::lock_guard<std::mutex> lock(g_definitionMutex);
        if (!g_definitionFolder.empty())
            return g_definitionFolder;
    }
    const std::string module = GetModulePath();
    // For a module "/opt/app/prog" this gives "/opt/app/XML/". Without a slash, npos + 1 wraps to
    // 0 and the result is the relative "XML/".
    return module.substr(0, module.find_last_of('/') + 1) + "XML/";
}

bool CBinderContentFiles::CreateContentFolders(const std::string& projectPath) {
    const std::string root = ContentRootOf(projectPath);
    if (int e = MakeContentFolders(root))
        LogContentFolderFailure(root, e);
    // Answers the folder path even when making it failed, so one failure does not stop the rest of
    // the layout; a copy into that folder then logs its own error.
    auto make = [&](const char* name) {
        const std::string folder = root + "/" + name;
        if (int e = MakeOneContentFolder(folder))
            LogContentFolderFailure(folder, e);
        return folder + "/";
    };
    make("Exhibits");
    // The argument is evaluated before the call, so the folder is made before the definition is
    // copied into it.
    CopyContentDefinition("ocr2002_11_07.dtd", make("OCR"));
    // "users.tbl" is made as a folder like the others, despite its file-like name.
    for (const char* name : {"Results", "Transcripts", "Research", "Pleadings", "Outlines", "users.tbl", "StarAnnotations"})
        make(name);
    CopyContentDefinition("bndr2001_02_12.dtd", make("Video"));
    return true;
}
