// The cover-page information file: "CoverPageInfo.xml" in the bundle data
// folder (BundleDataFolder, bundle/datafolder.h), from which the cover-page preview takes the open
// bundle's case, client and publisher data. Write keeps the file that was
// there as "CoverPageInfo.bak" and writes the bundle's data in its place;
// Restore puts the kept file back byte for byte (or, when there was none,
// removes the one Write made), so the data folder ends as it began.
//
// The new file is written beside the old one and renamed over it, so a
// failed write leaves the old file whole and answers false.
//
// The Logo line names the logo in the bundle's working folder: the folder of
// its document, or for a bundle without one the folder the installed
// working-folder source answers (the bundle manager's, for its open bundle;
// installed by InstallBundleLibraryDefaults). The file never looks up the
// manager itself.
//
// Threads: the user-interface thread. Nothing throws but std::bad_alloc.
#pragma once

#include "util/settings.h"

#include <functional>
#include <string>

class CPubBundle;

inline constexpr char kCoverPageInfoFile[] = "CoverPageInfo.xml";
inline constexpr char kCoverPageInfoBackup[] = "CoverPageInfo.bak";

// The address used for a publisher without a scheduling page: value
// "DefaultSchedulingPage" of key "CoverPageInfo" below the settings root;
// empty when unset.
class CCoverPageInfoSettings : public CDrxSettings {
public:
    std::string GetKeyName() const override { return "CoverPageInfo"; }
    std::string GetDefaultSchedulingPage();
    bool SetDefaultSchedulingPage(const std::string& address);
};

// The working folder of a bundle that has no document path yet (made when
// missing), or empty when there is none.
using CoverPageWorkingFolderSource = std::function<std::string(CPubBundle& bundle)>;
// Installs the source (empty: none, such a bundle's logo gets no folder) and
// answers the one before. Start-up or tests.
CoverPageWorkingFolderSource SetCoverPageWorkingFolderSource(CoverPageWorkingFolderSource source);

// Construct on the stack around one preview: Write, show, Restore.
class CCoverPageInfoFile {
public:
    // Keeps the current file and writes the bundle's data. False, with the
    // data folder as it was, when there is no bundle or data folder, the
    // current file cannot be kept, or the new one cannot be written.
    [[nodiscard]] bool Write(CPubBundle* bundle);
    // Puts the kept file back and deletes the backup; failures are ignored
    // (a backup that cannot be copied back stays).
    void Restore();

    // The file's text for the bundle: CRLF line ends, the values escaped;
    // workingFolder is where the logo lies.
    static std::string BuildContent(CPubBundle& bundle, const std::string& workingFolder,
                                    const std::string& defaultSchedulingPage);
    // & < > ' " as entities.
    static std::string XMLEscape(const std::string& text);

private:
    bool m_bMadeNew = false;  // no file was there before Write
};
