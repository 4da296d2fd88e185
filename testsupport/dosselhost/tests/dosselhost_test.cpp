// The case library as its host meets it: a program linked to libdossel.so
// alone, with nothing installed of its own, plays the case-open wizard as
// a user would (the case tree, the buttons by their texts, the logon
// dialog) and reads back what the wizard collected.
#include "testsupport/dosselhost/hostkit.h"
#include "testsupport/dosselhost/hostroads.h"
#include "testsupport/dosselhost/userscript.h"

#include "caselib/caseopen/caseopenwizard.h"
#include "caselib/caseopen/wizardpage.h"
#include "binderdb/binderdb.h"
#include "util/xmldoc.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using dosselhost::Click;
using dosselhost::FindButton;
using dosselhost::FindItem;
using dosselhost::FindTree;
using dosselhost::UserScript;

// The window's size and the tree's place in it, for a failure message.
std::string PlacesText(QWidget& window, QTreeWidget& tree)
{
    const QPoint at = tree.mapTo(&window, QPoint(0, 0));
    return "window " + std::to_string(window.width()) + "x" + std::to_string(window.height()) + ", tree at " +
           std::to_string(at.x()) + "," + std::to_string(at.y()) + " " + std::to_string(tree.width()) + "x" +
           std::to_string(tree.height()) + "\n";
}

// The case page: the case under its repository picked, then Next. rowShown
// (when given) says whether the window showed the user the case's row: a
// tree can be there to find and still have no room on the screen.
UserScript::Step PickCase(const QString& repository, const QString& caseText, std::string* treeSeen,
                          bool* rowShown = nullptr)
{
    return [=](QWidget& modal) {
        QTreeWidget* tree = FindTree(modal);
        if (tree == nullptr)
            return false;
        QTreeWidgetItem* parent = FindItem(*tree, repository);
        if (parent == nullptr)
            return false;
        parent->setExpanded(true);
        QTreeWidgetItem* item = FindItem(*tree, caseText);
        *treeSeen = dosselhost::TreeText(*tree) + dosselhost::ButtonsText(modal) + dosselhost::LabelsText(modal);
        if (item == nullptr)
            return false;
        if (rowShown != nullptr) {
            tree->scrollToItem(item);
            const QRect row = tree->visualItemRect(item);
            *rowShown = !row.isEmpty() && tree->viewport()->visibleRegion().contains(row);
            *treeSeen += PlacesText(modal, *tree);
        }
        return dosselhost::ChooseAndGoNext(modal, *tree, *item);
    };
}

// The content page for the case: everything the page offers taken, Finish.
UserScript::Step FinishFor(const QString& caseName)
{
    return [=](QWidget& modal) {
        if (!dosselhost::Shows(modal, QStringLiteral("Select the data to import from ") + caseName))
            return false;
        QAbstractButton* finish = FindButton(modal, QStringLiteral("Finish"));
        if (finish == nullptr)
            return false;
        Click(*finish);
        return true;
    };
}

// A local case of the template, listed in the user's local cases as the
// case library's settings keep them, opened through the wizard: the case
// tree shows it under "Local cases" by its name and matter (on the
// screen, not only to be found), the content
// page offers its transcripts and document, and the host reads back the
// opened case database, its information and the lists.
TEST(DosselHostLocal, TheUserOpensALocalCaseThroughTheWizard)
{
    dosselhost::TempDir dir("dosselhost-local-");
    std::string error;
    const std::string project =
        dosselhost::MakeLocalCase(QV_CASE_TEMPLATE, dir.Path(), "Smith", "Smith v Jones", "M-7", error);
    ASSERT_FALSE(project.empty()) << error;
    ASSERT_TRUE(dosselhost::RunTool(
        {"sqlite3", dir.Path() + "/Smith.mdf",
         "INSERT INTO Transcript (TranscriptId, GUID, IsRealtime, DocumentType, Name, Comment, Deponent, "
         "DepoAttorney, DepoParty, Volume, Defendant, Plaintiff, CaseNumber) VALUES "
         "(1, 'g-one', 0, 0, 'Day One', '', 'Ann', '', '', '1', '', '', ''), "
         "(2, 'g-two', 0, 0, 'Day Two', '', 'Bob', '', '', '2', '', '', '');"
         "INSERT INTO Document (DocumentId, GUID, Name, Type, Author, Recipient, BeginBates, EndBates, Flags, "
         "NumImages, IsImage, HasOCR) VALUES (1, 'g-doc', 'Letter', 'Mail', 'Cy', 'Di', 'B1', 'B2', 0, 0, 0, 0);"
         "INSERT INTO QVReportResultItems VALUES "
         "(1, 'a0000000-0000-0000-0000-000000000001', 12, 1, 0, 0, 0, 0, 0, 1, 1, 1, NULL);"}));
    dosselhost::SettingsStore store = dosselhost::SettingsStore::OfEnvironment();
    ASSERT_TRUE(store.PutString("Settings\\LocalCases\\1", "Name", "Smith"));
    ASSERT_TRUE(store.PutString("Settings\\LocalCases\\1", "Matter", "M-7"));
    ASSERT_TRUE(store.PutString("Settings\\LocalCases\\1", "Path", project));
    ASSERT_TRUE(store.PutString("Settings\\OpenCase", "ListMode", "repos"));

    std::string tree;
    bool rowShown = false;
    UserScript user(60);
    user.Then("pick Smith under Local cases",
              PickCase(QStringLiteral("Local cases"), QStringLiteral("Smith   [M-7]"), &tree, &rowShown))
        .Then("finish on the content page", FinishFor(QStringLiteral("Smith v Jones")));
    std::unique_ptr<CCaseOpenWizard> wizard;
    const dosselhost::WizardOutcome outcome = dosselhost::RunWizard("Host Program", &user, wizard);
    ASSERT_TRUE(outcome.failure.empty()) << outcome.failure << "\nthe tree showed:\n" << tree;
    EXPECT_TRUE(rowShown) << "the case's row had no room in the window:\n" << tree;
    EXPECT_EQ(outcome.result, caseopen::kIdWizFinish);
    EXPECT_EQ(wizard->GetAppName(), "Host Program");
    EXPECT_EQ(outcome.casePath, project);
    EXPECT_EQ(outcome.caseName, "Smith v Jones");
    EXPECT_EQ(outcome.infoMatter, "M-7");
    EXPECT_TRUE(outcome.databaseOpen);
    EXPECT_EQ(outcome.transcripts, (std::vector<std::string>{"g-one Day One", "g-two Day Two"}));
    EXPECT_EQ(outcome.documents, std::vector<std::string>{"g-doc Letter"});
    EXPECT_TRUE(outcome.groupSet);
    EXPECT_TRUE(outcome.errors.empty()) << outcome.errors.front();

    // The opened local case gives its report navigation through the writer
    // the library installs when it is loaded.
    CBinderDB* db = wizard->GetOpenedDB();
    ASSERT_NE(db, nullptr);
    XMLDoc nav;
    ASSERT_TRUE(db->GetReportNavXML("a0000000-0000-0000-0000-000000000001", nav, 0));
    EXPECT_EQ(nav.GetNodeName(nav.GetRootElement()), "GetReportNavOK");
    const std::vector<XMLNodePtr> types = nav.SelectNodes(nav.GetRootElement(), "RptType");
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(nav.GetAttributeValue(types[0], "ID"), "1");
    EXPECT_EQ(nav.GetAttributeValue(types[0], "Count"), "1");

    // The wizard keeps its temporary folder while the case is open and
    // takes it with it.
    const std::string folder = wizard->GetTempFolderPath();
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    wizard.reset();
    EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
}

}  // namespace
