// The save-as windows: the save dialog's entries and preselection, the
// extension a name typed without one gets, and the question before an
// existing file is replaced.
#include "bundlebuild/ui/saveasprompts.h"

#include "adapters/ui/modal.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <QFileDialog>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace {

// The extensions stand in the same order as the filter entries. filterIndex counts from 1, so 2
// means the *.wp entry, which is filters[1] in the Qt list.
CSaveFileRequest WordPerfectRequest()
{
    CSaveFileRequest request;
    request.title = "Save As Document";
    request.filter = "PEX File (*.pex)|*.pex|WordPerfect File (*.wp)|*.wp|WordPerfect File (*.wpd)|*.wpd|PNG File "
                     "(*.png)|*.png|";
    request.extensions = {"pex", "wp", "wpd", "png"};
    request.filterIndex = 2;
    return request;
}

// A description that shows its pattern keeps it once, in the blank-separated
// form the dialog reads, also when it lists several patterns with
// semicolons (the image entries); one that shows something else in
// parentheses still ends with its pattern.
TEST(SaveAsPrompts, EachEntryShowsItsPatternOnce)
{
    // The description's parentheses count as the pattern only when they list the whole of it.
    // "(*.tif;*.tiff)" matches "*.tif;*.tiff" and is merely rewritten with blanks, whereas
    // "(*.tif)" covers half of the same pattern, so the full list is added after it.
    struct Row {
        const char* filter;
        const char* shown;
    } rows[] = {
        {"Quovella 10 QEF (*.qef)|*.qef|", "Quovella 10 QEF (*.qef)"},
        {"Plain|*.txt;*.asc|", "Plain (*.txt *.asc)"},
        {"TIFF File (*.tif;*.tiff)|*.tif;*.tiff|", "TIFF File (*.tif *.tiff)"},
        {"JPEG File (*.jpg;*.jpeg;*.jpe)|*.jpg;*.jpeg;*.jpe|", "JPEG File (*.jpg *.jpeg *.jpe)"},
        {"Web Page (*.htm *.html)|*.htm;*.html|", "Web Page (*.htm *.html)"},
        {"Parvex Bundle Disk (*.ptz, viewer.exe)|*.ptz|", "Parvex Bundle Disk (*.ptz, viewer.exe) (*.ptz)"},
        {"Rariduvuv 4 Bundle (Bundle.xml)|*.xml|", "Rariduvuv 4 Bundle (Bundle.xml) (*.xml)"},
        {"Some File (*.tif)|*.tif;*.tiff|", "Some File (*.tif) (*.tif *.tiff)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.filter);
        // Joining with a bar makes a row that wrongly splits into several entries fail with all of
        // them visible.
        EXPECT_EQ(SaveAsNameFilters(row.filter).join("|").toStdString(), row.shown);
    }
    // The empty field after the second pattern ends the list, so the pair behind it adds no third
    // entry.
    EXPECT_EQ(SaveAsNameFilters("Sanction MDB (*.mdb)|*.mdb|PNG File (*.png)|*.png||ignored|*.x|").size(), 2);
}

TEST(SaveAsPrompts, TypedNameGetsTheChosenEntrysExtension)
{
    qvtest::TempDir dir{"saveasprompts-"};
    const QStringList filters = SaveAsNameFilters(WordPerfectRequest().filter);
    // Stops the test here if the count is wrong, since fixed positions in the list are read below.
    ASSERT_EQ(filters.size(), 4);
    EXPECT_EQ(filters[2], "WordPerfect File (*.wpd)");

    struct Row {
        const char* name;
        int entry;  // 0-based entry the user picks
        const char* typed;
        std::string expected;
    } rows[] = {
        {"third entry", 2, "letter", "letter.wpd"},
        {"fourth entry", 3, "letter", "letter.png"},
        {"typed extension kept", 1, "letter.txt", "letter.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QString preselected;
        CScopedModalHook hook([&](QDialog& dialog) -> int {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            if (files == nullptr)
                return QDialog::Rejected;
            // Must be read before the next line changes the filter; it holds what the request's
            // filterIndex preselected.
            preselected = files->selectedNameFilter();
            files->selectNameFilter(files->nameFilters()[row.entry]);
            // The temporary folder has no file of this name, so no replace question is due. If one
            // came up, the cast above would give null and the run would be rejected.
            files->selectFile(QString::fromStdString(dir.Path() + "/" + row.typed));
            return QDialog::Accepted;
        });
        CQtSaveAsPrompts prompts;
        CSaveFileChoice choice;
        ASSERT_TRUE(prompts.ChooseSavePath(WordPerfectRequest(), choice));
        EXPECT_EQ(preselected, filters[1]);
        EXPECT_EQ(choice.path, dir.Path() + "/" + row.expected);
        // Back to counting from 1: picking entry 2 reports 3. The "letter.txt" row still reports
        // its entry, 2, although the typed extension does not belong to it.
        EXPECT_EQ(choice.filterIndex, row.entry + 1);
    }
}

TEST(SaveAsPrompts, ExistingFileIsAskedAboutByItsFullName)
{
    qvtest::TempDir dir{"saveasprompts-"};
    qvtest::WriteText(dir.Path() + "/letter.wpd", "old");
    std::vector<std::string> questions;
    // The first question is answered No and later ones Yes, giving the sequence dialog, No,
    // dialog, Yes. With No throughout, the prompt would keep coming back.
    int answer = QMessageBox::No;
    int dialogs = 0;
    CScopedModalHook hook([&](QDialog& dialog) -> int {
        // One hook serves both windows, so the type of the dialog decides which of the two is
        // being answered.
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            questions.push_back(box->text().toStdString());
            const int given = answer;
            answer = QMessageBox::Yes;  // the second time round
            return given;
        }
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        ++dialogs;
        files->selectNameFilter(files->nameFilters()[2]);
        // The name is typed without its extension while only letter.wpd exists. The question can
        // come up only if the extension is added before the check for an existing file.
        files->selectFile(QString::fromStdString(dir.Path() + "/letter"));
        return QDialog::Accepted;
    });
    CQtSaveAsPrompts prompts;
    CSaveFileChoice choice;
    ASSERT_TRUE(prompts.ChooseSavePath(WordPerfectRequest(), choice));
    // No puts the dialog back; Yes takes the name.
    EXPECT_EQ(dialogs, 2);
    // Guards the access to questions[0] below.
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0], dir.Path() + "/letter.wpd already exists.\rDo you want to replace it?");
    EXPECT_EQ(choice.path, dir.Path() + "/letter.wpd");
}

TEST(SaveAsPrompts, CancelAnswersFalse)
{
    CScopedModalHook hook([](QDialog&) { return int(QDialog::Rejected); });
    CQtSaveAsPrompts prompts;
    CSaveFileChoice choice;
    EXPECT_FALSE(prompts.ChooseSavePath(WordPerfectRequest(), choice));
    // A cancelled run leaves the fresh choice without a path.
    EXPECT_TRUE(choice.path.empty());
}

}  // namespace
