// The wizard frame: page sets, the button word, the path helpers, and the
// unattended roads of the opening (auto add, auto load).
#include "contentwizard/ui/contentwizards.h"
#include "contentwizard/ui/fileselectpages.h"
#include "contentwizard/ui/loadfilepages.h"
#include "contentwizard/ui/propertypages.h"
#include "contentwizard/ui/tests/wizardfakes.h"
#include "contentwizard/ui/transcriptlinkpage.h"
#include "testsupport/loadfiles.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using namespace wiztest;

// Turns the sheet's pages into words in their order, so that a whole page set can be compared at
// once. A page is known by being the same object that the sheet's getters return; one that matches
// no getter is left out.
std::vector<std::string> PageKinds(CWizardSheet& sheet)
{
    std::vector<std::string> kinds;
    for (int i = 0; i < sheet.GetPageCount(); ++i) {
        CWizardPage* page = sheet.GetPage(i);
        if (page == sheet.GetFilePage())
            kinds.push_back("files");
        else if (page == sheet.GetPropertiesPage())
            kinds.push_back("properties");
        else if (page == sheet.GetDelimitersPage())
            kinds.push_back("delimiters");
        else if (page == sheet.GetFieldMappingPage())
            kinds.push_back("mappings");
        else if (page == sheet.GetTranscriptLinkPage())
            kinds.push_back("transcripts");
    }
    return kinds;
}

using Kinds = std::vector<std::string>;

TEST(WizardSheet, PageSetsFollowTheRoad)
{
    FakeSettings settings;
    CPubDataImportWizard linked(settings, nullptr, nullptr, false, true);
    // Init sets up the pages without showing the wizard, so the page sets can be read right away.
    linked.Init();
    // Before a road is chosen the sheet holds the pages of both, content and load file.
    EXPECT_EQ(PageKinds(linked), (Kinds{"files", "properties", "delimiters", "mappings", "transcripts"}));
    EXPECT_TRUE(linked.IsUsingTranscriptPage());
    // With false the properties page is left out; the plain wizard below passes true and keeps it.
    linked.SetupContentAddPages(false);
    EXPECT_EQ(PageKinds(linked), (Kinds{"files", "transcripts"}));
    // The call replaces the page set and does not add to it: the load-file pages come back and the
    // transcript page goes.
    linked.SetupLoadFilePages();
    EXPECT_EQ(PageKinds(linked), (Kinds{"files", "delimiters", "mappings"}));

    CDataImportWizard plain(settings, nullptr, nullptr, nullptr, false, false);
    plain.Init();
    // The last constructor argument makes the difference: false here means no transcript page in
    // the page sets.
    EXPECT_FALSE(plain.IsUsingTranscriptPage());
    plain.SetupContentAddPages(true);
    EXPECT_EQ(PageKinds(plain), (Kinds{"files", "properties"}));
}

TEST(WizardSheet, PathHelpers)
{
    // The extension comes back in lower case with its dot, and backslash paths are understood.
    EXPECT_EQ(CWizardSheet::GetFileExtension("C:\\Scans\\Scan.TIF"), ".tif");
    // The dot in the folder name "v.1" does not count, because the search stays within the last
    // part of the path.
    EXPECT_EQ(CWizardSheet::GetFileExtension("/data/v.1/README"), "");
    // Each name falls on exactly one side, image or VT content, and the case of the extension does
    // not matter.
    for (const char* image : {"a.pdf", "b.jb2", "c.PNG", "d.jpeg", "e.tiff"}) {
        EXPECT_TRUE(CWizardSheet::IsImageContent(image)) << image;
        EXPECT_FALSE(CWizardSheet::IsVTContent(image)) << image;
    }
    // A name without an extension counts as VT content.
    for (const char* native : {"a.doc", "b.msg", "c.htm", "noext"}) {
        EXPECT_FALSE(CWizardSheet::IsImageContent(native)) << native;
        EXPECT_TRUE(CWizardSheet::IsVTContent(native)) << native;
    }

    ScratchFolder folder;
    // Builds a TIFF of that many blank-size pages in the scratch folder and returns its path.
    auto tiff = [&](const std::string& name, int pages) {
        qvtest::TiffLayout layout;
        for (int i = 0; i < pages; ++i)
            layout.pages.push_back(qvtest::BilevelPage(200, 200, 2));
        const std::vector<uint8_t> bytes = qvtest::BuildTiff(layout);
        // The string is made from a pair of iterators, so zero bytes in the TIFF do not cut it
        // short.
        return folder.File(name, std::string(bytes.begin(), bytes.end()));
    };
    EXPECT_FALSE(CWizardSheet::IsMpTIF(tiff("one.tif", 1)));
    EXPECT_TRUE(CWizardSheet::IsMpTIF(tiff("two.tif", 2)));
    // A file that cannot be read as a TIFF, or is not there at all, gives false and no exception.
    EXPECT_FALSE(CWizardSheet::IsMpTIF(folder.File("broken.tif", "not a tiff")));
    EXPECT_FALSE(CWizardSheet::IsMpTIF(folder.Path() + "/missing.tif"));
    // The kind goes by the name: a TIFF under another name is not one.
    const std::string two = tiff("pages.bin", 2);
    EXPECT_FALSE(CWizardSheet::IsMpTIF(two));
}

TEST(WizardSheet, FinishBitsOfThePageWord)
{
    struct Row {
        const char* name;
        bool finishFirst;
        uint32_t expected;
    };
    // Disabling Finish leaves a trace just after it was enabled: the word then holds the
    // disabled-Finish bit, while a page that never enabled it stays at 0.
    const Row rows[] = {
        {"finish enabled, then disabled", true, CWizardPage::kButtonDisabledFinish},
        {"never enabled", false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new page for each row, since the result depends on what was enabled before.
        CWizardPage page(1);
        if (row.finishFirst)
            page.EnableFinish(true);
        page.EnableFinish(false);
        EXPECT_EQ(page.GetButtonWord(), row.expected);
    }
    CWizardPage page(1);
    page.EnableNext(true);
    page.EnableBack();
    page.EnableFinish(true);
    EXPECT_EQ(page.GetButtonWord(), CWizardPage::kButtonBack | CWizardPage::kButtonNext | CWizardPage::kButtonFinish);
    // Taking Next away clears its bit and leaves the others; unlike Finish, it leaves no disabled
    // bit behind.
    page.EnableNext(false);
    EXPECT_EQ(page.GetButtonWord(), CWizardPage::kButtonBack | CWizardPage::kButtonFinish);
}

TEST(WizardSheet, AutoAddOpensWhereTheListLeads)
{
    ScratchFolder folder;
    FakeSettings settings;
    {
        std::vector<std::string> one = {folder.File("Report_2010.pdf")};
        CDataImportWizard wizard(settings, one, nullptr, nullptr, nullptr, false, false);
        ASSERT_TRUE(wizard.ShowModeless());
        // A single file needs no choosing, so the wizard opens one page further, on the
        // properties.
        EXPECT_EQ(wizard.GetActivePage(), wizard.GetPropertiesPage());
        auto* props = static_cast<CDataImportFilePropertiesWizPage*>(wizard.GetPropertiesPage());
        // The title is proposed from the file name without folder and extension.
        EXPECT_EQ(props->TitleEdit()->text(), "Report_2010");
    }
    {
        std::vector<std::string> three = {folder.File("a.jpg"), folder.File("b.jpg"), folder.File("c.jpg")};
        CDataImportWizard wizard(settings, three, nullptr, nullptr, nullptr, false, true);
        ASSERT_TRUE(wizard.ShowModeless());
        // Several files open on the file page instead, listed in the order given and already in
        // batch mode.
        EXPECT_EQ(wizard.GetActivePage(), wizard.GetFilePage());
        auto* files = static_cast<CPubDataImportFileSelectWizPage*>(wizard.GetFilePage());
        EXPECT_EQ(files->GetListedFiles(), three);
        EXPECT_TRUE(files->IsBatchMode());
    }
    {
        std::vector<std::string> none;
        ScopedReports reports;
        CDataImportWizard wizard(settings, none, nullptr, nullptr, nullptr, false, false);
        // With no file to add the run is refused: Rejected, ended, and one message.
        EXPECT_EQ(wizard.DoModal(), QDialog::Rejected);
        EXPECT_TRUE(wizard.HasEnded());
        EXPECT_EQ(reports.texts, std::vector<std::string>{"Unable to process auto add file command line import."});
    }
}

TEST(WizardSheet, AutoLoadOpensOnTheMappingsOrEnds)
{
    ScratchFolder folder;
    const std::string loadFile =
        qvtest::WriteProduction(folder.Path(), qvtest::LoadFileKindNamed("Concordance"), qvtest::SampleDocuments());
    // An empty path means that the load file was not written; nothing below would make sense
    // without it.
    ASSERT_FALSE(loadFile.empty());
    // One entry for each column of the load file, in order; the last one also starts a new
    // document when it is not empty.
    const std::string description = folder.File(
        "desc.xml", qvtest::LoadFileDescriptionXml("[020]", "[254]", "", false,
                                                   {{"Bates Start", false, ""},
                                                    {"Bates End", false, ""},
                                                    {"Title", false, ""},
                                                    {"Author", false, ""},
                                                    {"Date", false, ""},
                                                    {"File Path and Name", false, "NotEmpty"}}));
    FakeSettings settings;
    {
        CDataImportWizard wizard(settings, loadFile.c_str(), description.c_str(), nullptr, nullptr, nullptr, false,
                                 false);
        ASSERT_TRUE(wizard.ShowModeless());
        // With a usable description the file and delimiter pages are passed over, and Finish is
        // ready at once.
        EXPECT_EQ(wizard.GetActivePage(), wizard.GetFieldMappingPage());
        auto* map = static_cast<CLoadFileMapFieldsPg*>(wizard.GetFieldMappingPage());
        EXPECT_GT(map->Preview()->topLevelItemCount(), 0);
        EXPECT_TRUE(wizard.button(QWizard::FinishButton)->isEnabled());
    }
    {
        ScopedReports reports;
        // A description the wizard cannot use, with "ab" as its first marker and no columns:
        // opening fails with a message.
        const std::string bad = folder.File("bad.xml", qvtest::LoadFileDescriptionXml("ab", "", "", false, {}));
        CDataImportWizard wizard(settings, loadFile.c_str(), bad.c_str(), nullptr, nullptr, nullptr, false, false);
        EXPECT_FALSE(wizard.ShowModeless());
        EXPECT_EQ(wizard.GetEndResult(), QDialog::Rejected);
        // back() on an empty list is undefined, so the test must stop here if nothing was
        // reported. The last text is compared because others may come before it.
        ASSERT_FALSE(reports.texts.empty());
        EXPECT_EQ(reports.texts.back(), "Unable to process load file command line import.");
    }
    {
        ScopedReports reports;
        // A load file without a description has nothing to map its columns by, and here exactly
        // one message is expected.
        CDataImportWizard wizard(settings, loadFile.c_str(), nullptr, nullptr, nullptr, nullptr, false, false);
        EXPECT_FALSE(wizard.ShowModeless());
        EXPECT_EQ(reports.texts, std::vector<std::string>{"Unable to process load file command line import."});
    }
}

}  // namespace

namespace {

// Pages grow with the wizard: the file list takes all the width gained,
// the properties page's upper boxes a tenth of it.
TEST(WizardSheet, PagesGrowWithTheWizard)
{
    ScratchFolder folder;
    FakeSettings settings;
    std::vector<std::string> one = {folder.File("a.doc")};
    CDataImportWizard wizard(settings, one, nullptr, nullptr, nullptr, false, false);
    ASSERT_TRUE(wizard.ShowModeless());
    auto* props = wizard.GetPropsPage();
    // Sizes are given in dialog units and mapped to pixels by the page itself, so the test holds
    // for whatever font is in use.
    const QSize templ = props->MapDialogRect(QRect(0, 0, CWizardPage::kPageWidthDu, CWizardPage::kPageHeightDu)).size();
    const int titleWidth = props->MapDialogRect(QRect(60, 7, 180, 12)).width();
    // Of the 200 pixels gained, the title box takes a tenth: 20.
    props->resize(templ.width() + 200, templ.height() + 50);
    EXPECT_EQ(props->TitleEdit()->width(), titleWidth + 20);

    // Back brings the file page up; it has to be the active one before its layout is measured.
    wizard.button(QWizard::BackButton)->click();
    auto* files = static_cast<CDataImportFileSelectWizPage*>(wizard.GetFilePage());
    ASSERT_EQ(wizard.GetActivePage(), files);
    // As laid out at the template's size.
    const QRect list = files->MapDialogRect(QRect(7, 7, 240, 129));
    const QRect add = files->MapDialogRect(QRect(255, 7, 55, 14));
    files->resize(templ.width() + 200, templ.height() + 50);
    // The list takes the full gain both ways, 200 by 50, and the Add button to its right moves by
    // the same 200, so the gap between them stays.
    EXPECT_EQ(files->GetFileList()->width(), list.width() + 200);
    EXPECT_EQ(files->GetFileList()->height(), list.height() + 50);
    EXPECT_EQ(files->GetDlgItem(CDataImportFileSelectWizPage::kIdAdd)->x(), add.x() + 200);
}

}  // namespace

namespace {

// The modal run goes through the one modal hook, the pages in place and
// the first active; what the hook does there is the wizard's result.
TEST(WizardSheet, DoModalRunsThroughTheHook)
{
    ScratchFolder folder;
    const std::string pex = folder.File("exhibit.pex");
    FakeSettings settings;
    std::vector<std::string> files = {pex};
    CDataImportWizard wizard(settings, files, nullptr, nullptr, nullptr, false, true);
    // Stays null if the hook does not run, which the check after DoModal would show.
    CWizardPage* seen = nullptr;
    // Runs in place of the modal loop, and its return value becomes the result of DoModal.
    CScopedModalHook hook([&](QDialog& dialog) {
        auto* sheet = dynamic_cast<CWizardSheet*>(&dialog);
        // Another dialog coming through the same hook is turned down at once. The cast to int
        // gives both returns one type, which the lambda needs.
        if (sheet == nullptr)
            return int(QDialog::Rejected);
        seen = sheet->GetActivePage();
        // Finish ends the wizard within the hook, so the end result has to be read after the
        // click.
        sheet->button(QWizard::FinishButton)->click();
        return sheet->GetEndResult();
    });
    EXPECT_EQ(wizard.DoModal(), QDialog::Accepted);
    EXPECT_NE(seen, nullptr);
    ASSERT_EQ(wizard.GetData().size(), 1u);
    // The title again comes from the file name: "exhibit.pex" becomes "exhibit".
    EXPECT_EQ(wizard.GetData()[0].GetTitle(), "exhibit");
}

}  // namespace
