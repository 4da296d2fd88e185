// The file-selection pages and their dialogs: what a selection may hold,
// what the list keeps, the buttons it offers and what Next and Finish hand
// on, in the desktop and the publisher form.
#include "contentwizard/ui/contentwizards.h"
#include "contentwizard/ui/filedialogs.h"
#include "contentwizard/ui/fileselectpages.h"
#include "contentwizard/ui/tests/wizardfakes.h"
#include "contentwizard/ui/transcriptlinkpage.h"
#include "testsupport/loadfiles.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace wiztest;

// The bytes are copied by iterator range, which keeps the zero bytes of a TIFF; building the
// string from a C string would stop at the first one. TiffBytes(3) gives a multipage file and
// TiffBytes(1) a single-page one, the difference the selection rules turn on.
std::string TiffBytes(int pages)
{
    qvtest::TiffLayout layout;
    for (int i = 0; i < pages; ++i)
        layout.pages.push_back(qvtest::BilevelPage(200, 200, 2));
    const std::vector<uint8_t> bytes = qvtest::BuildTiff(layout);
    return std::string(bytes.begin(), bytes.end());
}

// Answers the next file dialog with these names in the folder.
CScopedModalHook ChooseFiles(const std::string& folder, const std::string& nameText)
{
    // The lambda copies both strings because it runs after this function has returned. The caller
    // has to keep the returned hook in a named variable until the dialog has been shown.
    return CScopedModalHook([folder, nameText](QDialog& dialog) {
        auto* files = dynamic_cast<CWizardFileDialog*>(&dialog);
        // A dialog of another type is cancelled, so an unexpected one shows up as a failed
        // expectation and not as files chosen by accident.
        if (files == nullptr)
            return int(QDialog::Rejected);
        // The names carry no path, so the folder has to be set along with them. Several names are
        // each put in quotes, while a single name can stand bare.
        files->setDirectory(QString::fromStdString(folder));
        files->SetFileNameText(nameText);
        return int(QDialog::Accepted);
    });
}

// Only the two TIFF files exist on disk. The verdict on the others, such as a.pdf or memo.doc,
// therefore rests on their names, while the TIFF rule needs a real file whose pages can be
// counted.
TEST(NewContentFileSelectDialog, SelectionRules)
{
    ScratchFolder folder;
    folder.File("multi.tif", TiffBytes(3));
    folder.File("single.tif", TiffBytes(1));
    struct Row {
        const char* names;
        const char* message;  // empty: accepted
    };
    // The file named in a message is the one that breaks the rule, wherever it stands: multi.tif
    // and package.QEF come second in their rows. The upper-case QEF also shows that the extension
    // is matched without regard to case.
    const Row rows[] = {
        {"\"a.jpg\" \"b.jpg\" \"c.jpg\"", ""},
        {"multi.tif", ""},
        {"\"single.tif\" \"a.jpg\"", ""},
        {"\"a.pdf\" \"b.jpg\"",
         "If a selected file is a PDF file it must be the only file selected.\nDetected while analyzing file a.pdf"},
        {"\"b.jpg\" \"multi.tif\"",
         "If a selected file is a multipage TIF file it must be the only file selected.\nDetected while analyzing "
         "file multi.tif"},
        {"\"memo.doc\" \"b.jpg\"",
         "If a selected file is not an image it must be the only file selected.\nDetected while analyzing file "
         "memo.doc"},
        {"\"b.jpg\" \"package.QEF\"",
         "The document import wizard does not import .qef files.\nDetected while analyzing file package.QEF"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.names);
        // A fresh dialog for each row keeps the accepted text of one row from satisfying the check
        // of the next.
        CNewContentFileSelectDialog dialog(nullptr, GetDocumentFileFilter());
        dialog.setDirectory(QString::fromStdString(folder.Path()));
        dialog.SetFileNameText(row.names);
        std::string message;
        EXPECT_EQ(dialog.ValidateFileList(message), std::string(row.message).empty());
        EXPECT_EQ(message, row.message);
        // The accepted text is compared with the input as typed, quotes included, because it is
        // what a later refusal puts back.
        if (message.empty()) {
            EXPECT_EQ(dialog.GetLastAcceptedText(), row.names);
        }
    }
}

// A refused change puts the last accepted names back; OK with a refused
// selection keeps the dialog open.
TEST(NewContentFileSelectDialog, RefusedSelectionGoesBack)
{
    ScratchFolder folder;
    ScopedReports reports;
    CNewContentFileSelectDialog dialog(nullptr, GetDocumentFileFilter());
    dialog.setDirectory(QString::fromStdString(folder.Path()));
    dialog.SetFileNameText("\"a.jpg\" \"b.jpg\"");
    // The handler is called directly. This first call makes the two images the accepted text, the
    // state the refused change below must return to.
    dialog.OnSelectionChange();
    EXPECT_TRUE(reports.texts.empty());
    dialog.SetFileNameText("\"a.jpg\" \"c.pdf\"");
    dialog.OnSelectionChange();
    ASSERT_EQ(reports.texts.size(), 1u);
    EXPECT_EQ(dialog.GetFileNameText(), "\"a.jpg\" \"b.jpg\"");
    // OnSelectionChange is deliberately not called here, so the second report can come only from
    // the check that accept() makes itself.
    dialog.SetFileNameText("\"a.pdf\" \"b.jpg\"");
    dialog.accept();
    EXPECT_EQ(reports.texts.size(), 2u);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // A change of folder forgets the accepted names as well as the current ones. Otherwise a
    // refusal in the new folder could put back names that belong to the old one.
    dialog.OnFolderChange();
    EXPECT_EQ(dialog.GetFileNameText(), "");
    EXPECT_EQ(dialog.GetLastAcceptedText(), "");
}

// Filter indexes count from one over description and pattern pairs, so 2 is the GIF filter. Its
// description "GIF File(*.gif)" is cut at the first space, giving "GIF". The first filter gives an
// empty text although its description could be cut the same way.
TEST(FileOpenDialog, FilterDescriptionAndSelectionMode)
{
    CFileOpenDialog dialog(std::string(), std::string(), 0, "PDF File(*.pdf)|*.pdf|GIF File(*.gif)|*.gif|", nullptr);
    dialog.SetFilterIndex(2);
    EXPECT_EQ(dialog.GetCustomFilterDescription(" "), "GIF");
    // SetSingleSel works from the filter in force at the time of the call: several files with GIF,
    // one with PDF. That is why it is called again after the filter index changes.
    dialog.SetSingleSel();
    EXPECT_TRUE(dialog.AllowsSeveral());
    dialog.SetFilterIndex(1);
    EXPECT_EQ(dialog.GetCustomFilterDescription(" "), "");
    dialog.SetSingleSel();
    EXPECT_FALSE(dialog.AllowsSeveral());

    // "Opticon" contains no space to cut at, and this class then returns an empty text. The load
    // file dialog below returns the whole word for the same description.
    CFileOpenDialog plain(std::string(), std::string(), 0, "All(*.*)|*.*|Opticon|*.opt|", nullptr);
    plain.SetFilterIndex(2);
    EXPECT_EQ(plain.GetCustomFilterDescription(" "), "");
}

// The load file's dialog takes one existing file; the filter picked names
// the kind by its description's first word, or the whole description.
TEST(LoadFileSelectDialog, OneFileAndTheKindOfTheFilter)
{
    CLoadFileSelectDialog dialog(nullptr, "All Files (*.*)|*.*|Concordance (*.dat)|*.dat|Opticon|*.opt|");
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog.GetFilter(), "All Files (*.*)|*.*|Concordance (*.dat)|*.dat|Opticon|*.opt|");
    // The first filter, "All Files", names no kind. "Concordance (*.dat)" is cut at the space, and
    // "Opticon" is returned whole.
    const std::pair<int, const char*> rows[] = {{1, ""}, {2, "Concordance"}, {3, "Opticon"}};
    for (const auto& [index, kind] : rows) {
        dialog.SetFilterIndex(index);
        EXPECT_EQ(dialog.GetCustomFilterDescription(" "), kind) << index;
    }
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile) << "one file whatever the filter";
}

TEST(DataImportFileSelectWizPage, FiltersAndHeaders)
{
    const std::string documents = GetDocumentFileFilter();
    // With a start position of 0, rfind can match only at the beginning, so this tests a prefix
    // without searching the rest of the string.
    EXPECT_EQ(documents.rfind("All Document Files (*.*)|*.*|All Image Files(", 0), 0u);
    EXPECT_NE(documents.find("|PDF File(*.pdf)|*.pdf|TIFF Document(*.tif;*.tiff;*.jfx)|"), std::string::npos);
    EXPECT_NE(documents.find("|Quovella Document File(*.pex)|*.pex|Plain Text File(*.txt)|*.txt|Rich Text"),
              std::string::npos);
    // 36 is the length of the expected ending, both outer bars included, and 29 below is that of
    // the research ending. Change the number together with the text; on a filter shorter than
    // that, substr would throw.
    EXPECT_EQ(documents.substr(documents.size() - 36), "|Rich Text Format File(*.rtf)|*.rtf|");
    const std::string research = GetResearchFileFilter();
    EXPECT_EQ(research.substr(research.size() - 29), "|Harlscope File(*.hsx)|*.hsx|");

    // These pages are built without a wizard, so their titles and help topics must be available
    // from construction alone.
    CPleadingsFileSelectionPage page;
    EXPECT_EQ(page.title(), "Pleading Files");
    EXPECT_EQ(page.subTitle(), "Select the pleading files to import");
    EXPECT_EQ(page.GetHelpTopic(), 3002u);
    EXPECT_EQ(CResearchFileSelectWizPage().GetHelpTopic(), 3005u);
    EXPECT_EQ(CDataImportFileSelectWizPage("Document").GetHelpTopic(), 3003u);
}

// Members are constructed in the order declared and destroyed in reverse, so settings has to stay
// ahead of the wizard that is built with it.
struct DesktopWizard {
    FakeSettings settings;
    CDataImportWizard wizard{settings, nullptr, nullptr, nullptr, false, false};
    CDataImportFileSelectWizPage* page = nullptr;
    DesktopWizard()
    {
        // EXPECT is used because the ASSERT macros return from the function and cannot be used in
        // a constructor. A failure here is recorded, but the test body still runs.
        EXPECT_TRUE(wizard.ShowModeless());
        page = static_cast<CDataImportFileSelectWizPage*>(wizard.GetFilePage());
    }
    // The cast is unchecked, so pass only ids of push buttons.
    QPushButton* Button(int id) const { return static_cast<QPushButton*>(page->GetDlgItem(id)); }
};

TEST(DataImportFileSelectWizPage, NativeDocumentReplacesImagePages)
{
    ScratchFolder folder;
    const std::string a = folder.File("a.jpg"), b = folder.File("b.jpg"), c = folder.File("c.jpg");
    const std::string doc = folder.File("memo.doc");
    // Empty content has to be asked for; a.jpg and the others, made without a content argument,
    // are not reported as empty.
    folder.File("empty.jpg", "");
    DesktopWizard w;
    {
        ScopedReports reports;
        // The inner block ends this hook before the next one is installed for the second dialog.
        auto hook = ChooseFiles(folder.Path(), "\"a.jpg\" \"empty.jpg\" \"b.jpg\" \"c.jpg\"");
        w.page->OnAddButtonClick();
        // An empty file costs only itself: four names are chosen, one is reported, and the other
        // three are listed in the order given.
        EXPECT_EQ(reports.texts, std::vector<std::string>{"The file \"empty.jpg\" is empty"});
    }
    EXPECT_EQ(w.page->GetListedFiles(), (std::vector<std::string>{a, b, c}));
    // Single-page images make one document: more pages may be added.
    EXPECT_TRUE(w.Button(CDataImportFileSelectWizPage::kIdAdd)->isEnabled());
    EXPECT_FALSE(w.Button(CDataImportFileSelectWizPage::kIdLoadFile)->isEnabled());
    EXPECT_TRUE(w.wizard.button(QWizard::NextButton)->isEnabled());
    {
        // The document takes the place of the three images and is not added behind them. Since a
        // file that is not an image must stand alone, Add is then switched off.
        auto hook = ChooseFiles(folder.Path(), "memo.doc");
        w.page->OnAddButtonClick();
    }
    EXPECT_EQ(w.page->GetListedFiles(), std::vector<std::string>{doc});
    EXPECT_FALSE(w.Button(CDataImportFileSelectWizPage::kIdAdd)->isEnabled());

    // Next commits the list as the item's files.
    w.wizard.button(QWizard::NextButton)->click();
    EXPECT_EQ(w.wizard.GetAddImportData().GetFileNames(), std::vector<std::string>{doc});
    EXPECT_EQ(w.wizard.GetActivePage(), w.wizard.GetPropertiesPage());
}

TEST(DataImportFileSelectWizPage, MovingRemovingAndViewing)
{
    ScratchFolder folder;
    const std::string a = folder.File("a.jpg"), b = folder.File("b.jpg"), h = folder.File("r.hsx");
    DesktopWizard w;
    {
        auto hook = ChooseFiles(folder.Path(), "\"a.jpg\" \"b.jpg\"");
        w.page->OnAddButtonClick();
    }
    QListWidget* list = w.page->GetFileList();
    QPushButton* up = w.Button(CDataImportFileSelectWizPage::kIdUp);
    QPushButton* down = w.Button(CDataImportFileSelectWizPage::kIdDown);
    // The first of two rows can only go down. After the click the selection has moved with a.jpg
    // to the last row, so the two buttons swap states.
    list->item(0)->setSelected(true);
    EXPECT_FALSE(up->isEnabled());
    EXPECT_TRUE(down->isEnabled());
    down->click();
    EXPECT_EQ(w.page->GetListedFiles(), (std::vector<std::string>{b, a}));
    EXPECT_TRUE(list->item(1)->isSelected());
    EXPECT_TRUE(up->isEnabled());
    EXPECT_FALSE(down->isEnabled());

    std::vector<std::string> viewed;
    // The opener is shared by the class and not held by one page, and the lambda refers to the
    // local vector. The previous opener must be put back before this test ends, or a later View
    // would write to a dead variable.
    auto old = CDataImportFileSelectWizPage::SetViewOpener([&](const std::string& p) {
        viewed.push_back(p);
        return true;
    });
    w.Button(CDataImportFileSelectWizPage::kIdView)->click();
    CDataImportFileSelectWizPage::SetViewOpener(old);
    // The selection is still on the moved row, so View receives the full path of a.jpg.
    EXPECT_EQ(viewed, std::vector<std::string>{a});

    // Emptying the list brings the page back to its starting state: a load file may be chosen
    // again, and Next is off because there is nothing to hand on.
    list->selectAll();
    w.Button(CDataImportFileSelectWizPage::kIdRemove)->click();
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(w.page->IsContentMode());
    EXPECT_TRUE(w.Button(CDataImportFileSelectWizPage::kIdLoadFile)->isEnabled());
    EXPECT_FALSE(w.wizard.button(QWizard::NextButton)->isEnabled());

    // The item goes straight into the list widget, past the Add button and its checks, to test the
    // View button alone. For an .hsx file View stays off even with exactly one row selected.
    list->addItem(QString::fromStdString(h));
    list->item(0)->setSelected(true);
    EXPECT_FALSE(w.Button(CDataImportFileSelectWizPage::kIdView)->isEnabled());
}

TEST(DataImportFileSelectWizPage, PortableExhibitFinishesFromThePage)
{
    ScratchFolder folder;
    const std::string pex = folder.File("exhibit.pex");
    DesktopWizard w;
    {
        auto hook = ChooseFiles(folder.Path(), "exhibit.pex");
        w.page->OnAddButtonClick();
    }
    // A click on a disabled button does nothing, so these conditions are asserted first; otherwise
    // the failure would appear further on as a missing result.
    ASSERT_TRUE(w.wizard.button(QWizard::FinishButton)->isVisible());
    ASSERT_TRUE(w.wizard.button(QWizard::FinishButton)->isEnabled());
    w.wizard.button(QWizard::FinishButton)->click();
    EXPECT_EQ(w.wizard.GetEndResult(), QDialog::Accepted);
    ASSERT_EQ(w.wizard.GetData().size(), 1u);
    EXPECT_EQ(w.wizard.GetData()[0].GetFileNames(), std::vector<std::string>{pex});
}

TEST(DataImportFileSelectWizPage, LoadFileSwitchesTheRoad)
{
    ScratchFolder folder;
    const std::string loadFile =
        qvtest::WriteProduction(folder.Path(), qvtest::LoadFileKindNamed("Concordance"), qvtest::SampleDocuments());
    DesktopWizard w;
    // ChooseFiles is not enough here because the filter picked decides the kind of load file, so
    // the hook has to choose a filter too.
    CScopedModalHook hook([&](QDialog& dialog) {
        auto* files = dynamic_cast<CLoadFileSelectDialog*>(&dialog);
        if (files == nullptr)
            return int(QDialog::Rejected);
        // The path is split at its last slash: "/tmp/x/load.dat" would give the folder "/tmp/x"
        // and the name "load.dat".
        files->setDirectory(QString::fromStdString(loadFile.substr(0, loadFile.rfind('/'))));
        files->SetFileNameText(loadFile.substr(loadFile.rfind('/') + 1));
        // The kinds follow "All Files": pick Concordance's filter.
        for (int i = 1; i <= files->nameFilters().size(); ++i) {
            // The list of filters counts from zero and SetFilterIndex from one, hence the i - 1
            // here and the plain i in the call.
            if (files->nameFilters()[i - 1].startsWith("Concordance"))
                files->SetFilterIndex(i);
        }
        return int(QDialog::Accepted);
    });
    w.page->OnLoadFileButtonClick();
    EXPECT_TRUE(w.page->IsLoadFileMode());
    EXPECT_EQ(w.page->GetListedFiles(), std::vector<std::string>{loadFile});
    EXPECT_EQ(w.wizard.GetLoadFileMgr().GetCurrentLSPName(), "Concordance");
    EXPECT_FALSE(w.Button(CDataImportFileSelectWizPage::kIdAdd)->isEnabled());
    w.wizard.button(QWizard::NextButton)->click();
    // With a load file Next leads to the delimiters page, where the memo.doc test above reached
    // the properties page.
    EXPECT_EQ(w.wizard.GetActivePage(), w.wizard.GetDelimitersPage());
    EXPECT_EQ(w.wizard.GetLoadFileMgr().GetLoadFilePath(), loadFile);
}

// The transcripts argument decides what follows a batch: with false the file page offers Finish,
// with true Next leads to the transcript link page. As above, settings must be declared before the
// wizard.
struct PublisherWizard {
    FakeSettings settings;
    CPubDataImportWizard wizard;
    CPubDataImportFileSelectWizPage* page = nullptr;
    explicit PublisherWizard(bool transcripts) : wizard(settings, nullptr, nullptr, false, transcripts)
    {
        EXPECT_TRUE(wizard.ShowModeless());
        page = static_cast<CPubDataImportFileSelectWizPage*>(wizard.GetFilePage());
    }
};

TEST(PubDataImportFileSelectWizPage, ListsEachFileOnceAndForcesBatch)
{
    ScratchFolder folder;
    const std::string pdf = folder.File("a.pdf"), jpg = folder.File("b.jpg");
    PublisherWizard w(false);
    {
        // The repeats are tested both within one selection, with a.pdf named twice, and across
        // two, with b.jpg chosen again. The host's record of validated files also ends with one
        // entry for each.
        auto hook = ChooseFiles(folder.Path(), "\"a.pdf\" \"b.jpg\" \"a.pdf\"");
        w.page->OnAddButtonClick();
    }
    {
        auto hook = ChooseFiles(folder.Path(), "b.jpg");
        w.page->OnAddButtonClick();
    }
    EXPECT_EQ(w.page->GetListedFiles(), (std::vector<std::string>{pdf, jpg}));
    EXPECT_EQ(w.settings.validated, (std::vector<std::string>{pdf, jpg}));
    // A PDF cannot share a document with another file, so the two can only become separate items.
    // The box is therefore checked and locked, whereas the two single-page images in the next test
    // leave it free.
    EXPECT_TRUE(w.page->GetBatchBox()->isChecked());
    EXPECT_FALSE(w.page->GetBatchBox()->isEnabled());
    EXPECT_TRUE(w.page->IsBatchMode());

    // The host's check refuses a file.
    w.settings.acceptFiles = false;
    const std::string refused = folder.File("c.jpg");
    auto hook = ChooseFiles(folder.Path(), "c.jpg");
    w.page->OnAddButtonClick();
    // The refused file is left out, and the two files already listed stay.
    EXPECT_EQ(w.page->GetListedFiles().size(), 2u);
}

TEST(PubDataImportFileSelectWizPage, BatchRecordsByTheLinkPage)
{
    ScratchFolder folder;
    const std::string a = folder.File("Letter one.jpg"), b = folder.File("scan.tif", TiffBytes(1));
    {
        PublisherWizard w(false);
        auto hook = ChooseFiles(folder.Path(), "\"Letter one.jpg\" \"scan.tif\"");
        w.page->OnAddButtonClick();
        // Two single-page images could also be the pages of one document, so batch stays off until
        // the box is clicked.
        EXPECT_FALSE(w.page->IsBatchMode());
        w.page->GetBatchBox()->click();
        EXPECT_TRUE(w.page->IsBatchMode());
        ASSERT_TRUE(w.wizard.button(QWizard::FinishButton)->isEnabled());
        w.wizard.button(QWizard::FinishButton)->click();
        // The size is asserted because the lines below index the records. Each file became its own
        // record, and without the link page "Letter one.jpg" gets the title "Letter one", not
        // marked as generated.
        ASSERT_EQ(w.wizard.GetData().size(), 2u);
        EXPECT_EQ(w.wizard.GetData()[0].GetTitle(), "Letter one");
        EXPECT_FALSE(w.wizard.GetData()[0].IsTitleAutoGenerated());
        EXPECT_EQ(w.wizard.GetData()[1].GetFileNames(), std::vector<std::string>{b});
    }
    {
        PublisherWizard w(true);
        auto hook = ChooseFiles(folder.Path(), "\"Letter one.jpg\" \"scan.tif\"");
        w.page->OnAddButtonClick();
        w.page->GetBatchBox()->click();
        ASSERT_TRUE(w.wizard.button(QWizard::NextButton)->isEnabled());
        w.wizard.button(QWizard::NextButton)->click();
        EXPECT_EQ(w.wizard.GetActivePage(), w.wizard.GetTranscriptLinkPage());
        // The records already exist when the link page opens. On this path the title keeps its
        // extension and is marked as generated, unlike the Finish path above.
        ASSERT_EQ(w.wizard.GetData().size(), 2u);
        EXPECT_EQ(w.wizard.GetData()[0].GetTitle(), "Letter one.jpg");
        EXPECT_TRUE(w.wizard.GetData()[0].IsTitleAutoGenerated());
        EXPECT_EQ(w.wizard.GetData()[1].GetTitle(), "scan.tif");
    }
}

}  // namespace
