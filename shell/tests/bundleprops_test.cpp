/*
 * Tests the bundle properties dialog and the toolbar that opens it. Dialog tests describe a
 * bundle, build the dialog over it and then either call OnInitDialog by hand, which creates and
 * fills the controls without a modal loop, or run DoModal under a hook. The toolbar works on the
 * current bundle of the single CBundleManager, which is deleted after each toolbar test. The last
 * test makes a file rename fail to see how a save that goes wrong is reported.
 */
#include "shell/bundleprops.h"

#include "bundle/bundlemanager.h"
#include "bundle/pubbundle.h"
#include "optionstest.h"
#include "platform/fs/faultfs.h"
#include "adapters/ui/frame.h"
#include "adapters/ui/modal.h"
#include "shell/bundletoolbar.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "util/ui/historycombobox.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using optionstest::OptionsTest;

class BundlePropsTest : public OptionsTest {
protected:
    // Replaces the bundle's whole case descriptor and client. The matter number, client name and
    // reference are fixed, and tests further down expect these very values. Call it before
    // building the dialog.
    void Describe(const std::string& plaintiff, const std::string& defendant, const std::string& title,
                  const std::string& type = "")
    {
        CCaseDescriptor descriptor;
        descriptor.strPlaintiff = plaintiff;
        descriptor.strDefendant = defendant;
        descriptor.strCaseName = title;
        descriptor.strType = type;
        descriptor.strNumber = "CV-1021";
        m_bundle.SetCaseDescriptor(descriptor);
        CPubBundleClient client;
        client.strClientName = "Marrow Freight Limited";
        client.strReference = "MF/88";
        m_bundle.SetClient(client);
    }
    // A user typing into a party's combo box.
    static void TypeParty(CHistoryComboBoxEx* party, const std::string& text)
    {
        // setText does not emit textEdited, which Qt keeps for edits by the user, so the signal is
        // sent by hand; the dialog's title follows the parties on it.
        party->lineEdit()->setText(QString::fromStdString(text));
        emit party->lineEdit()->textEdited(party->lineEdit()->text());
    }

    // Belongs to the fixture so that it outlives the dialogs built over it, which write their
    // results back into it on OK.
    CPubBundle m_bundle;
};

TEST_F(BundlePropsTest, AutomaticTitleFromTheParties)
{
    // With one party the separator stays, trailing or leading space included. The last row shows
    // the limit of 200 characters: 100 for the plaintiff, 4 for " v. " and the first 96 of the
    // defendant's 100.
    const struct {
        std::string plaintiff, defendant, title;
    } rows[] = {{"", "", ""},
                {"Vell", "", "Vell v. "},
                {"", "Marrow", " v. Marrow"},
                {"Vell", "Marrow", "Vell v. Marrow"},
                {std::string(100, 'p'), std::string(100, 'd'), std::string(100, 'p') + " v. " + std::string(96, 'd')}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        Describe(row.plaintiff, row.defendant, "");
        CBundlePropertiesDlg dialog(m_bundle);
        // The title is made from the controls and not from the bundle, so it is empty until
        // OnInitDialog has run, even with both parties stored.
        EXPECT_EQ(dialog.MakeAutoTitle(), "") << "no title before the controls exist";
        dialog.OnInitDialog();
        EXPECT_EQ(dialog.MakeAutoTitle(), row.title);
    }
}

// A title equal to its parties' automatic title (in any case) or empty
// follows the parties; any other title stays as stored.
TEST_F(BundlePropsTest, TheTitleFollowsThePartiesUntilTyped)
{
    const struct {
        const char* stored;
        bool follows;
    } rows[] = {{"VELL v. marrow", true}, {"", true}, {"In re Vell", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        Describe("Vell", "Marrow", row.stored);
        CBundlePropertiesDlg dialog(m_bundle);
        // The dialog starts out read-only, so editing has to be allowed before the controls are
        // set up.
        dialog.SetReadOnly(false);
        dialog.OnInitDialog();
        EXPECT_EQ(dialog.IsAutoTitle(), row.follows);
        // Opening the dialog does not fill in an automatic title: an empty stored title stays
        // empty until a party is edited.
        EXPECT_EQ(dialog.CaseTitle()->text().toStdString(), row.stored) << "the stored title is shown";
        TypeParty(dialog.Defendant(), "Harbour Board");
        EXPECT_EQ(dialog.CaseTitle()->text().toStdString(), row.follows ? "Vell v. Harbour Board" : row.stored);
    }

    Describe("Vell", "Marrow", "");
    CBundlePropertiesDlg dialog(m_bundle);
    dialog.SetReadOnly(false);
    dialog.OnInitDialog();
    // Real key events count as typing, which setText would not.
    QTest::keyClicks(dialog.CaseTitle(), "X");
    EXPECT_FALSE(dialog.IsAutoTitle()) << "typing a title stops the following";
    TypeParty(dialog.Plaintiff(), "Crane");
    EXPECT_EQ(dialog.CaseTitle()->text(), "X");
    // The "X" is the whole title, so one Backspace empties it.
    QTest::keyClick(dialog.CaseTitle(), Qt::Key_Backspace);
    EXPECT_TRUE(dialog.IsAutoTitle()) << "clearing it resumes the following";
    TypeParty(dialog.Plaintiff(), "Crane Ltd");
    // The title is built again from both parties, with the stored defendant beside the newly typed
    // plaintiff.
    EXPECT_EQ(dialog.CaseTitle()->text(), "Crane Ltd v. Marrow");
}

// Fixed case types head the list; a stored type that is neither fixed
// nor remembered is shown and becomes remembered.
TEST_F(BundlePropsTest, CaseTypesFixedAndRemembered)
{
    Describe("Vell", "Marrow", "", "Personal Injury");
    {
        CBundlePropertiesDlg dialog(m_bundle);
        dialog.OnInitDialog();
        // The 15 fixed types take indexes 0 to 14; remembered ones may follow, hence "at least".
        ASSERT_GE(dialog.CaseType()->count(), 15);
        EXPECT_EQ(dialog.CaseType()->itemText(0), "Discrimination");
        EXPECT_EQ(dialog.CaseType()->itemText(14), "Wrongful Termination");
        EXPECT_EQ(dialog.CaseType()->currentIndex(), 6);
        EXPECT_EQ(dialog.Client()->currentText(), "Marrow Freight Limited");
        EXPECT_EQ(dialog.Reference()->text(), "MF/88");
        EXPECT_EQ(dialog.Matter()->text(), "CV-1021");
    }
    Describe("Vell", "Marrow", "", "Maritime Salvage");
    {
        CBundlePropertiesDlg dialog(m_bundle);
        dialog.OnInitDialog();
        EXPECT_EQ(dialog.CaseType()->currentText(), "Maritime Salvage");
    }
    // A new combo box on the same settings name, without the dialog's fixed types, so it finds
    // just what was remembered. "Personal Injury" was shown by the first dialog and still must not
    // turn up here.
    CHistoryComboBoxEx later("BundlePropType", 15, 50);
    later.FillList();
    EXPECT_NE(later.findText("Maritime Salvage"), -1);
    EXPECT_EQ(later.findText("Personal Injury"), -1) << "fixed entries are never stored";
}

// As the program opens it: only "Close", which answers as Cancel does.
TEST_F(BundlePropsTest, OpensReadOnlyWithOnlyClose)
{
    Describe("Vell", "Marrow", "Vell v. Marrow");
    // The box is hidden in the read-only dialog but still loaded from the bundle, which the hook
    // checks by finding it ticked.
    m_bundle.SetShowCoverPage(true);
    CBundlePropertiesDlg dialog(m_bundle);
    EXPECT_TRUE(dialog.IsReadOnly());
    int answer = 0;
    {
        CScopedModalHook hook([&](QDialog& shown) {
            EXPECT_TRUE(dialog.windowTitle().endsWith(" (Read-Only)")) << dialog.windowTitle().toStdString();
            // isHidden tells whether the control itself was hidden; isVisible would also depend on
            // the dialog being on screen.
            EXPECT_TRUE(dialog.CoverPage()->isHidden());
            EXPECT_TRUE(dialog.CoverPage()->isChecked());
            for (int id : {1, 2})
                EXPECT_TRUE(FindChildById(&dialog, id)->isHidden()) << id;
            QWidget* close = FindChildById(&dialog, CBundlePropertiesDlg::kIdClose);
            EXPECT_FALSE(close->isHidden());
            EXPECT_TRUE(close->isEnabled());
            EXPECT_FALSE(dialog.CaseTitle()->isEnabled());
            EXPECT_FALSE(dialog.Plaintiff()->isEnabled());
            dynamic_cast<QPushButton*>(close)->click();
            return shown.result();
        });
        answer = dialog.DoModal();
    }
    // The button has its own id, kIdClose, yet the dialog answers kIdCancel, so a caller that
    // saves on OK writes nothing.
    EXPECT_EQ(answer, CBundlePropertiesDlg::kIdCancel);
    EXPECT_EQ(m_bundle.GetCaseDescriptor().strCaseName, "Vell v. Marrow");
}

// Editable and confirmed, the controls go back into the bundle's records
// and the parties become remembered entries.
TEST_F(BundlePropsTest, OkWritesTheRecords)
{
    Describe("Vell", "Marrow", "");
    CBundlePropertiesDlg dialog(m_bundle);
    dialog.SetReadOnly(false);
    dialog.OnInitDialog();
    TypeParty(dialog.Plaintiff(), "Crane");
    // Plain setText is enough here, as these fields are read when OK is pressed. The plaintiff
    // goes through TypeParty because the title has to follow it.
    dialog.Matter()->setText("CV-2");
    dialog.Reference()->setText("R-9");
    dialog.CoverPage()->setChecked(true);
    dialog.CaseType()->setEditText("FELA");
    dynamic_cast<QPushButton*>(FindChildById(&dialog, CBundlePropertiesDlg::kIdOk))->click();
    EXPECT_EQ(dialog.result(), CBundlePropertiesDlg::kIdOk);
    const CCaseDescriptor& saved = m_bundle.GetCaseDescriptor();
    EXPECT_EQ(saved.strPlaintiff, "Crane");
    EXPECT_EQ(saved.strDefendant, "Marrow");
    // The stored title was empty, so it followed the parties and is saved as the text built from
    // them.
    EXPECT_EQ(saved.strCaseName, "Crane v. Marrow");
    EXPECT_EQ(saved.strNumber, "CV-2");
    EXPECT_EQ(saved.strType, "FELA");
    EXPECT_EQ(m_bundle.GetClient().strReference, "R-9");
    // The client's name was not edited: it must come back unchanged beside the new reference.
    EXPECT_EQ(m_bundle.GetClient().strClientName, "Marrow Freight Limited");
    EXPECT_TRUE(m_bundle.GetShowCoverPage());
    CHistoryComboBoxEx plaintiffs("BundlePropPlaintiff", 15, 100);
    plaintiffs.FillList();
    EXPECT_NE(plaintiffs.findText("Crane"), -1);
}

// ---- the "Bundle" toolbar ----------------------------------------------------------

class CountingFrame : public CFrameWnd {
    QV_DECLARE_MESSAGE_MAP()
public:
    // Counts the Properties commands that reach the frame, so that a test can tell a command
    // handed on from a dialog opened.
    void OnItemProperties() { ++itemProperties; }
    int itemProperties = 0;
};

QV_BEGIN_MESSAGE_MAP(CountingFrame, CFrameWnd)
    QV_ON_COMMAND(32845, OnItemProperties)
QV_END_MESSAGE_MAP()

class BundleToolbarTest : public OptionsTest {
protected:
    void TearDown() override
    {
        // The manager would otherwise carry its bundle into the next test, and the test below
        // needs to start without a manager.
        CBundleManager::DeleteInstance();
        OptionsTest::TearDown();
    }
};

TEST_F(BundleToolbarTest, ButtonsAndTheirTexts)
{
    CountingFrame frame;
    auto* toolbar = new CViewerBundleToolbar(&frame);
    ASSERT_TRUE(toolbar->Create());
    frame.AddCommandBar(toolbar);
    const QList<QAction*> actions = toolbar->actions();
    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), "Save As");
    EXPECT_EQ(actions[0]->toolTip(), "Save Bundle As");
    EXPECT_FALSE(actions[0]->icon().isNull());
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->toolTip(), "Bundle Properties");
    EXPECT_FALSE(actions[2]->icon().isNull());
    EXPECT_EQ(toolbar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_FALSE(toolbar->isMovable());
    EXPECT_EQ(toolbar->ProducerName(), "CViewerBundleToolbar");
}

// Disabled without a bundle and with one that holds nothing; a bundle
// that is no package hands the command on as Properties (32845).
TEST_F(BundleToolbarTest, PropertiesOfABundleWithoutPackage)
{
    CountingFrame frame;
    auto* toolbar = new CViewerBundleToolbar(&frame);
    ASSERT_TRUE(toolbar->Create());
    frame.AddCommandBar(toolbar);
    // Asked before GetInstance is called for the first time, as that call creates the manager.
    EXPECT_FALSE(*frame.Router().UpdateCommand(32870).Enabled()) << "no bundle manager";
    CBundleManager* manager = CBundleManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    // A new manager already has a current bundle, though an empty one, so the command's state has
    // to depend on what the bundle holds and not just on there being one.
    ASSERT_NE(manager->GetCurrentBundle(), nullptr);
    EXPECT_FALSE(*frame.Router().UpdateCommand(32870).Enabled()) << "an empty bundle";

    int dialogs = 0;
    CScopedModalHook hook([&](QDialog&) {
        ++dialogs;
        return 0;
    });
    // Called directly, since the command itself is disabled here. The hook counts dialogs to show
    // that none opens while the frame gets the command once.
    toolbar->OnBundleProperties();
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(frame.itemProperties, 1);
}

// OK in the properties of a package's bundle writes bundle.xml; a write
// that fails is shown to the user, who would otherwise think it saved.
TEST_F(BundleToolbarTest, AFailedSaveAfterOkIsShown)
{
    // Declared first, so destroyed last: the environment variables set below point into this
    // folder until they are put back.
    qvtest::TempDir dir{"qvbundletoolbar-"};
    qvtest::ScopedEnv xml{"QUOVELLA_XML_DIR", QV_XML_DIR};
    qvtest::ScopedEnv dataHome{"XDG_DATA_HOME", (dir.Path() + "/data-home").c_str()};
    qvtest::ScopedEnv tmp{"TMPDIR", dir.Path().c_str()};
    CBundleManager* manager = CBundleManager::GetInstance();
    manager->SetWorkingFolderPath(dir.Path());
    ASSERT_FALSE(manager->GetWorkingFolder().empty());
    CPubBundle* bundle = manager->GetCurrentBundle();
    ASSERT_NE(bundle, nullptr);
    CPubBundleExhibit exhibit;
    exhibit.strGuid = "G-1";
    exhibit.strExhibitTitle = "Invoice";
    // The exhibit and the package file name set below make this a package's bundle with something
    // in it; without them no properties dialog would open.
    ASSERT_TRUE(bundle->AddExhibit(exhibit));
    bundle->SetPTZFileName(dir.Path() + "/case.ptz");
    const std::string document = bundle->GetDocumentPath();
    ASSERT_FALSE(document.empty());
    const std::string before = qvtest::ReadText(document);

    std::vector<std::string> boxes;
    SDReportHook oldReport = InstallModalReportHook();
    // Answers both kinds of dialog: a message box is recorded and dismissed, and the properties
    // dialog is confirmed without touching its controls.
    CScopedModalHook hook([&](QDialog& shown) {
        if (auto* box = qobject_cast<QMessageBox*>(&shown)) {
            boxes.push_back(box->text().toStdString());
            return int(QMessageBox::Ok);
        }
        return int(CBundlePropertiesDlg::kIdOk);
    });
    // Changes the bundle in memory after the file was read into before, so a save that works must
    // leave a different file.
    CPubBundleClient client;
    client.strClientName = "Marrow Freight Limited";
    ASSERT_TRUE(bundle->SetClient(client));
    {
        platform::fs::FaultyFileSystem fs;
        // The first rename fails with EIO. The fault lasts as long as fs lives, so the block ends
        // it before the second attempt.
        fs.FailNth(platform::fs::Op::Rename, 1, EIO);
        CViewerBundleToolbar::ShowBundleProperties(nullptr, nullptr);
    }
    EXPECT_EQ(boxes, std::vector<std::string>{"Unable to save file."});
    // The document is as it was: a save that fails at the rename does not damage the earlier file.
    EXPECT_EQ(qvtest::ReadText(document), before);

    boxes.clear();
    // The same call without the fault. No message and a changed file show that the rename alone
    // caused the failure, and that the new client was still held by the bundle.
    CViewerBundleToolbar::ShowBundleProperties(nullptr, nullptr);
    EXPECT_TRUE(boxes.empty());
    EXPECT_NE(qvtest::ReadText(document), before);
    SetSDReportHook(oldReport);
}

}  // namespace
