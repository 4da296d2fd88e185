#include "util/dialogfolders.h"

#include "base/sdlogger.h"
#include "base/lascii.h"
#include "base/lfiletest.h"
#include "util/xfilesys.h"

#include <cstdlib>
#include <map>

namespace {

// This session's choices: newer than the store, and all there is when the
// store cannot be written.
std::map<std::string, std::string>& SessionFolders()
{
    static std::map<std::string, std::string> folders;
    return folders;
}

bool IsFolder(const std::string& path)
{
    return !path.empty() && QVFC::FolderExists(path);
}

std::string WithoutTrailingSlash(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

}  // namespace

std::string CFileDialogFolders::Remembered(const std::string& kind)
{
    if (kind.empty())
        return {};
    const auto session = SessionFolders().find(kind);
    if (session != SessionFolders().end())
        return IsFolder(session->second) ? session->second : std::string();
    CFileDialogFolders store;
    std::string folder;
    store.GetString(kind.c_str(), folder, "");
    return IsFolder(folder) ? folder : std::string();
}

bool CFileDialogFolders::Remember(const std::string& kind, const std::string& chosenPath)
{
    const size_t slash = chosenPath.find_last_of('/');
    if (slash == std::string::npos)
        return false;
    const std::string folder = slash == 0 ? std::string("/") : chosenPath.substr(0, slash);
    if (!kind.empty())
        SessionFolders()[kind] = folder;
    SessionFolders()[kAnyKind] = folder;

    CFileDialogFolders store;
    SettingsBatch batch;
    bool written = store.WriteString(kAnyKind, folder);
    if (!kind.empty() && kind != kAnyKind)
        written = store.WriteString(kind.c_str(), folder) && written;
    const bool stored = batch.Commit() && written;
    // Without a settings root there is no store to fail (tests, tools).
    if (!stored && SettingsRootKeyPath())
        SDLogPPWarn("The folder \"" + folder + "\" of the file dialogs (" + kind +
                    ") was not stored; it is kept until the program ends.");
    return stored;
}

void CFileDialogFolders::ForgetAll()
{
    SessionFolders().clear();
    CFileDialogFolders store;
    store.DeleteSettingsKey();
}

void CFileDialogFolders::ForgetSession()
{
    SessionFolders().clear();
}

std::string FileDialogStartFolder(const std::string& kind)
{
    std::string folder = CFileDialogFolders::Remembered(kind);
    if (folder.empty())
        folder = CFileDialogFolders::Remembered(CFileDialogFolders::kAnyKind);
    if (!folder.empty())
        return folder;
    if (!GetCommonFolders().initialised)
        InitCommonFolders();
    const std::string documents = WithoutTrailingSlash(GetCommonFolders().personalDocuments);
    if (IsFolder(documents))
        return documents;
    const char* home = std::getenv("HOME");
    return home != nullptr && IsFolder(home) ? std::string(home) : std::string("/");
}

std::string SafeFileNameOf(std::string title, char replacement)
{
    for (char& c : title) {
        switch (c) {
        case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '*': case '?':
            c = replacement;
            break;
        default:
            break;
        }
    }
    return title;
}

std::string FileDialogKindOf(const std::string& defaultExtension, bool open)
{
    const std::string kind = QVFC::ToAsciiLower(
        !defaultExtension.empty() && defaultExtension[0] == '.' ? defaultExtension.substr(1) : defaultExtension);
    if (!kind.empty())
        return kind;
    return open ? "Open" : "Save";
}
