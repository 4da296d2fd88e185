#include "util/db/archivebrowse.h"

#include "util/xdirectory.h"
#include "util/xerr.h"
#include "util/xfilesys.h"

#include "base/sdlogger.h"


namespace {

IArchiveFolderBrowser* g_browser = nullptr;

// Remembered paths are read into a buffer of this size (with the zero).
constexpr uint32_t kPathChars = 256;

}  // namespace

IArchiveFolderBrowser* SetArchiveFolderBrowser(IArchiveFolderBrowser* browser) {
    IArchiveFolderBrowser* before = g_browser;
    g_browser = browser;
    return before;
}

IArchiveFolderBrowser* GetArchiveFolderBrowser() {
    return g_browser;
}

std::string CArchiveBrowseDlg::DefaultArchiveFolder() {
    const std::string base = XdgUserFolder("XDG_DATA_HOME", ".local/share");
    return base.empty() ? std::string() : base + "/quovella/archives";
}

bool CArchiveBrowseDlg::IsArchiveFolder(const std::string& folder) {
    // A quiet look first: a folder that is not there is not an error here.
    XFileStatus status;
    if (folder.empty() || !XFileSys().GetFileStatus(folder, status) || !(status.attributes & kXAttrFolder))
        return false;
    std::string pattern = folder;
    while (pattern.size() > 1 && (pattern.back() == '/' || pattern.back() == '\\'))
        pattern.pop_back();
    XFindHandle find;
    XFindData data;
    bool more = find.First(pattern + "/*.mdb", &data);
    while (more) {
        if (!(data.status.attributes & kXAttrFolder))
            return true;
        more = find.Next(&data);
    }
    return false;
}

void CArchiveBrowseDlg::OnInitialized(IArchiveFolderBrowser& browser) {
    const std::string folder = DefaultArchiveFolder();
    XDirectory dir;
    // Mode 0x03: create the folder, with its missing parents.
    if (!dir.Open(folder, 0x03)) {
        XErrShowMessage();
        return;
    }
    CArchiveBrowseSettings settings;
    std::string stored;
    settings.GetString(kValueName, stored, folder.c_str(), kPathChars);
    browser.SetSelection(stored);
}

void CArchiveBrowseDlg::OnSelectionChanged(IArchiveFolderBrowser& browser, const std::string& folder) {
    const bool archive = IsArchiveFolder(folder);
    if (m_bRequireArchive)
        browser.EnableOK(archive);
    browser.SetStatusText(archive ? kArchiveText : kNoArchiveText);
}

bool CArchiveBrowseDlg::BrowseForArchiveFolder(void* owner, std::string& path, bool requireArchive) {
    IArchiveFolderBrowser* browser = GetArchiveFolderBrowser();
    if (!browser) {
        SDLOG_ERROR("No folder browser is installed");
        return false;
    }
    CArchiveBrowseDlg events(requireArchive);
    std::string chosen;
    if (!browser->Browse(owner, kTitle, events, chosen))
        return false;
    path = chosen;
    CArchiveBrowseSettings settings;
    (void)settings.WriteString(kValueName, path);  // only the folder offered next time; the choice stands
    return true;
}
