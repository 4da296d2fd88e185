// The archive-folder browser's logic, driven through a scripted browser in
// place of the user-interface form.
#include "util/db/archivebrowse.h"

#include "base/sdexception.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"
#include "util/xerr.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Plays the user: after initialisation selects each folder in turn, then
// picks the last one (or cancels).
class ScriptedBrowser : public IArchiveFolderBrowser {
public:
    bool Browse(void*, const std::string& title, CArchiveBrowseDlg& events, std::string& chosen) override {
        m_title = title;
        events.OnInitialized(*this);
        for (const std::string& folder : m_selections) {
            events.OnSelectionChanged(*this, folder);
            m_okStates.push_back(m_ok);
            m_statusTexts.push_back(m_status);
        }
        if (m_cancel || m_selections.empty())
            return false;
        chosen = m_selections.back();
        return true;
    }
    void SetSelection(const std::string& folder) override { m_preselected = folder; }
    void EnableOK(bool enable) override { m_ok = enable; }
    void SetStatusText(const std::string& text) override { m_status = text; }

    std::vector<std::string> m_selections;
    bool m_cancel = false;
    std::string m_title;
    std::optional<std::string> m_preselected;
    std::optional<bool> m_ok;
    std::string m_status;
    std::vector<std::optional<bool>> m_okStates;
    std::vector<std::string> m_statusTexts;
};

class ArchiveBrowseTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetSettingsRootKeyPath("SOFTWARE\\Quovella\\Test");
        m_previous = SetArchiveFolderBrowser(&m_browser);
        XErrClear();
    }
    void TearDown() override {
        SetArchiveFolderBrowser(m_previous);
        SetSettingsRootKeyPath(std::nullopt);
    }
    std::string Folder(const std::string& name) {
        const std::string path = m_dir.Path() + "/" + name;
        mkdir(path.c_str(), 0700);
        return path;
    }
    static void Touch(const std::string& path) { std::ofstream(path) << "x"; }

    qvtest::TempDir m_dir{"qvarchive-"};
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str()};
    qvtest::ScopedEnv m_data{"XDG_DATA_HOME", (m_dir.Path() + "/data").c_str()};
    ScriptedBrowser m_browser;
    IArchiveFolderBrowser* m_previous = nullptr;
};

}  // namespace

// With an archive required, OK follows the archive test; the status text
// always says which it is.
TEST_F(ArchiveBrowseTest, OkOnlyForArchiveFolders) {
    const std::string empty = Folder("empty");
    const std::string archive = Folder("archive");
    Touch(archive + "/Cases.MDB");
    const std::string decoy = Folder("decoy");
    Folder("decoy/folder.mdb");
    Touch(decoy + "/notes.txt");
    m_browser.m_selections = {empty, archive, decoy, m_dir.Path() + "/missing", archive + "/"};
    std::string path;
    ASSERT_TRUE(CArchiveBrowseDlg::BrowseForArchiveFolder(nullptr, path, true));
    EXPECT_EQ(m_browser.m_title, "Open Archive Folder");
    EXPECT_EQ(m_browser.m_okStates, (std::vector<std::optional<bool>>{false, true, false, false, true}));
    const std::string no = "No archive found in this folder.";
    const std::string yes = "This is an archive folder. Press OK to open it.";
    EXPECT_EQ(m_browser.m_statusTexts, (std::vector<std::string>{no, yes, no, no, yes}));
    // Looking at folders that are not there records no error.
    EXPECT_EQ(XErrGetCode(), "");
}

TEST_F(ArchiveBrowseTest, WithoutRequirementOkIsLeftAlone) {
    m_browser.m_selections = {Folder("plain")};
    std::string path;
    ASSERT_TRUE(CArchiveBrowseDlg::BrowseForArchiveFolder(nullptr, path, false));
    EXPECT_EQ(m_browser.m_okStates, (std::vector<std::optional<bool>>{std::nullopt}));
    EXPECT_EQ(m_browser.m_statusTexts, (std::vector<std::string>{"No archive found in this folder."}));
}

// The default folder is made and preselected; a chosen folder is
// remembered and preselected next time; a cancel changes nothing.
TEST_F(ArchiveBrowseTest, RemembersTheChosenFolder) {
    const std::string defaults = CArchiveBrowseDlg::DefaultArchiveFolder();
    EXPECT_EQ(defaults, m_dir.Path() + "/data/quovella/archives");
    std::string path = "untouched";
    m_browser.m_cancel = true;
    EXPECT_FALSE(CArchiveBrowseDlg::BrowseForArchiveFolder(nullptr, path, true));
    EXPECT_EQ(path, "untouched");
    EXPECT_EQ(m_browser.m_preselected, defaults);
    struct stat st {};
    EXPECT_EQ(stat(defaults.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    const std::string chosen = Folder("chosen");
    m_browser.m_cancel = false;
    m_browser.m_selections = {chosen};
    ASSERT_TRUE(CArchiveBrowseDlg::BrowseForArchiveFolder(nullptr, path, false));
    EXPECT_EQ(path, chosen);

    ScriptedBrowser again;
    SetArchiveFolderBrowser(&again);
    again.m_cancel = true;
    EXPECT_FALSE(CArchiveBrowseDlg::BrowseForArchiveFolder(nullptr, path, false));
    EXPECT_EQ(again.m_preselected, chosen);
    SetArchiveFolderBrowser(&m_browser);
}

// A default folder that cannot be made is reported through the error state
// and nothing is preselected.
TEST_F(ArchiveBrowseTest, DefaultFolderThatCannotBeMade) {
    Touch(m_dir.Path() + "/file");
    qvtest::ScopedEnv data("XDG_DATA_HOME", (m_dir.Path() + "/file").c_str());
    m_browser.m_cancel = true;
    std::vector<std::string> shown;
    SDReportHook before = SetSDReportHook([&](const std::string& text, unsigned) {
        shown.push_back(text);
        return 1;
    });
    std::string path;
    EXPECT_FALSE(CArchiveBrowseDlg::BrowseForArchiveFolder(nullptr, path, true));
    SetSDReportHook(before);
    EXPECT_FALSE(m_browser.m_preselected.has_value());
    EXPECT_NE(XErrGetCode(), "");
    EXPECT_EQ(shown.size(), 1u);
}

TEST(ArchiveBrowse, NoBrowserInstalled) {
    IArchiveFolderBrowser* previous = SetArchiveFolderBrowser(nullptr);
    std::string path = "kept";
    EXPECT_FALSE(CArchiveBrowseDlg::BrowseForArchiveFolder(nullptr, path, true));
    EXPECT_EQ(path, "kept");
    SetArchiveFolderBrowser(previous);
}
