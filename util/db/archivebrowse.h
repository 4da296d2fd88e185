// Finding a transcript archive folder: the folder browser the add-transcript
// dialog shows, with the archive test (a folder holding at least one *.mdb
// file), the remembered folder ("ArchivePath" under the "Defaults" settings
// key) and the default folder "archives" (made when missing).
//
// The browser window itself belongs to the user interface: it implements
// IArchiveFolderBrowser and installs it with SetArchiveFolderBrowser; this
// library drives it through the calls below and holds no widget. Without an
// installed browser, BrowseForArchiveFolder answers false (as a cancel).
//
// Threads: the user-interface thread. Failures: a default folder that cannot
// be made is recorded in the error state and shown (XErrShowMessage);
// nothing throws except std::bad_alloc.
#pragma once

#include "util/settings.h"

#include <string>

class CArchiveBrowseDlg;

class IArchiveFolderBrowser {
public:
    virtual ~IArchiveFolderBrowser() = default;

    // Shows the browser modally, owned by owner, with the title, limited to
    // file-system folders. Calls events.OnInitialized once it is up and
    // events.OnSelectionChanged whenever the user selects a folder. True
    // with the chosen folder in chosen; false when the user cancels.
    virtual bool Browse(void* owner, const std::string& title, CArchiveBrowseDlg& events, std::string& chosen) = 0;
    // Calls the events make on the open browser.
    virtual void SetSelection(const std::string& folder) = 0;
    virtual void EnableOK(bool enable) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
};

// Installs the browser (none: no browser); returns the one before. The
// caller keeps ownership.
IArchiveFolderBrowser* SetArchiveFolderBrowser(IArchiveFolderBrowser* browser);
IArchiveFolderBrowser* GetArchiveFolderBrowser();

// The remembered archive folder.
class CArchiveBrowseSettings : public CDrxSettings {
public:
    std::string GetKeyName() const override { return "Defaults"; }
};

class CArchiveBrowseDlg {
public:
    static constexpr const char* kTitle = "Open Archive Folder";
    static constexpr const char* kArchiveText = "This is an archive folder. Press OK to open it.";
    static constexpr const char* kNoArchiveText = "No archive found in this folder.";
    static constexpr const char* kValueName = "ArchivePath";

    explicit CArchiveBrowseDlg(bool requireArchive) : m_bRequireArchive(requireArchive) {}
    virtual ~CArchiveBrowseDlg() = default;

    // Lets the user pick a folder; true with it in path (and remembered as
    // "ArchivePath"), false when cancelled or no browser is installed.
    static bool BrowseForArchiveFolder(void* owner, std::string& path, bool requireArchive);

    // The browser's events. Initialised: the default folder is made when
    // missing, and the remembered folder (default: that one) is selected.
    virtual void OnInitialized(IArchiveFolderBrowser& browser);
    // Selection changed: OK only for archive folders when an archive is
    // required; the status text says whether it is one.
    virtual void OnSelectionChanged(IArchiveFolderBrowser& browser, const std::string& folder);

    // An existing folder with at least one file matching *.mdb (without
    // regard to case).
    static bool IsArchiveFolder(const std::string& folder);
    // The program's archive folder: "archives" in the program's data folder
    // ($XDG_DATA_HOME/quovella, ~/.local/share/quovella when unset).
    static std::string DefaultArchiveFolder();

private:
    bool m_bRequireArchive;
};
