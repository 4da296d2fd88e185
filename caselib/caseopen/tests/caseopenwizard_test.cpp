// The case-open wizard as a host runs it: constructed, Init, DoModal driven
// offscreen through the case page (a repository, then a case of a local
// repository made from the template case), Next and Finish, then the
// opened case read back; and the wizard's own answers outside the run.
#include "caselib/caseopen/caseopenwizard.h"

#include "base/caughtexception.h"
#include "base/objectregistry.h"
#include "binderdb/annotationsets.h"
#include "binderdb/binderdb.h"
#include "binderdb/binderdbinst.h"
#include "binderdb/casecreation.h"
#include "binderdb/localbinderdb.h"
#include "binderdb/ui/caseupgradeui.h"
#include "bundle/ziptemp.h"
#include "caselib/caseopen/caseopenglobal.h"
#include "caselib/caseopen/casepage.h"
#include "caselib/caseopen/casetree.h"
#include "caselib/caseopen/contentpage.h"
#include "caselib/caseopen/editdatagroup.h"
#include "caselib/caseopen/reposdialog.h"
#include "caselib/caseopen/tests/dialogdriver.h"
#include "caselib/caseopen/tests/reposfixture.h"
#include "caselib/framework/appmanager.h"
#include "caselib/framework/bndctrlevent.h"
#include "caselib/framework/projectmanager.h"
#include "caselib/framework/reposctlr.h"
#include "caselib/framework/ui/annotuictlr.h"
#include "caselib/framework/ui/binderprojectui.h"
#include "caselib/framework/ui/keyfactuictlr.h"
#include "caselib/realtime/rtcontroller.h"
#include "binderdb/binderdbevent.h"
#include "caselib/framework/tests/frameworkfixture.h"
#include "repository/firebird/exception.h"
#include "repository/manager/caseprojectfile.h"
#include "repository/manager/projectfile.h"
#include "repository/manager/reposcase.h"
#include "repository/manager/repositoryupgraderules.h"
#include "repository/manager/reposrepository.h"
#include "repository/manager/reposui.h"
#include "testsupport/env.h"
#include "util/ui/messagebox.h"
#include "testsupport/logwatch.h"
#include "testsupport/qtevents.h"
#include "testsupport/tool.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using caseopen::CCaseTreeCtrl;
using caseopen::CSelectCasePage;
using caseopentest::DialogDriver;

namespace {

// Reads in binary, so line ends come back as they were written. A file that cannot be opened gives
// an empty string and no error, so a caller that needs the content must check for that, as the
// older-case test does with its script.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Needs a type nobody offers: the registry cannot be verified.
class Unresolvable {};
// Declares itself and asks for Unresolvable. Registering it is expected to succeed; the unmet
// dependency shows up only when the wizard's Init verifies the registry.
class Needy : public ObjReg::CRegisteredObjectBase {
public:
    Needy()
    {
        AddType();
        AddDependency(typeid(Unresolvable));
    }
};

// Gives each test its own folder holding tmp, cases and XML, with one real case, Smith, listed in
// the registry as a local case. Several hooks set here are static and outlive the fixture object
// unless TearDown puts them back, so a hook added to SetUp needs its counterpart there.
class CaseOpenWizardTest : public fwtest::FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // Points temporary files at the test's own folder before any case or wizard is made. The
        // older-case test relies on this: it counts the case copies by listing that folder.
        m_tmp = std::make_unique<qvtest::ScopedEnv>("TMPDIR", (m_dir.Path() + "/tmp").c_str());
        std::filesystem::create_directories(m_dir.Path() + "/tmp");
        std::filesystem::create_directories(m_dir.Path() + "/cases");
        std::filesystem::create_directories(m_dir.Path() + "/XML");
        // The wizard's constructor copies this file to its temporary folder, so it has to exist
        // before a wizard is made. The stream is a temporary object, which flushes and closes at
        // the end of the statement. The first test compares the copy with this exact text, newline
        // included.
        std::ofstream(m_dir.Path() + "/XML/" + CCaseOpenWizard::LinkDtdName()) << "<!ELEMENT TranscriptLinkData ANY>\n";
        // The call hands back the folder used before, which TearDown needs to restore the static
        // setting.
        m_oldXml = CCaseOpenWizard::SetXmlFolder(m_dir.Path() + "/XML");
        NGRepos::InstallCaseProjectFiles();
        // The lambda holds this fixture's pointer, so it must not stay installed after the fixture
        // is destroyed; TearDown clears it.
        CLocalBinderDB::SetPreferredCaseFolderSource([this] { return m_dir.Path() + "/cases"; });
        m_project = m_dir.Path() + "/cases/Smith.qvp";
        std::string error;
        // A failed ASSERT in SetUp skips the test body, but GoogleTest still calls TearDown. The
        // old XML folder is therefore already stored by the time the first ASSERT can fail.
        ASSERT_TRUE(CBinderCaseCreator::CreateNewQuovellaProjectUsingBAK(m_project, QV_CASE_TEMPLATE, "Data", "Log",
                                                                         nullptr, error))
            << error;
        // What the case's own project file says about it.
        NGRepos::CQVProjectFile project(m_project);
        ASSERT_TRUE(project.Load(m_project));
        // The name here differs on purpose from the registry's "Smith" set below. A test can then
        // tell where a name came from: the tree shows "Smith   [M-7]" from the registry, while the
        // opened case reports "Smith v Jones" from its project file.
        project.SetCaseName("Smith v Jones");
        project.SetClientMatter("M-7");
        project.SetComments("Trial in May");
        ASSERT_TRUE(project.Save(m_project, true));
        // Two transcripts and a document for the content page.
        ASSERT_TRUE(qvtest::RunToolText(
            {"sqlite3", m_dir.Path() + "/cases/Smith.mdf",
             "INSERT INTO Transcript (TranscriptId, GUID, IsRealtime, DocumentType, Name, Comment, Deponent, "
             "DepoAttorney, DepoParty, Volume, Defendant, Plaintiff, CaseNumber) VALUES "
             "(1, 'g-one', 0, 0, 'Day One', '', 'Ann', '', '', '1', '', '', ''), "
             "(2, 'g-two', 0, 0, 'Day Two', '', 'Bob', '', '', '2', '', '', '');"
             "INSERT INTO Document (DocumentId, GUID, Name, Type, Author, Recipient, BeginBates, EndBates, Flags, "
             "NumImages, IsImage, HasOCR) VALUES (1, 'g-doc', 'Letter', 'Mail', 'Cy', 'Di', 'B1', 'B2', 0, 0, 0, 0);"}));
        // Name and Matter make up the text of the tree row, "Smith   [M-7]", which the tests look
        // up. Changing either value, or leaving out the matter, changes the text they must search
        // for.
        fwtest::PutString("Settings\\LocalCases\\1", "Name", "Smith");
        fwtest::PutString("Settings\\LocalCases\\1", "Matter", "M-7");
        fwtest::PutString("Settings\\LocalCases\\1", "Path", m_project);
        fwtest::PutString("Settings\\OpenCase", "ListMode", "repos");
    }
    // Undoes the static settings while the fixture's members still exist, then drops the TMPDIR
    // override, and leaves the base class until last because its folder and registry were there
    // first.
    void TearDown() override
    {
        CCaseOpenWizard::SetXmlFolder(m_oldXml);
        CLocalBinderDB::SetPreferredCaseFolderSource(nullptr);
        CBinderCaseCreator::SetProjectFileFactory({});
        m_tmp.reset();
        FrameworkTest::TearDown();
    }

    // Matches the whole text of the first column at any depth, so "Smith" alone does not find
    // "Smith   [M-7]"; the three spaces count. With several matches the first one is returned,
    // with none a null pointer. Tests expand the "Local cases" row before they look for a case
    // under it.
    static QTreeWidgetItem* Find(QTreeWidget* tree, const std::string& text)
    {
        const QList<QTreeWidgetItem*> found =
            tree->findItems(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }

    std::unique_ptr<qvtest::ScopedEnv> m_tmp;
    std::string m_oldXml;
    std::string m_project;
};

TEST_F(CaseOpenWizardTest, HostPicksARepositoryThenACaseAndReadsTheOpenedCase)
{
    // The lambda given to Then runs while DoModal is running, and the checks after DoModal read
    // what it stored. An ASSERT that fails inside the lambda leaves only the lambda, not the test,
    // so the later checks must be able to notice a script that stopped halfway.
    DialogDriver driver;
    auto wizard = std::make_unique<CCaseOpenWizard>("Test Host");
    ASSERT_NO_THROW(wizard->Init());
    ASSERT_EQ(wizard->GetPageCount(), 2);
    ASSERT_NE(wizard->GetSelectCasePage(), nullptr);

    // Both flags start at the opposite of what is expected at the end, so a script that never
    // reaches the buttons fails the test instead of passing by default.
    bool nextBeforeCase = true;
    bool nextWithCase = false;
    std::string pathShown;
    std::string header;
    std::string subtitle;
    driver.Then([&](QDialog& dialog) {
        auto& sheet = caseopentest::As<CCaseOpenWizard>(dialog);
        CSelectCasePage* page = sheet.GetSelectCasePage();
        ASSERT_EQ(sheet.GetActivePage(), page);
        header = sheet.windowTitle().toStdString();
        // The stored order, whatever its letter case: cases under repositories.
        EXPECT_EQ(page->GetCurrentSortMode(), CCaseOpenDlgSettings::ecRepos);
        CCaseTreeCtrl* tree = page->CaseTree();
        QTreeWidgetItem* local = Find(tree, "Local cases");
        ASSERT_NE(local, nullptr);
        tree->setCurrentItem(local);
        nextBeforeCase = sheet.GetButton(caseopen::kIdWizNext)->isEnabled();
        // isVisibleTo asks whether the control would show if the page did. The answer reflects
        // what the page decided for this selection and does not depend on the window being on a
        // screen.
        EXPECT_FALSE(page->PathBox()->isVisibleTo(page));
        EXPECT_FALSE(page->StatusText()->isVisibleTo(page)) << "the local repository shows no message";

        local->setExpanded(true);
        QTreeWidgetItem* smith = Find(tree, "Smith   [M-7]");
        ASSERT_NE(smith, nullptr);
        tree->setCurrentItem(smith);
        nextWithCase = sheet.GetButton(caseopen::kIdWizNext)->isEnabled();
        pathShown = page->PathBox()->text().toStdString();
        caseopentest::Click(sheet.GetButton(caseopen::kIdWizNext));
        ASSERT_EQ(sheet.GetActiveIndex(), 1);
        EXPECT_TRUE(sheet.GetButton(caseopen::kIdWizBack)->isEnabled());
        EXPECT_NE(dynamic_cast<caseopen::CContentSelectionPage*>(sheet.GetActivePage()), nullptr);
        subtitle = sheet.GetActivePage()->HeaderSubTitle();
        caseopentest::Click(sheet.GetButton(caseopen::kIdWizFinish));
    });
    EXPECT_EQ(wizard->DoModal(), caseopen::kIdWizFinish);
    EXPECT_EQ(driver.Runs(), 1);
    // The streamed text is evaluated only when the check fails, and then there is at least one
    // message, so front() is not called on an empty list.
    EXPECT_TRUE(driver.messages.empty()) << driver.messages.front();

    EXPECT_EQ(header, "Data Selection Wizard");
    EXPECT_EQ(subtitle, "Select the data to import from Smith v Jones");
    // What the content page collected, as the host reads it.
    ASSERT_EQ(wizard->GetTranscripts().size(), 2u);
    // Joining the two values checks both identifiers and their order at once: "g-one" followed by
    // "g-two" gives "g-oneg-two".
    EXPECT_EQ(wizard->GetTranscripts()[0].m_strGUID + wizard->GetTranscripts()[1].m_strGUID, "g-oneg-two");
    EXPECT_EQ(wizard->GetTranscripts()[1].m_strDeponent, "Bob");
    ASSERT_EQ(wizard->GetDocuments().size(), 1u);
    EXPECT_EQ(wizard->GetDocuments()[0].m_strName, "Letter");
    EXPECT_EQ(wizard->GetDocuments()[0].m_strBeginBates, "B1");
    CDataGroup group;
    EXPECT_TRUE(wizard->IsGroupSet(group));
    EXPECT_FALSE(nextBeforeCase);
    EXPECT_TRUE(nextWithCase);
    EXPECT_EQ(pathShown, m_project);
    ASSERT_NE(wizard->GetSelectedCase(), nullptr);
    EXPECT_EQ(wizard->GetSelectedCase()->m_strPath, m_project);
    // The case information is read afresh from the case.
    EXPECT_EQ(wizard->GetCaseName(), "Smith v Jones");
    EXPECT_EQ(wizard->GetCaseInfo().m_strName, "Smith v Jones");
    EXPECT_EQ(wizard->GetCaseInfo().m_strClientMatter, "M-7");
    EXPECT_EQ(wizard->GetCaseInfo().m_strComments, "Trial in May");
    EXPECT_EQ(wizard->GetCaseInfo().m_DateCreated.GetDate(), 0.0) << "no upgraded copy";
    ASSERT_NE(wizard->GetOpenedDB(), nullptr);
    // The wizard must hand out the very object the library treats as current, not a second
    // connection to the same case.
    EXPECT_EQ(wizard->GetOpenedDB(), GetCurrentBinderDB());
    EXPECT_EQ(wizard->GetCasePath(), m_project);
    // The host takes over an open database.
    EXPECT_TRUE(wizard->GetOpenedDB()->IsOpen());
    // The link DTD waits in the wizard's temporary folder.
    ASSERT_NE(wizard->GetTempDir(), nullptr);
    const std::string dtd = wizard->GetTempDir()->GetPath() + CCaseOpenWizard::LinkDtdName();
    EXPECT_EQ(ReadFile(dtd), "<!ELEMENT TranscriptLinkData ANY>\n");

    // The path is copied first because the temporary folder object belongs to the wizard and
    // cannot be asked once the wizard is gone. Destroying the wizard must remove the folder and
    // also leave the library without a current database.
    const std::string folder = wizard->GetTempDir()->GetPath();
    wizard.reset();
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(GetCurrentBinderDB(), nullptr);
}

// The pages place their controls by hand and the window once opened at the
// header and buttons alone: the tree was there for a test to find but had
// no room to show a row. The window opens at the size each page's controls
// need, every control inside it, and a larger window gives the tree the room.
TEST_F(CaseOpenWizardTest, TheWizardOpensAtTheSizeItsPagesNeed)
{
    DialogDriver driver;
    CCaseOpenWizard wizard("Test Host");
    wizard.Init();
    // The control's place in the window, when the window shows all of it.
    const auto inWindow = [](QWidget* control, QWidget& window) {
        // Translates the control's corner to window coordinates and accepts the rectangle only if
        // it lies wholly inside the window and some of the control is visible. Otherwise the
        // result is a null rectangle with width and height 0, so a hidden or cut-off control fails
        // every minimum-size check below, such as 0 against 188.
        const QRect place(control->mapTo(&window, QPoint(0, 0)), control->size());
        return window.rect().contains(place) && !control->visibleRegion().isEmpty() ? place : QRect();
    };
    driver.Then([&](QDialog& dialog) {
        auto& sheet = caseopentest::As<CCaseOpenWizard>(dialog);
        // Qt carries out layout and resizing through events, so geometry is read only after
        // pending events have been dealt with. The same holds after each resize and page change
        // below.
        qvtest::Settle();
        CSelectCasePage* page = sheet.GetSelectCasePage();
        CCaseTreeCtrl* tree = page->CaseTree();
        // The text is built once, here, so a failure further down reports the size at which the
        // window opened, even after the resizes.
        SCOPED_TRACE("window " + std::to_string(sheet.width()) + "x" + std::to_string(sheet.height()));
        const QRect treePlace = inWindow(tree, sheet);
        EXPECT_GE(treePlace.height(), 188) << "the tree has its design height";
        EXPECT_GE(treePlace.width(), 440);
        EXPECT_FALSE(inWindow(page->SortBox(), sheet).isEmpty());
        EXPECT_FALSE(inWindow(sheet.GetButton(caseopen::kIdCancel), sheet).isEmpty());
        EXPECT_GE(treePlace.top(), page->SortBox()->mapTo(&sheet, QPoint(0, 0)).y() + page->SortBox()->height())
            << "the tree stands below the sort box";
        QTreeWidgetItem* local = Find(tree, "Local cases");
        ASSERT_NE(local, nullptr);
        local->setExpanded(true);
        QTreeWidgetItem* smith = Find(tree, "Smith   [M-7]");
        ASSERT_NE(smith, nullptr);
        // The item's rectangle is in viewport coordinates, hence the comparison with the
        // viewport's region and not the tree's. QRegion::contains is true for a rectangle on any
        // overlap, so a row that is partly shown satisfies this.
        EXPECT_TRUE(tree->viewport()->visibleRegion().contains(tree->visualItemRect(smith)))
            << "the case's row is shown";

        // The user makes the window larger: the tree takes the room.
        const QSize before = tree->size();
        sheet.resize(sheet.size() + QSize(80, 60));
        qvtest::Settle();
        // The comparison is exact: of the 80 by 60 added to the window, the tree must gain all 80
        // in width and all 60 in height, so no other control or margin may take a share.
        EXPECT_EQ(tree->size(), before + QSize(80, 60));
        // Asks for far less than the page needs: 80 in height, when the tree alone wants 188. The
        // window's minimum size has to hold against the request, or the tree would no longer lie
        // inside the window and inWindow would give height 0.
        sheet.resize(120, 80);
        qvtest::Settle();
        EXPECT_GE(inWindow(tree, sheet).height(), 188) << "the window shrinks no further than the page needs";

        tree->setCurrentItem(smith);
        caseopentest::Click(sheet.GetButton(caseopen::kIdWizNext));
        qvtest::Settle();
        auto* content = dynamic_cast<caseopen::CContentSelectionPage*>(sheet.GetActivePage());
        ASSERT_NE(content, nullptr);
        ASSERT_NE(content->GetEditor(), nullptr);
        const QRect editor = inWindow(content->GetEditor(), sheet);
        EXPECT_GE(editor.width(), 486) << "the group editor has its design size";
        EXPECT_GE(editor.height(), 290);
        QWidget* groups = caseopen::FindControl(content, caseopen::CContentSelectionPage::kIdcGroups);
        ASSERT_NE(groups, nullptr);
        // If the Groups button were out of view its top would come back as 0. The editor's bottom
        // is at least 289 by then, so that case fails here as well.
        EXPECT_GE(inWindow(groups, sheet).top(), editor.bottom()) << "Groups... below the editor";
        // Ends the modal run; this is why DoModal is expected to return the Cancel identifier
        // below, although no Cancel button was clicked.
        dialog.reject();
    });
    EXPECT_EQ(wizard.DoModal(), caseopen::kIdCancel);
    EXPECT_EQ(driver.Runs(), 1);
}

TEST_F(CaseOpenWizardTest, TheCaseOpenInTheApplicationSaysSoAndStillOpens)
{
    DialogDriver driver;
    CCaseOpenWizard wizard("Test Host");
    wizard.Init();
    // Asked for after Init and without requirements, so it is the controller already in use and
    // not one set up by this call. Its first repository is the local one, which holds only Smith.
    std::shared_ptr<bnd::CRepositoryCtlr> ctlr = bnd::CRepositoryCtlr::GetCtlr(nullptr, nullptr);
    ASSERT_NE(ctlr, nullptr);
    ASSERT_EQ(ctlr->m_Repositories.front()->Cases().size(), 1u);
    // A plain pointer into the repository's list, which keeps ownership. It is usable only while
    // that list is left alone, as it is during this run.
    NGRepos::CCase* smith = ctlr->m_Repositories.front()->Cases().front().get();
    fwtest::EventRecorder opened(ProjectEvent::kSource, {ProjectEvent::kOpened});

    std::string status;
    bool next = false;
    size_t opensAfterFirst = 0;
    qvtest::LogWatch log(0);
    driver.Then([&](QDialog& dialog) {
        auto& sheet = caseopentest::As<CCaseOpenWizard>(dialog);
        CSelectCasePage* page = sheet.GetSelectCasePage();
        // Marks the case as the application's active one before it is selected in the tree,
        // because the status text is worked out when the selection changes.
        ctlr->SetActiveCase(smith);
        QTreeWidgetItem* local = Find(page->CaseTree(), "Local cases");
        ASSERT_NE(local, nullptr);
        local->setExpanded(true);
        QTreeWidgetItem* item = Find(page->CaseTree(), "Smith   [M-7]");
        ASSERT_NE(item, nullptr);
        page->CaseTree()->setCurrentItem(item);
        // Reads the text only when the label is shown, so words left in a hidden label do not
        // count as a message.
        status = page->StatusText()->isVisibleTo(page) ? page->StatusText()->text().toStdString() : "";
        next = sheet.GetButton(caseopen::kIdWizNext)->isEnabled();
        // One opening is expected from the first selection. Moving to the repository row and back
        // must leave the count at 1, with Next still enabled.
        opensAfterFirst = opened.seen.size();
        // The same case again: nothing is opened anew.
        page->CaseTree()->setCurrentItem(local);
        page->CaseTree()->setCurrentItem(item);
        EXPECT_EQ(opened.seen.size(), opensAfterFirst);
        EXPECT_TRUE(sheet.GetButton(caseopen::kIdWizNext)->isEnabled());
        ctlr->SetActiveCase(nullptr);
        // A double-click on the case is the sheet's OK: Next.
        const QRect row = page->CaseTree()->visualItemRect(item);
        // The event goes to the viewport because visualItemRect gives viewport coordinates; sent
        // to the tree widget itself, the point could miss the row by the frame or header.
        QTest::mouseDClick(page->CaseTree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                           QPoint(row.left() + 24, row.center().y()));
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        dialog.reject();
    });
    EXPECT_EQ(wizard.DoModal(), caseopen::kIdCancel);
    EXPECT_EQ(status, "The selected case is currently open.");
    EXPECT_TRUE(next);
    EXPECT_EQ(opensAfterFirst, 1u);
    const std::string text = log.Text();
    // Both texts are searched for exactly, and the first has two spaces before "changed". They
    // stand for the two outcomes the run goes through: a case chosen for the first time, and the
    // same case chosen again.
    EXPECT_NE(text.find("Selected case  changed"), std::string::npos);
    EXPECT_NE(text.find("Selected case NOT changed"), std::string::npos);
}

TEST_F(CaseOpenWizardTest, BackFromTheContentPageKeepsTheGroupForTheNextOne)
{
    DialogDriver driver;
    CCaseOpenWizard wizard("Test Host");
    wizard.Init();
    // The first page is only compared with null after the run and not dereferenced, so the test
    // does not depend on whether the wizard reuses the content page or builds a new one. The
    // second must be the page the wizard itself reports.
    caseopen::CCaseOpenWizPage* firstContent = nullptr;
    caseopen::CCaseOpenWizPage* secondContent = nullptr;
    bool setAfterBack = false;
    driver.Then([&](QDialog& dialog) {
        auto& sheet = caseopentest::As<CCaseOpenWizard>(dialog);
        CSelectCasePage* page = sheet.GetSelectCasePage();
        Find(page->CaseTree(), "Local cases")->setExpanded(true);
        page->CaseTree()->setCurrentItem(Find(page->CaseTree(), "Smith   [M-7]"));
        caseopentest::Click(sheet.GetButton(caseopen::kIdWizNext));
        firstContent = sheet.GetActivePage();
        caseopentest::Click(sheet.GetButton(caseopen::kIdWizBack));
        ASSERT_EQ(sheet.GetActivePage(), page);
        CDataGroup group;
        // Read on the case page right after Back, before anything else can store a group: leaving
        // the content page backwards must already have saved it in the wizard.
        setAfterBack = sheet.IsGroupSet(group);
        caseopentest::Click(sheet.GetButton(caseopen::kIdWizNext));
        secondContent = sheet.GetActivePage();
        // Going forward a second time must leave two pages, not add a third behind the old content
        // page.
        EXPECT_EQ(sheet.GetPageCount(), 2);
        // The case opened again is the library's current one.
        ASSERT_NE(sheet.GetOpenedDB(), nullptr);
        EXPECT_EQ(GetCurrentBinderDB(), sheet.GetOpenedDB());
        EXPECT_TRUE(sheet.GetOpenedDB()->IsOpen());
        dialog.reject();
    });
    EXPECT_EQ(wizard.DoModal(), caseopen::kIdCancel);
    EXPECT_TRUE(setAfterBack);
    ASSERT_NE(secondContent, nullptr);
    EXPECT_EQ(secondContent, wizard.GetContentPage());
    EXPECT_NE(firstContent, nullptr);
    EXPECT_NE(wizard.GetOpenedDB(), nullptr);
}

TEST_F(CaseOpenWizardTest, AnOlderCaseOpensOnItsCopyWhichGoesWithTheWizard)
{
    // The case's database as an older version of the system made it.
    const std::string mdf = m_dir.Path() + "/cases/Smith.mdf";
    // remove returns true only if the file was there, which confirms the path is the real
    // database. The file has to go because sqlite3 creates a missing database but would run the
    // script's statements against the tables of an existing one.
    ASSERT_TRUE(std::filesystem::remove(mdf));
    const std::string script = ReadFile(std::string(QV_BINDERDB_TEST_DATA) + "/case17_1.sqlite.sql");
    ASSERT_FALSE(script.empty());
    ASSERT_TRUE(qvtest::RunToolText({"sqlite3", "-batch", mdf}, qvtest::Bytes(script.begin(), script.end())));
    const auto version = [](const std::string& file) {
        return qvtest::RunToolText({"sqlite3", "-batch", file, "SELECT Version || '.' || MinorVersion FROM CaseInfo;"})
            .value_or("<none>");
    };

    // A second case, not there, to choose in between.
    fwtest::PutString("Settings\\LocalCases\\2", "Name", "Other");
    // This entry has no Matter, so its tree row reads just "Other", without brackets. Its project
    // file does not exist, which is enough for a case that only has to be selected for a moment.
    fwtest::PutString("Settings\\LocalCases\\2", "Path", m_dir.Path() + "/cases/Other.qvp");
    const auto copies = [this] {
        size_t n = 0;
        // Looks at the top level of the temporary folder only. Calling rfind with position 0 tests
        // whether the name begins with the prefix, so the wizard's other temporary entries are not
        // counted.
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path() + "/tmp"))
            n += entry.path().filename().string().rfind("qvcasecopy-", 0) == 0 ? 1 : 0;
        return n;
    };

    DialogDriver driver;
    driver.answers.assign(8, 6);  // Yes to every upgrade question
    auto wizard = std::make_unique<CCaseOpenWizard>("Test Host");
    wizard->Init();
    std::string chosenPath;
    std::string chosenAgain;
    bool next = false;
    driver.Then([&](QDialog& dialog) {
        auto& sheet = caseopentest::As<CCaseOpenWizard>(dialog);
        CSelectCasePage* page = sheet.GetSelectCasePage();
        Find(page->CaseTree(), "Local cases")->setExpanded(true);
        QTreeWidgetItem* smith = Find(page->CaseTree(), "Smith   [M-7]");
        page->CaseTree()->setCurrentItem(smith);
        next = sheet.GetButton(caseopen::kIdWizNext)->isEnabled();
        ASSERT_NE(sheet.GetSelectedCase(), nullptr);
        // Selecting the case is what makes the copy and points the selected case at it. The path
        // is therefore read here, before Next, and serves as the reference for all later
        // comparisons.
        chosenPath = sheet.GetSelectedCase()->GetPath();
        EXPECT_EQ(copies(), 1u);
        // Another case, then this one again: its copy, without a second one.
        page->CaseTree()->setCurrentItem(Find(page->CaseTree(), "Other"));
        EXPECT_NE(sheet.GetSelectedCase()->GetPath(), chosenPath);
        page->CaseTree()->setCurrentItem(smith);
        chosenAgain = sheet.GetSelectedCase()->GetPath();
        // Coming back to the case must find the copy made earlier. A second copy would raise the
        // count to 2 and change the path.
        EXPECT_EQ(copies(), 1u);
        EXPECT_TRUE(sheet.GetButton(caseopen::kIdWizNext)->isEnabled());
        caseopentest::Click(sheet.GetButton(caseopen::kIdWizNext));
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        dialog.reject();
    });
    EXPECT_EQ(wizard->DoModal(), caseopen::kIdCancel);
    EXPECT_TRUE(next) << (driver.messages.empty() ? "" : driver.messages.back());
    // The selection is the upgraded copy; the original is left as it was.
    EXPECT_NE(chosenPath, m_project);
    EXPECT_EQ(chosenAgain, chosenPath);
    ASSERT_NE(wizard->GetOpenedDB(), nullptr);
    EXPECT_EQ(wizard->GetOpenedDB()->GetProjectPath(), chosenPath);
    EXPECT_EQ(wizard->GetSelectedCase()->GetPath(), chosenPath);
    // Dropping the last four characters removes ".qvp", and ".mdf" then names the database beside
    // the project file, in the way Smith.qvp goes with Smith.mdf. The copy must have reached 17.6
    // while the original still says 17.1.
    EXPECT_EQ(version(chosenPath.substr(0, chosenPath.size() - 4) + ".mdf"), "17.6\n");
    EXPECT_EQ(version(mdf), "17.1\n");
    wizard.reset();
    EXPECT_FALSE(std::filesystem::exists(chosenPath)) << "the copy goes with the wizard";
    // Checked once more after destruction, since cleaning up the copy must not write anything back
    // to the original.
    EXPECT_EQ(version(mdf), "17.1\n");
}

// A repository file with one business and one user, standing for a server.
std::string MakeRepositoryFileWithUser(const std::string& path, const std::string& name, int id)
{
    caseopentest::MakeRepositoryFile(path, name, id);
    QVDB::SConnect record(QVDB::SConnectBase::eDirect);
    QVFC::TPtr<caseopentest::FileBuilder> builder = new caseopentest::FileBuilder(record, path);
    EXPECT_TRUE(builder->Init(nullptr, nullptr, false));
    // userHold keeps the factory alive; users is only a second view of the same object, obtained
    // by the cast, and is valid no longer than userHold.
    QVFC::TPtr<QVDB::IFactory> userHold = builder->GetFactory(QVDB::eUserFactory);
    auto* users = dynamic_cast<QVDB::IUserFactory*>(userHold.get());
    EXPECT_TRUE(users);
    // GoogleTest's ASSERT macros cannot be used in a function that returns a value, and EXPECT
    // carries on after a failure, so the null pointer has to be kept out by hand.
    if (users != nullptr) {
        QVFC::TPtr<QVDB::IEntity> made = users->Create();
        QVFC::TPtr<QVDB::IUser> user(dynamic_cast<QVDB::IUser*>(made.get()));
        user->userName = "ann";
        user->lastName = "ann";
        user->password.SetPlainText("secret");
        user->state = 'A';
        EXPECT_FALSE(users->Add(user, nullptr).IsEmpty());
    }
    // Closed before the path is returned, because the test's network hook later opens the same
    // file with builders of its own.
    EXPECT_TRUE(builder->Close());
    return path;
}

TEST_F(CaseOpenWizardTest, ARepositoryFromARepositoryFileIsPickedLoggedOnAndOff)
{
    auto timers = std::make_shared<bgtest::ManualTimers>();
    // A static default, so it is set before the wizard is constructed and put back only after the
    // block that holds the wizard has ended.
    NGRepos::LBGThread::SetDefaultTiming(timers, 1000);
    const std::string file = MakeRepositoryFileWithUser(m_dir.Path() + "/alpha.mdf", "Alpha", 11);
    // Stands in for the network: a connection to host "alpha" gets a new builder on the prepared
    // file, and any other host gets a null builder. The path is captured by value because the
    // stored function is called long after this statement.
    NGRepos::CRepNetwork::SetFactoryBuilderMaker([file](const QVDB::SConnect& connect) {
        return std::string(connect.host) == "alpha"
                   ? QVFC::TPtr<QVDB::IFactoryBuilder>(new caseopentest::FileBuilder(connect, file))
                   : QVFC::TPtr<QVDB::IFactoryBuilder>();
    });
    DialogDriver driver;
    {
        CCaseOpenWizard wizard("Test Host");
        wizard.Init();
        std::shared_ptr<bnd::CRepositoryCtlr> ctlr = bnd::CRepositoryCtlr::GetCtlr(nullptr, nullptr);
        ASSERT_NE(ctlr, nullptr);
        NGRepos::CRepository* alpha = nullptr;
        {
            NGRepos::SRepositoryInfo info;
            // The number and name repeat those the repository file was made with, 11 and "Alpha",
            // so the entry in the controller and the file describe the same repository.
            info.m_Id.SetNumber(11);
            info.m_strName = "Alpha";
            info.m_Connect = QVDB::SConnect(QVDB::SConnectBase::eDirect);
            info.m_Connect.host = "alpha";
            int32_t result = -1;
            alpha = ctlr->AddRepository(info, result);
            ASSERT_NE(alpha, nullptr);
        }
        NGRepos::LBGThread* thread = ctlr->GetBackgroundThread();
        thread->Stop();
        // Stop only asks; Wait makes sure the background thread has finished before the test
        // changes the repository's fields and connects it from its own thread.
        thread->Wait();
        alpha->m_bAutoConnect = true;
        alpha->m_strUserName = "ann";
        alpha->m_strPassword = "secret";
        const QVDB::SLoginRequirements requirements(1, "Wizard test", "token", "host");
        ASSERT_TRUE(alpha->Connect(false, nullptr, &requirements, false, 0));

        // The expected text for a repository that is logged on is the empty string. Starting from
        // "<unset>" keeps a script that never ran from looking like that result.
        std::string loggedOn = "<unset>";
        std::string loggedOff = "<unset>";
        driver.Then([&](QDialog& dialog) {
            auto& sheet = caseopentest::As<CCaseOpenWizard>(dialog);
            CSelectCasePage* page = sheet.GetSelectCasePage();
            const auto status = [page] {
                return page->StatusText()->isVisibleTo(page) ? page->StatusText()->text().toStdString()
                                                             : std::string();
            };
            QTreeWidgetItem* item = Find(page->CaseTree(), "Alpha");
            ASSERT_NE(item, nullptr);
            page->CaseTree()->setCurrentItem(item);
            loggedOn = status();
            EXPECT_FALSE(sheet.GetButton(caseopen::kIdWizNext)->isEnabled());
            alpha->Logoff(bnd::CRepositoryCtlr::kSessionName, bnd::CRepositoryCtlr::kSessionName);
            // Setting the item that is already current would signal no change, so the selection
            // goes by way of another row to make the page look at the repository again.
            page->CaseTree()->setCurrentItem(Find(page->CaseTree(), "Local cases"));
            page->CaseTree()->setCurrentItem(item);
            loggedOff = status();
            dialog.reject();
        });
        EXPECT_EQ(wizard.DoModal(), caseopen::kIdCancel);
        EXPECT_EQ(loggedOn, "");
        EXPECT_EQ(loggedOff, "Not logged on to this repository.");

        // Cancel at a lost remote-access connection drops the network
        // repositories' case lists and keeps the local ones.
        QVDB::SCaseEntry entry;
        entry.uid.SetNumber(500);
        entry.name = "Remote matter";
        // The script logged the session off, so the repository is connected again and given a
        // case; otherwise there would be nothing for the cancelled reconnect to clear.
        ASSERT_TRUE(alpha->Connect(false, nullptr, &requirements, false, 0));
        alpha->AddCase(std::make_unique<NGRepos::CCase>(alpha, entry));
        ASSERT_EQ(alpha->Cases().size(), 1u);
        driver.answers = {2};
        EXPECT_FALSE(wizard.HandleRASNetworkError());
        // Three effects are checked together: the network repository loses its cases, its session
        // is logged off, and the local repository keeps its one case.
        EXPECT_TRUE(alpha->Cases().empty());
        EXPECT_FALSE(alpha->IsUserKnown(bnd::CRepositoryCtlr::kSessionName));
        EXPECT_EQ(ctlr->m_Repositories.front()->Cases().size(), 1u);
    }
    // The hook and the timing are static and would reach into later tests. They are reset after
    // the block, when the wizard that used them no longer exists.
    NGRepos::CRepNetwork::SetFactoryBuilderMaker(nullptr);
    NGRepos::LBGThread::SetDefaultTiming(nullptr, 1000);
}

TEST_F(CaseOpenWizardTest, InitRefusesARegistryItCannotVerify)
{
    ASSERT_TRUE(GetObjectRegistry()->Register(std::make_shared<Needy>(), false));
    CCaseOpenWizard wizard("Test Host");
    // No exception at all would leave -1 and two empty texts, and the checks below would fail on
    // them.
    int type = -1;
    std::string text;
    std::string details;
    try {
        wizard.Init();
    } catch (CSDException* caught) {
        // The exception is thrown as a pointer, so it needs an owner; the result of TakeException
        // serves as that while its values are copied out for the checks after the handler.
        const auto e = TakeException(caught);
        type = e->GetType();
        text = e->GetError();
        details = e->GetDetails();
    }
    EXPECT_EQ(type, 3);
    EXPECT_EQ(text, "Unable to open Case");
    EXPECT_EQ(details, "Cannot connect to database");
    // Init must verify the registry before it adds pages, so a refusal leaves the wizard with
    // none.
    EXPECT_EQ(wizard.GetPageCount(), 0);
}

// A database error with fixed answers, so the report can be checked word for word: "code=20"
// matches GetCode and "no server" matches GetMessage.
class Lost : public QVDB::Exception {
public:
    int32_t GetCategory() const override { return QVDB::kCategorySystem; }
    QVFC::LString GetWhere() const override { return "LTest::Op"; }
    QVFC::LString GetMessage() const override { return "no server"; }
    int32_t GetCode() const override { return 20; }
    int32_t GetSubCode() const override { return 0; }
};

TEST_F(CaseOpenWizardTest, AnswersOutsideTheRun)
{
    DialogDriver driver;
    CCaseOpenWizard wizard("Test Host");
    CDataGroup group("Before");
    EXPECT_FALSE(wizard.IsGroupSet(group));
    // The group is written even when the answer is false: "Before" must give way to the wizard's
    // own group. A caller cannot rely on its argument being left alone.
    EXPECT_EQ(group.GetName(), wizard.GetGroup().GetName());
    EXPECT_TRUE(wizard.GetErrors().empty());
    EXPECT_EQ(wizard.GetAppName(), "Test Host");
    EXPECT_FALSE(wizard.CanHandleRASNetworkError());

    wizard.HandleDBException(Lost(), "");
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_NE(driver.messages[0].find("QVDB exception at <unknown>: (type=2, code=20):\r\nno server"),
              std::string::npos);
    // rfind with position 0 finds the text only at the very start of the message, so this checks
    // how the box begins, while the check above accepts its text anywhere.
    EXPECT_EQ(driver.messages[0].rfind("Quovella has lost connection to your secure case repository", 0), 0u);

    // Retry asks the client to try again; Cancel does not.
    driver.answers = {4, 2};
    // Answers are used in order: 4 is Retry and gives true, 2 is Cancel and gives false. With the
    // database error reported earlier, that makes three boxes in all.
    EXPECT_TRUE(wizard.HandleRASNetworkError());
    EXPECT_FALSE(wizard.HandleRASNetworkError());
    ASSERT_EQ(driver.messages.size(), 3u);
    EXPECT_EQ(driver.messages[1].rfind("Harl Rariduvuv has lost connection to your remote access server.", 0), 0u);
    // An error box with OK, then error boxes with Retry and Cancel.
    EXPECT_EQ(driver.styles, (std::vector<unsigned>{0x10, 0x15, 0x15}));
    EXPECT_FALSE(wizard.CanHandleRASNetworkError());

    CDataGroup chosen("Chosen");
    wizard.SetGroup(chosen, true);
    CDataGroup out;
    EXPECT_TRUE(wizard.IsGroupSet(out));
    EXPECT_EQ(out.GetName(), "Chosen");
}

TEST_F(CaseOpenWizardTest, PagesClearFromTheLastDown)
{
    CCaseOpenWizard wizard("Test Host");
    wizard.Init();
    ASSERT_EQ(wizard.GetPageCount(), 2);
    // With false the clearing stops at the first page, so the count goes from 2 to 1 and a second
    // call changes nothing. Only true takes the case page as well, giving 0.
    wizard.ClearPages(false);
    EXPECT_EQ(wizard.GetPageCount(), 1);
    wizard.ClearPages(false);
    EXPECT_EQ(wizard.GetPageCount(), 1) << "the first page stays";
    EXPECT_EQ(wizard.GetPage(0), wizard.GetSelectCasePage());
    wizard.ClearPages(true);
    EXPECT_EQ(wizard.GetPageCount(), 0);
}

TEST_F(CaseOpenWizardTest, AMissingXmlFolderIsLoggedAndConstructionGoesOn)
{
    // Has to come before the wizard, as the copying is done in its constructor; the log watch is
    // started early for the same reason. TearDown restores the folder that was set before the
    // fixture, not this one.
    CCaseOpenWizard::SetXmlFolder(m_dir.Path() + "/nothing");
    qvtest::LogWatch log;
    CCaseOpenWizard wizard("Test Host");
    EXPECT_NE(log.Text().find("CCaseOpenWizard - failed to copy transcript link DTD to temp folder"),
              std::string::npos);
    ASSERT_NE(wizard.GetTempDir(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(wizard.GetTempDir()->GetPath() + CCaseOpenWizard::LinkDtdName()));
}

}  // namespace

TEST_F(CaseOpenWizardTest, AnEditInProgressMayKeepTheCaseOpen)
{
    const std::string brown = m_dir.Path() + "/cases/Brown.qvp";
    std::string error;
    // A complete second case is made here, because this test has to open it in the end, not merely
    // select it.
    ASSERT_TRUE(CBinderCaseCreator::CreateNewQuovellaProjectUsingBAK(brown, QV_CASE_TEMPLATE, "Data", "Log", nullptr,
                                                                     error))
        << error;
    fwtest::PutString("Settings\\LocalCases\\2", "Name", "Brown");
    fwtest::PutString("Settings\\LocalCases\\2", "Matter", "M-8");
    fwtest::PutString("Settings\\LocalCases\\2", "Path", brown);

    DialogDriver driver;
    CCaseOpenWizard wizard("Test Host");
    wizard.Init();
    bool smithKept = false;
    bool brownAfterNo = false;
    driver.Then([&](QDialog& dialog) {
        auto& sheet = caseopentest::As<CCaseOpenWizard>(dialog);
        CCaseTreeCtrl* tree = sheet.GetSelectCasePage()->CaseTree();
        QTreeWidgetItem* local = Find(tree, "Local cases");
        ASSERT_NE(local, nullptr);
        local->setExpanded(true);
        tree->setCurrentItem(Find(tree, "Smith   [M-7]"));
        caseopentest::Click(sheet.GetButton(caseopen::kIdWizNext));
        ASSERT_EQ(sheet.GetActiveIndex(), 1);
        // Confirms that Smith really is the open project; without this the later check that it was
        // kept would prove little.
        ASSERT_TRUE(bnd::CBinderProjectManager::GetInstance()->CompareProjWithOpenProj(m_project));
        // A changed key fact is on screen when the user picks another case.
        auto edit = std::make_unique<CKeyFactEditDlg>();
        edit->Edit(CKeyFactInfo(), {}, {}, {});
        edit->show();
        // The title is typed as key events, the way a user changes it, so that the dialog counts
        // as having unsaved changes.
        QTest::keyClicks(edit->TitleEdit(), QStringLiteral("Unsaved"));
        // The controller takes ownership and edit is null afterwards. The dialog must be in the
        // controller's hands for the question about unsaved changes to come up when another case
        // is picked.
        bndui::CKeyFactUIController::GetInstance()->SetEditDialog(std::move(edit));
        caseopentest::Click(sheet.GetButton(caseopen::kIdWizBack));
        driver.answers = {kIdCancel};
        tree->setCurrentItem(Find(tree, "Brown   [M-8]"));
        // Cancel at the question must stop the switch, so the project manager still has Smith open
        // although Brown was clicked.
        smithKept = bnd::CBinderProjectManager::GetInstance()->CompareProjWithOpenProj(m_project);
        // Dropping the edit lets the case go.
        driver.answers = {kIdNo};
        // Choosing the repository row first makes the second choice of Brown a real change of the
        // current item, which the tree needs in order to signal it.
        tree->setCurrentItem(local);
        tree->setCurrentItem(Find(tree, "Brown   [M-8]"));
        brownAfterNo = sheet.GetButton(caseopen::kIdWizNext)->isEnabled();
        dialog.reject();
    });
    EXPECT_EQ(wizard.DoModal(), caseopen::kIdCancel);
    EXPECT_TRUE(smithKept);
    EXPECT_TRUE(brownAfterNo);
    ASSERT_GE(driver.messages.size(), 2u);
    EXPECT_NE(driver.messages[0].find("The current key fact has been changed but not saved."), std::string::npos);
}

TEST_F(CaseOpenWizardTest, ALocalCaseOnTheNetworkIsNotOpened)
{
    DialogDriver driver;
    CCaseOpenWizard wizard("Test Host");
    wizard.Init();
    const auto cwd = std::filesystem::current_path();
    // Where a backslash is an ordinary character, the network path is just a relative file name,
    // and a lock file for it would appear in the current directory. Moving to the test's folder
    // lets the loop at the end see such a file.
    std::filesystem::current_path(m_dir.Path());
    NGRepos::CCase far(nullptr, "\\\\server\\cases\\Far.QVP");
    EXPECT_FALSE(NGGlobal::OpenLocalCase(&far, nullptr));
    // Restored before the first ASSERT, which could leave the test early and strand later tests in
    // this folder. The check before it is an EXPECT, which carries on after a failure.
    std::filesystem::current_path(cwd);
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_NE(driver.messages[0].find("Local cases located on the network should be copied or moved"),
              std::string::npos)
        << driver.messages[0];
    EXPECT_FALSE(bnd::CBinderProjectManager::GetInstance()->IsProjectOpen());
    // No lock file was made for the refused path.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
        EXPECT_EQ(entry.path().string().find(".lck"), std::string::npos) << entry.path();
}

TEST_F(CaseOpenWizardTest, DestructionTakesTheUIControllersDownInOrder)
{
    // Declared outside the block so that it is still recording when the wizard's destructor runs
    // at the closing brace.
    qvtest::LogWatch log(0);
    {
        CCaseOpenWizard wizard("Test Host");
        wizard.Init();
        // GetInstance makes the controller if there is none, so these calls make sure there is
        // something of each kind to take down. ExistingInstance, used further on, only looks.
        ASSERT_NE(bndui::CAnnotUIController::GetInstance(), nullptr);
        ASSERT_NE(bndui::CKeyFactUIController::GetInstance(), nullptr);
        ASSERT_NE(bndui::CBinderProjectUI::GetInstance(), nullptr);
        ASSERT_NE(CQVRealTimeUICtlr::GetInstance(), nullptr);
        (void)CBinderDBEventSender::Instance();
    }
    const std::string text = log.Text();
    const size_t annot = text.find("CAnnotUIController DeInitialized");
    const size_t keyFact = text.find("CKeyFactUIController DeInitialized");
    const size_t realtime = text.find("CQVRealTimeUICtlr DeInitialized");
    const size_t project = text.find("CBinderProjectUI DeInitialized");
    // These are ASSERTs because a missing line gives npos, the largest size_t value. The order
    // checks would then pass by mistake, for instance when the last of the four was never logged.
    ASSERT_NE(annot, std::string::npos);
    ASSERT_NE(keyFact, std::string::npos);
    ASSERT_NE(realtime, std::string::npos);
    ASSERT_NE(project, std::string::npos);
    EXPECT_LT(annot, keyFact);
    EXPECT_LT(keyFact, realtime);
    EXPECT_LT(realtime, project);
    // Asking with GetInstance here would create a new controller and hide whether the old one is
    // gone.
    EXPECT_EQ(CQVRealTimeUICtlr::ExistingInstance(), nullptr);
    EXPECT_EQ(CBinderDBEventSender::ExistingInstance(), nullptr);
    // Gone with the wizard: the checks no longer ask them.
    EXPECT_TRUE(CanCloseCurrentCase());

    // A wizard whose run made no realtime controller makes none going.
    {
        // This time nothing asks for the realtime controller, so the destructor must not bring one
        // into being merely to shut it down.
        CCaseOpenWizard wizard("Test Host");
        wizard.Init();
    }
    EXPECT_EQ(CQVRealTimeUICtlr::ExistingInstance(), nullptr);
}

TEST_F(CaseOpenWizardTest, RepositoryUpgradeCallbacksPairTheQuestionWithTheSilentOne)
{
    // One row for each kind of client. The two checks are plain function pointers, which lambdas
    // without captures convert to, and they are separate because the secondary client uses a
    // different rules class offline while the publisher uses the same one for both.
    struct Case {
        const char* name;
        std::shared_ptr<NGRepos::IUpgradeCallbackManager> callbacks;
        bool (*onlineRules)(IVersionUpgrade::IVersionUpgradeRules*);
        bool (*offlineRules)(IVersionUpgrade::IVersionUpgradeRules*);
    };
    // Declared before the table because the callbacks are given its address; locals are destroyed
    // in reverse order, so the widget outlives them.
    QWidget parent;
    const Case cases[] = {
        {"publisher", NGGlobal::CreatePublisherRepositoryUpgradeCallbacks(&parent, "Test Host"),
         [](IVersionUpgrade::IVersionUpgradeRules* r) {
             return dynamic_cast<NGRepos::CRepositoryDBUpgradeRulesForPublisher*>(r) != nullptr;
         },
         [](IVersionUpgrade::IVersionUpgradeRules* r) {
             return dynamic_cast<NGRepos::CRepositoryDBUpgradeRulesForPublisher*>(r) != nullptr;
         }},
        {"secondary", NGGlobal::CreateSecondaryRepositoryUpgradeCallbacks(&parent),
         [](IVersionUpgrade::IVersionUpgradeRules* r) {
             return dynamic_cast<NGRepos::CRepositoryDBUpgradeRulesForSecondaryClients*>(r) != nullptr;
         },
         [](IVersionUpgrade::IVersionUpgradeRules* r) {
             return dynamic_cast<NGRepos::CRepositoryDBUpgradeRulesForSecondaryOfflineClients*>(r) != nullptr;
         }},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.callbacks, nullptr) << c.name;
        std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> online = c.callbacks->GetOnlineCallback();
        std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> offline = c.callbacks->GetOfflineCallback();
        ASSERT_NE(online, nullptr) << c.name;
        ASSERT_NE(offline, nullptr) << c.name;
        // The online callback must be the one that asks the user and the offline one the one
        // without any UI. If they were swapped, the checks on the publisher's rules would not
        // notice, since both its rules are of the same class.
        EXPECT_NE(dynamic_cast<IRepositoryUpgradeQVDBQuestionCallBackUI*>(online.get()), nullptr) << c.name;
        EXPECT_NE(dynamic_cast<NGRepos::CRepositoryDBUpgradeCallBack_NoUI*>(offline.get()), nullptr) << c.name;
        // The pointer comes from the shared pointer GetRules returns, which lives until the end of
        // the full expression, long enough for the check to use it.
        EXPECT_TRUE(c.onlineRules(online->GetRules().get())) << c.name;
        EXPECT_TRUE(c.offlineRules(offline->GetRules().get())) << c.name;
        // Compares the objects, not their classes: even for the publisher, the online and offline
        // callbacks must each have a rules object of their own.
        EXPECT_NE(online->GetRules(), offline->GetRules()) << c.name;
    }
}
