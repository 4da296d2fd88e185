// The cover-page company settings (kept below "LastCompanyInfo" and handed
// to the bundle manager) and the bundle cover-page preview: which page it
// shows, its private copy of the template, and the close link.
#include "platform/registry/registry_testing.h"
#include "adapters/ui/modal.h"
#include "print/ui/coverpagepreview.h"
#include "print/ui/coverpagesettings.h"
#include "testsupport/env.h"
#include "util/tests/settings_fixture.h"

#include <gtest/gtest.h>

#include <QUrl>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace {

// Adds nothing to SettingsTest; the derived name only gives these tests a suite of their own.
class CoverPageSettingsTest : public SettingsTest {};

TEST_F(CoverPageSettingsTest, ElevenValuesRoundTripAndLongTextsAreCut)
{
    CCoverPageSettings saved;
    // 300 characters go in and 255 come back below, so this field shows the cut while the short
    // ones must return whole.
    saved.CompanyName = std::string(300, 'C');
    saved.Address = "1 Main St";
    saved.City = "Springfield";
    saved.ZipCode = "12345";
    saved.PhoneNumber = "555-0100";
    saved.FaxNumber = "555-0101";
    saved.EmailAddress = "desk@example.com";
    saved.SchedulingPage = "https://example.com/schedule";
    saved.LogoPath = "/home/user/logo.png";
    saved.Logo = "logo.png";
    saved.State = "IL";
    ASSERT_TRUE(saved.Save());

    CCoverPageSettings loaded;
    loaded.Load();
    EXPECT_EQ(loaded.CompanyName, std::string(255, 'C'));
    EXPECT_EQ(loaded.Address, "1 Main St");
    EXPECT_EQ(loaded.SchedulingPage, "https://example.com/schedule");
    EXPECT_EQ(loaded.LogoPath, "/home/user/logo.png");
    EXPECT_EQ(loaded.Logo, "logo.png");
    EXPECT_EQ(loaded.State, "IL");
    // Looks at the stored value itself: a round trip alone would also pass if Save and Load agreed
    // on a wrong place.
    EXPECT_TRUE(RawValue(Full("LastCompanyInfo"), "ZipCode").has_value());

    CCoverPageCompany company;
    // The source is given no settings object, so what it fills in can only come from what Save
    // stored.
    ASSERT_TRUE(CCoverPageSettingsSource().Load(company));
    EXPECT_EQ(company.strCity, "Springfield");
    EXPECT_EQ(company.strPhoneNumber, "555-0100");
    EXPECT_EQ(company.strFaxNumber, "555-0101");
    EXPECT_EQ(company.strEmailAddress, "desk@example.com");
    EXPECT_EQ(company.strLogo, "logo.png");
}

// A write that fails midway leaves the values entered before.
TEST_F(CoverPageSettingsTest, FailedSaveKeepsTheOldValues)
{
    CCoverPageSettings first;
    first.CompanyName = "Old Co";
    first.State = "IL";
    ASSERT_TRUE(first.Save());
    // Starting from a copy, only the name and the state differ, and both are checked after the
    // failed save.
    CCoverPageSettings second = first;
    second.CompanyName = "New Co";
    second.State = "WI";
    platform::registry::testing::FailWriteStatementAfter(2);
    EXPECT_FALSE(second.Save());
    // Reached even when the check above fails, since EXPECT_FALSE goes on where ASSERT_FALSE would
    // leave the test at once.
    platform::registry::testing::FailWriteStatementAfter(-1);
    CCoverPageSettings loaded;
    loaded.Load();
    // A half-written save would show as a mix, such as "New Co" with "IL"; both values must be the
    // old ones.
    EXPECT_EQ(loaded.CompanyName, "Old Co");
    EXPECT_EQ(loaded.State, "IL");
}

// Nothing entered yet: a new bundle keeps its template's information.
TEST_F(CoverPageSettingsTest, NothingEnteredGivesNothing)
{
    CCoverPageCompany company;
    // The preset text shows that a Load returning false leaves the caller's data alone, which an
    // empty field could not.
    company.strCompanyName = "kept";
    EXPECT_FALSE(CCoverPageSettingsSource().Load(company));
    EXPECT_EQ(company.strCompanyName, "kept");
}

// Runs the preview without a user. Each test lays out a bundle folder and a program folder, and
// the modal hook records what the dialog would have shown.
class CoverPagePreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Temporary files now land in a folder of the test's own, so TempFiles() can tell whether
        // a dialog left anything behind. This has to be set before a dialog is made.
        m_tmp = std::make_unique<qvtest::ScopedEnv>("TMPDIR", m_temp.Path().c_str());
        m_hook = std::make_unique<CScopedModalHook>([this](QDialog& dialog) -> int {
            ++runs;
            // The text is taken while the dialog is alive; tests read shownText after it has been
            // destroyed.
            if (auto* cover = dynamic_cast<CCoverPagePreviewDlg*>(&dialog))
                shownText = cover->Browser()->toPlainText().toStdString();
            return QDialog::Accepted;
        });
    }
    void TearDown() override
    {
        // The hook's lambda holds this, so it must go before the fixture does.
        m_hook.reset();
        m_tmp.reset();
    }
    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // a dialog reads it.
    static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    std::vector<std::string> TempFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_temp.Path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    qvtest::TempDir m_temp{"qvcovertmp-"};
    qvtest::TempDir m_bundle{"qvcoverbundle-"};
    qvtest::TempDir m_program{"qvcoverprog-"};
    int runs = 0;
    std::string shownText;

private:
    std::unique_ptr<qvtest::ScopedEnv> m_tmp;
    std::unique_ptr<CScopedModalHook> m_hook;
};

// The bundle's own page is shown and stays after the dialog.
TEST_F(CoverPagePreview, BundlePageShownAndKept)
{
    const std::string page = m_bundle.Path() + "/CoverPage.htm";
    Write(page, "<html><body><p>Doe v. Roe</p></body></html>");
    // Both folders hold a page with different text, so shownText tells which one was chosen.
    Write(m_program.Path() + "/CoverPage.htm", "<p>Template</p>");
    {
        CCoverPagePreviewDlg dialog;
        dialog.m_title = "Doe Bundle";
        dialog.SetWorkingFolder(m_bundle.Path());
        dialog.SetTemplateFolder(m_program.Path());
        EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
        EXPECT_EQ(dialog.windowTitle(), "Doe Bundle");
        EXPECT_EQ(dialog.m_htmlPath, page);
        EXPECT_TRUE(dialog.TemplateCopy().empty());
    }
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(shownText, "Doe v. Roe");
    EXPECT_TRUE(std::filesystem::exists(page));
    EXPECT_TRUE(TempFiles().empty());
}

// Without a bundle page the template is shown from a private copy that
// goes with the dialog.
TEST_F(CoverPagePreview, TemplateCopiedPrivatelyAndRemoved)
{
    Write(m_program.Path() + "/CoverPage.htm", "<p>Template page</p>");
    std::string copy;
    {
        CCoverPagePreviewDlg dialog;
        dialog.SetWorkingFolder(m_bundle.Path());
        dialog.SetTemplateFolder(m_program.Path());
        EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
        // Kept outside the block because the path is needed once the dialog is gone, to see that
        // its file went too.
        copy = dialog.TemplateCopy();
        ASSERT_FALSE(copy.empty());
        EXPECT_EQ(dialog.m_htmlPath, copy);
        EXPECT_EQ(std::filesystem::path(copy).parent_path(), std::filesystem::path(m_temp.Path()));
        // rfind with position 0 can match only at the start, so this is a prefix test; the rest of
        // the name is left open.
        EXPECT_EQ(std::filesystem::path(copy).filename().string().rfind("HarlPubCoverPage", 0), 0u);
        struct stat info {};
        ASSERT_EQ(::stat(copy.c_str(), &info), 0);
        // The mask drops the file type bits: a regular file's 0100600 becomes 0600, read and write
        // for the owner alone.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(shownText, "Template page");
    EXPECT_FALSE(std::filesystem::exists(copy));
    // Only the copy may be removed, never the template it was made from.
    EXPECT_TRUE(std::filesystem::exists(m_program.Path() + "/CoverPage.htm"));
}

// No page and no template: the dialog ends before it is shown.
TEST_F(CoverPagePreview, NothingToShowEndsAtOnce)
{
    CCoverPagePreviewDlg dialog;
    dialog.SetWorkingFolder(m_bundle.Path());
    dialog.SetTemplateFolder(m_program.Path());
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(TempFiles().empty());
}

// A template that opens but cannot be read (a folder of its name) is no
// template: no empty copy is shown in its place.
TEST_F(CoverPagePreview, UnreadableTemplateIsNotShownEmpty)
{
    // On Linux a folder can be opened for reading and fails only at the read, so a successful open
    // alone proves nothing.
    ASSERT_EQ(::mkdir((m_program.Path() + "/CoverPage.htm").c_str(), 0700), 0);
    CCoverPagePreviewDlg dialog;
    dialog.SetWorkingFolder(m_bundle.Path());
    dialog.SetTemplateFolder(m_program.Path());
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(dialog.TemplateCopy().empty());
    EXPECT_TRUE(TempFiles().empty());
}

// The close address closes the dialog in any case; other links are not
// followed.
TEST_F(CoverPagePreview, CloseLinkClosesOtherLinksStay)
{
    const std::string page = m_bundle.Path() + "/CoverPage.htm";
    Write(page, "<p>Page</p>");
    CCoverPagePreviewDlg dialog;
    dialog.m_htmlPath = page;
    // Called by hand instead of through DoModal, so the hook does not end the dialog and it stays
    // open for the links below.
    ASSERT_TRUE(dialog.OnInitDialog());
    dialog.show();
    auto* browser = static_cast<CBundleCoverPageHtmlWnd*>(dialog.Browser());
    emit browser->anchorClicked(QUrl("https://example.com/"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(browser->toPlainText(), "Page");
    // QUrl lowercases the scheme, so "APP" arrives as "app", while "CloseWindow" keeps its case.
    emit browser->anchorClicked(QUrl("APP:CloseWindow"));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
