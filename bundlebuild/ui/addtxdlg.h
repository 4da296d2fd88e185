// CAddTranscriptDlg, "Add Transcript": the transcripts of the transcript
// manager's database to pick from, its archives on the left and the chosen
// archive's transcripts on the right (title, date, type, comment, with the
// signed mark), sorted by a column click, a transcript viewed in the viewer
// program, another database browsed for. OK gives the picks: each
// transcript's full path (archive folder and file name), its password and
// whether it is signed, with a warning for unsigned ones (unless the
// "NotifyNotSigned" setting of "ImportWiz" is 0) and a note that passwords
// are removed.
//
// The database is read-only (bundlebuild/txmanagercatalog.h); a path the data names is
// turned into a native one at the file system. The viewer is started with
// an argument vector, never through a shell.
//
// RunAddTranscriptDialog is what the program installs in the import front
// end: it runs the dialog through the modal hook.
//
// Threads: the user-interface thread.
#pragma once

#include "bundlebuild/tximportui.h"
#include "bundlebuild/txmanagercatalog.h"
#include "adapters/ui/cmdids.h"
#include "adapters/ui/modal.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

// What the dialog asks of the program's shell.
struct SAddTranscriptDlgHooks {
    // Opens a help topic.
    std::function<void(uint32_t topic)> showHelp;
    // Shows the signature warning with the four texts.
    std::function<void(const std::vector<std::string>& texts)> warnUnsigned;
};

class CAddTranscriptDlg : public CDialog {
public:
    static constexpr int kIdd = 10001;
    static constexpr int kIdcArchives = 25258;
    static constexpr int kIdcTranscripts = 25254;
    static constexpr int kIdcArchiveFile = IDC_ARCHIVE_FILE;
    static constexpr int kIdcBrowse = IDC_BROWSE;
    static constexpr int kIdcView = IDC_VIEW;
    static constexpr int kIdcReplaceText = 25261;
    static constexpr int kIdcHelp = 25260;
    static constexpr uint32_t kHelpTopic = 100;

    static constexpr const char* kNoDatabaseQuestion =
        "Rariduvuv could not find the Parvex manager database. Would you like to locate the database yourself?";
    static constexpr const char* kCannotView = "View Transcript: Unable to view file";
    // The type texts by type number (0 and 5 to 9 empty; others empty too).
    static std::string TypeText(int32_t type);

    CAddTranscriptDlg(bool update, QWidget* parent = nullptr, SAddTranscriptDlgHooks hooks = {});
    ~CAddTranscriptDlg() override;

    // Finds the database (asking to browse when it is not where the
    // manager says) and fills the lists; false: the dialog ends as
    // cancelled. Run by DoModal first.
    bool InitDialog();
    int DoModal();

    // Opens the database at path (a stored path) and fills the archives;
    // true when there is at least one archive.
    bool OpenArchives(const std::string& path);
    // Browse for another archive folder; true when one was chosen.
    bool Browse();
    // Sorts the transcripts by column (0 image, 2 title, 3 date, 4 type, 5
    // comment) in the current direction, then flips the direction.
    void SortBy(int column);
    void OnView();
    void accept() override;
    void reject() override;

    const std::vector<cui::CAddTranscriptPick>& GetSelection() const { return m_selection; }
    bool GetReplaceText() const { return m_bReplaceText; }
    const std::string& GetDatabasePath() const { return m_strDatabasePath; }

    QTreeWidget* Archives() const { return m_archives; }
    QTreeWidget* Transcripts() const { return m_transcripts; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* ViewButton() const { return m_view; }
    QCheckBox* ReplaceTextCheck() const { return m_replace; }

private:
    void FillTranscripts();
    void UpdateButtons();
    int32_t SelectedArchiveId() const;
    std::string SelectedArchiveFolder() const;

    bool m_bUpdate;
    SAddTranscriptDlgHooks m_hooks;
    QTreeWidget* m_archives = nullptr;
    QTreeWidget* m_transcripts = nullptr;
    QLabel* m_archiveFile = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_view = nullptr;
    QCheckBox* m_replace = nullptr;
    int m_sortColumn = 2;
    int m_sortDirection = 1;
    std::string m_strDatabasePath;
    std::unique_ptr<CTxManagerCatalog> m_db;
    std::vector<cui::CAddTranscriptPick> m_selection;
    bool m_bReplaceText = true;
};

// Runs the dialog; true after OK with picks and replaceText filled.
bool RunAddTranscriptDialog(bool update, std::vector<cui::CAddTranscriptPick>& picks, bool& replaceText,
                            QWidget* parent, const SAddTranscriptDlgHooks& hooks);
