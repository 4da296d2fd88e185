// Where the save dialogs open: each kind of file where the user last saved
// one, in the next run too (the folder is read back from the registry
// store, not from the dialogs), with the offered name filled in.
#include "bundlebuild/ui/saveasprompts.h"
#include "bundlebuild/ui/txsaveasdlg.h"

#include "platform/registry/registry.h"
#include "adapters/ui/modal.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"
#include "util/dialogfolders.h"
#include "util/settings.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

constexpr const char* kSaveFoldersRoot = "SOFTWARE\\Quovella\\SaveFolderTests";

// The text value below HKEY_CURRENT_USER\<root>\FileDialogFolders, read
// through the registry layer itself.
std::string StoredFolder(const std::string& kind)
{
    namespace reg = platform::registry;
    reg::HKEY key = nullptr;
    if (reg::OpenKey(reg::HKEY_CURRENT_USER, std::string(kSaveFoldersRoot) + "\\FileDialogFolders", reg::KEY_READ,
                     &key) != reg::ERROR_SUCCESS)
        return "(no key)";
    uint32_t type = 0;
    std::vector<uint8_t> data;
    const auto status = reg::QueryValue(key, kind, &type, &data);
    reg::CloseKey(key);
    if (status != reg::ERROR_SUCCESS || type != reg::REG_SZ || data.empty() || data.back() != 0)
        return "(no text value)";
    return std::string(data.begin(), data.end() - 1);
}

class SaveFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSettingsRootKeyPath(std::string(kSaveFoldersRoot));
        CFileDialogFolders::ForgetAll();
        ASSERT_EQ(mkdir(m_target.c_str(), 0700), 0);
    }
    void TearDown() override
    {
        CFileDialogFolders::ForgetAll();
        platform::registry::CloseStores();
        SetSettingsRootKeyPath(std::nullopt);
    }

    struct Seen {
        QString folder;
        QString name;
    };
    // Runs open(), answering the file dialog with fileName in the target
    // folder; what the dialog showed when it opened.
    Seen RunSaving(const std::function<void()>& open, const std::string& fileName)
    {
        Seen seen;
        CScopedModalHook hook([&](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            if (files == nullptr)
                return int(QDialog::Rejected);
            seen.folder = files->directory().absolutePath();
            if (auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                seen.name = edit->text();
            files->selectFile(QString::fromStdString(m_target + "/" + fileName));
            return int(QDialog::Accepted);
        });
        open();
        return seen;
    }

    qvtest::TempDir m_dir{"savefolders-"};
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", (m_dir.Path() + "/registry").c_str()};
    std::string m_target = m_dir.Path() + "/Out";
};

// Each dialog: the first run opens away from the target, the user saves
// there, and after a restart the same kind opens in the target with the
// name offered again.
TEST_F(SaveFolders, EachSaveDialogOpensWhereItsKindWasLastSavedInTheNextRun)
{
    struct Row {
        const char* dialog;
        const char* kind;
        const char* offered;  // what the name field shows
        std::function<void()> open;
    };
    CQtSaveAsPrompts prompts;
    auto exportAs = [&prompts](const char* fileName) {
        CSaveFileRequest request;
        request.title = "Save As Document";
        request.filter = "PEX File (*.pex)|*.pex|PDF File (*.pdf)|*.pdf|";
        request.extensions = {"pex", "pdf"};
        request.filterIndex = 2;
        request.fileName = fileName;
        request.overwritePrompt = false;
        CSaveFileChoice choice;
        prompts.ChooseSavePath(request, choice);
    };
    const Row rows[] = {
        {"transcript save as text", "txt", "Smith",
         [] {
             CTranscriptSaveAsDlg dialog(kTxSaveTypeText, "Smith", nullptr);
             dialog.DoModal();
         }},
        {"document export as PDF", "pdf", "Exhibit 4", [&] { exportAs("Exhibit 4"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dialog);
        CFileDialogFolders::ForgetAll();
        const Seen first = RunSaving(row.open, "first");
        EXPECT_NE(first.folder.toStdString(), m_target);
        EXPECT_NE(first.folder, QDir::currentPath());
        EXPECT_EQ(first.name.toStdString(), row.offered);
        EXPECT_EQ(StoredFolder(row.kind), m_target);

        CFileDialogFolders::ForgetSession();
        const Seen next = RunSaving(row.open, "second");
        EXPECT_EQ(next.folder.toStdString(), m_target);
        EXPECT_EQ(next.name.toStdString(), row.offered);
    }
}

// A kind never saved opens where any dialog saved last; a remembered folder
// that is gone gives way to the documents folder.
TEST_F(SaveFolders, AnUnknownKindFollowsTheLastFolderAndAFolderThatIsGoneIsPassedOver)
{
    CFileDialogFolders::Remember("pdf", m_target + "/one.pdf");
    EXPECT_EQ(FileDialogStartFolder("rtf"), m_target);
    EXPECT_EQ(StoredFolder(CFileDialogFolders::kAnyKind), m_target);

    ASSERT_EQ(rmdir(m_target.c_str()), 0);
    CFileDialogFolders::ForgetSession();
    const std::string start = FileDialogStartFolder("pdf");
    EXPECT_NE(start, m_target);
    struct stat st {};
    EXPECT_TRUE(stat(start.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) << start;
    ASSERT_EQ(mkdir(m_target.c_str(), 0700), 0);
}

// A store that cannot be written: the folder still serves this session, and
// the log says that it was not stored.
TEST_F(SaveFolders, AStoreThatCannotBeWrittenKeepsTheFolderForTheSessionAndSaysSo)
{
    const std::string notAFolder = m_dir.Path() + "/registry-file";
    qvtest::WriteText(notAFolder, "a file where the store's folder would be");
    platform::registry::CloseStores();
    qvtest::ScopedEnv registry{"QUOVELLA_REGISTRY_DIR", notAFolder.c_str()};
    qvtest::LogWatch log(2);
    EXPECT_FALSE(CFileDialogFolders::Remember("pdf", m_target + "/one.pdf"));
    EXPECT_EQ(FileDialogStartFolder("pdf"), m_target);
    EXPECT_NE(log.Text().find("The folder \"" + m_target + "\" of the file dialogs (pdf) was not stored"),
              std::string::npos)
        << log.Text();
    CFileDialogFolders::ForgetSession();
    EXPECT_NE(FileDialogStartFolder("pdf"), m_target);
    platform::registry::CloseStores();
}

}  // namespace
