// The add-transcript dialog over a transcript manager's database (a SQLite
// file of the manager's schema, named as the manager names its Jet file),
// made by the sqlite3 tool and found through the manager's "DbPath"
// setting: the archives and the first
// archive's transcripts fill the lists, an empty archive leaves nothing to
// pick, a date sort turns round on the second click, OK gives the picks with
// their full paths and warns of unsigned and protected ones, and a file name
// with a folder part in the database is never picked.
#include "bundlebuild/ui/addtxdlg.h"

#include "bundlebuild/tximportui.h"
#include "bundlebuild/ui/archivebrowser.h"
#include "platform/registry/registry.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "util/settings.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

namespace reg = platform::registry;

// The manager's transcript table, as its own program lays it out.
constexpr const char* kTranscriptColumns[] = {
    "ArchiveItemID", "TranscriptItemID", "dwIcon", "szTurninSheet", "szErrataSheet", "szCoverSheet", "bSealed",
    "bSigned", "bDraft", "bEncrypted", "szJobNumber", "dwTranscriptPages", "szTitle", "dwDate", "szCaseName",
    "szFileName", "szFirstName", "szLastName", "szVolume", "dwSignedDate", "szSignedBy", "dwType", "szPassword",
    "szPlaintiff", "szDefendant", "szReporter", "szHdrFtrProfile", "dwCRC", "dwFirstPage", "dwLinesPerPage",
    "dwPlusNonLineNumPages", "bExists", "bOnRemovable", "GUID", "dwReceviedDate", "bUnread", "szDate",
    "szSignedDate", "szReceivedDate", "szMessageFile", "dwSentDate", "szSentDate", "szFrom", "bAttachment",
    "szThemeName", "szThemeGUID", "szThemeVersion"};

class AddTranscriptDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSettingsRootKeyPath(std::string(kMainProgramSettingsRoot));
        ASSERT_EQ(mkdir((m_dir.Path() + "/manager").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((m_dir.Path() + "/smith").c_str(), 0700), 0);
        const std::string db = m_dir.Path() + "/manager/history.mdb";
        if (!qvtest::ToolOrSkip("sqlite3"))
            GTEST_SKIP() << "sqlite3 is not installed";
        std::string sql = "CREATE TABLE ArchiveSD (ArchiveItemID INTEGER, ShortName VARCHAR(255), "
                          "ArchivePath VARCHAR(255), Version INTEGER, GUID VARCHAR(255));"
                          "CREATE TABLE TranscriptSD (";
        for (const char* column : kTranscriptColumns) {
            const std::string name = column;
            const bool number = name.rfind("dw", 0) == 0 || name.find("ItemID") != std::string::npos;
            sql += name + (number ? " INTEGER" : name[0] == 'b' ? " BIT" : " VARCHAR(255)") + ",";
        }
        sql.back() = ')';
        sql += ";CREATE TABLE AttachmentSD (ArchiveItemID INTEGER, TranscriptItemID INTEGER, "
               "AttachmentItemID INTEGER, ShortName VARCHAR(255), AttachmentUID VARCHAR(255));";
        sql += "INSERT INTO ArchiveSD VALUES (1, 'Smith v Jones', '" + m_dir.Path() + "/smith', 3, '{A1}');";
        sql += "INSERT INTO ArchiveSD VALUES (2, 'Acme', '/nowhere/acme', 1, '{A2}');";
        sql += Transcript(1, 10, "Zeta deposition", CDatePack(2004, 3, 5), true, "", "z.ptx");
        sql += Transcript(1, 11, "Alpha hearing", CDatePack(2001, 1, 9), false, "secret", "a.ptx");
        sql += Transcript(1, 12, "Mid trial", CDatePack(2010, 7, 1), false, "", "..\\..\\etc\\passwd");
        ASSERT_TRUE(qvtest::RunToolText({"sqlite3", db, sql}).has_value());

        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, cui::kTxManagerDefaultsKey, reg::KEY_ALL_ACCESS, &key),
                  reg::ERROR_SUCCESS);
        ASSERT_EQ(reg::SetString(key, "DbPath", m_dir.Path() + "/manager"), reg::ERROR_SUCCESS);
        reg::CloseKey(key);
    }
    void TearDown() override
    {
        reg::CloseStores();
        SetSettingsRootKeyPath(std::nullopt);
    }

    // The manager's packed date: year, month and day in bytes from the top.
    static int32_t CDatePack(int year, int month, int day) { return (year << 16) | (month << 8) | day; }
    static std::string Transcript(int archive, int id, const char* title, int32_t date, bool sealed,
                                  const char* password, const char* file)
    {
        std::ostringstream sql;
        sql << "INSERT INTO TranscriptSD (ArchiveItemID, TranscriptItemID, dwIcon, bSigned, bDraft, szTitle, dwDate, "
               "dwType, szPassword, dwCRC, GUID, szFileName) VALUES ("
            << archive << ", " << id << ", 0, " << (sealed ? 1 : 0) << ", 0, '" << title << "', " << date
            << ", 2, '" << password << "', 0, '{T" << id << "}', '" << file << "');";
        return sql.str();
    }
    std::vector<std::string> Column(QTreeWidget* list, int column)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts.push_back(list->topLevelItem(i)->text(column).toStdString());
        return texts;
    }
    QTreeWidgetItem* Row(QTreeWidget* list, const char* title)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(2) == title)
                return list->topLevelItem(i);
        return nullptr;
    }

    qvtest::TempDir m_dir{"addtx-"};
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str()};
    // The browser's default archive folder is made below the data folder.
    qvtest::ScopedEnv m_data{"XDG_DATA_HOME", m_dir.Path().c_str()};
};

TEST_F(AddTranscriptDlgTest, ListsFilledFromTheManagersDatabase)
{
    CAddTranscriptDlg dialog(true);
    ASSERT_TRUE(dialog.InitDialog());
    EXPECT_EQ(dialog.GetDatabasePath(), m_dir.Path() + "/manager/history.mdb");
    EXPECT_EQ(Column(dialog.Archives(), 0), (std::vector<std::string>{"Acme", "Smith v Jones"}));
    // The first archive has no transcripts: nothing to view or pick.
    EXPECT_EQ(dialog.Transcripts()->topLevelItemCount(), 0);
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    EXPECT_FALSE(dialog.ViewButton()->isEnabled());
    EXPECT_TRUE(dialog.ReplaceTextCheck()->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.ReplaceTextCheck()->isEnabled());

    dialog.Archives()->setCurrentItem(dialog.Archives()->topLevelItem(1));
    ASSERT_EQ(dialog.Transcripts()->topLevelItemCount(), 3);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    EXPECT_TRUE(dialog.ViewButton()->isEnabled());
    QTreeWidgetItem* zeta = Row(dialog.Transcripts(), "Zeta deposition");
    ASSERT_NE(zeta, nullptr);
    EXPECT_EQ(zeta->text(3).toStdString(), "Mar 05, 2004");
    EXPECT_EQ(zeta->text(4).toStdString(), "court transcript");

    // Two clicks on "Date": oldest first, then newest first.
    dialog.SortBy(3);
    EXPECT_EQ(Column(dialog.Transcripts(), 3),
              (std::vector<std::string>{"Jan 09, 2001", "Mar 05, 2004", "Jul 01, 2010"}));
    dialog.SortBy(3);
    EXPECT_EQ(Column(dialog.Transcripts(), 3),
              (std::vector<std::string>{"Jul 01, 2010", "Mar 05, 2004", "Jan 09, 2001"}));

    // Several picks: full paths, the password kept, a warning for the
    // unsigned one and the note on passwords; the file name that climbs
    // out of the archive is not picked.
    std::vector<std::string> warned;
    CAddTranscriptDlg picking(false, nullptr, {{}, [&](const std::vector<std::string>& texts) {
                                                   warned = texts;
                                               }});
    ASSERT_TRUE(picking.InitDialog());
    EXPECT_FALSE(picking.ReplaceTextCheck()->isVisibleTo(&picking));
    picking.Archives()->setCurrentItem(picking.Archives()->topLevelItem(1));
    for (int i = 0; i < picking.Transcripts()->topLevelItemCount(); ++i)
        picking.Transcripts()->topLevelItem(i)->setSelected(true);
    std::vector<std::string> boxes;
    {
        CScopedModalHook hook([&](QDialog& shown) {
            if (auto* box = qobject_cast<QMessageBox*>(&shown))
                boxes.push_back(box->text().toStdString());
            return int(QMessageBox::Ok);
        });
        picking.accept();
    }
    std::vector<std::string> paths;
    for (const cui::CAddTranscriptPick& pick : picking.GetSelection())
        paths.push_back(pick.strPath + (pick.strPassword.empty() ? "" : " *"));
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{m_dir.Path() + "/smith/a.ptx *", m_dir.Path() + "/smith/z.ptx"}));
    ASSERT_EQ(warned.size(), 4u);
    EXPECT_EQ(warned[3], "To learn more about Sandorian Parvex Signatures visit ");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Passwords will be removed."), std::string::npos);
}

// "NotifyNotSigned" 0: no warning for unsigned picks.
TEST_F(AddTranscriptDlgTest, NoSignatureWarningWhenSwitchedOff)
{
    class : public CDrxSettings {
    public:
        std::string GetKeyName() const override { return "ImportWiz"; }
    } settings;
    ASSERT_TRUE(settings.WriteInt("NotifyNotSigned", 0));
    int warned = 0;
    CAddTranscriptDlg dialog(true, nullptr, {{}, [&](const std::vector<std::string>&) { ++warned; }});
    ASSERT_TRUE(dialog.InitDialog());
    dialog.Archives()->setCurrentItem(dialog.Archives()->topLevelItem(1));
    Row(dialog.Transcripts(), "Alpha hearing")->setSelected(true);
    CScopedModalHook hook([](QDialog&) { return int(QMessageBox::Ok); });
    dialog.accept();
    EXPECT_EQ(warned, 0);
    ASSERT_EQ(dialog.GetSelection().size(), 1u);
}

// No database where the manager says, and the user declines to look: the
// dialog ends as cancelled.
TEST_F(AddTranscriptDlgTest, MissingDatabaseDeclinedCancels)
{
    ::unlink((m_dir.Path() + "/manager/history.mdb").c_str());
    std::vector<std::string> asked;
    CScopedModalHook hook([&](QDialog& shown) {
        if (auto* box = qobject_cast<QMessageBox*>(&shown))
            asked.push_back(box->text().toStdString());
        return int(QMessageBox::No);
    });
    CAddTranscriptDlg dialog(true);
    EXPECT_EQ(dialog.DoModal(), int(QDialog::Rejected));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], CAddTranscriptDlg::kNoDatabaseQuestion);
}

// The manager's setting names no database: the user is asked, browses to
// the manager's folder and the lists fill from its database; a folder
// without a database is refused and the dialog ends as cancelled.
TEST_F(AddTranscriptDlgTest, LocatingTheDatabaseByBrowsing)
{
    reg::HKEY key = nullptr;
    ASSERT_EQ(reg::OpenKey(reg::HKEY_CURRENT_USER, cui::kTxManagerDefaultsKey, reg::KEY_ALL_ACCESS, &key),
              reg::ERROR_SUCCESS);
    ASSERT_EQ(reg::DeleteValue(key, "DbPath"), reg::ERROR_SUCCESS);
    reg::CloseKey(key);
    CQtArchiveFolderBrowser browser;
    IArchiveFolderBrowser* before = SetArchiveFolderBrowser(&browser);

    std::string folder = m_dir.Path() + "/manager";
    std::vector<std::string> boxes;
    CScopedModalHook hook([&](QDialog& shown) {
        if (auto* box = qobject_cast<QMessageBox*>(&shown)) {
            boxes.push_back(box->text().toStdString());
            return int(QMessageBox::Yes);
        }
        if (auto* files = qobject_cast<QFileDialog*>(&shown)) {
            EXPECT_EQ(files->windowTitle().toStdString(), CArchiveBrowseDlg::kTitle);
            files->selectFile(QString::fromStdString(folder));
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    });
    {
        CAddTranscriptDlg dialog(true);
        ASSERT_TRUE(dialog.InitDialog());
        EXPECT_EQ(dialog.GetDatabasePath(), folder + "/history.mdb");
        EXPECT_EQ(Column(dialog.Archives(), 0), (std::vector<std::string>{"Acme", "Smith v Jones"}));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], CAddTranscriptDlg::kNoDatabaseQuestion);
    }
    boxes.clear();
    folder = m_dir.Path() + "/smith";
    {
        CAddTranscriptDlg dialog(true);
        EXPECT_FALSE(dialog.InitDialog());
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1], CArchiveBrowseDlg::kNoArchiveText);
    }
    SetArchiveFolderBrowser(before);
}

}  // namespace
