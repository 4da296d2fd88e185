// The open page: its template, what Next refuses and why, the list a typed
// path replaces, the update options, the bundle check, Browse, the notice,
// the stored folder, a failing settings save and the host's path.
#include "import/importwizard/tests/pagetestwizard.h"

#include "import/importwizard/timeddelaybutton.h"
#include "platform/registry/registry_testing.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>

namespace {

using pagetest::BundleXml;
using pagetest::CPageTestWizard;
using pagetest::PageTest;
using pagetest::TOpenPage;

using OpenPage = PageTest;

// The template's controls and the update template's texts.
TEST_F(OpenPage, TemplatesCarryTheirControls)
{
    Make(CTXImportWizard::kModeUpdate);
    CQvTxOpenPage* page = wizard->Open();
    EXPECT_EQ(page->GetTemplateId(), 1468);
    EXPECT_EQ(page->GetBrowseButton()->text(), QString("Bro&wse..."));
    EXPECT_FALSE(page->GetDlgItem(kIdOpenLogging)->isVisible());
    EXPECT_FALSE(page->GetDlgItem(kIdOpenFindSections)->isVisible());
    EXPECT_FALSE(page->GetDlgItem(kIdOpenOptions)->isVisible());
    EXPECT_TRUE(page->GetOptionControl(kIdOpenAnnotations)->isVisible());
    EXPECT_EQ(page->GetOptionControl(kIdOpenAnnotationsReplace)->text(), QString("&Replace existing Annotations"));
    EXPECT_EQ(page->GetDlgItem(kIdOpenPath)->geometry(), page->MapDialogRect(QRect(12, 11, 254, 12)));
    wizard.reset();

    Make();
    EXPECT_EQ(wizard->Open()->GetTemplateId(), 333);
    EXPECT_EQ(wizard->Open()->GetBrowseButton()->text(), QString("B&rowse..."));
    EXPECT_FALSE(wizard->Open()->GetOptionControl(kIdOpenReplaceText)->isVisible());
    EXPECT_EQ(wizard->Open()->GetDlgItem(kIdOpenPath)->geometry(), wizard->Open()->MapDialogRect(QRect(12, 41, 254, 12)));
}

// Every refusal of a typed path says why and keeps the page; the file is
// left as it was.
TEST_F(OpenPage, RefusedPathsSayWhy)
{
    Make();
    const std::string exe = Write("setup.exe", "MZ not a transcript");
    struct Row {
        std::string path;
        const char* message;
    } rows[] = {
        {m_dir.Path(), "The filename entered is a directory"},
        {m_dir.Path() + "/missing.ptx", "The file does not exist"},
        {exe, "The file setup.exe is not a valid transcript file."},
        {Write("case.pcf", "x"), "To import a Portable Case Format (*.PCF) file, please select\n\"New Case (from File)\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        messages.clear();
        Type(row.path);
        EXPECT_FALSE(wizard->Next());
        EXPECT_EQ(wizard->GetCurrentIndex(), 0);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(row.message), std::string::npos) << messages[0];
    }
    EXPECT_EQ(qvtest::ReadText(exe), "MZ not a transcript");
}

// A refused Next leaves its record in the list; the user's edit of the path
// empties it, so the path typed next is the one checked. A text the page
// puts there itself (after Browse) keeps the list.
TEST_F(OpenPage, TypedPathReplacesWhatARefusedNextLeft)
{
    Make();
    Type(m_dir.Path() + "/missing.txt");
    EXPECT_FALSE(wizard->Next());
    ASSERT_EQ(wizard->m_sources.size(), 1u);

    const std::string text = Write("Smith.txt", "Q. Where were you?\r\nA. At home.\r\n");
    Type(text);
    EXPECT_TRUE(wizard->m_sources.empty());
    messages.clear();
    EXPECT_TRUE(wizard->Next());
    EXPECT_EQ(wizard->GetCurrentIndex(), 1);
    ASSERT_EQ(wizard->m_sources.size(), 1u);
    EXPECT_EQ(wizard->m_sources[0].strSourcePath, text);
    EXPECT_EQ(wizard->m_sources[0].nKind, 5);

    ASSERT_TRUE(wizard->Back());
    auto* open = wizard->ScriptedOpen<CQvTxOpenPage>();
    open->chosen = {text, Write("Jones.txt", "text\r\n")};
    open->OnBrowse();
    ASSERT_EQ(wizard->m_sources.size(), 2u);
    EXPECT_EQ(Path()->text(), QString("\"Smith.txt\" \"Jones.txt\" "));
}

// Update mode wants text, exhibits or annotations; summary alone is not
// enough. Import takes the four import bits.
TEST_F(OpenPage, UpdateNeedsOneOfTheFirstThreeOptions)
{
    Make(CTXImportWizard::kModeUpdate);
    const std::string text = Write("a.txt", "plain text\r\n");
    Type(text);
    wizard->Open()->SetOptions({0, 0, 0, 0, 1, 0});
    wizard->Open()->UpdateData(false);
    EXPECT_FALSE(wizard->Next());
    EXPECT_TRUE(Shown("You must select at least one update option."));

    wizard->Open()->SetOptions({1, 0, 1, 0, 0, 1});
    wizard->Open()->UpdateData(false);
    wizard->m_sources.clear();
    EXPECT_TRUE(wizard->Next());
    EXPECT_EQ(wizard->m_sources[0].dwFlags,
              kTxImportUpdateMode | kTxImportReplaceText | kTxImportAnnotations | kTxImportKeepAnnotations);
}

// A typed path takes its kind's option values, as Browse does: a plain
// text or transcript typed for an update has its options disabled, and
// without them Next could only refuse it. The user's ticks stay while the
// kind stays.
TEST_F(OpenPage, TypedPathTakesItsKindsOptions)
{
    Make(CTXImportWizard::kModeUpdate);
    wizard->Open()->SetOptions({0, 0, 0, 0, 0, 0});
    wizard->Open()->UpdateData(false);
    Type(Write("Depo.txt", "plain text\r\n"));
    auto* replace = qobject_cast<QCheckBox*>(wizard->Open()->GetOptionControl(1498));
    ASSERT_NE(replace, nullptr);
    EXPECT_TRUE(replace->isChecked());
    EXPECT_FALSE(replace->isEnabled());
    messages.clear();
    EXPECT_TRUE(wizard->Next());
    EXPECT_FALSE(Shown("You must select at least one update option."));
}

// The bundle check: an old description is refused with its status; an
// import of four transcripts leaves five records; an update from a
// description of two is refused.
TEST_F(OpenPage, BundleDescriptions)
{
    Make();
    Type(Write("bundle.xml", BundleXml(1, "bundle2001_12_12.dtd")));
    EXPECT_FALSE(wizard->Next());
    EXPECT_TRUE(Shown("Unable to open bundle."));
    EXPECT_EQ(wizard->m_sources[0].strStatus, "BADBUNDLE");

    const std::string four = Write("bundle.xml", BundleXml(4));
    Type(four);
    EXPECT_TRUE(wizard->Next());
    EXPECT_EQ(wizard->m_sources.size(), 5u);
    EXPECT_EQ(wizard->m_nRunKind, 2);
    EXPECT_EQ(qvtest::ReadText(four), BundleXml(4));
    wizard.reset();

    Make(CTXImportWizard::kModeUpdate);
    wizard->Open()->SetOptions({1, 0, 0, 0, 0, 0});
    wizard->Open()->UpdateData(false);
    wizard->m_strUpdateGuid = "t1";
    Type(Write("bundle.xml", BundleXml(2)));
    messages.clear();
    EXPECT_FALSE(wizard->Next());
    EXPECT_TRUE(Shown("You cannot update from a bundle that contains more than one transcript."));
}

// Updating from a package whose transcripts do not hold the updated one
// says so and closes the wizard; a match reads that transcript.
TEST_F(OpenPage, UpdateFromAPackage)
{
    Make(CTXImportWizard::kModeUpdate);
    wizard->Open()->SetOptions({1, 0, 0, 0, 0, 0});
    wizard->Open()->UpdateData(false);
    wizard->unpackedBundle = Write("bundle.xml", BundleXml(3));
    wizard->m_strUpdateGuid = "T2";
    wizard->m_strUpdateName = "nothing";
    Type(Write("case.ptz", "PK package"));
    EXPECT_TRUE(wizard->Next());
    ASSERT_EQ(wizard->imported.size(), 1u);
    EXPECT_EQ(wizard->imported[0], m_dir.Path() + "/t2.ptx");
    EXPECT_EQ(wizard->m_sources[0].strGuid, "t2");
    EXPECT_EQ(wizard->m_nRunKind, 3);
    ASSERT_TRUE(wizard->Back());

    wizard->m_strUpdateGuid = "none";
    Type(Write("case.ptz", "PK package"));
    messages.clear();
    EXPECT_FALSE(wizard->Next());
    EXPECT_TRUE(Shown("Cannot find updated transcript (nothing) in the bundle."));
    EXPECT_TRUE(qvtest::WaitFor([this] { return !wizard->IsWindowAlive(); }, 2000));
}

// The notice is shown once per Next for a plain-text source, and not at
// all with "NotifyNotSigned" off.
TEST_F(OpenPage, UnsignedNoticeFollowsTheSetting)
{
    Make();
    const std::string text = Write("a.txt", "plain text\r\n");
    Type(text);
    EXPECT_TRUE(wizard->Next());
    EXPECT_EQ(dialogs, std::vector<QString>{"Warning"});

    ASSERT_TRUE(wizard->Back());
    ASSERT_TRUE(wizard->Open()->WriteInt("NotifyNotSigned", 0));
    Type(text);
    EXPECT_TRUE(wizard->Next());
    EXPECT_EQ(dialogs.size(), 1u);
}

// The stored folder shows with its separator; Next stores the source's
// folder; a failed store is shown and keeps the page.
TEST_F(OpenPage, StoredFolder)
{
    {
        Make();
        EXPECT_TRUE(wizard->Open()->WriteString("OpenPath", ""));
        wizard.reset();
    }
    Make();
    EXPECT_EQ(Path()->text(), QString());
    const std::string text = Write("a.txt", "plain text\r\n");
    Type(text);
    ASSERT_TRUE(wizard->Next());
    std::string stored;
    wizard->Open()->GetString("OpenPath", stored, "", 260);
    EXPECT_EQ(stored, m_dir.Path());
    ASSERT_TRUE(wizard->Back());
    wizard->Open()->OnNextEntry();
    EXPECT_EQ(Path()->text(), QString::fromStdString(m_dir.Path() + "/"));

    Type(text);
    messages.clear();
    platform::registry::testing::FailWriteStatementAfter(0);
    const bool moved = wizard->Next();
    platform::registry::testing::FailWriteStatementAfter(-1);
    EXPECT_FALSE(moved);
    EXPECT_EQ(wizard->GetCurrentIndex(), 0);
    EXPECT_TRUE(Shown("The folder "));
}

// An unknown path takes its options from the filter index; the bundle
// builder's page never shows annotations or summary.
TEST_F(OpenPage, OptionControlsFollowTheKind)
{
    Make(CTXImportWizard::kModeUpdate);
    auto* open = wizard->ScriptedOpen<CQvTxOpenPage>();
    open->chosen = {Write("bundle.xml", BundleXml(1))};
    open->chosenFilter = 3;
    open->OnBrowse();
    int32_t stored = 0;
    open->GetInt("FilterIndex", stored, 1);
    EXPECT_EQ(stored, 3);
    // A choice that cannot be remembered is still taken, and the failure said.
    messages.clear();
    platform::registry::testing::FailWriteStatementAfter(0);
    open->OnBrowse();
    platform::registry::testing::FailWriteStatementAfter(-1);
    EXPECT_TRUE(Shown("The file type chosen could not be remembered"));
    EXPECT_EQ(wizard->m_sources.size(), 1u);
    Type(m_dir.Path() + "/unknown.zzz");
    EXPECT_TRUE(open->GetOptionControl(kIdOpenReplaceText)->isEnabled());
    EXPECT_TRUE(open->GetOptionControl(kIdOpenExhibits)->isEnabled());
    EXPECT_TRUE(open->GetOptionControl(kIdOpenSummary)->isEnabled());
    EXPECT_FALSE(open->GetOptionControl(kIdOpenAnnotations)->isEnabled());
    wizard.reset();

    Make(CTXImportWizard::kModeUpdate, true);
    Type(Write("a.ptf", "ptf"));
    for (int id : {kIdOpenAnnotations, kIdOpenAnnotationsAdd, kIdOpenSummary, kIdOpenSummaryReplace})
        EXPECT_FALSE(wizard->Open()->GetOptionControl(id)->isVisible()) << id;
    EXPECT_TRUE(wizard->Open()->GetOptionControl(kIdOpenReplaceText)->isVisible());
    EXPECT_NE(wizard->Open()->NoticeText(0).find("Harl Rariduvuv cannot verify"), std::string::npos);
}

// The file dialog: several files only outside update mode and for the
// kinds that come in several.
TEST_F(OpenPage, FileDialogSelectionFollowsTheName)
{
    for (bool update : {false, true}) {
        CTxImportFileDlg dialog(update, nullptr, "t", QString::fromStdString(m_dir.Path()), "All (*)");
        auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText("notes.txt");
        EXPECT_FALSE(dialog.AllowMultiSelect());
        name->setText("day1.PTX");
        EXPECT_EQ(dialog.AllowMultiSelect(), !update);
    }
}

// A path the host hands over is read at once: the wizard opens on its
// second page, Back disabled.
TEST_F(OpenPage, HostPathLandsOnTheSecondPage)
{
    const std::string text = Write("Given.txt", "plain text\r\n");
    wizard = std::make_unique<CPageTestWizard>(CTXImportWizard::kModeImport, false);
    wizard->m_strGivenPath = text;
    ASSERT_TRUE(wizard->Create());
    EXPECT_EQ(wizard->GetCurrentIndex(), 1);
    EXPECT_FALSE(wizard->GetBackButton()->isEnabled());
    ASSERT_EQ(wizard->m_sources.size(), 1u);
    EXPECT_EQ(wizard->m_sources[0].strSourcePath, text);
    EXPECT_TRUE(wizard->m_strGivenPath.empty());
}

// A dropped file is read at once, as the host's path is.
TEST_F(OpenPage, DroppedFileLandsOnTheSecondPage)
{
    const std::string text = Write("dropped.txt", "plain text\r\n");
    wizard = std::make_unique<CPageTestWizard>(CTXImportWizard::kModeImport, false);
    wizard->SetDroppedFiles({text});
    ASSERT_TRUE(wizard->Create());
    EXPECT_EQ(wizard->GetCurrentIndex(), 1);
    EXPECT_FALSE(wizard->HasDroppedFiles());
    ASSERT_EQ(wizard->m_sources.size(), 1u);
    EXPECT_EQ(wizard->m_sources[0].nKind, 5);
}

// An exchange package: its plain-text transcript is measured, then read,
// and lends the package its title; a failed measure keeps the page.
TEST_F(OpenPage, ExchangePackageReadsItsTranscript)
{
    Make();
    wizard->packageText = Write("inner.txt", "plain text\r\n");
    Type(Write("case.qef", "QEF package"));
    EXPECT_TRUE(wizard->Next());
    EXPECT_EQ(wizard->preParsed, std::vector<std::string>{wizard->packageText});
    EXPECT_EQ(wizard->imported, std::vector<std::string>{wizard->packageText});
    EXPECT_EQ(wizard->m_sources[0].strTitle, "Inner");
    EXPECT_EQ(dialogs.size(), 1u);  // the notice: the package holds no signed transcript
    ASSERT_TRUE(wizard->Back());

    wizard->preParseResult = false;
    Type(Write("case.qef", "QEF package"));
    EXPECT_FALSE(wizard->Next());
    EXPECT_EQ(wizard->GetCurrentIndex(), 0);
}

}  // namespace
